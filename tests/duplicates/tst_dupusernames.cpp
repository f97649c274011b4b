/*
 * Runs the user-name check on small tables and compares what it leaves behind: the names, their
 * numbers, the result, the conflict report and the append log. Tests that run the check first
 * rebuild the shared static tables with freshDupTable, then set any extra state, turn an
 * OptionValues into options and call checkUserNames. Results come back through two routes: the
 * static members of UsersModule and Module1, and the OptionValues, which records the reports
 * shown. The table-driven test covers the ordinary runs, and the other slots cover runs that need
 * state or checks of their own.
 */
#include "duplicates/InternalChecks.h"

#include "DupTestSupport.h"

#include <QTest>

using IntList = QList<int>;

// The user-name check over small tables: numbered names, numbers, result and both report texts.
class TestDupUserNames : public QObject
{
    Q_OBJECT

private slots:
    void table_data();
    void table();
    void gateLeavesEverythingAlone();
    void secondRunCountsPasses();
    void stopShowsTheReportOnTheTab();
    void blankHaltInNumberingMode();
    void scratchRowTakesNoPart();
    void repeatTagMeansReporting();
};

namespace {

// The expected texts hold | where the report breaks a line, so they are compared with text that
// went through shown().
const QString Heading = QStringLiteral(
    "Duplicate usernames were found. Either change the username formulation to avoid the conflict, append numbers "
    "to duplicates, or remove the duplicative entries from your source text file.||Note: Append number for "
    "duplicates doesn't work for repeating usernames.||Below are the duplicates that were found:");
// Fits a first run only, because the pass number is part of the text.
const QString LogHeading =
    QStringLiteral("Pass 1|------------||The following usernames had conflicts and were appended with numbers:");
// Also expected after numbering has resolved every conflict, so it does not mean that the table
// began without duplicates.
const QString Clean = QStringLiteral("No Username duplicates to report.");
// An empty string could not serve as this marker, since an empty log is a real expected value
// below.
const QString Skip = QStringLiteral("*");

// The first name is given as it stands when the entry is written, with any number it has just
// received: for three Smiths the second entry starts from "smith1", not "smith".
QString logEntry(const QString& before, const QString& fullBefore, const QString& fullAfter, const QString& after)
{
    return QStringLiteral("||Username: %1 (Fullname: %2)| conflicted with Username (Fullname: %3)| Resolved by "
                          "changing second Username to %4")
        .arg(before, fullBefore, fullAfter, after);
}

// Only the first row's spelling is printed; the second row is known by its full name. Equal names
// are reported as a chain, so three of them give two entries, P1 with P2 and P2 with P3.
QString reportEntry(const QString& name, const QString& full, const QString& fullAfter)
{
    return QStringLiteral("||Username: %1 (Fullname: %2)| conflicts with Username (Fullname: %3)")
        .arg(name, full, fullAfter);
}

} // namespace

