#pragma once

#include <QCheckBox>
#include <QComboBox>
#include <QFrame>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QRadioButton>
#include <QStackedWidget>
#include <QTabWidget>
#include <QTableWidget>
#include <QTimer>
#include <QToolBar>

namespace kit {

// The framework's control classes. Each is a thin Qt widget that a window
// finds by its name (objectName) and, for the members of a control array, by
// the index kept in the "controlIndex" property.
inline constexpr const char* kControlIndexProperty = "controlIndex";

void setControlIndex(QObject* control, int index);
int controlIndex(const QObject* control); // -1 when the control is no array member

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
};

class PushButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
};

class BevelButton : public QPushButton
{
    Q_OBJECT
public:
    using QPushButton::QPushButton;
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

class Label : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

class ImageWell : public QLabel
{
    Q_OBJECT
public:
    using QLabel::QLabel;
};

// A surface whose drawing is left to its owner's paint handler.
class Canvas : public QWidget
{
    Q_OBJECT
public:
    using QWidget::QWidget;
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

class TextField : public QLineEdit
{
    Q_OBJECT
public:
    using QLineEdit::QLineEdit;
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
    void appendText(const QString& text);
};

class Listbox : public QTableWidget
{
    Q_OBJECT
public:
    using QTableWidget::QTableWidget;
};

class ProgressBar : public QProgressBar
{
    Q_OBJECT
public:
    using QProgressBar::QProgressBar;
};

// A busy indicator; visible while some long step runs.
class ProgressWheel : public QProgressBar
{
    Q_OBJECT
public:
    explicit ProgressWheel(QWidget* parent = nullptr);
};

class Separator : public QFrame
{
    Q_OBJECT
public:
    explicit Separator(QWidget* parent = nullptr);
};

class Rectangle : public QFrame
{
    Q_OBJECT
public:
    explicit Rectangle(QWidget* parent = nullptr);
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

// The framework's shell control. It carries the settings the window gives it;
// running commands goes through the kit's shell functions.
class Shell : public QObject
{
    Q_OBJECT
public:
    using QObject::QObject;
    int timeout = 0;
    int mode = 0;
    QString arguments;
    QString backend;
    bool canonical = false;
};

class Toolbar : public QToolBar
{
    Q_OBJECT
public:
    using QToolBar::QToolBar;
};

} // namespace kit
