// The account grid on the "Data" tab and the preview list on the Export tab: striped rows with column lines,
// identifier columns sorted by number, and the grid's edits and removed rows carried back into the user table.

#include "accounts/ui/AccountsPane.h"
#include "accounts/RowLoop.h"
#include "accounts/PaneRules.h"
#include "table/ui/TableBuilder.h"

#include <QPainter>

#include <vector>

void AccountsPane::paintColumnLine(kit::GridBox* list, kit::Graphics& g, int column)
{
    // The cell's own width is the width of its column as the list shows it now, also after the administrator
    // has dragged a column edge and for columns beyond the width list.
    const int x = accountsrules::columnLineX(g.width, column == list->columnCount() - 1);
    g.painter.setPen(QColor::fromRgb(QRgb(accountsrules::ColumnLineRgb)));
    g.painter.drawLine(x, accountsrules::LineTop, x, accountsrules::LineBottom);
}

void AccountsPane::paintCellBackground(kit::GridBox* list, kit::Graphics& g, int row, int column)
{
    if (accountsrules::rowIsStriped(row))
        g.painter.fillRect(0, 0, 3600, accountsrules::StripeHeight, QColor::fromRgb(QRgb(accountsrules::StripeRgb)));
    paintColumnLine(list, g, column);
}

namespace {

bool compareByNumber(kit::GridBox* list, int row1, int row2, int column, int& result)
{
    result = accountsrules::compareCellNumbers(list->cell(row1, column), list->cell(row2, column));
    return true;
}

// Removes many rows in one pass: each column's cells that stay are moved once, and the views are reset once.
void removeRows(kit::GridBox* grid, const QList<int>& selected)
{
    std::vector<bool> drop(size_t(grid->rowCount()), false);
    for (int r : selected)
        drop[size_t(r)] = true;
    grid->gridModel()->removeRows(drop);
}

} // namespace

void AccountsPane::Grid1_Change(kit::GridBox* control)
{
    const QString caption = accountsrules::removeRowCaption(int(control->selectedRows().size()));
    if (caption.isEmpty()) {
        RemoveRowButton()->setEnabled(false);
        return;
    }
    RemoveRowButton()->setEnabled(true);
    RemoveRowButton()->setText(caption);
}

void AccountsPane::RemoveRowButton_Action(kit::PushButton*)
{
    kit::GridBox* grid = Grid1();
    const QList<int> selected = grid->selectedRows();
    if (selected.isEmpty())
        return;
    if (selected.size() == 1)
        grid->removeRow(selected.first());
    else
        removeRows(grid, selected);
    // The removed rows took the selection with them without the list reporting a change of it.
    Grid1_Change(grid);
    Module1::ReformatData();
}

void AccountsPane::Grid1_CellTextChange(kit::GridBox*, int row, int)
{
    // One edited cell carries its row back; the whole table is rebuilt only when the grid changed otherwise.
    Module1::ReformatRow(row);
}

bool AccountsPane::Grid1_CellBackgroundPaint(kit::GridBox* control, G& g, int row, int column)
{
    AccountsPane::paintCellBackground(control, g, row, column);
    return false;
}

bool AccountsPane::PreVWindowListBox_CellBackgroundPaint(kit::GridBox* control, G& g, int row, int column)
{
    AccountsPane::paintCellBackground(control, g, row, column);
    return false;
}

bool AccountsPane::Grid1_CompareRows(kit::GridBox* control, int row1, int row2, int column, int& result)
{
    if (!accountsrules::gridSortsByNumber(control->heading(column)))
        return false;
    return compareByNumber(control, row1, row2, column, result);
}

bool AccountsPane::PreVWindowListBox_CompareRows(kit::GridBox* control, int row1, int row2, int column, int& result)
{
    if (!accountsrules::previewSortsByNumber(control->heading(column)))
        return false;
    return compareByNumber(control, row1, row2, column, result);
}
