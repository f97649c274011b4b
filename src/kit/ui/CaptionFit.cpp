#include "kit/ui/CaptionFit.h"

#include <QApplication>
#include <QFontInfo>
#include <QFontMetrics>
#include <QFontMetricsF>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

namespace kit {

namespace {

bool fits(const QFont& font, const QRect& rect, int flags, const QString& text)
{
    // In fractions of a pixel, as the text is laid out when drawn.
    const QRectF need = QFontMetricsF(font).boundingRect(QRectF(rect), flags, text);
    if (need.width() > rect.width())
        return false;
    return !(flags & Qt::TextWordWrap) || need.height() <= rect.height();
}

} // namespace

int captionFloor(int pixelSize)
{
    return std::max(9, (pixelSize * 7 + 9) / 10);
}

bool hasCaptionRoom(int fieldWidth, const QFont& font)
{
    return fieldWidth >= QFontMetrics(font).height();
}

QFont fittedCaptionFont(const QFont& font, const QRect& rect, int flags, const QString& text)
{
    if (text.isEmpty() || rect.width() <= 0 || fits(font, rect, flags, text))
        return font;
    const int size = QFontInfo(font).pixelSize();
    QFont smaller = font;
    for (int px = size - 1; px >= captionFloor(size); --px) {
        smaller.setPixelSize(px);
        if (fits(smaller, rect, flags, text))
            return smaller;
    }
    return size > captionFloor(size) ? smaller : font;
}

CaptionFitStyle::CaptionFitStyle(QStyle* base) : QProxyStyle(base) {}

void CaptionFitStyle::drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette,
                                   bool enabled, const QString& text, QPalette::ColorRole textRole) const
{
    const QFont font = painter->font();
    const QFont fitted = fittedCaptionFont(font, rect, flags, text);
    if (fitted == font) {
        QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
        return;
    }
    painter->save();
    painter->setFont(fitted);
    QProxyStyle::drawItemText(painter, rect, flags, palette, enabled, text, textRole);
    painter->restore();
}

void CaptionFitStyle::drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                                  const QWidget* widget) const
{
    if (element == CE_ComboBoxLabel) {
        if (const auto* menu = qstyleoption_cast<const QStyleOptionComboBox*>(option); menu && !menu->editable) {
            const QRect field = subControlRect(CC_ComboBox, menu, SC_ComboBoxEditField, widget);
            if (!hasCaptionRoom(field.width(), painter->font()))
                return;
        }
    }
    QProxyStyle::drawControl(element, option, painter, widget);
}

QRect CaptionFitStyle::subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                                      const QWidget* widget) const
{
    QRect r = QProxyStyle::subControlRect(control, option, part, widget);
    // A group box's title is given the room its text needs; it has no more than the box is wide, so that a long
    // title is fitted to the box instead of running past its edge.
    if (control == CC_GroupBox && part == SC_GroupBoxLabel && option)
        r = r.intersected(option->rect);
    return r;
}

void fitCaptionsToBoxes()
{
    if (qobject_cast<CaptionFitStyle*>(QApplication::style()))
        return;
    // The application deletes the style it replaces, so the proxy draws over a style of its own of the same kind.
    QStyle* base = QStyleFactory::create(QApplication::style()->name());
    QApplication::setStyle(new CaptionFitStyle(base));
}

} // namespace kit
