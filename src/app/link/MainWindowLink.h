#pragma once

#include <QString>

#include <functional>

class MainControls;
class QObject;

namespace kit {
class Window;
}

// What the program's other windows and the panes' controllers may ask of the main window beyond its controls.
// The main window implements it; the application installs the factory that creates the window on first use, so
// that a library below the application reaches the window without linking it.
class MainWindowLink
{
public:
    virtual ~MainWindowLink() = default;

    virtual kit::Window& mainWindow() = 0;
    virtual MainControls& controls() = 0;
    // Draws the grid model into the account grid.
    virtual void ViewData() = 0;
    // Disables "Export…", "Preview…" and "Send to Server…" until the chosen export kind is set up again.
    virtual void ResetButtons() = 0;

    // The window's properties that the panes share: the login name and the machine's address, recorded when the
    // window opens, and the busy-row marker timer of the Distributor and the Archiver.
    QString whoami = QStringLiteral("root");
    QString myIP;
    QObject* AnimationTimer1 = nullptr;
};

namespace mainwindow {

using Factory = std::function<MainWindowLink&()>;
using Lookup = std::function<MainWindowLink*()>;

inline Factory& factorySlot()
{
    static Factory f;
    return f;
}
inline Lookup& lookupSlot()
{
    static Lookup f;
    return f;
}

// Installed by the application: how the main window is created on first use, and found when it exists.
inline void install(Factory create, Lookup find)
{
    factorySlot() = std::move(create);
    lookupSlot() = std::move(find);
}

// The main window, created on first use; none where no application installed it.
inline MainWindowLink* get()
{
    return factorySlot() ? &factorySlot()() : nullptr;
}

// The main window if it exists, without creating it.
inline MainWindowLink* existing()
{
    return lookupSlot() ? lookupSlot()() : nullptr;
}

} // namespace mainwindow
