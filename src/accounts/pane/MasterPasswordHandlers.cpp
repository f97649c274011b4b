// The master password, typed twice with a colour cue, and the single password made for a typed name.

#include "accounts/MasterPassword.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "accounts/pane/PaneRules.h"
#include "accounts/pane/PaneWindow.h"
#include "app/Window1.h"

namespace {

constexpr int noteIcon = 2;

// The field that changed is coloured first, then the other.
void colourMasterFields(kit::TextField* changed, kit::TextField* other, const QString& key, const QString& confirm)
{
    const unsigned rgb = AccountsPane::masterFieldsRgb(key, confirm);
    AccountsPane::setTextColour(changed, rgb);
    AccountsPane::setTextColour(other, rgb);
}

} // namespace

void Window1::MasterKeyField_TextChange(window1types::TextField* control)
{
    colourMasterFields(control, MasterKeyConfirmField(), control->text(), MasterKeyConfirmField()->text());
    Module1::mpass = control->text();
}

void Window1::MasterKeyConfirmField_TextChange(window1types::TextField* control)
{
    colourMasterFields(control, MasterKeyField(), MasterKeyField()->text(), control->text());
}

void Window1::GenerateButton_Action(window1types::PushButton*)
{
    if (!Module1::CheckPassword(MasterKeyField()->text(), MasterKeyConfirmField()->text()))
        return;
    const QString name = UserNameField()->text();
    if (name.isEmpty()) {
        Module1::Alert(AccountsPane::emptyNameMessage(), QString(), noteIcon, false);
        return;
    }
    Module1::ReadSourceTextCustom();
    // Row 0 is the scratch row: it holds no person, so the typed name can stand in it.
    UsersModule::username[0] = name;
    const QString password = Module1::makepassword(name, 0);
    ResultField()->setText(AccountsPane::singlePasswordResult(name, password, Module1::vchr13));
    ResultField()->setFocus();
}

void Window1::ResultField_GotFocus(window1types::TextArea*)
{
    resultfocus = true;
}

void Window1::ResultField_LostFocus(window1types::TextArea*)
{
    resultfocus = false;
}
