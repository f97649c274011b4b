#pragma once

#include "app/link/MainControls.h"
#include "kit/ui/AnchorLayout.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"
#include "kit/ui/Window.h"

#include <QHash>
#include <QStringList>

#include <functional>
#include <stdexcept>
#include <utility>

class QAction;
class QMimeData;

// The helpers the main window's control table is written with: each control
// is made, named, placed at its window position with its anchors, given its
// settings and bound to its handlers, in that order. A handler is a member of
// the pane controller (or of the window) that owns it; the builder calls it on
// the object registered for its class.
namespace layout {

// The framework's anchor layout and anchors, under the names the layout table is written in.
using kit::addControl;
using kit::addControlIn;
using kit::Anchor;
using kit::AnchorLayout;
using kit::B;
using kit::L;
using kit::R;
using kit::T;

// Every event a control is bound to is listed, in binding order, in this
// property of the control ("Action", "Open", ...).
inline constexpr const char* kEventsProperty = "layoutEvents";

// Called before each bound handler runs, with the control and the event's
// name; lets a test see which handler an event reaches. When it answers
// false the handler is not run (a paint, key or row handler then answers
// "not handled"). None by default.
using EventTrace = std::function<bool(const QObject* control, const QString& event)>;
void setEventTrace(EventTrace trace);

enum class Align { Left, Centre, Right };

// The objects whose members the bindings call, one per class: the panes'
// controllers and the window itself.
class Targets
{
public:
    template <typename H> void set(H* target) { m_targets.insert(key<H>(), target); }
    template <typename H> H* get() const
    {
        auto* t = static_cast<H*>(m_targets.value(key<H>()));
        if (!t)
            throw std::logic_error("layout: no handler object registered for a bound class");
        return t;
    }

private:
    template <typename H> static const void* key()
    {
        static const char k = 0;
        return &k;
    }
    QHash<const void*, void*> m_targets;
};

// Records a made control in the window's table of controls under its name and index.
using ControlBinder = std::function<void(QObject* control, const char* name, int index)>;

class Builder
{
public:
    Builder(kit::Window& window, MainControls& controls, const Targets& targets, ControlBinder binder);

    // The window the controls are made in, and its controls under their names.
    kit::Window& window;
    MainControls& w;

    // Page n of PagePanel1, and page n of a tab panel.
    QWidget* page(int n) const;
    static QWidget* tab(kit::TabPanel* panel, int n);

    // Makes a control of class C under name (and index) in parent, at the
    // window position l, t and size width x height, with anchors (L|T|R|B).
    template <typename C>
    C* add(const char* name, QWidget* parent, int l, int t, int width, int height, int anchors, int index = -1)
    {
        auto* c = new C(parent);
        named(c, name, index);
        AnchorLayout::of(window.content())->place(c, QRect(l, t, width, height), anchors);
        c->show();
        return c;
    }
    // A control that has no place on screen (timers, shells).
    template <typename C> C* object(const char* name)
    {
        auto* c = new C(&window);
        named(c, name, -1);
        return c;
    }

    // Settings.
    static void font(QWidget* c, int size, bool bold = false, const char* family = "");
    static void label(kit::Label* c, const QString& text, Align align = Align::Left, bool multiLine = false);
    static void colour(QWidget* c, const QColor& text);
    // Items of a pop-up menu; "&&" in a title stands for one "&". chosen -1
    // leaves no item chosen.
    static void items(kit::PopupMenu* c, const QStringList& items, int chosen = 0);
    static void tabs(kit::TabPanel* c, const QStringList& captions);
    static void textArea(kit::TextArea* c, bool readOnly, bool vScroll, bool hScroll = false);
    static void rectangle(kit::Rectangle* c, const QColor& fill, int border, const QColor& topLeft,
                          const QColor& bottomRight);
    static void progress(kit::ProgressBar* c, int value, int maximum);

