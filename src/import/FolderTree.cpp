/*
 * Turns a tree of folders into imported users in two separate stages. walkFolderTree reads the
 * disk and gathers names and problems in a FolderTreeUsers value without touching the import
 * globals; folderTreeAlert words the problems it found. resetForFolderTree and fillFromFolderTree
 * then write the Module1 and UsersModule tables and the grid model, which count rows and columns
 * from 1. The walk and the fill must be given the same groupFolders value, because the groups hold
 * empty names after a walk without it.
 */
#include "import/FolderTree.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"
#include "kit/FileName.h"
#include "kit/FolderItem.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace importer {

namespace {

QString reasonText(int error)
{
    // strerror gives bytes in the locale's encoding, hence the local 8-bit conversion.
    return QString::fromLocal8Bit(std::strerror(error));
}

// The entries of a folder in folder order; a folder that cannot be listed is noted with its reason.
QList<kit::FolderItem> entriesOf(const kit::FolderItem& folder, FolderTreeUsers* found)
{
    QList<kit::FolderItem> entries;
    // O_DIRECTORY makes the open fail with ENOTDIR on anything that is not a folder, so a plain
    // file ends up in unreadable instead of being listed.
    const int fd = ::open(kit::encodeFileName(folder.path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    // errno is saved at once, since later calls may overwrite it.
    int error = fd < 0 ? errno : 0;
    if (fd >= 0) {
        for (const QByteArray& name : kit::folderEntryNames(fd, &error))
            entries.append(folder.child(kit::decodeFileName(name)));
        ::close(fd);
    }
    // A listing that reports an error may still have returned names: those stay in entries, and
    // the folder is noted as well.
    if (error)
        found->unreadable.append(kit::shownFileName(folder.path()) + QStringLiteral(" (") + reasonText(error) +
                                 QLatin1Char(')'));
    return entries;
}

// The folder an entry stands for, or an invalid item when it is no visible folder. A link whose target the walk
// cannot reach, and a folder whose name is no text, are noted.
kit::FolderItem visibleFolder(const kit::FolderItem& entry, FolderTreeUsers* found)
{
    // The entry's own name is tested before the link is followed, so a hidden link is skipped
    // without a note even when its target is out of reach.
    if (entry.name().startsWith(u'.'))
        return {};
    kit::FolderItem target = entry;
    if (entry.isSymlink()) {
        // Cleared first, so that a value left by an earlier call is not read as this link's
        // reason.
        errno = 0;
        target = entry.resolved();
        // A link that dangles (ENOENT, ENOTDIR) or loops (ELOOP) leads to no folder and is skipped
        // quietly. Another reason, such as EACCES, may hide a real folder and is noted.
        if (!target.isValid() && errno != 0 && errno != ENOENT && errno != ENOTDIR && errno != ELOOP) {
            found->unreadable.append(kit::shownFileName(entry.path()) + QStringLiteral(" (") + reasonText(errno) +
                                     QLatin1Char(')'));
            return {};
        }
    }
    // From here on the target counts: a link "Anna" that leads to ".store" is skipped, although
    // its own name is visible.
    if (!target.isValid() || !target.isFolder() || target.name().startsWith(u'.'))
        return {};
    if (kit::holdsRawBytes(target.name())) {
        found->notText.append(kit::shownFileName(target.path()));
        return {};
    }
    return target;
}

// Both lists grow together, which keeps them parallel. Names are not compared, so a folder and a
// link to it in the same place give the same user twice.
void collectUsers(const kit::FolderItem& folder, const QString& group, FolderTreeUsers* found)
{
    for (const kit::FolderItem& entry : entriesOf(folder, found)) {
        // Yields before the entry is examined, so a long run of skipped files still lets other
        // threads in.
        kit::YieldToNextThread();
        const kit::FolderItem user = visibleFolder(entry, found);
        if (!user.isValid())
            continue;
        found->users.append(user.name());
        found->groups.append(group);
    }
}

} // namespace

FolderTreeUsers walkFolderTree(const QString& folderPath, bool groupFolders)
{
    FolderTreeUsers found;
    const kit::FolderItem given(folderPath);
    const kit::FolderItem resolved = given.resolved();
    // When the path cannot be resolved the given one is kept, so that entriesOf has a path to open
    // and, if that fails, to name in unreadable.
    const kit::FolderItem chosen = resolved.isValid() ? resolved : given;
    if (!groupFolders) {
        collectUsers(chosen, QString(), &found);
        return found;
    }
    for (const kit::FolderItem& entry : entriesOf(chosen, &found)) {
        kit::YieldToNextThread();
        const kit::FolderItem group = visibleFolder(entry, &found);
        // A group folder without user folders adds nothing to the lists, so the group itself
        // leaves no trace in the result.
        if (group.isValid())
            collectUsers(group, group.name(), &found);
    }
    return found;
}

FolderTreeAlert folderTreeAlert(const FolderTreeUsers& found)
{
    FolderTreeAlert alert;
    if (found.unreadable.isEmpty() && found.notText.isEmpty())
        return alert;
    alert.message = QStringLiteral("Some folders could not be imported.");
    QStringList parts;
    if (!found.unreadable.isEmpty())
        parts.append(QStringLiteral("These folders could not be read: ") + found.unreadable.join(QStringLiteral(", ")) +
                     QLatin1Char('.'));
    if (!found.notText.isEmpty())
        parts.append(QStringLiteral("These folder names are not valid text and name no user: ") +
                     found.notText.join(QStringLiteral(", ")) + QLatin1Char('.'));
    alert.explanation = parts.join(QLatin1Char(' '));
    return alert;
}

QString folderTreeGroupHeading()
{
    return QStringLiteral("Group");
}

void resetForFolderTree()
{
    Module1::numofusers = 0;
    Module1::RedimReset();
    Module1::hasusers = false;
    // Element 0 is a placeholder that belongs to no column; headings start at element 1.
    Module1::ImportedFields = QStringList{QString()};
    // The grid model is emptied with its headings, so it never names more columns than it has headings.
    Module1::icols = 0;
    Module1::ImportMatrix.redim(0, 0);
}

void fillFromFolderTree(const FolderTreeUsers& found, bool groupFolders)
{
    // The tables are redimensioned to n before the loop writes to them. Rows count from 1 and the
    // lists from 0, so row 1 takes users.at(0) and row n takes users.at(n - 1).
    const int n = int(found.users.size());
    Module1::RedimReset();
    Module1::RedimImport(n);
    for (int row = 1; row <= n; ++row) {
        UsersModule::iusername[row] = found.users.at(row - 1);
        UsersModule::ASIPGroupI[row] = groupFolders ? found.groups.at(row - 1) : QString();
        if (groupFolders)
            Module1::Users[row]->Groups = QStringList{found.groups.at(row - 1)};
    }
    Module1::hasusers = true;
    Module1::numofusers = n;

    // The heading of column c stands at ImportedFields[c]: with groups, icols is 2 and the list is
    // an empty string, "Username", "Group". The matrix must be sized to the same count before its
    // cells are set.
    const int columns = groupFolders ? 2 : 1;
    Module1::ImportedFields = QStringList{QString(), QStringLiteral("Username")};
    if (groupFolders)
        Module1::ImportedFields.append(folderTreeGroupHeading());
    Module1::icols = columns;
    Module1::ImportMatrix.redim(n, columns);
    for (int row = 1; row <= n; ++row) {
        Module1::ImportMatrix.set(row, 1, found.users.at(row - 1));
        if (groupFolders)
            Module1::ImportMatrix.set(row, 2, found.groups.at(row - 1));
    }
}

} // namespace importer
