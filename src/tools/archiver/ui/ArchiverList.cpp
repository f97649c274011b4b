#include "tools/archiver/ui/ArchiverPane.h"

#include <QHeaderView>
#include <QPainter>
#include <QSignalBlocker>
#include <QTableWidgetItem>

// The folder list zipListbox: a row per users' folder, its name with a check box in column 0 and its Finder label
// in column 1, painted on a bar of the label's colour. The pane's rows are the list's in list order; each row's
// cells carry its place in the pane's rows and its label number, so that the list can sort itself and the rows
// follow.

namespace {

// The row's place among the pane's rows, kept on its column-0 cell.
constexpr int kPlaceRole = Qt::UserRole;
// The label number of the row's folder, kept on its Label cell: what the Label column sorts by.
constexpr int kLabelRole = Qt::UserRole + 1;

const QColor kListColour(0xED, 0xED, 0xED);

QTableWidgetItem* nameCell(const archivertool::FolderRow& row, int place)
{
    auto* cell = new QTableWidgetItem(row.name);
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    cell->setCheckState(row.checked ? Qt::Checked : Qt::Unchecked);
    cell->setData(kPlaceRole, place);
    return cell;
}

QTableWidgetItem* labelCell(int label)
{
    auto* cell = new QTableWidgetItem(archivertool::labelCell(label));
    cell->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    cell->setTextAlignment(Qt::AlignCenter);
    cell->setData(kLabelRole, label);
    return cell;
}

int labelOf(const kit::Listbox* list, int row)
{
    const QTableWidgetItem* cell = list->item(row, 1);
    return cell ? cell->data(kLabelRole).toInt() : -1;
}

} // namespace

void ArchiverPane::zipListbox_Open(kit::Listbox* control)
{
    // Column 0's cells are check boxes (each row's name cell is made checkable), column 1 is centred, and files
    // and folders may be dropped on the list.
    if (QTableWidgetItem* heading = control->horizontalHeaderItem(1))
        heading->setTextAlignment(Qt::AlignCenter);
    control->acceptFileDrop();
    // Every cell is painted #EDEDED; the list shows the same colour below its last row.
    QPalette palette = control->palette();
    palette.setColor(QPalette::Base, kListColour);
    control->setPalette(palette);
    // A click on a heading sorts the list's rows; the pane's rows then take the list's order.
    QObject::connect(control->horizontalHeader(), &QHeaderView::sectionClicked, control, [this] { followListOrder(); });
}

void ArchiverPane::showRows()
{
    kit::Listbox* list = zipListbox();
    const QSignalBlocker quiet(list);
    list->setUpdatesEnabled(false);
    list->clearContents();
    list->setRowCount(int(m_state.rows.size()));
    for (int r = 0; r < int(m_state.rows.size()); ++r) {
        list->setItem(r, 0, nameCell(m_state.rows[r], r));
        list->setItem(r, 1, labelCell(m_state.rows[r].label));
    }
    list->setUpdatesEnabled(true);
}

void ArchiverPane::showChecks()
{
    kit::Listbox* list = zipListbox();
    list->setUpdatesEnabled(false);
    for (int r = 0; r < int(m_state.rows.size()) && r < list->rowCount(); ++r) {
        if (QTableWidgetItem* cell = list->item(r, 0))
            cell->setCheckState(m_state.rows[r].checked ? Qt::Checked : Qt::Unchecked);
    }
    list->setUpdatesEnabled(true);
}

void ArchiverPane::showLabel(int row)
{
    kit::Listbox* list = zipListbox();
    if (row < list->rowCount())
        list->setItem(row, 1, labelCell(m_state.rows[row].label));
}

void ArchiverPane::followListOrder()
{
    kit::Listbox* list = zipListbox();
    QList<archivertool::FolderRow> ordered;
    ordered.reserve(m_state.rows.size());
    for (int r = 0; r < list->rowCount(); ++r) {
        QTableWidgetItem* cell = list->item(r, 0);
        const int place = cell ? cell->data(kPlaceRole).toInt() : -1;
        if (place < 0 || place >= m_state.rows.size())
            continue;
        ordered.append(m_state.rows[place]);
        cell->setData(kPlaceRole, int(ordered.size() - 1));
    }
    m_state.rows = ordered;
}

void ArchiverPane::zipListbox_CellAction(kit::Listbox* control, int row, int column)
{
    const QTableWidgetItem* cell = control->item(row, column);
    if (column == 0 && cell && row < m_state.rows.size())
        m_state.rows[row].checked = cell->checkState() == Qt::Checked;
    zipReady();
}

bool ArchiverPane::zipListbox_CellBackgroundPaint(kit::Listbox*, G& g, int row, int column)
{
    const int label = column == 1 && row < m_state.rows.size() ? m_state.rows[row].label : -1;
    g.painter.fillRect(QRect(0, 0, g.width, g.height), kListColour);
    if (column == 1 && archivertool::hasLabelBar(label)) {
        g.painter.setRenderHint(QPainter::Antialiasing);
        g.painter.setPen(Qt::NoPen);
        g.painter.setBrush(QColor::fromRgb(QRgb(archivertool::labelColour(label))));
        g.painter.drawRoundedRect(QRectF(2, 0, 100, 19), 9.5, 9.5);
    }
    // The list draws the rest, the selection's highlight included.
    return false;
}

bool ArchiverPane::zipListbox_CompareRows(kit::Listbox* control, int row1, int row2, int column, int& result)
{
    // The Label column sorts by label number; the names sort as text, the list's own order.
    if (column != 1)
        return false;
    result =
        archivertool::compareLabels({QString(), labelOf(control, row1), false}, {QString(), labelOf(control, row2), false});
    return true;
}