    // Bindings. Each records the event on the control and calls the handler
    // with the control first, then the event's own arguments.
    template <typename H> void action(kit::PushButton* c, void (H::*h)(kit::PushButton*)) { onAction(c, call(h)); }
    template <typename H> void action(kit::BevelButton* c, void (H::*h)(kit::BevelButton*)) { onAction(c, call(h)); }
    template <typename H> void action(kit::CheckBox* c, void (H::*h)(kit::CheckBox*)) { onAction(c, call(h)); }
    template <typename H> void action(kit::RadioButton* c, void (H::*h)(kit::RadioButton*)) { onAction(c, call(h)); }
    template <typename H> void action(kit::Timer* c, void (H::*h)(kit::Timer*)) { onAction(c, call(h)); }
    template <typename H, typename Bar> void action(Bar* c, void (H::*h)(Bar*, QAction*))
    {
        note(c, "Action");
        auto f = call(h);
        QObject::connect(c, &Bar::itemClicked, &window, [c, f](QAction* item) {
            if (trace(c, "Action"))
                f(c, item);
        });
    }
    template <typename H> void change(kit::PopupMenu* c, void (H::*h)(kit::PopupMenu*)) { onChange(c, call(h)); }
    template <typename H> void change(kit::Listbox* c, void (H::*h)(kit::Listbox*)) { onChange(c, call(h)); }
    template <typename H> void change(kit::GridBox* c, void (H::*h)(kit::GridBox*)) { onChange(c, call(h)); }
    template <typename H> void textChange(kit::TextField* c, void (H::*h)(kit::TextField*))
    {
        onTextChange(c, call(h));
    }
    template <typename H> void textChange(kit::TextArea* c, void (H::*h)(kit::TextArea*)) { onTextChange(c, call(h)); }
    template <typename H> void lostFocus(kit::TextField* c, void (H::*h)(kit::TextField*)) { onLostFocus(c, call(h)); }
    template <typename H> void keyDown(kit::TextField* c, bool (H::*h)(kit::TextField*, const QString&))
    {
        onKeyDown(c, call(h));
    }
    template <typename H> void keyDown(kit::Listbox* c, bool (H::*h)(kit::Listbox*, const QString&))
    {
        onKeyDown(c, call(h));
    }
    template <typename H> void dropObject(kit::ImageWell* c, void (H::*h)(kit::ImageWell*, const QMimeData*, int))
    {
        onDropObject(c, call(h));
    }
    template <typename H> void dropObject(kit::Listbox* c, void (H::*h)(kit::Listbox*, const QMimeData*, int))
    {
        onDropObject(c, call(h));
    }
    template <typename H> void paint(kit::Canvas* c, void (H::*h)(kit::Canvas*, kit::Graphics&, const QList<QRect>&))
    {
        onPaint(c, call(h));
    }
    template <typename H>
    void cellBackgroundPaint(kit::Listbox* c, bool (H::*h)(kit::Listbox*, kit::Graphics&, int, int))
    {
        onCellBackgroundPaint(c, call(h));
    }
    template <typename H>
    void cellBackgroundPaint(kit::GridBox* c, bool (H::*h)(kit::GridBox*, kit::Graphics&, int, int))
    {
        onCellBackgroundPaint(c, call(h));
    }
    template <typename H>
    void cellTextPaint(kit::Listbox* c, bool (H::*h)(kit::Listbox*, kit::Graphics&, int, int, int, int))
    {
        onCellTextPaint(c, call(h));
    }
    template <typename H> void cellTextChange(kit::Listbox* c, void (H::*h)(kit::Listbox*, int, int))
    {
        onCellTextChange(c, call(h));
    }
    template <typename H> void cellTextChange(kit::GridBox* c, void (H::*h)(kit::GridBox*, int, int))
    {
        onCellTextChange(c, call(h));
    }
    template <typename H> void cellAction(kit::Listbox* c, void (H::*h)(kit::Listbox*, int, int))
    {
        onCellAction(c, call(h));
    }
    template <typename H> void compareRows(kit::Listbox* c, bool (H::*h)(kit::Listbox*, int, int, int, int&))
    {
        onCompareRows(c, call(h));
    }
    template <typename H> void compareRows(kit::GridBox* c, bool (H::*h)(kit::GridBox*, int, int, int, int&))
    {
        onCompareRows(c, call(h));
    }
    template <typename H> void dragReorderRows(kit::Listbox* c, bool (H::*h)(kit::Listbox*, int, int))
    {
        onDragReorderRows(c, call(h));
    }
    template <typename H> void dataAvailable(kit::Shell* c, void (H::*h)(kit::Shell*)) { onDataAvailable(c, call(h)); }
    // The control's Open event, run after every control exists.
    template <typename C, typename H> void open(C* c, void (H::*h)(C*))
    {
        note(c, "Open");
        auto f = call(h);
        window.addOpenEvent([c, f] {
            if (trace(c, "Open"))
                f(c);
        });
    }

