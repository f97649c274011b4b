/*
 * Fills, sizes, sorts and edits a table of text rows and turns what the user does in it into
 * signals and hook calls. Column widths come from a comma-separated text that is resolved against
 * the viewport's width again whenever columns are added or that width changes. Sorting and
 * dragging move the cell items themselves to other rows, so whatever an item carries goes with its
 * row. Keys go first to the owner's hook, then to row activation, then to the table. Dragged rows
 * and dropped files share one set of drag handlers, told apart by the event's source.
 */
#include "kit/ui/Controls.h"
#include "kit/ui/CellDelegate.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QValidator>
#include <QVariant>
#include <algorithm>
#include <numeric>

namespace kit {

namespace {

// The list's cells painted as every list paints them; a click on a check box
// cell is the owner's cell action.
class ListboxDelegate : public CellDelegate<Listbox>
{
public:
    using CellDelegate<Listbox>::CellDelegate;

    // The base class does the toggling, so the state is read before and after it: it can also
    // report an event as handled that toggles nothing, such as a press on the check box, and
    // cellAction must not fire for that. A cell without a check state has an invalid value and is
    // left out.
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override
    {
        const QVariant before = index.data(Qt::CheckStateRole);
        const bool handled = QStyledItemDelegate::editorEvent(event, model, option, index);
        if (handled && before.isValid() && index.data(Qt::CheckStateRole) != before)
            emit list()->cellAction(index.row(), index.column());
        return handled;
    }
};

} // namespace

Listbox::Listbox(QWidget* parent) : ListLook(parent)
{
    setItemDelegate(new ListboxDelegate(this));
    verticalHeader()->hide();
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->hide();
    horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    horizontalHeader()->setSectionsClickable(true);
    // Column widths are the layout's own; the style's minimum would widen a
    // narrow icon column.
    horizontalHeader()->setMinimumSectionSize(1);
    verticalHeader()->setMinimumSectionSize(1);
    setShowGrid(false);
    setWordWrap(false);
    setCornerButtonEnabled(false);
    // Tab moves on to the next control, as in every other control; the arrow keys move between rows.
    setTabKeyNavigation(false);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    connect(this, &QTableWidget::itemSelectionChanged, this, &Listbox::change);
    connect(model(), &QAbstractItemModel::columnsInserted, this, &Listbox::applyColumnWidths);
    // A click on the column last sorted upward turns it downward; any other click sorts upward, so
    // repeated clicks on one heading alternate.
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, [this](int column) {
        const bool again = column == m_sortColumn && m_sortOrder == Qt::AscendingOrder;
        sortRows(column, again ? Qt::DescendingOrder : Qt::AscendingOrder);
    });
}

Listbox::Listbox(int rows, int columns, QWidget* parent) : Listbox(parent)
{
    setColumnCount(columns);
    setRowCount(rows);
}

void sizeColumns(QTableView* view, const QString& widths, int columns)
{
    const QList<int> sizes = resolveColumnWidths(widths, columns, view->viewport()->width());
    for (int c = 0; c < columns; ++c)
        view->horizontalHeader()->resizeSection(c, sizes[c]);
}

// Fixed points and percentages, which are of the whole width, are taken off first; the stars then
// share the remainder by weight. With 400 available, "25%,*,2*" gives 100, then 300 is split into
// 100 and 200. Shares are cut to whole points, so the sum can fall a little short of the width.
// Entries past the column count are ignored.
QList<int> resolveColumnWidths(const QString& widths, int columns, int available)
{
    const QStringList entries = widths.split(QLatin1Char(','));
    QList<int> fixed(columns, -1);
    QList<double> stars(columns, 0);
    int used = 0;
    double starSum = 0;
    for (int c = 0; c < columns; ++c) {
        const QString e = c < entries.size() ? entries[c].trimmed() : QString();
        bool ok = false;
        if (e.endsWith(QLatin1Char('%'))) {
            const double pct = e.chopped(1).toDouble(&ok);
            fixed[c] = ok ? int(available * pct / 100.0) : 0;
        } else if (e.isEmpty() || e.endsWith(QLatin1Char('*'))) {
            const QString weight = e.isEmpty() ? QString() : e.chopped(1);
            const double w = weight.isEmpty() ? 1.0 : weight.toDouble(&ok);
            stars[c] = weight.isEmpty() || ok ? w : 1.0;
            starSum += stars[c];
        } else {
            const int px = e.toInt(&ok);
            fixed[c] = ok ? px : 0;
        }
        if (fixed[c] >= 0)
            used += fixed[c];
    }
    const int rest = std::max(0, available - used);
    QList<int> result(columns);
    for (int c = 0; c < columns; ++c)
        result[c] = fixed[c] >= 0 ? fixed[c] : (starSum > 0 ? int(rest * stars[c] / starSum) : 0);
    return result;
}

