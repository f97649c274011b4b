#pragma once

#include "kit/Terminal.h"
#include "kit/ui/TextView.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

#include <functional>

class QKeyEvent;
class QPainter;

namespace kit {

// The framework's control classes. Each is a thin Qt widget that a window
// finds by its name (objectName) and, for the members of a control array, by
// the index kept in the "controlIndex" property.
inline constexpr const char* kControlIndexProperty = "controlIndex";

void setControlIndex(QObject* control, int index);
int controlIndex(const QObject* control); // -1 when the control is no array member

// The key as the framework's key handlers see it: the typed character, or the
// control character it gives the editing and arrow keys.
QString keyText(const QKeyEvent* event);

// The font a layout names: "System", "SmallSystem", "Geneva" and the empty
// name are the desktop's default sans font, "Monaco" the system's fixed-width
// font. A size above 0 is in the layout's points, which are screen pixels (the
// unit of every position too); 0 keeps the default size.
QFont layoutFont(const QString& name, int size, bool bold = false, bool italic = false, bool underline = false);

// A drawing surface handed to a paint handler: the painter's origin is the
// top-left corner of the area and its clip the area.
struct Graphics
{
    QPainter& painter;
    int width;
    int height;
};

class PagePanel : public QStackedWidget
{
    Q_OBJECT
public:
    using QStackedWidget::QStackedWidget;
    int value() const { return currentIndex(); }
    void setValue(int page) { setCurrentIndex(page); }
};

class TabPanel : public QTabWidget
{
    Q_OBJECT
public:
    using QTabWidget::QTabWidget;
    int value() const { return currentIndex(); }
    void setValue(int tab) { setCurrentIndex(tab); }
    // Where the pages lie inside the panel at its current size, as the panel
    // lays them out once it is shown; known before that, so that controls on
    // a page can be placed while the page is hidden.
    QRect pageArea() const;
};

// A push button. At most one visible, enabled default button of a window
// answers Return (and Enter) typed anywhere in the window that does not use
// the key itself; a button on a page or tab that is not shown never does. The
// cancel button answers Escape in the same way.
class PushButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
    bool isDefaultButton() const { return m_default; }
    void setDefaultButton(bool on);
    bool isCancelButton() const { return m_cancel; }
    void setCancelButton(bool on);

private:
    void watchWindow();
    bool m_default = false;
    bool m_cancel = false;
};

// A button drawn in one of the framework's bevel styles. It never takes the
// keyboard focus.
class BevelButton : public QPushButton
{
    Q_OBJECT
public:
    enum class Bevel { Small, Normal, Large, Rounded, None };
    explicit BevelButton(QWidget* parent = nullptr);
    explicit BevelButton(const QString& text, QWidget* parent = nullptr);
    Bevel bevel() const { return m_bevel; }
    void setBevel(Bevel bevel);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Bevel m_bevel = Bevel::Small;
};

class GroupBox : public QGroupBox
{
    Q_OBJECT
public:
    using QGroupBox::QGroupBox;
};

class RadioButton : public QRadioButton
{
    Q_OBJECT
public:
    using QRadioButton::QRadioButton;
};

class CheckBox : public QCheckBox
{
    Q_OBJECT
public:
    using QCheckBox::QCheckBox;
    bool value() const { return isChecked(); }
    void setValue(bool on) { setChecked(on); }
};

// A label shows its text as plain text, never as markup, so that a formula
// such as "<b1>" reads as typed.
class Label : public QLabel
{
    Q_OBJECT
public:
    explicit Label(QWidget* parent = nullptr);
    explicit Label(const QString& text, QWidget* parent = nullptr);
};

// A framed well that accepts dropped files and folders once asked to.
class ImageWell : public QLabel
{
    Q_OBJECT
public:
    explicit ImageWell(QWidget* parent = nullptr);
    explicit ImageWell(const QString& text, QWidget* parent = nullptr);
    void acceptFileDrop() { setAcceptDrops(true); }

signals:
    void dropObject(const QMimeData* item, int action);

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;
};

// A surface whose drawing is left to its owner's paint handler.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
    std::function<void(Graphics& g, const QList<QRect>& areas)> paintHandler;

protected:
    void paintEvent(QPaintEvent* event) override;
};

class PopupMenu : public QComboBox
{
    Q_OBJECT
public:
    using QComboBox::QComboBox;
    int listIndex() const { return currentIndex(); }
    void setListIndex(int row) { setCurrentIndex(row); }
    void addRow(const QString& text) { addItem(text); }
};

