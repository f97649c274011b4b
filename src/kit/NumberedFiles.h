#pragma once

#include <QString>
#include <QStringList>

// Folders of saved items, one item a file, each file named "<position>-<item name>" (the Distributor's jobs, the
// permission sets).
namespace kit {

// The entries of a folder of saved items that this copy of the program read or wrote. A save removes the entries
// that no longer hold an item, but only those: an item another copy of the program saved into the same folder
// since this one read it is not this copy's to remove. Folders are told apart by their absolute, clean path.
class OwnEntries
{
public:
    // The folder was read: these are the entries that held an item (what was known before is forgotten).
    static void read(const QString& folder, const QStringList& entries);
    // This copy wrote the entry.
    static void wrote(const QString& folder, const QString& entry);
    // The entry is gone.
    static void removed(const QString& folder, const QString& entry);
    static bool contains(const QString& folder, const QString& entry);
};

// The name of a saved item's file when the item moves to another position, its content as it was: savedFile with
// the position number it starts with (the digits before its first "-") replaced by position in at least three
// digits, the rest of the name byte for byte as it was. "" when savedFile starts with no such number.
QString renumberedFileName(const QString& savedFile, int position);

} // namespace kit
