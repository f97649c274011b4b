/*
 * Implements the behaviour behind the kit's thin Qt widgets: key translation, default and cancel
 * buttons, custom painting, limited text entry, line-ending conversion and a restartable timer.
 * Keys flow from the focused widget upwards: a text field offers them to its handler first, and a
 * Return or Escape nobody uses reaches a filter on the top-level window, which clicks the matching
 * button. Text typed, pasted or dropped into a field runs inside a user-edit bracket that a
 * validator reads through references to the field's own members. The setters that affect painting
 * only store a value and call update(), and paintEvent does the drawing later.
 */
#include "kit/ui/Controls.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include <QApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QFontDatabase>
#include <QHeaderView>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QStyleOptionTabWidgetFrame>
#include <QStyledItemDelegate>
#include <QTextCursor>
#include <QTextDocument>
#include <QValidator>
#include <QVariant>

#include <algorithm>
#include <numeric>

namespace kit {

void setControlIndex(QObject* control, int index)
{
    control->setProperty(kControlIndexProperty, index);
}

int controlIndex(const QObject* control)
{
    const QVariant v = control->property(kControlIndexProperty);
    // An unset property reads as an invalid variant, whose toInt() would be 0, a legitimate index;
    // the validity check keeps the two cases apart.
    return v.isValid() ? v.toInt() : -1;
}

QFont layoutFont(const QString& name, int size, bool bold, bool italic, bool underline)
{
    QFont font = name.compare(QLatin1String("Monaco"), Qt::CaseInsensitive) == 0
                     ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                     : QApplication::font();
    // A size of 0 or less is passed over because Qt refuses such pixel sizes.
    if (size > 0)
        font.setPixelSize(size);
    font.setBold(bold);
    font.setItalic(italic);
    font.setUnderline(underline);
    return font;
}

// The key as the framework's key handlers see it: the typed character, or the
// control character the framework gives the editing and arrow keys.
QString keyText(const QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Backspace:
        return QString(QChar(8));
    case Qt::Key_Tab:
        return QString(QChar(9));
    case Qt::Key_Return:
        return QString(QChar(13));
    case Qt::Key_Enter:
        return QString(QChar(3));
    case Qt::Key_Escape:
        return QString(QChar(27));
    case Qt::Key_Left:
        return QString(QChar(28));
    case Qt::Key_Right:
        return QString(QChar(29));
    case Qt::Key_Up:
        return QString(QChar(30));
    case Qt::Key_Down:
        return QString(QChar(31));
    case Qt::Key_Delete:
        return QString(QChar(127));
    default:
        return event->text();
    }
}

namespace {

// Presses the window's visible, enabled default button on Return or Enter and
// its cancel button on Escape, when the key reaches the window unused.
class DefaultButtonFilter : public QObject
{
public:
    using QObject::QObject;
    // The filter sits on the top-level window, so it sees a key only after the focused widget and
    // the parents in between have ignored it. Returning true ends the key there; returning false
    // leaves it to the window's own handling.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        const auto* key = static_cast<QKeyEvent*>(event);
        // Enter on the numeric keypad carries KeypadModifier, so that one is tolerated; with
        // Shift, Control or another modifier held the key is not a button press.
        if (key->modifiers() & ~Qt::KeypadModifier)
            return false;
        const bool accept = key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter;
        const bool cancel = key->key() == Qt::Key_Escape;
        if (!accept && !cancel)
            return false;
        auto* window = qobject_cast<QWidget*>(watched);
        if (!window)
            return false;
        for (PushButton* b : window->findChildren<PushButton*>()) {
            const bool role = accept ? b->isDefaultButton() : b->isCancelButton();
            // isVisible() is false as soon as a parent is hidden, which is what rules out buttons
            // on a page that is not shown. A window may hold several default buttons this way, and
            // the first usable one found is pressed.
            if (role && b->isVisible() && b->isEnabled()) {
                // Slots of the click may close the window or delete buttons, so the loop is left
                // at once and the list is not touched again.
                b->click();
                return true;
            }
        }
        return false;
    }
};

} // namespace

