/*
 * Adapts windows, lists, text fields, labels, buttons and the clipboard to the state interfaces
 * through which settings are stored and restored. The window and control views hold just a
 * reference and cache nothing: a read shows the widget as it is now, a write changes it at once,
 * and the widget must outlive its view. Controls are identified by their Qt object name. Restoring
 * a list means adding rows first, then filling further cells and selecting a row.
 */
#include "prefs/ui/WidgetStates.h"

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

#include <QAbstractButton>
#include <QClipboard>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>

namespace prefs::ui {

QString WindowView::title() const
{
    return m_window.windowTitle();
}

void WindowView::setTitle(const QString& title)
{
    m_window.setWindowTitle(title);
}

int WindowView::left() const
{
    return m_window.geometry().x();
}

int WindowView::top() const
{
    return m_window.geometry().y();
}

int WindowView::width() const
{
    return m_window.contentSize().width();
}

int WindowView::height() const
{
    return m_window.contentSize().height();
}

void WindowView::setLeft(int left)
{
    QRect g = m_window.geometry();
    // moveLeft shifts the whole rectangle; QRect::setLeft would move just the left edge and so
    // change the width.
    g.moveLeft(left);
    m_window.setGeometry(g);
}

void WindowView::setTop(int top)
{
    QRect g = m_window.geometry();
    g.moveTop(top);
    m_window.setGeometry(g);
}

void WindowView::setWidth(int width)
{
    // The content size is set as a pair, so the current height is passed back in; width and height
    // can thus be restored in either order.
    m_window.setContentSize(width, m_window.contentSize().height());
}

void WindowView::setHeight(int height)
{
    m_window.setContentSize(m_window.contentSize().width(), height);
}

QString ListboxView::name() const
{
    return m_list.objectName();
}

int ListboxView::index() const
{
    return kit::controlIndex(&m_list);
}

QString ListboxView::text() const
{
    const int row = m_list.currentRow();
    // With no current cell the row is -1, which reads as empty text.
    return row < 0 ? QString() : cell(row, 0);
}

int ListboxView::rowCount() const
{
    return m_list.rowCount();
}

int ListboxView::columnCount() const
{
    return m_list.columnCount();
}

QString ListboxView::cell(int row, int column) const
{
    const QTableWidgetItem* item = m_list.item(row, column);
    // A cell that was never filled has no item, and reads as empty just like one holding an empty
    // text.
    return item ? item->text() : QString();
}

void ListboxView::addRow(const QString& firstCell)
{
    // The count before the insertion is the new row's index: with three rows, the new one goes in
    // at 3, after rows 0 to 2.
    const int row = m_list.rowCount();
    m_list.insertRow(row);
    // A list without columns has no place for the first cell, so one is made before the item is
    // set.
    if (m_list.columnCount() < 1)
        m_list.setColumnCount(1);
    // The table takes ownership of the item.
    m_list.setItem(row, 0, new QTableWidgetItem(firstCell));
}

void ListboxView::setCell(int row, int column, const QString& text)
{
    // Cells outside the present grid are ignored and the list does not grow: with three rows, row
    // 3 is dropped until addRow has made it.
    if (row < 0 || row >= m_list.rowCount() || column < 0 || column >= m_list.columnCount())
        return;
    // Changing the existing item's text keeps its other properties, such as alignment or icon,
    // which a new item would lose.
    if (QTableWidgetItem* item = m_list.item(row, column))
        item->setText(text);
    else
        m_list.setItem(row, column, new QTableWidgetItem(text));
}

void ListboxView::setListIndex(int row)
{
    m_list.setCurrentCell(row, 0);
}

QString PopupView::name() const
{
    return m_menu.objectName();
}

int PopupView::index() const
{
    return kit::controlIndex(&m_menu);
}

QString PopupView::text() const
{
    return m_menu.currentText();
}

int PopupView::rowCount() const
{
    return m_menu.count();
}

QString PopupView::cell(int row, int column) const
{
    // The menu has a single column, so any other column reads as empty instead of repeating the
    // row's text.
    return column == 0 ? m_menu.itemText(row) : QString();
}

void PopupView::addRow(const QString& firstCell)
{
    m_menu.addRow(firstCell);
}

void PopupView::setCell(int row, int column, const QString& text)
{
    if (column == 0 && row >= 0 && row < m_menu.count())
        m_menu.setItemText(row, text);
}

void PopupView::setListIndex(int row)
{
    m_menu.setListIndex(row);
}

QString LineEditView::name() const
{
    return m_field.objectName();
}

QString LineEditView::text() const
{
    return m_field.text();
}

void LineEditView::setText(const QString& text)
{
    // QLineEdit emits textChanged for this but not textEdited, so slots that listen for typing
    // alone do not run.
    m_field.setText(text);
}

QString LabelView::name() const
{
    return m_label.objectName();
}

QString LabelView::text() const
{
    return m_label.text();
}

void LabelView::setText(const QString& text)
{
    m_label.setText(text);
}

QString ButtonView::name() const
{
    return m_button.objectName();
}

bool ButtonView::value() const
{
    return m_button.isChecked();
}

void ButtonView::setValue(bool value)
{
    // In an exclusive group Qt ignores unchecking the checked radio button; it goes off when
    // another one in the group is set to true.
    m_button.setChecked(value);
}

QString SystemClipboard::text() const
{
    // The clipboard belongs to the QGuiApplication, which must exist before either call; contents
    // without a text form read as empty.
    return QGuiApplication::clipboard()->text();
}

void SystemClipboard::setText(const QString& text)
{
    QGuiApplication::clipboard()->setText(text);
}

} // namespace prefs::ui