void Listbox::applyColumnWidths()
{
    const int columns = columnCount();
    if (columns == 0)
        return;
    sizeColumns(columns);
}

bool Listbox::hasHeading() const
{
    // Asks for the header's own hidden flag, since isVisible would also be false while the list
    // itself is not yet shown.
    return !horizontalHeader()->isHidden();
}

void Listbox::setHasHeading(bool on)
{
    horizontalHeader()->setVisible(on);
}

void Listbox::setHeadings(const QStringList& headings)
{
    if (columnCount() < headings.size())
        setColumnCount(int(headings.size()));
    setHorizontalHeaderLabels(headings);
}

QStringList Listbox::headings() const
{
    QStringList list;
    for (int c = 0; c < columnCount(); ++c) {
        const QTableWidgetItem* h = horizontalHeaderItem(c);
        list.append(h ? h->text() : QString());
    }
    return list;
}

void Listbox::setInitialContent(const QString& content)
{
    QString text = content;
    // Pairs go first; turning lone returns into line feeds before that would make two line ends of
    // each "\r\n".
    text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    text.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    QStringList lines = text.split(QLatin1Char('\n'));
    // The heading row must already be shown or hidden as wanted before this call, for it decides
    // whether the first line is a heading or row 0.
    if (hasHeading() && !lines.isEmpty())
        setHeadings(lines.takeFirst().split(QLatin1Char('\t')));
    setRowCount(int(lines.size()));
    for (int r = 0; r < lines.size(); ++r) {
        const QStringList cells = lines[r].split(QLatin1Char('\t'));
        if (columnCount() < cells.size())
            setColumnCount(int(cells.size()));
        for (int c = 0; c < cells.size(); ++c)
            setItem(r, c, new QTableWidgetItem(cells[c]));
    }
}

int Listbox::defaultRowHeight() const
{
    return verticalHeader()->defaultSectionSize();
}

void Listbox::setDefaultRowHeight(int height)
{
    verticalHeader()->setDefaultSectionSize(height);
}

// The drop mode also depends on acceptFileDrop, so switching reordering off falls back to DropOnly
// when files are still taken. The two may be called in either order.
void Listbox::setDragReorderRows(bool on)
{
    m_dragReorder = on;
    setDragEnabled(on);
    setDragDropOverwriteMode(false);
    setDefaultDropAction(Qt::MoveAction);
    setDragDropMode(on ? QAbstractItemView::InternalMove
                       : (m_fileDrops ? QAbstractItemView::DropOnly : QAbstractItemView::NoDragDrop));
}

void Listbox::setResizableColumns(bool on)
{
    m_resizableColumns = on;
    horizontalHeader()->setSectionResizeMode(on ? QHeaderView::Interactive : QHeaderView::Fixed);
}

void Listbox::acceptFileDrop()
{
    m_fileDrops = true;
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    if (!m_dragReorder)
        setDragDropMode(QAbstractItemView::DropOnly);
}

void Listbox::sortRows(int column, Qt::SortOrder order)
{
    const int rows = rowCount();
    const int columns = columnCount();
    if (column < 0 || column >= columns)
        return;
    // Row numbers are sorted rather than the rows, so order_[r] is the old row that ends up at r:
    // texts c, a, b give 1, 2, 0.
    QList<int> order_(rows);
    std::iota(order_.begin(), order_.end(), 0);
    auto textOf = [this](int r, int c) {
        const QTableWidgetItem* i = item(r, c);
        return i ? i->text() : QString();
    };
    // The sort is stable and descending asks for result > 0 rather than reversing the list, so
    // rows that compare equal keep their present order both ways. The hook's result must be a
    // consistent ordering, negative when a comes before b.
    std::stable_sort(order_.begin(), order_.end(), [&](int a, int b) {
        int result = 0;
        if (!(compareRows && compareRows(a, b, column, result)))
            result = QString::compare(textOf(a, column), textOf(b, column), Qt::CaseInsensitive);
        return order == Qt::AscendingOrder ? result < 0 : result > 0;
    });
    // All items are taken out before one is put back: takeItem hands ownership over, whereas
    // setItem would delete an item still sitting in the target cell. An empty cell travels as
    // nullptr.
    QList<QList<QTableWidgetItem*>> taken(rows);
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            taken[r].append(takeItem(r, c));
    }
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c)
            setItem(r, c, taken[order_[r]][c]);
    }
    m_sortColumn = column;
    m_sortOrder = order;
    horizontalHeader()->setSortIndicatorShown(true);
    horizontalHeader()->setSortIndicator(column, order);
}

// The target is the row's place after the move, counted with the row already removed. The items
// are taken out first because removeRow deletes those still in the row.
void Listbox::moveRow(int from, int to)
{
    const int columns = columnCount();
    QList<QTableWidgetItem*> cells;
    for (int c = 0; c < columns; ++c)
        cells.append(takeItem(from, c));
    removeRow(from);
    insertRow(to);
    for (int c = 0; c < columns; ++c)
        setItem(to, c, cells[c]);
}

