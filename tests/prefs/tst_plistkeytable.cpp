/*
 * Applies the same random steps to a PlistKeyTable and to a simple model, then asks the table
 * about each key and position the model holds. The model only borrows the child nodes, whose
 * ownership passes to the table. Three further cases cover what the random keys do not reach:
 * numbers in unusual spellings, a child handed to another entry, and the names of nodes inside a
 * plistDict.
 */
#include "prefs/PlistDict.h"

#include <QHash>
#include <QRandomGenerator>
#include <QTest>

#include <memory>

// The entry table of a node, held against a plain model of it: keys in the order first stored, a type and a child
// under each. Keys that are positions, other keys, removals in the middle and at the end, and storing again.
class TestPlistKeyTable : public QObject
{
    Q_OBJECT

    struct Model
    {
        QStringList order;
        QHash<QString, QString> types;
        // Not owned: the table holds the nodes, so a pointer here is good only while the table
        // keeps that child under the key.
        QHash<QString, plistDict*> children;

        // Storing a known key again changes its type alone. Its place in the order stays, and so
        // does its child, even when the type goes from dict to string.
        void insert(const QString& key, const QString& type)
        {
            if (!types.contains(key))
                order.append(key);
            types.insert(key, type);
        }
        void remove(const QString& key)
        {
            order.removeOne(key);
            types.remove(key);
            children.remove(key);
        }
    };

    // A failing check returns from this function only, so the caller has to ask
    // QTest::currentTestFailed before it goes on.
    static void compare(const PlistKeyTable& table, const Model& model)
    {
        QCOMPARE(table.size(), model.order.size());
        QCOMPARE(table.keys(), model.order);
        int children = 0;
        for (int position = 0; position < model.order.size(); ++position) {
            const QString& key = model.order.at(position);
            QVERIFY2(table.contains(key), qPrintable(key));
            QCOMPARE(table.keyAt(position), key);
            QCOMPARE(table.value(key), model.types.value(key));
            QCOMPARE(table.typeAt(position), model.types.value(key));
            // For an entry without a child the model yields a null pointer, and the table must do
            // the same by key and by position.
            QCOMPARE(table.child(key), model.children.value(key));
            QCOMPARE(table.childAt(position), model.children.value(key));
            children += model.children.contains(key) ? 1 : 0;
        }
        QCOMPARE(table.childCount(), children);
        QCOMPARE(table.keyAt(model.order.size()), QString());
        QVERIFY(!table.contains(QStringLiteral("absent")));
    }

private slots:
    void keepsTheOrderAndFindsEveryKey_data()
    {
        QTest::addColumn<int>("keys");
        QTest::addColumn<int>("otherKeysIn100");
        QTest::addColumn<int>("removalsIn100");
        QTest::addColumn<int>("steps");
        // With no other keys and no removals, each key is the model's size: the steps store 0 to
        // 4999 in turn, and the keys column has no effect.
        QTest::newRow("positions only, appended") << 5000 << 0 << 0 << 5000;
        QTest::newRow("positions, the last removed now and then") << 40 << 0 << 10 << 4000;
        // Six positions and k0 to k5 make at most 12 different keys, so the table stays small
        // throughout.
        QTest::newRow("a few keys, found by looking at each") << 6 << 50 << 30 << 3000;
        QTest::newRow("many keys, found through the table") << 3000 << 50 << 20 << 20000;
        QTest::newRow("other keys only") << 500 << 100 << 40 << 8000;
    }
    void keepsTheOrderAndFindsEveryKey()
    {
        QFETCH(int, keys);
        QFETCH(int, otherKeysIn100);
        QFETCH(int, removalsIn100);
        QFETCH(int, steps);
        static const QString typeNames[] = {"string", "integer", "dict", "array", "DICT", "custom"};
        // The fixed seed repeats the same steps on each run, so a failure can be reproduced.
        QRandomGenerator random(20261217);
        PlistKeyTable table;
        Model model;
        for (int step = 0; step < steps; ++step) {
            // The draw is 0 to 99: a share of 0 makes each key a position, a share of 100 makes
            // none.
            const bool positional = int(random.bounded(100)) >= otherKeysIn100;
            QString key;
            if (positional && removalsIn100 == 0 && otherKeysIn100 == 0)
                key = QString::number(model.order.size());
            else if (positional)
                key = QString::number(random.bounded(keys));
            else
                key = QStringLiteral("k") + QString::number(random.bounded(keys));
            const int roll = int(random.bounded(100));
            if (roll < removalsIn100) {
                // In a table of positions, mostly the last goes, as an array's shortening takes it.
                if (positional && !model.order.isEmpty() && roll % 2 == 0)
                    key = model.order.last();
                // A randomly drawn key may not be stored, and removing it must then change nothing
                // on either side.
                table.remove(key);
                model.remove(key);
            } else {
                const QString& type = typeNames[random.bounded(6)];
                table.insert(key, type);
                model.insert(key, type);
                if (type == QStringLiteral("dict") && int(random.bounded(2)) == 0) {
                    auto node = std::make_unique<plistDict>();
                    // The address is noted before the move below empties the pointer.
                    model.children.insert(key, node.get());
                    table.setChild(key, std::move(node));
                }
            }
            // A comparison walks the whole table, so it runs only at steps 0, 997, 1994 and so on,
            // and once more at the end.
            if (step % 997 == 0) {
                compare(table, model);
                if (QTest::currentTestFailed())
                    return;
            }
        }
        compare(table, model);
    }

