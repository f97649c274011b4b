/*
 * Keeps a table of texts column by column and shows it in a list view that can be sorted, edited
 * and selected by row. Reads pass through one bounds-checked lookup that gives empty text for a
 * cell without a stored element, while writes first fit the column's list to the row count. Each
 * change to the rows is bracketed by the matching Qt begin/end or layout signals, so the views and
 * their selection stay in step. The list box passes the model's edit signal on, supplies its row
 * comparison, turns header clicks into sorts and recomputes column widths after a model reset or a
 * resize.
 */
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
    // A table has no child rows, so any valid parent gets 0; the counts belong to the invalid root
    // index only.
    return parent.isValid() ? 0 : m_rowCount;
}

int GridModel::columnCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_headings.size());
}

QVariant GridModel::data(const QModelIndex& index, int role) const
{
    // Display and edit roles share one text, so an editor opens with exactly what the cell shows.
    if (!index.isValid() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    return cell(index.row(), index.column());
}

bool GridModel::setData(const QModelIndex& index, const QVariant& value, int role)
{
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    const QString text = value.toString();
    // Committing an editor without a change returns here, so neither signal goes out for it.
    if (text == cell(index.row(), index.column()))
        return false;
    Column& column = m_columns[size_t(index.column())];
    // The index already lies within the rows, so after ownCells the element exists even where the
    // list was short.
    ownCells(column)[column.offset + index.row()] = text;
    emit dataChanged(index, index);
    // Sent after the text is stored and the views are told, so a listener that reads the cell gets
    // the new text. setCell does not send it, which lets a listener write cells without setting
    // itself off again.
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

// Headings, editable flags and cell lists change size together only here, so that one column
// number fits all three. Remaining columns keep their cells, and an added one starts uneditable
// with an empty list, which reads as empty text in every existing row.
void GridModel::setColumnCount(int columns)
{
    columns = std::max(0, columns);
    const int old = int(m_headings.size());
    if (columns == old)
        return;
    beginResetModel();
    m_headings.resize(columns);
    m_editable.resize(size_t(columns), false);
    m_columns.resize(size_t(columns));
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
    // Nothing is signalled: the flag takes effect the next time flags() is asked about a cell of
    // the column.
    if (column >= 0 && size_t(column) < m_editable.size())
        m_editable[size_t(column)] = editable;
}

// Finds the stored text of a cell, or null when the position is outside the table or past the end
// of a short list. With offset 2 and a list of 5, row 2 is element 4, but row 3 would be element 5
// and gives null. The pointer leads into the column's list, so use it before that list changes.
const QString* GridModel::cellAt(int row, int column) const
{
    if (row < 0 || row >= m_rowCount || column < 0 || size_t(column) >= m_columns.size())
        return nullptr;
    const Column& c = m_columns[size_t(column)];
    const qsizetype at = c.offset + row;
    return at < c.list.size() ? c.list.constData() + at : nullptr;
}

QStringList& GridModel::ownCells(Column& column)
{
    // Elements before offset stay in the list, so they count towards its length: offset 2 with 3
    // rows wants 5 elements. This relies on m_rowCount still being the count that the column is
    // filled for.
    const qsizetype want = column.offset + m_rowCount;
    // Growing adds null texts, which read as empty; shrinking drops elements that no row shows.
    // When the length fits already, the list may still be shared, and Qt copies it at the first
    // write through the reference.
    if (column.list.size() != want)
        column.list.resize(want);
    return column.list;
}

void GridModel::hidePastLastRow(Column& column)
{
    // Without the cut, a larger row count would bring the surplus elements into view. With offset
    // 0, 3 rows and 5 elements, a fourth row meant to be empty would show element 3.
    if (column.list.size() > column.offset + m_rowCount)
        column.list.resize(column.offset + m_rowCount);
}

QString GridModel::cell(int row, int column) const
{
    const QString* text = cellAt(row, column);
    return text ? *text : QString();
}

void GridModel::setCell(int row, int column, const QString& text)
{
    if (row < 0 || row >= m_rowCount || column < 0 || column >= m_headings.size())
        return;
    // Writing a null text past the end leaves the list short, and so does not lengthen or copy a
    // shared list. A text that is empty but not null does lengthen it.
    Column& c = m_columns[size_t(column)];
    // A cell past the end of a short list is empty already; the views hear of the write all the same.
    if (!text.isNull() || c.offset + row < c.list.size())
        ownCells(c)[c.offset + row] = text;
    const QModelIndex i = index(row, column);
    emit dataChanged(i, i);
}

QStringList GridModel::row(int row) const
{
    QStringList cells;
    if (row < 0 || row >= m_rowCount)
        return cells;
    cells.reserve(m_headings.size());
    for (int c = 0; c < m_headings.size(); ++c)
        cells.append(cell(row, c));
    return cells;
}

void GridModel::addRow(const QStringList& cells)
{
    // One row is announced as an insertion, not a reset, so the selection and scroll position
    // survive.
    appendRows({cells}, false);
}

void GridModel::addRows(std::vector<QStringList> rows)
{
    appendRows(rows, true);
}

void GridModel::appendRows(const std::vector<QStringList>& rows, bool reset)
{
    if (rows.empty())
        return;
    // The insertion below announces exactly one row, so a caller that passes reset as false must
    // hand over a single row.
    const bool single = !reset;
    const int at = m_rowCount;
    if (single)
        beginInsertRows({}, at, at);
    else
        beginResetModel();
    for (size_t c = 0; c < m_columns.size(); ++c) {
        const qsizetype k = qsizetype(c);
        bool filled = false;
        for (const QStringList& r : rows) {
            // Only null texts count as nothing to store; an empty text that is not null makes the
            // column filled. Cells beyond the last column are ignored.
            if (k < r.size() && !r.at(k).isNull()) {
                filled = true;
                break;
            }
        }
        // A column that gets only empty cells stays as short as it is.
        if (!filled) {
            hidePastLastRow(m_columns[c]);
            continue;
        }
        // The list is first brought to the old row count, so the first appended text lands on the
        // first new row.
        QStringList& list = ownCells(m_columns[c]);
        list.reserve(list.size() + qsizetype(rows.size()));
        for (const QStringList& r : rows)
            list.append(k < r.size() ? r.at(k) : QString());
    }
    // Raised only after the loop, because ownCells and hidePastLastRow measure the columns by the
    // old count.
    m_rowCount += int(rows.size());
    if (single)
        endInsertRows();
    else
        endResetModel();
}

void GridModel::addRows(int rows, std::vector<ColumnCells> columns)
{
    if (rows <= 0)
        return;
    beginResetModel();
    if (m_rowCount == 0) {
        // No texts are copied here. A list may hold more elements than rows, and these stay hidden
        // until a later append cuts them off or overwrites their place.
        for (size_t c = 0; c < m_columns.size(); ++c)
            m_columns[c] = c < columns.size() ? std::move(columns[c]) : Column();
    } else {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            const Column from = c < columns.size() ? columns[c] : Column();
            // Limits the slice to the rows being added and to what the list holds: offset 2, 4
            // rows and 5 elements give elements 2 to 4. The fourth new row then lies past the end
            // of the column and reads as empty.
            const qsizetype end = qMin(from.list.size(), from.offset + rows);
            if (from.offset >= end) {
                hidePastLastRow(m_columns[c]);
                continue;
            }
            QStringList& list = ownCells(m_columns[c]);
            list.reserve(list.size() + rows);
            list.append(QStringList(from.list.cbegin() + from.offset, from.list.cbegin() + end));
        }
    }
    m_rowCount += rows;
    endResetModel();
}

void GridModel::removeRow(int row)
{
    if (row < 0 || row >= m_rowCount)
        return;
    beginRemoveRows({}, row, row);
    for (Column& c : m_columns) {
        // A row past the end of a short list has no element to remove; lowering the row count is
        // enough for that column.
        if (c.offset + row < c.list.size())
            c.list.remove(c.offset + row);
    }
    --m_rowCount;
    endRemoveRows();
}

void GridModel::removeRows(const std::vector<bool>& drop)
{
    // Entries of drop beyond the last row are ignored, and rows beyond its end are kept. With 3
    // rows and drop {true, false}, checked is 2 and only row 0 goes.
    const size_t checked = std::min(drop.size(), size_t(m_rowCount));
    const auto dropped = size_t(std::count(drop.begin(), drop.begin() + qsizetype(checked), true));
    if (dropped == 0)
        return;
    beginResetModel();
    for (Column& c : m_columns) {
        // Elements past the last row are left out of the rebuilt list, so they cannot move up into
        // view.
        const qsizetype end = qMin(c.list.size(), c.offset + m_rowCount);
        if (c.offset >= end) {
            c = Column();
            continue;
        }
        QStringList kept;
        kept.reserve(end - c.offset);
        for (qsizetype at = c.offset; at < end; ++at) {
            const size_t r = size_t(at - c.offset);
            if (r >= checked || !drop[r])
                kept.append(c.list.at(at));
        }
        // The kept texts start at element 0, so the offset goes back to 0 with them.
        c = Column{std::move(kept), 0};
    }
    m_rowCount -= int(dropped);
    endResetModel();
}

void GridModel::removeAllRows()
{
    if (m_rowCount == 0)
        return;
    beginResetModel();
    // Lets go of the lists, including shared ones; headings and editable flags stay.
    for (Column& c : m_columns)
        c = Column();
    m_rowCount = 0;
    endResetModel();
}

void GridModel::reorder(const std::vector<int>& permutation)
{
    // Only the length is tested here. The caller must pass each row index from 0 to m_rowCount - 1
    // exactly once, as sort does.
    if (permutation.size() != size_t(m_rowCount))
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    // Read after the signal above, since the selection model makes persistent indexes of the
    // selection in answer to it.
    const QModelIndexList before = persistentIndexList();
    std::vector<int> newIndexOf(permutation.size());
    // Inverts the permutation: {2, 0, 1} puts old row 2 first, so newIndexOf becomes {1, 2, 0} and
    // old row 0 is found at 1.
    for (size_t i = 0; i < permutation.size(); ++i)
        newIndexOf[size_t(permutation[i])] = int(i);
    for (Column& c : m_columns) {
        // A column without stored cells stays that way, as any order of empty cells is the same.
        if (c.offset >= c.list.size()) {
            c = Column();
            continue;
        }
        QStringList cells;
        cells.reserve(m_rowCount);
        for (int old : permutation) {
            const qsizetype at = c.offset + old;
            cells.append(at < c.list.size() ? c.list.at(at) : QString());
        }
        c = Column{std::move(cells), 0};
    }
    QModelIndexList after;
    after.reserve(before.size());
    for (const QModelIndex& i : before)
        after.push_back(index(newIndexOf[size_t(i.row())], i.column()));
    // Moves selection, current cell and other persistent indexes along with their rows, so the
    // same texts stay selected after a sort.
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

// Sorts row numbers first and moves the cells afterwards, so the comparator reads rows at their
// old places throughout.
void GridModel::sort(int column, Qt::SortOrder order)
{
    std::vector<int> perm(static_cast<size_t>(m_rowCount));
    std::iota(perm.begin(), perm.end(), 0);
    auto compare = [&](int a, int b) {
        const int r = comparator ? comparator(a, b, column) : cell(a, column).compare(cell(b, column), Qt::CaseInsensitive);
        // Descending order flips the test instead of reversing the result, and with the stable
        // sort rows that compare equal keep their present order both ways.
        return order == Qt::AscendingOrder ? r < 0 : r > 0;
    };
    std::stable_sort(perm.begin(), perm.end(), compare);
    reorder(perm);
}

// ---- GridBox -------------------------------------------------------------------------------------------------------

GridBox::GridBox(QWidget* parent) : ListLook(parent), m_model(new GridModel(this))
{
    // Must come before the selectionChanged connection below, because setting a model gives the
    // view a new selection model.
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
    // Lets a width list make very narrow columns, which the style's own minimum would otherwise
    // widen.
    horizontalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab moves on to the next control; the arrow keys move between cells.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::ExtendedSelection);
    setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::EditKeyPressed);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    // Uniform rows: the view never measures the rows it does not show.
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 4);

    m_model->comparator = [this](int a, int b, int column) {
        int result = 0;
        // The hook's result counts only when it returns true; otherwise the texts decide.
        if (compareRows && compareRows(a, b, column, result))
            return result;
        return m_model->cell(a, column).compare(m_model->cell(b, column), Qt::CaseInsensitive);
    };
    connect(selectionModel(), &QItemSelectionModel::selectionChanged, this, &GridBox::change);
    connect(m_model, &GridModel::cellEdited, this, &GridBox::cellTextChange);
    // A reset may bring a different number of columns, so the widths are shared out again.
    // Single-row inserts, removals and sorts do not reset the model and leave the widths alone.
    connect(m_model, &QAbstractItemModel::modelReset, this, &GridBox::applyColumnWidths);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        // A click on the column sorted last turns ascending into descending and back; another
        // column starts ascending. m_sortColumn is -1 at first, so the first click sorts
        // ascending.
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
    // Columns are added when needed but not taken away: two headings on four columns leave the
    // last two as they were.
    if (headings.size() > columnCount())
        setColumnCount(int(headings.size()));
    for (int c = 0; c < headings.size(); ++c)
        setHeading(c, headings[c]);
}

bool GridBox::hasHeading() const
{
    // isHidden tells whether the heading itself was hidden, so the answer is right even before the
    // window is shown.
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
    // The selection model promises no row order, and selectedRow relies on the first entry being
    // the topmost row.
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
    // With a width list, widths dragged by the user last until the next reset or resize works them
    // out again.
    if (columns == 0 || columnWidths().isEmpty())
        return;
    sizeColumns(columns);
}

void GridBox::sortRows(int column, Qt::SortOrder order)
{
    if (column < 0 || column >= columnCount())
        return;
    m_sortColumn = column;
    // The indicator also stores the direction that the click handler reads to choose the next one.
    horizontalHeader()->setSortIndicator(column, order);
    // Sorts once: rows added later go to the end until the next sort.
    m_model->sort(column, order);
}

void GridBox::resizeEvent(QResizeEvent* event)
{
    QTableView::resizeEvent(event);
    // Shares and percentages in the width list depend on the viewport's width, so they are worked
    // out anew for each size.
    applyColumnWidths();
}

} // namespace kit
