#pragma once

#include "prefs/ControlState.h"

class QAbstractButton;
class QLabel;
class QLineEdit;

namespace kit {
class Listbox;
class PopupMenu;
class Window;
} // namespace kit

// The framework's windows and controls seen through the property-list node's views, so that the node stores and
// restores them.
namespace prefs::ui {

// A window's title and its bounds: the left and top of its area inside the frame, the size of its content.
class WindowView : public WindowState
{
public:
    explicit WindowView(kit::Window& window) : m_window(window) {}
    QString title() const override;
    void setTitle(const QString& title) override;
    int left() const override;
    int top() const override;
    int width() const override;
    int height() const override;
    void setLeft(int left) override;
    void setTop(int top) override;
    void setWidth(int width) override;
    void setHeight(int height) override;

private:
    kit::Window& m_window;
};

// A list box: its text is the first cell of the selected row.
class ListboxView : public ListState
{
public:
    explicit ListboxView(kit::Listbox& listbox) : m_list(listbox) {}
    QString name() const override;
    int index() const override;
    QString text() const override;
    int rowCount() const override;
    int columnCount() const override;
    QString cell(int row, int column) const override;
    void addRow(const QString& firstCell) override;
    void setCell(int row, int column, const QString& text) override;
    void setListIndex(int row) override;

private:
    kit::Listbox& m_list;
};

class PopupView : public ListState
{
public:
    explicit PopupView(kit::PopupMenu& menu) : m_menu(menu) {}
    QString name() const override;
    int index() const override;
    QString text() const override;
    int rowCount() const override;
    int columnCount() const override { return 1; }
    QString cell(int row, int column) const override;
    void addRow(const QString& firstCell) override;
    void setCell(int row, int column, const QString& text) override;
    void setListIndex(int row) override;

private:
    kit::PopupMenu& m_menu;
};

class LineEditView : public TextState
{
public:
    explicit LineEditView(QLineEdit& field) : m_field(field) {}
    QString name() const override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    QLineEdit& m_field;
};

class LabelView : public TextState
{
public:
    explicit LabelView(QLabel& label) : m_label(label) {}
    QString name() const override;
    QString text() const override;
    void setText(const QString& text) override;

private:
    QLabel& m_label;
};

// A check box or a radio button.
class ButtonView : public FlagState
{
public:
    explicit ButtonView(QAbstractButton& button) : m_button(button) {}
    QString name() const override;
    bool value() const override;
    void setValue(bool value) override;

private:
    QAbstractButton& m_button;
};

// The system clipboard.
class SystemClipboard : public TextClipboard
{
public:
    QString text() const override;
    void setText(const QString& text) override;
};

} // namespace prefs::ui
