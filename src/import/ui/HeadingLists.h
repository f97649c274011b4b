#pragma once

#include "kit/ui/Controls.h"

// The import window's two heading lists. A row dragged out of the available list carries its text as the
// program's private "text" data; the importing list takes such drops (wherever they land the heading is appended,
// by the window's handler) and reorders its own rows by dragging.
namespace importer::ui {

// The private drag type of a heading.
QString headingMimeType();
QMimeData* headingDragData(const QString& heading);
// The heading a drag item carries; false when it carries no data of the private type.
bool headingFromDrag(const QMimeData* item, QString* heading);

class HeadingSourceList : public kit::Listbox
{
    Q_OBJECT
public:
    explicit HeadingSourceList(QWidget* parent = nullptr);

protected:
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
};

class HeadingTargetList : public kit::Listbox
{
    Q_OBJECT
public:
    explicit HeadingTargetList(QWidget* parent = nullptr);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

} // namespace importer::ui