// A one-line text field. Its character limit holds for what the user types
// or pastes, not for text that code sets; it counts characters, not UTF-16
// units, and a paste that would pass it is cut at the limit.
class TextField : public QLineEdit
{
    Q_OBJECT
public:
    explicit TextField(QWidget* parent = nullptr);
    explicit TextField(const QString& text, QWidget* parent = nullptr);
    int limitText() const { return m_limit; }
    void setLimitText(int characters); // 0: no limit
    // Sees every key before the field does; true consumes the key.
    std::function<bool(const QString& key)> keyDownHandler;

signals:
    void gotFocus();
    void lostFocus();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    template <typename Fn> void asUserEdit(Fn&& edit);
    int m_limit = 0;
    bool m_userEdit = false;
    QString m_textBefore;
};

// A multi-line text area. The program separates the lines of its reports with
// carriage returns; the area shows them as lines and gives them back with
// carriage returns, so that a report saved from it keeps its line endings.
class TextArea : public QPlainTextEdit
{
    Q_OBJECT
public:
    using QPlainTextEdit::QPlainTextEdit;
    QString text() const;
    void setText(const QString& text);
    // Adds text at the end and puts the insertion point there. Every line appended is a paragraph of its own, so
    // that adding a line lays out that line alone however long the log has grown (a paragraph of many lines is laid
    // out whole whenever it grows); nothing appended is kept for undo. text() gives every line back the same.
    void appendText(const QString& text);
    // The same, in a character format of its own (a log's failures in another colour).
    void appendText(const QString& text, const QTextCharFormat& format);

signals:
    void gotFocus();
    void lostFocus();

protected:
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    // An editable area types Tab as a character; Control+Tab (and Control+Shift+Tab back) moves on to the next
    // control, so that a keyboard user is never kept in it.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void appendAtEnd(const QString& text, const QTextCharFormat* format);
};


// A progress bar without a percentage text; maximum 100 until set.
class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressBar(QWidget* parent = nullptr);
};

// A busy indicator; visible while some long step runs.
class ProgressWheel : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);
};

// A rule, horizontal or vertical by its longer side.
class Separator : public QFrame
{
    Q_OBJECT
public:
    explicit Separator(QWidget* parent = nullptr);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

// A filled rectangle with a border whose top and left edges and bottom and
// right edges may differ in colour.
class Rectangle : public QFrame
{
    Q_OBJECT
public:
    explicit Rectangle(QWidget* parent = nullptr);
    QColor fillColor() const { return m_fill; }
    void setFillColor(const QColor& color);
    int borderWidth() const { return m_borderWidth; }
    void setBorderWidth(int width);
    QColor topLeftColor() const { return m_topLeft; }
    QColor bottomRightColor() const { return m_bottomRight; }
    void setBorderColors(const QColor& topLeft, const QColor& bottomRight);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor m_fill = Qt::white;
    int m_borderWidth = 1;
    QColor m_topLeft = Qt::black;
    QColor m_bottomRight = Qt::black;
};

// The framework's timer control: mode 0 off, 1 single, 2 multiple; period in ms.
class Timer : public QObject
{
    Q_OBJECT
public:
    explicit Timer(QObject* parent = nullptr);
    int mode() const { return m_mode; }
    void setMode(int mode);
    int period() const { return m_timer.interval(); }
    void setPeriod(int ms);
    void reset();

signals:
    void action();

private:
    void fire();
    QTimer m_timer;
    int m_mode = 0;
};

// The framework's shell control. It carries the settings the window gives it; its commands run interactively in
// the kit's terminal session (the program's shells are in mode 2), whose operations it passes on and whose output
// it announces through dataAvailable.
class Shell : public QObject
{
    Q_OBJECT
public:
    explicit Shell(QObject* parent = nullptr);
    int timeout = 0;
    int mode = 0;
    QString arguments;
    QString backend;
    bool canonical = false;

    void execute(const QString& command) { m_terminal.execute(command); }

    bool isRunning() { return m_terminal.isRunning(); }
    bool write(const QString& text) { return m_terminal.write(text); }
    bool writeLine(const QString& line) { return m_terminal.writeLine(line); }
    bool interrupt() { return m_terminal.interrupt(); }
    void poll() { m_terminal.poll(); }
    QString readAll() { return m_terminal.readAll(); }
    void close() { m_terminal.close(); }
    Terminal& terminal() { return m_terminal; }

signals:
    void dataAvailable();

private:
    Terminal m_terminal;
};

class Toolbar : public QToolBar
{
    Q_OBJECT
public:
    using QToolBar::QToolBar;
};

} // namespace kit

// The list control has a file of its own.
#include "kit/ui/Listbox.h"
