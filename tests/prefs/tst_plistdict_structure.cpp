/*
 * Builds small trees, changes them through append, add and remove calls, and compares the result
 * with a text form of the tree, with counts and with the message the document recorded. Array
 * elements are keyed by their position, so a removal has to renumber the elements behind it and
 * rename their child nodes. The cursor tests use a bare node without a document; there the order
 * of the Move calls decides what eof and currentIndex hold.
 */
#include "PlistDescribe.h"
#include "PlistTestSupport.h"

#include <QTest>

// Children, arrays, removal and the entry cursor of the property-list node.
class TestPlistDictStructure : public QObject
{
    Q_OBJECT

    // An array node "a" holding the string "a", a dictionary with one entry, and the string "c".
    static plistDict& threeElements(TestDocument& t)
    {
        // The dictionary sits between two strings so that a removal before it, at it or after it
        // gives three different outcomes.
        t.root().AddArray("a");
        plistDict& a = t.root().child("a");
        a.AppendString("a");
        a.AppendDict();
        // The entry n lets a test see that the dictionary keeps its contents when its position
        // changes.
        a.index(1)->SetInteger("n", 1);
        a.AppendString("c");
        return a;
    }

private slots:
    void appendsKeyElementsByPosition()
    {
        TestDocument t;
        QVERIFY(t.root().AddArray("list"));
        plistDict& list = t.root().child("list");
        list.AppendString("a");
        list.AppendDict();
        list.AppendBoolean(false);
        list.AppendDouble(2.5);
        list.AppendInteger(-4);
        list.AppendData("QUJD");
        list.AppendDate(QDateTime(QDate(2011, 1, 2), QTime(3, 4, 5)));
        list.AppendArray();
        QCOMPARE(describeTree(list), QString("[0:string=a; 1:dict{}; 2:boolean=false; 3:real=2.5; 4:integer=-4; "
                                             "5:data=QUJD; 6:date=2011-01-02T03:04:05Z; 7:array[]]"));
        QCOMPARE(list.count(), 8);
        // indexOf ends at the last position used, one less than the count: eight elements, last
        // position 7.
        QCOMPARE(list.indexOf, 7);
        // An appended dictionary is a real node, named by its position and linked to both its
        // array and the document.
        QCOMPARE(list.index(1)->name(), QString("1"));
        QCOMPARE(list.index(1)->parent, &list);
        QCOMPARE(list.index(1)->document(), &t.doc());
        QVERIFY(list.index(7)->isArray);
        QVERIFY(!t.error());
    }

    // child() makes a dictionary for a key that is not there yet, so Window1 exists but takes no
    // elements.
    void appendingToADictionaryIsRefused()
    {
        TestDocument t;
        plistDict& w = t.root().child("Window1");
        w.AppendString("x");
        QCOMPARE(t.message(), QString("Window1 is not an array"));
        w.AppendDict();
        // The refused AppendDict must leave neither an entry nor a child node behind.
        QCOMPARE(w.count(), 0);
        QCOMPARE(w.childCount(), 0);
    }

    void addingUnderAnExistingKeyIsRefused()
    {
        TestDocument t;
        t.root().SetString("x", "kept");
        t.root().AddChild("x");
        QCOMPARE(t.message(), QString("Child exists: x already exists"));
        QVERIFY(!t.root().AddArray("x"));
        QCOMPARE(t.message(), QString("Array exists: x already exists"));
        QCOMPARE(t.root().GetString("x"), QString("kept"));
        // A call that succeeds clears the message of the refusal before it, so error() speaks for
        // the latest call.
        QVERIFY(t.root().AddArray("y"));
        QVERIFY(!t.error());
    }

