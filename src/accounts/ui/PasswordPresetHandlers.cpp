// The handlers of the password formula, its options and the preset menu of the "Passwords" tab. While a saved
// preset is chosen, every change of its formula, base, boxes or name is saved into it at once.

#include "accounts/FormulaMenus.h"
#include "accounts/ui/AccountsPane.h"
#include "accounts/PasswordPresets.h"

using FillGuard = AccountsPane::FillGuard;
using accountsrules::FirstSavedPresetIndex;

namespace {

accountsrules::PasswordPreset presetFromControls(const AccountsPane& w)
{
    accountsrules::PasswordPreset p;
    p.formula = w.pwconstructionfield()->text();
    p.basedOnShortName = w.PasswordFromMenu()->listIndex() != 0;
    p.overwriteImported = w.oipbox()->value();
    p.lowercase = w.LCBox()->value();
    p.name = w.PresetNamefield()->text();
    return p;
}

void optionsFromControls(const AccountsPane& w)
{
    Module1::oip = w.oipbox()->value();
    Module1::lcap = w.LCBox()->value();
    Module1::pwfun = w.PasswordFromMenu()->listIndex() != 0;
}

// The saved preset a menu index stands for, or -1.
int savedPresetAt(int menuIndex)
{
    const int k = menuIndex - FirstSavedPresetIndex;
    return k >= 0 && k < Module1::passwordpresets.size() ? k : -1;
}

// The chosen saved preset, when the administrator chose it (or just added it) rather than start-up selecting it.
int appliedSavedPreset(const AccountsPane& w)
{
    const int index = w.typemenu()->listIndex();
    return index == w.appliedPreset() ? savedPresetAt(index) : -1;
}

// The saved preset the menu shows, whether the administrator chose it or start-up selected it, or -1.
int shownSavedPreset(const AccountsPane& w)
{
    return savedPresetAt(w.typemenu()->listIndex());
}

// A saved preset with only its name replaced: a preset that start-up selected is renamed without taking the
// controls' other choices into it.
QString renamedPreset(const QString& stored, const QString& name)
{
    QStringList fields = stored.split(QLatin1Char(':'));
    while (fields.size() < 5)
        fields.append(QString());
    fields[4] = name;
    return fields.join(QLatin1Char(':'));
}

void relabelChosen(AccountsPane& w, const QString& label)
{
    FillGuard guard;
    w.typemenu()->setItemText(w.typemenu()->listIndex(), label);
}

// Takes a ":" out of what the user typed or pasted; true when the field was corrected (its own change handler
// then runs again with the corrected text).
bool refuseFieldSeparator(kit::TextField* field)
{
    if (Module1::openingWindow || !field->text().contains(QLatin1Char(':')))
        return false;
    const int cursor = field->cursorPosition();
    const QString before = field->text();
    const QString cleaned = accountsrules::withoutFieldSeparator(before);
    field->setText(cleaned);
    field->setCursorPosition(std::max(0, cursor - int(before.size() - cleaned.size())));
    return true;
}

} // namespace

void AccountsPane::typemenu_Change(kit::PopupMenu* control)
{
    if (Module1::openingWindow)
        return;
    PresetNamefield()->setEnabled(false);
    removebutton()->setEnabled(false);
    setAppliedPreset(-1);

    const int index = control->listIndex();
    const auto& builtin = accountsrules::builtinPresets();
    if (index >= 0 && index < accountsrules::BuiltinPresetCount) {
        pwconstructionfield()->setText(QString::fromLatin1(builtin[size_t(index)].formula));
        PresetNamefield()->setText(QString::fromLatin1(builtin[size_t(index)].label));
    } else if (const int k = savedPresetAt(index); k >= 0) {
        const accountsrules::PasswordPreset p = accountsrules::readPreset(Module1::passwordpresets[k]);
        {
            // Applying the preset must not save the controls back into it half-way.
            FillGuard guard;
            pwconstructionfield()->setText(p.formula);
            PasswordFromMenu()->setListIndex(p.basedOnShortName ? 1 : 0);
            oipbox()->setValue(p.overwriteImported);
            LCBox()->setValue(p.lowercase);
            PresetNamefield()->setText(p.name);
        }
        optionsFromControls(*this);
        PresetNamefield()->setEnabled(true);
        removebutton()->setEnabled(true);
        setAppliedPreset(index);
    }

    pwconstructionfield()->setFocus();
    pwconstructionfield()->selectAll();
    pwlabel()->setText(accountsrules::passwordSample(pwconstructionfield()->text()));
    Module1::pwformulation = pwconstructionfield()->text();
}