QRect TabPanel::pageArea() const
{
    QStyleOptionTabWidgetFrame option;
    initStyleOption(&option);
    return style()->subElementRect(QStyle::SE_TabWidgetTabContents, &option, this);
}

// Call this, like setCancelButton, once the button sits in its window: the filter goes on whatever
// window() returns at that moment and does not follow the button to another one.
void PushButton::setDefaultButton(bool on)
{
    m_default = on;
    setDefault(on);
    watchWindow();
}

void PushButton::setCancelButton(bool on)
{
    m_cancel = on;
    watchWindow();
}

void PushButton::watchWindow()
{
    QWidget* top = window();
    const QString name = QStringLiteral("__defaultButtons");
    // The object name marks a window that already has its filter, so several default and cancel
    // buttons share one. The filter is a child of the window and is deleted with it.
    if (!top->findChild<QObject*>(name, Qt::FindDirectChildrenOnly)) {
        auto* filter = new DefaultButtonFilter(top);
        filter->setObjectName(name);
        top->installEventFilter(filter);
    }
}

BevelButton::BevelButton(QWidget* parent) : QPushButton(parent)
{
    setFocusPolicy(Qt::NoFocus);
}

BevelButton::BevelButton(const QString& text, QWidget* parent) : QPushButton(text, parent)
{
    setFocusPolicy(Qt::NoFocus);
}

void BevelButton::setBevel(Bevel bevel)
{
    m_bevel = bevel;
    update();
}

// Draws the whole button without the style's push-button look, so a state that should be visible
// has to be drawn here. A checked button looks the same as one held down.
void BevelButton::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    const bool down = isDown() || isChecked();
    // A one-pixel pen is centred on its path, so the path is moved in by half a pixel. On a button
    // 20 wide it runs from 0.5 to 19.5, and the outline covers pixels 0 and 19 instead of being
    // half cut off.
    const QRectF r = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    qreal radius = 0;
    switch (m_bevel) {
    case Bevel::None:
        radius = 0;
        break;
    case Bevel::Rounded:
        radius = 5;
        break;
    case Bevel::Small:
        radius = 2;
        break;
    case Bevel::Normal:
        radius = 3;
        break;
    case Bevel::Large:
        radius = 4;
        break;
    }
    QLinearGradient fill(r.topLeft(), r.bottomLeft());
    // With the same colour at both stops the None bevel comes out flat; the other bevels shade
    // from light at the top to darker at the bottom.
    if (m_bevel == Bevel::None) {
        fill.setColorAt(0, down ? QColor(0xCF, 0xCF, 0xCF) : QColor(0xF8, 0xF8, 0xF8));
        fill.setColorAt(1, down ? QColor(0xCF, 0xCF, 0xCF) : QColor(0xF8, 0xF8, 0xF8));
    } else {
        fill.setColorAt(0, down ? QColor(0xC4, 0xC4, 0xC4) : QColor(0xFE, 0xFE, 0xFE));
        fill.setColorAt(1, down ? QColor(0xB4, 0xB4, 0xB4) : QColor(0xE8, 0xE8, 0xE8));
    }
    p.setRenderHint(QPainter::Antialiasing, radius > 0);
    p.setPen(QColor(0xA0, 0xA0, 0xA0));
    p.setBrush(fill);
    p.drawRoundedRect(r, radius, radius);
    // The caption is drawn below with NoRole, which makes the style use the painter's current pen,
    // so the enabled or disabled colour must be set here, after the outline is done.
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText));
    p.setFont(font());
    // Through the style, so that a caption wider than the button is fitted to it as every control's is.
    style()->drawItemText(&p, rect(), Qt::AlignCenter, palette(), isEnabled(), text(), QPalette::NoRole);
}

Label::Label(QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
}

Label::Label(const QString& text, QWidget* parent) : QLabel(parent)
{
    setTextFormat(Qt::PlainText);
    setText(text);
}

ImageWell::ImageWell(QWidget* parent) : QLabel(parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFrameShadow(QFrame::Sunken);
    setTextFormat(Qt::PlainText);
}

ImageWell::ImageWell(const QString& text, QWidget* parent) : ImageWell(parent)
{
    setText(text);
}

