#include "app/App.h"

#include "accounts/Module1.h"
#include "accounts/WordList.h"
#include "app/AboutBox.h"
#include "app/Menu.h"
#include "app/link/StartupTrace.h"
#include "app/services/ProgressBox.h"
#include "app/services/SystemUtil.h"
#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "prefs/ui/PrefModule.h"
#include "prefs/ui/PrefWindow.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>

namespace {
App*& appSlot()
{
    static App* app = nullptr;
    return app;
}
} // namespace

bool SparkleUpdater::LoadFramework(const QString& frameworkPath)
{
    // There is no update framework on this system: nothing can be loaded.
    Q_UNUSED(frameworkPath);
    return false;
}

App::App()
{
    appSlot() = this;
    kit::Window::setQuitRoute(&App::requestQuit);
}

App::~App()
{
    if (appSlot() == this)
        appSlot() = nullptr;
}

App* App::instance()
{
    return appSlot();
}

void App::Event_Open()
{
    startupTrace().append(QStringLiteral("App:open"));
    // 1. The updater, from the bundle's MacOS folder.
    const QString framework = QDir(kit::places::contentsFolder()).filePath(QStringLiteral("MacOS/Sparkle.framework"));
    if (SparkleUpdater::LoadFramework(framework)) {
        supdater = std::make_unique<SparkleUpdater>();
        supdater->updateCheckInterval = 86400;
    }
    // 2. Line-break characters, before anything splits text at them.
    Module1::vchr9 = QString(QChar(9));
    Module1::vchr13 = QString(QChar(13));
    Module1::vchr10 = QString(QChar(10));
    // 3. Characters allowed in short names.
    if (Module1::IsSnowLeopard())
        Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.");
    else
        Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_");
    // 4. The built-in word list.
    Module1::ReadSourceText();
    startupTrace().append(QStringLiteral("ReadSourceText"));
    // 5. The preferences; the main window is created inside this reading.
    PrefModule::ReadPreferences();
    // 6. Unusable preferences end the open event here.
    if (Module1::quitting)
        return;
    // 7. Newer systems have no Workgroup Manager.
    if (Module1::IsYosemite())
        Window1::instance().Toolbar11()->removeItem(8);
    // 8. Show the main window.
    Window1& w = Window1::instance();
    w.show();
    w.raise();
    w.activateWindow();
    // 9. Start-up defaults.
    Module1::GID = 20;
    Module1::GIDStart = 1000;
    Module1::DORURHomeShortname = true;
    Module1::delim = QStringLiteral(",");
    Module1::dupinfo = QStringLiteral("No export or preview done yet.");
    Module1::appendreport = QStringLiteral("No appending numbers for duplicates were done.");
    // 10. The about item of the Window menu stays hidden until the about box
    // shows it.
    if (QAction* about = app::WindowAboutKavrelund())
        about->setVisible(false);
    // 11. The scratch row of the user table.
    Module1::Users[0] = std::make_shared<UClass>();
    startupTrace().append(QStringLiteral("App:open:end"));
}

void App::Event_EnableMenuItems()
{
    auto enable = [](QAction* item) {
        if (item)
            item->setEnabled(true);
    };
    enable(app::AppleAboutKavrelund());
    enable(app::EditPreferences());
    if (kit::Window* front = kit::Application::frontWindow(); front && !Module1::GetWindowCollapsed(front))
        enable(app::WindowMinimize());
    enable(app::KavrelundMenu());
    enable(app::UpdateMenu());
    enable(app::WindowAboutKavrelund());
}

bool App::Event_UnhandledException(std::exception_ptr)
{
    // Accepted: the handler that raised it has ended and the loop goes on.
    return true;
}

bool App::_AppleAboutKavrelund_Action()
{
    AboutBox::instance().showBox();
    return true;
}

bool App::_WindowMinimize_Action()
{
    if (kit::Window* w = kit::Application::frontWindow())
        Module1::SetWindowCollapsed(w, true);
    return true;
}

bool App::_KavrelundMenu_Action()
{
    Window1& w = Window1::instance();
    // A minimised window comes back at its size and place, as does a hidden one.
    if (w.isMinimized())
        w.setWindowState(w.windowState() & ~Qt::WindowMinimized);
    w.show();
    w.raise();
    w.activateWindow();
    return true;
}

bool App::_FileCloseWindow_Action()
{
    if (kit::Window* w = kit::Application::frontWindow())
        w->close();
    return true;
}

bool App::_UpdateMenu_Action()
{
    CheckForUpdate();
    return true;
}

bool App::_WindowAboutKavrelund_Action()
{
    AboutBox::instance().showBox();
    return true;
}

bool App::_HelpKavrelundHelp_Action()
{
    Module1::OpenHelp();
    return true;
}

bool App::_EditPreferences_Action()
{
    PrefWindow::instance().ShowModal();
    return true;
}

void App::CheckForUpdate()
{
    if (!supdater)
        return;
    supdater->checkForUpdates();
}

bool App::dispatchMenuCommand(const QString& itemName)
{
    if (kit::Window* w = kit::Application::frontWindow()) {
        if (auto handled = w->menuHandlers().call(itemName); handled && *handled)
            return true;
    }
    if (App* app = instance()) {
        if (auto handled = app->menuHandlers.call(itemName))
            return *handled;
    }
    return false;
}

void App::requestQuit()
{
    static bool quitting = false;
    if (quitting)
        return;
    quitting = true;
    // Work running under the progress sheet is asked to stop, as its Stop does, and given a moment to answer
    // and close its output; a step that never answers does not keep the program open.
    if (ProgressBox* sheet = kit::ImplicitInstance<ProgressBox>::open()) {
        if (sheet->PushButton1()->isEnabled())
            sheet->PushButton1_Action();
        QPointer<ProgressBox> open(sheet);
        QElapsedTimer waited;
        waited.start();
        while (open && !open->hasClosed() && waited.elapsed() < 2000)
            QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents, 50);
    }
    if (Window1* main = Window1::existing()) {
        if (!main->close()) {
            quitting = false;
            return;
        }
    }
    if (ProgressBox* sheet = kit::ImplicitInstance<ProgressBox>::open())
        sheet->closeForQuit();
    // The sheet's close takes the stop request back; a step that has not answered yet (one whose own loop holds the
    // events, as a preview does) must still see it, or it would run to its end after the windows are gone.
    Module1::cncld = true;
    QApplication::closeAllWindows();
    QCoreApplication::exit(0);
    quitting = false;
}
