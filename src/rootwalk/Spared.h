#pragma once

#include <string>
#include <vector>

#include <sys/stat.h>
#include <sys/types.h>

// The rule that protects what root finds below a folder it changes for an account: a file (anything but a folder)
// that has several names may be a second name of a file elsewhere, linked in by whoever could write the folder,
// and a recursive owner or mode change root makes leaves it as it is and names it when it is root's own or belongs
// to another account than the one the change is made for, whatever the folder's owner. Root's own is spared too in
// root's own folders: where users may link files they cannot write, any of root's files can stand there.
//
// Every road that takes such a change goes through here: the helper's chown and chmod by descriptors test each
// entry with sparedBecause(), and the shell form (a saved script where the helper is missing, a run over ssh where it
// could not be sent) puts the same rule in front of the system's chown and chmod as find's tests, from
// sparedFindTests(), and says the same line for each entry it spares. Plain C++ without Qt.
namespace rootwalk {

// Whom a recursive change is made for.
struct ChangeFor
{
    // The account the entries are given to (chown's user), or, for a mode change, the owner of the folder the
    // change starts in; -1 when the change names no user.
    uid_t account = uid_t(-1);
    // Where no account is named, the group the entries are given to (chown :group); -1 otherwise.
    gid_t group = gid_t(-1);
};

// Why an entry is left as it is.
enum class Spared {
    No,
    AnotherAccount, // a file of several names of an account the change is not made for (root's in a user's folder)
    AnotherGroup,   // a change of group only: a file of several names in another group
    RootsOwn,       // root's own file of several names, where the change is made for root or for a group
};

// Whether the entry st describes, found below the folder a recursive change starts in, is left as it is.
Spared sparedBecause(const struct stat& st, const ChangeFor& change);

// What a change of this kind is: it gives an owner (and maybe a group), or a group alone, or it sets a mode.
enum class Change { Owner, Group, Mode };

// The line said of a spared entry, after its path and ": ".
std::string sparedWords(Spared why, Change change);

// The same rule as find's tests, for a shell that has no helper: for each reason, the primaries that select
// exactly the entries sparedBecause() spares for it, in the order they are tried. accountWord is the account as a
// shell word find's -user takes (a name or a number; empty when none is named), groupWord the group likewise
// (used only where no account is named). No rule where the change names neither.
struct FindSpare
{
    Spared why = Spared::No;
    std::string primaries;
};
std::vector<FindSpare> sparedFindTests(const std::string& accountWord, const std::string& groupWord);

} // namespace rootwalk
