#pragma once

#include "kit/Exceptions.h"
#include "kit/ui/Controls.h"
#include "kit/ui/MenuHandlers.h"

#include <QMainWindow>
#include <QPointer>

#include <functional>

namespace kit {


// The framework's window. Controls sit at absolute positions in the content
// area; the window finds them by name (and index). A window class with one
// implicit instance is reached through implicitInstance<W>(), which creates
// the window on first use in the framework's order: properties (the C++
// constructor), Layout, CreateControls, the controls' open events, then the
// window's own open event.
class Window : public QMainWindow
{
    Q_OBJECT
public:
    explicit Window(QWidget* parent = nullptr);
    ~Window() override;

    // The area that holds the controls; its size is the window's content size.
    QWidget* content() const { return m_content; }
    void setContentSize(int width, int height);
    QSize contentSize() const;
    void setMinimumContentSize(int width, int height);
    void setMaximumContentSize(int width, int height);
    void setBackgroundColor(const QColor& color);
    QColor backgroundColor() const;

    // Shows the window as a sheet over parent that blocks that window only, and brings it to the front; a window
    // shown within another parent before moves over this one.
    void showAsSheet(QWidget* parent);

    // The program's Quit. A window without the menu bar (a sheet, a dialog, a set-up window) carries the Quit
    // keystroke itself while it is shown, since a sheet blocks the main window and with it the menu bar's keys.
    static void setQuitRoute(std::function<void()> route);
    static void quitProgram();
    // The program's Quit is under way: the windows it closes are closing for it.
    static bool quitting();

    // Finds a control by name (and index), or nullptr.
    QObject* findControl(const QString& name) const;
    QObject* findControl(const QString& name, int index) const;

    // Control accessor: the control under name, verified to be a T; raises
    // NilObjectException when there is none of that class.
    template <typename T> T* control(const QString& name) const
    {
        if (auto* c = qobject_cast<T*>(findControl(name)))
            return c;
        throw NilObjectException();
    }
    template <typename T> T* control(const QString& name, int index) const
    {
        if (auto* c = qobject_cast<T*>(findControl(name, index)))
            return c;
        throw NilObjectException();
    }

    // Registers an open event of a control; they run in registration order
    // after CreateControls.
    void addOpenEvent(std::function<void()> event);

    // The handlers this window binds to menu items by name.
    MenuHandlerTable& menuHandlers();

    // Runs the whole framework construction; called by implicitInstance().
    void construct();

    // The window's result when it was shown modally (see kit::dialogs::showModal).
    int modalResult() const { return m_modalResult; }
    void setModalResult(int result) { m_modalResult = result; }

    // The window has closed (its deletion may still be pending).
    bool hasClosed() const { return m_closing; }

    // The window's part of the menu enabling pass, run while it is the front
    // window: it enables the items it serves.
    virtual void Event_EnableMenuItems() {}

signals:
    void closed();

protected:
    virtual void Layout() {}
    virtual void CreateControls() {}
    // Binds the window's table of controls (see ControlTable.h) once its controls are made, before their open
    // events run.
    virtual void bindControls() {}
    virtual void Event_Open() {}
    // Returns true to refuse the close.
    virtual bool Event_CancelClose(bool appQuitting) { return false; }
    virtual void Event_Close() {}

    void closeEvent(QCloseEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    QWidget* m_content;
    QList<std::function<void()>> m_openEvents;
    MenuHandlerTable* m_menuHandlers = nullptr;
    QAction* m_quitAction = nullptr;
    int m_modalResult = 0;
    bool m_closing = false;
    bool m_shownBefore = false;
};

// The registry of implicit instances: at most one window per class, created on
// first use and forgotten when it closes.
template <typename W> class ImplicitInstance
{
public:
    static W& get()
    {
        if (!instance()) {
            assertNoWorker();
            W* w = new W();
            w->setAttribute(Qt::WA_DeleteOnClose);
            // A failed construction still leaves the window known, as the
            // framework does; the exception passes to the caller.
            instance() = w;
            w->construct();
        }
        return *instance();
    }
    static W* existing() { return instance().data(); }
    static void forget() { instance().clear(); }
    // For a window that every opening makes anew (a sheet): the open one, or a new one once the last has closed,
    // even while its deletion is still pending.
    static W& fresh()
    {
        if (W* old = existing(); old && old->hasClosed())
            forget();
        return get();
    }
    // The open window, none once it has closed.
    static W* open()
    {
        W* w = existing();
        return w && !w->hasClosed() ? w : nullptr;
    }

private:
    static QPointer<W>& instance()
    {
        static QPointer<W> p;
        return p;
    }
    static void assertNoWorker();
};

// Raises ThreadAccessingUIException when called from a cooperative worker.
void assertWindowCreationAllowed();

template <typename W> void ImplicitInstance<W>::assertNoWorker()
{
    assertWindowCreationAllowed();
}

} // namespace kit
