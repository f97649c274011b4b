// The copy of root's own staged tree, descriptor to descriptor (see Replica.h).
#include "Replica.h"

#include "Output.h"
#include "Walk.h"

#include <cerrno>
#include <cstring>
#include <algorithm>
#include <map>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace safeop {

namespace {

// The folders kept open on each side on the way down; deeper ones are opened again on the way back.
constexpr std::size_t keptOpen = 16;

bool writeAll(int out, const char* data, std::size_t size, off_t at)
{
    for (std::size_t done = 0; done < size;) {
        const ssize_t n = pwrite(out, data + done, size - done, at + off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return false;
        done += std::size_t(n);
    }
    return true;
}

// The data of in into the new file out, size bytes: each stretch of data by copy_file_range (the system may share
// the blocks, or copy them without bringing them up), or by reads and writes where it cannot; the holes between
// stay holes.
bool copyData(int in, int out, off_t size)
{
    bool byRange = true;
    std::vector<char> buffer;
    for (off_t at = 0; at < size;) {
        off_t data = lseek(in, at, SEEK_DATA);
        if (data < 0 && errno == ENXIO)
            break; // a hole to the end
        if (data < 0)
            data = at; // the system tells no holes
        if (data >= size)
            break;
        off_t end = lseek(in, data, SEEK_HOLE);
        if (end < 0 || end > size)
            end = size;
        while (data < end) {
            ssize_t n;
            if (byRange) {
                loff_t from = data;
                loff_t to = data;
                n = copy_file_range(in, &from, out, &to, std::size_t(end - data), 0);
                if (n < 0 && (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                    byRange = false;
                    continue;
                }
            } else {
                buffer.resize(1 << 17);
                n = pread(in, buffer.data(), std::size_t(std::min<off_t>(end - data, off_t(buffer.size()))), data);
                if (n > 0 && !writeAll(out, buffer.data(), std::size_t(n), data))
                    return false;
            }
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return false;
            if (n == 0)
                break;
            data += n;
        }
        at = end;
    }
    return ftruncate(out, size) == 0;
}

// What the copy open at fd takes from its original (open at original, st what it was when looked at): owner and
// group first (a change of owner clears the set-ID bits), then mode, extended attributes and times.
bool giveAttributes(int fd, int original, const struct stat& st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return fchown(fd, st.st_uid, st.st_gid) == 0 && fchmod(fd, st.st_mode & 07777) == 0 &&
           copyExtendedAttributes(original, fd) && futimens(fd, times) == 0;
}

// The same for an entry that cannot be opened to be changed (a link, a FIFO, a device), by its name in the folder
// dir, which only root can enter.
bool giveAttributesByName(int dir, const char* name, const struct stat& st)
{
    const struct timespec times[2] = {st.st_atim, st.st_mtim};
    return fchownat(dir, name, st.st_uid, st.st_gid, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISLNK(st.st_mode) || fchmodat(dir, name, st.st_mode & 07777, 0) == 0) &&
           utimensat(dir, name, times, AT_SYMLINK_NOFOLLOW) == 0;
}

// One folder on the way down, on both sides: descriptors while they are kept open, the folders they must be when
// opened again, and what of the original is still to copy.
struct Level
{
    int from = -1;
    int to = -1;
    struct stat fromStat = {};
    struct stat toStat = {};
    std::string name; // in the folder above
    std::string path; // below the top, each name followed by "/"
    std::vector<std::string> names;
    std::size_t next = 0;
};

class Replica
{
public:
    Replica(int from, int to, const std::string& shown) : m_shown(shown)
    {
        m_levels.resize(1);
        m_levels[0].from = from;
        m_levels[0].to = to;
        fstat(from, &m_levels[0].fromStat);
        fstat(to, &m_levels[0].toStat);
    }
    ~Replica()
    {
        for (std::size_t k = 1; k < m_levels.size(); ++k)
            closeLevel(m_levels[k]);
    }

    bool run();

private:
    bool fail(const std::string& path, int error)
    {
        safeop::fail(m_shown + path, "cannot copy", error);
        return false;
    }
    static void closeLevel(Level& level)
    {
        for (int* fd : {&level.from, &level.to}) {
            if (*fd >= 0)
                close(*fd);
            *fd = -1;
        }
    }
    // Closes the outermost folders kept open but the top and the one being copied, to spare descriptors; false
    // when none is left to close.
    bool spare()
    {
        for (std::size_t k = 1; k + 1 < m_levels.size(); ++k) {
            if (m_levels[k].from >= 0) {
                closeLevel(m_levels[k]);
                return true;
            }
        }
        return false;
    }
    // openat, giving up descriptors kept open when the process holds too many.
    int openSparing(int dir, const char* name, int flags, mode_t mode = 0)
    {
        int fd;
        while ((fd = openat(dir, name, flags | O_CLOEXEC, mode)) < 0 && (errno == EMFILE || errno == ENFILE) &&
               spare()) {
        }
        return fd;
    }
    bool reopen(std::size_t k);
    bool enter(const std::string& name, const struct stat& st);
    bool copyEntry(const std::string& name, const struct stat& st);

    std::string m_shown;
    std::vector<Level> m_levels;
    // The first copy of each file that has several names in the original, by its path below the top.
    std::map<std::pair<dev_t, ino_t>, std::string> m_linked;
};

// Opens level k on both sides again, walking down by name from the nearest level still open, each folder checked
// to be the one it was.
bool Replica::reopen(std::size_t k)
{
    std::size_t from = k;
    while (m_levels[from].from < 0)
        --from;
    for (std::size_t m = from + 1; m <= k; ++m) {
        Level& above = m_levels[m - 1];
        Level& level = m_levels[m];
        level.from = openSparing(above.from, level.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        level.to = openSparing(above.to, level.name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
        struct stat fromNow;
        struct stat toNow;
        if (level.from < 0 || level.to < 0 || fstat(level.from, &fromNow) != 0 || fstat(level.to, &toNow) != 0 ||
            !sameFile(fromNow, level.fromStat) || !sameFile(toNow, level.toStat)) {
            const int error = level.from < 0 || level.to < 0 ? errno : ESTALE;
            closeLevel(level);
            errno = error;
            return false;
        }
    }
    return true;
}

bool Replica::enter(const std::string& name, const struct stat& st)
{
    Level& here = m_levels.back();
    const std::string path = here.path + name;
    if (mkdirat(here.to, name.c_str(), 0700) != 0)
        return fail(path, errno);
    Level level;
    level.name = name;
    level.path = path + "/";
    level.fromStat = st;
    level.from = openSparing(here.from, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    level.to = level.from < 0 ? -1 : openSparing(here.to, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW);
    struct stat fromNow;
    if (level.from < 0 || level.to < 0 || fstat(level.from, &fromNow) != 0 || !sameFile(fromNow, st) ||
        fstat(level.to, &level.toStat) != 0) {
        const int error = level.from < 0 || level.to < 0 ? errno : ESTALE;
        closeLevel(level);
        return fail(path, error);
    }
    bool listed = listEntries(level.from, &level.names);
    while (!listed && (errno == EMFILE || errno == ENFILE) && spare())
        listed = listEntries(level.from, &level.names);
    if (!listed) {
        const int error = errno;
        closeLevel(level);
        return fail(path, error);
    }
    m_levels.push_back(std::move(level));
    std::size_t open = 0;
    for (const Level& kept : m_levels)
        open += kept.from >= 0 ? 1 : 0;
    if (open > keptOpen)
        spare();
    return true;
}

bool Replica::copyEntry(const std::string& name, const struct stat& st)
{
    const Level& here = m_levels.back();
    const std::string path = here.path + name;
    const char* at = name.c_str();
    const bool linkable = st.st_nlink > 1;
    if (linkable) {
        // Another name of a file copied already: a link to that copy, as in the original.
        const auto first = m_linked.find({st.st_dev, st.st_ino});
        if (first != m_linked.end() && linkat(m_levels[0].to, first->second.c_str(), here.to, at, 0) == 0)
            return true;
    }
    if (S_ISREG(st.st_mode)) {
        const int in = openSparing(here.from, at, O_RDONLY | O_NOFOLLOW);
        const int out = in < 0 ? -1 : openSparing(here.to, at, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW, 0600);
        struct stat now;
        bool ok = in >= 0 && out >= 0 && fstat(in, &now) == 0 && sameFile(now, st);
        int error = ok ? 0 : in < 0 || out < 0 ? errno : ESTALE;
        ok = ok && copyData(in, out, st.st_size) && giveAttributes(out, in, st);
        if (!ok && error == 0)
            error = errno;
        if (in >= 0)
            close(in);
        if (out >= 0 && close(out) != 0 && ok) {
            ok = false;
            error = errno;
        }
        if (!ok)
            return fail(path, error);
    } else if (S_ISLNK(st.st_mode)) {
        std::string target(std::size_t(st.st_size) + 1, '\0');
        const ssize_t got = readlinkat(here.from, at, target.data(), target.size());
        if (got < 0 || std::size_t(got) >= target.size())
            return fail(path, got < 0 ? errno : ESTALE);
        target.resize(std::size_t(got));
        if (symlinkat(target.c_str(), here.to, at) != 0 || !giveAttributesByName(here.to, at, st))
            return fail(path, errno);
    } else {
        if (mknodat(here.to, at, (st.st_mode & S_IFMT) | 0600, st.st_rdev) != 0 ||
            !giveAttributesByName(here.to, at, st))
            return fail(path, errno);
    }
    if (linkable)
        m_linked.emplace(std::make_pair(st.st_dev, st.st_ino), path);
    return true;
}

bool Replica::run()
{
    if (!listEntries(m_levels[0].from, &m_levels[0].names))
        return fail(std::string(), errno);
    for (;;) {
        Level& here = m_levels.back();
        if (here.next == here.names.size()) {
            if (m_levels.size() == 1)
                return true;
            // A folder takes its attributes once everything in it is made: its times last of all.
            if (!giveAttributes(here.to, here.from, here.fromStat))
                return fail(here.path, errno);
            closeLevel(here);
            m_levels.pop_back();
            if (m_levels.back().from < 0 && !reopen(m_levels.size() - 1))
                return fail(m_levels.back().path, errno);
            continue;
        }
        const std::string name = here.names[here.next++];
        struct stat st;
        if (fstatat(here.from, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(here.path + name, errno);
        if (!(S_ISDIR(st.st_mode) ? enter(name, st) : copyEntry(name, st)))
            return false;
    }
}

} // namespace

// The extended attributes of from onto to (see Replica.h): access lists among them. The security label is the system's to give by
// where the copy lies; an attribute the file system of to cannot hold is passed over, as cp -a passes it over.
bool copyExtendedAttributes(int from, int to)
{
    std::string names;
    for (;;) {
        const ssize_t size = flistxattr(from, nullptr, 0);
        if (size < 0)
            return errno == ENOTSUP;
        names.resize(std::size_t(size));
        const ssize_t got = size > 0 ? flistxattr(from, names.data(), names.size()) : 0;
        if (got >= 0) {
            names.resize(std::size_t(got));
            break;
        }
        if (errno != ERANGE)
            return false;
    }
    for (std::size_t at = 0; at < names.size();) {
        const std::string name = names.c_str() + at;
        at += name.size() + 1;
        if (name == "security.selinux")
            continue;
        std::string value;
        ssize_t got;
        do {
            const ssize_t size = fgetxattr(from, name.c_str(), nullptr, 0);
            if (size < 0)
                return errno == ENODATA;
            value.resize(std::size_t(size));
            got = fgetxattr(from, name.c_str(), value.data(), value.size());
        } while (got < 0 && errno == ERANGE);
        if (got < 0)
            return errno == ENODATA;
        value.resize(std::size_t(got));
        if (fsetxattr(to, name.c_str(), value.data(), value.size(), 0) != 0 && errno != ENOTSUP && errno != EPERM)
            return false;
    }
    return true;
}

bool replicate(int from, int to, const std::string& shown)
{
    Replica replica(from, to, shown);
    return replica.run();
}

} // namespace safeop
