/*
 * Runs the duplicate checks through the controls of the main window and the global account table,
 * and judges them by return value, changed names and the text shown. The application starts once;
 * before each test the controls and counters are set back, and a test that runs a check first
 * fills the table with its own rows. A check returns true when the export has to stop, be it for a
 * conflict, a blank short name or a busy table, and false when it may go on.
 */
#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/Startup.h"
#include "app/link/StartupTrace.h"
#include "app/Window1.h"
#include "kit/CoopThread.h"
#include "kit/OSVersion.h"
#include "kit/Places.h"
#include "kit/ui/Dialogs.h"
#include "TestData.h"

#include <QTemporaryDir>
#include <QTest>

// The checks as the exports call them: options read from the main window's "Duplicates" tab, the conflict report
// and the append log shown in its text area.
class TestDupTab : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    // Has to stay ahead of the tests that run checks: they overwrite dupinfo, and init() does not
    // set it back.
    void startUpStates();
    void stopSelectsTheTabAndShowsTheReport();
    void numberingFollowsTheBox();
    void uncheckedInternalCheckDoesNothing();
    void moreOrderlyChoosesPairwise();
    void busyTableStopsASecondCheck();

private:
    // Lives as long as the test object, so the folders set in initTestCase() exist through all
    // tests; its destructor removes them.
    QTemporaryDir m_dir;
};

namespace {

// Fills the global table from row 1 on, so list entry k - 1 goes to row k. The full names P1, P2
// and so on let a report show which row it means.
void table(const QStringList& users, const QStringList& shorts)
{
    Module1::RedimReset();
    Module1::numofusers = int(users.size());
    Module1::RedimImport(Module1::numofusers);
    for (int k = 1; k <= Module1::numofusers; ++k) {
        UsersModule::username[k] = users[k - 1];
        // value() gives an empty short name when the list is shorter than the users.
        UsersModule::ASIPShort[k] = shorts.value(k - 1);
        UsersModule::fullname[k] = QStringLiteral("P%1").arg(k);
    }
}

} // namespace

void TestDupTab::initTestCase()
{
    kit::places::clearOverrides();
    // The folders, the system version and the dialog mode are set before startUp(), so that
    // start-up already runs with them and not with those of the machine.
    kit::places::setOverride(kit::places::Place::ApplicationFolder, m_dir.path());
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, m_dir.filePath(QStringLiteral("support")));
    kit::setEmulatedVersion(QStringLiteral("10.10.5"));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    QVERIFY(Window1::existing());
}

void TestDupTab::init()
{
    Window1& w = Window1::instance();
    w.InternalDupCheckBox()->setValue(true);
    w.DupNumberBox()->setValue(false);
    w.MoreOrderlyCheckbox()->setValue(false);
    w.TabPanel1()->setValue(0);
    Module1::appendreport.clear();
    // The numbering test expects its log to begin with "Pass 1", so the count has to start from 0
    // each time.
    Module1::duppass = 0;
    Module1::urpt = 0;
    Module1::progress = Module1::ProgressFields();
}

void TestDupTab::startUpStates()
{
    // init() has just set the three boxes, so these checks show that windowOptions() reads them
    // from the window.
    const dupcheck::Options o = dupcheck::windowOptions();
    QVERIFY(o.checkInternally());
    QVERIFY(!o.appendNumbers());
    QVERIFY(!o.moreOrderly());
    QCOMPARE(o.node(), 0);
    QCOMPARE(Module1::dupinfo, QStringLiteral("No export or preview done yet."));
}

void TestDupTab::stopSelectsTheTabAndShowsTheReport()
{
    Window1& w = Window1::instance();
    table({"kim", "KIM"}, {"k1", "k2"});
    // With numbering off, names that differ in case alone are a conflict that stops the export.
    QVERIFY(Module1::DupCheck(false));
    QCOMPARE(w.TabPanel1()->value(), 2);
    QCOMPARE(w.AppendReportField()->text(), Module1::dupinfo);
    QVERIFY(Module1::dupinfo.endsWith(QStringLiteral("\r\rUsername: kim (Fullname: P1)\r conflicts with Username "
                                                     "(Fullname: P2)")));
    // init() replaced progress with a fresh value, so this flag was set by the check above.
    QVERIFY(Module1::progress.clse);
}

