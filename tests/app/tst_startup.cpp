/*
 * Runs the application's start-up inside the test process and checks what it leaves behind: the
 * recorded trace, the globals in Module1 and the main window. The usual path is
 * app::initModuleState() and then app::startUp(), in that order; the menu command test stops at
 * app::_EarlyStartup() to stay without a window. Module state, trace, dialog requests and window
 * belong to the process rather than to a test, so the application is reset between tests.
 * Conditions such as the emulated release or a replaced application folder have to be set before
 * the start-up calls that depend on them.
 */
#include "AppTestSupport.h"
#include "app/services/SystemUtil.h"
#include "app/App.h"
#include "kit/ui/Application.h"
#include "TestData.h"

#include <QFile>
#include <QTest>
#include <QTimer>

#include <stdexcept>

class TestStartup : public QObject
{
    Q_OBJECT
private slots:
    // Qt Test calls this before each test function and again before each data row, so every
    // release in the table below gets a start of its own.
    void init() { resetApplication(m_dir); }
    void cleanupTestCase() { resetApplication(m_dir); }

    void startsInOrderAndCreatesTheWindowInsideThePreferenceReading()
    {
        app::initModuleState();
        app::startUp();
        // The trace records nesting as well as order: the window is created and opened between
        // ReadPreferences:begin and ReadPreferences:end, which themselves lie inside App:open and
        // App:open:end. MakeDefaultView comes last and adds no second Window1:create, because the
        // window exists by then.
        const QStringList expected = {
            "initModuleState", "InitFileTypes", "NewAppInstance", "ApplicationAddMenuHandlers", "App:open",
            "ReadSourceText", "ReadPreferences:begin", "Window1:create", "Window1:open", "ReadPreferences:end",
            "App:open:end", "MakeDefaultView"};
        QCOMPARE(startupTrace(), expected);
        QCOMPARE(startupTrace().count("Window1:create"), 1);
        QVERIFY(Window1::existing());
        QVERIFY(Window1::existing()->isVisible());
        QVERIFY(!Module1::openingWindow);
        QVERIFY(!Module1::quitting);
        QVERIFY(QFileInfo(m_dir.filePath("Preferences")).isDir());
    }

    void writesTheStartUpDefaults()
    {
        app::initModuleState();
        app::startUp();
        QCOMPARE(Module1::vchr9, QString("\t"));
        QCOMPARE(Module1::vchr10, QString("\n"));
        QCOMPARE(Module1::vchr13, QString("\r"));
        QCOMPARE(Module1::GID, 20);
        QCOMPARE(Module1::GIDStart, 1000);
        QVERIFY(Module1::DORURHomeShortname);
        QCOMPARE(Module1::delim, QString(","));
        QCOMPARE(Module1::dupinfo, QString("No export or preview done yet."));
        QCOMPARE(Module1::appendreport, QString("No appending numbers for duplicates were done."));
        QCOMPARE(Module1::Users.size(), 1);
        // The list has its single entry after a failed start too, but there the entry is null;
        // only a completed start puts an object in it.
        QVERIFY(Module1::Users[0] != nullptr);
        QVERIFY(!App::instance()->supdater); // no update framework here
    }

