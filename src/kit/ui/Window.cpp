/*
 * Gives each window a content area for its controls and runs its life from construction to close.
 * construct calls the virtual hooks in a fixed order, the first show places the window and may add
 * a Quit key, and closeEvent asks the window before letting it go. Quit is shared by all windows
 * through one route and one flag, both kept as static state in this code.
 */
#include "kit/ui/Window.h"

#include "kit/CoopThread.h"
#include "kit/ui/CaptionFit.h"
#include "kit/ui/MenuHandlers.h"
#include "kit/ui/Placement.h"

#include <QAction>
#include <QCloseEvent>
#include <QLayout>
#include <QToolBar>
#include <QPalette>
#include <QScopedValueRollback>
#include <QShowEvent>

namespace kit {

void assertWindowCreationAllowed()
{
    assertNotInWorker();
}

namespace {
std::function<void()>& quitRoute()
{
    static std::function<void()> route;
    return route;
}
} // namespace

void Window::setQuitRoute(std::function<void()> route)
{
    quitRoute() = std::move(route);
}

namespace {
bool& quittingFlag()
{
    static bool flag = false;
    return flag;
}
} // namespace

void Window::quitProgram()
{
    if (!quitRoute())
        return;
    // The flag returns to its former value when the route returns or throws, so quitting() is true
    // only while a route runs, and a Quit that was called off leaves no trace.
    const QScopedValueRollback<bool> underWay(quittingFlag(), true);
    quitRoute()();
}

bool Window::quitting()
{
    return quittingFlag();
}

Window::Window(QWidget* parent) : QMainWindow(parent), m_content(new QWidget(this))
{
    fitCaptionsToBoxes();
    m_content->setObjectName(QStringLiteral("__content"));
    setCentralWidget(m_content);
    // The content must fill its own background for the color given to setBackgroundColor to be
    // painted.
    m_content->setAutoFillBackground(true);
}

Window::~Window()
{
    // The table has no Qt parent to delete it, and stays null when menuHandlers() was not called.
    delete m_menuHandlers;
}

void Window::setContentSize(int width, int height)
{
    // The window's own size is the content plus the menu bar and tool bar
    // above it: first estimate it, then correct it by what the layout gives.
    int extra = 0;
    if (menuWidget() && !menuWidget()->isHidden())
        extra += menuWidget()->sizeHint().height();
    for (QToolBar* bar : findChildren<QToolBar*>(QString(), Qt::FindDirectChildrenOnly)) {
        if (!bar->isHidden() && toolBarArea(bar) == Qt::TopToolBarArea)
            extra += bar->sizeHint().height();
    }
    resize(width, height + extra);
    if (layout()) {
        // The layout is forced to run now, since the content's size would otherwise still be the
        // old one. If 400 by 300 is asked for and the content comes out 400 by 296, the window
        // grows by 4.
        layout()->activate();
        const QSize diff = QSize(width, height) - m_content->size();
        if (!diff.isNull())
            resize(size() + diff);
    }
}

QSize Window::contentSize() const
{
    return m_content->size();
}

void Window::setMinimumContentSize(int width, int height)
{
    m_content->setMinimumSize(width, height);
}

void Window::setMaximumContentSize(int width, int height)
{
    m_content->setMaximumSize(width, height);
}

void Window::setBackgroundColor(const QColor& color)
{
    QPalette pal = m_content->palette();
    pal.setColor(QPalette::Window, color);
    m_content->setPalette(pal);
    m_content->update();
}

void Window::showAsSheet(QWidget* parent)
{
    if (parent && parentWidget() != parent)
        setParent(parent, Qt::Sheet);
    // Modality is set before show, as Qt applies a change only when the window is next shown.
    // Changing the parent hides a window, so show is needed even for one already visible.
    setWindowModality(Qt::WindowModal);
    show();
    raise();
    activateWindow();
}

QColor Window::backgroundColor() const
{
    return m_content->palette().color(QPalette::Window);
}

// A control without an index wins over indexed ones of the same name; if there are only indexed
// ones, the first found is returned.
QObject* Window::findControl(const QString& name) const
{
    const auto found = findChildren<QObject*>(name);
    for (QObject* o : found) {
        if (controlIndex(o) < 0)
            return o;
    }
    return found.isEmpty() ? nullptr : found.first();
}

QObject* Window::findControl(const QString& name, int index) const
{
    const auto found = findChildren<QObject*>(name);
    for (QObject* o : found) {
        if (controlIndex(o) == index)
            return o;
    }
    return nullptr;
}

void Window::addOpenEvent(std::function<void()> event)
{
    m_openEvents.append(std::move(event));
}

MenuHandlerTable& Window::menuHandlers()
{
    if (!m_menuHandlers)
        m_menuHandlers = new MenuHandlerTable();
    return *m_menuHandlers;
}

// The hooks run here and not in the constructor, where a virtual call would not reach the derived
// class.
void Window::construct()
{
    Layout();
    CreateControls();
    bindControls();
    // The loop runs over a copy, so an event may register another without disturbing it; one added
    // that way is not run in this pass.
    const auto events = m_openEvents;
    for (const auto& event : events)
        event();
    Event_Open();
}

void Window::showEvent(QShowEvent* event)
{
    QMainWindow::showEvent(event);
    // A window whose own code gives it no place opens over the main window rather than wherever the desktop puts
    // it; the show event comes before the window reaches the screen.
    if (!m_shownBefore && !event->spontaneous()) {
        // Spontaneous show events come from the window system, such as on restoring a minimized
        // window, and do not count as the first show.
        m_shownBefore = true;
        placement::placeUnplaced(*this);
    }
    // The window with the menu bar has Quit there (Command-Q is Ctrl+Q here); a second binding of the key in it
    // would make both ambiguous.
    if (!m_quitAction && !menuWidget()) {
        m_quitAction = new QAction(this);
        m_quitAction->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q));
        m_quitAction->setShortcutContext(Qt::WindowShortcut);
        connect(m_quitAction, &QAction::triggered, this, [] { guarded("Quit", [] { quitProgram(); }); });
        addAction(m_quitAction);
    }
}

void Window::closeEvent(QCloseEvent* event)
{
    // A further close event is accepted at once, so Event_Close and closed() are not repeated.
    if (m_closing) {
        event->accept();
        return;
    }
    bool refuse = false;
    guarded("Event_CancelClose", [&] { refuse = Event_CancelClose(false); });
    if (refuse) {
        event->ignore();
        return;
    }
    // Set before Event_Close runs, so a close() called from inside it ends at the test above, and
    // hasClosed() is already true there.
    m_closing = true;
    guarded("Event_Close", [&] { Event_Close(); });
    event->accept();
    emit closed();
}

} // namespace kit