void TestDupTab::numberingFollowsTheBox()
{
    Window1& w = Window1::instance();
    w.DupNumberBox()->setValue(true);
    // init() leaves this field alone, and an earlier report would spoil the check below that a run
    // without conflicts writes nothing.
    w.AppendReportField()->setText(QString());
    table({"kim", "KIM"}, {"k", "K"});
    // The conflict is solved by numbering, so the result is false: row 1 keeps "kim" and row 2
    // turns from "KIM" into "KIM1". The short names go the same way.
    QVERIFY(!Module1::DupCheck(false));
    QVERIFY(!Module1::DupCheckShort());
    QCOMPARE(UsersModule::username[2], QStringLiteral("KIM1"));
    QCOMPARE(UsersModule::ASIPShort[2], QStringLiteral("K1"));
    // A clean run shows nothing by itself; the append log appears through DoAppendReport, tab unchanged.
    QCOMPARE(w.AppendReportField()->text(), QString());
    Module1::DoAppendReport();
    QCOMPARE(w.AppendReportField()->text(), Module1::appendreport);
    QCOMPARE(w.TabPanel1()->value(), 0);
    QVERIFY(Module1::appendreport.startsWith(QStringLiteral("Pass 1\r------------\r\r")));
}

void TestDupTab::uncheckedInternalCheckDoesNothing()
{
    Window1::instance().InternalDupCheckBox()->setValue(false);
    // Equal user names and blank short names would stop both checks if they ran, so false shows
    // that they did not.
    table({"a", "a"}, {"", ""});
    Module1::dupinfo = QStringLiteral("before");
    QVERIFY(!Module1::DupCheck(false));
    QVERIFY(!Module1::DupCheckShort());
    QCOMPARE(Module1::dupinfo, QStringLiteral("before"));
}

void TestDupTab::moreOrderlyChoosesPairwise()
{
    // A blank short name halts the check under either method.
    table({"x", "y"}, {"bob", ""});
    // init() has cleared the box, so this is the method used without it; the next call takes the
    // pairwise one on the same rows.
    QVERIFY(Module1::DupCheckShort());
    Window1::instance().MoreOrderlyCheckbox()->setValue(true);
    QVERIFY(Module1::DupCheckShort());
    // The pairwise method compares the parts of a list: "bob" is the short name of both rows.
    table({"x", "y"}, {"bob,b1", "bob"});
    // "bob,b1" is split into "bob" and "b1", and the first part equals the short name of row 2.
    QVERIFY(Module1::DupCheckShort());
    QVERIFY(Window1::instance().AppendReportField()->text().contains("Short Name: bob or Username: x"));
}

void TestDupTab::busyTableStopsASecondCheck()
{
    // A check held by a worker thread: a check on the main context finds the table busy and stops the export.
    table({"a", "b"}, {"a", "b"});
    bool inner = false;
    kit::Thread worker([&inner] {
        // The guard belongs to the worker's function, so the table stays taken while the worker is
        // suspended inside it.
        dupcheck::TableGuard guard;
        QVERIFY(guard.acquired());
        inner = true;
        kit::Thread::current()->Suspend();
    });
    worker.Start();
    // Waits with events being processed. The flag is set after the guard was acquired, so from
    // here on the table is known to be held.
    QTRY_VERIFY_WITH_TIMEOUT(inner, kTestWaitMs);
    QVERIFY(dupcheck::TableGuard::busy());
    // The rows hold no duplicates, so the busy table alone causes this stop; the same call at the
    // end returns false.
    QVERIFY(Module1::DupCheck(false));
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Window1::instance().AppendReportField()->text(), Module1::dupinfo);
    // The worker has to end before the test returns, since it refers to the local flag. Its end
    // also releases the table.
    QVERIFY(worker.killAndWait());
    QVERIFY(!dupcheck::TableGuard::busy());
    QVERIFY(!Module1::DupCheck(false));
}

QTEST_MAIN(TestDupTab)
#include "tst_duptab.moc"
