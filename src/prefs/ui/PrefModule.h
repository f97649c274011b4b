#pragma once

#include "prefs/Plist.h"
#include "prefs/PreferencesFile.h"
#include "prefs/Updater.h"

#include <QSize>

#include <memory>

class MainWindowLink;

// The administrator's lasting choices: read from "Kavrelund Preferences.plist" in "Preferences" at start-up
// (which creates the main window once the account settings are in the globals) and written back when the main
// window closes. A start without that file takes over the older line-based preferences file.
namespace PrefModule {

// The preferences document, loaded by ReadPreferences and saved by WritePreferences; empty before the reading.
extern std::unique_ptr<plist> prefs;

// Reads the preferences at start-up. When the program's folder cannot be used, shows "Unable to run in a
// read-only folder", sets Module1::quitting and ends the program.
void ReadPreferences();
// Writes every setting into the document and saves it; a save that fails is reported before the program ends.
void WritePreferences();

// The updater the preferences drive: the one set below; none otherwise, as the application has none of its own.
::prefs::Updater* updater();
// Makes the preferences drive this updater (nullptr: none).
void setUpdaterOverride(::prefs::Updater* updater);

// The size of the first screen, to which the main window's saved bounds are fitted.
QSize screenSize();
// Makes the preferences fit the bounds to this size instead (an invalid size goes back to the screen's).
void setScreenSizeOverride(const QSize& size);
// The room the screen leaves for the main window's content: the screen less the window's menu bar and tool bar.
QSize contentRoom(MainWindowLink& window);

// The values between the globals, the main window and the preferences entries.
::prefs::AccountSettings accountSettingsFromGlobals();
void accountSettingsToGlobals(const ::prefs::AccountSettings& settings);
// Sets the main window's bounds, its password formula menu, the Mover's pane and the two formula fields.
void applyBounds(MainWindowLink& window, const ::prefs::WindowBounds& bounds);
void applyPasswordPresetMenu(MainWindowLink& window, int index);
void applyMoverChoices(MainWindowLink& window, const ::prefs::MoverChoices& choices);
void applyFormulaFields(MainWindowLink& window);
// Takes the main window's title, bounds and choices into entries; a control the window lacks keeps the value
// the entries hold.
void takeWindowValues(MainWindowLink& window, ::prefs::PreferenceEntries& entries);

} // namespace PrefModule
