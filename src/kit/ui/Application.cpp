/*
 * Delivers events behind a catch-all handler and picks the front window. Focus changes record the
 * active kit::Window in lastActive(), which frontWindow() uses when none is active.
 */
#include "kit/ui/Application.h"

#include "kit/Exceptions.h"
#include "kit/ui/Window.h"

#include <QPointer>
#include <QWindow>

namespace kit {

namespace {
QPointer<kit::Window>& lastActive()
{
    // The QPointer becomes null when the window is deleted, so no dangling pointer remains.
    static QPointer<kit::Window> w;
    return w;
}
} // namespace

Application::Application(int& argc, char** argv) : QApplication(argc, argv)
{
    connect(this, &QApplication::focusWindowChanged, this, [] {
        if (auto* w = qobject_cast<kit::Window*>(QApplication::activeWindow()))
            lastActive() = w;
    });
}

bool Application::notify(QObject* receiver, QEvent* event)
{
    try {
        return QApplication::notify(receiver, event);
    } catch (...) {
        reportUnhandledException(std::current_exception(), "event handler");
        // Tells Qt the event was handled.
        return true;
    }
}

kit::Window* Application::frontWindow()
{
    if (auto* w = qobject_cast<kit::Window*>(QApplication::activeWindow()))
        return w;
    if (lastActive() && lastActive()->isVisible())
        return lastActive();
    // As a last resort takes the last visible kit::Window in Qt's list, or null if there is none.
    kit::Window* found = nullptr;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* w = qobject_cast<kit::Window*>(top);
        if (w && w->isVisible())
            found = w;
    }
    return found;
}

void processEvents()
{
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

} // namespace kit
