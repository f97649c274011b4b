// The master password, typed twice with a colour cue, and the single password made for a typed name.

#include "accounts/MasterPassword.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "accounts/PaneRules.h"
#include "accounts/ui/AccountsPane.h"

namespace {

constexpr int noteIcon = 2;

// The field that changed is coloured first, then the other.
void colourMasterFields(kit::TextField* changed, kit::TextField* other, const QString& key, const QString& confirm)
{
    const unsigned rgb = accountsrules::masterFieldsRgb(key, confirm);
    AccountsPane::setTextColour(changed, rgb);
    AccountsPane::setTextColour(other, rgb);
}

} // namespace

void AccountsPane::MasterKeyField_TextChange(kit::TextField* control)
{
    colourMasterFields(control, MasterKeyConfirmField(), control->text(), MasterKeyConfirmField()->text());
    Module1::mpass = control->text();
}

void AccountsPane::MasterKeyConfirmField_TextChange(kit::TextField* control)
{
    colourMasterFields(control, MasterKeyField(), MasterKeyField()->text(), control->text());
}

void AccountsPane::GenerateButton_Action(kit::PushButton*)
{
    if (!Module1::CheckPassword(MasterKeyField()->text(), MasterKeyConfirmField()->text()))
        return;
    const QString name = UserNameField()->text();
    if (name.isEmpty()) {
        Module1::Alert(accountsrules::emptyNameMessage(), QString(), noteIcon, false);
        return;
    }
    Module1::ReadSourceTextCustom();
    if (!Module1::WordListServes(Module1::pwformulation))
        return;
    // Row 0 is the scratch row: it holds no person, so the typed name can stand in it.
    UsersModule::username[0] = name;
    const QString password = Module1::makepassword(name, 0);
    ResultField()->setText(accountsrules::singlePasswordResult(name, password, Module1::vchr13));
    ResultField()->setFocus();
}

void AccountsPane::ResultField_GotFocus(kit::TextArea*)
{
    resultfocus = true;
}

void AccountsPane::ResultField_LostFocus(kit::TextArea*)
{
    resultfocus = false;
}
