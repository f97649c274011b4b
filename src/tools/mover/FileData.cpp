#include "tools/mover/FileSystem.h"

#include "kit/FileName.h"
#include "rootwalk/Steps.h"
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

// The steps of the system's file system that move data: copying a file's bytes (its holes kept, by the shared
// step), comparing two files, and moving an entry to the trash.
namespace movertool {

namespace {

// Reads the two open files through and says in *same whether they hold the same bytes; closes both.
int compareOpen(int fa, int fb, bool* same)
{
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

int openToRead(int dir, const QByteArray& name)
{
    return ::openat(dir, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
}

} // namespace

std::int64_t FileSystem::copyData(int in, int out, std::int64_t max, bool holes)
{
    return rootwalk::copyData(in, out, max, holes);
}

int FileSystem::compareFilesIn(int dirA, const Path& a, int dirB, const Path& b, bool* same)
{
    *same = false;
    const auto openSparing = [this](int dir, const QByteArray& name) {
        int fd;
        while ((fd = openToRead(dir, name)) < 0 && (errno == EMFILE || errno == ENFILE) && m_spare && m_spare()) {
        }
        return fd;
    };
    const int fa = openSparing(dirA, baseName(a));
    if (fa < 0)
        return errno;
    const int fb = openSparing(dirB, baseName(b));
    if (fb < 0) {
        const int e = errno;
        ::close(fa);
        return e;
    }
    return compareOpen(fa, fb, same);
}

int FileSystem::compareFiles(const Path& a, const Path& b, bool* same)
{
    *same = false;
    int fa = -1, fb = -1;
    {
        const HeldParent pa(tree(), a);
        if (pa.fd < 0)
            return pa.error;
        fa = openToRead(pa.fd, pa.name);
        if (fa < 0)
            return errno;
    }
    {
        const HeldParent pb(tree(), b);
        fb = pb.fd < 0 ? -1 : openToRead(pb.fd, pb.name);
        if (fb < 0) {
            const int e = pb.fd < 0 ? pb.error : errno;
            ::close(fa);
            return e;
        }
    }
    return compareOpen(fa, fb, same);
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
