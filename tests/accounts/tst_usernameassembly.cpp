// User-name assembly over the user table: kept and formulated rows, the tidying of the name parts, the
// apostrophe, case, accent and per-row tag treatment, cancelling from the progress sheet, and yielding.

#include "AccountsTestSupport.h"

#include "accounts/UserNameAssembly.h"
#include "accounts/RowLoop.h"
#include "kit/CoopThread.h"
#include "TestData.h"

#include <QSignalSpy>
#include <QTest>

using namespace Module1;

// Checks Concatenation(), which walks the user table from row 1 and writes a user name for each
// row, either the imported one or one built from a formula. Input, settings and results are all
// globals: a test sizes the table, fills the name parts, sets options such as concformat and
// casechange, runs the function and reads the arrays back. Formulated rows also get their first,
// last and full names tidied. For cancelling and yielding, the tests install their own clock and
// event pump, which makes the moment of each check predictable, and one test runs the assembly
// inside a kit::Thread.
class TestUserNameAssembly : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void row_data();
    void row();
    void emptyTableReturnsTrue();
    void keptRowsAreLeftAsTheyAre();
    void repeatTagLeavesPlaceholder();
    void runsAgainOnTidiedParts();
    void stopEndsTheRunAtTheNextCheck();
    void eventsAtMostEveryTenTicks();
    void keptRowsHaveNoCancelCheck();
    void yieldsInsideAWorker();
};

void TestUserNameAssembly::init()
{
    freshAccounts();
}

void TestUserNameAssembly::cleanup()
{
    // The installed functions capture local variables of a test by reference. They must be gone
    // before the next test runs, or they would touch variables that no longer exist. QtTest calls
    // cleanup() after a failed test too.
    setTickSource({});
    setEventPump({});
}

