#include "tools/mover/FileSystem.h"

#include "kit/FileName.h"
#include "kit/Shell.h"

#include <QDir>
#include <QFile>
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

// The names of an open folder in byte order; the descriptor is closed.
QList<QByteArray> namesOf(int dirFd, int* error)
{
    QList<QByteArray> names;
    DIR* dir = ::fdopendir(dirFd);
    if (!dir) {
        *error = errno;
        ::close(dirFd);
        return names;
    }
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        const char* n = entry->d_name;
        if (!(n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))))
            names.append(QByteArray(n));
    }
    *error = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

// Removes the entry name of the open folder dirFd and everything inside it. The walk goes through descriptors
// opened with O_NOFOLLOW, so a link, even one put in place of a folder while the walk runs, is only unlinked.
void removeAt(int dirFd, const QByteArray& name, int* firstError)
{
    auto note = [firstError](int e) {
        if (*firstError == 0)
            *firstError = e;
    };
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
        return note(errno);
    if (S_ISDIR(st.st_mode)) {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0)
            return note(errno);
        int error = 0;
        const int listFd = ::dup(fd);
        for (const QByteArray& entry : listFd < 0 ? QList<QByteArray>() : namesOf(listFd, &error))
            removeAt(fd, entry, firstError);
        if (error || listFd < 0)
            note(listFd < 0 ? errno : error);
        ::close(fd);
    }
    if (::unlinkat(dirFd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        note(errno);
}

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

FileSystem::~FileSystem() = default;

FileSystem& FileSystem::real()
{
    static FileSystem fs;
    return fs;
}

Entry FileSystem::stat(const Path& path)
{
    struct stat st;
    if (path.isEmpty() || ::lstat(path.constData(), &st) != 0) {
        Entry none;
        none.error = path.isEmpty() ? ENOENT : errno;
        return none;
    }
    return entryOf(st);
}

QList<QByteArray> FileSystem::list(const Path& folder, int* error)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        *error = errno;
        return {};
    }
    return namesOf(fd, error);
}

bool FileSystem::writable(const Path& folder)
{
    return ::access(folder.constData(), W_OK | X_OK) == 0;
}

int FileSystem::makeFolder(const Path& path, std::uint32_t mode)
{
    return ::mkdir(path.constData(), mode) == 0 ? 0 : errno;
}

int FileSystem::openSource(const Path& path, int* fd)
{
    *fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    return *fd < 0 ? errno : 0;
}

int FileSystem::createTarget(const Path& path, int* fd)
{
    *fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    return *fd < 0 ? errno : 0;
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
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), link.data(), size_t(link.size()));
    if (n < 0)
        return errno;
    *target = link.left(n);
    return 0;
}

int FileSystem::makeLink(const QByteArray& target, const Path& path)
{
    return ::symlink(target.constData(), path.constData()) == 0 ? 0 : errno;
}

int FileSystem::makeFifo(const Path& path, std::uint32_t mode)
{
    return ::mkfifo(path.constData(), mode_t(mode)) == 0 ? 0 : errno;
}

int FileSystem::rename(const Path& from, const Path& to)
{
    if (::renameat2(AT_FDCWD, from.constData(), AT_FDCWD, to.constData(), RENAME_NOREPLACE) == 0)
        return 0;
    if (errno != EINVAL && errno != ENOSYS)
        return errno;
    // A file system without the no-replace rename: look first.
    struct stat st;
    if (::lstat(to.constData(), &st) == 0)
        return EEXIST;
    return ::rename(from.constData(), to.constData()) == 0 ? 0 : errno;
}

int FileSystem::exchange(const Path& a, const Path& b)
{
    if (::renameat2(AT_FDCWD, a.constData(), AT_FDCWD, b.constData(), RENAME_EXCHANGE) == 0)
        return 0;
    return errno == ENOSYS ? EINVAL : errno;
}

int FileSystem::removeTree(const Path& path)
{
    const int parentFd = ::open(parentPath(path).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return errno;
    int error = 0;
    removeAt(parentFd, baseName(path), &error);
    ::close(parentFd);
    return error;
}

int FileSystem::setFolderAttributes(const Path& path, const Entry& like)
{
    if (::lchown(path.constData(), like.uid, like.gid) != 0)
        ::lchown(path.constData(), uid_t(-1), like.gid);
    if (::chmod(path.constData(), like.mode) != 0)
        return errno;
    struct timespec times[2];
    timesOf(like, times);
    return ::utimensat(AT_FDCWD, path.constData(), times, AT_SYMLINK_NOFOLLOW) == 0 ? 0 : errno;
}

int FileSystem::sync(const Path& path)
{
    const int fd = ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::syncfs(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int FileSystem::syncFolder(const Path& folder)
{
    const int fd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0)
        return errno;
    const int result = ::fsync(fd) == 0 ? 0 : errno;
    ::close(fd);
    return result;
}

int FileSystem::compareFiles(const Path& a, const Path& b, bool* same)
{
    *same = false;
    const int fa = ::open(a.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fa < 0)
        return errno;
    const int fb = ::open(b.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fb < 0) {
        const int e = errno;
        ::close(fa);
        return e;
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
    // The trash lies in the data folder, which Qt expects to exist.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    return QFile::moveToTrash(kit::decodeFileName(path)) ? 0 : EIO;
}

} // namespace movertool