void ImageWell::dragEnterEvent(QDragEnterEvent* event)
{
    // Files and folders dragged from a file manager arrive as URLs; a drag that carries none is
    // refused.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
    else
        event->ignore();
}

void ImageWell::dropEvent(QDropEvent* event)
{
    // The mime data belongs to the drag and is valid only while the drop is handled, so a receiver
    // must read it during the signal and not keep the pointer or use a queued connection.
    emit dropObject(event->mimeData(), int(event->dropAction()));
    event->acceptProposedAction();
}

void Canvas::paintEvent(QPaintEvent* event)
{
    if (!paintHandler)
        return;
    QPainter p(this);
    // Graphics refers to this local painter, so a handler must not keep it after it returns.
    Graphics g{p, width(), height()};
    const QRegion region = event->region();
    paintHandler(g, QList<QRect>(region.begin(), region.end()));
}

namespace {

// Characters as the user sees them: a character outside the basic plane
// (most emoji) is one character, though it takes two UTF-16 units.
int characterCount(QStringView text)
{
    // The letter "a" followed by an emoji of two units has size 3 and counts as 2. A surrogate
    // without its partner counts as one character, and so does a combining mark.
    int count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++count;
    }
    return count;
}

// The leading part of text holding at most count characters, never splitting
// a surrogate pair.
QStringView firstCharacters(QStringView text, int count)
{
    // A count of 0 or less gives an empty view, and a count beyond the length gives the whole
    // text. The result is a view into the caller's string, which must outlive it.
    qsizetype i = 0;
    for (int n = 0; n < count && i < text.size(); ++n) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate())
            ++i;
        ++i;
    }
    return text.first(i);
}

// Holds an edit of the user's to the field's limit: what was typed, pasted or
// dropped is cut where the text reaches the limit, the text around it is kept.
// Text that shrinks, and text that code sets, always pass.
class LimitValidator : public QValidator
{
public:
    // The limit, the flag and the earlier text are held by reference to the field's members, so a
    // later change of the limit or a new edit is seen without replacing the validator.
    LimitValidator(const int& limit, const bool& userEdit, const QString& before, QObject* parent)
        : QValidator(parent), m_limit(limit), m_userEdit(userEdit), m_before(before)
    {
    }
    // Trims the input in place and accepts it, where a rejection would throw away the whole paste.
    // With limit 5, pasting "XYZ" after the "b" of "abcd" arrives as "abXYZcd" with the cursor at
    // 5. The tail is "cd", the head "ab", and there is room for 5 - 2 - 2 = 1 character, so the
    // text becomes "abXcd" and the cursor 3.
    State validate(QString& input, int& cursor) const override
    {
        if (!m_userEdit || m_limit <= 0)
            return Acceptable;
        const int length = characterCount(input);
        // Code may have set a text beyond the limit. With limit 5 and 8 characters present, a
        // Backspace leaves 7, which must pass or the user could not shorten the text step by step.
        if (length <= m_limit || length <= characterCount(m_before))
            return Acceptable;
        // The edit put new text just before the insertion point; what follows it, and what precedes the new
        // text, is the old text's.
        const qsizetype end = std::clamp<qsizetype>(cursor, 0, input.size());
        const qsizetype suffix = std::min(input.size() - end, m_before.size());
        qsizetype prefix = 0;
        // Stopping short of the suffix keeps a character of the old text from being counted in
        // both head and tail. Typing a second "a" between the two of "aa" gives "aaa" with the
        // cursor at 2: the suffix is 1, so the prefix stops at 1.
        while (prefix < end && prefix < m_before.size() - suffix && input[prefix] == m_before[prefix])
            ++prefix;
        // Two emoji can share their first unit, so the comparison may stop inside a pair; stepping
        // back moves the whole new character into the added part.
        if (prefix > 0 && input[prefix - 1].isHighSurrogate())
            --prefix;
        const QStringView head = QStringView(input).first(prefix);
        const QStringView added = QStringView(input).sliced(prefix, end - prefix);
        const QStringView tail = QStringView(input).sliced(end);
        // Head and tail alone may exceed the limit when code set a longer text; room is then 0 and
        // the insertion is dropped whole.
        const int room = std::max(0, m_limit - characterCount(head) - characterCount(tail));
        const QStringView kept = firstCharacters(added, room);
        // Head, kept and tail are views into input, so the result is built in a string of its own
        // and input is overwritten last.
        QString cut = head.toString();
        cut += kept;
        cut += tail;
        cursor = int(prefix + kept.size());
        input = cut;
        return Acceptable;
    }

private:
    const int& m_limit;
    const bool& m_userEdit;
    const QString& m_before;
};

} // namespace

