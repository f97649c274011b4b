// chown carried out through descriptors (see Chown.h): the result, the messages and the exit status are chown's.
#include "Chown.h"

#include "Accounts.h"
#include "Output.h"
#include "Walk.h"
#include "rootwalk/Spared.h"

#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace safeop {

namespace {

// The user and group of an owner spec split at its separator; the problem chown names when it is none.
std::string splitSpec(const std::string& tool, const std::string& spec, std::size_t at, ChownWords* out)
{
    const bool separated = at != std::string::npos;
    const std::string user = spec.substr(0, at);
    const std::string group = separated ? spec.substr(at + 1) : std::string();
    const std::string invalid = tool + ": invalid ";
    unsigned long id = 0;
    Account entry;
    if (!user.empty()) {
        if (user[0] != '+')
            entry = lookUp(true, user, true);
        if (entry.found) {
            out->uid = uid_t(entry.id);
            out->userNamed = true;
            out->userName = user;
        } else if (numericId(user, &id)) {
            out->uid = uid_t(id);
        } else {
            return invalid + "user: " + quotedAsQuoteDoes(spec);
        }
    }
    if (!group.empty()) {
        const Account found = group[0] == '+' ? Account() : lookUp(false, group, true);
        if (found.found) {
            out->gid = gid_t(found.id);
            out->groupNamed = true;
            out->groupName = group;
        } else if (numericId(group, &id)) {
            out->gid = gid_t(id);
        } else {
            return invalid + "group: " + quotedAsQuoteDoes(spec);
        }
    } else if (separated && !user.empty()) {
        // "user:": the user's login group.
        if (!entry.found)
            return invalid + "spec: " + quotedAsQuoteDoes(spec);
        out->gid = gid_t(entry.group);
        if (const Account login = lookUp(false, std::to_string(entry.group), false); login.found) {
            out->groupNamed = true;
            out->groupName = login.name;
        }
    }
    return std::string();
}

// chown's owner spec: "user", "user:group", "user:" (the user's login group), ":group", with names or numbers, and
// the old "user.group" where no user has the whole name.
void ownerSpec(const std::string& tool, const std::string& spec, ChownWords* out)
{
    const ChownWords given = *out;
    std::string problem = splitSpec(tool, spec, spec.find(':'), out);
    if (!problem.empty() && spec.find(':') == std::string::npos && spec.find('.') != std::string::npos) {
        ChownWords dotted = given;
        if (splitSpec(tool, spec, spec.find('.'), &dotted).empty()) {
            *out = dotted;
            out->warning = tool + ": warning: '.' should be ':': " + quotedAsQuoteDoes(spec);
            problem.clear();
        }
    }
    out->problem = problem;
    if (!out->userNamed && out->groupNamed) {
        out->userNamed = true;
        out->userName.clear();
    }
}

// The new owner and group as chown's messages name them.
std::string newOwnerText(const ChownWords& how)
{
    const bool user = how.userNamed || how.uid != uid_t(-1);
    const bool group = how.groupNamed || how.gid != gid_t(-1);
    const std::string newUser = how.userNamed ? how.userName : std::to_string(how.uid);
    const std::string newGroup = how.groupNamed ? how.groupName : std::to_string(how.gid);
    return user && group ? newUser + ":" + newGroup : user ? newUser : newGroup;
}

} // namespace

bool chownWords(const std::vector<std::string>& words, ChownWords* out)
{
    const std::string& tool = words.front();
    const std::size_t slash = tool.rfind('/');
    if (tool.substr(slash == std::string::npos ? 0 : slash + 1) != "chown")
        return false;
    *out = ChownWords();
    bool optionsEnded = false;
    std::vector<std::string> operands;
    for (std::size_t i = 1; i < words.size(); ++i) {
        const std::string& word = words[i];
        if (word == "--" && !optionsEnded) {
            optionsEnded = true;
        } else if (optionsEnded || word.size() < 2 || word[0] != '-') {
            operands.push_back(word);
        } else if (word == "--preserve-root" || word == "--no-preserve-root") {
            out->preserveRoot = word == "--preserve-root";
        } else if (word.rfind("--from=", 0) == 0 || (word == "--from" && i + 1 < words.size())) {
            // The old owner and group, read as an owner spec is read; chown refuses the words when it names none.
            ChownWords from;
            ownerSpec(tool, word == "--from" ? words[++i] : word.substr(7), &from);
            if (!from.problem.empty()) {
                out->problem = from.problem;
                return true;
            }
            out->fromUid = from.uid;
            out->fromGid = from.gid;
        } else if (!sharedOption(words, &i, out, "hP", "--no-dereference")) {
            out->refused = word;
            return true;
        } else if (word == "--no-dereference" || (word[1] != '-' && word.find('h') != std::string::npos)) {
            out->noDereference = true;
        }
    }
    if (out->hasReference) {
        // Beside --reference, chown takes every word as a file to change.
        if (!operands.empty()) {
            out->refused = operands.front();
            return true;
        }
        struct stat st;
        if (stat(out->reference.c_str(), &st) != 0) {
            out->problem = tool + ": failed to get attributes of " + quotedAsChmodDoes(out->reference) + ": " +
                           std::strerror(errno);
            return true;
        }
        out->uid = st.st_uid;
        out->gid = st.st_gid;
        out->userNamed = out->groupNamed = true;
        out->userName = nameOfUser(st.st_uid);
        out->groupName = nameOfGroup(st.st_gid);
        return true;
    }
    if (operands.empty()) {
        out->problem = tool + ": missing operand";
        return true;
    }
    if (operands.size() > 1) {
        out->refused = operands.at(1);
        return true;
    }
    ownerSpec(tool, operands.front(), out);
    return true;
}

