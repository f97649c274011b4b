/*
 * Runs the real program without an event loop of its own and saves its windows as PNG files.
 * main() points the program's folders at a temporary directory, starts it, then walks a list of
 * shots, each of which brings the one main window into a state before it is grabbed. The other
 * windows come afterwards, opened, pictured and closed one at a time by grabWindow(). A picture
 * that cannot be written is reported and turns the exit status to 1, but the run goes on to the
 * next.
 */
#include "app/AboutBox.h"
#include "app/services/ProgressBox.h"
#include "app/Startup.h"
#include "app/Window1.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "export/text/ui/EditContainer.h"
#include "export/text/ui/SampleImport.h"
#include "export/text/ui/TextSetup.h"
#include "import/ui/HeaderWindow.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportSetWindow.h"
#include "prefs/ui/PrefWindow.h"
#include "tools/distributor/ui/DistPWBox.h"
#include "tools/mover/ui/MoverExclusionsWindow.h"
#include "tools/permissions/ui/ArgsConstructionWindow.h"
#include "tools/permissions/ui/XPrivPWBox.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QDir>
#include <QTabWidget>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

// Starts Kavrelund as usual, with its folders in a temporary directory, and
// saves a picture of each pane of the main window: kav_grab [--all] [--windows] FOLDER.
// With --all it also saves every tab of the Accounts pane; with --windows a picture of every other window of the
// program (set-up windows, sheets, dialogs), one for each tab of a window that has tabs.

namespace {

// One picture of the main window: show brings the window into the state wanted, and main() then
// grabs it.
struct Shot
{
    const char* file;
    // False for a picture taken only with --all.
    bool always;
    std::function<void(Window1&)> show;
};

// Shows a pane as a click on its tool bar item does, so that the item shows as chosen.
void click(Window1& w, QAction* item)
{
    emit w.Toolbar11()->itemClicked(item);
}

// Sets the inner tab panels on every call, also when they are not on the tab shown, so that a
// picture does not depend on the shots before it. For example, showAccounts(w, 1, 2) chooses tab
// 1, formula tab 2 and, by default, export tab 0.
void showAccounts(Window1& w, int tab, int formulaTab = 0, int exportTab = 0)
{
    click(w, w.Toolbar11()->KavrelundItem);
    w.TabPanel1()->setCurrentIndex(tab);
    w.TabPanel2()->setCurrentIndex(formulaTab);
    w.ExportTabPanel()->setCurrentIndex(exportTab);
}

struct OtherWindow
{
    const char* name;
    // Called only when the window's turn comes, so building the list opens nothing.
    std::function<kit::Window&()> open;
};

// The windows besides the main one, each opened by itself as its accessor makes it.
QList<OtherWindow> otherWindows()
{
    // The return types are spelled out because a lambda without one would return the window by
    // value. The field inspector is handed the import window, so opening it calls for that one
    // too.
    return {
        {"about-box", []() -> kit::Window& { return AboutBox::instance(); }},
        {"preferences", []() -> kit::Window& { return PrefWindow::instance(); }},
        {"import-source-sheet", []() -> kit::Window& { return ImportChoices::instance(); }},
        {"import-window", []() -> kit::Window& { return ImportDialog::instance(); }},
        {"field-inspector", []() -> kit::Window& { return HeaderWindow::instance(&ImportDialog::instance()); }},
        {"preset-sheet", []() -> kit::Window& { return ImportSetWindow::instance(); }},
        {"users-export-setup", []() -> kit::Window& { return MacOSXSSetup::instance(); }},
        {"computer-export-setup", []() -> kit::Window& { return MacOSXSComputerSetup::instance(); }},
        {"send-to-server", []() -> kit::Window& { return ServerDirectDialog::instance(); }},
        {"custom-text-setup", []() -> kit::Window& { return TextSetup::instance(); }},
        {"column-editor", []() -> kit::Window& { return EditContainer::instance(); }},
        {"sample-window", []() -> kit::Window& { return SampleImport::instance(); }},
        {"pupil-setup-1", []() -> kit::Window& { return TWSetup::instance(); }},
        {"pupil-setup-2", []() -> kit::Window& { return LDSetup::instance(); }},
        {"folders-setup", []() -> kit::Window& { return CFSetup::instance(); }},
        {"access-entry-builder", []() -> kit::Window& { return ArgsConstructionWindow::instance(); }},
        {"mover-exclusions", []() -> kit::Window& { return MoverExclusionsWindow::instance(); }},
        {"distributor-password", []() -> kit::Window& { return DistPWBox::instance(); }},
        {"permissions-password", []() -> kit::Window& { return XPrivPWBox::instance(); }},
        {"progress-sheet", []() -> kit::Window& { return ProgressBox::instance(); }},
    };
}

bool save(QWidget& window, const QString& file, QTextStream& err)
{
    // Nothing else runs the event loop between pictures, so pending layout and state changes are
    // handled here before the grab.
    QCoreApplication::processEvents();
    if (window.grab().save(file))
        return true;
    err << "kav_grab: cannot write " << file << "\n";
    return false;
}

// A picture of the window, and one more for every other tab of each of its tab panels.
bool grabWindow(const OtherWindow& which, const QDir& out, QTextStream& err)
{
    kit::Window& w = which.open();
    if (!w.isVisible())
        w.show();
    const QString name = QString::fromLatin1(which.name);
    // This first picture shows the tabs the window opened with; the loops below add the others.
    bool ok = save(w, out.filePath(name + QStringLiteral(".png")), err);
    int panel = 0;
    // The search goes through all levels of children, so nested panels are found too. Panels count
    // from 1 and tabs from 0: a window "preferences" whose first panel has three tabs and opens on
    // tab 0 also gives preferences-tabs1-1.png and preferences-tabs1-2.png.
    for (QTabWidget* tabs : w.findChildren<QTabWidget*>()) {
        ++panel;
        const int shown = tabs->currentIndex();
        for (int i = 0; i < tabs->count(); ++i) {
            if (i == shown)
                continue;
            tabs->setCurrentIndex(i);
            // save() stands before the && so that it still runs after an earlier picture has
            // failed.
            ok = save(w, out.filePath(QStringLiteral("%1-tabs%2-%3.png").arg(name).arg(panel).arg(i)), err) && ok;
        }
        // Put back so that the pictures of the next panel show this one as it opened.
        tabs->setCurrentIndex(shown);
    }
    w.close();
    // Deferred deletions wait for an event loop, which main() never enters, and processEvents()
    // does not carry them out here. Sending them now lets a window that deletes itself on closing
    // go before the next one opens. The window must not be used after this.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return ok;
}

} // namespace

