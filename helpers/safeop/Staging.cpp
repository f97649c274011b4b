// The staged copies (see Staging.h): no partial copy of root's is left in a pupil's folder, and an existing item
// ends as cp would leave it.
#include "Staging.h"

#include "Merge.h"
#include "Output.h"
#include "Replica.h"
#include "Walk.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <spawn.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

namespace safeop {

namespace {

// The program the step under way runs, which a stop signal is passed on to.
volatile pid_t runningChild = 0;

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

// What becomes of an access control list that what the copy made inherited in the pupil's folder: cp keeps the
// source's lists exactly where it keeps the mode, leaves none of the entry's own where told not to keep the mode, and
// leaves what the folder gives otherwise.
rootwalk::InheritedLists inheritedLists(const CopyRules& rules)
{
    return rules.keepMode      ? rootwalk::InheritedLists::Dropped
           : rules.modeDropped ? rootwalk::InheritedLists::AccessDropped
                               : rootwalk::InheritedLists::Kept;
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
// merges a folder into an existing one, and they are described in *sourceSeen and *targetSeen. original is the item's path in the source, whose time -u compares (the staged copy's is now, unless kept). owner,
// when given, is the owner step that follows. moved, when given, tells whether the staged entry itself now stands in
// dir.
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

// Moves name from the staging folder into dir, as placeOne() does, merging a folder into the user's folder of that
// name however deep the two go.
bool place(int from, const std::string& name, int to, const CopyRules& rules, const std::string& shown,
           const std::string& original, const ItemOwner* owner, bool* moved = nullptr)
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
    const MergedStep merged = [&](int in, int out, const struct stat& st) { return keepAttributes(out, st, rules, in); };
    return mergeFolders(from, to, name, source, target, shown, original, step, merged);
}

// The staging folder of the copy under way: removed when the copy has been placed, and when the helper is
// interrupted or ends early, so that no partial copy of root's is left in a user's folder.
struct Staging
{
    int dir = -1; // the folder it was made in
    std::string name;
    int fd = -1; // the staging folder itself, locked for as long as this helper uses it
};
Staging staging;
// The item as cp made it once for the whole run, in root's own staging folder, and whether it is whole.
Staging master;
// The folder master was made in, as it was then: it is open again only to remove master, so that it holds no
// descriptor while the copies are made.
std::string masterPlace;
struct stat masterPlaceSeen = {};
enum class Staged { NotAsked, Whole, Failed };
Staged staged = Staged::NotAsked;

const char StagePrefix[] = ".kav-copy-";
const char MasterPrefix[] = ".kav-stage-";

// Empties the folder fd and removes it, named name in dir, through descriptors: a link put in its place is never
// followed, and only an empty folder of that name goes.
void removeStage(int dir, const std::string& name, int fd, const std::string& shown)
{
    // Once its copy is placed it is empty already, and goes without being read.
    if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || (errno != ENOTEMPTY && errno != EEXIST))
        return;
    for (const std::string& entry : entries(fd))
        removeTree(fd, entry, shown + entry);
    unlinkat(dir, name.c_str(), AT_REMOVEDIR);
}

void removeStaging(Staging& stage)
{
    if (stage.fd < 0)
        return;
    removeStage(stage.dir, stage.name, stage.fd, std::string());
    close(stage.fd);
    stage = Staging();
}

// Removes the staging folders named prefix and 16 hexadecimal digits in dir that helpers no longer running left:
// root's (this helper's user's), of mode 0700, whose lock no running helper holds.
void sweep(int dir, const char* prefixText)
{
    const std::string prefix = prefixText;
    for (const std::string& name : entries(dir)) {
        if (name.size() != prefix.size() + 16 || name.compare(0, prefix.size(), prefix) != 0 ||
            name.find_first_not_of("0123456789abcdef", prefix.size()) != std::string::npos)
            continue;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISDIR(st.st_mode) ||
            st.st_uid != geteuid() || (st.st_mode & 07777) != 0700)
            continue;
        const int fd = openChecked(dir, name.c_str(), st);
        if (fd < 0)
            continue;
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            removeStage(dir, name, fd, std::string());
        close(fd);
    }
}

// A new staging folder of root's own in dir, named prefix and 16 random hexadecimal digits, and locked: the lock
// tells a later run that this helper still uses it. False, errno set, when it cannot be made so.
bool makeStage(int dir, const char* prefix, Staging* made)
{
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != sizeof random)
        return false;
    std::string stage = prefix;
    for (const unsigned char c : random) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        stage += hex;
    }
    // Made with no mode at all, and given its mode 0700 only once it is locked: a helper sweeping the folder meanwhile
    // takes only a folder of mode 0700 that no helper holds locked, so it never removes one that is still being made.
    if (mkdirat(dir, stage.c_str(), 0) != 0)
        return false;
    gate("stage");
    const int fd = openFolder(dir, stage.c_str());
    struct stat st;
    if (fd < 0 || flock(fd, LOCK_EX | LOCK_NB) != 0 || fstat(fd, &st) != 0 || st.st_uid != geteuid() ||
        (st.st_mode & 07777) != 0 || fchmod(fd, 0700) != 0) {
        const int error = fd < 0 ? errno : EPERM;
        if (fd >= 0)
            close(fd);
        // What was made goes again (only an empty folder can).
        unlinkat(dir, stage.c_str(), AT_REMOVEDIR);
        errno = error;
        return false;
    }
    *made = Staging{dir, stage, fd};
    return true;
}

} // namespace

