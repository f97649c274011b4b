#pragma once

#include <QString>
#include <QStringList>

// The folder-tree import: the names of a folder's subfolders become imported user names. In the group-folder mode
// the subfolders of the chosen folder are groups and their own subfolders the users, each carrying its group.
namespace importer {

// A user or group folder is an entry that is a folder, or a link that leads to one, and is visible (its name, and
// for a link its target's name, does not begin with "."). A link counts under the name of the folder it leads to.
// Files, hidden folders and links to anything else are skipped; the contents of a user folder are never read.
// What cannot be taken is never left out without a word: a folder the walk cannot read (the chosen one, a group
// folder, or a link whose target it cannot reach) and a user or group folder whose name is no valid text (it names
// no account) are kept, by their paths, for one alert.
struct FolderTreeUsers
{
    QStringList users;
    QStringList groups;     // parallel to users; empty names in the user-folder mode
    QStringList unreadable; // shown paths (kit::shownFileName), each with the system's reason
    QStringList notText;    // shown paths of the folders whose names are no valid text
};

// Walks the folder in the folder order of kit::FolderItem; every entry passes through the yield point. The chosen
// folder is resolved once, so that a link to a folder imports that folder's users.
FolderTreeUsers walkFolderTree(const QString& folderPath, bool groupFolders);

// The alert for what a walk could not take; empty message when it took everything.
struct FolderTreeAlert
{
    QString message;
    QString explanation;
};
FolderTreeAlert folderTreeAlert(const FolderTreeUsers& found);

// The heading of the group column, "Group". It is no attribute heading: the table rebuilt from the grid after an
// edit reads each of its cells as the row's one group, so that a group folder named "Class, 7a" stays one group
// (under "Group(s)" a "," would part it).
QString folderTreeGroupHeading();

// Empties the user table and the grid model for a new folder-tree import: no rows, no headings, no grid columns.
void resetForFolderTree();

// Fills the user table and the grid model from a walk that found at least one user: the imported user names, the
// groups (each row's record holding its group as its one group), Module1::numofusers and hasusers, and the grid
// columns "Username" and, in the group-folder mode, the group column.
void fillFromFolderTree(const FolderTreeUsers& found, bool groupFolders);

} // namespace importer
