#pragma once

// What every benchmark of a road through the main window starts with.

#include "accounts/Module1.h"
#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Dialogs.h"

#include <QTemporaryDir>

namespace bench {

// Starts the program as it opens for a user, its own folders (the application folder and application support) in
// home, every dialog answered from what the benchmark stages; returns the main window, not yet shown.
inline Window1& startProgram(const QTemporaryDir& home)
{
    kit::places::setOverride(kit::places::Place::ApplicationFolder, home.path());
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, home.filePath(QStringLiteral("support")));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    return Window1::instance();
}

} // namespace bench