// Returns 0 when every picture was written, 1 when the folder or a picture could not be made, and
// 2 for a wrong command line.
int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Kavrelund"));
    // grabWindow() closes windows all through the run, which must not make the program quit.
    app.setQuitOnLastWindowClosed(false);

    QStringList args = app.arguments().mid(1);
    // Options are taken out wherever they stand, even if repeated, so that exactly one argument,
    // the folder, must remain.
    const bool all = args.removeAll(QStringLiteral("--all")) > 0;
    const bool windows = args.removeAll(QStringLiteral("--windows")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: kav_grab [--all] [--windows] FOLDER\n";
        return 2;
    }
    const QDir out(args.first());
    if (!QDir().mkpath(out.path())) {
        err << "kav_grab: cannot make the folder " << out.path() << "\n";
        return 1;
    }

    // Lives until main() returns, after the module state is released, and is then deleted with its
    // contents.
    QTemporaryDir home;
    // The folders and the unattended mode are set before startUp(), so that the start already
    // works with them.
    kit::places::setOverride(kit::places::Place::ApplicationFolder, home.path());
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, home.filePath(QStringLiteral("support")));
    kit::places::setOverride(kit::places::Place::ResourcesFolder, QStringLiteral(KAV_RESOURCES_DIR));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    Window1& w = Window1::instance();

    // The shots are taken in this order on the same window.
    const QList<Shot> shots = {
        {"accounts-pane.png", true, [](Window1& win) { showAccounts(win, 0); }},
        {"distributor-pane.png", true, [](Window1& win) { click(win, win.Toolbar11()->Distributor); }},
        {"mover-pane.png", true, [](Window1& win) { click(win, win.Toolbar11()->Migration); }},
        {"permissions-pane.png", true, [](Window1& win) { click(win, win.Toolbar11()->Permissions); }},
        {"archiver-pane.png", true, [](Window1& win) { click(win, win.Toolbar11()->Archiver); }},
        {"accounts-username.png", false, [](Window1& win) { showAccounts(win, 1, 0); }},
        {"accounts-shortname.png", false, [](Window1& win) { showAccounts(win, 1, 1); }},
        {"accounts-passwords.png", false, [](Window1& win) { showAccounts(win, 1, 2); }},
        {"accounts-duplicates.png", false, [](Window1& win) { showAccounts(win, 2); }},
        {"accounts-export.png", false, [](Window1& win) { showAccounts(win, 3, 0, 0); }},
        {"accounts-export-log.png", false, [](Window1& win) { showAccounts(win, 3, 0, 1); }},
    };
    int status = 0;
    for (const Shot& shot : shots) {
        if (!shot.always && !all)
            continue;
        shot.show(w);
        QCoreApplication::processEvents();
        const QString file = out.filePath(QString::fromLatin1(shot.file));
        if (!w.grab().save(file)) {
            err << "kav_grab: cannot write " << file << "\n";
            status = 1;
        }
    }
    // The last shot leaves the archiver pane showing or, with --all, the export log; the other
    // windows open over the first accounts tab either way.
    showAccounts(w, 0);
    if (windows) {
        for (const OtherWindow& other : otherWindows()) {
            if (!grabWindow(other, out, err))
                status = 1;
        }
    }
    // Pairs with initModuleState(); the early returns above come before that call and need no
    // release.
    app::releaseModuleState();
    return status;
}