    // The keyboard order of a page or tab: each control after the one
    // before it; controls that take no focus are left out.
    static void focusOrder(const QList<QWidget*>& controls);

private:
    // The handler h of the object registered for its class, as a plain function.
    template <typename H, typename R, typename... A> std::function<R(A...)> call(R (H::*h)(A...)) const
    {
        H* t = m_targets.get<H>();
        return [t, h](A... a) -> R { return (t->*h)(std::forward<A>(a)...); };
    }

    template <typename C> using Handler = std::function<void(C*)>;
    void onAction(kit::PushButton* c, Handler<kit::PushButton> h);
    void onAction(kit::BevelButton* c, Handler<kit::BevelButton> h);
    void onAction(kit::CheckBox* c, Handler<kit::CheckBox> h);
    void onAction(kit::RadioButton* c, Handler<kit::RadioButton> h);
    void onAction(kit::Timer* c, Handler<kit::Timer> h);
    void onChange(kit::PopupMenu* c, Handler<kit::PopupMenu> h);
    void onChange(kit::Listbox* c, Handler<kit::Listbox> h);
    void onChange(kit::GridBox* c, Handler<kit::GridBox> h);
    void onTextChange(kit::TextField* c, Handler<kit::TextField> h);
    void onTextChange(kit::TextArea* c, Handler<kit::TextArea> h);
    void onLostFocus(kit::TextField* c, Handler<kit::TextField> h);
    void onKeyDown(kit::TextField* c, std::function<bool(kit::TextField*, const QString&)> h);
    void onKeyDown(kit::Listbox* c, std::function<bool(kit::Listbox*, const QString&)> h);
    void onDropObject(kit::ImageWell* c, std::function<void(kit::ImageWell*, const QMimeData*, int)> h);
    void onDropObject(kit::Listbox* c, std::function<void(kit::Listbox*, const QMimeData*, int)> h);
    void onPaint(kit::Canvas* c, std::function<void(kit::Canvas*, kit::Graphics&, const QList<QRect>&)> h);
    void onCellBackgroundPaint(kit::Listbox* c, std::function<bool(kit::Listbox*, kit::Graphics&, int, int)> h);
    void onCellBackgroundPaint(kit::GridBox* c, std::function<bool(kit::GridBox*, kit::Graphics&, int, int)> h);
    void onCellTextPaint(kit::Listbox* c, std::function<bool(kit::Listbox*, kit::Graphics&, int, int, int, int)> h);
    void onCellTextChange(kit::Listbox* c, std::function<void(kit::Listbox*, int, int)> h);
    void onCellTextChange(kit::GridBox* c, std::function<void(kit::GridBox*, int, int)> h);
    void onCellAction(kit::Listbox* c, std::function<void(kit::Listbox*, int, int)> h);
    void onCompareRows(kit::Listbox* c, std::function<bool(kit::Listbox*, int, int, int, int&)> h);
    void onCompareRows(kit::GridBox* c, std::function<bool(kit::GridBox*, int, int, int, int&)> h);
    void onDragReorderRows(kit::Listbox* c, std::function<bool(kit::Listbox*, int, int)> h);
    void onDataAvailable(kit::Shell* c, Handler<kit::Shell> h);

    void named(QObject* c, const char* name, int index);
    static void note(QObject* c, const char* event);
    static bool trace(const QObject* c, const char* event);

    const Targets& m_targets;
    ControlBinder m_binder;
};

// A fixed text of the formula tabs under name in parent, anchored left and top; its font is set when a size or bold
// is asked for.
kit::Label* formulaText(Builder& b, QWidget* parent, const char* name, int l, int t, int width, int height,
                        const QString& caption, Align align = Align::Left, bool multiLine = false, int size = 0,
                        bool bold = false);

} // namespace layout