TextField::TextField(QWidget* parent) : QLineEdit(parent)
{
    setValidator(new LimitValidator(m_limit, m_userEdit, m_textBefore, this));
}

TextField::TextField(const QString& text, QWidget* parent) : TextField(parent)
{
    setText(text);
}

// Marks the changes made inside edit as the user's and notes the text they start from, which the
// validator compares against. The earlier flag is put back rather than cleared, so a nested call
// does not end the outer one's marking.
template <typename Fn> void TextField::asUserEdit(Fn&& edit)
{
    const bool was = m_userEdit;
    m_userEdit = true;
    m_textBefore = text();
    edit();
    m_userEdit = was;
}

// Text already in the field is not cut; the new limit counts from the next user edit.
void TextField::setLimitText(int characters)
{
    m_limit = characters;
}

void TextField::keyPressEvent(QKeyEvent* event)
{
    if (keyDownHandler && keyDownHandler(keyText(event))) {
        // An accepted key stops here, so a Return the handler used does not go on to press the
        // window's default button.
        event->accept();
        return;
    }
    asUserEdit([&] { QLineEdit::keyPressEvent(event); });
}

void TextField::inputMethodEvent(QInputMethodEvent* event)
{
    asUserEdit([&] { QLineEdit::inputMethodEvent(event); });
}

void TextField::dropEvent(QDropEvent* event)
{
    asUserEdit([&] { QLineEdit::dropEvent(event); });
}

void TextField::contextMenuEvent(QContextMenuEvent* event)
{
    // The menu's Paste runs inside this call.
    asUserEdit([&] { QLineEdit::contextMenuEvent(event); });
}

void TextField::focusInEvent(QFocusEvent* event)
{
    // The base class runs first because it may select the text on entry; a slot on gotFocus can
    // then change the selection and have it stay.
    QLineEdit::focusInEvent(event);
    emit gotFocus();
}

void TextField::focusOutEvent(QFocusEvent* event)
{
    QLineEdit::focusOutEvent(event);
    emit lostFocus();
}

QString TextArea::text() const
{
    QString t = toPlainText();
    t.replace(QLatin1Char('\n'), QLatin1Char('\r'));
    return t;
}

namespace {

// The program's carriage-return lines as the area's own line feeds.
QString shownLines(const QString& text)
{
    QString t = text;
    // The pairs must go first: replacing lone carriage returns first would turn "a\r\nb" into two
    // line feeds and show an empty line between a and b.
    t.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    t.replace(QLatin1Char('\r'), QLatin1Char('\n'));
    return t;
}

} // namespace

void TextArea::setText(const QString& text)
{
    setPlainText(shownLines(text));
}

void TextArea::appendText(const QString& text)
{
    appendAtEnd(text, nullptr);
}

void TextArea::appendText(const QString& text, const QTextCharFormat& format)
{
    appendAtEnd(text, &format);
}

void TextArea::appendAtEnd(const QString& text, const QTextCharFormat* format)
{
    // The cursor turns each line feed into a paragraph break of the document's own. Without a format of its own the
    // text takes the format of the text before it.
    const bool undo = document()->isUndoRedoEnabled();
    // Switching undo off also discards the history gathered so far, so after an append the user
    // cannot undo earlier typing either.
    document()->setUndoRedoEnabled(false);
    // A separate cursor inserts the text, so a selection the user has made is not replaced by it.
    // No line break is added: appending "a\r" and then "b" gives two lines, while "a" and then "b"
    // gives "ab".
    QTextCursor end(document());
    end.movePosition(QTextCursor::End);
    if (format)
        end.insertText(shownLines(text), *format);
    else
        end.insertText(shownLines(text));
    document()->setUndoRedoEnabled(undo);
    moveCursor(QTextCursor::End);
}