    // A position key only stands for its slot where QString::number would write it.
    void numbersWrittenOtherwiseAreKeysOfTheirOwn()
    {
        PlistKeyTable table;
        table.insert("0", "string");
        table.insert("1", "string");
        // QString::toInt would read "01" or " 1" as 1, so parsing alone is not enough to find the
        // slot.
        for (const char* key : {"01", "+1", " 1", "1 ", "-0", "١"})
            QVERIFY2(!table.contains(key), key);
        table.insert("01", "integer");
        QCOMPARE(table.keys(), QStringList({"0", "1", "01"}));
        QCOMPARE(table.value("1"), QString("string"));
        QCOMPARE(table.value("01"), QString("integer"));
    }

    // A child handed over leaves its entry; one set again replaces what the entry held, and goes with its entry.
    void childrenMoveBetweenEntriesAndGoWithThem()
    {
        PlistKeyTable table;
        table.insert("0", "dict");
        table.insert("1", "dict");
        auto first = std::make_unique<plistDict>();
        plistDict* node = first.get();
        table.setChild("0", std::move(first));
        // In a bare table, with no plistDict around it, the node has no name although its key is
        // "0".
        QCOMPARE(node->name(), QString());
        table.setChild("1", table.takeChild("0"));
        QCOMPARE(table.child("0"), nullptr);
        QCOMPARE(table.child("1"), node);
        QCOMPARE(table.childCount(), 1);
        // The node is destroyed here, so the raw pointer must not be used afterwards.
        table.remove("1");
        QCOMPARE(table.childCount(), 0);
        QCOMPARE(table.size(), 1);
    }

    // A node's name is the key of its entry, through every gap a removal leaves and its closing.
    void aChildsNameFollowsItsEntry()
    {
        plistDict root;
        root.setName("root");
        plistDict& list = root.StoreChild("list", true);
        for (int i = 0; i < 12; ++i)
            list.StoreChild(QString(), false);
        QCOMPARE(list.index(11)->name(), QString("11"));
        plistDict* fifth = list.index(5);
        // The entries behind the gap move down by one: the node at 5 is now at 4, the same object
        // under a new name, and the last goes from 11 to 10.
        list.Remove(2);
        QCOMPARE(list.count(), 11);
        QCOMPARE(list.index(4), fifth);
        QCOMPARE(fifth->name(), QString("4"));
        QCOMPARE(list.index(10)->name(), QString("10"));
        plistDict& named = root.StoreChild("x", false);
        root.StoreEntry("before", "string", "s");
        root.Remove("list");
        QCOMPARE(root.types.keyAt(0), QString("x"));
        QCOMPARE(named.name(), QString("x"));
        QCOMPARE(named.AbsolutePath(), QString(":root:x"));
    }
};

QTEST_GUILESS_MAIN(TestPlistKeyTable)
#include "tst_plistkeytable.moc"
