// The handlers of the user-name and short-name formula tabs: they keep the formula settings of Module1 in step
// with the controls, compose formulas from the example menus and show the sample names.

#include "accounts/pane/FormulaMenus.h"
#include "accounts/pane/PaneWindow.h"
#include "app/Window1.h"

using AccountsPane::enabledItself;

namespace {

// True while the program itself is filling the controls. Handlers that test it leave stored
// settings and composed formulas alone, so that half-filled controls are not taken for the user's
// choices.
bool opening()
{
    return Module1::openingWindow;
}

// The separator menu can be used only while a second part is chosen.
void followSecondPart(kit::PopupMenu* second, kit::PopupMenu* separator)
{
    // Index 0 stands for no second part. The separator is reset as well as disabled, so that
    // choosing a second part again starts from its first entry and not from a forgotten one.
    if (second->listIndex() != 0) {
        separator->setEnabled(true);
    } else {
        separator->setEnabled(false);
        separator->setListIndex(0);
    }
}

void focusWhole(kit::TextField* field)
{
    // With the whole formula selected, the next key typed replaces it.
    field->setFocus();
    field->selectAll();
}

} // namespace

// ---- User names ---------------------------------------------------------------------------------------------------

void Window1::constructionfield_TextChange(window1types::TextField*)
{
    if (!opening())
        UpdateUNFormat();
}

void Window1::ucmenu_Open(window1types::PopupMenu* control)
{
    control->setListIndex(0);
}

void Window1::ucmenu2_Open(window1types::PopupMenu* control)
{
    control->setListIndex(0);
}

void Window1::ucmenu3_Open(window1types::PopupMenu* control)
{
    control->setListIndex(0);
}

void Window1::ucmenu_Change(window1types::PopupMenu*)
{
    if (!opening())
        UnamePresetMenuChange();
}

void Window1::ucmenu2_Change(window1types::PopupMenu*)
{
    // No guard is needed at this call, as UnamePresetMenuChange tests it first thing.
    UnamePresetMenuChange();
}

void Window1::ucmenu3_Change(window1types::PopupMenu* control)
{
    // The separator menu has to be settled first, because UnamePresetMenuChange looks at whether
    // it is enabled. This step also runs while the window is being filled, so the menu's
    // availability fits the second part from the start.
    followSecondPart(control, ucmenu2());
    UnamePresetMenuChange();
}

void Window1::OverwriteUsernameBox_Action(window1types::CheckBox* control)
{
    Module1::oiu = control->value();
}

void Window1::RemoveHyphenBox_Action(window1types::CheckBox* control)
{
    Module1::rh = control->value();
    // The option changes the names made from the formula and not the formula itself, so the sample
    // is renewed without going through UpdateUNFormat.
    unlabel()->setText(AccountsPane::userNameOptionSample());
}

void Window1::StripAccentsBox_Action(window1types::CheckBox* control)
{
    Module1::removeaccents = control->value();
    unlabel()->setText(AccountsPane::userNameOptionSample());
}

void Window1::CaseMenu_Change(window1types::PopupMenu* control)
{
    const QString caseChange = AccountsPane::caseChangeForIndex(control->listIndex());
    // An index that stands for no case change yields an empty string; the earlier setting then
    // stays in force.
    if (!caseChange.isEmpty())
        Module1::casechange = caseChange;
    UpdateUNFormat();
}

void Window1::fdbox_Change(window1types::PopupMenu* control)
{
    Module1::fd = control->listIndex();
    UpdateUNFormat();
}

// Builds the formula from the three menus and puts it in the field, replacing anything typed there
// by hand. A disabled separator or second-part menu counts as an empty string, whatever entry it
// shows.
void Window1::UnamePresetMenuChange()
{
    if (opening())
        return;
    const QString first = AccountsPane::userNameFirstPart(ucmenu()->listIndex());
    const QString separator =
        enabledItself(ucmenu2()) ? AccountsPane::userNameSeparator(ucmenu2()->listIndex()) : QString();
    const QString second =
        enabledItself(ucmenu3()) ? AccountsPane::userNameSecondPart(ucmenu3()->listIndex()) : QString();
    constructionfield()->setText(AccountsPane::composeFormula(first, separator, second));
    focusWhole(constructionfield());
}

// Stores the user-name formula and renews both samples. The call to UpdateSNFormat makes the
// short-name sample follow each change on the user-name side; nothing runs the other way.
void Window1::UpdateUNFormat()
{
    if (opening())
        return;
    // Stored before the sample is asked for: userNameSample takes no formula and so has to work
    // from the stored settings.
    Module1::concformat = constructionfield()->text();
    unlabel()->setText(AccountsPane::userNameSample());
    UpdateSNFormat();
}

// ---- Short names --------------------------------------------------------------------------------------------------

void Window1::constructionfields_TextChange(window1types::TextField* control)
{
    // The formula is kept even while the window is being filled; only the sample waits.
    Module1::ConcFormatS = control->text();
    UpdateSNFormat();
}

void Window1::ucmenus_Change(window1types::PopupMenu*)
{
    if (!opening())
        SnamePresetMenuChange();
}

void Window1::ucmenus2_Change(window1types::PopupMenu*)
{
    SnamePresetMenuChange();
}

void Window1::ucmenus3_Change(window1types::PopupMenu* control)
{
    // Same order as for user names: the separator's state must be right before the formula is
    // composed.
    followSecondPart(control, ucmenus2());
    SnamePresetMenuChange();
}

void Window1::OverwriteShortnameBox_Action(window1types::CheckBox* control)
{
    Module1::xoiu = control->value();
}

void Window1::RemoveHyphenBoxS_Action(window1types::CheckBox* control)
{
    Module1::xrh = control->value();
}

void Window1::StripAccentsBoxS_Action(window1types::CheckBox* control)
{
    Module1::removeAccentsShort = control->value();
    UpdateSNFormat();
}

void Window1::LowerCaseBox_Action(window1types::CheckBox* control)
{
    Module1::xlc = control->value();
    UpdateSNFormat();
}

// The short-name twin of UnamePresetMenuChange, with its own menus and its own tables of parts,
// writing to constructionfields.
void Window1::SnamePresetMenuChange()
{
    if (opening())
        return;
    const QString first = AccountsPane::shortNameFirstPart(ucmenus()->listIndex());
    const QString separator =
        enabledItself(ucmenus2()) ? AccountsPane::shortNameSeparator(ucmenus2()->listIndex()) : QString();
    const QString second =
        enabledItself(ucmenus3()) ? AccountsPane::shortNameSecondPart(ucmenus3()->listIndex()) : QString();
    constructionfields()->setText(AccountsPane::composeFormula(first, separator, second));
    focusWhole(constructionfields());
}

void Window1::UpdateSNFormat()
{
    if (opening())
        return;
    // Read from the field again, because the option boxes and UpdateUNFormat also lead here and
    // bring no text with them.
    Module1::ConcFormatS = constructionfields()->text();
    snlabel()->setText(AccountsPane::shortNameSample());
}
