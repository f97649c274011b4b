#pragma once

#include "kit/HeldFolder.h"
#include "kit/SetSave.h"
#include "tools/permissions/SetFileFormat.h"

#include <QList>

// The folder of the saved permission sets (see SetFileFormat.h for the files), read when the main window opens and
// written when it closes.
namespace permissionstool {

// "Permissions" in the "Preferences" folder beside the application.
QString permissionsFolder();
// That folder held open, each of the two made when missing: a link at either name is used only when root, the
// account running or the owner of the folder that holds it made it (kit::HeldFolder).
kit::HeldFolder openPermissionsFolder();

// The saved sets of folder in their saved order (by the position number in front of each file name, then by
// name), appended to sets; an item that cannot be read, and the hidden files a killed save left aside, are passed
// over; a save left unfinished is finished, undone or set aside first (*unfinished says which). A link another
// account made at an item's name, and a file too large to be a set's, are not read (*passedOver names them). Each
// set read keeps the name of its file, and, when the file held it alone, its text and the file's bytes. Returns the
// number of sets appended.
int readSetFolder(const kit::HeldFolder& folder, SetList& sets, kit::UnfinishedSave* unfinished = nullptr,
                  QList<kit::PassedOverEntry>* passedOver = nullptr);
// The same for the folder at path.
int readSetFolder(const QString& folder, SetList& sets, kit::UnfinishedSave* unfinished = nullptr,
                  QList<kit::PassedOverEntry>* passedOver = nullptr);

// Writes sets 1 and up into folder, one file each, as one save (kit::SetSave): a save killed at any moment leaves
// exactly the sets before it or exactly those after it. A name too long for a file name gives its file as much of it
// as fits (the file holds the whole name). A set that is as it was read is saved as it stands: its file is left as
// it is (a link the administrator made there stays), or, under a new number, the file's bytes are written again;
// a file that takes a set over under a new number keeps the owner, group and mode of the set's old file. A file that
// held a set this copy of the program read (or saved) and that this save does not write is removed with it (files and
// links only, never a folder, never what is inside one); whatever else the folder holds stays, the sets another copy
// whose folder is this one through a link saved since included, for the next read to show. A set as it was read
// that such a copy has since moved, changed or removed is left where that copy put it; a file of that copy's at a
// set's name is left too, and the set goes under a number past the others (kit::SetSave).
// A set whose file cannot be written stops no other: it keeps the file it was read from, its position is in the result
// and *reason (when given) names the first such file and the system's reason. Where another set's new file takes the
// name of the file it was read from, that file cannot be kept: the save is not made, as below. When the save as a whole cannot be made
// (a step of it fails), nothing changes and the result holds every position (0 when there are no sets), *reason naming
// the entry and the reason. *unfinished (when given) tells of a save an earlier run left unfinished. Empty when every
// set was saved.
QList<int> writeSetFolder(const kit::HeldFolder& folder, const SetList& sets, QString* reason = nullptr,
                          kit::UnfinishedSave* unfinished = nullptr);
// The same for the folder at path, made when missing (the folder that holds it must exist).
QList<int> writeSetFolder(const QString& folder, const SetList& sets, QString* reason = nullptr,
                          kit::UnfinishedSave* unfinished = nullptr);

// Window1.bpRead: the saved sets appended after the built-in set, the folders created when missing. A link
// another account made at "Preferences" or "Permissions" is not followed, and the alert says so; an unfinished save
// that was not simply finished, and the items not read, are told of too. Does nothing while Module1::quitting is
// set. Returns the number of sets appended, which the set list gets rows for.
int bpRead(SetList& sets);

// Window1.bpWrite: writes sets 1 and up into the Permissions folder. When a set's file, or the save, cannot be made,
// the alert "Unable to create the file." names the file and the reason; a refused link at the folder's name is told
// of and nothing is written. Does nothing while Module1::quitting is set.
void bpWrite(const SetList& sets);

} // namespace permissionstool
