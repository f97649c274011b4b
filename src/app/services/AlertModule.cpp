#include "app/services/AlertModule.h"

#include "accounts/Module1.h"
#include "kit/ui/Dialogs.h"

#include <QApplication>

namespace AlertModule {

namespace {
bool g_displaying = false;
int g_beeps = 0;

kit::dialogs::Icon iconFor(int kind)
{
    if (kind == 0)
        return kit::dialogs::Icon::Stop;
    if (kind == 1)
        return kit::dialogs::Icon::Caution;
    return kit::dialogs::Icon::Note;
}
} // namespace

void Display()
{
    Module1::alert.pending = false;
    // The slot keeps its texts; a copy is shown, so a new alert queued while
    // the dialog is open waits in the slot for the next tick.
    const Module1::AlertSlot shown = Module1::alert;
    if (shown.beep) {
        ++g_beeps;
        QApplication::beep();
    }
    g_displaying = true;
    try {
        kit::dialogs::messageBox(nullptr, iconFor(shown.icon), shown.message, shown.explanation,
                                 {QStringLiteral("OK")});
    } catch (...) {
        g_displaying = false;
        throw;
    }
    g_displaying = false;
}

bool displaying()
{
    return g_displaying;
}

int beepCount()
{
    return g_beeps;
}

} // namespace AlertModule
