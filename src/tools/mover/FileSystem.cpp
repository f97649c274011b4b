#include "tools/mover/FileSystem.h"

#include "kit/FileName.h"
#include "kit/Shell.h"
#include "tools/mover/SafeTree.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <vector>

#include <dirent.h>
#include <signal.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace movertool {

namespace {

Entry entryOf(const struct stat& st)
{
    Entry e;
    if (S_ISREG(st.st_mode))
        e.kind = Entry::File;
    else if (S_ISDIR(st.st_mode))
        e.kind = Entry::Folder;
    else if (S_ISLNK(st.st_mode))
        e.kind = Entry::Link;
    else
        e.kind = Entry::Other;
    if (S_ISFIFO(st.st_mode))
        e.special = Entry::Fifo;
    else if (S_ISSOCK(st.st_mode))
        e.special = Entry::Socket;
    else if (S_ISCHR(st.st_mode) || S_ISBLK(st.st_mode))
        e.special = Entry::Device;
    e.size = st.st_size;
    e.mode = st.st_mode & 07777;
    e.uid = st.st_uid;
    e.gid = st.st_gid;
    e.atimeSec = st.st_atim.tv_sec;
    e.atimeNsec = st.st_atim.tv_nsec;
    e.mtimeSec = st.st_mtim.tv_sec;
    e.mtimeNsec = st.st_mtim.tv_nsec;
    e.ctimeSec = st.st_ctim.tv_sec;
    e.ctimeNsec = st.st_ctim.tv_nsec;
    e.device = st.st_dev;
    e.inode = st.st_ino;
    return e;
}

void timesOf(const Entry& like, struct timespec times[2])
{
    times[0].tv_sec = like.atimeSec;
    times[0].tv_nsec = like.atimeNsec;
    times[1].tv_sec = like.mtimeSec;
    times[1].tv_nsec = like.mtimeNsec;
}

// A descriptor of the folder that holds an entry, and the entry's name there, for one step; closed at its end.
struct Parent
{
    int fd = -1;
    QByteArray name;
    int error = 0;
    Parent(SafeTree& tree, const Path& path) { fd = tree.openParent(path, &name, &error); }
    ~Parent()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Parent(const Parent&) = delete;
    Parent& operator=(const Parent&) = delete;
};

// A descriptor of a folder itself, for one step.
struct Folder
{
    int fd = -1;
    int error = 0;
    Folder(SafeTree& tree, const Path& path) { fd = tree.openFolder(path, &error); }
    ~Folder()
    {
        if (fd >= 0)
            ::close(fd);
    }
    Folder(const Folder&) = delete;
    Folder& operator=(const Folder&) = delete;
};

std::int64_t copyByReadWrite(int in, int out, std::int64_t max)
{
    static thread_local std::vector<char> buffer(1 << 20);
    const ssize_t n = ::read(in, buffer.data(), size_t(std::min<std::int64_t>(max, std::int64_t(buffer.size()))));
    if (n <= 0)
        return n < 0 ? -errno : 0;
    for (ssize_t done = 0; done < n;) {
        const ssize_t w = ::write(out, buffer.data() + done, size_t(n - done));
        if (w < 0) {
            if (errno == EINTR)
                continue;
            return -errno;
        }
        done += w;
    }
    return n;
}

} // namespace

QByteArray baseName(const Path& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return path.mid(slash + 1);
}

Path parentPath(const Path& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    return slash <= 0 ? Path("/") : path.left(slash);
}

QString pathText(const Path& path)
{
    return kit::shownFileName(path);
}

FileSystem::FileSystem() : m_tree(std::make_unique<SafeTree>()) {}

FileSystem::~FileSystem() = default;

SafeTree& FileSystem::tree()
{
    return *m_tree;
}

void FileSystem::forgetFolders()
{
    m_tree->reset();
}

QList<Path> FileSystem::swappedFolders() const
{
    return m_tree->swapped();
}

FileSystem& FileSystem::real()
{
    static FileSystem fs;
    return fs;
}

Entry FileSystem::stat(const Path& path)
{
    struct stat st;
    Entry none;
    if (path == "/")
        return ::lstat("/", &st) == 0 ? entryOf(st) : none;
    const Parent parent(tree(), path);
    if (parent.fd < 0) {
        none.error = parent.error;
        return none;
    }
    if (::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        none.error = errno;
        return none;
    }
    return entryOf(st);
}

QList<QByteArray> FileSystem::list(const Path& folder, int* error)
{
    const Folder dir(tree(), folder);
    if (dir.fd < 0) {
        *error = dir.error;
        return {};
    }
    return namesIn(dir.fd, error);
}

bool FileSystem::writable(const Path& folder)
{
    const Folder dir(tree(), folder);
    return dir.fd >= 0 && ::faccessat(dir.fd, ".", W_OK | X_OK, 0) == 0;
}

int FileSystem::makeFolder(const Path& path, std::uint32_t mode)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    if (::mkdirat(parent.fd, parent.name.constData(), mode_t(mode)) != 0)
        return errno;
    // The folder made here is the one later steps must find at its place.
    struct stat st;
    if (::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISDIR(st.st_mode))
        tree().remember(path, std::uint64_t(st.st_dev), std::uint64_t(st.st_ino));
    return 0;
}

