// Module1::DupNetInfo with the main window: the node chosen in the Duplicates tab's pop-up is exported with the
// real dsexport stand-in, and a conflict ends with the report on the Duplicates tab.
#include "duplicates/ServerPasses.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/OSVersion.h"
#include "kit/Places.h"
#include "kit/ui/Dialogs.h"

#include "TestData.h"

#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace places = kit::places;

// Runs Module1::DupNetInfo against the real main window and a directory node filled beforehand by
// the dsimport tool. initTestCase does the costly part once: it redirects the folders, imports the
// server's users into /Local/Default and starts the application. Before each test init puts the
// window's controls and the global Module1 fields back, since every test reads and changes the
// same ones. A test then chooses an entry of the pop-up, fills row 1 through setRow, calls
// DupNetInfo and reads the outcome from its result, the table, dupinfo and the window.
class TestServerCheckWindow : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void noneChosen();
    void conflictShownOnTheDuplicatesTab();
    void numberedWithTheBoxTicked();
    void ldapNodeNotFilledIsClean();

private:
    void setRow(const QString& user, const QString& shortName);
    QTemporaryDir m_dir;
};

void TestServerCheckWindow::initTestCase()
{
    QVERIFY(m_dir.isValid());
    // A child process inherits the environment as it is when it starts, so the variable must be
    // set before dsimport runs; otherwise the import would not land in the temporary directory.
    qputenv("KAVRELUND_DIRECTORY_DATA", m_dir.filePath(QStringLiteral("directory")).toUtf8());
    places::clearOverrides();
    places::setOverride(places::Place::ApplicationFolder, m_dir.path());
    places::setOverride(places::Place::ApplicationSupportFolder, m_dir.filePath(QStringLiteral("Application Support")));
    places::setOverride(places::Place::ToolFolder, QStringLiteral(KAV_BIN_DIR));
    QProcess process;
    process.start(QStringLiteral(KAV_BIN_DIR "/dsimport"),
                  {QStringLiteral(KAV_TEST_DATA_DIR "/duplicates/server/node-users.txt"),
                   QStringLiteral("/Local/Default"), QStringLiteral("O"), QStringLiteral("--username"),
                   QStringLiteral("admin")});
    QVERIFY(process.waitForStarted());
    // The tool gets one line on its standard input; closing the channel then gives it end of
    // input, so it cannot wait for more.
    process.write("admin\n");
    process.closeWriteChannel();
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 0);
    // Version and unattended dialogs are set before startUp, so they are already in force while
    // the application starts.
    kit::setEmulatedVersion(QStringLiteral("10.10.5"));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    QVERIFY(Window1::existing());
}

void TestServerCheckWindow::cleanupTestCase()
{
    // The overrides point into m_dir, whose folder is deleted with this object.
    places::clearOverrides();
}

void TestServerCheckWindow::init()
{
    Window1& w = Window1::instance();
    // Entry 2 is the node whose users conflict; tests that need entry 0 or 1 choose it after init.
    w.NIDupPopup()->setListIndex(2);
    w.DupNumberBox()->setValue(false);
    w.InternalDupCheckBox()->setValue(true);
    // Starting on tab 0 lets a test tell whether the check switched tabs.
    w.TabPanel1()->setValue(0);
    w.AppendReportField()->setText(QString());
    Module1::dupinfo = QStringLiteral("No export or preview done yet.");
    Module1::appendreport.clear();
    Module1::progress = Module1::ProgressFields();
    Module1::UIDStart = 0;
    Module1::urpt = 0;
}

void TestServerCheckWindow::setRow(const QString& user, const QString& shortName)
{
    // The table is emptied and sized for one row first, because the assignments below write index
    // 1.
    Module1::RedimReset();
    Module1::RedimImport(1);
    Module1::numofusers = 1;
    UsersModule::username[1] = user;
    UsersModule::ASIPShort[1] = shortName;
    UsersModule::fullname[1] = QStringLiteral("Jane Doe");
    UsersModule::anrn[1] = 0;
    UsersModule::ansn[1] = 0;
}

void TestServerCheckWindow::noneChosen()
{
    Window1::instance().NIDupPopup()->setListIndex(0);
    setRow(QStringLiteral("JDoe"), QStringLiteral("jdoe"));
    QCOMPARE(Module1::DupNetInfo(), false);
    QCOMPARE(Module1::dupinfo, QStringLiteral("No export or preview done yet."));
    // An empty message and an unchanged dupinfo show that the check ended before it began any
    // work.
    QCOMPARE(Module1::progress.message, QString());
}

void TestServerCheckWindow::conflictShownOnTheDuplicatesTab()
{
    // The short name jd matches nobody, so both report lines come from JDoe, which meets the real
    // name and the short name of the same server user.
    setRow(QStringLiteral("JDoe"), QStringLiteral("jd"));
    QCOMPARE(Module1::DupNetInfo(), true);
    const QString report = dupcheck::server::reportHeading() +
                           QStringLiteral("\rUsername conflict between: JDoe and server Real Name (UID 1030)"
                                          "\rUsername conflict between: JDoe and server Short Name (UID 1030)");
    QCOMPARE(Module1::dupinfo, report);
    Window1& w = Window1::instance();
    QCOMPARE(w.TabPanel1()->value(), 2);
    QCOMPARE(w.AppendReportField()->text(), report);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::progress.message, QStringLiteral("Checking for duplicates with server..."));
}

void TestServerCheckWindow::numberedWithTheBoxTicked()
{
    // With the box ticked the clash is resolved by a number instead of reported: JDoe becomes
    // JDoe1, jdoe becomes jdoe1, and the result is false.
    Window1::instance().DupNumberBox()->setValue(true);
    setRow(QStringLiteral("JDoe"), QStringLiteral("jdoe"));
    QCOMPARE(Module1::DupNetInfo(), false);
    QCOMPARE(UsersModule::username[1], QStringLiteral("JDoe1"));
    QCOMPARE(UsersModule::ASIPShort[1], QStringLiteral("jdoe1"));
    QCOMPARE(Module1::dupinfo, QStringLiteral("No server duplicates to report."));
    QCOMPARE(Window1::instance().TabPanel1()->value(), 0);
    QVERIFY(!Module1::progress.clse);
}

void TestServerCheckWindow::ldapNodeNotFilledIsClean()
{
    Window1::instance().NIDupPopup()->setListIndex(1);
    setRow(QStringLiteral("JDoe"), QStringLiteral("jdoe"));
    QCOMPARE(Module1::DupNetInfo(), false);
    // The result is false as with entry 0, but dupinfo has been replaced: here the check did run.
    QCOMPARE(Module1::dupinfo, QStringLiteral("No server duplicates to report."));
}

QTEST_MAIN(TestServerCheckWindow)
#include "tst_servercheckwindow.moc"
