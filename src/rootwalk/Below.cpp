// The shared recursions (see Below.h).
#include "rootwalk/Below.h"

#include "rootwalk/Chain.h"
#include "rootwalk/Steps.h"

#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

namespace rootwalk {

namespace {

// What of one folder of the walk is still to visit.
struct Frame
{
    std::string path;
    std::vector<std::string> names;
    std::size_t next = 0;
    bool lost = false; // could not be read or returned to: what it holds is not all visited
};

bool noDescriptorLeft(int error)
{
    return error == EMFILE || error == ENFILE;
}

} // namespace

bool walkBelow(int top, const std::string& path, const Visit& visit)
{
    bool ok = true;
    const auto report = [&](Trouble what, const std::string& where, int error) {
        if (visit.unreached)
            visit.unreached(what, where, error);
        ok = false;
    };
    FolderChain chain(top);
    std::vector<Frame> frames(1);
    frames[0].path = path;
    if (!chain.valid() || !listNames(top, &frames[0].names)) {
        report(Trouble::Read, path, errno);
        return false;
    }
    while (true) {
        if (frames.back().next == frames.back().names.size()) {
            if (frames.size() == 1)
                break;
            const Frame done = std::move(frames.back());
            frames.pop_back();
            Frame& above = frames.back();
            if (!done.lost && visit.folderAfter)
                ok = visit.folderAfter(chain.fd(), chain.here(), done.path) && ok;
            const struct stat st = chain.here();
            const std::string name = chain.name();
            if (!chain.leave()) {
                report(Trouble::Read, above.path, errno);
                above.next = above.names.size();
                above.lost = true;
            }
            if (!done.lost && !above.lost && visit.folderLeft)
                ok = visit.folderLeft(chain.fd(), name, st, done.path) && ok;
            continue;
        }
        Frame& here = frames.back();
        const std::string name = here.names[here.next++];
        const std::string entryPath = here.path + "/" + name;
        struct stat st;
        if (::fstatat(chain.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
            if (errno != ENOENT)
                report(Trouble::Access, entryPath, errno);
            continue;
        }
        atSeam("looked", name);
        if (!S_ISDIR(st.st_mode)) {
            if (visit.entry)
                ok = visit.entry(chain.fd(), name, st, entryPath) && ok;
            continue;
        }
        bool changedAlready = false;
        if (!chain.enter(name, &st)) {
            int error = errno;
            if (error == ENOENT)
                continue;
            bool entered = false;
            if (visit.folderBefore && visit.entry) {
                ok = visit.entry(chain.fd(), name, st, entryPath) && ok;
                changedAlready = true;
                // chmod changes a folder before it reads it, so a mode that opens the folder lets the walk go on
                // inside it: open it again, still the same folder.
                struct stat now;
                if (error == EACCES && ::fstatat(chain.fd(), name.c_str(), &now, AT_SYMLINK_NOFOLLOW) == 0 &&
                    S_ISDIR(now.st_mode) && sameFile(now, st)) {
                    entered = chain.enter(name, &now);
                    if (!entered)
                        error = errno;
                }
            }
            if (!entered) {
                report(Trouble::Read, entryPath, error);
                continue;
            }
        }
        Frame frame;
        frame.path = entryPath;
        if (visit.folderBefore && !changedAlready)
            ok = visit.folderBefore(chain.fd(), chain.here(), entryPath) && ok;
        bool listed = listNames(chain.fd(), &frame.names);
        while (!listed && noDescriptorLeft(errno) && chain.spare())
            listed = listNames(chain.fd(), &frame.names);
        if (!listed) {
            report(Trouble::Read, entryPath, errno);
            frame.names.clear();
            frame.lost = true;
        }
        frames.push_back(std::move(frame));
    }
    return ok;
}

int removeTree(int dir, const std::string& name, const std::string& path, const TroubleSeen& trouble)
{
    int first = 0;
    const auto note = [&](Trouble what, const std::string& where, int error) {
        if (first == 0)
            first = error;
        if (trouble)
            trouble(what, where, error);
    };
    // Only an entry of dir goes: never dir itself, the folder above it or one further down.
    if (!entryName(name.c_str())) {
        note(Trouble::Remove, path, EINVAL);
        return first;
    }
    struct stat st;
    if (::fstatat(dir, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        note(Trouble::Remove, path, errno);
        return first;
    }
    // Whatever the walk could not take away below a folder keeps it, and each folder above it, from going: only
    // what could not be removed is named, not every folder left standing for that.
    bool failedBelow = false;
    const auto removed = [&](int at, const std::string& entry, const struct stat& was, bool folder,
                             const std::string& where) {
        struct stat now;
        if (::fstatat(at, entry.c_str(), &now, AT_SYMLINK_NOFOLLOW) != 0)
            return errno == ENOENT;
        // Only what was looked at goes: an entry swapped for another one meanwhile is left where it is.
        if (!sameFile(now, was) || S_ISDIR(now.st_mode) != folder) {
            note(Trouble::Remove, where, ESTALE);
            failedBelow = true;
            return false;
        }
        if (::unlinkat(at, entry.c_str(), folder ? AT_REMOVEDIR : 0) == 0 || errno == ENOENT)
            return true;
        const int error = errno;
        if (!(folder && failedBelow && (error == ENOTEMPTY || error == EEXIST)))
            note(Trouble::Remove, where, error);
        failedBelow = true;
        return false;
    };
    if (!S_ISDIR(st.st_mode)) {
        removed(dir, name, st, false, path);
        return first;
    }
    const int fd = openChecked(dir, name.c_str(), st);
    if (fd < 0) {
        note(Trouble::Remove, path, errno);
        return first;
    }
    Visit visit;
    visit.entry = [&](int at, const std::string& entry, const struct stat& was, const std::string& where) {
        return removed(at, entry, was, false, where);
    };
    visit.folderLeft = [&](int at, const std::string& entry, const struct stat& was, const std::string& where) {
        return removed(at, entry, was, true, where);
    };
    visit.unreached = [&](Trouble what, const std::string& where, int error) {
        note(what, where, error);
        failedBelow = true;
    };
    walkBelow(fd, path, visit);
    ::close(fd);
    removed(dir, name, st, true, path);
    return first;
}

} // namespace rootwalk
