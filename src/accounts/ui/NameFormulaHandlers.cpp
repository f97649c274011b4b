// The handlers of the user-name and short-name formula tabs: they keep the formula settings of Module1 in step
// with the controls, compose formulas from the example menus and show the sample names.

#include "accounts/FormulaMenus.h"
#include "accounts/ui/AccountsPane.h"

namespace {

// True while the window is still being set up. The handlers test it so that filling the controls
// does not rewrite the formulas; where a handler has no test, the method it calls may make it.
bool opening()
{
    return Module1::openingWindow;
}

// The separator menu can be used only while a second part is chosen.
void followSecondPart(kit::PopupMenu* second, kit::PopupMenu* separator)
{
    if (second->listIndex() != 0) {
        separator->setEnabled(true);
    } else {
        separator->setEnabled(false);
        // Disabling alone would leave the old separator on show, although the formula no longer
        // uses it.
        separator->setListIndex(0);
    }
}

// The whole text is selected, so that the next typing replaces the formula, while a click or arrow
// key still allows editing it.
void focusWhole(kit::TextField* field)
{
    field->setFocus();
    field->selectAll();
}

} // namespace

// ---- User names ---------------------------------------------------------------------------------------------------

void AccountsPane::constructionfield_TextChange(kit::TextField*)
{
    if (!opening())
        UpdateUNFormat();
}

void AccountsPane::ucmenu_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

void AccountsPane::ucmenu2_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

void AccountsPane::ucmenu3_Open(kit::PopupMenu* control)
{
    control->setListIndex(0);
}

void AccountsPane::ucmenu_Change(kit::PopupMenu*)
{
    if (!opening())
        UnamePresetMenuChange();
}

void AccountsPane::ucmenu2_Change(kit::PopupMenu*)
{
    // No test for opening is needed here: UnamePresetMenuChange returns by itself during set-up.
    UnamePresetMenuChange();
}

void AccountsPane::ucmenu3_Change(kit::PopupMenu* control)
{
    // Must come before the formula is composed, because UnamePresetMenuChange asks whether ucmenu2
    // is enabled. If ucmenu3 goes back to index 0, the separator is disabled first and the new
    // formula leaves it out. It also runs during set-up, so the separator's state fits from the
    // start.
    followSecondPart(control, ucmenu2());
    UnamePresetMenuChange();
}

void AccountsPane::OverwriteUsernameBox_Action(kit::CheckBox* control)
{
    Module1::oiu = control->value();
}

void AccountsPane::RemoveHyphenBox_Action(kit::CheckBox* control)
{
    // Stored before the sample is made: the sample call takes no arguments, so it can reflect the
    // new choice only through shared settings.
    Module1::rh = control->value();
    unlabel()->setText(accountsrules::userNameOptionSample());
}

void AccountsPane::StripAccentsBox_Action(kit::CheckBox* control)
{
    Module1::removeaccents = control->value();
    unlabel()->setText(accountsrules::userNameOptionSample());
}

void AccountsPane::CaseMenu_Change(kit::PopupMenu* control)
{
    const QString caseChange = accountsrules::caseChangeForIndex(control->listIndex());
    // An empty answer means the index stands for no case change setting; the stored one is then
    // kept, and the sample is refreshed all the same.
    if (!caseChange.isEmpty())
        Module1::casechange = caseChange;
    UpdateUNFormat();
}

void AccountsPane::fdbox_Change(kit::PopupMenu* control)
{
    // The menu index itself is stored, so reordering the menu's entries would change what a stored
    // value means.
    Module1::fd = control->listIndex();
    UpdateUNFormat();
}

// Composes the formula from the three menus and puts it in the field, replacing anything typed
// there. Nothing is stored here: concformat is written by UpdateUNFormat, which the field's own
// change handler calls.
void AccountsPane::UnamePresetMenuChange()
{
    if (opening())
        return;
    const QString first = accountsrules::userNameFirstPart(ucmenu()->listIndex());
    // A disabled menu counts as an empty part, whatever index it still shows.
    const QString separator =
        enabledItself(ucmenu2()) ? accountsrules::userNameSeparator(ucmenu2()->listIndex()) : QString();
    const QString second =
        enabledItself(ucmenu3()) ? accountsrules::userNameSecondPart(ucmenu3()->listIndex()) : QString();
    constructionfield()->setText(accountsrules::composeFormula(first, separator, second));
    focusWhole(constructionfield());
}

// Takes the formula from the field into the settings and then renews the samples. It ends with
// UpdateSNFormat, so a change to the user name also refreshes the short-name sample.
void AccountsPane::UpdateUNFormat()
{
    if (opening())
        return;
    // The formula has to be stored before the sample is requested, which gets no formula passed to
    // it.
    Module1::concformat = constructionfield()->text();
    unlabel()->setText(accountsrules::userNameSample());
    UpdateSNFormat();
}

// ---- Short names --------------------------------------------------------------------------------------------------

void AccountsPane::constructionfields_TextChange(kit::TextField* control)
{
    // The formula is kept even while the window is being filled; only the sample waits.
    Module1::ConcFormatS = control->text();
    UpdateSNFormat();
}

void AccountsPane::ucmenus_Change(kit::PopupMenu*)
{
    if (!opening())
        SnamePresetMenuChange();
}

void AccountsPane::ucmenus2_Change(kit::PopupMenu*)
{
    SnamePresetMenuChange();
}

void AccountsPane::ucmenus3_Change(kit::PopupMenu* control)
{
    // The separator's state is settled first here too, since SnamePresetMenuChange leaves out a
    // disabled ucmenus2.
    followSecondPart(control, ucmenus2());
    SnamePresetMenuChange();
}

void AccountsPane::OverwriteShortnameBox_Action(kit::CheckBox* control)
{
    Module1::xoiu = control->value();
}

void AccountsPane::RemoveHyphenBoxS_Action(kit::CheckBox* control)
{
    Module1::xrh = control->value();
}

void AccountsPane::StripAccentsBoxS_Action(kit::CheckBox* control)
{
    Module1::removeAccentsShort = control->value();
    UpdateSNFormat();
}

void AccountsPane::LowerCaseBox_Action(kit::CheckBox* control)
{
    Module1::xlc = control->value();
    UpdateSNFormat();
}

// The short-name counterpart of UnamePresetMenuChange, with its own tables of parts. The result
// reaches ConcFormatS through the change handler of constructionfields.
void AccountsPane::SnamePresetMenuChange()
{
    if (opening())
        return;
    const QString first = accountsrules::shortNameFirstPart(ucmenus()->listIndex());
    const QString separator =
        enabledItself(ucmenus2()) ? accountsrules::shortNameSeparator(ucmenus2()->listIndex()) : QString();
    const QString second =
        enabledItself(ucmenus3()) ? accountsrules::shortNameSecondPart(ucmenus3()->listIndex()) : QString();
    constructionfields()->setText(accountsrules::composeFormula(first, separator, second));
    focusWhole(constructionfields());
}

// The last step of both update chains: it reads the field and sets a label but never calls
// UpdateUNFormat, so the two cannot call each other in a circle.
void AccountsPane::UpdateSNFormat()
{
    if (opening())
        return;
    Module1::ConcFormatS = constructionfields()->text();
    snlabel()->setText(accountsrules::shortNameSample());
}