void TestUserNameAssembly::row_data()
{
    // The first eight columns are inputs, and the four from "name" on are what the row must hold
    // after the run.
    QTest::addColumn<QString>("imported");
    QTest::addColumn<bool>("overwrite");
    QTest::addColumn<QString>("full");
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("last");
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QString>("caseChange");
    QTest::addColumn<bool>("foldAccents");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("newFirst");
    QTest::addColumn<QString>("newLast");
    QTest::addColumn<QString>("newFull");

    // This local string hides the std namespace for the rest of the function.
    const QString std = "<f0> <l0>";
    const QString apostrophe = QStringLiteral("O\u2019Neil");
    const QString jose = QStringLiteral("Jos\u00E9");
    const QString muller = QStringLiteral("M\u00FCller");

    // An imported name with overwrite off bypasses everything: upper case and accent folding are
    // on, yet the curly apostrophe stays and the empty full name is not rebuilt.
    QTest::newRow("kept byte for byte") << QStringLiteral("Ann O\u2019Neil") << false << ""
                                        << "Ann" << apostrophe << std << "uppercase" << true
                                        << QStringLiteral("Ann O\u2019Neil") << "Ann" << apostrophe << "";
    QTest::newRow("overwritten imported name") << "Imported" << true << ""
                                               << "Ann"
                                               << "Lee" << std << "" << false << "Ann Lee"
                                               << "Ann"
                                               << "Lee"
                                               << "Ann Lee";
    // The split is made at the last blank, so both leading words go to the first name.
    QTest::newRow("lone full name, three words") << "" << false << "Mary Ann Smith"
                                                 << ""
                                                 << "" << std << "" << false << "Mary Ann Smith"
                                                 << "Mary Ann"
                                                 << "Smith"
                                                 << "Mary Ann Smith";
    // With no blank to split at, the single word becomes the last name. The brackets and the bar
    // make the empty first name visible.
    QTest::newRow("lone full name, one word") << "" << false << "Cher"
                                              << ""
                                              << ""
                                              << "[<f0>|<l0>]"
                                              << "" << false << "[|Cher]"
                                              << ""
                                              << "Cher"
                                              << "Cher";
    // The last blank is the final character here, so the text before it becomes the first name and
    // the last name is empty.
    QTest::newRow("lone full name ending in a blank") << "" << false << "Anna "
                                                      << ""
                                                      << ""
                                                      << "[<f0>|<l0>]"
                                                      << "" << false << "[Anna|]"
                                                      << "Anna"
                                                      << ""
                                                      << "Anna ";
    // The full name is first name, blank, last name, and the blank stays even when the last name
    // is empty.
    QTest::newRow("first name only rebuilds full name") << "" << false << ""
                                                        << "Anna"
                                                        << "" << std << "" << false << "Anna "
                                                        << "Anna"
                                                        << ""
                                                        << "Anna ";
    // As both parts are given, the full name is rebuilt from them and the "M." is lost.
    QTest::newRow("middle initial leaves full name") << "" << false << "Anna M. Berg"
                                                     << "Anna"
                                                     << "Berg" << std << "" << false << "Anna Berg"
                                                     << "Anna"
                                                     << "Berg"
                                                     << "Anna Berg";
    // The user name is the blank from the formula, but the full name stays empty: it is not
    // rebuilt when both parts are empty.
    QTest::newRow("all empty") << "" << false << ""
                               << ""
                               << "" << std << "" << false << " "
                               << ""
                               << ""
                               << "";
    // Only the user name gets the straight apostrophe; the stored last and full names keep the
    // curly one. Case and accent changes below leave the parts alone in the same way.
    QTest::newRow("apostrophe straightened") << "" << false << ""
                                             << "Sean" << apostrophe << std << "" << false << "Sean O'Neil"
                                             << "Sean" << apostrophe << "Sean " + apostrophe;
    QTest::newRow("lower case") << "" << false << ""
                                << "Anna"
                                << "Berg" << std << "lowercase" << false << "anna berg"
                                << "Anna"
                                << "Berg"
                                << "Anna Berg";
    // The setting is recognised without regard to case.
    QTest::newRow("upper case, setting in capitals") << "" << false << ""
                                                     << "Anna"
                                                     << "Berg" << std << "UPPERCASE" << false << "ANNA BERG"
                                                     << "Anna"
                                                     << "Berg"
                                                     << "Anna Berg";
    // A letter after a hyphen is capitalised, but one after an apostrophe is not.
    QTest::newRow("title case") << "" << false << ""
                                << "anna-marie"
                                << "o'brien" << std << "titlecase" << false << "Anna-Marie O'brien"
                                << "anna-marie"
                                << "o'brien"
                                << "anna-marie o'brien";
    QTest::newRow("no case change") << "" << false << ""
                                    << "anna"
                                    << "BERG" << std << "none" << false << "anna BERG"
                                    << "anna"
                                    << "BERG"
                                    << "anna BERG";
    QTest::newRow("accents kept") << "" << false << "" << jose << muller << std << "" << false << jose + " " + muller
                                  << jose << muller << jose + " " + muller;
    QTest::newRow("accents folded") << "" << false << "" << jose << muller << std << "" << true << "Jose Mueller"
                                    << jose << muller << jose + " " + muller;
    // Pins the order of the steps. The capital umlaut made by the case change folds to "Ue", which
    // gives "MUeLLER"; folding first would give "MUELLER".
    QTest::newRow("accents folded after upper case") << "" << false << "" << jose << muller << std << "uppercase"
                                                     << true << "JOSE MUeLLER" << jose << muller << jose + " " + muller;
    // <f1> takes one letter and <l0> the whole last name. The per-row tags are filled after the
    // lower-casing, which is why "5B" and "R1" keep their capitals.
    QTest::newRow("per-row tags") << "" << false << ""
                                  << "Anna"
                                  << "Berg"
                                  << "<f1><l0>.<igroup><colon><replacetag1>"
                                  << "lowercase" << false << "aberg.5B:R1"
                                  << "Anna"
                                  << "Berg"
                                  << "Anna Berg";
    QTest::newRow("tag text in a name stays text") << "" << false << ""
                                                   << "A<tab>"
                                                   << "<colon>" << std << "" << false << "A<tab> <colon>"
                                                   << "A<tab>"
                                                   << "<colon>"
                                                   << "A<tab> <colon>";
    // When the tag is filled, the name reads "Anna/<uname>". That text is inserted once and not
    // scanned again, so a literal <uname> remains at the end.
    QTest::newRow("<uname> is the name so far") << "" << false << ""
                                                << "Anna"
                                                << "Berg"
                                                << "<f0>/<uname>"
                                                << "" << false << "Anna/Anna/<uname>"
                                                << "Anna"
                                                << "Berg"
                                                << "Anna Berg";
}

