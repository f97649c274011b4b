// The handlers of the password formula, its options and the preset menu of the "Passwords" tab. While a saved
// preset is chosen, every change of its formula, base, boxes or name is saved into it at once.

#include "accounts/pane/FormulaMenus.h"
#include "accounts/pane/PaneWindow.h"
#include "accounts/pane/PasswordPresets.h"
#include "app/Window1.h"

using AccountsPane::FillGuard;
using AccountsPane::FirstSavedPresetIndex;

namespace {

bool opening()
{
    return Module1::openingWindow;
}

// Collects the settings a saved preset consists of. Any index of the base menu other than 0 counts
// as the short name, and so does -1, when nothing is selected.
AccountsPane::PasswordPreset presetFromControls(const Window1& w)
{
    AccountsPane::PasswordPreset p;
    p.formula = w.pwconstructionfield()->text();
    p.basedOnShortName = w.PasswordFromMenu()->listIndex() != 0;
    p.overwriteImported = w.oipbox()->value();
    p.lowercase = w.LCBox()->value();
    p.name = w.PresetNamefield()->text();
    return p;
}

// Copies the options, but not the formula, into Module1; callers that change the formula store
// Module1::pwformulation themselves. The base is tested exactly as in presetFromControls, so the
// live setting and the saved one agree.
void optionsFromControls(const Window1& w)
{
    Module1::oip = w.oipbox()->value();
    Module1::lcap = w.LCBox()->value();
    Module1::pwfun = w.PasswordFromMenu()->listIndex() != 0;
}

// The saved preset a menu index stands for, or -1.
int savedPresetAt(int menuIndex)
{
    // Relies on the menu and Module1::passwordpresets having the same order. With two saved
    // presets, FirstSavedPresetIndex + 1 gives 1, while FirstSavedPresetIndex + 2 is past the end
    // and gives -1, as do smaller indexes.
    const int k = menuIndex - FirstSavedPresetIndex;
    return k >= 0 && k < Module1::passwordpresets.size() ? k : -1;
}

// The chosen saved preset, when the administrator chose it (or just added it) rather than start-up selecting it.
int appliedSavedPreset(const Window1& w)
{
    const int index = w.typemenu()->listIndex();
    // With nothing selected and nothing applied both sides are -1 and compare equal; savedPresetAt
    // still turns that into -1.
    return index == AccountsPane::appliedPreset() ? savedPresetAt(index) : -1;
}

void relabelChosen(Window1& w, const QString& label)
{
    // Keeps a change signal from the menu from making typemenu_Change load the preset again.
    FillGuard guard;
    w.typemenu()->setItemText(w.typemenu()->listIndex(), label);
}

// Takes a ":" out of what the user typed or pasted; true when the field was corrected (its own change handler
// then runs again with the corrected text).
bool refuseFieldSeparator(kit::TextField* field)
{
    if (opening() || !field->text().contains(QLatin1Char(':')))
        return false;
    const int cursor = field->cursorPosition();
    const QString before = field->text();
    const QString cleaned = AccountsPane::withoutFieldSeparator(before);
    field->setText(cleaned);
    // Moves the cursor back by the number of characters taken out: "a:b" with the cursor at 3
    // becomes "ab" with the cursor at 2. The lower bound covers a cursor that stood before the
    // removed character, where 0 - 1 would be negative.
    field->setCursorPosition(std::max(0, cursor - int(before.size() - cleaned.size())));
    return true;
}

} // namespace

void Window1::typemenu_Change(window1types::PopupMenu* control)
{
    if (opening())
        return;
    PresetNamefield()->setEnabled(false);
    removebutton()->setEnabled(false);
    // Cleared before any field is filled. The built-in branch runs without a guard, so its text
    // changes reach UpdatePresetArray, which then finds no applied preset to write to.
    AccountsPane::setAppliedPreset(-1);

    const int index = control->listIndex();
    const auto& builtin = AccountsPane::builtinPresets();
    if (index >= 0 && index < AccountsPane::BuiltinPresetCount) {
        // A built-in preset brings only a formula and a label; the base menu and both boxes stay
        // as they are.
        pwconstructionfield()->setText(QString::fromLatin1(builtin[size_t(index)].formula));
        PresetNamefield()->setText(QString::fromLatin1(builtin[size_t(index)].label));
    } else if (const int k = savedPresetAt(index); k >= 0) {
        const AccountsPane::PasswordPreset p = AccountsPane::readPreset(Module1::passwordpresets[k]);
        {
            // Applying the preset must not save the controls back into it half-way.
            FillGuard guard;
            pwconstructionfield()->setText(p.formula);
            PasswordFromMenu()->setListIndex(p.basedOnShortName ? 1 : 0);
            oipbox()->setValue(p.overwriteImported);
            LCBox()->setValue(p.lowercase);
            PresetNamefield()->setText(p.name);
        }
        // The guard kept the controls' own handlers from passing the options on, so they are
        // copied once all the controls are set.
        optionsFromControls(*this);
        PresetNamefield()->setEnabled(true);
        removebutton()->setEnabled(true);
        // Marked as applied only now that the controls show the whole preset; from here on edits
        // are saved into it.
        AccountsPane::setAppliedPreset(index);
    }

    pwconstructionfield()->setFocus();
    pwconstructionfield()->selectAll();
    pwlabel()->setText(AccountsPane::passwordSample(pwconstructionfield()->text()));
    // Needed after a saved preset, because pwconstructionfield_TextChange does not store the
    // formula while the guard is up.
    Module1::pwformulation = pwconstructionfield()->text();
}

