#pragma once

#include <QList>
#include <QString>

// A two-dimensional array of strings with the elements 0 to lastRow by 0 to lastColumn, as the grid model keeps
// its cells. Reading outside the array gives an empty string; writing outside it does nothing.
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
        QList<QString> cells(qsizetype(rows) * cols);
        for (int r = 0; r < qMin(rows, m_rows); ++r)
            for (int c = 0; c < qMin(cols, m_cols); ++c)
                cells[qsizetype(r) * cols + c] = std::move(m_cells[qsizetype(r) * m_cols + c]);
        m_cells = std::move(cells);
        m_rows = rows;
        m_cols = cols;
    }

    // The highest index of a dimension (1 rows, 2 columns), -1 when it has no element.
    int ubound(int dimension) const { return (dimension == 1 ? m_rows : m_cols) - 1; }

    QString at(int row, int column) const
    {
        return inside(row, column) ? m_cells[qsizetype(row) * m_cols + column] : QString();
    }
    void set(int row, int column, const QString& text)
    {
        if (inside(row, column))
            m_cells[qsizetype(row) * m_cols + column] = text;
    }

private:
    bool inside(int row, int column) const { return row >= 0 && row < m_rows && column >= 0 && column < m_cols; }

    QList<QString> m_cells;
    int m_rows = 0;
    int m_cols = 0;
};
