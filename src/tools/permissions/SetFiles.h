#pragma once

#include "tools/permissions/SetFileFormat.h"

#include <QList>

// The folder of the saved permission sets (see SetFileFormat.h for the files), read when the main window opens and
// written when it closes.
namespace permissionstool {

// "Permissions" in the "Preferences" folder beside the application.
QString permissionsFolder();

// The saved sets of folder in their saved order (by the position number in front of each file name, then by
// name), appended to sets; an item that cannot be read, and the hidden file a killed save left aside, are passed
// over. Each set read keeps the name of its file. Returns the number of sets appended.
int readSetFolder(const QString& folder, SetList& sets);

// Writes sets 1 and up into folder, one file each, so that afterwards the folder holds exactly their files of what
// this copy of the program read or wrote there (a set another copy saved meanwhile stays). Each file is written
// aside and put in place whole; the items that no longer belong are removed only when every set was written, so a
// failed save loses no saved set, but for the old file of a set that was saved under a new position. Returns the
// positions of the sets whose file could not be written.
QList<int> writeSetFolder(const QString& folder, const SetList& sets);

// Window1.bpRead: the saved sets appended after the built-in set, the folders created when missing. Does nothing
// while Module1::quitting is set. Returns the number of sets appended, which the set list gets rows for.
int bpRead(SetList& sets);

// Window1.bpWrite: writes sets 1 and up into permissionsFolder(). Each set whose file cannot be written queues the
// alert "Unable to create the file."; the other sets are still written. Does nothing while Module1::quitting is
// set.
void bpWrite(const SetList& sets);

} // namespace permissionstool
