#pragma once

#include <QString>
#include <QStringList>

// The users of the directory node "/LDAPv3/127.0.0.1", read for the import through dsexport: the tool writes them
// as a directory import file into a temporary file, which the import then reads like a chosen file. Every run gets
// a folder of its own (0700) in the program's temporary folder, so a file left by an earlier run can never be read
// as this run's, and a run that fails or writes nothing is reported instead of being taken for an empty node.
namespace importer {

// The node and record type that are exported, and the name of the temporary file ("Kavrelund Import").
QString directoryExportNode();
QString directoryExportFileName();

// dsexport's arguments for the file: six attributes left out (AuthenticationAuthority, AltSecurityIdentities,
// Expire, Password, Change, GeneratedUID), then the file, the node and the record type.
QStringList directoryExportArguments(const QString& file);

struct DirectoryExport
{
    bool ok = false;
    QString path; // the file the tool wrote, when ok
    // When not ok: what the user is told, and whether it is a failure (caution) or only an empty node (note).
    QString message;
    QString explanation;
    bool emptyNode = false;
};

// Runs dsexport (found through kit::places::toolPath) synchronously with an argument list, no shell, and checks
// that it ended with status 0, that it wrote this run's file and that the file holds at least one user record
// after its header line. A failed run leaves no folder behind.
DirectoryExport exportDirectoryUsers();

// Deletes the file of a run and the run's folder; nothing is reported.
void discardDirectoryExport(const QString& path);

// The time dsexport is given before it is stopped, in milliseconds (10 minutes unless set); tests shorten it.
void setDirectoryExportTimeoutMs(int ms);

} // namespace importer
