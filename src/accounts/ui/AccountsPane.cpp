/*
 * Connects the pane's controller to the hooks of Module1 and to signals of its own controls, and
 * offers small helpers for colour and control state. connectWindow sets the hooks anew on each
 * call, while a mark on the check box limits the signal connections to the first. It ends by
 * showing the stored "Append number" state, which later clicks on the box write back.
 */
#include "accounts/ui/AccountsPane.h"

#include "accounts/MasterPassword.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

#include <QPalette>

namespace {

constexpr const char* kConnectedProperty = "accountsPaneConnected";

} // namespace

AccountsPane::AccountsPane(const MainControls& controls, MainWindowLink& window)
    : AccountsPaneControls(controls), m_window(window)
{
}

void AccountsPane::ResetButtons()
{
    m_window.ResetButtons();
}

void AccountsPane::connectWindow()
{
    m_appliedPreset = -1;
    // Both hooks hold this controller, so it has to stay alive for as long as Module1 may call
    // them.
    Module1::DupNumberBoxChanged = [this] { showDupNumberBox(); };
    // A refused master password brings the "Passwords" tab forward with both fields empty.
    Module1::MasterPasswordRejected = [this] {
        kit::Window& w = m_window.mainWindow();
        w.raise();
        w.activateWindow();
        TabPanel1()->setValue(1);
        TabPanel2()->setValue(2);
        MasterKeyField()->clear();
        MasterKeyConfirmField()->clear();
        MasterKeyField()->setFocus();
    };

    kit::CheckBox* box = DupNumberBox();
    // Without this mark a second call would connect the same signals again, and each focus change
    // would run its handler twice.
    if (!box->property(kConnectedProperty).toBool()) {
        box->setProperty(kConnectedProperty, true);
        QObject::connect(box, &QAbstractButton::toggled, box, [](bool on) { Module1::DupNumberBox.value = on; });
        // The list draws its own stripe after the background hook has run; the column line is drawn again over
        // it, just before the text, so that it shows on every row.
        for (kit::GridBox* list : {Grid1(), PreVWindowListBox()}) {
            list->cellTextPaint = [list](kit::Graphics& g, int, int column, int, int) {
                paintColumnLine(list, g, column);
                return false;
            };
        }
        kit::TextArea* result = ResultField();
        // The field is also the context object, so the connection ends when the field is
        // destroyed.
        QObject::connect(result, &kit::TextArea::gotFocus, result, [this, result] { ResultField_GotFocus(result); });
        QObject::connect(result, &kit::TextArea::lostFocus, result, [this, result] { ResultField_LostFocus(result); });
    }
    showDupNumberBox();
}

void AccountsPane::showDupNumberBox()
{
    kit::CheckBox* box = DupNumberBox();
    // A copy, since setChecked can emit toggled and so write Module1::DupNumberBox.value before
    // the next line has run.
    const Module1::CheckBoxState state = Module1::DupNumberBox;
    box->setChecked(state.value);
    box->setEnabled(state.enabled);
}

void AccountsPane::setTextColour(QWidget* field, unsigned rgb)
{
    const QColor colour = QColor::fromRgb(QRgb(rgb));
    QPalette pal = field->palette();
    // Labels draw with WindowText and entry fields with Text, so setting both roles serves either
    // kind of widget.
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    field->setPalette(pal);
}

bool AccountsPane::enabledItself(const QWidget* control)
{
    return !control->testAttribute(Qt::WA_Disabled);
}
