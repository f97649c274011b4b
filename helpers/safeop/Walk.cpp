// The walk by descriptors (see Walk.h): no link a user could have put on the way is ever followed.
#include "Walk.h"

#include "Output.h"
#include "ToolWords.h"
#include "rootwalk/Below.h"

#include <cerrno>
#include <cstring>
#include <algorithm>

#include <fcntl.h>

namespace safeop {

namespace {

// A folder that no ordinary user can change: root's, and writable by no group and nobody else. Whatever it holds,
// links among them, only root can have put there.
bool unchangeable(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 022) == 0;
}

// What a tool says of an entry its walk could not reach.
const char* unreachedWords(rootwalk::Trouble what)
{
    return what == rootwalk::Trouble::Access ? "cannot access" : "cannot read directory";
}

} // namespace

std::vector<std::string> entries(int fd)
{
    std::vector<std::string> names;
    rootwalk::listNames(fd, &names);
    return names;
}

bool walkBelow(int top, const std::string& shown, const BelowVisit& visit)
{
    rootwalk::Visit walk;
    walk.folderLeft = visit.folderLeft;
    // Every entry done is counted, so that a served run hears that a long step is still working and learns how
    // many entries it left as they were (a folder is changed before or after its entries, never both).
    if (visit.folderBefore)
        walk.folderBefore = [&](int fd, const struct stat& st, const std::string& path) {
            const bool changed = visit.folderBefore(fd, st, path);
            entryDone(changed);
            return changed;
        };
    if (visit.folderAfter)
        walk.folderAfter = [&](int fd, const struct stat& st, const std::string& path) {
            const bool changed = visit.folderAfter(fd, st, path);
            entryDone(changed);
            return changed;
        };
    if (visit.entry)
        walk.entry = [&](int dir, const std::string& name, const struct stat& st, const std::string& path) {
            const bool changed = visit.entry(dir, name, st, path);
            entryDone(changed);
            return changed;
        };
    walk.unreached = [&](rootwalk::Trouble what, const std::string& path, int error) {
        entryDone(false);
        if (!visit.quiet)
            tell(visit.tool + ": " + unreachedWords(what) + " " + quotedAsChmodDoes(path) + ": " +
                 std::strerror(error));
        if (visit.unreached)
            visit.unreached(path);
    };
    return rootwalk::walkBelow(top, shown, walk);
}

int openLookedAt(int dir, const std::string& name, const struct stat& st)
{
    // Opened without following, a link put where the walk looked at a file is another entry as any other is.
    return rootwalk::openEntry(dir, name.c_str(), st);
}

std::string viaDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// Removes name in the folder dir and, when it is a folder, everything in it, never leaving the tree it started in.
bool removeTree(int dir, const std::string& name, const std::string& shown)
{
    return rootwalk::removeTree(dir, name, shown, [](rootwalk::Trouble what, const std::string& path, int error) {
               if (what == rootwalk::Trouble::Remove)
                   fail(path, "cannot remove", error);
               else
                   tell(std::string("rm: ") + unreachedWords(what) + " " + quotedAsChmodDoes(path) + ": " +
                        std::strerror(error));
           }) == 0;
}

namespace {

// The folders a walk went through to the end of the last root it was given, held open for the steps after it that
// start from the same root: a served run's steps all start in a few roots, and walking each from "/" again cost more
// than the step. Only an absolute root whose walk went down one named folder at a time is held (no link, no ".."), so
// that the next step can ask of each held folder, at once, whether it still stands at its name in the one above it.
struct HeldRoot
{
    std::string root;
    std::vector<int> folders;         // from "/" to the folder the root ends at
    std::vector<std::string> names;   // each folder's name in the one before it (none for "/")
    std::vector<struct stat> entered; // each folder as it was entered

    void release()
    {
        for (const int fd : folders)
            close(fd);
        folders.clear();
        names.clear();
        entered.clear();
        root.clear();
    }

