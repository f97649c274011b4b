// Short names the directory cannot take as record names (empty, a leading ",", a ":" or a line break, each repeat as
// the export writes it) halt the short-name check in every method, before anything is
// compared or numbered: the conflict report names each account by row, and the rows are marked in the table.
#include "DupTestSupport.h"
#include "duplicates/InternalChecks.h"
#include "duplicates/UnusableShortNames.h"

#include <QTest>

class TestDupUnusable : public QObject
{
    Q_OBJECT

private slots:
    void everyMethodHalts_data();
    void everyMethodHalts();
};

void TestDupUnusable::everyMethodHalts_data()
{
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<int>("repeats");       // Module1::urpt
    QTest::addColumn<QStringList>("named"); // the report's entries, "row: short name"; empty: no halt
    QTest::addColumn<QList<int>>("marked");
    const struct
    {
        const char* name;
        bool orderly;
        bool numbering;
    } methods[] = {{"sorted", false, false}, {"more orderly", true, false}, {"numbering", false, true}};
    for (const auto& m : methods) {
        const auto row = [&](const char* what) -> QTestData& { return QTest::addRow("%s, %s", m.name, what); };
        row("empty") << QStringList{"aberg", "", "bdahl"} << 0 << QStringList{"2: "} << QList<int>{2};
        row("leading comma") << QStringList{"aberg", ",петров", "bdahl"} << 0 << QStringList{"2: ,петров"}
                             << QList<int>{2};
        // An empty name after the first names nothing: the record keeps its own name.
        row("trailing comma") << QStringList{"aberg,", "ip", "bdahl"} << 0 << QStringList{} << QList<int>{};
        row("two commas") << QStringList{"a,,berg", "ip", "bdahl"} << 0 << QStringList{} << QList<int>{};
        row("a colon") << QStringList{"aberg", "ip", "b:dahl"} << 0 << QStringList{"3: b:dahl"} << QList<int>{3};
        row("a line break") << QStringList{"aberg", "i\np", "bdahl"} << 0 << QStringList{"2: i\np"} << QList<int>{2};
        row("all of them") << QStringList{",berg", ",петров", ",dahl"} << 0
                           << QStringList{"1: ,berg", "2: ,петров", "3: ,dahl"} << QList<int>{1, 2, 3};
        row("repeat mode, no repeat tag")
            << QStringList{"a<r>", "", "b<r>"} << 2 << QStringList{"2 (repeat 1): ", "2 (repeat 2): "} << QList<int>{2};
        row("repeat mode, the number in place")
            << QStringList{"a<r>", "<r>", "b<r>"} << 2 << QStringList{} << QList<int>{};
        row("lists of names") << QStringList{"a,berg", "ip", "bdahl"} << 0 << QStringList{} << QList<int>{};
    }
}

void TestDupUnusable::everyMethodHalts()
{
    QFETCH(QStringList, shorts);
    QFETCH(int, repeats);
    QFETCH(QStringList, named);
    QFETCH(QList<int>, marked);
    const QString tag = QTest::currentDataTag();
    freshDupTable({"ann", "ivan", "bob"}, shorts, {"Ann Berg", "Иван Петров", "Bob Dahl"});
    Module1::urpt = repeats;
    dupcheck::OptionValues values;
    values.moreOrderly = tag.startsWith("more orderly");
    values.appendNumbers = tag.startsWith("numbering");
    const bool stopped = dupcheck::checkShortNames(dupcheck::optionsOf(values));
    if (named.isEmpty()) {
        QVERIFY2(!stopped, qPrintable(Module1::dupinfo));
        QCOMPARE(values.markedRows, QList<int>());
        return;
    }
    QVERIFY(stopped);
    // Nothing was numbered: the check halted before it compared.
    QCOMPARE(UsersModule::ASIPShort.mid(1, 3), shorts);
    QCOMPARE(UsersModule::ansn.mid(1, 3), (QList<int>{0, 0, 0}));
    const bool blank = std::any_of(named.begin(), named.end(), [](const QString& n) { return n.endsWith(": "); });
    QString expected = blank ? "Duplicate checking halted because at least one blank was encountered in Short Names."
                             : "Duplicate checking halted because at least one short name cannot be a record name.";
    expected += "\r\rA short name must not be empty, begin with \",\" or hold \":\" or a line break. Change these "
                "short names (or the short name formulation) and export again:";
    for (const QString& n : named) {
        const int row = n.left(1).toInt();
        expected += "\r\rRow " + n.section(": ", 0, 0) + ": Short Name: \"" + n.section(": ", 1) +
                    "\" (Fullname: " + UsersModule::fullname[row] + ")";
    }
    QCOMPARE(Module1::dupinfo, expected);
    QCOMPARE(values.shownReport, expected);
    QCOMPARE(values.markedRows, marked);
}

QTEST_GUILESS_MAIN(TestDupUnusable)
#include "tst_dupunusable.moc"
