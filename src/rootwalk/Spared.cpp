// The rule for files of several names below a folder root changes (see Spared.h), for the helper and the shell.
#include "rootwalk/Spared.h"

namespace rootwalk {

Spared sparedBecause(const struct stat& st, const ChangeFor& change)
{
    if (S_ISDIR(st.st_mode) || st.st_nlink <= 1)
        return Spared::No;
    if (change.account == uid_t(-1) && change.group == gid_t(-1))
        return Spared::No;
    // Another's first: root's file in a user's folder is another owner's; root's own is named so where the change
    // is made for root (root's folder, or a change that gives the entries to root) or for a group.
    if (change.account != uid_t(-1) && st.st_uid != change.account)
        return Spared::AnotherAccount;
    if (change.account == uid_t(-1) && st.st_gid != change.group)
        return Spared::AnotherGroup;
    return st.st_uid == 0 ? Spared::RootsOwn : Spared::No;
}

std::string sparedWords(Spared why, Change change)
{
    const std::string whose = why == Spared::RootsOwn ? "root's own file" : "another owner's file";
    if (change == Change::Mode)
        return "mode not changed: " + whose + " that has other names too (a hard link), which root changes for no user";
    if (change == Change::Group)
        return why == Spared::RootsOwn
                   ? "not given to the group: root's own file that has other names too (a hard link), which root gives "
                     "to no group"
                   : "not given to the group: a file that has other names too (a hard link), which root gives to no "
                     "group";
    return "not given to the user: " + whose + " that has other names too (a hard link), which root gives to no user";
}

std::vector<FindSpare> sparedFindTests(const std::string& accountWord, const std::string& groupWord)
{
    if (accountWord.empty() && groupWord.empty())
        return {};
    // -links +1: more than one name; ! -type d: anything but a folder. find -P looks at a link itself.
    const std::string linked = "! -type d -links +1";
    // In sparedBecause()'s order: another's first, then root's own.
    if (!accountWord.empty())
        return {{Spared::AnotherAccount, linked + " ! -user " + accountWord}, {Spared::RootsOwn, linked + " -user 0"}};
    return {{Spared::AnotherGroup, linked + " ! -group " + groupWord}, {Spared::RootsOwn, linked + " -user 0"}};
}

} // namespace rootwalk
