#include "export/server/ui/MacOSXSSetup.h"

#include "accounts/Module1.h"
#include "kit/KitString.h"

#include <QKeyEvent>
#include <QPainter>

#include <algorithm>

// The users setup window's field handlers: the leading controls enable their dependents, the numeric fields take
// digits only, the group list is editable, striped and never sorted, and the drive combo maps a letter to its row.
// A value set by the window's own code runs the same handler as the user's change, so that opening and loading a
// preset bring the dependent controls in line too.

void MacOSXSSetup::Nonebutton_Action()
{
    if (!Nonebutton()->isChecked())
        return;
    MailGroupBox()->setEnabled(false);
    EmailasForwardCheckbox()->setChecked(false);
    EmailasForwardCheckbox()->setEnabled(false);
    interfacechange();
}

void MacOSXSSetup::Enablebutton_Action()
{
    if (Enablebutton()->isChecked()) {
        EmailasForwardCheckbox()->setEnabled(true);
        MailGroupBox()->setEnabled(true);
        Bothbutton()->setChecked(true);
        MailLocation()->setEnabled(true);
    }
    interfacechange();
}

void MacOSXSSetup::ForwardButton_Action()
{
    if (ForwardButton()->isChecked()) {
        MailGroupBox()->setEnabled(false);
        EmailasForwardCheckbox()->setEnabled(true);
        if (Module1::DORURUseEmailasForward)
            EmailasForwardCheckbox()->setChecked(true);
    }
    interfacechange();
}

void MacOSXSSetup::Poponlybutton_Action()
{
    interfacechange();
}

void MacOSXSSetup::IMAPonlybutton_Action()
{
    interfacechange();
}

void MacOSXSSetup::Bothbutton_Action()
{
    interfacechange();
}

void MacOSXSSetup::MailLocation_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::MailQuotaField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::EmailasForwardCheckbox_Action()
{
    interfacechange();
}

void MacOSXSSetup::CreateUIDbox_Action()
{
    if (CreateUIDbox()->isChecked()) {
        UIDStartField()->setEnabled(true);
        UIDStartField()->setSelection(0, int(UIDStartField()->text().size()));
    } else {
        UIDStartField()->setEnabled(false);
    }
    interfacechange();
}

void MacOSXSSetup::UIDStartField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::ShellField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::PictureField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::CommentField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::KeywordsField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::GroupExportCheckbox_Action()
{
    const bool on = GroupExportCheckbox()->isChecked();
    GroupsGroupBox()->setEnabled(on);
    GroupExportIncrementCheckbox()->setEnabled(on);
    GIDStartField()->setEnabled(on);
    GroupExportListBox()->setEnabled(on);
    GroupExportTipLabel()->setEnabled(on);
    interfacechange();
}

void MacOSXSSetup::GIDField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::GIDStartField_TextChange()
{
    interfacechange();
}

bool MacOSXSSetup::keepsOutOfNumericField(const QString& key)
{
    if (key.isEmpty())
        return false;
    const char16_t c = key.at(0).unicode();
    if (c >= u'0' && c <= u'9')
        return false;
    // Backspace, Return, Escape, Tab, the arrows, Delete and the Control shortcuts (copy, paste, select all) type
    // no character of their own; they keep working in a numeric field.
    return !(c < 32 || c == 127);
}

bool MacOSXSSetup::MailQuotaField_KeyDown(const QString& key)
{
    return keepsOutOfNumericField(key);
}

bool MacOSXSSetup::UIDStartField_KeyDown(const QString& key)
{
    return keepsOutOfNumericField(key);
}

bool MacOSXSSetup::GIDField_KeyDown(const QString& key)
{
    return keepsOutOfNumericField(key);
}

bool MacOSXSSetup::GIDStartField_KeyDown(const QString& key)
{
    return keepsOutOfNumericField(key);
}

namespace {

// Lets the editing shortcuts of a numeric field (paste, copy, cut, select all, undo, redo) work whatever text the
// platform gives their key events, before the digit filter sees the key.
class ShortcutKeys : public QObject
{
public:
    using QObject::QObject;
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::KeyPress)
            return false;
        auto* field = static_cast<QLineEdit*>(watched);
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->matches(QKeySequence::Paste))
            field->paste();
        else if (key->matches(QKeySequence::Copy))
            field->copy();
        else if (key->matches(QKeySequence::Cut))
            field->cut();
        else if (key->matches(QKeySequence::SelectAll))
            field->selectAll();
        else if (key->matches(QKeySequence::Undo))
            field->undo();
        else if (key->matches(QKeySequence::Redo))
            field->redo();
        else
            return false;
        return true;
    }
};

} // namespace

