#pragma once

#include <QList>
#include <QString>

#include <vector>

// A two-dimensional array of strings with the elements 0 to lastRow by 0 to lastColumn, as the grid model keeps
// its cells. Reading outside the array gives an empty string; writing outside it does nothing.
//
// The cells are kept column by column, one list per column, and a column no one has written holds no list at all:
// a table of 200,000 rows costs memory only for the columns it fills. A column that repeats a per-row array of the
// user table can share that array's list (shareColumn), copy on write keeping the two apart afterwards.
class StringMatrix
{
public:
    StringMatrix() { redim(0, 0); }

    // Resizes to the elements 0..lastRow by 0..lastColumn; cells that stay inside keep their text. Negative
    // bounds give an array without elements.
    void redim(int lastRow, int lastColumn)
    {
        const int rows = lastRow < 0 ? 0 : lastRow + 1;
        const int cols = lastColumn < 0 || rows == 0 ? 0 : lastColumn + 1;
        m_columns.resize(size_t(cols));
        for (QList<QString>& column : m_columns) {
            if (column.size() > rows)
                column.resize(rows);
            else if (!column.isEmpty() && column.size() < rows)
                column.resize(rows);
        }
        m_rows = rows;
    }

    // The highest index of a dimension (1 rows, 2 columns), -1 when it has no element.
    int ubound(int dimension) const { return (dimension == 1 ? m_rows : int(m_columns.size())) - 1; }

    QString at(int row, int column) const
    {
        if (!inside(row, column))
            return QString();
        const QList<QString>& cells = m_columns[size_t(column)];
        return cells.isEmpty() ? QString() : cells.at(row);
    }
    void set(int row, int column, const QString& text)
    {
        if (!inside(row, column))
            return;
        QList<QString>& cells = m_columns[size_t(column)];
        if (cells.isEmpty()) {
            if (text.isNull())
                return; // the cell of a column without a list is null already
            cells.resize(m_rows);
        }
        cells[row] = text;
    }

    // The cells of a column, element r holding row r's, without a copy; an empty list when no one has written the
    // column (every cell empty) or the column does not exist.
    const QList<QString>& column(int column) const
    {
        static const QList<QString> none;
        return column >= 0 && size_t(column) < m_columns.size() ? m_columns[size_t(column)] : none;
    }

    // Makes column hold the elements of values, row by row, without copying them: values must have exactly one
    // element per row, and its element 0 and the column's row 0 must both be null (row 0 stays an empty cell).
    // Returns false, changing nothing, when values does not fit.
    bool shareColumn(int column, const QList<QString>& values)
    {
        if (!inside(0, column) || values.size() != m_rows || !values.at(0).isNull() || !at(0, column).isNull())
            return false;
        m_columns[size_t(column)] = values;
        return true;
    }

private:
    bool inside(int row, int column) const
    {
        return row >= 0 && row < m_rows && column >= 0 && size_t(column) < m_columns.size();
    }

    std::vector<QList<QString>> m_columns;
    int m_rows = 0;
};