void TestUserNameAssembly::row()
{
    QFETCH(QString, imported);
    QFETCH(bool, overwrite);
    QFETCH(QString, full);
    QFETCH(QString, first);
    QFETCH(QString, last);
    QFETCH(QString, formula);
    QFETCH(QString, caseChange);
    QFETCH(bool, foldAccents);

    sizeTable(1);
    UsersModule::iusername[1] = imported;
    UsersModule::fullname[1] = full;
    UsersModule::firstname[1] = first;
    UsersModule::lastname[1] = last;
    // This group and the tag value below feed the "per-row tags" case; the other formulas do not
    // use them.
    UsersModule::ASIPGroupI[1] = "5B";
    UsersModule::rtag1[1] = "R1";
    oiu = overwrite;
    concformat = formula;
    casechange = caseChange;
    removeaccents = foldAccents;

    // True means the run reached the end of the table without being cancelled.
    QVERIFY(Concatenation());
    QTEST(UsersModule::username[1], "name");
    QTEST(UsersModule::firstname[1], "newFirst");
    QTEST(UsersModule::lastname[1], "newLast");
    QTEST(UsersModule::fullname[1], "newFull");
}

void TestUserNameAssembly::emptyTableReturnsTrue()
{
    sizeTable(0);
    UsersModule::username[0] = "scratch";
    // A pending cancel has no effect, since there is no row at which it could be checked. The run
    // still succeeds and leaves the scratch row at index 0 alone.
    cncld = true;
    QVERIFY(Concatenation());
    QCOMPARE(UsersModule::username[0], "scratch");
    QVERIFY(!progress.clse);
}

void TestUserNameAssembly::keptRowsAreLeftAsTheyAre()
{
    // A kept row is not tidied: its lone full name is not split, and the hyphen rule does not touch it.
    sizeTable(3);
    // Turns on the hyphen rule. Row 2 proves that it is active by shortening "Smith-Jones" to
    // "Smith", so the untouched row 1 means something.
    rh = true;
    UsersModule::iusername[1] = "smith-jones";
    UsersModule::fullname[1] = "Pat Smith-Jones";
    UsersModule::lastname[2] = "Smith-Jones";
    UsersModule::firstname[2] = "Pat";
    // Leading and trailing blanks of an imported name must survive, as the last check confirms.
    UsersModule::iusername[3] = "  kept with blanks ";
    QVERIFY(Concatenation());
    QCOMPARE(UsersModule::username[1], "smith-jones");
    QCOMPARE(UsersModule::firstname[1], "");
    QCOMPARE(UsersModule::lastname[1], "");
    QCOMPARE(UsersModule::username[2], "Pat Smith");
    QCOMPARE(UsersModule::username[3], "  kept with blanks ");
}

void TestUserNameAssembly::repeatTagLeavesPlaceholder()
{
    sizeTable(2);
    UsersModule::firstname[1] = "Anna";
    UsersModule::firstname[2] = "Bo";
    // The number in the tag goes to urpt, and a bare placeholder stays in the name to be numbered
    // later.
    concformat = "<f0><r25>";
    casechange = "uppercase";
    QVERIFY(Concatenation());
    // The placeholder is already in the text when the case is changed, so it ends up as <R>.
    QCOMPARE(UsersModule::username[1], "ANNA<R>");
    QCOMPARE(UsersModule::username[2], "BO<R>");
    QCOMPARE(urpt, 25);
    QVERIFY(!DupNumberBox.enabled);

    // With only kept rows urpt keeps what the last formulated row left.
    UsersModule::iusername[1] = "a";
    UsersModule::iusername[2] = "b";
    concformat = "<f0>";
    QVERIFY(Concatenation());
    // The new formula has no repeat tag, but it is not evaluated for kept rows, so the 25 from the
    // first run stands.
    QCOMPARE(urpt, 25);
}

void TestUserNameAssembly::runsAgainOnTidiedParts()
{
    sizeTable(1);
    UsersModule::fullname[1] = "Mary Ann Smith";
    // Puts the last name first, so a wrong split on either run would show in the user name.
    concformat = "<l0>, <f0>";
    QVERIFY(Concatenation());
    QCOMPARE(UsersModule::username[1], "Smith, Mary Ann");
    // The second run sees the split parts and rebuilds the full name from them.
    QVERIFY(Concatenation());
    QCOMPARE(UsersModule::username[1], "Smith, Mary Ann");
    QCOMPARE(UsersModule::fullname[1], "Mary Ann Smith");
}

