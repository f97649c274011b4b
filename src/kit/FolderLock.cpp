#include "kit/FolderLock.h"

#include "kit/FileName.h"

#include <QDir>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

struct Held
{
    QString folder;
    int fd = -1;
};

Held& held()
{
    static Held lock;
    return lock;
}

qint64 holderOf(int fd)
{
    char text[32] = {};
    const ssize_t n = ::pread(fd, text, sizeof text - 1, 0);
    if (n <= 0)
        return 0;
    bool ok = false;
    const qint64 pid = QByteArray(text, int(n)).trimmed().toLongLong(&ok);
    // A holder that could only read the file left an earlier holder's ID in it: an ended process is not named.
    if (!ok || pid <= 0 || pid > qint64(INT_MAX) || (::kill(pid_t(pid), 0) != 0 && errno == ESRCH))
        return 0;
    return pid;
}

QString notAFile()
{
    return QStringLiteral("Not a regular file");
}

} // namespace

QString FolderLock::lockFile(const QString& folder)
{
    return QDir(folder).filePath(QStringLiteral(".Kavrelund.lock"));
}

bool FolderLock::acquire(const QString& folder, qint64* holder, QString* reason)
{
    const QString key = QDir::cleanPath(QDir(folder).absolutePath());
    if (held().fd >= 0 && held().folder == key)
        return true;
    release();
    // No O_TRUNC: the file of a running holder keeps its process ID until this copy holds the lock. O_NONBLOCK and
    // O_NOFOLLOW: whatever another account put at the name (a FIFO, a device, a link) is opened without waiting, or
    // not at all, and then turned away below.
    const QByteArray path = encodeFileName(lockFile(key));
    constexpr int flags = O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
    int fd = ::open(path.constData(), O_RDWR | O_CREAT | flags, 0644);
    // flock() takes a descriptor opened for reading alike: a lock file this account may not write still locks.
    if (fd < 0 && (errno == EACCES || errno == EPERM || errno == EROFS))
        fd = ::open(path.constData(), O_RDONLY | flags);
    if (fd < 0) {
        if (reason)
            *reason = errno == ELOOP ? notAFile() : QString::fromLocal8Bit(std::strerror(errno));
        return false;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        if (reason)
            *reason = notAFile();
        return false;
    }
    int result;
    do {
        result = ::flock(fd, LOCK_EX | LOCK_NB);
    } while (result != 0 && errno == EINTR);
    if (result != 0) {
        const bool taken = errno == EWOULDBLOCK;
        if (taken && holder)
            *holder = holderOf(fd);
        ::close(fd);
        return !taken;
    }
    const QByteArray pid = QByteArray::number(qint64(::getpid())) + '\n';
    if (::ftruncate(fd, 0) == 0)
        (void)!::pwrite(fd, pid.constData(), size_t(pid.size()), 0);
    held() = Held{key, fd};
    return true;
}

void FolderLock::release()
{
    if (held().fd >= 0)
        ::close(held().fd);
    held() = Held{};
}

} // namespace kit
