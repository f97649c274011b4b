#include "app/layout/LayoutBuilder.h"

#include <QPalette>

namespace layout {

namespace {
EventTrace& currentTrace()
{
    static EventTrace trace;
    return trace;
}
} // namespace

void setEventTrace(EventTrace trace)
{
    currentTrace() = std::move(trace);
}

Builder::Builder(Window1& window) : w(window) {}

QWidget* Builder::page(int n) const
{
    return w.PagePanel1()->widget(n);
}

QWidget* Builder::tab(kit::TabPanel* panel, int n)
{
    return panel->widget(n);
}

void Builder::named(QObject* c, const char* name, int index)
{
    c->setObjectName(QLatin1String(name));
    if (index >= 0)
        kit::setControlIndex(c, index);
}

void Builder::note(QObject* c, const char* event)
{
    QStringList events = c->property(kEventsProperty).toStringList();
    events.append(QLatin1String(event));
    c->setProperty(kEventsProperty, events);
}

bool Builder::trace(const QObject* c, const char* event)
{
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
    c->setAlignment(h | (multiLine ? Qt::AlignTop : Qt::AlignVCenter));
    c->setWordWrap(multiLine);
}

void Builder::colour(QWidget* c, const QColor& text)
{
    QPalette pal = c->palette();
    pal.setColor(QPalette::WindowText, text);
    pal.setColor(QPalette::Text, text);
    c->setPalette(pal);
}

void Builder::items(kit::PopupMenu* c, const QStringList& items, int chosen)
{
    for (QString item : items)
        c->addItem(item.replace(QStringLiteral("&&"), QStringLiteral("&")));
    c->setCurrentIndex(chosen);
}

void Builder::tabs(kit::TabPanel* c, const QStringList& captions)
{
    for (const QString& caption : captions)
        c->addTab(new QWidget(c), caption);
    c->setCurrentIndex(0);
}

void Builder::textArea(kit::TextArea* c, bool readOnly, bool vScroll, bool hScroll)
{
    c->setReadOnly(readOnly);
    c->setVerticalScrollBarPolicy(vScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
    c->setHorizontalScrollBarPolicy(hScroll ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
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
    c->setMaximum(maximum);
    c->setValue(value);
}

void Builder::action(kit::PushButton* c, void (Window1::*h)(kit::PushButton*))
{
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::clicked, &w, [win = &w, c, h] {
        if (!trace(c, "Action"))
            return;
        (win->*h)(c);
    });
}

void Builder::action(kit::BevelButton* c, void (Window1::*h)(kit::BevelButton*))
{
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::clicked, &w, [win = &w, c, h] {
        if (!trace(c, "Action"))
            return;
        (win->*h)(c);
    });
}

void Builder::action(kit::CheckBox* c, void (Window1::*h)(kit::CheckBox*))
{
    // A tick that code sets runs the handler too.
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::toggled, &w, [win = &w, c, h] {
        if (!trace(c, "Action"))
            return;
        (win->*h)(c);
    });
}

void Builder::action(kit::RadioButton* c, void (Window1::*h)(kit::RadioButton*))
{
    // Runs when the button becomes the chosen one, by the user or by code.
    note(c, "Action");
    QObject::connect(c, &QAbstractButton::toggled, &w, [win = &w, c, h](bool on) {
        if (!on)
            return;
        if (!trace(c, "Action"))
            return;
        (win->*h)(c);
    });
}

void Builder::action(kit::Timer* c, void (Window1::*h)(kit::Timer*))
{
    note(c, "Action");
    QObject::connect(c, &kit::Timer::action, &w, [win = &w, c, h] {
        if (!trace(c, "Action"))
            return;
        (win->*h)(c);
    });
}

void Builder::action(Toolbar1* c, void (Window1::*h)(Toolbar1*, QAction*))
{
    note(c, "Action");
    QObject::connect(c, &Toolbar1::itemClicked, &w, [win = &w, c, h](QAction* item) {
        if (!trace(c, "Action"))
            return;
        (win->*h)(c, item);
    });
}

