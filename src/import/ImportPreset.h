#pragma once

#include <QString>
#include <QStringList>

// Import presets: the import window's column assignment kept under a name, one small text file per preset in the
// import preset folder. A file holds, one per line: the delimiter (a TAB, ",", ":" or ";"), "ignoreFirstLine" or
// "includeFirstLine", an empty line, then the importing fields in list order.
namespace importer {

struct ImportPreset
{
    QString delimiter; // as read; one of the four delimiters, or anything else, which changes nothing
    bool ignoreFirstLine = false;
    QStringList fields; // blank lines left out
};

// Writes the preset aside and puts it in place whole, so a failure leaves the old file as it was. LF line ends.
bool writeImportPreset(const QString& path, const ImportPreset& preset, QString* error = nullptr);

// Reads a preset file as far as it goes; lines may end in LF, CRLF or CR. False when the file cannot be opened or
// read (what was read before a failure is still in *preset); when it is a link another account made, which is not
// read (kit/OwnFile.h), *refusal (when given) receives the words for the alert.
bool readImportPreset(const QString& path, ImportPreset* preset, QString* error = nullptr, QString* refusal = nullptr);

// The presets of a folder as the preset menus list them: every item whose name does not begin with ".", in folder
// order.
QStringList presetNames(const QString& folderPath);

// Whether a new preset name may become a file in the preset folder. Refused with a message: a name holding "/" or a
// control character (a NUL, a line break, a TAB, ...), and a name beginning with "." (so "." and "..", and names
// the preset menus would hide). The message and explanation go to the alert.
bool presetNameAllowed(const QString& name, QString* message, QString* explanation);

// The items of the folder, hidden ones included, whose names equal name ignoring letter case.
int presetNameUses(const QString& folderPath, const QString& name);

} // namespace importer
