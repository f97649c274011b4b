#pragma once

#include "kit/ui/Listbox.h"

#include <QItemSelectionModel>

// The two lists of the Permissions pane as its handlers use them: the selected row, a row of an empty column 0
// and a name or path in column 1, and which cells the user may edit in place.
namespace permissionstool::ui {

inline int selectedRow(const kit::Listbox* list)
{
    const QModelIndexList rows = list->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Selecting from code runs the list's Change as the user's click does; -1 selects no row.
inline void selectRow(kit::Listbox* list, int row)
{
    if (row < 0 || row >= list->rowCount())
        list->clearSelection();
    else
        list->selectRow(row);
}

// Removes row and selects the row select. The list may move its selection while the row goes, before it has one
// row less; refill, the list's fill, then shows the list as it is now.
template <typename Refill> void removeRow(kit::Listbox* list, int row, int select, Refill refill)
{
    list->removeRow(row);
    selectRow(list, select);
    refill();
}

inline QString cellText(const kit::Listbox* list, int row, int column)
{
    const QTableWidgetItem* item = list->item(row, column);
    return item ? item->text() : QString();
}

inline QTableWidgetItem* cell(const QString& text, bool editable)
{
    auto* item = new QTableWidgetItem(text);
    if (!editable)
        item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    return item;
}

// A row with an empty column 0 and text in column 1, editable in place when asked.
inline void appendRow(kit::Listbox* list, const QString& text, bool editable)
{
    const int row = list->rowCount();
    list->insertRow(row);
    list->setItem(row, 0, cell(QString(), false));
    list->setItem(row, 1, cell(text, editable));
}

// Column 1 of the rows from firstRow on editable in place (or plain), the rows above it plain.
inline void setColumnEditable(kit::Listbox* list, bool editable, int firstRow = 0)
{
    list->setEditTriggers(editable ? QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                                         QAbstractItemView::EditKeyPressed
                                   : QAbstractItemView::NoEditTriggers);
    for (int row = 0; row < list->rowCount(); ++row) {
        if (QTableWidgetItem* item = list->item(row, 1)) {
            const bool on = editable && row >= firstRow;
            item->setFlags(on ? item->flags() | Qt::ItemIsEditable : item->flags() & ~Qt::ItemIsEditable);
        }
        if (QTableWidgetItem* item = list->item(row, 0))
            item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    }
}

} // namespace permissionstool::ui
