#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

// Starts Kavrelund as usual, with its folders in a temporary directory, and
// saves a picture of each pane of the main window: kav_grab [--all] FOLDER.
// With --all it also saves every tab of the Accounts pane.

namespace {

struct Shot
{
    const char* file;
    bool always;
    std::function<void(Window1&)> show;
};

// Shows a pane as a click on its tool bar item does, so that the item shows as chosen.
void click(Window1& w, QAction* item)
{
    emit w.Toolbar11()->itemClicked(item);
}

void showAccounts(Window1& w, int tab, int formulaTab = 0, int exportTab = 0)
{
    click(w, w.Toolbar11()->KavrelundItem);
    w.TabPanel1()->setCurrentIndex(tab);
    w.TabPanel2()->setCurrentIndex(formulaTab);
    w.ExportTabPanel()->setCurrentIndex(exportTab);
}

} // namespace

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Kavrelund"));
    app.setQuitOnLastWindowClosed(false);

    QStringList args = app.arguments().mid(1);
    const bool all = args.removeAll(QStringLiteral("--all")) > 0;
    QTextStream err(stderr);
    if (args.size() != 1) {
        err << "usage: kav_grab [--all] FOLDER\n";
        return 2;
    }
    const QDir out(args.first());
    if (!QDir().mkpath(out.path())) {
        err << "kav_grab: cannot make the folder " << out.path() << "\n";
        return 1;
    }

    QTemporaryDir home;
    kit::places::setOverride(kit::places::Place::ApplicationFolder, home.path());
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, home.filePath(QStringLiteral("support")));
    kit::places::setOverride(kit::places::Place::ResourcesFolder, QStringLiteral(KAV_RESOURCES_DIR));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    Window1& w = Window1::instance();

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
    showAccounts(w, 0);
    app::releaseModuleState();
    return status;
}
