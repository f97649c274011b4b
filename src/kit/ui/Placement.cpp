#include "kit/ui/Placement.h"

#include "kit/ui/Window.h"

#include <QApplication>
#include <QScreen>
#include <QTimer>
#include <QWindow>

#include <algorithm>

namespace kit::placement {

namespace {
int centredLeft(const QRect& frame, const QSize& own)
{
    return frame.left() + (frame.width() - own.width()) / 2;
}

// The screen row where a window's controls start: below its menu bar and tool bar.
int contentTopOf(const QWidget& window)
{
    if (auto* w = qobject_cast<const QMainWindow*>(&window); w && w->centralWidget())
        return w->centralWidget()->mapToGlobal(QPoint(0, 0)).y();
    return window.geometry().top();
}
} // namespace

QPoint sheetOver(const QRect& frame, int contentTop, const QSize& own)
{
    return QPoint(centredLeft(frame, own), contentTop);
}

QPoint centredOn(const QRect& frame, int contentTop, const QSize& own)
{
    const int top = frame.top() + (frame.height() - own.height()) / 2;
    return QPoint(centredLeft(frame, own), std::max(top, contentTop));
}

QPoint keptOn(const QRect& screen, QPoint at, const QSize& own)
{
    if (screen.isEmpty())
        return at;
    at.setX(std::max(std::min(at.x(), screen.left() + screen.width() - own.width()), screen.left()));
    at.setY(std::max(std::min(at.y(), screen.top() + screen.height() - own.height()), screen.top()));
    return at;
}

kit::Window* mainWindow(const QWidget* except)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        auto* w = qobject_cast<kit::Window*>(top);
        if (w && w != except && w->menuWidget() && w->isVisible() && !w->hasClosed())
            return w;
    }
    return nullptr;
}

namespace {
enum class Kind { Sheet, Centred };

// move() places a window's frame, but a desktop that tells the frame only once the window is on the screen gets the
// window's inside at that place, its frame a title bar higher (also for a window shown before, whose frame the
// desktop tells anew). Once the window is on the screen and its frame is known, it is moved again so that the
// frame stands where it was meant to; the desktop is given half a second to tell it.
void settleFrame(kit::Window& window, QPoint frameAt)
{
    auto* timer = new QTimer(&window);
    timer->setInterval(25);
    QObject::connect(timer, &QTimer::timeout, &window, [&window, timer, frameAt, ticks = 0]() mutable {
        const bool framed = window.frameGeometry() != window.geometry();
        if ((!framed || !window.windowHandle() || !window.windowHandle()->isExposed()) && ++ticks < 20 &&
            window.isVisible())
            return;
        if (framed && window.isVisible() && window.frameGeometry().topLeft() != frameAt)
            window.move(frameAt);
        timer->stop();
        timer->deleteLater();
    });
    timer->start();
}

void place(kit::Window& window, const QWidget& anchor, Kind kind)
{
    // A window that has not been on the screen has no frame yet: it will get one like the window it opens over.
    const bool framed = window.frameGeometry() != window.geometry();
    const QWidget& decorated = framed ? static_cast<const QWidget&>(window) : anchor;
    const QSize own = window.size() + (decorated.frameGeometry().size() - decorated.geometry().size());
    const QRect frame = anchor.frameGeometry();
    const int contentTop = contentTopOf(anchor);
    QPoint at = kind == Kind::Sheet ? sheetOver(frame, contentTop, own) : centredOn(frame, contentTop, own);
    if (const QScreen* screen = anchor.screen())
        at = keptOn(screen->availableGeometry(), at, own);
    window.move(at);
    settleFrame(window, at);
}
} // namespace

void placeSheet(kit::Window& sheet, const QWidget& over)
{
    place(sheet, over, Kind::Sheet);
}

void placeUnplaced(kit::Window& window)
{
    if (window.testAttribute(Qt::WA_Moved) || window.menuWidget())
        return;
    const bool sheet = window.windowFlags().testFlag(Qt::Sheet) && window.parentWidget();
    const QWidget* anchor = sheet ? window.parentWidget()->window() : mainWindow(&window);
    if (!anchor || anchor == &window || !anchor->isVisible())
        return;
    place(window, *anchor, sheet ? Kind::Sheet : Kind::Centred);
}

} // namespace kit::placement
