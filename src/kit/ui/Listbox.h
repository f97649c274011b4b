#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ListLook.h"

#include <QTableWidget>

namespace kit {

// The framework's list box over a table widget: rows of cells under an
// optional heading row, column widths kept as the framework's comma-separated
// text ("24,*,24": points, "*" shares of the rest, "n%" percentages; columns
// without an entry share the rest), every second row from the first striped
// in #F3F6FA when striping is on, and hooks for the owner's cell painting,
// row comparison, row reordering by dragging and key handling.
class Listbox : public ListLook<Listbox, QTableWidget>
{
    Q_OBJECT
public:
    explicit Listbox(QWidget* parent = nullptr);
    Listbox(int rows, int columns, QWidget* parent = nullptr);

    void applyColumnWidths();

    bool hasHeading() const;
    void setHasHeading(bool on);
    void setHeadings(const QStringList& headings);
    QStringList headings() const;
    // Tab-separated cells, one row per line; with a heading row the first
    // line gives the headings.
    void setInitialContent(const QString& content);

    int defaultRowHeight() const;
    void setDefaultRowHeight(int height);
    bool isSelectionRequired() const { return m_selectionRequired; }
    void setSelectionRequired(bool on) { m_selectionRequired = on; }
    bool isDragReorderRows() const { return m_dragReorder; }
    void setDragReorderRows(bool on);
    bool hasResizableColumns() const { return m_resizableColumns; }
    void setResizableColumns(bool on);
    void acceptFileDrop();

    // Sorts the rows by a column: the compare hook decides where it answers,
    // otherwise the cells' texts compare without regard to case.
    void sortRows(int column, Qt::SortOrder order);

    std::function<bool(Graphics& g, int row, int column)> cellBackgroundPaint;
    std::function<bool(Graphics& g, int row, int column, int x, int y)> cellTextPaint;
    std::function<bool(int row1, int row2, int column, int& result)> compareRows;
    // True refuses the move.
    std::function<bool(int newPosition, int parentRow)> dragReorderRowsHandler;
    // True consumes the key.
    std::function<bool(const QString& key)> keyDownHandler;

signals:
    void change();
    void cellTextChange(int row, int column);
    void cellAction(int row, int column);
    void dropObject(const QMimeData* item, int action);

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool viewportEvent(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // Return, Enter or Space on the selected row: what a double-click on it does. True when something was done.
    virtual bool activateCurrentRow();
    void mousePressEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void commitData(QWidget* editor) override;

private:
    friend class ListboxDelegate;
    void moveRow(int from, int to);
    bool m_selectionRequired = false;
    bool m_dragReorder = false;
    bool m_fileDrops = false;
    bool m_resizableColumns = false;
    int m_sortColumn = -1;
    Qt::SortOrder m_sortOrder = Qt::AscendingOrder;
};

} // namespace kit
