#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ListLook.h"

#include <QAbstractTableModel>
#include <QTableView>

#include <functional>
#include <vector>

namespace kit {

// The cells of a grid list: rows of texts under one heading per column. The
// cells are kept column by column, each column one list of texts that may be
// shared with the list its owner keeps (copy on write keeps the two apart once
// either is written), so that hundreds of thousands of rows cost no more than
// one list per column; the view asks only for the rows it shows.
class GridModel : public QAbstractTableModel
{
    Q_OBJECT
public:
    // The cells of one column handed over in one piece: row r's cell is element offset + r of list. A list that
    // ends before the last row leaves the rows past its end empty; elements past the last row are not shown.
    struct ColumnCells
    {
        QStringList list;
        qsizetype offset = 0;
    };

    explicit GridModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order) override;

    void setColumnCount(int columns);
    QString heading(int column) const;
    void setHeading(int column, const QString& text);
    bool isColumnEditable(int column) const;
    void setColumnEditable(int column, bool editable);

    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The cells of a row, one per column.
    QStringList row(int row) const;
    void addRow(const QStringList& cells);
    // Appends many rows under one reset of the views, the way a whole table is shown.
    void addRows(std::vector<QStringList> rows);
    // Appends rows rows given column by column (element c for column c; missing columns give empty cells), under
    // one reset of the views. Into a model without rows the lists are taken over as they are, shared.
    void addRows(int rows, std::vector<ColumnCells> columns);
    void removeRow(int row);
    // Removes the rows whose element in drop is true (rows past its end stay), under one reset of the views.
    void removeRows(const std::vector<bool>& drop);
    void removeAllRows();

    // Puts the rows in a new order: element i of the permutation is the old
    // index of the row that comes to stand at i.
    void reorder(const std::vector<int>& permutation);

    // Decides the order of two rows for a sort: negative, 0 or positive.
    std::function<int(int row1, int row2, int column)> comparator;

signals:
    // A cell was changed by the user's editing (not by setCell).
    void cellEdited(int row, int column);

private:
    // A column's cells are elements offset to offset + m_rowCount - 1 of cells; a list shorter than that holds
    // empty cells past its end, and a longer one (still shared with its owner) has elements no row shows.
    using Column = ColumnCells;
    const QString* cellAt(int row, int column) const;
    // Gives the column a list of its own that holds exactly its rows, so that it can be written and appended to.
    QStringList& ownCells(Column& column);
    // Cuts off the elements of a list longer than the column's rows, before rows are added that must show empty.
    void hidePastLastRow(Column& column);
    // Appends rows given row by row: under one reset of the views, or else as inserted rows.
    void appendRows(const std::vector<QStringList>& rows, bool reset);
    std::vector<Column> m_columns;
    int m_rowCount = 0;
    QStringList m_headings;
    std::vector<bool> m_editable;
};

// The framework's list box for large lists: the same heading row, stripes,
// column widths, painting and comparison hooks as Listbox, over a model, so
// that filling and scrolling cost the rows on screen, not the rows held.
class GridBox : public ListLook<GridBox, QTableView>
{
    Q_OBJECT
public:
    explicit GridBox(QWidget* parent = nullptr);

    GridModel* gridModel() const { return m_model; }

    int rowCount() const { return m_model->rowCount(); }
    int columnCount() const { return m_model->columnCount(); }
    void setColumnCount(int columns) { m_model->setColumnCount(columns); }
    QString heading(int column) const { return m_model->heading(column); }
    void setHeading(int column, const QString& text) { m_model->setHeading(column, text); }
    QStringList headings() const;
    void setHeadings(const QStringList& headings);
    bool hasHeading() const;
    void setHasHeading(bool on);
    void setColumnEditable(int column, bool editable) { m_model->setColumnEditable(column, editable); }

    QString cell(int row, int column) const { return m_model->cell(row, column); }
    void setCell(int row, int column, const QString& text) { m_model->setCell(row, column, text); }
    void addRow(const QStringList& cells) { m_model->addRow(cells); }
    void addRows(std::vector<QStringList> rows) { m_model->addRows(std::move(rows)); }
    void addRows(int rows, std::vector<GridModel::ColumnCells> columns) { m_model->addRows(rows, std::move(columns)); }
    void removeRow(int row) { m_model->removeRow(row); }
    void removeAllRows() { m_model->removeAllRows(); }

    // The selected rows, in ascending order; -1 from selectedRow when none.
    QList<int> selectedRows() const;
    int selectedRow() const;
    bool isRowSelected(int row) const;
    void selectRow(int row);

    bool hasResizableColumns() const { return m_resizableColumns; }
    void setResizableColumns(bool on);

    void applyColumnWidths();

    // Sorts the rows by a column: the compare hook decides where it answers,
    // otherwise the cells' texts compare without regard to case.
    void sortRows(int column, Qt::SortOrder order);

    std::function<bool(Graphics& g, int row, int column)> cellBackgroundPaint;
    std::function<bool(Graphics& g, int row, int column, int x, int y)> cellTextPaint;
    std::function<bool(int row1, int row2, int column, int& result)> compareRows;

signals:
    void change();
    void cellTextChange(int row, int column);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    GridModel* m_model;
    bool m_resizableColumns = false;
    int m_sortColumn = -1;
};

} // namespace kit
