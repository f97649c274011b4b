#pragma once

#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

#include <QColor>
#include <QPoint>
#include <QRect>

// What the set-up windows of the pupil and folder exports share: their fixed frame, the placement over the main
// window, and the making of a control at its layout position.
namespace exportpupils::ui {

// Title, content size, not resizable, a close box and no other window buttons; the positions of the controls are
// given for that size.
void setUpFrame(kit::Window& window, const QString& title, int width, int height);

// Where a window of ownWidth opens over the main window: top edges aligned, centred horizontally, computed in
// floating point and the fraction dropped.
QPoint placement(const QRect& mainWindow, int ownWidth);
// Moves the window there; stays where it is when there is no main window.
void placeOverMainWindow(kit::Window& window);

// Makes a control of class C in the window's content area under name, at left, top, width x height.
template <typename C> C* addControl(kit::Window& window, const char* name, int l, int t, int width, int height)
{
    auto* c = new C(window.content());
    c->setObjectName(QString::fromLatin1(name));
    kit::AnchorLayout::of(window.content())->place(c, QRect(l, t, width, height), kit::L | kit::T);
    c->show();
    return c;
}

// A push button with its caption; default answers Return, cancel answers Escape.
enum class ButtonRole { Plain, Default, Cancel };
kit::PushButton* addButton(kit::Window& window, const char* name, const QString& caption, QRect at, ButtonRole role);

// The one instance of the set-up window class W (derived from Base): built afresh, from its layout and the
// settings, at every opening, and forgotten as soon as it closes.
template <class W, class Base = kit::Window> class OneInstance : public Base
{
public:
    // The open window, or a new one.
    static W& instance() { return kit::ImplicitInstance<W>::get(); }
    static W* existing() { return kit::ImplicitInstance<W>::existing(); }

protected:
    using Base::Base;
    // The next opening builds a fresh window, also while this one waits to be deleted.
    void Event_Close() override { kit::ImplicitInstance<W>::forget(); }
};

// A label's text colour.
void setTextColor(QWidget* label, const QColor& color);
QColor textColor(const QWidget* label);

} // namespace exportpupils::ui
