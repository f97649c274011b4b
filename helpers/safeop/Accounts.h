#pragma once

#include <string>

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
// the C library's own lookups cannot load the system's other sources into it. Answers are kept for the run.
Account lookUp(bool users, const std::string& key, bool byName);
// The name of a user or group, or its number when it has none.
std::string nameOfUser(uid_t uid);
std::string nameOfGroup(gid_t gid);
// A user or group id written as a number ("1001", "+1001"), as chown takes one that names nobody.
bool numericId(const std::string& text, unsigned long* id);

} // namespace safeop