void TextArea::keyPressEvent(QKeyEvent* event)
{
    const int key = event->key();
    if ((key == Qt::Key_Tab || key == Qt::Key_Backtab) && (event->modifiers() & Qt::ControlModifier)) {
        // Shift with Tab may arrive as Backtab or as Tab with the Shift modifier; both mean
        // backwards.
        const bool back = key == Qt::Key_Backtab || (event->modifiers() & Qt::ShiftModifier);
        // The area's own focusNextPrevChild keeps the focus while it types tabs; the widget's moves it.
        QWidget::focusNextPrevChild(!back);
        event->accept();
        return;
    }
    QPlainTextEdit::keyPressEvent(event);
}

void TextArea::focusInEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusInEvent(event);
    emit gotFocus();
}

void TextArea::focusOutEvent(QFocusEvent* event)
{
    QPlainTextEdit::focusOutEvent(event);
    emit lostFocus();
}

ProgressBar::ProgressBar(QWidget* parent) : QProgressBar(parent)
{
    setRange(0, 100);
    setValue(0);
    setTextVisible(false);
}

ProgressWheel::ProgressWheel(QWidget* parent) : QProgressBar(parent)
{
    // An equal minimum and maximum of 0 is Qt's sign for a busy bar, which moves without showing a
    // value.
    setRange(0, 0);
    setTextVisible(false);
}

Separator::Separator(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::HLine);
    setFrameShadow(QFrame::Sunken);
}

void Separator::resizeEvent(QResizeEvent* event)
{
    QFrame::resizeEvent(event);
    // The shape is chosen again at every resize: 2 wide and 100 high gives a vertical line, and a
    // square counts as horizontal.
    setFrameShape(height() > width() ? QFrame::VLine : QFrame::HLine);
}

Rectangle::Rectangle(QWidget* parent) : QFrame(parent)
{
    setFrameShape(QFrame::NoFrame);
}

void Rectangle::setFillColor(const QColor& color)
{
    m_fill = color;
    update();
}

void Rectangle::setBorderWidth(int width)
{
    m_borderWidth = width;
    update();
}

void Rectangle::setBorderColors(const QColor& topLeft, const QColor& bottomRight)
{
    m_topLeft = topLeft;
    m_bottomRight = bottomRight;
    update();
}

void Rectangle::paintEvent(QPaintEvent*)
{
    QPainter p(this);
    p.fillRect(rect(), m_fill);
    const int b = m_borderWidth;
    if (b <= 0)
        return;
    // The order settles the shared corners: bottom and right are painted last, so the top-right
    // and bottom-left corners take the second colour.
    p.fillRect(0, 0, width(), b, m_topLeft);
    p.fillRect(0, 0, b, height(), m_topLeft);
    p.fillRect(0, height() - b, width(), b, m_bottomRight);
    p.fillRect(width() - b, 0, b, height(), m_bottomRight);
}

Shell::Shell(QObject* parent) : QObject(parent)
{
    connect(&m_terminal, &Terminal::dataAvailable, this, &Shell::dataAvailable);
}

Timer::Timer(QObject* parent) : QObject(parent)
{
    connect(&m_timer, &QTimer::timeout, this, &Timer::fire);
}

void Timer::setMode(int mode)
{
    m_mode = mode;
    reset();
}

void Timer::setPeriod(int ms)
{
    m_timer.setInterval(ms);
    reset();
}

// Starts the waiting period afresh, or leaves the timer stopped in mode 0. The mode and period
// setters end here, so setting even the same value again restarts a running period. Any mode other
// than 0 and 1 repeats.
void Timer::reset()
{
    m_timer.stop();
    if (m_mode == 0)
        return;
    m_timer.setSingleShot(m_mode == 1);
    m_timer.start();
}

void Timer::fire()
{
    // A single shot switches itself off before the signal, so a slot sees mode 0 and may set mode
    // 1 again to re-arm the timer without having that overwritten.
    if (m_mode == 1)
        m_mode = 0;
    emit action();
}

} // namespace kit
