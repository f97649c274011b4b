// The walk by descriptors (see Walk.h): no link a user could have put on the way is ever followed.
#include "Walk.h"

#include "Output.h"
#include "ToolWords.h"

#include <cerrno>
#include <cstring>
#include <algorithm>

#include <dirent.h>
#include <fcntl.h>

namespace safeop {

namespace {

// A folder that no ordinary user can change: root's, and writable by no group and nobody else. Whatever it holds,
// links among them, only root can have put there.
bool unchangeable(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && st.st_uid == 0 && (st.st_mode & 022) == 0;
}

} // namespace

int openFolder(int at, const char* name)
{
    return openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

// Opens the folder name in at when it is a real folder and still the one st describes.
int openChecked(int at, const char* name, const struct stat& st)
{
    const int fd = openFolder(at, name);
    if (fd < 0)
        return -1;
    struct stat now;
    if (fstat(fd, &now) != 0 || !sameFile(now, st)) {
        close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

std::vector<std::string> entries(int fd)
{
    std::vector<std::string> names;
    listEntries(fd, &names);
    return names;
}

bool listEntries(int fd, std::vector<std::string>* names)
{
    names->clear();
    const int own = fcntl(fd, F_DUPFD_CLOEXEC, 0);
    if (own < 0)
        return false;
    DIR* dir = fdopendir(own);
    if (!dir) {
        const int error = errno;
        close(own);
        errno = error;
        return false;
    }
    rewinddir(dir);
    for (;;) {
        errno = 0;
        const dirent* entry = readdir(dir);
        if (!entry)
            break;
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, ".."))
            names->emplace_back(entry->d_name);
    }
    const int error = errno;
    closedir(dir);
    errno = error;
    return error == 0;
}

namespace {

// One folder on the way down a recursive step: its descriptor while it is kept open, the folder it must be when
// opened again, and what of it is still to visit.
struct Level
{
    int fd = -1;
    bool owned = true; // the walk's own descriptor, not its caller's
    bool lost = false; // could not be read or returned to: what it holds is not all visited
    struct stat st = {};
    std::string name; // in the folder above
    std::string shown;
    std::vector<std::string> names;
    std::size_t next = 0;
};

// The folders kept open on the way down; deeper ones are opened again on the way back.
constexpr std::size_t keptOpen = 32;

} // namespace

bool walkBelow(int top, const std::string& shown, const BelowVisit& visit)
{
    bool ok = true;
    const auto report = [&](const char* what, const std::string& path, int error) {
        if (!visit.quiet)
            tell(visit.tool + ": " + what + " " + quotedAsChmodDoes(path) + ": " + std::strerror(error));
        if (visit.unreached)
            visit.unreached(path);
        ok = false;
    };
    std::vector<Level> levels(1);
    levels[0].fd = top;
    levels[0].owned = false;
    levels[0].shown = shown;
    if (fstat(top, &levels[0].st) != 0 || !listEntries(top, &levels[0].names)) {
        report("cannot read directory", shown, errno);
        return false;
    }
    std::size_t open = 0; // the walk's own descriptors open
    // Closes the walk's outermost open folder but the one being read, to spare a descriptor; false when none is.
    const auto spare = [&] {
        for (std::size_t k = 1; k + 1 < levels.size(); ++k) {
            if (levels[k].fd >= 0) {
                close(levels[k].fd);
                levels[k].fd = -1;
                --open;
                return true;
            }
        }
        return false;
    };
    // Opens the folder at level k again: from its child's "..", else down by name from the nearest folder still open.
    const auto reopen = [&](std::size_t k) {
        if (k + 1 < levels.size() && levels[k + 1].fd >= 0) {
            int up = openat(levels[k + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            while (up < 0 && (errno == EMFILE || errno == ENFILE) && spare())
                up = openat(levels[k + 1].fd, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            struct stat now;
            if (up >= 0 && fstat(up, &now) == 0 && sameFile(now, levels[k].st)) {
                levels[k].fd = up;
                ++open;
                return true;
            }
            if (up >= 0)
                close(up);
        }
        std::size_t from = k;
        while (levels[from].fd < 0)
            --from;
        int at = levels[from].fd;
        for (std::size_t m = from + 1; m <= k; ++m) {
            const int fd = openChecked(at, levels[m].name.c_str(), levels[m].st);
            const int error = errno;
            if (at != levels[from].fd)
                close(at);
            if (fd < 0) {
                errno = error;
                return false;
            }
            at = fd;
        }
        levels[k].fd = at;
        ++open;
        return true;
    };
    while (true) {
        const std::size_t k = levels.size() - 1;
        if (levels[k].next == levels[k].names.size()) {
            if (k == 0)
                break;
            Level& done = levels[k];
            if (!done.lost && visit.folderAfter)
                ok = visit.folderAfter(done.fd, done.st, done.shown) && ok;
            if (levels[k - 1].fd < 0 && !reopen(k - 1)) {
                report("cannot read directory", levels[k - 1].shown, errno);
                levels[k - 1].next = levels[k - 1].names.size();
                levels[k - 1].lost = true;
            }
            if (done.fd >= 0) {
                close(done.fd);
                --open;
            }
            if (!done.lost && !levels[k - 1].lost && visit.folderLeft)
                ok = visit.folderLeft(levels[k - 1].fd, done.name, done.st, done.shown) && ok;
            levels.pop_back();
            continue;
        }
        Level& here = levels[k];
        const std::string name = here.names[here.next++];
        const std::string path = here.shown + "/" + name;
        struct stat st;
        if (fstatat(here.fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                report("cannot access", path, errno);
            continue;
        }
        if (!S_ISDIR(st.st_mode)) {
            if (visit.entry)
                ok = visit.entry(here.fd, name, st, path) && ok;
            continue;
        }
        int child = openChecked(here.fd, name.c_str(), st);
        while (child < 0 && (errno == EMFILE || errno == ENFILE) && spare())
            child = openChecked(here.fd, name.c_str(), st);
        bool changedAlready = false;
        if (child < 0) {
            int error = errno;
            if (error == ENOENT)
                continue;
            if (visit.folderBefore && visit.entry) {
                ok = visit.entry(here.fd, name, st, path) && ok;
                changedAlready = true;
                // chmod changes a folder before it reads it, so a mode that opens the folder lets the walk go on
                // inside it: open it again, still the same folder.
                struct stat now;
                if (error == EACCES && fstatat(here.fd, name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(now.st_mode) && sameFile(now, st)) {
                    child = openChecked(here.fd, name.c_str(), now);
                    if (child >= 0)
                        st = now;
                    else
                        error = errno;
                }
            }
            if (child < 0) {
                report("cannot read directory", path, error);
                continue;
            }
        }
        ++open;
        Level level;
        level.fd = child;
        level.st = st;
        level.name = name;
        level.shown = path;
        if (visit.folderBefore && !changedAlready)
            ok = visit.folderBefore(child, st, path) && ok;
        bool listed = listEntries(child, &level.names);
        while (!listed && (errno == EMFILE || errno == ENFILE) && spare())
            listed = listEntries(child, &level.names);
        if (!listed) {
            report("cannot read directory", path, errno);
            level.names.clear();
            level.lost = true;
        }
        levels.push_back(std::move(level));
        if (open > keptOpen)
            spare();
    }
    return ok;
}

// Removes name in the folder dir and, when it is a folder, everything in it, never leaving the tree it started in.
bool removeTree(int dir, const std::string& name, const std::string& shown)
{
    struct stat st;
    if (fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        fail(shown, "cannot remove", errno);
        return false;
    }
    // Whatever the walk could not take away below a folder keeps it, and each folder above it, from going: rm -R
    // names only what it could not remove, not every folder left standing for that.
    bool failedBelow = false;
    const auto removed = [&](int at, const std::string& entry, const struct stat& was, bool folder,
                             const std::string& path) {
        struct stat now;
        if (fstatat(at, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        // Only what was looked at goes: a folder swapped for another entry meanwhile is left where it is.
        if (!sameFile(now, was) || S_ISDIR(now.st_mode) != folder) {
            fail(path, "cannot remove", ESTALE);
            failedBelow = true;
            return false;
        }
        if (unlinkat(at, entry.c_str(), folder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
            return true;
        if (!(folder && failedBelow && (errno == ENOTEMPTY || errno == EEXIST)))
            fail(path, "cannot remove", errno);
        failedBelow = true;
        return false;
    };
    if (!S_ISDIR(st.st_mode))
        return removed(dir, name, st, false, shown);
    const int fd = openChecked(dir, name.c_str(), st);
    if (fd < 0) {
        fail(shown, "cannot remove", errno);
        return false;
    }
    BelowVisit visit;
    visit.tool = "rm";
    visit.entry = [&](int at, const std::string& entry, const struct stat& was, const std::string& path) {
        return removed(at, entry, was, false, path);
    };
    visit.folderLeft = [&](int at, const std::string& entry, const struct stat& was, const std::string& path) {
        return removed(at, entry, was, true, path);
    };
    visit.unreached = [&](const std::string&) { failedBelow = true; };
    bool ok = walkBelow(fd, shown, visit);
    close(fd);
    return removed(dir, name, st, true, shown) && ok;
}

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
