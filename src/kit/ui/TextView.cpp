/*
 * Shows a long text by laying out only the lines in view. Setting or appending text brings its
 * line ends to a lone CR and records where every 64th line starts; the line lookups begin at those
 * records and walk CR by CR. Painting, hit testing and the scroll range all measure lines through
 * layoutLine, so they agree on where a line wraps. The selection is a pair of offsets into m_text,
 * anchor and cursor, in either order. After the text changes, the index must be brought up to date
 * before updateScrollBar, which reads the line count.
 */
#include "kit/ui/TextView.h"

#include "kit/LogTextWalk.h"

#include <QApplication>
#include <QClipboard>
#include <QContextMenuEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QTextBoundaryFinder>
#include <QTextLayout>

#include <algorithm>
#include <cstring>

namespace kit {

namespace {

// The blank around the text, as the text area leaves it.
constexpr int Margin = 4;

// Every line end a CR; a text without a line feed is taken as it is, sharing its memory.
LogText withCrLineEnds(const LogText& text)
{
    if (text.indexOf(u'\n') < 0)
        return text;
    if (text.isLatin1()) {
        QByteArray t = text.latin1().toByteArray();
        // CR LF goes first: were the lone LF replaced first, "a\r\nb" would become "a\r\rb" and
        // gain an empty line.
        t.replace("\r\n", "\r");
        t.replace('\n', '\r');
        return LogText::fromLatin1(t);
    }
    QString t = text.toString();
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\r"));
    t.replace(u'\n', u'\r');
    return LogText(t);
}

} // namespace

TextView::TextView(QWidget* parent) : QAbstractScrollArea(parent)
{
    setFocusPolicy(Qt::StrongFocus);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setBackgroundRole(QPalette::Base);
    m_blockStarts.push_back(0);
}

TextView::~TextView() = default;

void TextView::setText(const QString& text)
{
    setText(text.isEmpty() ? LogText() : LogText(text));
}

void TextView::setText(const LogText& text)
{
    clearLines();
    m_text = text;
    // The walk adds line starts as it goes. When it returns false, the text is converted and the
    // starts added so far are dropped, since they belong to the unconverted text.
    if (!m_text.forEachLineEnd(0, [this](qsizetype k) { addLineStart(k + 1); })) {
        m_text = withCrLineEnds(text);
        clearLines();
        indexLines(0);
    }
    m_anchor = m_cursor = 0;
    m_unit = Unit::Character;
    updateScrollBar();
    // The range is set before the value, because a scroll bar clamps its value to the range it has
    // at that moment.
    verticalScrollBar()->setValue(0);
    viewport()->update();
}

void TextView::appendText(const QString& text)
{
    QString added = withCrLineEnds(LogText(text)).toString();
    // A CR at the end and a LF at the start of what is added are one line end.
    if (m_text.endsWith(QChar(u'\r')) && text.startsWith(u'\n'))
        added.remove(0, 1);
    // Only line ends from the old size on are counted, so the entries already in the index stay as
    // they are. A CR that ended the old text has already opened the line that the added text
    // continues.
    const qsizetype from = m_text.size();
    m_text += added;
    indexLines(from);
    updateScrollBar();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void TextView::moveToEnd()
{
    m_anchor = m_cursor = m_text.size();
    verticalScrollBar()->setValue(verticalScrollBar()->maximum());
    viewport()->update();
}

void TextView::clearLines()
{
    m_blockStarts.assign(1, 0);
    m_lineCount = 1;
}

void TextView::addLineStart(qsizetype start)
{
    if (m_lineCount % LinesPerBlock == 0)
        m_blockStarts.push_back(start);
    ++m_lineCount;
}

void TextView::indexLines(qsizetype from)
{
    m_text.forEachLineEnd(from, [this](qsizetype k) { addLineStart(k + 1); });
}

qsizetype TextView::lineStart(int n) const
{
    qsizetype start = m_blockStarts[std::size_t(n / LinesPerBlock)];
    for (int k = n % LinesPerBlock; k > 0; --k)
        start = m_text.indexOf(u'\r', start) + 1;
    return start;
}

qsizetype TextView::lineEnd(int n, qsizetype start) const
{
    return n + 1 < lineCount() ? m_text.indexOf(u'\r', start) : m_text.size();
}

int TextView::lineAt(qsizetype offset) const
{
    // The last index block that starts at or before offset, then line by line within it.
    const auto block = std::upper_bound(m_blockStarts.begin(), m_blockStarts.end(), offset) - m_blockStarts.begin() - 1;
    int n = int(block) * LinesPerBlock;
    qsizetype start = m_blockStarts[std::size_t(block)];
    while (n + 1 < lineCount()) {
        const qsizetype end = m_text.indexOf(u'\r', start);
        if (offset <= end)
            break;
        start = end + 1;
        ++n;
    }
    return n;
}

std::pair<qsizetype, qsizetype> TextView::unitAt(qsizetype offset, Unit unit) const
{
    if (unit == Unit::Character)
        return {offset, offset};
    const int n = lineAt(offset);
    const qsizetype start = lineStart(n);
    const qsizetype end = lineEnd(n, start);
    if (unit == Unit::Line)
        return {start, n + 1 < lineCount() ? end + 1 : end};
    const QString text = m_text.mid(start, end - start);
    // An empty line has no character to look at; the clamp below would give position -1.
    if (text.isEmpty())
        return {start, start};
    // The character clicked (past the end of the line, its last one), and the word boundaries on either side of it.
    const qsizetype at = qMin(offset - start, text.size() - 1);
    QTextBoundaryFinder words(QTextBoundaryFinder::Word, text);
    words.setPosition(at);
    const qsizetype from = words.isAtBoundary() ? at : words.toPreviousBoundary();
    // toPreviousBoundary may have moved the finder, so it is set back before looking forward. In
    // "foo bar", offset 5 gives 4 going back and 7 going forward, which selects "bar".
    words.setPosition(at);
    const qsizetype to = words.toNextBoundary();
    return {start + qMax<qsizetype>(from, 0), start + (to < 0 ? text.size() : to)};
}

void TextView::selectUnitAt(qsizetype offset, Unit unit)
{
    m_unit = unit;
    m_clicked = unitAt(offset, unit);
    m_anchor = m_clicked.first;
    m_cursor = m_clicked.second;
    viewport()->update();
}

QString TextView::line(int n) const
{
    if (n < 0 || n >= lineCount())
        return {};
    const qsizetype start = lineStart(n);
    return m_text.mid(start, lineEnd(n, start) - start);
}

int TextView::firstVisibleLine() const
{
    return verticalScrollBar()->value();
}

// The rows of a wrapped line are stacked from 0, so their positions are relative to the top of the
// line, and callers add the line's own y.
qreal TextView::layoutLine(QTextLayout& layout, int n) const
{
    layout.setText(line(n));
    layout.setFont(font());
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.setCacheEnabled(true);
    // A view narrower than its margins still gets a width of 1, so that rows can be made.
    const qreal width = qMax(1, viewport()->width() - 2 * Margin);
    qreal height = 0;
    layout.beginLayout();
    for (QTextLine l = layout.createLine(); l.isValid(); l = layout.createLine()) {
        l.setLineWidth(width);
        l.setPosition(QPointF(0, height));
        height += l.height();
    }
    layout.endLayout();
    // At least one font height is returned, so a caller adding up heights moves down with each
    // line.
    return qMax<qreal>(height, fontMetrics().height());
}

// With a view 108 high the room is 100. If 50 lines are each 20 high, five fit, top stops at 45
// and the range is 0 to 45. A text that fits whole gives 0 to 0, which hides the bar.
void TextView::updateScrollBar()
{
    // The last top line that still fills the view: walk up from the end, laying out only what fits on screen.
    const qreal room = viewport()->height() - 2 * Margin;
    qreal used = 0;
    int top = lineCount();
    while (top > 0) {
        QTextLayout layout;
        const qreal h = layoutLine(layout, top - 1);
        if (used + h > room)
            break;
        used += h;
        --top;
    }
    QScrollBar* bar = verticalScrollBar();
    // When the last line alone is higher than the room, top is still lineCount(); the limit keeps
    // that line reachable as the top one.
    bar->setRange(0, qMin(top, lineCount() - 1));
    bar->setSingleStep(1);
    bar->setPageStep(qMax(1, int(room / qMax(1, fontMetrics().height()))));
}

void TextView::paintEvent(QPaintEvent*)
{
    QPainter painter(viewport());
    const qsizetype from = qMin(m_anchor, m_cursor);
    const qsizetype to = qMax(m_anchor, m_cursor);
    QTextCharFormat selected;
    selected.setBackground(palette().brush(QPalette::Highlight));
    selected.setForeground(palette().brush(QPalette::HighlightedText));
    painter.setPen(palette().color(QPalette::Text));
    qreal y = Margin;
    for (int n = firstVisibleLine(); n < lineCount() && y < viewport()->height(); ++n) {
        QTextLayout layout;
        const qreal h = layoutLine(layout, n);
        QList<QTextLayout::FormatRange> selections;
        const qsizetype start = lineStart(n);
        const qsizetype end = lineEnd(n, start);
        // Offsets are cut to the line and made relative to it: for a line from 10 to 15 and a
        // selection from 12 to 20, a is 2 and b is 5. A selection touching only the line end
        // leaves nothing to highlight.
        if (from < to && from <= end && to > start) {
            const qsizetype a = qMax(from, start) - start;
            const qsizetype b = qMin(to, end) - start;
            if (b > a)
                selections.append({int(a), int(b - a), selected});
        }
        layout.draw(&painter, QPointF(Margin, y), selections);
        y += h;
    }
}

// Walks down from the top line with the same heights and margin as paintEvent, so a point maps to
// the text drawn there. Points above the margin give the start of the top line.
qsizetype TextView::offsetAt(const QPoint& point) const
{
    if (point.y() < Margin)
        return lineStart(firstVisibleLine());
    qreal y = Margin;
    for (int n = firstVisibleLine(); n < lineCount(); ++n) {
        QTextLayout layout;
        const qreal h = layoutLine(layout, n);
        // The last line takes the points below it too, and its last row likewise, so x decides the
        // position there.
        if (point.y() < y + h || n + 1 == lineCount()) {
            const qsizetype start = lineStart(n);
            for (int k = 0; k < layout.lineCount(); ++k) {
                const QTextLine l = layout.lineAt(k);
                if (point.y() < y + l.y() + l.height() || k + 1 == layout.lineCount())
                    return start + l.xToCursor(point.x() - Margin);
            }
            return start;
        }
        y += h;
    }
    return m_text.size();
}

QString TextView::selectedText() const
{
    const qsizetype from = qMin(m_anchor, m_cursor);
    QString t = m_text.mid(from, qMax(m_anchor, m_cursor) - from);
    t.replace(u'\r', u'\n');
    return t;
}

void TextView::selectAll()
{
    m_anchor = 0;
    m_cursor = m_text.size();
    viewport()->update();
}

void TextView::copy() const
{
    // With nothing selected the clipboard keeps what it has.
    if (hasSelection())
        QApplication::clipboard()->setText(selectedText());
}

void TextView::resizeEvent(QResizeEvent* event)
{
    QAbstractScrollArea::resizeEvent(event);
    // A new width wraps lines differently and a new height fits another number of them, so the
    // range is worked out again.
    updateScrollBar();
}

void TextView::changeEvent(QEvent* event)
{
    QAbstractScrollArea::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        updateScrollBar();
}

void TextView::scrollContentsBy(int, int)
{
    // The bar counts lines, not pixels, so the distances passed in cannot shift the picture and
    // the view is redrawn.
    viewport()->update();
}

void TextView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    const QPoint at = event->position().toPoint();
    const bool third = m_doubleClicked &&
                       event->timestamp() - m_doubleClickTime < quint64(QApplication::doubleClickInterval()) &&
                       (at - m_doubleClickPoint).manhattanLength() < QApplication::startDragDistance();
    // The mark is cleared at each left press, so only the press right after a double-click can
    // select a line.
    m_doubleClicked = false;
    if (third) {
        selectUnitAt(offsetAt(at), Unit::Line);
        return;
    }
    m_unit = Unit::Character;
    m_cursor = offsetAt(at);
    // With Shift the anchor stays, and the selection runs from there to the click.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_anchor = m_cursor;
    viewport()->update();
}

void TextView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton)
        return;
    m_doubleClicked = true;
    m_doubleClickTime = event->timestamp();
    m_doubleClickPoint = event->position().toPoint();
    selectUnitAt(offsetAt(m_doubleClickPoint), Unit::Word);
}