    void systemReleaseGatesStartUp_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<bool>("fullStopAllowed");
        QTest::addColumn<bool>("hasWorkgroupManager");
        // The rows sit on both sides of two limits: the full stop becomes legal from 10.6.0, and
        // the WGM item is gone from 10.10.0.
        QTest::newRow("10.5.8") << "10.5.8" << false << true;
        QTest::newRow("10.6.0") << "10.6.0" << true << true;
        QTest::newRow("10.9.5") << "10.9.5" << true << true;
        QTest::newRow("10.10.0") << "10.10.0" << true << false;
        QTest::newRow("10.10.5 default") << "10.10.5" << true << false;
    }
    void systemReleaseGatesStartUp()
    {
        QFETCH(QString, version);
        QFETCH(bool, fullStopAllowed);
        QFETCH(bool, hasWorkgroupManager);
        kit::setEmulatedVersion(version);
        app::initModuleState();
        app::startUp();
        QCOMPARE(Module1::legalsnchars.contains('.'), fullStopAllowed);
        // The full stop is the whole difference between the two sizes, so no other character may
        // come or go with the release.
        QCOMPARE(Module1::legalsnchars.size(), fullStopAllowed ? 65 : 64);
        auto* bar = Window1::instance().Toolbar11();
        QCOMPARE(bar->itemNamed("WGM") != nullptr, hasWorkgroupManager);
        // Before 10.7 the Server item goes instead.
        QCOMPARE(bar->itemNamed("Server") != nullptr, Module1::IsLion());
        // Both items are present only on 10.9.5, which gives 12. On 10.5.8 and 10.6.0 Server is
        // missing, on the 10.10 rows WGM is missing, and each of these gives 11.
        QCOMPARE(bar->count(), hasWorkgroupManager && Module1::IsLion() ? 12 : 11);
        // The pane toggles keep their indexes 2 to 6 either way.
        QCOMPARE(bar->item(2)->objectName(), QString("KavrelundItem"));
        QCOMPARE(bar->item(6)->objectName(), QString("Archiver"));
    }

    void unusablePreferencesEndTheProcessWithStatusZero()
    {
        // A regular file where the application folder should be: no
        // "Preferences" folder can be made in it, even as root.
        QFile blocker(m_dir.filePath("blocker"));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        // The override must stand before startUp(), which then finds a file in the place of its
        // folder and fails to read the preferences.
        kit::places::setOverride(kit::places::Place::ApplicationFolder, blocker.fileName());

        app::initModuleState();
        app::startUp();
        // A failed start still returns to its caller. It sets this flag and queues the quit, so
        // the state can be examined before the event loop runs.
        QVERIFY(Module1::quitting);
        QCOMPARE(Module1::alert.message, QString("Unable to run in a read-only folder"));
        QVERIFY(Module1::alert.explanation.startsWith("Please move Kavrelund to a writeable folder"));
        QVERIFY(Module1::alert.beep);
        // The default view creates the window; no default is written.
        QCOMPARE(startupTrace().mid(startupTrace().indexOf("ReadPreferences:failed")),
                 QStringList({"ReadPreferences:failed", "MakeDefaultView", "Window1:create", "Window1:open"}));
        // A start that succeeds would leave 20 here, a text in dupinfo and an object in Users[0].
        QCOMPARE(Module1::GID, 0);
        QVERIFY(Module1::dupinfo.isEmpty());
        QVERIFY(Module1::Users[0] == nullptr);
        // The queued quit ends the event loop with status 0.
        QTimer::singleShot(5000, [] { QCoreApplication::exit(99); });
        // If the queued quit never came, the timer would end the loop after five seconds with 99,
        // so the test fails instead of hanging.
        QCOMPARE(QCoreApplication::exec(), 0);
        // The alert was shown before the end, not left in the queue.
        const auto shown = kit::dialogs::requests();
        QCOMPARE(shown.size(), 1);
        QCOMPARE(shown[0].prompt, QString("Unable to run in a read-only folder"));
        QVERIFY(!Module1::alert.pending);
    }

    void applicationMenuCommandsWorkWithoutAWindow()
    {
        app::initModuleState();
        app::_EarlyStartup();
        QVERIFY(!Window1::existing());
        // Names match without regard to case.
        QVERIFY(App::dispatchMenuCommand("updatemenu"));
        QVERIFY(App::dispatchMenuCommand("FileCloseWindow"));
        // The result tells a served command from an unknown name, even while there is no window to
        // serve it.
        QVERIFY(!App::dispatchMenuCommand("NoSuchItem"));
        QVERIFY(!Window1::existing());
    }

    void aCommandThatRaisesADialogIsAnsweredByTheTest()
    {
        app::initModuleState();
        app::startUp();
        QString chosen;
        Window1::instance().menuHandlers().add("FileImport", [&] {
            chosen = kit::dialogs::getOpenFile(&Window1::instance(), "Select a delimited or XML file to import",
                                               "special/any");
            return true;
        });
        // The answer is staged before the command is sent, because the handler asks for the file
        // while dispatchMenuCommand() is still running.
        kit::dialogs::stageOpenFile("/tmp/pupils.csv");
        Window1::instance().activateWindow();
        QVERIFY(App::dispatchMenuCommand("fileimport"));
        QCOMPARE(chosen, QString("/tmp/pupils.csv"));
        const auto asked = kit::dialogs::requests();
        QCOMPARE(asked.size(), 1);
        QCOMPARE(asked[0].title, QString("Select a delimited or XML file to import"));
        QCOMPARE(asked[0].fileTypes, QString("special/any"));
        // Nothing may stay staged, or the next dialog to open would receive this answer.
        QCOMPARE(kit::dialogs::stagedCount(), 0);
    }

    void anEscapedExceptionLeavesTheApplicationRunning()
    {
        app::initModuleState();
        app::startUp();
        bool afterwards = false;
        // The exception is thrown from a timer callback, inside the event loop that the waiting
        // macro runs. The second timer, due 20 ms later, can set its flag only if that loop goes
        // on delivering events.
        QTimer::singleShot(0, [] { throw std::runtime_error("handler failed"); });
        QTimer::singleShot(20, [&] { afterwards = true; });
        QTRY_VERIFY_WITH_TIMEOUT(afterwards, kTestWaitMs);
        QVERIFY(Window1::existing());
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char** argv)
{
    // The application object is made before the test object and, as locals are destroyed in
    // reverse order, outlives it.
    kit::Application app(argc, argv);
    // Without this, closing the last window could make Qt quit and end an event loop that a test
    // is still running.
    app.setQuitOnLastWindowClosed(false);
    TestStartup test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_startup.moc"
