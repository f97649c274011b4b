#pragma once

#include "duplicates/ServerRecords.h"

#include <QString>
#include <QStringList>

// Exports the users of a directory node with dsexport and reads them, once per run of the check against the server.
namespace dupcheck::server {

// The attributes the export leaves out: passwords and authentication data never reach the file, and the file
// stays small. Each goes to dsexport as "-e dsAttrTypeStandard:<name>".
const QStringList& excludedAttributes();

// The arguments of the dsexport run that writes the node's users to file.
QStringList exportArguments(const QString& file, Node node);

struct ExportResult
{
    bool ok = false;
    ServerRecords records;
    // Why the export failed, for the administrator: the tool's status and message, or what is wrong with its file.
    QString error;
};

// Runs dsexport (kit::places::toolPath) for the node's users into a file of this run's own: a fresh folder, made
// for the run inside the temporary folder and readable by its owner only, holds the file "DupCheck". The run counts
// as failed when the tool cannot start, ends with a status other than 0, leaves no file there, or leaves something
// that is not a regular file written during the run. The file and its folder are deleted on every road.
ExportResult exportNodeUsers(Node node);

} // namespace dupcheck::server
