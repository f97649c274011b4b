#include "duplicates/SortedOrder.h"

#include <QRandomGenerator>
#include <QTest>

#include <algorithm>
#include <numeric>
#include <vector>

using IntList = QList<int>;

// The sorted view the internal checks number by: rows ordered by their names without regard to case, rows of equal
// names in their order of the previous sort, whatever mix of ASCII and other names the table holds.
class TestSortedOrder : public QObject
{
    Q_OBJECT

private slots:
    void order_data();
    void order();
    void equalNamesKeepThePreviousOrder();
    void rostersSortAsAStableSortOfTheNames_data();
    void rostersSortAsAStableSortOfTheNames();
};

void TestSortedOrder::order_data()
{
    QTest::addColumn<QStringList>("names"); // rows 1, 2, ...
    QTest::addColumn<IntList>("rows");      // the rows in sorted order
    QTest::newRow("case does not count, ties by row")
        << QStringList{"bert", "Anna", "anna", "ANNA", "Bert"} << IntList{2, 3, 4, 1, 5};
    QTest::newRow("a name before its longer forms") << QStringList{"ab1", "ab", "ab10", "AB2"} << IntList{2, 1, 3, 4};
    QTest::newRow("one shared head, told apart late")
        << QStringList{"pupil-name-00002", "pupil-name-00001", "PUPIL-NAME-00003", "pupil-name-00001"}
        << IntList{2, 4, 1, 3};
    // The last row is the first outside ASCII: every key is folded again as code points, and the order stays that
    // of the folded names.
    QTest::newRow("a name outside ASCII at the end")
        << QStringList{"zed", "Emil", "emil", QString::fromUtf16(u"\u00c9mil")} << IntList{2, 3, 1, 4};
    QTest::newRow("one that folds to ASCII letters")
        << QStringList{QString::fromUtf16(u"\u212a" "arl"), "karl", "Kalle"} << IntList{3, 1, 2};
    QTest::newRow("empty names first") << QStringList{"b", "", "a", ""} << IntList{2, 4, 3, 1};
}

void TestSortedOrder::order()
{
    QFETCH(QStringList, names);
    QFETCH(IntList, rows);
    QStringList keys{QString()};
    keys += names;
    dupcheck::SortedOrder order(int(names.size()));
    order.sort(keys);
    QList<int> got;
    for (int p = 0; p < order.size(); ++p)
        got.append(order.row(p));
    QCOMPARE(got, rows);
}

// A second sort over names that became equal keeps the order of the first, not the order of the table.
void TestSortedOrder::equalNamesKeepThePreviousOrder()
{
    QStringList keys{QString(), "c", "a", "b", "a"};
    dupcheck::SortedOrder order(4);
    order.sort(keys);
    QCOMPARE((IntList{order.row(0), order.row(1), order.row(2), order.row(3)}), (IntList{2, 4, 3, 1}));
    keys = QStringList{QString(), "x", "X", "x", "x"};
    order.sort(keys);
    QCOMPARE((IntList{order.row(0), order.row(1), order.row(2), order.row(3)}), (IntList{2, 4, 3, 1}));
    // Outside ASCII the same holds.
    keys = QStringList{QString(), QString::fromUtf16(u"\u00e9"), QString::fromUtf16(u"\u00c9"),
                       QString::fromUtf16(u"\u00e9"), QString::fromUtf16(u"\u00c9")};
    order.sort(keys);
    QCOMPARE((IntList{order.row(0), order.row(1), order.row(2), order.row(3)}), (IntList{2, 4, 3, 1}));
}

// Rosters large enough for the counting passes, with runs of equal heads told apart one, two or many heads later:
// after every sort (numbering the names in between, as the checks do) the order must be that of a plain stable sort
// of the previous order by the names without regard to case.
void TestSortedOrder::rostersSortAsAStableSortOfTheNames_data()
{
    QTest::addColumn<QString>("prefix");  // what many names begin with
    QTest::addColumn<bool>("everyone");   // whether every name begins with it (most do otherwise)
    QTest::addColumn<QString>("letters"); // the units the rest is made of
    QTest::addColumn<int>("longest");     // the longest rest
    QTest::newRow("short names, many equal") << QString() << false << QString("abAB") << 3;
    QTest::newRow("names of one or two heads") << QString() << false << QString("abcdeFGH -1") << 14;
    QTest::newRow("a prefix of a few heads")
        << QString("Pupil-Of-The-District-School-") << false << QString("aAbB0") << 40;
    // The heads start after the prefix that every name shares.
    QTest::newRow("a prefix every name shares")
        << QString("Pupil-Of-The-District-School-") << true << QString("aAbB0") << 40;
    // A key that ends in zero units has the head of the shorter key without them.
    QTest::newRow("zero units") << QString() << false << QString::fromUtf16(u"a\0", 2) << 12;
    QTest::newRow("outside ASCII") << QString("name ") << false << QString::fromUtf16(u"a\u00e9\u00c9e\u0100\u0101")
                                   << 20;
}

void TestSortedOrder::rostersSortAsAStableSortOfTheNames()
{
    QFETCH(QString, prefix);
    QFETCH(bool, everyone);
    QFETCH(QString, letters);
    QFETCH(int, longest);
    QRandomGenerator r(23);
    const int rows = 3000;
    QStringList keys{QString()};
    for (int k = 0; k < rows; ++k) {
        QString name = !everyone && r.bounded(4) == 0 ? QString() : prefix;
        for (int n = int(r.bounded(longest + 1)); n > 0; --n)
            name += letters.at(r.bounded(int(letters.size())));
        keys.append(name);
    }
    dupcheck::SortedOrder order(rows);
    std::vector<int> expected(static_cast<std::size_t>(rows));
    std::iota(expected.begin(), expected.end(), 1);
    for (int pass = 0; pass < 3; ++pass) {
        order.sort(keys);
        std::stable_sort(expected.begin(), expected.end(),
                         [&keys](int a, int b) { return QString::compare(keys[a], keys[b], Qt::CaseInsensitive) < 0; });
        for (int p = 0; p < rows; ++p)
            QCOMPARE(order.row(p), expected[std::size_t(p)]);
        // Some names change between the passes, as numbering does.
        for (int k = 1; k <= rows; k += 7)
            keys[k] += QString::number(k % 10);
    }
}

QTEST_APPLESS_MAIN(TestSortedOrder)
#include "tst_sortedorder.moc"
