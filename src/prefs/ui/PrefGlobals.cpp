// Moving the preferences between the entries of the preferences file, the module globals and the main window.
#include "prefs/ui/PrefModule.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"
#include "kit/Exceptions.h"
#include "prefs/ui/WidgetStates.h"
#include "tools/mover/MoverModule.h"

namespace PrefModule {

namespace {

// The control an accessor gives, or nullptr when the window has no such control.
template <typename Accessor> auto present(Accessor&& accessor) -> decltype(accessor())
{
    // A window without the control makes its accessor throw NilObjectException; turning that into
    // nullptr lets each caller skip one control and carry on with the rest. Any other exception
    // passes through to the caller.
    try {
        return accessor();
    } catch (const kit::NilObjectException&) {
        return nullptr;
    }
}

// Qt's combo box marks a separator by storing this text in the entry's accessible description
// role, so the check needs no list of separator positions.
bool isSeparator(const kit::PopupMenu& menu, int index)
{
    return menu.itemData(index, Qt::AccessibleDescriptionRole).toString() == QLatin1String("separator");
}

// Selects a stored index; an index the menu has no selectable entry for (a separator, or one beyond its
// entries) leaves the menu as it is. -1 selects nothing.
void selectStored(kit::PopupMenu* menu, int index)
{
    // The order of the tests matters: the null test guards count(), and the range tests guard the
    // separator lookup, which -1 skips. In a menu of 10 entries, -1 to 9 pass unless the entry is
    // a separator, while 10 changes nothing.
    if (!menu || index < -1 || index >= menu->count() || (index >= 0 && isSeparator(*menu, index)))
        return;
    menu->setListIndex(index);
}

// Without a menu, index keeps the value it came with, so a save writes back what was loaded
// instead of a 0.
void takeIndex(kit::PopupMenu* menu, int& index)
{
    if (menu)
        index = menu->listIndex();
}

} // namespace

::prefs::AccountSettings accountSettingsFromGlobals()
{
    ::prefs::AccountSettings s;
    // WritePreferences replaces the loaded account settings with this result as a whole. A field
    // added to AccountSettings must therefore be copied both here and in accountSettingsToGlobals,
    // or its default overwrites the stored value at the next save.
    s.passwordpresets = Module1::passwordpresets;
    s.pwformulation = Module1::pwformulation;
    s.pwfun = Module1::pwfun;
    s.removeaccents = Module1::removeaccents;
    s.removeAccentsShort = Module1::removeAccentsShort;
    s.concformat = Module1::concformat;
    s.casechange = Module1::casechange;
    s.oip = Module1::oip;
    s.oiu = Module1::oiu;
    s.rh = Module1::rh;
    s.fd = Module1::fd;
    s.ConcFormatS = Module1::ConcFormatS;
    s.xlc = Module1::xlc;
    s.xoiu = Module1::xoiu;
    s.xrh = Module1::xrh;
    return s;
}

// At the start this must run before the main window is first used, because the window's opening
// copies these globals into the Accounts controls.
void accountSettingsToGlobals(const ::prefs::AccountSettings& s)
{
    Module1::passwordpresets = s.passwordpresets;
    Module1::pwformulation = s.pwformulation;
    Module1::pwfun = s.pwfun;
    Module1::removeaccents = s.removeaccents;
    Module1::removeAccentsShort = s.removeAccentsShort;
    Module1::concformat = s.concformat;
    Module1::casechange = s.casechange;
    Module1::oip = s.oip;
    Module1::oiu = s.oiu;
    Module1::rh = s.rh;
    Module1::fd = s.fd;
    Module1::ConcFormatS = s.ConcFormatS;
    Module1::xlc = s.xlc;
    Module1::xoiu = s.xoiu;
    Module1::xrh = s.xrh;
}

// Sets the bounds as given; callers first pass them through boundsOnScreen or
// legacyBoundsOnScreen, which fit them to the screen.
void applyBounds(MainWindowLink& link, const ::prefs::WindowBounds& bounds)
{
    ::prefs::ui::WindowView view(link.mainWindow());
    view.setLeft(bounds.left);
    view.setTop(bounds.top);
    view.setWidth(bounds.width);
    view.setHeight(bounds.height);
}

void applyPasswordPresetMenu(MainWindowLink& link, int index)
{
    const MainControls& window = link.controls();
    kit::PopupMenu* menu = present([&] { return window.typemenu(); });
    if (!menu)
        return;
    // The stored index can be refused, for example when the menu has become shorter, so the test
    // below asks the menu for its actual selection instead of trusting index.
    selectStored(menu, index);
    // Entries 0 to 7 are the built-in formulas; a saved preset shows its name.
    if (menu->listIndex() > 7) {
        if (kit::TextField* name = present([&] { return window.PresetNamefield(); })) {
            name->setText(menu->currentText());
            name->setEnabled(true);
        }
    }
}

void applyMoverChoices(MainWindowLink& link, const ::prefs::MoverChoices& m)
{
    const MainControls& window = link.controls();
    // The exclusions live in a module global, not in a control. WritePreferences reads them back
    // from there, as takeWindowValues leaves them alone.
    MoverModule::FolderExclusions = m.FolderExclusions;
    selectStored(present([&] { return window.Smatchmenu(); }), m.SMatch);
    if (kit::TextArea* area = present([&] { return window.SLocText(); }))
        area->setText(m.SLoc);
    selectStored(present([&] { return window.CMMenu(); }), m.CM);
    if (kit::TextField* field = present([&] { return window.SFolder(); }))
        field->setText(m.SFolder);
    if (kit::TextField* field = present([&] { return window.DFolder(); }))
        field->setText(m.DFolder);
    selectStored(present([&] { return window.Dmatchmenu(); }), m.DMatch);
    if (kit::TextArea* area = present([&] { return window.DLocText(); }))
        area->setText(m.DLoc);
    selectStored(present([&] { return window.ReplacePopup(); }), m.Replace);
    if (kit::CheckBox* box = present([&] { return window.VerifyCheckBox(); }))
        box->setValue(m.Verify);
}

// Reads the globals, so accountSettingsToGlobals must have run before; both ways of reading the
// preferences call this as their last step.
void applyFormulaFields(MainWindowLink& link)
{
    const MainControls& window = link.controls();
    if (kit::TextField* field = present([&] { return window.constructionfields(); }))
        field->setText(Module1::ConcFormatS);
    if (kit::TextField* field = present([&] { return window.constructionfield(); }))
        field->setText(Module1::concformat);
}

// Overwrites only what the window can supply. The caller passes entries already filled with loaded
// or default values, and those stay wherever a control is missing.
void takeWindowValues(MainWindowLink& link, ::prefs::PreferenceEntries& e)
{
    const MainControls& w = link.controls();
    ::prefs::ui::WindowView view(link.mainWindow());
    e.windowTitle = view.title();
    // The values follow the declaration order of WindowBounds: left, top, width, height. They come
    // from the same kind of view that applyBounds writes through.
    e.bounds = {view.left(), view.top(), view.width(), view.height()};
    takeIndex(present([&] { return w.typemenu(); }), e.passwordPresetMenu);
    ::prefs::MoverChoices& m = e.mover;
    takeIndex(present([&] { return w.Smatchmenu(); }), m.SMatch);
    if (kit::TextArea* area = present([&] { return w.SLocText(); }))
        m.SLoc = area->text();
    takeIndex(present([&] { return w.CMMenu(); }), m.CM);
    if (kit::TextField* field = present([&] { return w.SFolder(); }))
        m.SFolder = field->text();
    if (kit::TextField* field = present([&] { return w.DFolder(); }))
        m.DFolder = field->text();
    takeIndex(present([&] { return w.Dmatchmenu(); }), m.DMatch);
    if (kit::TextArea* area = present([&] { return w.DLocText(); }))
        m.DLoc = area->text();
    takeIndex(present([&] { return w.ReplacePopup(); }), m.Replace);
    if (kit::CheckBox* box = present([&] { return w.VerifyCheckBox(); }))
        m.Verify = box->value();
}

} // namespace PrefModule
