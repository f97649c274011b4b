#pragma once

#include "kit/ui/Listbox.h"

// A one-column list of the custom text export's set-up window. Its rows are plain texts. Besides what every list
// does (stripes, key handling, reordering its rows by dragging them within it), it can let its rows be dragged out
// carrying their text, take text dropped on it from anywhere (another list, another program) and report a
// double-click whether or not it hit a row.
class TextRowList : public kit::Listbox
{
    Q_OBJECT
public:
    explicit TextRowList(QWidget* parent = nullptr);

    QStringList rows() const;
    // Replaces the rows; the selection becomes the given row (-1 for none). Reports no change.
    void setRows(const QStringList& rows, int selected = -1);
    // The selected row, -1 when none is.
    int selectedRow() const;
    QString selectedText() const;

    // A row dragged out of the list carries its text.
    void setDragsRowsOut(bool on);
    // Text dropped on the list from outside it is reported by textDropped.
    void acceptTextDrop();

signals:
    void textDropped(const QString& text);
    void doubleClick();

protected:
    QMimeData* mimeData(const QList<QTableWidgetItem*>& items) const override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    bool activateCurrentRow() override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    bool takesDrop(const QDropEvent* event) const;
    bool m_dragsOut = false;
    bool m_textDrops = false;
};