void AccountsPane::Addbutton_Action(kit::BevelButton*)
{
    const QString formula = pwconstructionfield()->text();
    if (Module1::passwordpresets.isEmpty())
        typemenu()->insertSeparator(typemenu()->count());
    {
        FillGuard guard;
        const QString name = PresetNamefield()->text();
        typemenu()->addItem(name.isEmpty() ? formula : name);
        typemenu()->setListIndex(typemenu()->count() - 1);
    }
    accountsrules::PasswordPreset p = presetFromControls(*this);
    p.formula = formula;
    Module1::passwordpresets.append(accountsrules::writePreset(p));
    setAppliedPreset(typemenu()->listIndex());
    removebutton()->setEnabled(true);
    PresetNamefield()->setEnabled(true);
}

void AccountsPane::removebutton_Action(kit::BevelButton*)
{
    const int index = typemenu()->listIndex();
    const int k = savedPresetAt(index);
    if (k < 0)
        return;
    Module1::passwordpresets.removeAt(k);
    {
        FillGuard guard;
        typemenu()->setListIndex(-1);
        typemenu()->removeItem(index);
        if (typemenu()->count() == FirstSavedPresetIndex)
            typemenu()->removeItem(accountsrules::PresetSeparatorIndex);
    }
    setAppliedPreset(-1);
    removebutton()->setEnabled(false);
    PresetNamefield()->setEnabled(false);
}

bool AccountsPane::PresetNamefield_KeyDown(kit::TextField*, const QString& key)
{
    return key == QLatin1String(":");
}

void AccountsPane::PresetNamefield_TextChange(kit::TextField* control)
{
    if (refuseFieldSeparator(control))
        return;
    if (!Module1::openingWindow && appliedSavedPreset(*this) < 0) {
        if (const int k = shownSavedPreset(*this); k >= 0)
            Module1::passwordpresets[k] = renamedPreset(Module1::passwordpresets[k], control->text());
    }
    UpdatePresetArray();
}

void AccountsPane::PresetNamefield_LostFocus(kit::TextField* control)
{
    const int k = shownSavedPreset(*this);
    if (k < 0)
        return;
    const QString formula = accountsrules::readPreset(Module1::passwordpresets[k]).formula;
    relabelChosen(*this, control->text().isEmpty() ? formula : control->text());
}

void AccountsPane::pwconstructionfield_TextChange(kit::TextField* control)
{
    if (refuseFieldSeparator(control))
        return;
    if (!Module1::openingWindow) {
        Module1::pwformulation = control->text();
        optionsFromControls(*this);
        UpdatePresetArray();
    }
    pwlabel()->setText(accountsrules::passwordSample(control->text()));
}

void AccountsPane::pwconstructionfield_LostFocus(kit::TextField* control)
{
    if (typemenu()->listIndex() <= accountsrules::PresetSeparatorIndex || !PresetNamefield()->text().isEmpty() ||
        appliedSavedPreset(*this) < 0)
        return;
    relabelChosen(*this, control->text());
}

void AccountsPane::PasswordFromMenu_Change(kit::PopupMenu*)
{
    UpdatePresetArray();
}

void AccountsPane::oipbox_Action(kit::CheckBox*)
{
    UpdatePresetArray();
}

void AccountsPane::LCBox_Action(kit::CheckBox*)
{
    UpdatePresetArray();
}

void AccountsPane::UpdatePresetArray()
{
    if (Module1::openingWindow)
        return;
    if (const int k = appliedSavedPreset(*this); k >= 0)
        Module1::passwordpresets[k] = accountsrules::writePreset(presetFromControls(*this));
    optionsFromControls(*this);
}