void Listbox::resizeEvent(QResizeEvent* event)
{
    QTableWidget::resizeEvent(event);
    applyColumnWidths();
}

bool Listbox::viewportEvent(QEvent* event)
{
    // A scroll bar that comes or goes changes the width the columns share.
    if (event->type() == QEvent::Resize)
        applyColumnWidths();
    return QTableWidget::viewportEvent(event);
}

void Listbox::keyPressEvent(QKeyEvent* event)
{
    if (keyDownHandler && keyDownHandler(keyText(event))) {
        event->accept();
        return;
    }
    const int key = event->key();
    const bool activates = key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Space;
    // The keypad's Enter carries the keypad modifier, and is the same key for this.
    const bool plain = (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier;
    // While a cell is being edited, the key belongs to the editor. When nothing was activated, the
    // table gets the key as usual.
    if (activates && plain && state() != QAbstractItemView::EditingState && activateCurrentRow()) {
        event->accept();
        return;
    }
    QTableWidget::keyPressEvent(event);
}

bool Listbox::activateCurrentRow()
{
    const QModelIndex index = currentIndex();
    if (!index.isValid() || !selectionModel()->isRowSelected(index.row(), QModelIndex()))
        return false;
    bool done = false;
    // A key on the selected row does what a double-click on it does: its handler runs, and an editable cell opens.
    // The table itself listens to doubleClicked, and hands each one on as itemDoubleClicked and cellDoubleClicked
    // once; so a handler is known by those two, and only doubleClicked is emitted.
    if (isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::cellDoubleClicked)) ||
        isSignalConnected(QMetaMethod::fromSignal(&QTableWidget::itemDoubleClicked))) {
        emit doubleClicked(index);
        done = true;
    }
    if (editTriggers() & QAbstractItemView::DoubleClicked) {
        // The arrow keys leave any cell of the row current; the key opens the row's editable cell, the one a
        // double-click on the row's text opens.
        QModelIndex editable = index;
        // The current cell wins if it is editable; otherwise columns are tried from 0 and the
        // first editable one is taken. If none is, the loop ends on the last column and the test
        // below fails.
        for (int column = 0; !(model()->flags(editable) & Qt::ItemIsEditable) && column < columnCount(); ++column)
            editable = model()->index(index.row(), column);
        if (model()->flags(editable) & Qt::ItemIsEditable) {
            // commitData reports the current cell, so the cell must be current before its editor
            // opens.
            setCurrentIndex(editable);
            edit(editable);
            done = true;
        }
    }
    return done;
}

void Listbox::mousePressEvent(QMouseEvent* event)
{
    // A list that requires a selection keeps it when the click hits no row.
    if (m_selectionRequired && !indexAt(event->position().toPoint()).isValid())
        return;
    QTableWidget::mousePressEvent(event);
}

void Listbox::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() == this && m_dragReorder)
        QTableWidget::dragEnterEvent(event);
    else if (m_fileDrops && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Listbox::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() == this && m_dragReorder)
        QTableWidget::dragMoveEvent(event);
    else if (m_fileDrops && event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void Listbox::dropEvent(QDropEvent* event)
{
    if (event->source() == this && m_dragReorder) {
        const int from = currentRow();
        int to = rowAt(event->position().toPoint().y());
        if (to < 0)
            to = rowCount();
        else if (dropIndicatorPosition() == QAbstractItemView::BelowItem)
            ++to;
        // Taking the row out moves the later ones up by one. Row 1 dropped below row 3 gives to =
        // 4 and place 3; row 3 dropped above row 1 gives place 1.
        const int newPosition = to > from ? to - 1 : to;
        // Answered as a copy, so that the view does not remove the dragged row.
        event->setDropAction(Qt::CopyAction);
        event->accept();
        if (from < 0 || newPosition == from)
            return;
        if (dragReorderRowsHandler && dragReorderRowsHandler(newPosition, -1))
            return;
        moveRow(from, newPosition);
        // Selection belongs to positions, not to items, so the moved row has to be selected anew.
        selectRow(newPosition);
        return;
    }
    if (m_fileDrops && event->mimeData()->hasUrls()) {
        emit dropObject(event->mimeData(), int(event->dropAction()));
        event->acceptProposedAction();
        return;
    }
    event->ignore();
}

void Listbox::commitData(QWidget* editor)
{
    // The base class writes the editor's text to the cell first, so receivers of both signals read
    // the new text. They are emitted even when the text is the same as before.
    QTableWidget::commitData(editor);
    const QModelIndex edited = currentIndex();
    if (!edited.isValid())
        return;
    emit cellTextChange(edited.row(), edited.column());
    emit cellAction(edited.row(), edited.column());
}

} // namespace kit
