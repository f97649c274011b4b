#pragma once

#include "kit/ui/Controls.h"

#include <QApplication>
#include <QPainter>
#include <QStyledItemDelegate>

namespace kit {

// Paints the cells of a list control: the stripe on every second row from the
// first, then the owner's background hook over it; then the text, unless the
// owner's text hook drew it. List is Listbox or GridBox: anything with the two
// paint hooks, isStriped() and stripeColor().
template <typename List> class CellDelegate : public QStyledItemDelegate
{
public:
    explicit CellDelegate(List* list) : QStyledItemDelegate(list), m_list(list) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override
    {
        QStyleOptionViewItem opt(option);
        this->initStyleOption(&opt, index);
        const int row = index.row();
        const int column = index.column();
        // The stripe lies under whatever the owner's hook paints; the hook's answer only says whether its
        // background is the whole of it, the selection's highlight left out.
        if (m_list->isStriped() && row % 2 == 0 && !(opt.state & QStyle::State_Selected))
            painter->fillRect(opt.rect, List::stripeColor());
        bool painted = false;
        if (m_list->cellBackgroundPaint)
            painted =
                inCell(painter, opt.rect, [&](Graphics& g) { return m_list->cellBackgroundPaint(g, row, column); });
        opt.backgroundBrush = Qt::NoBrush;
        // A background the owner drew is the whole background, the
        // selection's highlight included.
        if (painted)
            opt.state &= ~QStyle::State_Selected;
        if (m_list->cellTextPaint) {
            const QFontMetrics fm(opt.font);
            const int x = 3;
            const int y = (opt.rect.height() + fm.ascent() - fm.descent()) / 2;
            if (inCell(painter, opt.rect, [&](Graphics& g) { return m_list->cellTextPaint(g, row, column, x, y); }))
                opt.text.clear();
        }
        const QStyle* style = opt.widget ? opt.widget->style() : QApplication::style();
        style->drawControl(QStyle::CE_ItemViewItem, &opt, painter, opt.widget);
    }

protected:
    List* list() const { return m_list; }

private:
    template <typename Fn> static bool inCell(QPainter* painter, const QRect& cell, Fn&& draw)
    {
        painter->save();
        painter->translate(cell.topLeft());
        painter->setClipRect(QRect(QPoint(0, 0), cell.size()));
        Graphics g{*painter, cell.width(), cell.height()};
        const bool done = draw(g);
        painter->restore();
        return done;
    }
    List* m_list;
};

} // namespace kit
