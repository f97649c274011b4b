#pragma once

#include <string>
#include <vector>

#include <sys/types.h>

// The users and groups of this system as chown finds them: in /etc/passwd and /etc/group first, then through getent,
// which asks every source the system names (a directory service among them), so that a name means to the helper
// what it means to chown; getent is started without a shell.
namespace safeop {

// A user or a group of this system: its name, its id and (a user's) login group.
struct Account
{
    bool found = false;
    std::string name;
    unsigned long id = 0;
    unsigned long group = 0;
};

// A user (users) or group looked up by name or by id, as chown looks it up. The program is linked statically, and
// the C library's own lookups cannot load the system's other sources into it. The files are read once and every
// answer is kept for the run, so that a run over many names costs a table look-up a name.
Account lookUp(bool users, const std::string& key, bool byName);
// Looks up the users (users) or groups of these names ahead, so that the lookUp() of each costs no program started:
// the whole table of every source once (one getent), and, unless every source the system names lists all its
// accounts (the files; systemd's user database for names that are numbers, since it answers for records its table
// does not list but never for a number), the names not in it in one getent for many names at a time. A run that
// names an owner in each of 100,000 folders starts a few programs, and where they are named by user ids, one.
void lookUpAhead(bool users, const std::vector<std::string>& names);
// The name of a user or group, or its number when it has none.
std::string nameOfUser(uid_t uid);
std::string nameOfGroup(gid_t gid);
// A user or group id written as a number ("1001", "+1001", " 1001"), as chown takes one that names nobody: what
// strtoul reads in whole, up to the largest id but for -1, which stands for no change.
bool numericId(const std::string& text, unsigned long* id);

} // namespace safeop
