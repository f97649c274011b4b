#include "app/Window1.h"

#include "accounts/Module1.h"
#include "app/StartupTrace.h"
#include "import/ui/ImportUsers.h"
#include "prefs/ui/PrefModule.h"

#include <QCoreApplication>

Window1::Window1()
{
    setObjectName(QStringLiteral("Window1"));
    // The File menu's "Import…" runs the same command as the tool bar's item.
    menuHandlers().add(QStringLiteral("FileImport"), [] {
        Module1::ImportUsers();
        return true;
    });
}

Window1::~Window1() = default;

Window1& Window1::instance()
{
    if (!kit::ImplicitInstance<Window1>::existing())
        startupTrace().append(QStringLiteral("Window1:create"));
    return kit::ImplicitInstance<Window1>::get();
}

Window1* Window1::existing()
{
    return kit::ImplicitInstance<Window1>::existing();
}

const QList<Window1::ControlEntry>& Window1::controlList()
{
    static const QList<ControlEntry> list = {
#define KAV_CONTROL(name, cls) {#name, #cls, -1, -1},
#define KAV_CONTROL_ARRAY(name, cls, first, last) {#name, #cls, first, last},
#include "app/Window1Controls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY
    };
    return list;
}

void Window1::Event_Open()
{
    startupTrace().append(QStringLiteral("Window1:open"));
}

bool Window1::Event_CancelClose(bool)
{
    return false;
}

void Window1::Event_Close()
{
    if (!Module1::quitting)
        PrefModule::WritePreferences();
    QCoreApplication::exit(0);
}