void TestDupUserNames::table_data()
{
    // The numbers column is compared with anrn, where 0 means that the row got no number. A true
    // result means that the check stopped.
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<IntList>("numbers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<QString>("dupinfo"); // "*": not compared
    QTest::addColumn<QString>("log");     // "*": not compared

    // Case is ignored when names are compared, but each row keeps its own spelling: row 2 becomes
    // smith1, then row 3 takes the next number and becomes SMITH2.
    QTest::newRow("case variants numbered")
        << QStringList{"Smith", "smith", "SMITH"} << true << QStringList{"Smith", "smith1", "SMITH2"}
        << IntList{0, 1, 2} << false << Clean
        << LogHeading + logEntry("Smith", "P1", "P2", "smith1") + logEntry("smith1", "P2", "P3", "SMITH2") + "||";
    QTest::newRow("case variants reported")
        << QStringList{"Smith", "smith", "SMITH"} << false << QStringList{"Smith", "smith", "SMITH"}
        << IntList{0, 0, 0} << true << Heading + reportEntry("Smith", "P1", "P2") + reportEntry("smith", "P2", "P3")
        << QString();
    // A run that ends without a stop closes the log with two line breaks, even when it only
    // reports. The stopped run above leaves the log empty.
    QTest::newRow("no duplicates, reporting")
        << QStringList{"b", "a", "c"} << false << QStringList{"b", "a", "c"} << IntList{0, 0, 0} << false << Clean
        << "||";
    // Row 2 gets number 1 and turns into user11, which is now the name of row 3. Row 3 takes its
    // own number 1 behind its full name and ends as user111.
    QTest::newRow("own digits kept")
        << QStringList{"user1", "user1", "user11"} << true << QStringList{"user1", "user11", "user111"}
        << IntList{0, 1, 1} << false << Clean << Skip;
    // Row 2 becomes ann1 and meets row 4. The final 1 of row 4 belongs to its name, as its number
    // is still 0, so it stays and the result is ann11.
    QTest::newRow("only its own number comes off")
        << QStringList{"ann", "ann", "ann0", "ann1"} << true << QStringList{"ann", "ann1", "ann0", "ann11"}
        << IntList{0, 1, 0, 1} << false << Clean << Skip;
    // The log heading is written in numbering mode even if no name needs a number.
    QTest::newRow("one row") << QStringList{"solo"} << true << QStringList{"solo"} << IntList{0} << false << Clean
                             << LogHeading + "||";
    QTest::newRow("empty table, numbering")
        << QStringList{} << true << QStringList{} << IntList{} << false << Clean << LogHeading + "||";
    QTest::newRow("empty table, reporting")
        << QStringList{} << false << QStringList{} << IntList{} << false << Clean << "||";
    // The two equal names are not reported: the halt message is the whole report.
    QTest::newRow("blank halts reporting")
        << QStringList{"a", "", "a"} << false << QStringList{"a", "", "a"} << IntList{0, 0, 0} << true
        << "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names."
        << QString();
    // The log keeps one byte a character while it can: accents stay exact, and a name beyond Latin-1 comes back whole.
    QTest::newRow("accented names numbered")
        << QStringList{QString::fromUtf16(u"\u00c5sa"), QString::fromUtf16(u"\u00c5sa")} << true
        << QStringList{QString::fromUtf16(u"\u00c5sa"), QString::fromUtf16(u"\u00c5sa1")} << IntList{0, 1} << false
        << Clean
        << LogHeading + logEntry(QString::fromUtf16(u"\u00c5sa"), "P1", "P2", QString::fromUtf16(u"\u00c5sa1")) + "||";
    // The equal names are in rows 1 and 3, so the entry must name P1 and P3 and pass over the row
    // between them.
    QTest::newRow("names beyond Latin-1 numbered")
        << QStringList{QString::fromUtf16(u"\u0141ukasz"), "Anna", QString::fromUtf16(u"\u0141ukasz")} << true
        << QStringList{QString::fromUtf16(u"\u0141ukasz"), "Anna", QString::fromUtf16(u"\u0141ukasz1")}
        << IntList{0, 0, 1} << false << Clean
        << LogHeading
               + logEntry(QString::fromUtf16(u"\u0141ukasz"), "P1", "P3", QString::fromUtf16(u"\u0141ukasz1")) + "||";
    // Only an empty name halts the check. A single space is compared and numbered like other
    // names.
    QTest::newRow("blank made of spaces is a name")
        << QStringList{" ", " "} << true << QStringList{" ", " 1"} << IntList{0, 1} << false << Clean << Skip;
}

void TestDupUserNames::table()
{
    QFETCH(QStringList, names);
    QFETCH(bool, append);
    freshDupTable(names);
    dupcheck::OptionValues values;
    values.appendNumbers = append;
    const bool result = dupcheck::checkUserNames(dupcheck::optionsOf(values));

    // QTEST compares with the column of that name in the current data row.
    QTEST(rowsOf(UsersModule::username), "expected");
    QTEST(rowsOf(UsersModule::anrn), "numbers");
    QTEST(result, "result");
    QFETCH(QString, dupinfo);
    if (dupinfo != Skip)
        QCOMPARE(shown(Module1::dupinfo), dupinfo);
    QFETCH(QString, log);
    if (log != Skip)
        QCOMPARE(shown(Module1::appendreport), log);
    // The close flag must agree with the return value, and a stop shows the report exactly once.
    QCOMPARE(Module1::progress.clse, result);
    QCOMPARE(values.reportsShown, result ? 1 : 0);
    // Numbering must leave the full names alone. Row 0 is skipped, and the expected list is P1, P2
    // and so on, the names the table has when no full names are passed.
    QCOMPARE(UsersModule::fullname.mid(1), [&] {
        QStringList people;
        for (int k = 1; k <= names.size(); ++k)
            people << QStringLiteral("P%1").arg(k);
        return people;
    }());
}

void TestDupUserNames::gateLeavesEverythingAlone()
{
    // The table holds both a duplicate and a blank, so a check that ran in spite of the switch
    // would either number a row or halt.
    freshDupTable({"a", "a", ""});
    Module1::appendreport = QStringLiteral("log");
    dupcheck::OptionValues values;
    values.checkInternally = false;
    values.appendNumbers = true;
    QVERIFY(!dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(Module1::dupinfo, QStringLiteral("No export or preview done yet."));
    QCOMPARE(Module1::appendreport, QStringLiteral("log"));
    QCOMPARE(Module1::duppass, 0);
    QCOMPARE(rowsOf(UsersModule::username), (QStringList{"a", "a", ""}));
}

void TestDupUserNames::secondRunCountsPasses()
{
    // Eleven equal names: one pass numbers them 1 to 10; the listing follows text order (1, 10, 2, ...).
    freshDupTable(QStringList(11, QStringLiteral("kim")));
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    QVERIFY(!dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QStringList expected{"kim"};
    for (int k = 1; k <= 10; ++k)
        expected << QStringLiteral("kim%1").arg(k);
    QCOMPARE(rowsOf(UsersModule::username), expected);
    const QString log = shown(Module1::appendreport);
    // Text order puts kim10 before kim2, where number order would put it after.
    QVERIFY(log.indexOf("to kim10") < log.indexOf("to kim2"));
    // The bar ends the search text, as "to kim1" alone would also match "to kim10".
    QVERIFY(log.indexOf("to kim1|") < log.indexOf("to kim10"));

    // A second run (as the server check does after numbering) counts on, after an empty line.
    UsersModule::username[2] = QStringLiteral("kim");
    QVERIFY(!dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(Module1::duppass, 2);
    // Two of the four breaks close the first run's log, and the other two separate it from the
    // next pass.
    QVERIFY(shown(Module1::appendreport).contains("||||Pass 2|------------||The following usernames"));
    // The row keeps its number 1 although its name lost it, so it starts a new run with 2; every name ends unique.
    QCOMPARE(UsersModule::username[2], QStringLiteral("kim2"));
    // Names are folded before they are counted because the check treats kim and KIM as equal.
    QStringList folded;
    for (const QString& name : rowsOf(UsersModule::username))
        folded << name.toCaseFolded();
    folded.removeDuplicates();
    // Row 2 has taken kim2, which row 3 held after the first run. Counting distinct names proves
    // that this clash was resolved without fixing the number each later row gets.
    QCOMPARE(folded.size(), 11);
}

void TestDupUserNames::stopShowsTheReportOnTheTab()
{
    // Rows 1 and 3 differ only in case and have y between them, so the entry must pair Ann with
    // Cy.
    freshDupTable({"x", "y", "X"}, {}, {"Ann", "Bo", "Cy"});
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(values.reportsShown, 1);
    QCOMPARE(shown(values.shownReport), Heading + reportEntry("x", "Ann", "Cy"));
    QVERIFY(Module1::progress.clse);
}

void TestDupUserNames::blankHaltInNumberingMode()
{
    freshDupTable({"b", "", "a"});
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    QVERIFY(dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(rowsOf(UsersModule::username), (QStringList{"b", "", "a"}));
    // The heading is already in the log when the blank is found, but the two closing line breaks
    // of a finished run are not.
    QCOMPARE(shown(Module1::appendreport), LogHeading);
    QCOMPARE(values.shownReport,
             QStringLiteral("Duplicate checking halted because at least one blank was encountered in Usernames/Real "
                            "Names."));
}

void TestDupUserNames::scratchRowTakesNoPart()
{
    freshDupTable({"amy", "bea"});
    // Data rows start at 1. Row 0 gets the name of row 1 here, so the check would stop with a
    // conflict if it read row 0.
    UsersModule::username[0] = QStringLiteral("amy");
    dupcheck::OptionValues values;
    QVERIFY(!dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(UsersModule::username[0], QStringLiteral("amy"));
}

void TestDupUserNames::repeatTagMeansReporting()
{
    freshDupTable({"lab<r>", "lab<r>"});
    // Set after freshDupTable, as an extra on top of the fresh table. With the tag in the names
    // and three repeats, the check stops although numbering is on.
    Module1::urpt = 3;
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    QVERIFY(dupcheck::checkUserNames(dupcheck::optionsOf(values)));
    QCOMPARE(rowsOf(UsersModule::username), (QStringList{"lab<r>", "lab<r>"}));
    // The heading follows the box alone: the log heading, and the entries go to the conflict report.
    QCOMPARE(shown(Module1::appendreport), LogHeading);
    // Every repeat is an account, named with its repeat number: the two rows meet in each of the three.
    QString entries;
    // One arg call fills every %1, so the name and both repeat numbers change together: lab1 with
    // repeat 1, up to lab3 with repeat 3.
    for (const char* k : {"1", "2", "3"})
        entries += QStringLiteral("||Username: lab%1 (Fullname: P1), row 1, repeat %1| conflicts with Username "
                                  "(Fullname: P2), row 2, repeat %1")
                       .arg(QLatin1String(k));
    QVERIFY2(shown(Module1::dupinfo).endsWith(entries), qPrintable(shown(Module1::dupinfo)));
}

QTEST_GUILESS_MAIN(TestDupUserNames)
#include "tst_dupusernames.moc"
