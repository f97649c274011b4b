#pragma once

#include "kit/FolderItem.h"

#include <QDateTime>
#include <QString>

// The program keeps its user data in the folder "Preferences" beside the application. Inside it the presets of
// the set-up windows live in one folder per kind: "Import Presets", "Export Presets", "DORUR Users Setup Presets".
namespace Module1 {

// The preset folder of a kind (the kind followed by " Presets" in "Preferences"); "Preferences" and the kind's
// folder are each created when missing. A folder that cannot be made is still returned and reads as not existing;
// an invalid item when the program's folder cannot be named at all.
kit::FolderItem CreatePresetFolder(const QString& kind);

} // namespace Module1

namespace PrefModule {

// The "Preferences" folder beside the application, created when missing. False when it is not a folder the
// program can write in afterwards; when it is a link that another account made (neither root, nor the account
// running, nor the owner of the folder that holds it), *refusal (when given) says so.
bool MakePreferencesFolder(kit::FolderItem* folder = nullptr, QString* refusal = nullptr);

// Import presets from older releases ("From 10." at the start of the name) last changed before this moment are
// outdated.
QDateTime OutdatedImportPresetLimit();

// Deletes the outdated import presets. False when "Preferences" cannot be made or written, which makes the
// program's folder unusable; an "Import Presets" that cannot be written or made, and a deletion that fails, are
// skipped without a report.
bool RemoveOldPresets();

// Copies the presets that ship in the bundle's Resources/Presets into "Preferences": the items whose names begin
// with "Update" into "Export Presets", the word-list template "*Kavrelund Word List" into "Preferences" itself.
// An item already at the destination keeps its content. Nothing is reported; with no shipped presets nothing is
// done and no folder is made.
void InstallPresets();

} // namespace PrefModule