int FileSystem::openSource(const Path& path, int* fd)
{
    const Parent parent(tree(), path);
    *fd = parent.fd < 0 ? -1 : ::openat(parent.fd, parent.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return parent.fd < 0 ? parent.error : *fd < 0 ? errno : 0;
}

int FileSystem::createTarget(const Path& path, int* fd)
{
    const Parent parent(tree(), path);
    *fd = parent.fd < 0 ? -1
                        : ::openat(parent.fd, parent.name.constData(),
                                   O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return parent.fd < 0 ? parent.error : *fd < 0 ? errno : 0;
}

namespace {

// Where the data at or after the position of in begins, and where it ends: false where the file system cannot
// tell (then everything counts as data). *data is the file's size when only a hole follows.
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

std::int64_t FileSystem::copyData(int in, int out, std::int64_t max)
{
    const off_t pos = ::lseek(in, 0, SEEK_CUR);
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
    // The kernel copies without bringing the data up here; where it cannot (some file systems, some pairs of
    // devices), the data comes through a buffer.
    const ssize_t n = ::copy_file_range(in, nullptr, out, nullptr, size_t(max), 0);
    if (n >= 0)
        return n;
    if (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP || errno == EBADF)
        return copyByReadWrite(in, out, max);
    return -errno;
}

int FileSystem::finishTarget(int fd, const Entry& like)
{
    // The owner is kept where the process may give files away (an administrator), the group where it belongs to
    // it; anyone else keeps the files it writes.
    if (::fchown(fd, like.uid, like.gid) != 0)
        ::fchown(fd, uid_t(-1), like.gid);
    ::fchmod(fd, like.mode);
    struct timespec times[2];
    timesOf(like, times);
    ::futimens(fd, times);
    return ::close(fd) == 0 ? 0 : errno;
}

void FileSystem::closeSource(int fd)
{
    ::close(fd);
}

int FileSystem::readLink(const Path& path, QByteArray* target)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(parent.fd, parent.name.constData(), link.data(), size_t(link.size()));
    if (n < 0)
        return errno;
    *target = link.left(n);
    return 0;
}

int FileSystem::makeLink(const QByteArray& target, const Path& path)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    return ::symlinkat(target.constData(), parent.fd, parent.name.constData()) == 0 ? 0 : errno;
}

int FileSystem::makeFifo(const Path& path, std::uint32_t mode)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    return ::mkfifoat(parent.fd, parent.name.constData(), mode_t(mode)) == 0 ? 0 : errno;
}

