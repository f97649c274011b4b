#pragma once

#include <QString>
#include <QStringList>

// The distribution script: a bash script that walks the destination folders and in each deletes the item, copies
// it and gives it to the folder's user, as the job's mode and owner flag ask. Its output protocol: a first line
// holding "executing as user", the destination path of each folder followed by "pp" and the count of folders
// done, and "---Finished---" at the end.
//
// Root runs it in folders that their users own, so it never works through a link they plant: a folder whose path
// below the parent folder (the folder itself, the sub-path, the item) holds a symbolic link is skipped with a
// line saying so, and when the item is copied onto an existing one, an existing item that holds links is skipped
// too. chown takes "--" before the owner, so a folder name cannot become one of its options.
namespace Distributor {

struct ScriptValues
{
    QString parentPath; // the destination parent folder's POSIX path
    QString sourcePath; // the item's POSIX path
    QString sourceName; // the item's name
    QString subfolder;  // the path inside each destination folder, as the user typed it
    QString cpoptions;  // the copy command's option text, as the user typed it
    QStringList folders; // the destination folder list: each name already escaped and quoted (quotedName)
    int copydelete = 0;
    bool setOwner = false;
};

// The script text, every line ended by a line feed. The tools come from the tool-path table.
QString distributionScript(const ScriptValues& values);

// text with a backslash before every backslash, double quote, dollar sign and backquote, so that between double
// quotes it stands for itself.
QString escapedForDoubleQuotes(const QString& text);
// A folder name as the script's folder list holds it: escaped and between double quotes.
QString quotedName(const QString& name);
// One word of a command line: written as it is when it consists only of letters, digits and "-_./=,:+",
// otherwise single-quoted.
QString commandWord(const QString& text);
// The option text split at blanks into words, each a commandWord, joined by single blanks.
QString optionWords(const QString& options);

} // namespace Distributor
