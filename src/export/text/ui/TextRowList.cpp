/*
 * Keeps a one-column list of texts in the table's cells and reads them back from there, so no
 * second copy can fall out of step. Two switches, both off at first, govern dragging: one makes
 * mimeData add the row's text, the other lets the drag events take foreign text, which dropEvent
 * reports through textDropped. What takesDrop refuses goes to the base class.
 */
#include "export/text/ui/TextRowList.h"

#include <QDropEvent>
#include <QMetaMethod>
#include <QMimeData>
#include <QSignalBlocker>

TextRowList::TextRowList(QWidget* parent) : kit::Listbox(parent)
{
    setColumnCount(1);
    setStriped(true);
    setDefaultRowHeight(18);
}

QStringList TextRowList::rows() const
{
    QStringList texts;
    texts.reserve(rowCount());
    for (int r = 0; r < rowCount(); ++r) {
        const QTableWidgetItem* i = item(r, 0);
        texts.append(i ? i->text() : QString());
    }
    return texts;
}

void TextRowList::setRows(const QStringList& texts, int selected)
{
    // Holds back this list's own signals until the return, so a caller refilling it from a change
    // handler is not called again.
    const QSignalBlocker quiet(this);
    if (rows() != texts) {
        setRowCount(int(texts.size()));
        for (int r = 0; r < texts.size(); ++r) {
            if (QTableWidgetItem* i = item(r, 0))
                i->setText(texts[r]);
            else
                setItem(r, 0, new QTableWidgetItem(texts[r]));
        }
    }
    // A row out of range leaves nothing selected: with 3 rows, 3 clears the selection and selects
    // no other.
    if (selected != selectedRow()) {
        clearSelection();
        if (selected >= 0 && selected < rowCount()) {
            selectRow(selected);
            setCurrentCell(selected, 0);
        }
    }
    viewport()->update();
}

int TextRowList::selectedRow() const
{
    const QList<QTableWidgetItem*> chosen = selectedItems();
    return chosen.isEmpty() ? -1 : chosen.first()->row();
}

QString TextRowList::selectedText() const
{
    const int r = selectedRow();
    const QTableWidgetItem* i = r >= 0 ? item(r, 0) : nullptr;
    return i ? i->text() : QString();
}

void TextRowList::setDragsRowsOut(bool on)
{
    m_dragsOut = on;
    // Reordering needs dragging too, so switching this off leaves dragging enabled in a list that
    // reorders.
    setDragEnabled(on || isDragReorderRows());
    if (on && !isDragReorderRows())
        setDragDropMode(QAbstractItemView::DragOnly);
}

void TextRowList::acceptTextDrop()
{
    m_textDrops = true;
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
    // A reordering list keeps its mode, as DropOnly would stop its rows from being dragged.
    if (!isDragReorderRows())
        setDragDropMode(QAbstractItemView::DropOnly);
}

QMimeData* TextRowList::mimeData(const QList<QTableWidgetItem*>& items) const
{
    QMimeData* data = kit::Listbox::mimeData(items);
    if (m_dragsOut && data && !items.isEmpty())
        data->setText(items.first()->text());
    return data;
}

void TextRowList::mouseDoubleClickEvent(QMouseEvent* event)
{
    kit::Listbox::mouseDoubleClickEvent(event);
    emit doubleClick();
}

bool TextRowList::activateCurrentRow()
{
    const bool done = kit::Listbox::activateCurrentRow();
    // The base class's answer stands when no row is selected or nobody listens to doubleClick;
    // otherwise the activation counts as handled.
    if (selectedRow() < 0 || !isSignalConnected(QMetaMethod::fromSignal(&TextRowList::doubleClick)))
        return done;
    emit doubleClick();
    return true;
}

bool TextRowList::takesDrop(const QDropEvent* event) const
{
    // source() is null for a drag from another program, which therefore passes as foreign.
    return m_textDrops && event->source() != this && event->mimeData()->hasText();
}

// A drop from outside is always a copy, so that the list a row was dragged from keeps it.
void TextRowList::dragEnterEvent(QDragEnterEvent* event)
{
    if (!takesDrop(event))
        return kit::Listbox::dragEnterEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TextRowList::dragMoveEvent(QDragMoveEvent* event)
{
    if (!takesDrop(event))
        return kit::Listbox::dragMoveEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
}

void TextRowList::dropEvent(QDropEvent* event)
{
    if (!takesDrop(event))
        return kit::Listbox::dropEvent(event);
    event->setDropAction(Qt::CopyAction);
    event->accept();
    emit textDropped(event->mimeData()->text());
}
