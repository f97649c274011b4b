/*
 * Builds the built-in permission set and puts it at the head of the list, where a set's row number
 * is also its index. The header's rule that row 0 is the built-in set rests on that position.
 */
#include "tools/permissions/PermissionSet.h"

namespace permissionstool {

namespace {

BPermissionLine makeLine(const char* owner, const char* group, const char* chownArgs, const char* chmodArgs,
                         const char* path)
{
    BPermissionLine line;
    line.owner = QString::fromUtf8(owner);
    line.group = QString::fromUtf8(group);
    line.chownArgs = QString::fromUtf8(chownArgs);
    line.chmodArgs = QString::fromUtf8(chmodArgs);
    line.path = QString::fromUtf8(path);
    return line;
}

} // namespace

std::shared_ptr<BPermissionSet> userFolderDefaults(const QString& whoami, const QString& myIP)
{
    auto set = std::make_shared<BPermissionSet>();
    set->name = BuiltInSetName;
    set->ip = myIP;
    set->user = whoami;
    // Order matters, as a later line overrides an earlier one: the recursive 700 closes everything
    // below a user's folder, then 755 reopens the folder itself, Public and, last, 733 its Drop
    // Box.
    set->bpLine = {
        makeLine("<Username>", "staff", "-R", "-R 700", "/Users/<username>"),
        makeLine("<Username>", "staff", "", "755", "/Users/<username>"),
        makeLine("root", "wheel", "-R", "-R 777", "/Users/Shared"),
        makeLine("<Username>", "staff", "-R", "-R 755", "/Users/<username>/Public"),
        makeLine("<Username>", "staff", "-R", "-R 733", "/Users/<username>/Public/Drop Box"),
    };
    return set;
}

void bpBuildPermissionSets(SetList& sets, const QString& whoami, const QString& myIP)
{
    sets.prepend(userFolderDefaults(whoami, myIP));
}

BPermissionSet* setAt(const SetList& sets, int row)
{
    if (row < 0 || row >= sets.size())
        return nullptr;
    // The list keeps ownership, so the pointer must not outlive the set.
    return sets.at(row).get();
}

} // namespace permissionstool
