#pragma once

#include <QString>

// What the property-list node needs of a window or a control to store its state and put it back. The node lives
// in a library without widgets, so it sees windows and controls only through these small views; the widget
// library adapts the real windows and controls to them.
namespace prefs {

// A window's title and bounds, in the framework's window coordinates (the content area).
class WindowState
{
public:
    virtual ~WindowState() = default;
    virtual QString title() const = 0;
    virtual void setTitle(const QString& title) = 0;
    virtual int left() const = 0;
    virtual int top() const = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    virtual void setLeft(int left) = 0;
    virtual void setTop(int top) = 0;
    virtual void setWidth(int width) = 0;
    virtual void setHeight(int height) = 0;
};

// A list box or a pop-up menu: its name and control-array index, the text of its selected row, its rows (a
// pop-up menu has one column) and its selection.
class ListState
{
public:
    virtual ~ListState() = default;
    virtual QString name() const = 0;
    // The position in a control array; -1 for a control outside any array.
    virtual int index() const = 0;
    virtual QString text() const = 0;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual QString cell(int row, int column) const = 0;
    // Adds a row at the end whose first cell holds firstCell.
    virtual void addRow(const QString& firstCell) = 0;
    virtual void setCell(int row, int column, const QString& text) = 0;
    virtual void setListIndex(int row) = 0;
};

// An edit field's text or a static text's caption, under the control's name.
class TextState
{
public:
    virtual ~TextState() = default;
    virtual QString name() const = 0;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

// A check box's or a radio button's value, under the control's name.
class FlagState
{
public:
    virtual ~FlagState() = default;
    virtual QString name() const = 0;
    virtual bool value() const = 0;
    virtual void setValue(bool value) = 0;
};

// The text of the system clipboard, which the node's dump appends to. The widget library installs the real
// clipboard; until then an in-process one is used.
class TextClipboard
{
public:
    virtual ~TextClipboard() = default;
    virtual QString text() const = 0;
    virtual void setText(const QString& text) = 0;
};

TextClipboard& clipboard();
// Installs the clipboard the dump uses; nullptr goes back to the in-process one. The caller keeps it alive.
void setClipboard(TextClipboard* board);

} // namespace prefs
