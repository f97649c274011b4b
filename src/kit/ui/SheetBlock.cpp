/*
 * Filters the whole application's events and swallows the input that reaches a window's native
 * window while a sheet hangs over it. hang registers one block per pair of sheet and window in a
 * shared list, which sheetOver searches. When the sheet closes, the block schedules its own
 * deletion and the registered callback runs.
 */
#include "kit/ui/SheetBlock.h"

#include "kit/ui/Window.h"

#include <QApplication>
#include <QEvent>
#include <QMainWindow>
#include <QMouseEvent>
#include <QTimer>
#include <QWheelEvent>
#include <QWindow>

namespace kit {

namespace {
// A deleted block leaves a null entry behind; hang clears those out, and sheetOver steps over
// them.
QList<QPointer<SheetBlock>>& blocks()
{
    static QList<QPointer<SheetBlock>> list;
    return list;
}

std::function<void()>& onEndedSlot()
{
    static std::function<void()> slot;
    return slot;
}
} // namespace

void SheetBlock::setOnEnded(std::function<void()> onEnded)
{
    onEndedSlot() = std::move(onEnded);
}

// The sheet is the parent, so the block cannot outlive it. After closed, the block lives on until
// the event loop deletes it; the hasClosed() tests in sheetOver and eventFilter cover that time.
SheetBlock::SheetBlock(kit::Window* sheet, QWidget* window) : QObject(sheet), m_sheet(sheet), m_window(window)
{
    qApp->installEventFilter(this);
    connect(sheet, &kit::Window::closed, this, [this] {
        deleteLater();
        if (onEndedSlot())
            guarded("SheetBlock ended", [] { onEndedSlot()(); });
    });
}

void SheetBlock::hang(kit::Window* sheet, QWidget* window)
{
    if (!sheet || !window)
        return;
    window = window->window();
    blocks().removeAll(nullptr);
    for (const QPointer<SheetBlock>& b : blocks()) {
        if (b->m_sheet == sheet && b->m_window == window)
            return;
    }
    blocks().append(new SheetBlock(sheet, window));
}

kit::Window* SheetBlock::sheetOver(const QWidget* window)
{
    if (!window)
        return nullptr;
    window = window->window();
    for (const QPointer<SheetBlock>& b : blocks()) {
        if (b && b->m_window == window && b->m_sheet && !b->m_sheet->hasClosed())
            return b->m_sheet;
    }
    return nullptr;
}

// The event must be a wheel or mouse event, for the casts rely on it; its position is relative to
// the native window, as is the bar's geometry.
bool SheetBlock::overMenuBar(const QEvent* event) const
{
    const auto* main = qobject_cast<const QMainWindow*>(m_window.data());
    const QWidget* bar = main ? main->menuWidget() : nullptr;
    if (!bar || bar->isHidden())
        return false;
    QPointF at;
    if (event->type() == QEvent::Wheel)
        at = static_cast<const QWheelEvent*>(event)->position();
    else
        at = static_cast<const QMouseEvent*>(event)->position();
    return bar->geometry().contains(at.toPoint());
}

bool SheetBlock::eventFilter(QObject* watched, QEvent* event)
{
    // Everything the window system gives the blocked window comes to its native window first, before it is
    // handed on to the control under the pointer or with the focus.
    if (!m_window || !m_sheet || m_sheet->hasClosed() || watched != m_window->windowHandle())
        return false;
    switch (event->type()) {
    case QEvent::MouseButtonPress:
    case QEvent::MouseButtonRelease:
    case QEvent::MouseButtonDblClick:
    case QEvent::Wheel:
        return !overMenuBar(event);
    case QEvent::KeyPress:
    case QEvent::KeyRelease:
    case QEvent::InputMethod:
    case QEvent::TouchBegin:
    case QEvent::TouchUpdate:
    case QEvent::TouchEnd:
    case QEvent::TabletPress:
        return true;
    case QEvent::DragEnter:
    case QEvent::DragMove:
    case QEvent::Drop:
        event->ignore();
        return true;
    case QEvent::Close:
        // The close box of the main window quits the program; the quit asks the sheet's work to stop first, and
        // then closes the window itself, which passes.
        if (Window::quitting())
            return false;
        event->ignore();
        // The quit starts only after this close event is done with. qApp is the context, so it
        // still runs if the block is gone by then.
        QTimer::singleShot(0, qApp, [] { guarded("Quit", [] { Window::quitProgram(); }); });
        return true;
    default:
        return false;
    }
}

} // namespace kit
