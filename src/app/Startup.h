#pragma once

namespace kit {
class Application;
}

// The process's fixed start-up and shut-down order.
namespace app {

// Module state: every module property gets its initial value.
void initModuleState();
void releaseModuleState();

void _EarlyStartup();
void _InitFileTypes();
void _NewAppInstance();
void _ApplicationAddMenuHandlers();
void _LateStartup();
void _MakeDefaultView();

// Everything before the event loop: the exception route, the early steps, the
// application's open event and the default view.
void startUp();
// The whole life of the process on an existing run time: start-up, the event
// loop, the release of the module state. Returns the exit status.
int _Main(kit::Application& runtime);

} // namespace app
