#pragma once

#include "app/Window1.h"
#include "app/layout/AnchorLayout.h"

#include <QStringList>

#include <functional>

// The helpers the main window's control table is written with: each control
// is made, named, placed at its window position with its anchors, given its
// settings and bound to its Window1 handlers, in that order.
namespace layout {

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

class Builder
{
public:
    explicit Builder(Window1& window);

    Window1& w;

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
        AnchorLayout::of(w.content())->place(c, QRect(l, t, width, height), anchors);
        c->show();
        return c;
    }
    // A control that has no place on screen (timers, shells).
    template <typename C> C* object(const char* name)
    {
        auto* c = new C(&w);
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
    void action(kit::PushButton* c, void (Window1::*h)(kit::PushButton*));
    void action(kit::BevelButton* c, void (Window1::*h)(kit::BevelButton*));
    void action(kit::CheckBox* c, void (Window1::*h)(kit::CheckBox*));
    void action(kit::RadioButton* c, void (Window1::*h)(kit::RadioButton*));
    void action(kit::Timer* c, void (Window1::*h)(kit::Timer*));
    void action(Toolbar1* c, void (Window1::*h)(Toolbar1*, QAction*));
    void change(kit::PopupMenu* c, void (Window1::*h)(kit::PopupMenu*));
    void change(kit::Listbox* c, void (Window1::*h)(kit::Listbox*));
    void textChange(kit::TextField* c, void (Window1::*h)(kit::TextField*));
    void textChange(kit::TextArea* c, void (Window1::*h)(kit::TextArea*));
    void lostFocus(kit::TextField* c, void (Window1::*h)(kit::TextField*));
    void keyDown(kit::TextField* c, bool (Window1::*h)(kit::TextField*, const QString&));
    void keyDown(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, const QString&));
    void dropObject(kit::ImageWell* c, void (Window1::*h)(kit::ImageWell*, const QMimeData*, int));
    void dropObject(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, const QMimeData*, int));
    void paint(kit::Canvas* c, void (Window1::*h)(kit::Canvas*, kit::Graphics&, const QList<QRect>&));
    void cellBackgroundPaint(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, kit::Graphics&, int, int));
    void cellTextPaint(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, kit::Graphics&, int, int, int, int));
    void cellTextChange(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, int, int));
    void cellAction(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, int, int));
    void compareRows(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, int, int, int, int&));
    void dragReorderRows(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, int, int));
    void change(kit::GridBox* c, void (Window1::*h)(kit::GridBox*));
    void cellBackgroundPaint(kit::GridBox* c, bool (Window1::*h)(kit::GridBox*, kit::Graphics&, int, int));
    void cellTextChange(kit::GridBox* c, void (Window1::*h)(kit::GridBox*, int, int));
    void compareRows(kit::GridBox* c, bool (Window1::*h)(kit::GridBox*, int, int, int, int&));
    void dataAvailable(kit::Shell* c, void (Window1::*h)(kit::Shell*));
    // The control's Open event, run after every control exists.
    template <typename C> void open(C* c, void (Window1::*h)(C*))
    {
        note(c, "Open");
        Window1* win = &w;
        w.addOpenEvent([win, c, h] {
            if (trace(c, "Open"))
                (win->*h)(c);
        });
    }

    // The keyboard order of a page or tab: each control after the one
    // before it; controls that take no focus are left out.
    static void focusOrder(const QList<QWidget*>& controls);

private:
    static void named(QObject* c, const char* name, int index);
    static void note(QObject* c, const char* event);
    static bool trace(const QObject* c, const char* event);
};

} // namespace layout
