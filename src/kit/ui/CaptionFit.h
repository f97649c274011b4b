#pragma once

#include <QFont>
#include <QProxyStyle>

class QRect;

namespace kit {

// The layouts place every control at the size its caption takes in the Mac's system font; the desktop's sans font
// here is wider, so that a caption would reach past its box and be cut. A caption that does not fit the box the
// style gives it (a label's text area, a check box's or a button's label area, a pop-up menu's field, a group box's
// title) is therefore drawn in a smaller pixel size of the control's own font, the largest that fits, never below
// the floor. The control keeps its font and geometry: only the drawing shrinks, at every paint, so a new caption, a
// new font or a new size is fitted the next time the control is drawn.
//
// A pop-up menu narrower than a line of its text is high has no room for a caption: it is a pull-down arrow whose
// items show only in its open menu, and its chosen item is not drawn beside the arrow.
class CaptionFitStyle : public QProxyStyle
{
    Q_OBJECT
public:
    explicit CaptionFitStyle(QStyle* base);

    void drawItemText(QPainter* painter, const QRect& rect, int flags, const QPalette& palette, bool enabled,
                      const QString& text, QPalette::ColorRole textRole = QPalette::NoRole) const override;
    void drawControl(ControlElement element, const QStyleOption* option, QPainter* painter,
                     const QWidget* widget = nullptr) const override;
    QRect subControlRect(ComplexControl control, const QStyleOptionComplex* option, SubControl part,
                         const QWidget* widget = nullptr) const override;
};

// The smallest pixel size a caption shrinks to from one of pixelSize: 70 % of it, and at least 9 px, so that a
// shrunk caption stays readable; a caption that does not fit even so is drawn at the floor.
int captionFloor(int pixelSize);

// Whether a pop-up menu's text field of that width has room for a caption in font.
bool hasCaptionRoom(int fieldWidth, const QFont& font);

// The font text is drawn in inside rect with the alignment and wrapping flags: font itself when the text fits, or
// the same font at the largest smaller pixel size at which it fits (one line: its width; wrapped: its width and its
// height), down to the floor.
QFont fittedCaptionFont(const QFont& font, const QRect& rect, int flags, const QString& text);

// Makes the application's style one that fits captions to their boxes, over the style in use; does nothing when it
// is already one. Every window calls it as it is made.
void fitCaptionsToBoxes();

} // namespace kit
