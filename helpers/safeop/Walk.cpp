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

// Opens what a step acts on (see Walk.h): while every folder so far is unchangeable, a link in it is followed; from the
// folder a user could change, every component is opened with O_NOFOLLOW and a link ends the walk.
int openStepTarget(const std::string& root, const std::vector<std::string>& parts, bool linkItself, StepReach* reach)
{
    std::vector<std::string> pending;
    for (std::size_t from = 0; from <= root.size();) {
        const std::size_t end = std::min(root.find('/', from), root.size());
        if (end > from)
            pending.push_back(root.substr(from, end - from));
        from = end + 1;
    }
    pending.insert(pending.end(), parts.begin(), parts.end());
    std::reverse(pending.begin(), pending.end()); // taken from the back
    // The folders walked so far, from the start; the last one is the folder the next component is looked up in.
    std::vector<int> walked;
    bool trusted = false;
    const auto closeAll = [&] {
        for (const int fd : walked)
            close(fd);
        walked.clear();
    };
    *reach = StepReach();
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
        trusted = *at == '/' && unchangeable(st);
        return true;
    };
    if (!restart(!root.empty() && root[0] == '/' ? "/" : "."))
        return -1;
    int links = 0;
    while (!pending.empty()) {
        const std::string part = pending.back();
        pending.pop_back();
        const int dir = walked.back();
        if (part == ".")
            continue;
        if (part == "..") {
            // Only where no user could have moved a folder does ".." lead where the path says.
            if (!trusted)
                return stop(0);
            if (walked.size() > 1) {
                close(walked.back());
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
            std::vector<std::string> through;
            for (std::size_t from = 0; from <= target.size();) {
                const std::size_t end = std::min(target.find('/', from), target.size());
                if (end > from)
                    through.push_back(target.substr(from, end - from));
                from = end + 1;
            }
            pending.insert(pending.end(), through.rbegin(), through.rend());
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
    const int reached = walked.back();
    walked.pop_back();
    closeAll();
    reach->folder = true;
    return reached;
}

} // namespace safeop
