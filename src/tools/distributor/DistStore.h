#pragma once

#include "tools/distributor/DistributionObj.h"

#include <QList>
#include <QString>

#include <memory>

// Saved distributions: one distribution set file per job in "Distributions" inside the Preferences folder, named
// by the job's place in the list (at least three digits), "-" and the job's name, holding key=value lines in UTF-8:
//
//   copydelete=<0|1|2>
//   cpoptions=<text>
//   Destination=<file URL>     (only when the job has a destination folder)
//   Source=<file URL>          (only when the job has a source item)
//   subfolder=<text>
//   within=<0..3>
//   setOwner=True|False
//   name=<text>                (only when the file's name does not give the job's name back: too long, or text
//                               that has no form as a file name; an empty one is passed over)
//
// A carriage return or a line feed in a value is written as a blank, so that every value reads back as one line.
// Keys are read without regard to case and nothing is trimmed; lines end at CR, LF or CR LF. A "copydelete" line
// starts a job; the other keys set fields of the job started in the same file.
namespace distributortool {

QString distributionsFolder();

// The set file's name for the job at index: a "%", "/" or NUL in the name is written as %25, %2F or %00, so that every
// name makes a file of its own inside the folder.
QString setFileName(int index, const QString& dName);
// The job name a set file's name gives back: what follows the digits and the "-" (or, for a name without that
// prefix, the name without its first four characters), %25, %2F and %00 decoded.
QString nameFromSetFileName(const QString& fileName);
// The set file's name as the folder's file system takes it: setFileName() cut, at a whole character, to maxBytes
// bytes when it is longer. The number in front keeps each job's name unique; the file then holds the whole name
// in its "name=" line.
QString fittedSetFileName(int index, const QString& dName, qsizetype maxBytes);

// DistRead: the saved jobs in their saved order. A job saved without a name is called "Distribution " followed
// by the number of rows before its own (rowsBefore rows exist before the first). A save left unfinished is finished,
// undone or set aside first, with an alert when it was not simply finished; the hidden files a killed save left aside
// are passed over. File names are bytes: a name that is no UTF-8 is read, and saved again under the same bytes.
// Creates the folders when they are missing; reads nothing while Module1::quitting is set. Yields per entry and per
// line.
QList<std::shared_ptr<DistributionObj>> DistRead(int rowsBefore = 0);

// DistWrite: replaces the jobs' files with one file per job, in list order, as one save (kit::SetSave): a save
// killed at any moment, or one whose step fails, leaves exactly the jobs before it or exactly those after it. A file
// that held a job this copy of the program read (or saved) and that this save does not write is removed with it;
// whatever else the folder holds stays (the jobs another copy whose folder is this one through a link saved since,
// for the next read to show; foreign files, another account's links, folders). A job as it was read that such a
// copy has since moved, changed or removed is left where that copy put it; a file of that copy's at a job's name is
// left too, and the job goes under a number past the others (kit::SetSave).
// When any job's file cannot be written, or a step of the save fails, nothing changes: the alert "Unable to create
// the file." names that file and the system's reason, and the result is false. Yields per job and per entry.
bool DistWrite(const QList<std::shared_ptr<DistributionObj>>& jobs);

} // namespace distributortool
