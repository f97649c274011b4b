#pragma once

#include "../../../import/ui/ImportTestSupport.h"
#include "../MoverTestSupport.h"
#include "TestData.h"
#include "app/services/AlertModule.h"
#include "import/ui/ImportUsers.h"
#include "tools/mover/MoverActions.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/ui/MoverExclusionsWindow.h"
#include "tools/mover/ui/MoverPane.h"

#include <QTest>
#include <QTimer>

// What the window tests of the Mover share: the started program's main window on its Mover page, users imported
// through the import window, roots chosen through the pane's "Choose…" buttons with staged answers, and a run
// started with "Migrate All" and followed to its end by the main window's own interface timer.
namespace moverpane {

inline Window1& w()
{
    return Window1::instance();
}

inline QString fixture(const QString& name)
{
    return QStringLiteral(KAV_TEST_DATA_DIR "/tools/mover/") + name;
}

// Imports a tab-delimited file whose first line names its columns, as an administrator does: File > Import, the
// text source, the file, the headings in the file's order, OK.
inline bool importUsers(const QString& file, const QStringList& headings)
{
    stageSourceSheet(QStringLiteral("TextButton"), false, 0);
    kit::dialogs::stageOpenFile(file);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow)
        return false;
    importWindow->TabRadio()->click();
    importWindow->IgnoreCheckbox()->click();
    for (const QString& h : headings)
        importWindow->AddItem(h);
    importWindow->OKButton()->click();
    return QTest::qWaitFor([] { return !ImportDialog::existing(); }, kTestWaitMs);
}

// The pupils of pupils.txt: user names Amy.Adams, Bob.Brown, Cal.Cole and Dan.Dale with short names amy, bob,
// cal, dan.
inline bool importPupils()
{
    return importUsers(fixture(QStringLiteral("pupils.txt")),
                       {QStringLiteral("Username"), QStringLiteral("Short Name"), QStringLiteral("First Name"),
                        QStringLiteral("Last Name")});
}

// "Choose…" of one side answered with path (empty: Cancel).
inline void choose(kit::PushButton* button, const QString& path)
{
    kit::dialogs::stageFolder(path);
    button->click();
}

inline void chooseRoots(const QString& source, const QString& dest)
{
    choose(w().choosebutton(), source);
    choose(w().Dchoosebutton(), dest);
}

// Waits until no run is alive and the pane has shown the end of the last one.
inline bool idle(int timeoutMs = 30000)
{
    return QTest::qWaitFor(
        [] { return !MoverModule::busy() && w().MigrateButton()->text() == QLatin1String("Migrate All"); }, timeoutMs);
}

// "Migrate All", then the run followed to its end.
inline bool migrate()
{
    w().MigrateButton()->click();
    return idle();
}

// The report's fixed clock.
inline QDateTime reportTime()
{
    return QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33));
}

// The pane's run link as the program makes it, with the report's fixed clock and, when given, a file system.
inline void linkRuns(movertool::FileSystem* fs = nullptr)
{
    w().mover().runLink = movertool::RunLink();
    w().mover().runLink.now = [] { return reportTime(); };
    w().mover().runLink.fs = fs;
}

// The started program with a clean Mover: roots none, an empty report and exclusion list, no pending request.
inline void freshProgram(const QTemporaryDir& dir)
{
    if (MoverExclusionsWindow* sheet = MoverExclusionsWindow::existing())
        sheet->close();
    startApplication(dir);
    MoverModule::init();
    Module1::alert = {};
    w().PagePanel1()->setValue(2);
    linkRuns();
}

// The program's quit (the main window closes and writes the preferences) and a new start in the same folders.
inline void quitAndStartAgain(const QTemporaryDir& dir)
{
    w().close();
    // The quit asks the event loop to end, and no loop would run after it: one short turn of the application's
    // own loop takes that request, as the end of the program would.
    QTimer::singleShot(0, qApp, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    startApplication(dir);
}

// The alerts the interface timer has shown since the last call (after waiting for one still queued), by their
// messages; the icons and beeps of the same alerts go to the two lists when given.
inline QStringList alertsShown(QList<kit::dialogs::Icon>* icons = nullptr, int* beeps = nullptr)
{
    static int beepsSeen = 0;
    (void)QTest::qWaitFor([] { return !Module1::alert.pending; }, kTestWaitMs);
    QStringList messages;
    for (const kit::dialogs::Request& r : kit::dialogs::requests()) {
        if (r.kind != kit::dialogs::Kind::Message)
            continue;
        messages << r.prompt;
        if (icons)
            icons->append(r.icon);
    }
    kit::dialogs::clearRequests();
    if (beeps)
        *beeps = AlertModule::beepCount() - beepsSeen;
    beepsSeen = AlertModule::beepCount();
    return messages;
}

} // namespace moverpane
