// The placing of a staged copy (see Placing.h): an existing item ends as cp would leave it.
#include "Placing.h"

#include "Merge.h"
#include "Output.h"
#include "Walk.h"

#include <cerrno>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace safeop {

rootwalk::InheritedLists inheritedLists(const CopyRules& rules)
{
    return rules.keepMode      ? rootwalk::InheritedLists::Dropped
           : rules.modeDropped ? rootwalk::InheritedLists::AccessDropped
                               : rootwalk::InheritedLists::Kept;
}

namespace {

bool newer(const struct stat& a, const struct stat& b)
{
    return a.st_mtim.tv_sec > b.st_mtim.tv_sec ||
           (a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec > b.st_mtim.tv_nsec);
}

int renameNoReplace(int from, const char* name, int to)
{
#ifdef SYS_renameat2
    const long done = syscall(SYS_renameat2, from, name, to, name, 1 /* RENAME_NOREPLACE */);
    if (done == 0 || (errno != EINVAL && errno != ENOSYS))
        return int(done);
#endif
    struct stat st;
    if (fstatat(to, name, &st, AT_SYMLINK_NOFOLLOW) == 0) {
        errno = EEXIST;
        return -1;
    }
    return renameat(from, name, to, name);
}

// Gives the item open at fd (a folder or a file) what the copy options keep of the source, whose copy st describes
// and is open at copy: owner and group, then mode (a change of owner clears the set-ID bits), extended attributes,
// then times.
bool keepAttributes(int fd, const struct stat& st, const CopyRules& rules, int copy)
{
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    if (rules.keepOwnership && fchownat(fd, "", st.st_uid, st.st_gid, AT_EMPTY_PATH) != 0)
        return false;
    if (rules.keepMode && ::chmod(path.c_str(), st.st_mode & 07777) != 0)
        return false;
    if (rules.keepXattrs) {
        if (const int error = rootwalk::copyExtendedAttributes(copy, fd, inheritedLists(rules)); error != 0) {
            errno = error;
            return false;
        }
    }
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return !rules.keepTimes || utimensat(AT_FDCWD, path.c_str(), times, 0) == 0;
}

// Moves name from the staging folder into dir; an existing file (or link) is replaced, as the rules say. Where dir
// holds a folder of that name already and name is a folder too, nothing is moved: the two are to be merged, as cp
// merges a folder into an existing one, and they are described in *sourceSeen and *targetSeen. original is the item's
// path in the source, whose time -u compares (the staged copy's is now, unless kept). owner, when given, is the owner
// step that follows. moved, when given, tells whether the staged entry itself now stands in dir.
Placing placeOne(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown,
                 const std::string& original, const ItemOwner* owner, bool* moved, struct stat* sourceSeen,
                 struct stat* targetSeen)
{
    const auto movedIn = [moved] {
        if (moved)
            *moved = true;
        return Placing::Done;
    };
    if (renameNoReplace(from, name.c_str(), to) == 0)
        return movedIn();
    if (errno != EEXIST && errno != ENOTEMPTY) {
        fail(shown, "cannot copy", errno);
        return Placing::Failed;
    }
    struct stat source;
    struct stat target;
    if (fstatat(from, name.c_str(), &source, AT_SYMLINK_NOFOLLOW) != 0 ||
        fstatat(to, name.c_str(), &target, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(shown, "cannot copy", errno);
        return Placing::Failed;
    }
    if (S_ISDIR(source.st_mode) && S_ISDIR(target.st_mode)) {
        // A folder on both sides: the merge goes into the two.
        *sourceSeen = source;
        *targetSeen = target;
        return Placing::Merge;
    }
    if (S_ISDIR(source.st_mode)) {
        say(shown + ": cannot overwrite non-directory with directory");
        return Placing::Failed;
    }
    // An item that stays as it is (-n, -i that nobody answers, -u where it is not older) is passed over quietly
    // before anything is said of its kind: cp leaves a folder of the copied file's name alone so, and a file where
    // it would make a link.
    struct stat originalStat;
    const bool originalKnown = lstat(original.c_str(), &originalStat) == 0;
    if (rules.noClobber || rules.interactive || (rules.update && !newer(originalKnown ? originalStat : source, target)))
        return Placing::Done;
    if (S_ISDIR(target.st_mode)) {
        say(shown + ": cannot overwrite directory with non-directory");
        return Placing::Failed;
    }
    if ((rules.linkOnly || rules.symbolic) && !rules.force && !rules.removeDestination) {
        // cp makes no link where an item exists, unless told to remove it.
        say("cp: cannot create " + std::string(rules.linkOnly ? "hard" : "symbolic") + " link '" + shown + "' to '" +
            original + "': File exists");
        return Placing::Failed;
    }
    if (rules.attributesOnly && S_ISREG(target.st_mode) && S_ISREG(source.st_mode)) {
        // The existing file keeps its data: it takes only the attributes the options keep of the source.
        // Opened as the file it is (never a link, and never waiting should a FIFO be put in its place).
        const int file = openat(to, name.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        const int copy = openat(from, name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        errno = 0;
        const bool ok = file >= 0 && copy >= 0 && fstat(file, &now) == 0 && sameFile(now, target) &&
                        keepAttributes(file, source, rules, copy);
        if (!ok)
            fail(shown, "cannot copy", errno ? errno : ESTALE);
        for (const int fd : {file, copy}) {
            if (fd >= 0)
                close(fd);
        }
        return ok ? Placing::Done : Placing::Failed;
    }
    if (!rules.removeDestination && !rules.linkOnly && rules.backup == Backup::None && S_ISREG(target.st_mode) &&
        S_ISREG(source.st_mode)) {
        // cp writes into the file it replaces (unless it removes it, or moves it to its backup name, first), which
        // keeps its owner, group and mode; the copy takes them, less what the options keep of the source, and less
        // what the owner step gives it next. The owner goes first: a change of owner clears the set-ID bits.
        uid_t uid = rules.keepOwnership ? source.st_uid : target.st_uid;
        gid_t gid = rules.keepOwnership ? source.st_gid : target.st_gid;
        if (owner)
            owner->replacing(&uid, &gid);
        const mode_t mode = (rules.keepMode ? source.st_mode : target.st_mode) & 07777;
        if (fchownat(from, name.c_str(), uid, gid, AT_SYMLINK_NOFOLLOW) != 0 ||
            fchmodat(from, name.c_str(), mode, 0) != 0) {
            fail(shown, "cannot copy", errno);
            return Placing::Failed;
        }
    }
    if (rules.backup != Backup::None) {
        // The existing item goes aside first, in the same folder and by descriptor; a backup of that name is
        // replaced, as cp replaces it.
        const std::string backup = backupName(to, name, rules);
        if (backup != name && renameat(to, name.c_str(), to, backup.c_str()) != 0) {
            fail(shown, "cannot back up", errno);
            return Placing::Failed;
        }
    }
    if (renameat(from, name.c_str(), to, name.c_str()) != 0) {
        fail(shown, "cannot copy", errno);
        return Placing::Failed;
    }
    return movedIn();
}

} // namespace

bool placeStaged(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown,
                 const std::string& original, const ItemOwner* owner, bool* moved)
{
    struct stat source, target;
    const Placing placed = placeOne(from, name, to, rules, shown, original, owner, moved, &source, &target);
    if (placed != Placing::Merge)
        return placed == Placing::Done;
    const PlaceStep step = [&](int in, const std::string& child, int out, const std::string& childShown,
                               const std::string& childOriginal, struct stat* s, struct stat* t) {
        return placeOne(in, child, out, rules, childShown, childOriginal, owner, nullptr, s, t);
    };
    // The folder merged into takes what the options keep of its source, as cp gives it.
    const MergedStep merged = [&](int in, int out, const struct stat& st) {
        return keepAttributes(out, st, rules, in);
    };
    return mergeFolders(from, to, name, source, target, shown, original, step, merged);
}

} // namespace safeop
