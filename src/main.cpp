/*
 * Creates the application object, keeps it running without windows, and returns app::_Main's
 * result as exit code.
 */
#include "app/Startup.h"
#include "kit/ui/Application.h"

int main(int argc, char** argv)
{
    kit::Application runtime(argc, argv);
    runtime.setApplicationName(QStringLiteral("Kavrelund"));
    runtime.setQuitOnLastWindowClosed(false);
    return app::_Main(runtime);
}
