#pragma once

#include <QApplication>

namespace kit {

class Window;

// The framework's run time. An exception that escapes the delivery of an event
// (a handler, a timer action, a menu command) ends that handler only: it is
// handed to the unhandled-exception route and the event loop goes on.
class Application : public QApplication
{
    Q_OBJECT
public:
    Application(int& argc, char** argv);

    bool notify(QObject* receiver, QEvent* event) override;

    // The front window: the active window when it is one of ours, otherwise
    // the most recently activated visible one.
    static kit::Window* frontWindow();
};

// Processes pending events; long loops on the main thread call it to keep the
// window alive.
void processEvents();

} // namespace kit
