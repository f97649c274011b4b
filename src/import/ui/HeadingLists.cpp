/*
 * Carries a heading from one list to another by drag and drop. The source list packs the dragged
 * row's text as UTF-8 under a private type through headingDragData(); the target accepts that type
 * on entering and moving, and on the drop emits dropObject() with the data. The receiver unpacks
 * it with headingFromDrag(). Drags that start in the target itself go to the base class.
 */
#include "import/ui/HeadingLists.h"

#include <QDragEnterEvent>
#include <QDropEvent>

namespace importer::ui {

QString headingMimeType()
{
    return QStringLiteral("application/x-kavrelund-text");
}

QMimeData* headingDragData(const QString& heading)
{
    auto* data = new QMimeData();
    data->setData(headingMimeType(), heading.toUtf8());
    return data;
}

// On false, *heading is left untouched; on true it may still be empty, since a drag without a row
// carries empty text.
bool headingFromDrag(const QMimeData* item, QString* heading)
{
    if (!item || !item->hasFormat(headingMimeType()))
        return false;
    *heading = QString::fromUtf8(item->data(headingMimeType()));
    return true;
}

HeadingSourceList::HeadingSourceList(QWidget* parent) : kit::Listbox(parent)
{
    setDragEnabled(true);
    setDragDropMode(QAbstractItemView::DragOnly);
    setDefaultDropAction(Qt::CopyAction);
}

QStringList HeadingSourceList::mimeTypes() const
{
    return {headingMimeType()};
}

QMimeData* HeadingSourceList::mimeData(const QList<QTableWidgetItem*>& items) const
{
    // The list's current text: the row being dragged.
    const QTableWidgetItem* current = items.isEmpty() ? currentItem() : items.first();
    return headingDragData(current ? current->text() : QString());
}

HeadingTargetList::HeadingTargetList(QWidget* parent) : kit::Listbox(parent)
{
    setAcceptDrops(true);
    viewport()->setAcceptDrops(true);
}

void HeadingTargetList::dragEnterEvent(QDragEnterEvent* event)
{
    if (event->source() != this && event->mimeData()->hasFormat(headingMimeType()))
        event->acceptProposedAction();
    else
        kit::Listbox::dragEnterEvent(event);
}

void HeadingTargetList::dragMoveEvent(QDragMoveEvent* event)
{
    if (event->source() != this && event->mimeData()->hasFormat(headingMimeType()))
        event->acceptProposedAction();
    else
        kit::Listbox::dragMoveEvent(event);
}

void HeadingTargetList::dropEvent(QDropEvent* event)
{
    if (event->source() != this && event->mimeData()->hasFormat(headingMimeType())) {
        // The receiver has to read the data during this signal: it belongs to the drag, not to the
        // list.
        emit dropObject(event->mimeData(), int(event->dropAction()));
        event->acceptProposedAction();
        return;
    }
    kit::Listbox::dropEvent(event);
}

} // namespace importer::ui
