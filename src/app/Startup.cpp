/*
 * Takes the process from module initialisation to its exit status. _Main sets the module state,
 * has startUp build the application object, its menu handlers and the main window, runs the event
 * loop and then releases the state. The steps share one App pointer, null until _NewAppInstance
 * fills it, so their order is fixed. Several steps append their name to the start-up trace.
 */
#include "app/Startup.h"

#include "accounts/Module1.h"
#include "app/App.h"
#include "app/FileTypes.h"
#include "app/Menu.h"
#include "app/link/StartupTrace.h"
#include "app/Window1.h"
#include "export/direct/DirectSend.h"
#include "export/pupils/PupilSettings.h"
#include "import/ui/ImportSources.h"
#include "table/ui/TableBuilder.h"
#include "tools/mover/MoverModule.h"
#include "kit/Exceptions.h"
#include "kit/Heap.h"
#include "kit/ui/Application.h"

namespace app {

namespace {
App*& theApp()
{
    static App* app = nullptr;
    return app;
}
} // namespace

void initModuleState()
{
    kit::prepareHeap();
    Module1::init();
    Module1::initPupilSettings();
    MoverModule::init();
    usertable::ui::install();
    importer::ui::install();
    startupTrace().append(QStringLiteral("initModuleState"));
}

void releaseModuleState()
{
    FileTypes::_Release();
    delete theApp();
    // Cleared because _NewAppInstance deletes the old object first and would otherwise delete this
    // one twice.
    theApp() = nullptr;
    Module1::init();
    Module1::initPupilSettings();
    MoverModule::init();
}

void _InitFileTypes()
{
    FileTypes::_Initialize();
    startupTrace().append(QStringLiteral("InitFileTypes"));
}

void _NewAppInstance()
{
    delete theApp();
    theApp() = new App();
    // The bar is created before the default view because Window1's constructor adopts only a bar
    // that already exists.
    theApp()->menuBar = Menu::instance();
    startupTrace().append(QStringLiteral("NewAppInstance"));
}

void _ApplicationAddMenuHandlers()
{
    // _NewAppInstance must have run. Each handler captures this one App, so a new App needs its
    // handlers added again.
    App* app = theApp();
    auto& t = app->menuHandlers;
    t.add(QStringLiteral("AppleAboutKavrelund"), [app] { return app->_AppleAboutKavrelund_Action(); });
    t.add(QStringLiteral("WindowMinimize"), [app] { return app->_WindowMinimize_Action(); });
    t.add(QStringLiteral("KavrelundMenu"), [app] { return app->_KavrelundMenu_Action(); });
    t.add(QStringLiteral("FileCloseWindow"), [app] { return app->_FileCloseWindow_Action(); });
    t.add(QStringLiteral("UpdateMenu"), [app] { return app->_UpdateMenu_Action(); });
    t.add(QStringLiteral("WindowAboutKavrelund"), [app] { return app->_WindowAboutKavrelund_Action(); });
    t.add(QStringLiteral("HelpKavrelundHelp"), [app] { return app->_HelpKavrelundHelp_Action(); });
    t.add(QStringLiteral("EditPreferences"), [app] { return app->_EditPreferences_Action(); });
    startupTrace().append(QStringLiteral("ApplicationAddMenuHandlers"));
}

void _EarlyStartup()
{
    // The framework's classes and the plug-in layers are linked in and ready.
    _InitFileTypes();
    _NewAppInstance();
    _ApplicationAddMenuHandlers();
}

void _MakeDefaultView()
{
    // Appended first, so when the next call creates the window the trace reads MakeDefaultView,
    // then Window1:create.
    startupTrace().append(QStringLiteral("MakeDefaultView"));
    Window1::instance();
}

void _LateStartup()
{
    // Files of a send that a crash left behind may hold passwords: they go before anything else can run.
    exportdirect::removeLeftoverFolders();
    _MakeDefaultView();
}

void startUp()
{
    kit::setUnhandledExceptionHandler([](std::exception_ptr error) {
        if (App* app = App::instance())
            return app->Event_UnhandledException(error);
        return true;
    });
    _EarlyStartup();
    kit::guarded("App.Event_Open", [] { theApp()->Event_Open(); });
    kit::guarded("default view", [] { _LateStartup(); });
}

int _Main(kit::Application& runtime)
{
    initModuleState();
    startUp();
    // Blocks until the loop is told to exit, as Window1 does with status 0 on closing.
    const int status = runtime.exec();
    releaseModuleState();
    return status;
}

} // namespace app
