#pragma once

#include "kit/LogText.h"

#include <QAbstractScrollArea>
#include <QPoint>
#include <QString>
#include <QStringView>

#include <utility>
#include <vector>

class QTextLayout;

namespace kit {

// A read-only text area for long reports and logs. It keeps its text as one string beside a sparse index of where
// its lines start, and lays out only the lines on screen, so that showing a text of a million lines costs about what
// finding its line ends costs, and hardly any memory beyond the text itself (which it shares with the caller's
// string or log). A log kept as Latin-1 is shown from its bytes, never widened whole to UTF-16.
// Lines wrap at the view's width; the vertical scroll bar moves by whole lines.
//
// Its text behaves as the text area's: CR, LF and CR LF all end a line, and the text comes back with every line end
// a CR. The text can be selected with the mouse or with Select All, and copied (with LF line ends); as in a read-only
// text area, a double-click selects a word, a third click the whole line, Home and End scroll to the top and the
// bottom, and Space (Shift+Space) pages down (up).
class TextView : public QAbstractScrollArea
{
    Q_OBJECT
public:
    explicit TextView(QWidget* parent = nullptr);
    ~TextView() override;

    QString text() const { return m_text.toString(); }
    // The number of characters of text(), without making it.
    qsizetype textSize() const { return m_text.size(); }
    // Shows text from its first line, with nothing selected. A string is shown as it is, sharing its memory; an
    // empty one starts the view's own text, which keeps one byte a character while what is appended is Latin-1.
    void setText(const QString& text);
    void setText(const LogText& text);
    // Adds text at the end and scrolls to it; what is selected stays selected.
    void appendText(const QString& text);
    // Puts the insertion point after the last character, with nothing selected, and scrolls to the end.
    void moveToEnd();
    bool isReadOnly() const { return true; }

    int lineCount() const { return m_lineCount; }
    // Line n without its line end, from 0.
    QString line(int n) const;
    // The line shown at the top.
    int firstVisibleLine() const;
    // The offset in text() of the character under a point of the viewport (the end of the text below the last line).
    qsizetype offsetAt(const QPoint& point) const;

    QString selectedText() const;
    bool hasSelection() const { return m_anchor != m_cursor; }
    void selectAll();
    void copy() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    // Counts the lines that begin after offset from, and keeps the start of every LinesPerBlock-th line.
    void indexLines(qsizetype from);
    void clearLines();
    void addLineStart(qsizetype start);
    // Where line n starts: from the start of its block, line end by line end.
    qsizetype lineStart(int n) const;
    // Where line n ends (its line end, or the end of the text), given where it starts.
    qsizetype lineEnd(int n, qsizetype start) const;
    // Lays line n out at the viewport's width; returns its height.
    qreal layoutLine(QTextLayout& layout, int n) const;
    void updateScrollBar();
    // What a click selects: a character position; the word (or the blanks or the sign between two words) in which
    // the character at offset lies; or its line with the line end.
    enum class Unit { Character, Word, Line };
    std::pair<qsizetype, qsizetype> unitAt(qsizetype offset, Unit unit) const;
    // Selects the unit at offset, and notes it for a drag that follows.
    void selectUnitAt(qsizetype offset, Unit unit);
    // The line in which the character at offset lies.
    int lineAt(qsizetype offset) const;

    // The index keeps one line start in LinesPerBlock: a log of millions of lines needs a few hundred kilobytes of
    // it instead of eight bytes a line, and a line is found from its block's start within a few thousand units.
    static constexpr int LinesPerBlock = 64;
    LogText m_text;
    std::vector<qsizetype> m_blockStarts;
    int m_lineCount = 1;
    qsizetype m_anchor = 0;
    qsizetype m_cursor = 0;
    // When (the event's time) and where the last double-click was: a press there within the double-click time is a
    // third click.
    bool m_doubleClicked = false;
    quint64 m_doubleClickTime = 0;
    QPoint m_doubleClickPoint;
    // The unit the last click selected: a drag from there extends the selection by whole units.
    Unit m_unit = Unit::Character;
    std::pair<qsizetype, qsizetype> m_clicked;
};

} // namespace kit