volatile sig_atomic_t stopSignal = 0;

bool stopping()
{
    return stopSignal != 0;
}

void onStopSignal(int signal)
{
    stopSignal = signal;
    if (const pid_t child = runningChild; child > 0)
        kill(child, signal);
}

void catchStopSignals()
{
    // However the helper ends, no staging folder of its own stays behind.
    std::atexit(removeStagedCopy);
    struct sigaction stop = {};
    stop.sa_handler = onStopSignal;
    sigemptyset(&stop.sa_mask);
    stop.sa_flags = SA_RESTART;
    for (const int signal : {SIGINT, SIGHUP, SIGTERM})
        sigaction(signal, &stop, nullptr);
}

bool runIn(int fd, const std::vector<std::string>& words)
{
    std::fflush(stdout);
    std::vector<char*> argv;
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addfchdir_np(&actions, fd);
    pid_t child = -1;
    const int error = posix_spawn(&child, words.front().c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0)
        return false;
    runningChild = child;
    if (stopping())
        kill(child, stopSignal);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    runningChild = 0;
    return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

void sweepStagings(int dir)
{
    sweep(dir, StagePrefix);
}

void removeStagedCopy()
{
    removeStaging(staging);
    if (master.fd < 0)
        return;
    master.dir = open(masterPlace.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    struct stat now;
    if (master.dir >= 0 && (fstat(master.dir, &now) != 0 || !sameFile(now, masterPlaceSeen))) {
        close(master.dir);
        master.dir = -1;
    }
    if (master.dir < 0) {
        // Root's temporary folder is no longer the one it was made in: it stays for a later run's sweep there.
        close(master.fd);
        master = Staging();
        return;
    }
    const int parent = master.dir;
    removeStaging(master);
    close(parent);
}

bool stageOnce(const std::string& cp, const std::vector<std::string>& options, const std::string& source)
{
    // Root's own folder for the run's one copy: one no user can put anything into but root's own folders, where a
    // folder root makes is root's alone (the sticky temporary folders let nobody else rename or remove it).
    int parent = -1;
    for (const char* place : {"/var/tmp", "/tmp"}) {
        parent = open(place, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (parent >= 0 && fstat(parent, &masterPlaceSeen) == 0) {
            masterPlace = place;
            break;
        }
        if (parent >= 0)
            close(parent);
        parent = -1;
    }
    staged = Staged::Failed;
    if (parent < 0) {
        fail("/var/tmp", "cannot copy", errno);
        return false;
    }
    sweep(parent, MasterPrefix);
    const bool made = makeStage(parent, MasterPrefix, &master);
    const int error = errno;
    // The folder it was made in is open again when it goes: a copy as deep as the open-file limit allows has the
    // descriptor meanwhile.
    close(parent);
    master.dir = -1;
    if (!made) {
        fail("/var/tmp", "cannot copy", error);
        return false;
    }
    std::vector<std::string> words{cp};
    words.insert(words.end(), options.begin(), options.end());
    words.insert(words.end(), {"--", source, "."});
    if (!stopping() && runIn(master.fd, words))
        staged = Staged::Whole;
    return staged == Staged::Whole;
}

// The copy made in a new folder of root's own inside dir, from the run's one copy (or by cp itself where the
// options need it in each folder), then moved into place.
bool copyInto(int dir, const std::string& cp, const std::vector<std::string>& options, const CopyRules& rules,
              const std::string& source, const std::string& shown, const std::function<bool()>& beforePlacing,
              ItemOwner* owner)
{
    if (!makeStage(dir, StagePrefix, &staging)) {
        fail(shown, "cannot copy", errno);
        return false;
    }
    bool copied = false;
    if (staged == Staged::Whole) {
        copied = !stopping() && replicate(master.fd, staging.fd, shown, inheritedLists(rules));
    } else if (staged == Staged::NotAsked) {
        std::vector<std::string> words{cp};
        words.insert(words.end(), options.begin(), options.end());
        words.insert(words.end(), {"--", source, "."});
        copied = !stopping() && runIn(staging.fd, words);
    }
    gate("copy");
    // Only a whole copy is placed: what was made of a copy that could not be finished (a full disk, an unreadable
    // file) is root's half-written file, which must not take the place of the user's item, nor its owner and mode.
    const bool ready = copied && !stopping() && (!beforePlacing || beforePlacing());
    if (ready && owner)
        owner->staged(staging.fd);
    bool ok = ready;
    for (const std::string& name : ready ? entries(staging.fd) : std::vector<std::string>()) {
        bool moved = false;
        ok = !stopping() && place(staging.fd, name, dir, rules, shown + name, source, owner, &moved) && ok;
        if (moved && owner && name == owner->item())
            owner->moved();
    }
    // What was not placed goes with the staging folder.
    removeStaging(staging);
    if (!copied && !stopping())
        say(shown + source.substr(source.rfind('/') + 1) +
            ": not copied: the copy did not finish, nothing was changed");
    return ok;
}

} // namespace safeop