void Builder::change(kit::PopupMenu* c, void (Window1::*h)(kit::PopupMenu*))
{
    note(c, "Change");
    QObject::connect(c, &QComboBox::currentIndexChanged, &w, [win = &w, c, h] {
        if (!trace(c, "Change"))
            return;
        (win->*h)(c);
    });
}

void Builder::change(kit::Listbox* c, void (Window1::*h)(kit::Listbox*))
{
    note(c, "Change");
    QObject::connect(c, &kit::Listbox::change, &w, [win = &w, c, h] {
        if (!trace(c, "Change"))
            return;
        (win->*h)(c);
    });
}

void Builder::textChange(kit::TextField* c, void (Window1::*h)(kit::TextField*))
{
    note(c, "TextChange");
    QObject::connect(c, &QLineEdit::textChanged, &w, [win = &w, c, h] {
        if (!trace(c, "TextChange"))
            return;
        (win->*h)(c);
    });
}

void Builder::textChange(kit::TextArea* c, void (Window1::*h)(kit::TextArea*))
{
    note(c, "TextChange");
    QObject::connect(c, &QPlainTextEdit::textChanged, &w, [win = &w, c, h] {
        if (!trace(c, "TextChange"))
            return;
        (win->*h)(c);
    });
}

void Builder::lostFocus(kit::TextField* c, void (Window1::*h)(kit::TextField*))
{
    note(c, "LostFocus");
    QObject::connect(c, &kit::TextField::lostFocus, &w, [win = &w, c, h] {
        if (!trace(c, "LostFocus"))
            return;
        (win->*h)(c);
    });
}

void Builder::keyDown(kit::TextField* c, bool (Window1::*h)(kit::TextField*, const QString&))
{
    note(c, "KeyDown");
    c->keyDownHandler = [win = &w, c, h](const QString& key) {
        if (!trace(c, "KeyDown"))
            return false;
        return (win->*h)(c, key);
    };
}

void Builder::keyDown(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, const QString&))
{
    note(c, "KeyDown");
    c->keyDownHandler = [win = &w, c, h](const QString& key) {
        if (!trace(c, "KeyDown"))
            return false;
        return (win->*h)(c, key);
    };
}

void Builder::dropObject(kit::ImageWell* c, void (Window1::*h)(kit::ImageWell*, const QMimeData*, int))
{
    note(c, "DropObject");
    QObject::connect(c, &kit::ImageWell::dropObject, &w, [win = &w, c, h](const QMimeData* item, int action) {
        if (!trace(c, "DropObject"))
            return;
        (win->*h)(c, item, action);
    });
}

void Builder::dropObject(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, const QMimeData*, int))
{
    note(c, "DropObject");
    QObject::connect(c, &kit::Listbox::dropObject, &w, [win = &w, c, h](const QMimeData* item, int action) {
        if (!trace(c, "DropObject"))
            return;
        (win->*h)(c, item, action);
    });
}

void Builder::paint(kit::Canvas* c, void (Window1::*h)(kit::Canvas*, kit::Graphics&, const QList<QRect>&))
{
    note(c, "Paint");
    c->paintHandler = [win = &w, c, h](kit::Graphics& g, const QList<QRect>& areas) {
        if (!trace(c, "Paint"))
            return;
        (win->*h)(c, g, areas);
    };
}

void Builder::cellBackgroundPaint(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, kit::Graphics&, int, int))
{
    note(c, "CellBackgroundPaint");
    c->cellBackgroundPaint = [win = &w, c, h](kit::Graphics& g, int row, int column) {
        if (!trace(c, "CellBackgroundPaint"))
            return false;
        return (win->*h)(c, g, row, column);
    };
}

