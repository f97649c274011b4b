// Each folder's copy of a single file made with no name and linked in whole (see WholeFile.h).
#include "WholeFile.h"

#include "Output.h"
#include "Placing.h"
#include "Program.h"

#include "rootwalk/Steps.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <unistd.h>

namespace safeop {

namespace {

// How the data goes from the one copy into each folder's: by copy_file_range while the two file systems take it,
// then by sendfile (where the data is one extent from the start), then by reading and writing.
enum class Way { Range, Send, ReadWrite };

struct Taken
{
    rootwalk::Fd fd;
    std::string name;
    struct stat st = {};
    std::vector<std::pair<off_t, off_t>> extents; // the data's start and length; what lies between is a hole
    std::atomic<Way> way = Way::Range; // copies on several threads learn it together
};
Taken taken;

bool unsupported(int error)
{
    return error == EXDEV || error == EINVAL || error == ENOSYS || error == EOPNOTSUPP || error == EBADF;
}

// Copies length bytes at at of the taken file into out at the same place; 0 or an errno.
int copyExtent(int out, off_t at, off_t length)
{
    off_t in = at;
    off_t to = at;
    while (length > 0) {
        ssize_t n = -1;
        if (taken.way == Way::Range) {
            n = copy_file_range(taken.fd.get(), &in, out, &to, std::size_t(length), 0);
            if (n < 0 && unsupported(errno)) {
                taken.way = taken.extents.size() == 1 && taken.extents[0].first == 0 ? Way::Send : Way::ReadWrite;
                continue;
            }
        } else if (taken.way == Way::Send) {
            // The one extent from the start: out's own offset is where in's stands.
            n = sendfile(out, taken.fd.get(), &in, std::size_t(length));
            to = in;
            if (n < 0 && unsupported(errno)) {
                taken.way = Way::ReadWrite;
                continue;
            }
        } else {
            thread_local std::vector<char> buffer(1 << 20);
            n = pread(taken.fd.get(), buffer.data(), std::min<std::size_t>(buffer.size(), std::size_t(length)), in);
            for (ssize_t done = 0; n > 0 && done < n;) {
                const ssize_t wrote = pwrite(out, buffer.data() + done, std::size_t(n - done), to + done);
                if (wrote < 0 && errno == EINTR)
                    continue;
                if (wrote <= 0)
                    return wrote < 0 ? errno : EIO;
                done += wrote;
            }
            if (n > 0) {
                in += n;
                to += n;
            }
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return errno;
        if (n == 0)
            return EIO; // root's own copy is never shortened: the system failed to read it
        length -= n;
    }
    return 0;
}

// The whole copy's data and attributes in the unnamed file out; 0 or an errno.
int fill(int out, const CopyRules& rules)
{
    for (const auto& [at, length] : taken.extents) {
        if (const int error = copyExtent(out, at, length); error != 0)
            return error;
    }
    const off_t end = taken.extents.empty() ? 0 : taken.extents.back().first + taken.extents.back().second;
    if (end < taken.st.st_size && ftruncate(out, taken.st.st_size) != 0)
        return errno;
    if (const int error = rootwalk::copyExtendedAttributes(taken.fd.get(), out, inheritedLists(rules)); error != 0)
        return error;
    return rootwalk::setAttributes(out, rootwalk::Attributes::of(taken.st));
}

// Gives the unnamed file out the name in dir, never replacing what stands there; -1, errno set, otherwise.
int linkIn(int out, int dir, const char* name)
{
    if (linkat(out, "", dir, name, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != ENOENT && errno != EPERM)
        return -1;
    // Without the right to link a descriptor, by its magic link.
    const std::string self = "/proc/self/fd/" + std::to_string(out);
    return linkat(AT_FDCWD, self.c_str(), dir, name, AT_SYMLINK_FOLLOW);
}

} // namespace

bool takeWholeFile(int stage)
{
    dropWholeFile();
    std::vector<std::string> names;
    if (!rootwalk::listNames(stage, &names) || names.size() != 1)
        return false;
    struct stat st;
    if (fstatat(stage, names[0].c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode))
        return false;
    rootwalk::Fd fd(openat(stage, names[0].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
    struct stat now;
    if (!fd.valid() || fstat(fd.get(), &now) != 0 || !rootwalk::sameFile(now, st))
        return false;
    // The data's extents, so that each copy keeps the holes the one copy has.
    std::vector<std::pair<off_t, off_t>> extents;
    for (off_t at = 0; at < st.st_size;) {
        const off_t data = lseek(fd.get(), at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break;
        const off_t hole = data < 0 ? -1 : lseek(fd.get(), data, SEEK_HOLE);
        if (data < 0 || hole < 0) {
            // A file system that tells no holes: all of it is data.
            extents.assign(1, {0, st.st_size});
            break;
        }
        extents.emplace_back(data, hole - data);
        at = hole;
    }
    taken.fd = std::move(fd);
    taken.name = names[0];
    taken.st = st;
    taken.extents = std::move(extents);
    taken.way = Way::Range;
    return true;
}

void dropWholeFile()
{
    taken.fd = rootwalk::Fd();
    taken.name.clear();
    taken.st = {};
    taken.extents.clear();
    taken.way = Way::Range;
}

bool wholeFileTaken()
{
    return taken.fd.valid();
}

WholeFilePlacing copyWholeFile(int dir, const CopyRules& rules, const std::string& shown,
                               const std::function<bool()>& beforePlacing, ItemOwner* owner)
{
    // An item that stays where it stands (nothing removes it first) is placed over the staged way, as cp would.
    struct stat there;
    if (!beforePlacing && fstatat(dir, taken.name.c_str(), &there, AT_SYMLINK_NOFOLLOW) == 0)
        return WholeFilePlacing::Staged;
    rootwalk::Fd out(openat(dir, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600));
    if (!out.valid()) {
        if (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)
            return WholeFilePlacing::Staged;
        fail(shown + taken.name, "cannot copy", errno);
        return WholeFilePlacing::NotCopied;
    }
    if (stopping())
        return WholeFilePlacing::NotPlaced;
    if (const int error = fill(out.get(), rules); error != 0) {
        fail(shown + taken.name, "cannot copy", error);
        return WholeFilePlacing::NotCopied;
    }
    gate("copy");
    // Only a whole copy is placed: what was made of one that could not be finished has no name and goes with out.
    if (stopping() || (beforePlacing && !beforePlacing()))
        return WholeFilePlacing::NotPlaced;
    if (linkIn(out.get(), dir, taken.name.c_str()) != 0) {
        if (errno == EEXIST)
            return WholeFilePlacing::Staged;
        fail(shown + taken.name, "cannot copy", errno);
        return WholeFilePlacing::NotPlaced;
    }
    if (owner && taken.name == owner->item()) {
        owner->hold(out.release());
        owner->moved();
    }
    return WholeFilePlacing::Placed;
}

} // namespace safeop
