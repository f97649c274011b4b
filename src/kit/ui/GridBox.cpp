#include "kit/ui/GridBox.h"

#include "kit/ui/CellDelegate.h"
#include "kit/ui/Listbox.h"

#include <QApplication>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QStyledItemDelegate>

#include <algorithm>
#include <numeric>

namespace kit {

// ---- GridModel -----------------------------------------------------------------------------------------------------

GridModel::GridModel(QObject* parent) : QAbstractTableModel(parent) {}

int GridModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    if (text == cell(index.row(), index.column()))
        return false;
    m_rows[size_t(index.row())][index.column()] = text;
    emit dataChanged(index, index);
    emit cellEdited(index.row(), index.column());
    return true;
}

QVariant GridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    return heading(section);
}

Qt::ItemFlags GridModel::flags(const QModelIndex& index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    if (isColumnEditable(index.column()))
        f |= Qt::ItemIsEditable;
    return f;
}

void GridModel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    const int old = int(m_headings.size());
    if (columns == old)
        return;
    beginResetModel();
    m_headings.resize(columns);
    m_editable.resize(size_t(columns), false);
    for (QStringList& r : m_rows)
        r.resize(columns);
    endResetModel();
}

QString GridModel::heading(int column) const
{
    return column >= 0 && column < m_headings.size() ? m_headings[column] : QString();
}

void GridModel::setHeading(int column, const QString& text)
{
    if (column < 0 || column >= m_headings.size())
        return;
    m_headings[column] = text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

bool GridModel::isColumnEditable(int column) const
{
    return column >= 0 && size_t(column) < m_editable.size() && m_editable[size_t(column)];
}

void GridModel::setColumnEditable(int column, bool editable)
{
    if (column >= 0 && size_t(column) < m_editable.size())
        m_editable[size_t(column)] = editable;
}

QString GridModel::cell(int row, int column) const
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return {};
    const QStringList& r = m_rows[size_t(row)];
    return column >= 0 && column < r.size() ? r[column] : QString();
}

void GridModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || size_t(row) >= m_rows.size() || column < 0 || column >= m_headings.size())
        return;
    m_rows[size_t(row)][column] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

QStringList GridModel::normalized(QStringList cells) const
{
    cells.resize(m_headings.size());
    return cells;
}

void GridModel::addRow(const QStringList& cells)
{
    const int at = int(m_rows.size());
    beginInsertRows({}, at, at);
    m_rows.push_back(normalized(cells));
    endInsertRows();
}

void GridModel::addRows(std::vector<QStringList> rows)
{
    if (rows.empty())
        return;
    beginResetModel();
    m_rows.reserve(m_rows.size() + rows.size());
    for (QStringList& r : rows)
        m_rows.push_back(normalized(std::move(r)));
    endResetModel();
}

void GridModel::removeRow(int row)
{
    if (row < 0 || size_t(row) >= m_rows.size())
        return;
    beginRemoveRows({}, row, row);
    m_rows.erase(m_rows.begin() + row);
    endRemoveRows();
}

void GridModel::removeAllRows()
{
    if (m_rows.empty())
        return;
    beginResetModel();
    m_rows.clear();
    endResetModel();
}

void GridModel::reorder(const std::vector<int>& permutation)
{
    if (permutation.size() != m_rows.size())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newIndexOf(permutation.size());
    for (size_t i = 0; i < permutation.size(); ++i)
        newIndexOf[size_t(permutation[i])] = int(i);
    std::vector<QStringList> rows;
    rows.reserve(m_rows.size());
    for (int old : permutation)
        rows.push_back(std::move(m_rows[size_t(old)]));
    m_rows = std::move(rows);
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newIndexOf[size_t(i.row())], i.column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void GridModel::sort(int column, Qt::SortOrder order)
{
    std::vector<int> perm(m_rows.size());
    std::iota(perm.begin(), perm.end(), 0);
    auto compare = [&](int a, int b) {
        const int r = comparator ? comparator(a, b, column) : cell(a, column).compare(cell(b, column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? r < 0 : r > 0;
    };
    std::stable_sort(perm.begin(), perm.end(), compare);
    reorder(perm);
}

// ---- GridBox -------------------------------------------------------------------------------------------------------

GridBox::GridBox(QWidget* parent) : ListLook(parent), m_model(new GridModel(this))
{
    setModel(m_model);
    setItemDelegate(new CellDelegate<GridBox>(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setMinimumSectionSize(1);
    horizontalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform rows: the view never measures the rows it does not show.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    m_model->comparator = [this](int a, int b, int column) {
        int result = 0;
        if (compareRows && compareRows(a, b, column, result))
            return result;
        return m_model->cell(a, column).compare(m_model->cell(b, column), Qt::CaseInsensitive);
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridBox::change);
    connect(m_model, &GridModel::cellEdited, this, &GridBox::cellTextChange);
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridBox::applyColumnWidths);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const Qt::SortOrder order = column == m_sortColumn && horizontalHeader()->sortIndicatorOrder() == Qt::AscendingOrder
                                        ? Qt::DescendingOrder
                                        : Qt::AscendingOrder;
        sortRows(column, order);
    });
}

QStringList GridBox::headings() const
{
    QStringList out;
    for (int c = 0; c < columnCount(); ++c)
        out << heading(c);
    return out;
}

void GridBox::setHeadings(const QStringList& headings)
{
    if (headings.size() > columnCount())
        setColumnCount(int(headings.size()));
    for (int c = 0; c < headings.size(); ++c)
        setHeading(c, headings[c]);
}

bool GridBox::hasHeading() const
{
    return !horizontalHeader()->isHidden();
}

void GridBox::setHasHeading(bool on)
{
    horizontalHeader()->setVisible(on);
}

QList<int> GridBox::selectedRows() const
{
    QList<int> rows;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        rows << i.row();
    std::sort(rows.begin(), rows.end());
    return rows;
}

int GridBox::selectedRow() const
{
    const QList<int> rows = selectedRows();
    return rows.isEmpty() ? -1 : rows.first();
}

bool GridBox::isRowSelected(int row) const
{
    return selectionModel()->isRowSelected(row, {});
}

void GridBox::selectRow(int row)
{
    QTableView::selectRow(row);
}

void GridBox::setResizableColumns(bool on)
{
    m_resizableColumns = on;
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void GridBox::applyColumnWidths()
{
    // Without a width list the columns keep the widths their owner set.
    const int columns = columnCount();
    if (columns == 0 || columnWidths().isEmpty())
        return;
    sizeColumns(columns);
}

void GridBox::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_sortColumn = column;
    horizontalHeader()->setSortIndicator(column, order);
    m_model->sort(column, order);
}

void GridBox::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    applyColumnWidths();
}

} // namespace kit
