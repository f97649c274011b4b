#pragma once

// What a widget draws as text, seen by painting the widget onto a device that records every run of text: the text,
// the font it was drawn in, where it lies and what of the widget the painter could still draw into at that moment.
// A caption is cut when a run reaches past the widget or past the clip the control drew it under (a label's text
// box, the widget's edge), which a picture on screen shows as letters sliced off.

#include <QAbstractButton>
#include <QComboBox>
#include <QFontInfo>
#include <QGroupBox>
#include <QLabel>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QTextItem>
#include <QWidget>

#include <memory>

namespace drawntext {

struct Run
{
    QString text;
    QFont font;
    QRectF box;  // the run's advance and its ascent and descent, in the widget's coordinates
    QRectF clip; // where the painter could draw when the run was drawn, in the widget's coordinates
};

class RecordingEngine : public QPaintEngine
{
public:
    RecordingEngine() : QPaintEngine(QPaintEngine::AllFeatures) {}
    bool begin(QPaintDevice*) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState&) override {}
    void drawPixmap(const QRectF&, const QPixmap&, const QRectF&) override {}
    void drawPolygon(const QPointF*, int, PolygonDrawMode) override {}
    void drawPath(const QPainterPath&) override {}
    Type type() const override { return QPaintEngine::User; }
    void drawTextItem(const QPointF& p, const QTextItem& item) override
    {
        const QTransform matrix = state->transform();
        const QRectF box(p.x(), p.y() - item.ascent(), item.width(), item.ascent() + item.descent());
        QRectF clip(-1e6, -1e6, 2e6, 2e6);
        if (QPainter* painter = state->painter(); painter && painter->hasClipping())
            clip = painter->clipBoundingRect();
        runs.append({item.text(), item.font(), matrix.mapRect(box), matrix.mapRect(clip)});
    }
    QList<Run> runs;
};

class RecordingDevice : public QPaintDevice
{
public:
    explicit RecordingDevice(QSize size) : m_size(size) {}
    QPaintEngine* paintEngine() const override { return &m_engine; }
    QList<Run> runs() const { return m_engine.runs; }

protected:
    int metric(PaintDeviceMetric m) const override
    {
        switch (m) {
        case PdmWidth:
            return m_size.width();
        case PdmHeight:
            return m_size.height();
        case PdmWidthMM:
            return m_size.width() * 254 / 960;
        case PdmHeightMM:
            return m_size.height() * 254 / 960;
        case PdmNumColors:
            return INT_MAX;
        case PdmDepth:
            return 32;
        case PdmDpiX:
        case PdmDpiY:
        case PdmPhysicalDpiX:
        case PdmPhysicalDpiY:
            return 96;
        case PdmDevicePixelRatio:
            return 1;
        case PdmDevicePixelRatioScaled:
            return int(QPaintDevice::devicePixelRatioFScale());
        }
        return 0;
    }

private:
    QSize m_size;
    mutable RecordingEngine m_engine;
};

// The runs of text the widget draws itself, its children left out.
inline QList<Run> runsOf(QWidget* widget)
{
    RecordingDevice device(widget->size());
    widget->render(&device, QPoint(), QRegion(), QWidget::RenderFlags());
    return device.runs();
}

// Why the widget's text is not all seen, or empty when every run lies within the widget and its clip. A run may
// lie a pixel outside, where the font's own bearing reaches.
inline QString cutRuns(QWidget* widget)
{
    const QRectF inside = QRectF(QPointF(0, 0), QSizeF(widget->size())).adjusted(-1, -1, 1, 1);
    QStringList cut;
    for (const Run& run : runsOf(widget)) {
        const QRectF room = run.clip.adjusted(-1, -1, 1, 1) & inside;
        if (run.text.trimmed().isEmpty())
            continue;
        const bool across = run.box.left() < room.left() || run.box.right() > room.right();
        // A line's box holds the font's leading above and below the letters: a fifth of it may lie outside.
        const qreal slack = run.box.height() / 5;
        const bool down = run.box.top() + slack < room.top() || run.box.bottom() - slack > room.bottom();
        if (across || down)
            cut << QStringLiteral("\"%1\" (%2 px wide at %3, room %4..%5%6)")
                       .arg(run.text)
                       .arg(run.box.width(), 0, 'f', 0)
                       .arg(run.box.left(), 0, 'f', 0)
                       .arg(room.left(), 0, 'f', 0)
                       .arg(room.right(), 0, 'f', 0)
                       .arg(down ? QStringLiteral(", outside its box in height") : QString());
    }
    return cut.join(QStringLiteral("; "));
}

// The caption a control shows: a label's text, a button's, the pop-up menu's chosen item, a group box's title; empty
// for any other widget.
inline QString captionOf(QWidget* widget)
{
    if (auto* label = qobject_cast<QLabel*>(widget))
        return label->pixmap().isNull() ? label->text() : QString();
    if (auto* button = qobject_cast<QAbstractButton*>(widget))
        return button->text();
    if (auto* menu = qobject_cast<QComboBox*>(widget))
        return menu->isEditable() ? QString() : menu->currentText();
    if (auto* group = qobject_cast<QGroupBox*>(widget))
        return group->title();
    return QString();
}

// The letters of a caption, without spaces and the mnemonic marker, to compare what is drawn with what is meant.
inline QString lettersOf(const QString& text)
{
    QString letters;
    for (QChar c : text) {
        if (!c.isSpace() && c != QLatin1Char('&'))
            letters += c;
    }
    return letters;
}

// Why the widget's caption is not seen whole: runs cut off, or letters never drawn (a wrapped line that fell below
// the box, an ellipsis in place of the end); empty when the caption is seen whole.
inline QString captionProblem(QWidget* widget)
{
    const QString caption = captionOf(widget);
    if (lettersOf(caption).isEmpty())
        return QString();
    QString problem = cutRuns(widget);
    QString drawn;
    for (const Run& run : runsOf(widget))
        drawn += run.text;
    if (!lettersOf(drawn).contains(lettersOf(caption))) {
        if (!problem.isEmpty())
            problem += QStringLiteral("; ");
        problem += QStringLiteral("shows \"%1\" of \"%2\"").arg(drawn.simplified(), caption.simplified());
    }
    return problem;
}

// The pixel sizes the widget draws its text in.
inline QList<int> drawnSizes(QWidget* widget)
{
    QList<int> sizes;
    for (const Run& run : runsOf(widget)) {
        if (!run.text.trimmed().isEmpty())
            sizes << QFontInfo(run.font).pixelSize();
    }
    return sizes;
}

} // namespace drawntext