void Window1::Addbutton_Action(window1types::BevelButton*)
{
    const QString formula = pwconstructionfield()->text();
    // The first saved preset brings the separator with it; removebutton_Action takes it away again
    // with the last one.
    if (Module1::passwordpresets.isEmpty())
        typemenu()->insertSeparator(typemenu()->count());
    {
        // Selecting the new entry must not run typemenu_Change, which would look for a saved
        // preset that is appended only further down.
        FillGuard guard;
        const QString name = PresetNamefield()->text();
        typemenu()->addItem(name.isEmpty() ? formula : name);
        typemenu()->setListIndex(typemenu()->count() - 1);
    }
    AccountsPane::PasswordPreset p = presetFromControls(*this);
    p.formula = formula;
    Module1::passwordpresets.append(AccountsPane::writePreset(p));
    // The new entry counts as applied at once, so the next edit already goes into it.
    AccountsPane::setAppliedPreset(typemenu()->listIndex());
    removebutton()->setEnabled(true);
    PresetNamefield()->setEnabled(true);
}

void Window1::removebutton_Action(window1types::BevelButton*)
{
    const int index = typemenu()->listIndex();
    const int k = savedPresetAt(index);
    if (k < 0)
        return;
    Module1::passwordpresets.removeAt(k);
    {
        FillGuard guard;
        // Deselected before the removal, so that no neighbouring entry is left selected in its
        // place.
        typemenu()->setListIndex(-1);
        typemenu()->removeItem(index);
        // At this count just the built-in entries and the separator remain, so the separator has
        // nothing left to divide.
        if (typemenu()->count() == FirstSavedPresetIndex)
            typemenu()->removeItem(AccountsPane::PresetSeparatorIndex);
    }
    AccountsPane::setAppliedPreset(-1);
    removebutton()->setEnabled(false);
    PresetNamefield()->setEnabled(false);
}

// Catches a typed ":"; a pasted one is taken out by refuseFieldSeparator when the text changes.
bool Window1::PresetNamefield_KeyDown(window1types::TextField*, const QString& key)
{
    return key == QLatin1String(":");
}

void Window1::PresetNamefield_TextChange(window1types::TextField* control)
{
    if (refuseFieldSeparator(control))
        return;
    UpdatePresetArray();
}

void Window1::PresetNamefield_LostFocus(window1types::TextField* control)
{
    if (typemenu()->listIndex() <= AccountsPane::PresetSeparatorIndex || appliedSavedPreset(*this) < 0)
        return;
    // The menu entry is renamed on leaving the field, not at each key. An empty name falls back to
    // the formula, as in Addbutton_Action.
    relabelChosen(*this, control->text().isEmpty() ? pwconstructionfield()->text() : control->text());
}

void Window1::pwconstructionfield_TextChange(window1types::TextField* control)
{
    if (refuseFieldSeparator(control))
        return;
    if (!opening()) {
        Module1::pwformulation = control->text();
        optionsFromControls(*this);
        UpdatePresetArray();
    }
    // Outside the test, so that the sample also follows a formula set by the program.
    pwlabel()->setText(AccountsPane::passwordSample(control->text()));
}

void Window1::pwconstructionfield_LostFocus(window1types::TextField* control)
{
    // A preset with a name is listed under that name, so a changed formula relabels the entry only
    // when the name is empty.
    if (typemenu()->listIndex() <= AccountsPane::PresetSeparatorIndex || !PresetNamefield()->text().isEmpty() ||
        appliedSavedPreset(*this) < 0)
        return;
    relabelChosen(*this, control->text());
}

void Window1::PasswordFromMenu_Change(window1types::PopupMenu*)
{
    UpdatePresetArray();
}

void Window1::oipbox_Action(window1types::CheckBox*)
{
    UpdatePresetArray();
}

void Window1::LCBox_Action(window1types::CheckBox*)
{
    UpdatePresetArray();
}

// Writes all the controls back into the applied preset, if there is one. The options go to Module1
// either way, so they take effect without a saved preset too.
void Window1::UpdatePresetArray()
{
    if (opening())
        return;
    if (const int k = appliedSavedPreset(*this); k >= 0)
        Module1::passwordpresets[k] = AccountsPane::writePreset(presetFromControls(*this));
    optionsFromControls(*this);
}
