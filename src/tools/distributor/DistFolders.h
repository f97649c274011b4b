#pragma once

#include "kit/FolderItem.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The choice of destination folders: which subfolders of the parent folder receive the item.
namespace distributortool {

// The log's first lines for the mode, each ended by a carriage return and followed by an empty line; none for a
// mode that is not 0, 1 or 2.
std::optional<QString> logHeader(int copydelete, const QString& sourcePath);

// The account names a name filter compares with: the imported rows' formulated short names (within 2) or user
// names (within 3), formulated afresh from the current templates, in lower case for comparing without regard to
// case (kit::fileNameKey). The scratch row 0 belongs to nobody and takes no part. False when the user cancelled the
// formulation.
bool tableNames(int within, QSet<QString>* names);

struct FolderChoice
{
    QStringList l;         // the names, escaped and quoted for the script's folder list
    QStringList LogFolder; // each folder's path, the sub-path and a carriage return
    QStringList skippedLinks; // the links among the entries the filter accepts, by path, shown as the log shows it
    QStringList servedTwice;  // root's own links the filter accepts that lead to a folder listed already, by path
};

// Whether no account but root can have made or changed the link at path: it is root's, and the folder that holds it
// and every folder above it are root's and writable by no group and nobody else (a folder others may write to, even
// one with the sticky bit, lets them make links in it).
bool onlyRootsLink(const QString& path);

// The destination folder an administrator chose, as the job uses it: a link (the folder dropped or selected, or one
// on its path) stands for its target, resolved when chosen and again when a run starts; below it nothing is
// followed that a user could have planted. The item as it is when it cannot be resolved (it is gone).
kit::FolderItem chosenDestination(const kit::FolderItem& folder);

// Walks the parent folder's entries in folder order and keeps the directories the filter accepts: within 0 all, 1
// those whose names do not begin with ".", 2 and 3 those named like one of names without regard to case. Each is
// listed once, under its own entry name, the name the script's paths and owner need on a file system that tells
// cases apart. A link in the parent folder that another account could have made or changed is no folder of its own:
// one that leads to a folder and that the filter accepts by its own name is named in skippedLinks and served nowhere.
// Root's own link (onlyRootsLink()) stands for its target, listed under the link's own entry name; once only: one
// that leads to a folder of the parent's own that is listed, or to one an earlier link leads to, is named in
// servedTwice instead. A name that is no valid text is listed by its
// bytes, never dropped, and matches no table name; the log shows its bytes escaped ("\xE9"). Yields once per entry.
FolderChoice chooseFolders(const kit::FolderItem& parent, int within, const QString& subfolder,
                           const QSet<QString>& names);

// The log's line for a link of the parent folder that was passed over: "Skipped: ", its path, " is a link, not a
// folder" and a carriage return.
QString skippedLinkLine(const QString& path);
// The log's line for root's own link that leads to a folder listed already: "Skipped: ", its path, " leads to a
// folder served already" and a carriage return.
QString servedTwiceLine(const QString& path);

} // namespace distributortool
