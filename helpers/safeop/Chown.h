#pragma once

#include "ToolWords.h"

#include <string>
#include <vector>

#include <sys/stat.h>

// chown carried out by the helper, never run: owner specs and options read as chown reads them, owners and groups
// named as chown names them, each change made through a descriptor on the entry itself (a link is changed, never
// followed), with what -c and -v print and chown's exit status.
namespace safeop {

// What the helper does with a chown's words.
struct ChownWords : SharedOptions
{
    uid_t uid = uid_t(-1);
    gid_t gid = gid_t(-1);
    // The names chown's messages give the new owner and group: a name the owner words gave that names one (an id given
    // as a number has none); with a group named and no user named, the user's is the empty name.
    bool userNamed = false;
    bool groupNamed = false;
    std::string userName;
    std::string groupName;
    // --from=OWNER:GROUP: only entries of that owner and group (either may be left out) are changed.
    uid_t fromUid = uid_t(-1);
    gid_t fromGid = gid_t(-1);
    bool noDereference = false; // -h: a link named is changed itself
    // Below the folder a change starts in, a file that has other names as well (a hard link) and is root's or another
    // owner's than the user's is left as it is and named (rootwalk::sparedBecause), since it may be a file the user
    // linked there; where the words name only a group, root's or one of another group. Set by no word: only a change of
    // root's own copy, which no user can have linked into, includes such files, and says so here.
    bool includingLinked = false;
    std::string warning; // a line chown says before it acts
    std::string refused; // an option this program does not carry out, or an operand more
    std::string problem; // what chown itself would say of these words
};

// Whether words are a chown, and what they ask: -R (--recursive), -h (--no-dereference) and -P (links are never
// followed here anyway), -f (--silent, --quiet), -v (--verbose), -c (--changes), --reference=F (or --reference F),
// --from=OWNER:GROUP, --preserve-root, --no-preserve-root, and one owner spec ("user", "user:group", "user:", ":group",
// names or numbers, and the old "user.group"). Any other option, or a further operand (a file chown would change by
// name), is named in refused; words chown itself refuses get chown's own line in problem.
bool chownWords(const std::vector<std::string>& words, ChownWords* out);

// Gives the entry open at fd (a folder, or anything through an O_PATH descriptor, a link as the link itself), which
// st describes, to the owner; never follows a link. Says so as chown -c or -v would.
bool changeOwner(int fd, const struct stat& st, const ChownWords& how, const std::string& tool,
                 const std::string& shown);
// Gives the entry name of the open folder dir, as st describes it when it was looked at, to the owner: through a
// descriptor of that very entry, or, where a link has been put in its place, of that link, changed itself; anything
// else found there is left alone and said as chown says a file it cannot reach. True too when it is gone. Unless
// how.includingLinked, a file of several names that rootwalk::sparedBecause() spares (root's, or another owner's
// than the user's; with words that name only a group, root's or another group's) is left alone and said so, and
// the result is false.
bool changeOwnerOfEntry(int dir, const std::string& name, const struct stat& st, const ChownWords& how,
                        const std::string& tool, const std::string& shown);
// What chown -v says of a file it could not reach.
void sayNotReached(const ChownWords& how, const std::string& shown);
// chown -R below the folder fd, by descriptors: every entry, a link itself and never what it leads to; a folder
// after what it holds, as chown does; another owner's file of several names is spared as changeOwnerOfEntry()
// spares it.
bool changeOwnersBelow(int fd, const ChownWords& how, const std::string& tool, const std::string& shown);

} // namespace safeop