void Builder::cellTextPaint(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, kit::Graphics&, int, int, int, int))
{
    note(c, "CellTextPaint");
    c->cellTextPaint = [win = &w, c, h](kit::Graphics& g, int row, int column, int x, int y) {
        if (!trace(c, "CellTextPaint"))
            return false;
        return (win->*h)(c, g, row, column, x, y);
    };
}

void Builder::cellTextChange(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, int, int))
{
    note(c, "CellTextChange");
    QObject::connect(c, &kit::Listbox::cellTextChange, &w, [win = &w, c, h](int row, int column) {
        if (!trace(c, "CellTextChange"))
            return;
        (win->*h)(c, row, column);
    });
}

void Builder::cellAction(kit::Listbox* c, void (Window1::*h)(kit::Listbox*, int, int))
{
    note(c, "CellAction");
    QObject::connect(c, &kit::Listbox::cellAction, &w, [win = &w, c, h](int row, int column) {
        if (!trace(c, "CellAction"))
            return;
        (win->*h)(c, row, column);
    });
}

void Builder::compareRows(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, int, int, int, int&))
{
    note(c, "CompareRows");
    c->compareRows = [win = &w, c, h](int row1, int row2, int column, int& result) {
        if (!trace(c, "CompareRows"))
            return false;
        return (win->*h)(c, row1, row2, column, result);
    };
}

void Builder::dragReorderRows(kit::Listbox* c, bool (Window1::*h)(kit::Listbox*, int, int))
{
    note(c, "DragReorderRows");
    c->dragReorderRowsHandler = [win = &w, c, h](int newPosition, int parentRow) {
        if (!trace(c, "DragReorderRows"))
            return false;
        return (win->*h)(c, newPosition, parentRow);
    };
}

void Builder::dataAvailable(kit::Shell* c, void (Window1::*h)(kit::Shell*))
{
    note(c, "DataAvailable");
    QObject::connect(c, &kit::Shell::dataAvailable, &w, [win = &w, c, h] {
        if (!trace(c, "DataAvailable"))
            return;
        (win->*h)(c);
    });
}

void Builder::focusOrder(const QList<QWidget*>& controls)
{
    QWidget* before = nullptr;
    for (QWidget* c : controls) {
        if (!(c->focusPolicy() & Qt::TabFocus))
            continue;
        if (before)
            QWidget::setTabOrder(before, c);
        before = c;
    }
}

void Builder::change(kit::GridBox* c, void (Window1::*h)(kit::GridBox*))
{
    note(c, "Change");
    QObject::connect(c, &kit::GridBox::change, &w, [win = &w, c, h] {
        if (!trace(c, "Change"))
            return;
        (win->*h)(c);
    });
}

void Builder::cellBackgroundPaint(kit::GridBox* c, bool (Window1::*h)(kit::GridBox*, kit::Graphics&, int, int))
{
    note(c, "CellBackgroundPaint");
    c->cellBackgroundPaint = [win = &w, c, h](kit::Graphics& g, int row, int column) {
        if (!trace(c, "CellBackgroundPaint"))
            return false;
        return (win->*h)(c, g, row, column);
    };
}

void Builder::cellTextChange(kit::GridBox* c, void (Window1::*h)(kit::GridBox*, int, int))
{
    note(c, "CellTextChange");
    QObject::connect(c, &kit::GridBox::cellTextChange, &w, [win = &w, c, h](int row, int column) {
        if (!trace(c, "CellTextChange"))
            return;
        (win->*h)(c, row, column);
    });
}

void Builder::compareRows(kit::GridBox* c, bool (Window1::*h)(kit::GridBox*, int, int, int, int&))
{
    note(c, "CompareRows");
    c->compareRows = [win = &w, c, h](int row1, int row2, int column, int& result) {
        if (!trace(c, "CompareRows"))
            return false;
        return (win->*h)(c, row1, row2, column, result);
    };
}

} // namespace layout
