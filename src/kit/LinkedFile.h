#pragma once

#include "kit/RunFolder.h"

#include <QByteArray>
#include <QString>

// Files that take their name only once they are whole: where a file system cannot make a file without a name,
// RunFolder::createFile() writes a new file under a hidden name of this process in the file's own folder and then
// links it to its name. A process killed at any moment leaves either nothing under the name or the whole file; what
// it can leave besides is a hidden file, which a later run removes with removeEndedLinkedFileParts().
namespace kit {

// The hidden name a file is written under: ".kavrelund-<host>-<process>-<12 hex digits>.file.part". The host part
// keeps apart the runs of several machines that write into one shared folder.
QString linkedFilePartName();

// Whether name is such a hidden name of this host; pid receives its process.
bool isLinkedFilePartName(const QByteArray& name, qint64* pid = nullptr);

// Removes from folder the hidden files of processes of this host that have ended (never those of this process or
// of a process that still runs), without following links; returns how many were removed.
int removeEndedLinkedFileParts(const RunFolder& folder);

} // namespace kit