int FileSystem::rename(const Path& from, const Path& to)
{
    const Parent a(tree(), from);
    const Parent b(tree(), to);
    if (a.fd < 0 || b.fd < 0)
        return a.fd < 0 ? a.error : b.error;
    int result = 0;
    if (::renameat2(a.fd, a.name.constData(), b.fd, b.name.constData(), RENAME_NOREPLACE) != 0) {
        result = errno;
        if (result == EINVAL || result == ENOSYS) {
            // A file system without the no-replace rename: look first.
            struct stat st;
            if (::fstatat(b.fd, b.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0)
                return EEXIST;
            result = ::renameat(a.fd, a.name.constData(), b.fd, b.name.constData()) == 0 ? 0 : errno;
        }
    }
    if (result == 0) {
        tree().forget(from);
        tree().forget(to);
    }
    return result;
}

int FileSystem::exchange(const Path& a, const Path& b)
{
    const Parent pa(tree(), a);
    const Parent pb(tree(), b);
    if (pa.fd < 0 || pb.fd < 0)
        return pa.fd < 0 ? pa.error : pb.error;
    if (::renameat2(pa.fd, pa.name.constData(), pb.fd, pb.name.constData(), RENAME_EXCHANGE) != 0)
        return errno == ENOSYS ? EINVAL : errno;
    tree().forget(a);
    tree().forget(b);
    return 0;
}

int FileSystem::removeTree(const Path& path)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    // A folder the run opened that has been swapped for something else is not the run's to remove.
    struct stat st;
    std::uint64_t device = 0, inode = 0;
    if (tree().known(path, &device, &inode) &&
        ::fstatat(parent.fd, parent.name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (!S_ISDIR(st.st_mode) || std::uint64_t(st.st_dev) != device || std::uint64_t(st.st_ino) != inode))
        return tree().swappedFolder(path);
    const int error = removeEntryAt(parent.fd, parent.name);
    tree().forget(path);
    return error;
}

int FileSystem::setFolderAttributes(const Path& path, const Entry& like)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    const char* name = parent.name.constData();
    struct timespec times[2];
    timesOf(like, times);
    struct stat st;
    if (::fstatat(parent.fd, name, &st, AT_SYMLINK_NOFOLLOW) != 0)
        return errno;
    if (!S_ISDIR(st.st_mode)) {
        // A named pipe: changed by its name in the folder, never through a link.
        if (S_ISLNK(st.st_mode))
            return ELOOP;
        if (::fchownat(parent.fd, name, like.uid, like.gid, AT_SYMLINK_NOFOLLOW) != 0)
            ::fchownat(parent.fd, name, uid_t(-1), like.gid, AT_SYMLINK_NOFOLLOW);
        if (::fchmodat(parent.fd, name, like.mode, AT_SYMLINK_NOFOLLOW) != 0)
            return errno;
        return ::utimensat(parent.fd, name, times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
    }
    const Folder dir(tree(), path);
    if (dir.fd < 0)
        return dir.error;
    if (::fchown(dir.fd, like.uid, like.gid) != 0)
        ::fchown(dir.fd, uid_t(-1), like.gid);
    if (::fchmod(dir.fd, like.mode) != 0)
        return errno;
    return ::futimens(dir.fd, times) == 0 ? 0 : errno;
}

int FileSystem::sync(const Path& path)
{
    const Folder dir(tree(), path);
    if (dir.fd < 0)
        return dir.error;
    return ::syncfs(dir.fd) == 0 ? 0 : errno;
}

int FileSystem::syncFolder(const Path& folder)
{
    const Folder dir(tree(), folder);
    if (dir.fd < 0)
        return dir.error;
    return ::fsync(dir.fd) == 0 ? 0 : errno;
}

int FileSystem::compareFiles(const Path& a, const Path& b, bool* same)
{
    *same = false;
    int fa = -1, fb = -1;
    {
        const Parent pa(tree(), a);
        if (pa.fd < 0)
            return pa.error;
        fa = ::openat(pa.fd, pa.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fa < 0)
            return errno;
    }
    {
        const Parent pb(tree(), b);
        fb = pb.fd < 0 ? -1 : ::openat(pb.fd, pb.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fb < 0) {
            const int e = pb.fd < 0 ? pb.error : errno;
            ::close(fa);
            return e;
        }
    }
    static thread_local std::vector<char> left(1 << 20), right(1 << 20);
    // Reads a whole block where the file has it, so that the two reads line up.
    auto fill = [](int fd, std::vector<char>& buffer, ssize_t* got) {
        *got = 0;
        while (*got < ssize_t(buffer.size())) {
            const ssize_t n = ::read(fd, buffer.data() + *got, buffer.size() - size_t(*got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return errno;
            if (n == 0)
                break;
            *got += n;
        }
        return 0;
    };
    int error = 0;
    for (;;) {
        ssize_t na = 0, nb = 0;
        if ((error = fill(fa, left, &na)) != 0 || (error = fill(fb, right, &nb)) != 0)
            break;
        if (na != nb || std::memcmp(left.data(), right.data(), size_t(na)) != 0)
            break;
        if (na == 0) {
            *same = true;
            break;
        }
    }
    ::close(fa);
    ::close(fb);
    return error;
}

bool FileSystem::processRunning(std::int64_t pid)
{
    if (pid <= 0 || pid > std::int64_t(INT_MAX))
        return false;
    return !kit::processEnded(pid);
}

int FileSystem::trash(const Path& path)
{
    const Parent parent(tree(), path);
    if (parent.fd < 0)
        return parent.error;
    // The trash of the user the program runs as, laid out as the desktop's file managers keep it: the entry in
    // "files", and beside it in "info" where it came from and when.
    const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
    QDir().mkpath(trash + "/files");
    QDir().mkpath(trash + "/info");
    struct Own
    {
        int fd;
        ~Own()
        {
            if (fd >= 0)
                ::close(fd);
        }
    };
    const Own files{::open(kit::encodeFileName(trash + "/files").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    const Own info{::open(kit::encodeFileName(trash + "/info").constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)};
    if (files.fd < 0 || info.fd < 0)
        return errno;
    QByteArray name = parent.name;
    int infoFd = -1;
    for (int n = 2; infoFd < 0; ++n) {
        infoFd = ::openat(info.fd, (name + ".trashinfo").constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        if (infoFd < 0 && errno != EEXIST)
            return errno;
        struct stat st;
        if (infoFd >= 0 && ::fstatat(files.fd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
            ::close(infoFd);
            ::unlinkat(info.fd, (name + ".trashinfo").constData(), 0);
            infoFd = -1;
        }
        if (infoFd < 0)
            name = parent.name + '.' + QByteArray::number(n);
    }
    const QByteArray text = "[Trash Info]\nPath=" + path.toPercentEncoding("/") +
                            "\nDeletionDate=" + QDateTime::currentDateTime().toString(Qt::ISODate).toLatin1() + "\n";
    const bool written = ::write(infoFd, text.constData(), size_t(text.size())) == ssize_t(text.size());
    ::close(infoFd);
    if (!written || ::renameat2(parent.fd, parent.name.constData(), files.fd, name.constData(), RENAME_NOREPLACE) != 0) {
        const int e = written ? errno : EIO;
        ::unlinkat(info.fd, (name + ".trashinfo").constData(), 0);
        return e;
    }
    tree().forget(path);
    return 0;
}

} // namespace movertool