void TextView::mouseMoveEvent(QMouseEvent* event)
{
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Dragging past the top or the bottom scrolls a line at a time.
    const int y = event->position().toPoint().y();
    // Scrolling comes before offsetAt, which measures from the line now at the top.
    if (y < 0)
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepSub);
    else if (y > viewport()->height())
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderSingleStepAdd);
    // After a double or a third click the selection grows by whole words or lines, the one first selected kept.
    const qsizetype at = offsetAt(event->position().toPoint());
    // With the word from 10 to 15 clicked, dragging to one from 4 to 8 puts the anchor at 15 and
    // the cursor at 4; dragging to one from 20 to 23 puts them at 10 and 23. The clicked word is
    // inside both.
    const auto [from, to] = unitAt(at, m_unit);
    if (m_unit == Unit::Character) {
        m_cursor = at;
    } else if (from < m_clicked.first) {
        m_anchor = m_clicked.second;
        m_cursor = from;
    } else {
        m_anchor = m_clicked.first;
        m_cursor = qMax(to, m_clicked.second);
    }
    viewport()->update();
}

void TextView::mouseReleaseEvent(QMouseEvent* event)
{
    event->setAccepted(event->button() == Qt::LeftButton);
}

// The scrolling keys move only the bar; anchor and cursor stay where they are. Keys not handled
// here go to the base class.
void TextView::keyPressEvent(QKeyEvent* event)
{
    if (event == QKeySequence::Copy) {
        copy();
    } else if (event == QKeySequence::SelectAll) {
        selectAll();
    } else if (event == QKeySequence::MoveToStartOfDocument ||
               (event->key() == Qt::Key_Home && event->modifiers() == Qt::NoModifier)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMinimum);
    } else if (event == QKeySequence::MoveToEndOfDocument ||
               (event->key() == Qt::Key_End && event->modifiers() == Qt::NoModifier)) {
        verticalScrollBar()->triggerAction(QAbstractSlider::SliderToMaximum);
    } else if (event->key() == Qt::Key_Space && (event->modifiers() & ~Qt::ShiftModifier) == Qt::NoModifier) {
        verticalScrollBar()->triggerAction(event->modifiers() & Qt::ShiftModifier ? QAbstractSlider::SliderPageStepSub
                                                                                  : QAbstractSlider::SliderPageStepAdd);
    } else {
        QAbstractScrollArea::keyPressEvent(event);
    }
}

void TextView::contextMenuEvent(QContextMenuEvent* event)
{
    QMenu menu(this);
    QAction* copyItem = menu.addAction(tr("Copy"), this, [this] { copy(); });
    copyItem->setEnabled(hasSelection());
    menu.addAction(tr("Select All"), this, [this] { selectAll(); });
    menu.exec(event->globalPos());
}

} // namespace kit