bool changeOwner(int fd, const struct stat& st, const ChownWords& how, const std::string& tool,
                 const std::string& shown)
{
    // An entry that --from does not name is left as it is, as chown leaves it.
    const bool named = (how.fromUid == uid_t(-1) || how.fromUid == st.st_uid) &&
                       (how.fromGid == gid_t(-1) || how.fromGid == st.st_gid);
    const int done = named ? fchownat(fd, "", how.uid, how.gid, AT_EMPTY_PATH) : 0;
    const int error = errno;
    if (done != 0 && !how.quiet)
        tell(tool + ": " + (how.uid != uid_t(-1) ? "changing ownership of " : "changing group of ") +
            quotedAsChmodDoes(shown) + ": " + std::strerror(error));
    const bool changed =
        done == 0 && named &&
        !((how.uid == uid_t(-1) || how.uid == st.st_uid) && (how.gid == gid_t(-1) || how.gid == st.st_gid));
    if (how.telling == Telling::Nothing || (!changed && how.telling != Telling::Everything))
        return done == 0;
    // The new owner and group as chown names them, and the old ones of the parts it names.
    const bool user = how.userNamed || how.uid != uid_t(-1);
    const bool group = how.groupNamed || how.gid != gid_t(-1);
    const auto spec = [&](const std::string& u, const std::string& g) {
        return user && group ? u + ":" + g : user ? u : g;
    };
    const std::string to = newOwnerText(how);
    const std::string from = spec(nameOfUser(st.st_uid), nameOfGroup(st.st_gid));
    const std::string file = quotedAsChmodDoes(shown);
    const std::string what = user ? "ownership" : "group";
    if (!user && !group) {
        tell(done != 0 ? "failed to change ownership of " + file
            : changed ? "no change to ownership of " + file
                      : "ownership of " + file + " retained");
    } else if (done != 0) {
        tell("failed to change " + what + " of " + file + " from " + from + " to " + to);
    } else if (changed) {
        tell("changed " + what + " of " + file + " from " + from + " to " + to);
    } else {
        tell(what + " of " + file + " retained as " + from);
    }
    return done == 0;
}

void sayNotReached(const ChownWords& how, const std::string& shown)
{
    if (how.telling != Telling::Everything)
        return;
    const bool user = how.userNamed || how.uid != uid_t(-1);
    const bool group = how.groupNamed || how.gid != gid_t(-1);
    tell(!user && !group ? "failed to change ownership of " + quotedAsChmodDoes(shown)
                        : "failed to change " + std::string(user ? "ownership" : "group") + " of " +
                              quotedAsChmodDoes(shown) + " to " + newOwnerText(how));
}

bool changeOwnerOfEntry(int dir, const std::string& name, const struct stat& st, const ChownWords& how,
                        const std::string& tool, const std::string& shown)
{
    // The entry as it was looked at, through its own descriptor; a link put in its place is changed itself, through
    // a descriptor of that link, so that whatever is swapped in after it is never reached by its name; anything else
    // put there is left alone and said as an entry that could not be reached.
    Closing entry{openLookedAt(dir, name, st)};
    struct stat now = st;
    if (entry.fd < 0 && errno == ELOOP) {
        entry.fd = openat(dir, name.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        if (entry.fd >= 0 && (fstat(entry.fd, &now) != 0 || !S_ISLNK(now.st_mode))) {
            close(entry.fd);
            entry.fd = -1;
            errno = ESTALE;
        }
    }
    if (entry.fd < 0 && errno == ENOENT)
        return true;
    if (entry.fd < 0) {
        if (!how.quiet)
            tell(tool + ": cannot access " + quotedAsChmodDoes(shown) + ": " + std::strerror(errno));
        sayNotReached(how, shown);
        return false;
    }
    // A file of several names that may have been linked in from elsewhere: the one rule every road takes.
    if (!how.includingLinked && fstat(entry.fd, &now) == 0) {
        const rootwalk::ChangeFor change{how.uid, how.uid == uid_t(-1) ? how.gid : gid_t(-1)};
        if (const rootwalk::Spared why = rootwalk::sparedBecause(now, change); why != rootwalk::Spared::No) {
            say(shown + ": " + rootwalk::sparedWords(why, how.uid == uid_t(-1) ? rootwalk::Change::Group
                                                                                : rootwalk::Change::Owner));
            return false;
        }
    }
    return changeOwner(entry.fd, now, how, tool, shown);
}

bool changeOwnersBelow(int fd, const ChownWords& how, const std::string& tool, const std::string& shown)
{
    BelowVisit visit;
    visit.tool = tool;
    visit.quiet = how.quiet;
    visit.folderAfter = [&](int folder, const struct stat& st, const std::string& path) {
        return changeOwner(folder, st, how, tool, path);
    };
    visit.entry = [&](int dir, const std::string& name, const struct stat& st, const std::string& path) {
        gate("owners");
        return changeOwnerOfEntry(dir, name, st, how, tool, path);
    };
    visit.unreached = [&](const std::string& path) { sayNotReached(how, path); };
    return walkBelow(fd, shown, visit);
}

} // namespace safeop
