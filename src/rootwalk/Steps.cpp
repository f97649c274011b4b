// The single steps by descriptors (see Steps.h).
#include "rootwalk/Steps.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>

#include <fcntl.h>
#include <linux/openat2.h>
#include <sys/syscall.h>
#include <sys/xattr.h>

namespace rootwalk {

namespace {

Seam s_seam = nullptr;

bool allDescriptorsTaken(int error)
{
    return error == EMFILE || error == ENFILE;
}

// The step goes on with name: true when it names one entry, else false with EINVAL.
bool named(const char* name)
{
    if (entryName(name))
        return true;
    errno = EINVAL;
    return false;
}

// The magic link of an open descriptor: a step through it reaches the entry the descriptor holds, whatever name
// now stands where it was opened (the calls that take no O_PATH descriptor go this way).
std::string viaDescriptor(int fd)
{
    return "/proc/self/fd/" + std::to_string(fd);
}

// The head of an entry as getdents64 gives it (struct linux_dirent64), and where its name begins.
struct DirentHead
{
    std::uint64_t inode;
    std::int64_t offset;
    unsigned short length;
    unsigned char type;
};
constexpr std::size_t kDirentName = offsetof(DirentHead, type) + 1;

// A folder just made holds nothing: one read of its entries finds only "." and "..".
bool emptyFolder(int fd)
{
    alignas(8) char buffer[1024];
    const long got = ::syscall(SYS_getdents64, fd, buffer, sizeof buffer);
    if (got < 0)
        return false;
    for (long at = 0; at < got;) {
        DirentHead head;
        std::memcpy(&head, buffer + at, sizeof head);
        const char* name = buffer + at + kDirentName;
        if (std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0)
            return false;
        at += head.length;
    }
    ::lseek(fd, 0, SEEK_SET);
    return true;
}

// Opens what was just made at name, without following, as flags say, and checks it is root's (the process's) own
// entry of the kind made, as fresh as fresh says; -1 with ESTALE when anything else stands there.
int openMade(int at, const char* name, int flags, mode_t kind, bool (*fresh)(int fd, const struct stat& st),
             struct stat* made, const Spare& spare)
{
    atSeam("made", name);
    int fd;
    while ((fd = ::openat(at, name, flags | O_NOFOLLOW | O_CLOEXEC)) < 0 && allDescriptorsTaken(errno) && spare &&
           spare()) {
    }
    if (fd < 0) {
        if (errno == ELOOP || errno == ENOTDIR || errno == ENOENT || errno == ENXIO)
            errno = ESTALE;
        return -1;
    }
    if (::fstat(fd, made) != 0 || (made->st_mode & S_IFMT) != kind || made->st_uid != ::geteuid() ||
        !fresh(fd, *made)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

// The access control lists: the one that rules the entry itself, and a folder's default for what is made in it.
constexpr const char* kAccessList = "system.posix_acl_access";
constexpr const char* kDefaultList = "system.posix_acl_default";

// Only the namespaces a copy keeps: the user's own, and the access control lists.
bool kept(const char* name)
{
    return std::strncmp(name, "user.", 5) == 0 || std::strcmp(name, kAccessList) == 0 ||
           std::strcmp(name, kDefaultList) == 0;
}

// The owner and group of like where the process may give them, else the group alone where it may, else neither.
void giveOwner(int fd, const Attributes& like)
{
    if (like.uid != uid_t(-1) || like.gid != gid_t(-1)) {
        if (::fchownat(fd, "", like.uid, like.gid, AT_EMPTY_PATH) != 0 && like.gid != gid_t(-1))
            ::fchownat(fd, "", uid_t(-1), like.gid, AT_EMPTY_PATH);
    }
}

bool noAttributesHere(int error)
{
    return error == ENOTSUP || error == EOPNOTSUPP || error == ENOSYS;
}

std::int64_t copyByReadWrite(int in, int out, std::int64_t max)
{
    static thread_local std::vector<char> buffer(1 << 20);
    ssize_t n;
    do {
        n = ::read(in, buffer.data(), std::size_t(std::min<std::int64_t>(max, std::int64_t(buffer.size()))));
    } while (n < 0 && errno == EINTR);
    if (n <= 0)
        return n < 0 ? -errno : 0;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out, buffer.data() + done, std::size_t(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        done += w;
    }
    return n;
}

// Where the data at or after pos begins in in, and where it ends: false where the file system cannot tell (then
// everything counts as data). *data is the file's size when only a hole follows.
bool dataExtent(int in, off_t pos, off_t* data, off_t* end)
{
    const off_t at = ::lseek(in, pos, SEEK_DATA);
    if (at < 0) {
        struct stat st;
        if (errno != ENXIO || ::fstat(in, &st) != 0) {
            ::lseek(in, pos, SEEK_SET);
            return false;
        }
        *data = *end = std::max(pos, off_t(st.st_size));
    } else {
        *data = at;
        const off_t hole = ::lseek(in, at, SEEK_HOLE);
        *end = hole < 0 ? at : hole;
    }
    ::lseek(in, pos, SEEK_SET);
    return true;
}

} // namespace

void setSeam(Seam seam)
{
    s_seam = seam;
}

void atSeam(const char* moment, const std::string& name)
{
    if (s_seam)
        s_seam(moment, name);
}

bool sameFile(const struct stat& a, const struct stat& b)
{
    return a.st_dev == b.st_dev && a.st_ino == b.st_ino;
}

bool entryName(const char* name)
{
    return name && *name && std::strcmp(name, ".") != 0 && std::strcmp(name, "..") != 0 && !std::strchr(name, '/');
}

int openFolder(int at, const char* name)
{
    if (!named(name))
        return -1;
    return ::openat(at, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
}

int openFolderBelow(int at, const char* relative)
{
    struct open_how how = {};
    how.flags = O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC;
    how.resolve = RESOLVE_NO_SYMLINKS | RESOLVE_NO_MAGICLINKS | RESOLVE_BENEATH;
    return int(::syscall(SYS_openat2, at, relative, &how, sizeof how));
}

int openChecked(int at, const char* name, const struct stat& seen)
{
    const int fd = openFolder(at, name);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !sameFile(now, seen)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

int openEntry(int at, const char* name, const struct stat& seen)
{
    if (!named(name))
        return -1;
    const int fd = ::openat(at, name, O_PATH | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !sameFile(now, seen) || (now.st_mode & S_IFMT) != (seen.st_mode & S_IFMT)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

int returnTo(int child, const struct stat& expected)
{
    const int fd = ::openat(child, "..", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return -1;
    struct stat now;
    if (::fstat(fd, &now) != 0 || !sameFile(now, expected)) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

bool stillThere(int at, const char* name, const struct stat& st)
{
    struct stat now;
    return named(name) && ::fstatat(at, name, &now, AT_SYMLINK_NOFOLLOW) == 0 && sameFile(now, st) &&
           (now.st_mode & S_IFMT) == (st.st_mode & S_IFMT);
}

bool listNames(int fd, std::vector<std::string>* names, std::vector<unsigned char>* types)
{
    names->clear();
    if (types)
        types->clear();
    // The folder's own entries, read straight from its descriptor from the start, which is where it is left.
    static thread_local std::vector<char> buffer(32768);
    if (::lseek(fd, 0, SEEK_SET) < 0)
        return false;
    int error = 0;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, fd, buffer.data(), buffer.size());
        if (got <= 0) {
            error = got < 0 ? errno : 0;
            break;
        }
        for (long at = 0; at < got;) {
            DirentHead head;
            std::memcpy(&head, buffer.data() + at, sizeof head);
            const char* n = buffer.data() + at + kDirentName;
            if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0)))) {
                names->emplace_back(n);
                if (types)
                    types->push_back(head.type);
            }
            at += head.length;
        }
    }
    ::lseek(fd, 0, SEEK_SET);
    errno = error;
    return error == 0;
}

int makeFolder(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare)
{
    if (!named(name) || ::mkdirat(at, name, mode) != 0)
        return -1;
    return openMade(
        at, name, O_RDONLY | O_DIRECTORY, S_IFDIR, [](int fd, const struct stat&) { return emptyFolder(fd); }, made,
        spare);
}

int makeFifo(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare)
{
    if (!named(name) || ::mkfifoat(at, name, mode) != 0)
        return -1;
    return openMade(
        at, name, O_PATH, S_IFIFO, [](int, const struct stat& st) { return st.st_nlink == 1; }, made, spare);
}

int createFile(int at, const char* name, mode_t mode, struct stat* made, const Spare& spare)
{
    if (!named(name))
        return -1;
    // Wanting a descriptor, the open fails before it makes anything: it is tried again as it stands.
    int fd;
    while ((fd = ::openat(at, name, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode)) < 0 &&
           allDescriptorsTaken(errno) && spare && spare()) {
    }
    if (fd < 0)
        return -1;
    if (::fstat(fd, made) != 0) {
        const int error = errno;
        ::close(fd);
        errno = error;
        return -1;
    }
    return fd;
}

int makeLink(int at, const char* name, const char* target, struct stat* made, const Spare& spare)
{
    if (!named(name) || ::symlinkat(target, at, name) != 0)
        return -1;
    const int fd = openMade(
        at, name, O_PATH, S_IFLNK, [](int, const struct stat& st) { return st.st_nlink == 1; }, made, spare);
    if (fd < 0)
        return -1;
    // The link the process made leads where it was made to lead.
    const std::size_t length = std::strlen(target);
    std::vector<char> now(length + 2);
    if (::readlinkat(fd, "", now.data(), now.size()) != ssize_t(length) ||
        std::memcmp(now.data(), target, length) != 0) {
        ::close(fd);
        errno = ESTALE;
        return -1;
    }
    return fd;
}

Attributes Attributes::of(const struct stat& st)
{
    Attributes a;
    a.uid = st.st_uid;
    a.gid = st.st_gid;
    a.mode = st.st_mode & 07777;
    a.atime = st.st_atim;
    a.mtime = st.st_mtim;
    return a;
}

int setAttributes(int fd, const Attributes& like)
{
    giveOwner(fd, like);
    // An O_PATH descriptor (a FIFO, which is never opened itself) takes its mode and times through its magic link.
    bool byPath = false;
    if (::fchmod(fd, like.mode) != 0) {
        if (errno != EBADF)
            return errno;
        byPath = true;
        if (::chmod(viaDescriptor(fd).c_str(), like.mode) != 0)
            return errno;
    }
    const struct timespec times[2] = {like.atime, like.mtime};
    const int timed = byPath ? ::utimensat(AT_FDCWD, viaDescriptor(fd).c_str(), times, 0) : ::futimens(fd, times);
    return timed == 0 ? 0 : errno;
}

int setLinkAttributes(int fd, const Attributes& like)
{
    giveOwner(fd, like);
    const struct timespec times[2] = {like.atime, like.mtime};
    if (::utimensat(fd, "", times, AT_EMPTY_PATH) == 0)
        return 0;
    if (errno != EINVAL)
        return errno;
    // A system that takes no empty name here: the descriptor's magic link leads to the link itself, not beyond it.
    return ::utimensat(AT_FDCWD, viaDescriptor(fd).c_str(), times, 0) == 0 ? 0 : errno;
}

int copyExtendedAttributes(int from, int to, InheritedLists inherited)
{
    std::vector<char> names(1024);
    ssize_t listed;
    while ((listed = ::flistxattr(from, names.data(), names.size())) < 0 && errno == ERANGE) {
        const ssize_t wanted = ::flistxattr(from, nullptr, 0);
        if (wanted < 0)
            break;
        names.resize(std::size_t(wanted) + 1);
    }
    if (listed < 0)
        return noAttributesHere(errno) ? 0 : errno;
    std::vector<char> value(256);
    int first = 0;
    for (const char* name = names.data(); name < names.data() + listed; name += std::strlen(name) + 1) {
        if (!kept(name))
            continue;
        ssize_t got;
        while ((got = ::fgetxattr(from, name, value.data(), value.size())) < 0 && errno == ERANGE) {
            const ssize_t wanted = ::fgetxattr(from, name, nullptr, 0);
            if (wanted < 0)
                break;
            value.resize(std::size_t(wanted) + 1);
        }
        if (got < 0) {
            if (errno != ENODATA && first == 0)
                first = errno; // gone since it was listed is no failure
            continue;
        }
        if (::fsetxattr(to, name, value.data(), std::size_t(got), 0) != 0 && first == 0)
            first = errno;
    }
    if (inherited == InheritedLists::Kept)
        return noAttributesHere(first) ? 0 : first;
    // A list the source has not, inherited from the folder the copy was made in, goes.
    const auto has = [](const char* list, const char* all, ssize_t size) {
        for (const char* name = all; name < all + size; name += std::strlen(name) + 1) {
            if (std::strcmp(name, list) == 0)
                return true;
        }
        return false;
    };
    char made[256];
    const ssize_t madeSize = ::flistxattr(to, made, sizeof made);
    for (const char* list : {kAccessList, kDefaultList}) {
        if (list == kDefaultList && inherited == InheritedLists::AccessDropped)
            continue;
        const bool there = madeSize < 0 ? errno == ERANGE : has(list, made, madeSize);
        if (there && !has(list, names.data(), listed) && ::fremovexattr(to, list) != 0 && errno != ENODATA &&
            first == 0)
            first = errno;
    }
    return noAttributesHere(first) ? 0 : first;
}

std::int64_t copyData(int in, int out, std::int64_t max, bool holes)
{
    const off_t pos = holes ? ::lseek(in, 0, SEEK_CUR) : -1;
    off_t data = 0, end = 0;
    if (pos >= 0 && dataExtent(in, pos, &data, &end)) {
        if (data > pos) {
            // A hole: both files move past it, and out's size reaches its end without a byte written.
            const off_t to = pos + off_t(std::min<std::int64_t>(max, data - pos));
            if (::ftruncate(out, to) != 0 || ::lseek(out, to, SEEK_SET) < 0 || ::lseek(in, to, SEEK_SET) < 0)
                return -errno;
            return to - pos;
        }
        if (end > pos)
            max = std::min<std::int64_t>(max, end - pos);
    }
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, std::size_t(max), 0);
    if (n >= 0)
        return n;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
        return copyByReadWrite(in, out, max);
    return -errno;
}

} // namespace rootwalk
