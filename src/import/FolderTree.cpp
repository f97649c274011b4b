#include "import/FolderTree.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "kit/CoopThread.h"
#include "kit/FolderItem.h"

namespace importer {

namespace {

// The folder an entry stands for, or an invalid item when it is no visible folder.
kit::FolderItem visibleFolder(const kit::FolderItem& entry)
{
    if (entry.name().startsWith(u'.'))
        return {};
    kit::FolderItem target = entry.isSymlink() ? entry.resolved() : entry;
    if (!target.isValid() || !target.isFolder() || target.name().startsWith(u'.'))
        return {};
    return target;
}

void collectUsers(const kit::FolderItem& folder, const QString& group, FolderTreeUsers* found)
{
    for (const kit::FolderItem& entry : folder.children()) {
        kit::YieldToNextThread();
        const kit::FolderItem user = visibleFolder(entry);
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
    const kit::FolderItem chosen(folderPath);
    if (!groupFolders) {
        collectUsers(chosen, QString(), &found);
        return found;
    }
    for (const kit::FolderItem& entry : chosen.children()) {
        kit::YieldToNextThread();
        const kit::FolderItem group = visibleFolder(entry);
        if (group.isValid())
            collectUsers(group, group.name(), &found);
    }
    return found;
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
    Module1::ImportedFields = QStringList{QString()};
    // The grid model is emptied with its headings, so it never names more columns than it has headings.
    Module1::icols = 0;
    Module1::ImportMatrix.redim(0, 0);
}

void fillFromFolderTree(const FolderTreeUsers& found, bool groupFolders)
{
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
