#pragma once

#include "kit/ui/MenuHandlers.h"

#include <QObject>
#include <QPointer>

#include <exception>
#include <memory>

class Menu;

// The software updater. No update framework exists on this system, so the
// updater never loads and App::supdater stays empty.
class SparkleUpdater
{
public:
    static bool LoadFramework(const QString& frameworkPath);
    double updateCheckInterval = 0;
    bool automaticallyChecksForUpdates = false;
    void checkForUpdates() {}
    void checkForUpdatesInBackground() {}
};

// The one application object of the process. Its open event brings the
// program's state up in a fixed order; its menu handlers serve the
// application-wide menu items.
class App : public QObject
{
    Q_OBJECT
public:
    App();
    ~App() override;

    // The process's application object (nullptr before it is created).
    static App* instance();

    std::unique_ptr<SparkleUpdater> supdater;
    // The menu bar; the main window hosts it, so it goes when that window goes.
    QPointer<Menu> menuBar;
    kit::MenuHandlerTable menuHandlers;

    void Event_EnableMenuItems();
    void Event_Open();
    bool Event_UnhandledException(std::exception_ptr error);
    bool _AppleAboutKavrelund_Action();
    bool _WindowMinimize_Action();
    bool _KavrelundMenu_Action();
    bool _FileCloseWindow_Action();
    bool _UpdateMenu_Action();
    bool _WindowAboutKavrelund_Action();
    bool _HelpKavrelundHelp_Action();
    bool _EditPreferences_Action();
    void CheckForUpdate();

    // Runs a menu command: first the front window's handler for the item's
    // name, then the application's. Returns true when one handled it.
    static bool dispatchMenuCommand(const QString& itemName);
    // The quit request of the menu bar: the main window is asked to close
    // first (it may refuse), then every other window closes.
    static void requestQuit();
};