    void removeElements_data()
    {
        QTest::addColumn<int>("position");
        QTest::addColumn<QString>("tree");
        QTest::addColumn<QString>("error");
        QTest::newRow("first: the dictionary moves to 0") << 0 << "[0:dict{n:integer=1}; 1:string=c]"
                                                          << "";
        QTest::newRow("the dictionary") << 1 << "[0:string=a; 1:string=c]"
                                        << "";
        QTest::newRow("last") << 2 << "[0:string=a; 1:dict{n:integer=1}]"
                              << "";
        // Valid positions run from 0 to 2 here, so 3 and -1 must leave the tree as it was.
        QTest::newRow("beyond the end") << 3 << "[0:string=a; 1:dict{n:integer=1}; 2:string=c]"
                                        << "Subscript out of range";
        QTest::newRow("negative") << -1 << "[0:string=a; 1:dict{n:integer=1}; 2:string=c]"
                                  << "Subscript out of range";
    }
    void removeElements()
    {
        QFETCH(int, position);
        QFETCH(QString, tree);
        QFETCH(QString, error);
        TestDocument t;
        plistDict& a = threeElements(t);
        a.Remove(QString::number(position));
        QCOMPARE(describeTree(a), tree);
        QCOMPARE(t.message(), error);
        // Every container element is found under its position, and knows it.
        for (int i = 0; i < a.count(); ++i) {
            if (a.GetType(QString::number(i)) == "dict") {
                QVERIFY(a.index(i));
                QCOMPARE(a.index(i)->name(), QString::number(i));
            }
        }
        // Only the dictionary has a child node, so the count is 0 after removing position 1 and 1
        // in the other rows.
        QCOMPARE(a.childCount(), tree.count("dict{"));
    }

    void removingTheOnlyElementEmptiesTheArray()
    {
        TestDocument t;
        t.root().AddArray("a");
        t.root().child("a").AppendArray();
        t.root().child("a").Remove(0);
        QCOMPARE(t.root().child("a").count(), 0);
        QCOMPARE(t.root().child("a").childCount(), 0);
    }

    // Remove reads a key made of digits as an array position. On a dictionary it is therefore
    // refused, and the entry "2011" stays.
    void aNumericKeyOnADictionaryIsAPosition()
    {
        TestDocument t;
        t.root().SetString("2011", "year");
        t.root().Remove("2011");
        QCOMPARE(t.message(), QString("root is not an array"));
        QVERIFY(t.root().Exists("2011"));
    }

    void removingAKeyTakesItsChild()
    {
        TestDocument t;
        t.root().AddArray("PasswordPresets");
        t.root().child("PasswordPresets").AppendString("x");
        t.root().SetString("other", "o");
        t.root().Remove("PasswordPresets");
        QVERIFY(!t.root().Exists("PasswordPresets"));
        QCOMPARE(t.root().childCount(), 0);
        QVERIFY(t.root().AddArray("PasswordPresets"));
        // The key is added again to prove that the old child, with its "x", does not come back.
        QCOMPARE(t.root().child("PasswordPresets").count(), 0);
        // Removing a key that is not there changes nothing.
        t.root().Remove("nothing");
        // A key that was removed and added again goes to the end of the order, behind "other".
        QCOMPARE(t.root().types.keys(), QStringList({"other", "PasswordPresets"}));
    }

    void cursorWalk()
    {
        plistDict node;
        node.SetString("a", "1");
        node.SetString("b", "2");
        node.SetString("c", "3");
        node.MoveFirst();
        QCOMPARE(node.CurrentKey(), QString("a"));
        QStringList seen;
        // The third MoveNext runs past "c"; it sets eof and puts the index back to 0.
        for (node.MoveFirst(); !node.eof; node.MoveNext())
            seen << node.CurrentKey();
        QCOMPARE(seen, QStringList({"a", "b", "c"}));
        QVERIFY(node.eof);
        QCOMPARE(node.currentIndex, 0);
        node.MoveLast();
        QCOMPARE(node.CurrentKey(), QString("c"));
        QVERIFY(node.eof); // only MoveFirst walks again
        node.MoveFirst();
        QVERIFY(!node.eof);
    }

    void cursorOnAnEmptyNode()
    {
        plistDict node;
        node.MoveFirst();
        QCOMPARE(node.CurrentKey(), QString());
        QVERIFY(node.eof);
        node.MoveFirst();
        // MoveLast on an empty node gives -1, and the CurrentKey call after it sets the index back
        // to 0, so the order of these checks matters.
        node.MoveLast();
        QCOMPARE(node.currentIndex, -1);
        QCOMPARE(node.CurrentKey(), QString());
        QCOMPARE(node.currentIndex, 0);
    }
};

QTEST_GUILESS_MAIN(TestPlistDictStructure)
#include "tst_plistdict_structure.moc"
