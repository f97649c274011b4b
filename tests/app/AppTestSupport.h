#pragma once

#include "accounts/Module1.h"
#include "app/link/StartupTrace.h"
#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/OSVersion.h"
#include "kit/Places.h"
#include "kit/ui/Dialogs.h"

#include <QTemporaryDir>

// Brings the program down to its state before start-up, with its folders in
// a temporary directory, so each test starts the application afresh.
inline void resetApplication(const QTemporaryDir& dir)
{
    if (Window1* w = Window1::existing())
        delete w;
    app::releaseModuleState();
    startupTrace().clear();
    kit::places::clearOverrides();
    kit::places::setOverride(kit::places::Place::ApplicationFolder, dir.path());
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, dir.filePath(QStringLiteral("support")));
    kit::setEmulatedVersion(QStringLiteral("10.10.5"));
    kit::dialogs::clearStaged();
    kit::dialogs::clearRequests();
    kit::dialogs::setUnattended(true);
}
