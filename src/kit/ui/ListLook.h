#pragma once

#include <QColor>
#include <QList>
#include <QString>

class QTableView;

namespace kit {

// The pixel width of each of columns columns from the framework's width text
// ("24,*,24": points, "*" or "2*" shares of the rest, "n%" percentages of
// available; columns without an entry share the rest).
QList<int> resolveColumnWidths(const QString& widths, int columns, int available);

// Sizes the first columns columns of a view from the width text, over the
// width its viewport has.
void sizeColumns(QTableView* view, const QString& widths, int columns);

// What both list boxes keep the same way over their own view: every second
// row striped in #F3F6FA when striping is on, and the column widths as the
// framework's width text, applied by the list's own applyColumnWidths().
template <typename List, typename View> class ListLook : public View
{
public:
    using View::View;

    static QColor stripeColor() { return QColor(0xF3, 0xF6, 0xFA); }
    bool isStriped() const { return m_striped; }
    void setStriped(bool on)
    {
        m_striped = on;
        this->viewport()->update();
    }

    QString columnWidths() const { return m_columnWidths; }
    void setColumnWidths(const QString& widths)
    {
        m_columnWidths = widths;
        static_cast<List*>(this)->applyColumnWidths();
    }

protected:
    void sizeColumns(int columns) { kit::sizeColumns(this, m_columnWidths, columns); }

private:
    QString m_columnWidths;
    bool m_striped = false;
};

} // namespace kit
