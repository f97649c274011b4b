#include "prefs/ui/PrefModule.h"

#include "accounts/Module1.h"
#include "app/StartupTrace.h"
#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Dialogs.h"

#include <QApplication>

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QMetaObject>

namespace PrefModule {

namespace {

bool ensurePreferencesFolder()
{
    const QString folder = kit::Places::preferencesFolder();
    QFileInfo info(folder);
    if (!info.exists() && !QDir().mkpath(folder))
        return false;
    info.refresh();
    return info.isDir() && info.isWritable();
}

void failReadOnly()
{
    Module1::Alert(QStringLiteral("Unable to run in a read-only folder"),
                   QStringLiteral("Please move Kavrelund to a writeable folder like the Kavrelund folder in which it is "
                                  "normally installed and run it again."),
                   2, true);
    Module1::quitting = true;
    // The quit is queued so that it is not lost when asked for before the
    // event loop runs. The alert is shown before the program ends, since the
    // interface timer that shows queued alerts never gets to run.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [] {
            if (Module1::alert.pending) {
                const auto a = Module1::alert;
                Module1::alert.pending = false;
                if (a.beep)
                    QApplication::beep();
                kit::dialogs::messageBox(Window1::existing(), kit::dialogs::Icon::Note, a.message, a.explanation);
            }
            QCoreApplication::exit(0);
        },
        Qt::QueuedConnection);
}

} // namespace

void ReadPreferences()
{
    startupTrace().append(QStringLiteral("ReadPreferences:begin"));
    if (!ensurePreferencesFolder()) {
        failReadOnly();
        startupTrace().append(QStringLiteral("ReadPreferences:failed"));
        return;
    }
    Module1::openingWindow = true;
    // The saved settings are read here; the first use of the main window comes
    // after them, where the saved window bounds are applied.
    Window1::instance();
    Module1::openingWindow = false;
    startupTrace().append(QStringLiteral("ReadPreferences:end"));
}

void WritePreferences() {}

} // namespace PrefModule