void TestUserNameAssembly::stopEndsTheRunAtTheNextCheck()
{
    const int n = 100;
    sizeTable(n);
    for (int i = 1; i <= n; ++i) {
        UsersModule::firstname[i] = QStringLiteral("P%1").arg(i);
        // Marks rows the run has not reached. The names P1 to P100 cannot be mistaken for it.
        UsersModule::username[i] = "previous";
    }
    concformat = "<f0>";
    qint64 now = 0;
    // The clock moves on by one at each reading, so time passes with the number of checks and the
    // events get their turn at fixed places, whatever the speed of the machine.
    setTickSource([&] { return now++; });
    int pumps = 0;
    int doneWhenStopped = -1;
    setEventPump([&] {
        // Cancelling at the second turn rather than the first shows that a turn without a cancel
        // lets the run go on.
        if (++pumps == 2) {
            cncld = true; // "Stop" pressed while the events are handled
            doneWhenStopped = 0;
            // Rows are filled in ascending order, so the last one before the first "previous" is
            // the number of rows finished when the stop came.
            for (int i = 1; i <= n && UsersModule::username[i] != "previous"; ++i)
                doneWhenStopped = i;
        }
    });

    QVERIFY(!Concatenation());
    // No further turn is given to the events once the cancel has been noticed.
    QCOMPARE(pumps, 2);
    // Makes sure the stop fell in the middle of the table; otherwise one of the two loops below
    // would check nothing.
    QVERIFY(doneWhenStopped > 0 && doneWhenStopped < n);
    QVERIFY(progress.clse);
    for (int i = 1; i <= doneWhenStopped; ++i)
        QCOMPARE(UsersModule::username[i], QStringLiteral("P%1").arg(i));
    for (int i = doneWhenStopped + 1; i <= n; ++i) {
        QCOMPARE(UsersModule::username[i], "previous");
        // A tidied row would have a full name such as "P50 ", built from its first name.
        QCOMPARE(UsersModule::fullname[i], ""); // the stopped row was not tidied either
    }
}

void TestUserNameAssembly::eventsAtMostEveryTenTicks()
{
    sizeTable(500);
    concformat = "<f0>";
    qint64 now = 1000;
    // Returns the same time at each reading, so the interval since the last turn stays zero
    // however many rows are handled.
    setTickSource([&] { return now; });
    int pumps = 0;
    setEventPump([&] { ++pumps; });
    QVERIFY(Concatenation());
    QCOMPARE(pumps, 0); // the clock stood still

    // 11 ticks pass between every two rows: every row's check lets the events run.
    setTickSource([&] { return now += 11; });
    QVERIFY(Concatenation());
    // The bound is half the number of rows, which leaves room for changes in how often the clock
    // is read. The message prints the actual count.
    QVERIFY2(pumps >= 250, qPrintable(QString::number(pumps)));
}

void TestUserNameAssembly::keptRowsHaveNoCancelCheck()
{
    sizeTable(50);
    for (int i = 1; i <= 50; ++i)
        UsersModule::iusername[i] = QStringLiteral("kept %1").arg(i);
    qint64 now = 0;
    // The clock jumps far beyond the ten-tick limit, so missing turns cannot be put down to too
    // little time having passed.
    setTickSource([&] { return now += 100; });
    int pumps = 0;
    setEventPump([&] { ++pumps; });
    // Set before the run starts. A single check in a kept row would see it and make the function
    // return false.
    cncld = true;
    QVERIFY(Concatenation());
    QCOMPARE(pumps, 0);
    QCOMPARE(UsersModule::username[50], "kept 50");
}

void TestUserNameAssembly::yieldsInsideAWorker()
{
    // The Mover assembles the names from its worker: the run must give the event loop its turns.
    const int n = 100000;
    sizeTable(n);
    for (int i = 1; i <= n; ++i)
        UsersModule::firstname[i] = "Anna";
    concformat = "<f0>.<l0>";
    bool result = false;
    // The worker writes to a local variable by reference, so the test has to wait for its end
    // before reading the result.
    kit::Thread worker([&] { result = Concatenation(); });
    // Connected before Start(), so the finished signal cannot be missed. The wait below runs the
    // event loop in the meantime.
    QSignalSpy finished(&worker, &kit::Thread::finished);
    worker.Start();
    QVERIFY(finished.wait(kTestWaitMs));
    QVERIFY(result);
    // Being started counts as the first resume, so a higher count shows that the worker gave up
    // control and was continued.
    QVERIFY2(worker.resumeCount() > 1, "the worker never yielded");
    // The last row proves that the work went on to the end after yielding. The dot comes from the
    // formula, followed by the empty last name.
    QCOMPARE(UsersModule::username[n], "Anna.");
}

QTEST_GUILESS_MAIN(TestUserNameAssembly)
#include "tst_usernameassembly.moc"
