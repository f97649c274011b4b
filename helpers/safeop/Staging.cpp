// The staged copies (see Staging.h): no partial copy of root's is left in a pupil's folder, and an existing item
// ends as cp would leave it.
#include "Staging.h"

#include "Output.h"
#include "Placing.h"
#include "Replica.h"
#include "StagingRecord.h"
#include "Walk.h"
#include "WholeFile.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <utility>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safeop {

namespace {

// The staging folder of the copy under way: removed when the copy has been placed, and when the helper is
// interrupted or ends early, so that no partial copy of root's is left in a user's folder.
struct Staging
{
    int dir = -1; // the folder it was made in
    std::string name;
    int fd = -1; // the staging folder itself, locked for as long as this helper uses it
    std::string shown; // its path, ending in "/", for what cannot be removed from it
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

// Set on a thread that serves beside others, where no staging folder is made; wanted, when a copy needed one.
thread_local bool besideOthers = false;
thread_local bool wanted = false;

const char StagePrefix[] = ".kav-copy-";
const char MasterPrefix[] = ".kav-stage-";

// Empties the folder fd and removes it, named name in dir, through descriptors: a link put in its place is never
// followed, and only an empty folder of that name goes. False when it still stands there.
bool removeStage(int dir, const std::string& name, int fd, const std::string& shown)
{
    // Once its copy is placed it is empty already, and goes without being read.
    if (unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT)
        return true;
    if (errno != ENOTEMPTY && errno != EEXIST)
        return false;
    for (const std::string& entry : entries(fd))
        removeTree(fd, entry, shown + entry);
    return unlinkat(dir, name.c_str(), AT_REMOVEDIR) == 0 || errno == ENOENT;
}

void removeStaging(Staging& stage)
{
    if (stage.fd < 0)
        return;
    // One that cannot go keeps the run's record, for a later run to try again.
    if (!removeStage(stage.dir, stage.name, stage.fd, stage.shown) && &stage == &staging)
        stagingLeftBehind();
    close(stage.fd);
    stage = Staging();
}

// Removes the staging folders named prefix and 16 hexadecimal digits in dir (shown: its path, as said) that helpers
// no longer running left: root's (this helper's user's), of mode 0700, whose lock no running helper holds. False when
// one still stands, or may: the folder could not be read whole, or a name of the form could not be looked at.
bool sweep(int dir, const char* prefix, const std::string& shown)
{
    std::vector<std::string> names;
    bool allGone = rootwalk::listNames(dir, &names);
    for (const std::string& name : names) {
        if (!stagingNameForm(name, prefix))
            continue;
        struct stat st;
        if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            allGone = allGone && errno == ENOENT;
            continue;
        }
        if (!S_ISDIR(st.st_mode) || st.st_uid != geteuid() || (st.st_mode & 07777) != 0700)
            continue;
        const int fd = openChecked(dir, name.c_str(), st);
        if (fd < 0) {
            allGone = allGone && errno == ENOENT;
            continue;
        }
        if (flock(fd, LOCK_EX | LOCK_NB) == 0)
            allGone = removeStage(dir, name, fd, shown + name + "/") && allGone;
        close(fd);
    }
    return allGone;
}

// A new staging folder of root's own in dir (shown, the path of dir ending in "/"), named prefix and 16 random
// hexadecimal digits, and locked: the lock tells a later run that this helper still uses it. False, errno set, when
// it cannot be made so.
bool makeStage(int dir, const char* prefix, const std::string& shown, Staging* made)
{
    const std::string stage = randomStagingName(prefix);
    if (stage.empty())
        return false;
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
    *made = Staging{dir, stage, fd, shown + stage + "/"};
    return true;
}

} // namespace

std::string randomStagingName(const char* prefix)
{
    unsigned char random[8];
    if (getrandom(random, sizeof random, 0) != sizeof random)
        return std::string();
    std::string name = prefix;
    for (const unsigned char c : random) {
        char hex[4];
        std::snprintf(hex, sizeof hex, "%02x", c);
        name += hex;
    }
    return name;
}

bool stagingNameForm(const std::string& name, const char* prefix)
{
    const std::size_t length = std::strlen(prefix);
    return name.size() == length + 16 && name.compare(0, length, prefix) == 0 &&
           name.find_first_not_of("0123456789abcdef", length) == std::string::npos;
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

void stageNothingOnThisThread()
{
    besideOthers = true;
}

bool stagingWanted()
{
    return std::exchange(wanted, false);
}

bool sweepStagings(int dir, const std::string& shown)
{
    return sweep(dir, StagePrefix, shown);
}

void removeStagedCopy()
{
    removeStaging(staging);
    dropRunRecord();
    dropWholeFile();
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
    sweep(parent, MasterPrefix, masterPlace + "/");
    const bool made = makeStage(parent, MasterPrefix, masterPlace + "/", &master);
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
    // A single file is made again in each folder with no staging folder at all.
    if (staged == Staged::Whole)
        takeWholeFile(master.fd);
    return staged == Staged::Whole;
}

// The copy made in a new folder of root's own inside dir, from the run's one copy (or by cp itself where the
// options need it in each folder), then moved into place.
bool copyInto(int dir, const std::string& cp, const std::vector<std::string>& options, const CopyRules& rules,
              const std::string& source, const std::string& shown, const std::function<bool()>& beforePlacing,
              ItemOwner* owner)
{
    const auto notCopied = [&] {
        say(shown + source.substr(source.rfind('/') + 1) +
            ": not copied: the copy did not finish, nothing was changed");
    };
    if (staged == Staged::Whole && wholeFileTaken()) {
        switch (copyWholeFile(dir, rules, shown, beforePlacing, owner)) {
        case WholeFilePlacing::Placed:
            return true;
        case WholeFilePlacing::NotCopied:
            if (!stopping())
                notCopied();
            return false;
        case WholeFilePlacing::NotPlaced:
            return false;
        case WholeFilePlacing::Staged:
            break;
        }
    }
    if (besideOthers) {
        wanted = true;
        return false;
    }
    // A staging folder is made in a user's folder only once the run's record names the folders it serves; where the
    // record cannot be written, the line says so, not only the error of a folder the user's folder is not.
    std::string recordPlace;
    if (!recordBeforeStaging(&recordPlace)) {
        const int error = errno;
        fail(shown, ("cannot copy: the record of the run's folders cannot be written in " + recordPlace).c_str(),
             error);
        return false;
    }
    if (!makeStage(dir, StagePrefix, shown, &staging)) {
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
        ok = !stopping() && placeStaged(staging.fd, name, dir, rules, shown + name, source, owner, &moved) && ok;
        if (moved && owner && name == owner->item())
            owner->moved();
    }
    // What was not placed goes with the staging folder.
    removeStaging(staging);
    if (!copied && !stopping())
        notCopied();
    return ok;
}

} // namespace safeop
