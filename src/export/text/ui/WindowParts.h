#pragma once

#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Window.h"

#include <QAction>
#include <QApplication>

// What the custom text export's windows share: how a control is made and placed, how the one instance of a window
// is kept, and how a window reaches the menu bar's items it serves.
namespace textexport::ui {

// A movable window with minimise and zoom buttons and no close box: it ends by its own buttons.
inline constexpr Qt::WindowFlags WindowWithoutCloseBox = Qt::Window | Qt::WindowTitleHint |
                                                         Qt::WindowMinimizeButtonHint | Qt::WindowMaximizeButtonHint |
                                                         Qt::CustomizeWindowHint;

// A control of class C inside parent, named, placed at its rectangle in the window's content coordinates with its
// anchors, and shown.
template <typename C> C* placeControl(kit::Window* w, QWidget* parent, const char* name, const QRect& rect, int anchors)
{
    auto* c = new C(parent);
    c->setObjectName(QString::fromLatin1(name));
    kit::AnchorLayout::of(w->content())->place(c, rect, anchors);
    c->show();
    return c;
}

// The one window of class W, made on first use. A window that has closed (W::isClosed()) is gone for the accessor
// at once, even while its deletion is still pending, so that the next use makes a new one.
template <typename W> W& openInstance()
{
    if (W* old = kit::ImplicitInstance<W>::existing(); old && old->isClosed())
        kit::ImplicitInstance<W>::forget();
    return kit::ImplicitInstance<W>::get();
}
template <typename W> W* openExisting()
{
    W* w = kit::ImplicitInstance<W>::existing();
    return w && !w->isClosed() ? w : nullptr;
}

// The menu bar's item of that name (its object name, as the menu table names it), found among the program's
// windows, or nullptr while there is no menu bar. A window enables the items it serves in its menu-update event
// through it.
inline QAction* menuItem(const QString& name)
{
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (auto* item = top->findChild<QAction*>(name))
            return item;
    }
    return nullptr;
}

} // namespace textexport::ui