void MacOSXSSetup::restrictToDigits(kit::TextField* field)
{
    field->installEventFilter(new ShortcutKeys(field));
    // Text pasted or dropped into a numeric field keeps its digits only, and no more of them than the field takes.
    connect(field, &QLineEdit::textEdited, this, [field](const QString& text) {
        QString digits;
        int cursor = field->cursorPosition();
        for (qsizetype i = 0; i < text.size(); ++i) {
            if (text.at(i).unicode() >= '0' && text.at(i).unicode() <= '9')
                digits += text.at(i);
            else if (i < field->cursorPosition())
                --cursor;
        }
        if (field->limitText() > 0 && digits.size() > field->limitText())
            digits.truncate(field->limitText());
        if (digits != text) {
            field->setText(digits);
            field->setCursorPosition(std::clamp(cursor, 0, int(digits.size())));
        }
    });
}

void MacOSXSSetup::GroupExportListBox_Open()
{
    kit::Listbox* list = GroupExportListBox();
    list->setEditTriggers(QAbstractItemView::DoubleClicked | QAbstractItemView::SelectedClicked |
                          QAbstractItemView::EditKeyPressed | QAbstractItemView::AnyKeyPressed);
    for (int r = 0; r < list->rowCount(); ++r) {
        for (int c = 0; c < 2; ++c) {
            if (QTableWidgetItem* item = list->item(r, c))
                item->setFlags(item->flags() | Qt::ItemIsEditable);
        }
    }
}

void MacOSXSSetup::GroupExportListBox_Change()
{
    interfacechange();
}

bool MacOSXSSetup::GroupExportListBox_SortColumn(int)
{
    return true;
}

bool MacOSXSSetup::groupRowStriped(int row)
{
    return row % 2 == 0;
}

int MacOSXSSetup::groupSeparatorX(const QString& columnWidths, int column)
{
    // The declared width of the cell's column less one: a missing width or one that is no number reads as 0.
    return int(kit::Val(kit::NthField(columnWidths, QStringLiteral(","), column + 1)) - 1);
}

bool MacOSXSSetup::GroupExportListBox_CellBackgroundPaint(kit::Graphics& g, int row, int column)
{
    if (groupRowStriped(row))
        g.painter.fillRect(QRect(0, 0, 180, 18), QColor(243, 246, 250));
    g.painter.setPen(QColor(207, 207, 207));
    const int x = groupSeparatorX(GroupExportListBox()->columnWidths(), column);
    g.painter.drawLine(x, -1, x, 18);
    return false;
}

void MacOSXSSetup::PathMenu_Change()
{
    interfacechange();
}

void MacOSXSSetup::SharepointField_GotFocus()
{
    kit::TextArea* area = SharepointField();
    QTextCursor cursor = area->textCursor();
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
}

void MacOSXSSetup::SharepointField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::AFPServerAddressField_GotFocus()
{
    kit::TextArea* area = AFPServerAddressField();
    QTextCursor cursor = area->textCursor();
    cursor.movePosition(QTextCursor::End);
    area->setTextCursor(cursor);
}

void MacOSXSSetup::AFPServerAddressField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::Pathfield_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::DiskQuotaField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::WinProfileField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::WinScriptField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::WinPathField_TextChange()
{
    interfacechange();
}

void MacOSXSSetup::WinHDCombo_TextChanged()
{
    if (!m_settingDrive) {
        QComboBox* combo = WinHDCombo();
        const QString text = combo->currentText();
        const int code = text.isEmpty() ? 0 : text.at(0).unicode();
        if (code >= 'A' && code <= 'Z' && combo->currentIndex() != code - 64) {
            // Choosing the row gives the combo that letter alone; the change it raises is this one's.
            m_settingDrive = true;
            combo->setCurrentIndex(code - 64);
            m_settingDrive = false;
        } else if (code >= 'A' && code <= 'Z' && text.size() > 1) {
            m_settingDrive = true;
            combo->setEditText(combo->itemText(code - 64));
            m_settingDrive = false;
        }
    }
    interfacechange();
}
