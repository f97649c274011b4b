/*
 * Implements the Builder: helpers that apply settings to controls, and one binding function for
 * each pair of control type and event. A binding first notes the event's name on the control, then
 * attaches a small function that asks the process-wide trace for leave and calls the handler.
 * Events that are signals are connected with the window as context, while those needing an answer
 * or a drawing surface go into a handler member of the control. The attached functions capture the
 * control and the handler but not the Builder, so they go on working after it is gone.
 */
#include "app/layout/LayoutBuilder.h"

#include <QPalette>

namespace layout {

namespace {
EventTrace& currentTrace()
{
    // Made on first use and shared by all builders. It is read when an event arrives, so a trace
    // set later also covers controls bound earlier.
    static EventTrace trace;
    return trace;
}
} // namespace

void setEventTrace(EventTrace trace)
{
    currentTrace() = std::move(trace);
}

// The targets are kept by reference and must live as long as bindings are being made. The handler
// objects in them must live longer, since the bound functions hold plain pointers to them.
Builder::Builder(kit::Window& window, MainControls& controls, const Targets& targets, ControlBinder binder)
    : window(window), w(controls), m_targets(targets), m_binder(std::move(binder))
{
}

QWidget* Builder::page(int n) const
{
    // Looked up at each call, so PagePanel1 must be made and recorded before a control is placed
    // on one of its pages.
    return w.PagePanel1()->widget(n);
}

QWidget* Builder::tab(kit::TabPanel* panel, int n)
{
    return panel->widget(n);
}

void Builder::named(QObject* c, const char* name, int index)
{
    // Controls of one group share a name, as the three "copydelete" buttons do, so the name alone
    // need not find a single control; the index tells them apart.
    c->setObjectName(QLatin1String(name));
    if (index >= 0)
        kit::setControlIndex(c, index);
    // Called last, so the binder receives a control that already carries its name and index. An
    // empty binder is allowed and records nothing.
    if (m_binder)
        m_binder(c, name, index);
}

void Builder::note(QObject* c, const char* event)
{
    // An unset property reads as an empty list, so the first event needs no special case. Repeats
    // are kept: a control bound twice to "Action" lists it twice.
    QStringList events = c->property(kEventsProperty).toStringList();
    events.append(QLatin1String(event));
    c->setProperty(kEventsProperty, events);
}

bool Builder::trace(const QObject* c, const char* event)
{
    // The emptiness test must come first, as calling an empty std::function throws. Without a
    // trace every handler may run.
    return !currentTrace() || currentTrace()(c, QLatin1String(event));
}

void Builder::font(QWidget* c, int size, bool bold, const char* family)
{
    c->setFont(kit::layoutFont(QLatin1String(family), size, bold));
}

void Builder::label(kit::Label* c, const QString& text, Align align, bool multiLine)
{
    // The layout separates the lines of a label with carriage returns.
    QString shown = text;
    shown.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    c->setText(shown);
    Qt::Alignment h = align == Align::Right    ? Qt::AlignRight
                      : align == Align::Centre ? Qt::AlignHCenter
                                               : Qt::AlignLeft;
    // Multi-line text starts at the top and wraps; other text is centred vertically and does not
    // wrap, though line breaks in the text itself remain.
    c->setAlignment(h | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
    c->setWordWrap(multiLine);
}

kit::Label* formulaText(Builder& b, QWidget* parent, const char* name, int l, int t, int width, int height,
                        const QString& caption, Align align, bool multiLine, int size, bool bold)
{
    auto* label = b.add<kit::Label>(name, parent, l, t, width, height, L | T);
    Builder::label(label, caption, align, multiLine);
    // With neither asked for, the label keeps the font it already has. Bold alone passes a size of
    // 0 on to the font helper.
    if (size > 0 || bold)
        Builder::font(label, size, bold);
    return label;
}

void Builder::colour(QWidget* c, const QColor& text)
{
    QPalette pal = c->palette();
    // Both roles are set because labels draw with WindowText and edit fields with Text. setColor
    // without a group covers the disabled state too, so a disabled control keeps this colour.
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    c->setPalette(pal);
}

void Builder::items(kit::PopupMenu* c, const QStringList& items, int chosen)
{
    // Each item is copied because replace changes the string in place and the caller's list is
    // const. Nothing is cleared first, so a second call appends.
    for (QString item : items)
        c->addItem(item.replace(QStringLiteral("&&"), QStringLiteral("&")));
    // Has to follow the additions: a Qt combo box makes the first item added to an empty list
    // current by itself, and -1 undoes that.
    c->setCurrentIndex(chosen);
}

void Builder::tabs(kit::TabPanel* c, const QStringList& captions)
{
    // Each page starts as an empty widget. On a fresh panel the pages are numbered in caption
    // order from 0, the number tab() takes.
    for (const QString& caption : captions)
        c->addTab(new QWidget(c), caption);
    c->setCurrentIndex(0);
}

void Builder::textArea(kit::TextArea* c, bool readOnly, bool vScroll, bool hScroll)
{
    c->setReadOnly(readOnly);
    c->setVerticalScrollBarPolicy(vScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    c->setHorizontalScrollBarPolicy(hScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    // Lines stay whole only when they can be scrolled sideways; otherwise they wrap, so no text is
    // out of reach.
    c->setLineWrapMode(hScroll ? QPlainTextEdit::NoWrap : QPlainTextEdit::WidgetWidth);
}

void Builder::rectangle(kit::Rectangle* c, const QColor& fill, int border, const QColor& topLeft,
                        const QColor& bottomRight)
{
    c->setFillColor(fill);
    c->setBorderWidth(border);
    c->setBorderColors(topLeft, bottomRight);
}

void Builder::progress(kit::ProgressBar* c, int value, int maximum)
{
    // The maximum goes first so that the value is measured against the new range; 300 would be out
    // of range while an old maximum of 100 still held.
    c->setMaximum(maximum);
    c->setValue(value);
}

void Builder::onAction(kit::PushButton* c, Handler<kit::PushButton> h)
{
    note(c, "Action");
    // With the window as context the connection ends when the window or the control is destroyed.
    // clicked comes from a press or a click() call, not from code that changes the checked state.
    QObject::connect(c, &QAbstractButton::clicked, &window, [c, h] {
        if (!trace(c, "Action"))
            return;
        h(c);
    });
}

void Builder::onAction(kit::BevelButton* c, Handler<kit::BevelButton> h)
{
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::clicked, &window, [c, h] {
        if (!trace(c, "Action"))
            return;
        h(c);
    });
}

void Builder::onAction(kit::CheckBox* c, Handler<kit::CheckBox> h)
{
    // A tick that code sets runs the handler too.
    note(c, "Action");
    // toggled fires for ticking and for clearing, but not when the box is set to the state it
    // already has.
    QObject::connect(c, &QAbstractButton::toggled, &window, [c, h] {
        if (!trace(c, "Action"))
            return;
        h(c);
    });
}

void Builder::onAction(kit::RadioButton* c, Handler<kit::RadioButton> h)
{
    // Runs when the button becomes the chosen one, by the user or by code.
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::toggled, &window, [c, h](bool on) {
        // Moving the choice from index 0 to 2 toggles both buttons. The one switched off stops
        // here, before the trace is asked, so one choice gives one Action.
        if (!on)
            return;
        if (!trace(c, "Action"))
            return;
        h(c);
    });
}

void Builder::onAction(kit::Timer* c, Handler<kit::Timer> h)
{
    note(c, "Action");
    QObject::connect(c, &kit::Timer::action, &window, [c, h] {
        if (!trace(c, "Action"))
            return;
        h(c);
    });
}

void Builder::onChange(kit::PopupMenu* c, Handler<kit::PopupMenu> h)
{
    note(c, "Change");
    // Fires for changes made by code too, including a reset to -1, but not when the current item
    // is picked again. Fill the menu before binding, or the additions reach the handler.
    QObject::connect(c, &QComboBox::currentIndexChanged, &window, [c, h] {
        if (!trace(c, "Change"))
            return;
        h(c);
    });
}

void Builder::onChange(kit::Listbox* c, Handler<kit::Listbox> h)
{
    note(c, "Change");
    QObject::connect(c, &kit::Listbox::change, &window, [c, h] {
        if (!trace(c, "Change"))
            return;
        h(c);
    });
}

void Builder::onTextChange(kit::TextField* c, Handler<kit::TextField> h)
{
    note(c, "TextChange");
    // textChanged also follows setText, so a handler that writes a different text into its own
    // field is entered again.
    QObject::connect(c, &QLineEdit::textChanged, &window, [c, h] {
        if (!trace(c, "TextChange"))
            return;
        h(c);
    });
}

void Builder::onTextChange(kit::TextArea* c, Handler<kit::TextArea> h)
{
    note(c, "TextChange");
    QObject::connect(c, &QPlainTextEdit::textChanged, &window, [c, h] {
        if (!trace(c, "TextChange"))
            return;
        h(c);
    });
}

void Builder::onLostFocus(kit::TextField* c, Handler<kit::TextField> h)
{
    note(c, "LostFocus");
    QObject::connect(c, &kit::TextField::lostFocus, &window, [c, h] {
        if (!trace(c, "LostFocus"))
            return;
        h(c);
    });
}

void Builder::onKeyDown(kit::TextField* c, std::function<bool(kit::TextField*, const QString&)> h)
{
    note(c, "KeyDown");
    // The control holds a single key handler: a second binding replaces the first, although the
    // event list then shows both. False reports the key as not handled.
    c->keyDownHandler = [c, h](const QString& key) {
        if (!trace(c, "KeyDown"))
            return false;
        return h(c, key);
    };
}

void Builder::onKeyDown(kit::Listbox* c, std::function<bool(kit::Listbox*, const QString&)> h)
{
    note(c, "KeyDown");
    c->keyDownHandler = [c, h](const QString& key) {
        if (!trace(c, "KeyDown"))
            return false;
        return h(c, key);
    };
}

void Builder::onDropObject(kit::ImageWell* c, std::function<void(kit::ImageWell*, const QMimeData*, int)> h)
{
    note(c, "DropObject");
    QObject::connect(c, &kit::ImageWell::dropObject, &window, [c, h](const QMimeData* item, int action) {
        if (!trace(c, "DropObject"))
            return;
        h(c, item, action);
    });
}

void Builder::onDropObject(kit::Listbox* c, std::function<void(kit::Listbox*, const QMimeData*, int)> h)
{
    note(c, "DropObject");
    QObject::connect(c, &kit::Listbox::dropObject, &window, [c, h](const QMimeData* item, int action) {
        if (!trace(c, "DropObject"))
            return;
        h(c, item, action);
    });
}

void Builder::onPaint(kit::Canvas* c, std::function<void(kit::Canvas*, kit::Graphics&, const QList<QRect>&)> h)
{
    note(c, "Paint");
    // Also a single slot. When the trace refuses, the handler draws nothing for that paint.
    c->paintHandler = [c, h](kit::Graphics& g, const QList<QRect>& areas) {
        if (!trace(c, "Paint"))
            return;
        h(c, g, areas);
    };
}

void Builder::onCellBackgroundPaint(kit::Listbox* c, std::function<bool(kit::Listbox*, kit::Graphics&, int, int)> h)
{
    note(c, "CellBackgroundPaint");
    // Runs for one cell at a time, so the trace is asked again for each cell. A refusal answers
    // false, the same as a handler that leaves the cell alone.
    c->cellBackgroundPaint = [c, h](kit::Graphics& g, int row, int column) {
        if (!trace(c, "CellBackgroundPaint"))
            return false;
        return h(c, g, row, column);
    };
}

void Builder::onCellTextPaint(kit::Listbox* c, std::function<bool(kit::Listbox*, kit::Graphics&, int, int, int, int)> h)
{
    note(c, "CellTextPaint");
    c->cellTextPaint = [c, h](kit::Graphics& g, int row, int column, int x, int y) {
        if (!trace(c, "CellTextPaint"))
            return false;
        return h(c, g, row, column, x, y);
    };
}

void Builder::onCellTextChange(kit::Listbox* c, std::function<void(kit::Listbox*, int, int)> h)
{
    note(c, "CellTextChange");
    QObject::connect(c, &kit::Listbox::cellTextChange, &window, [c, h](int row, int column) {
        if (!trace(c, "CellTextChange"))
            return;
        h(c, row, column);
    });
}

void Builder::onCellAction(kit::Listbox* c, std::function<void(kit::Listbox*, int, int)> h)
{
    note(c, "CellAction");
    QObject::connect(c, &kit::Listbox::cellAction, &window, [c, h](int row, int column) {
        if (!trace(c, "CellAction"))
            return;
        h(c, row, column);
    });
}

void Builder::onCompareRows(kit::Listbox* c, std::function<bool(kit::Listbox*, int, int, int, int&)> h)
{
    note(c, "CompareRows");
    // The ordering comes back through result and the return value says whether the handler decided
    // it. On a refusal result is left untouched, so it means nothing when the answer is false.
    c->compareRows = [c, h](int row1, int row2, int column, int& result) {
        if (!trace(c, "CompareRows"))
            return false;
        return h(c, row1, row2, column, result);
    };
}

void Builder::onDragReorderRows(kit::Listbox* c, std::function<bool(kit::Listbox*, int, int)> h)
{
    note(c, "DragReorderRows");
    // The position and parent row are passed on unchanged, and the handler's answer goes back to
    // the list as it is.
    c->dragReorderRowsHandler = [c, h](int newPosition, int parentRow) {
        if (!trace(c, "DragReorderRows"))
            return false;
        return h(c, newPosition, parentRow);
    };
}

void Builder::onDataAvailable(kit::Shell* c, Handler<kit::Shell> h)
{
    note(c, "DataAvailable");
    QObject::connect(c, &kit::Shell::dataAvailable, &window, [c, h] {
        if (!trace(c, "DataAvailable"))
            return;
        h(c);
    });
}

void Builder::focusOrder(const QList<QWidget*>& controls)
{
    QWidget* before = nullptr;
    for (QWidget* c : controls) {
        // Only the Tab bit counts: a control that takes focus by click alone is skipped as well.
        if (!(c->focusPolicy() & Qt::TabFocus))
            continue;
        if (before)
            QWidget::setTabOrder(before, c);
        // Moves on only for accepted controls, so a skipped one leaves no gap: for A, a plain
        // label and C, the call made is setTabOrder(A, C).
        before = c;
    }
}

void Builder::onChange(kit::GridBox* c, Handler<kit::GridBox> h)
{
    note(c, "Change");
    QObject::connect(c, &kit::GridBox::change, &window, [c, h] {
        if (!trace(c, "Change"))
            return;
        h(c);
    });
}

void Builder::onCellBackgroundPaint(kit::GridBox* c, std::function<bool(kit::GridBox*, kit::Graphics&, int, int)> h)
{
    note(c, "CellBackgroundPaint");
    // Works like the list box version, with one slot per grid and false for a refused cell.
    c->cellBackgroundPaint = [c, h](kit::Graphics& g, int row, int column) {
        if (!trace(c, "CellBackgroundPaint"))
            return false;
        return h(c, g, row, column);
    };
}

void Builder::onCellTextChange(kit::GridBox* c, std::function<void(kit::GridBox*, int, int)> h)
{
    note(c, "CellTextChange");
    QObject::connect(c, &kit::GridBox::cellTextChange, &window, [c, h](int row, int column) {
        if (!trace(c, "CellTextChange"))
            return;
        h(c, row, column);
    });
}

void Builder::onCompareRows(kit::GridBox* c, std::function<bool(kit::GridBox*, int, int, int, int&)> h)
{
    note(c, "CompareRows");
    // As with list boxes, a refusal returns false without writing to result.
    c->compareRows = [c, h](int row1, int row2, int column, int& result) {
        if (!trace(c, "CompareRows"))
            return false;
        return h(c, row1, row2, column, result);
    };
}

} // namespace layout
