#pragma once

#include <QString>

class QFile;

// The files the program reads as its own from its Preferences folder: the preferences file, the legacy one, every
// kind of preset, the word list. What such a file holds goes into files the program saves (the preferences file at
// quit, a preset at the next change), so a file another account leads the program to through a link (a shared,
// group-writable Preferences folder, and root running the program) would carry that account's choice of file, a
// property list only root may read, into a file that account reads.
//
// So every link on the way from the program's folder to such a file (at "Preferences", at a preset folder, at the
// file itself, and on the way of such a link's own target: a link to a link) is used by the rule of the Preferences
// folder: when root, the account running or the owner of the
// program's folder made it (kit::isAdministratorsLink); anyone else's is refused, what it leads to is not read, and
// the link stays as it is. A file outside the program's folder (a place pointed elsewhere) is judged from its
// Preferences folder's parent, or else from its own folder, by that folder's owner. The walk goes by descriptors, so a
// link put in place of a name meanwhile is judged too.
namespace kit {

// Opens file (its name set) for reading as kit::openRegularFile() does, every link on the way judged by the rule
// above. "" when the file is open; else why not, naming the file: for a refused link the words for an alert
// (kit::refusedLinkExplanation), which *refusal receives too (when given; emptied otherwise).
QString openOwnFile(QFile& file, QString* refusal = nullptr);

// The words for an alert when the way to folder (a preset folder a preset is saved into) passes a link that the rule
// above refuses; "" otherwise (a folder that is missing or cannot be reached is for the writer to meet). What is
// saved through such a link would never be read back, and would land where another account chose.
QString ownFolderRefusal(const QString& folder);

} // namespace kit
