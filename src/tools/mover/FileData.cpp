#include "tools/mover/FileSystem.h"

#include "kit/FileName.h"
#include "tools/mover/SafeTree.h"

#include <QDateTime>
#include <QDir>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The steps of the system's file system that move data: copying a file's bytes (its holes kept), comparing two files,
// and moving an entry to the trash.
namespace movertool {

namespace {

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

int FileSystem::compareFiles(const Path& a, const Path& b, bool* same)
{
    *same = false;
    int fa = -1, fb = -1;
    {
        const HeldParent pa(tree(), a);
        if (pa.fd < 0)
            return pa.error;
        fa = ::openat(pa.fd, pa.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fa < 0)
            return errno;
    }
    {
        const HeldParent pb(tree(), b);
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
int FileSystem::trash(const Path& path)
{
    const HeldParent parent(tree(), path);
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