    // The held folders, when they are still where root names them: each one still the entry of its name in the
    // folder before it, a real folder and not a link put there since; and whether every one of them is unchangeable
    // as it is now. False, and nothing held any more, where one is not: the walk goes from "/" again.
    bool stillStands(const std::string& asked, bool* trusted)
    {
        if (asked != root || folders.empty())
            return false;
        struct stat st;
        bool standing = fstat(folders[0], &st) == 0;
        *trusted = standing && unchangeable(st);
        for (std::size_t k = 1; standing && k < folders.size(); ++k) {
            standing = fstatat(folders[k - 1], names[k - 1].c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
                       S_ISDIR(st.st_mode) && sameFile(st, entered[k]);
            *trusted = *trusted && unchangeable(st);
        }
        if (!standing)
            release();
        return standing;
    }
};

HeldRoot s_held;

// The names path goes through, in order: what stands between its slashes, empty ones left out.
std::vector<std::string> componentsOf(const std::string& path)
{
    std::vector<std::string> names;
    for (std::size_t from = 0; from <= path.size();) {
        const std::size_t end = std::min(path.find('/', from), path.size());
        if (end > from)
            names.push_back(path.substr(from, end - from));
        from = end + 1;
    }
    return names;
}

} // namespace

// Opens what a step acts on (see Walk.h): while every folder so far is unchangeable, a link in it is followed; from the
// folder a user could change, every component is opened with O_NOFOLLOW and a link ends the walk.
int openStepTarget(const std::string& root, const std::vector<std::string>& parts, bool linkItself, StepReach* reach)
{
    // The folders walked so far, from the start; the last one is the folder the next component is looked up in. The
    // first `borrowed` of them are the held root's, which stay open for the next step.
    std::vector<int> walked;
    std::size_t borrowed = 0;
    bool trusted = false;
    int links = 0;
    const auto closeAll = [&] {
        for (std::size_t k = borrowed; k < walked.size(); ++k)
            close(walked[k]);
        walked.clear();
        borrowed = 0;
    };
    *reach = StepReach();
    std::vector<std::string> pending(parts.rbegin(), parts.rend()); // taken from the back
    // Whether a link below may be followed is asked of the held folders as they are now: a mode changed since they
    // were walked (by a step of this run among others) counts.
    const bool held = s_held.stillStands(root, &trusted);
    // Each folder walked as it was entered, and whether the walk went down by names alone, for holding the root.
    std::vector<struct stat> entered;
    bool byNames = true;
    if (held) {
        walked = s_held.folders;
        borrowed = walked.size();
    } else {
        const std::vector<std::string> rootParts = componentsOf(root);
        pending.insert(pending.end(), rootParts.rbegin(), rootParts.rend());
    }
    // Stops the walk: by what the system said, or (error 0) at a link a user could have put on the way.
    const auto stop = [&](int error) {
        closeAll();
        reach->error = error;
        reach->linkOnWay = error == 0;
        return -1;
    };
    const auto restart = [&](const char* at) {
        closeAll();
        const int fd = open(at, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || fstat(fd, &st) != 0) {
            reach->error = errno;
            if (fd >= 0)
                close(fd);
            return false;
        }
        walked.push_back(fd);
        entered.assign(1, st);
        trusted = *at == '/' && unchangeable(st);
        return true;
    };
    if (!held && !restart(!root.empty() && root[0] == '/' ? "/" : "."))
        return -1;
    // The root is walked to its end once the components left are the step's own path: what was walked is held for
    // the next step from the same root.
    bool rootWalked = held;
    const auto holdRoot = [&] {
        // The first time only the step's own components are left: links the path follows later push their own.
        if (rootWalked || pending.size() != parts.size())
            return;
        rootWalked = true;
        std::vector<std::string> names = componentsOf(root);
        names.erase(std::remove(names.begin(), names.end(), std::string(".")), names.end());
        if (root.empty() || root[0] != '/' || !byNames || names.size() + 1 != walked.size() ||
            entered.size() != walked.size())
            return;
        s_held.release();
        s_held.root = root;
        s_held.folders = walked;
        s_held.names = std::move(names);
        s_held.entered = entered;
        borrowed = walked.size();
    };
    while (!pending.empty()) {
        holdRoot();
        const std::string part = pending.back();
        pending.pop_back();
        const int dir = walked.back();
        if (part == ".")
            continue;
        if (part == "..") {
            // Only where no user could have moved a folder does ".." lead where the path says.
            if (!trusted)
                return stop(0);
            byNames = false;
            if (walked.size() > 1) {
                if (walked.size() > borrowed)
                    close(walked.back());
                else
                    --borrowed;
                walked.pop_back();
            }
            continue;
        }
        struct stat st;
        if (fstatat(dir, part.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return stop(errno);
        if (S_ISLNK(st.st_mode) && !trusted) {
            if (!pending.empty() || !linkItself)
                return stop(0);
            // The link itself, as chown -h takes it.
            const int link = openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
            struct stat now;
            if (link < 0 || fstat(link, &now) != 0 || !sameFile(now, st) || !S_ISLNK(now.st_mode)) {
                if (link >= 0)
                    close(link);
                return stop(0);
            }
            closeAll();
            return link;
        }
        if (S_ISLNK(st.st_mode)) {
            std::string target(4096, '\0');
            const ssize_t got = readlinkat(dir, part.c_str(), target.data(), target.size());
            if (++links > 40)
                return stop(ELOOP);
            if (got <= 0 || std::size_t(got) >= target.size())
                return stop(got < 0 ? errno : ENAMETOOLONG);
            target.resize(std::size_t(got));
            const std::vector<std::string> through = componentsOf(target);
            pending.insert(pending.end(), through.rbegin(), through.rend());
            byNames = false;
            if (target[0] == '/' && !restart("/"))
                return -1;
            continue;
        }
        const int next = S_ISDIR(st.st_mode) ? openFolder(dir, part.c_str()) : -1;
        if (S_ISDIR(st.st_mode) && next < 0)
            return stop(errno == ELOOP || errno == ENOTDIR ? 0 : errno);
        if (next >= 0) {
            struct stat now;
            if (fstat(next, &now) != 0 || !sameFile(now, st)) {
                close(next);
                return stop(0);
            }
            trusted = trusted && unchangeable(now);
            walked.push_back(next);
            entered.push_back(now);
            continue;
        }
        if (!pending.empty())
            return stop(ENOTDIR);
        // The last component is no folder: a regular file or a FIFO, opened as the entry it is (O_PATH opens no
        // FIFO for reading) and never through a link.
        const int file = openat(dir, part.c_str(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        const int error = errno;
        struct stat holder;
        if (fstat(dir, &holder) == 0)
            reach->holderOwner = holder.st_uid;
        closeAll();
        struct stat fileStat;
        if (file < 0 || fstat(file, &fileStat) != 0 || !sameFile(fileStat, st) ||
            !(S_ISREG(fileStat.st_mode) || S_ISFIFO(fileStat.st_mode))) {
            if (file >= 0)
                close(file);
            reach->error = file < 0 && error != ELOOP ? error : 0;
            reach->linkOnWay = reach->error == 0;
            return -1;
        }
        reach->folder = false;
        return file;
    }
    // A step on the held root's own folder (a root's link back up) gets a descriptor of its own.
    int reached = walked.back();
    if (walked.size() <= borrowed)
        reached = fcntl(reached, F_DUPFD_CLOEXEC, 0);
    else
        walked.pop_back();
    const int error = errno;
    closeAll();
    if (reached < 0)
        reach->error = error;
    reach->folder = reached >= 0;
    return reached;
}

} // namespace safeop
