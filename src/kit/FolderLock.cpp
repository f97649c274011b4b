#include "kit/FolderLock.h"

#include "kit/FileName.h"

#include <QDir>
#include <QHash>
#include <QMutex>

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

namespace {

// The folders of saved items this process holds locked: each by its device and inode, the descriptor that holds the
// lock, and how many locks of this process stand on it.
struct FolderInUse
{
    int fd = -1;
    int count = 0;
};

QMutex& inUseMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QPair<quint64, quint64>, FolderInUse>& foldersInUse()
{
    static QHash<QPair<quint64, quint64>, FolderInUse> folders;
    return folders;
}

} // namespace

SavedItemsLock::SavedItemsLock(int folderFd)
{
    struct stat info;
    if (folderFd < 0 || ::fstat(folderFd, &info) != 0)
        return;
    m_device = quint64(info.st_dev);
    m_inode = quint64(info.st_ino);
    const QMutexLocker locker(&inUseMutex());
    FolderInUse& inUse = foldersInUse()[qMakePair(m_device, m_inode)];
    m_counted = true;
    if (inUse.count++ > 0)
        return;
    // A descriptor of its own (the folder's, opened for reading: flock takes no O_PATH descriptor), so that the lock
    // is this object's and goes with it, and no program started meanwhile inherits it.
    inUse.fd = ::openat(folderFd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (inUse.fd < 0)
        return;
    int result;
    do {
        result = ::flock(inUse.fd, LOCK_EX);
    } while (result != 0 && errno == EINTR);
}

SavedItemsLock::~SavedItemsLock()
{
    if (!m_counted)
        return;
    const QMutexLocker locker(&inUseMutex());
    const auto it = foldersInUse().find(qMakePair(m_device, m_inode));
    if (it == foldersInUse().end() || --it->count > 0)
        return;
    if (it->fd >= 0)
        ::close(it->fd); // lets the lock go
    foldersInUse().erase(it);
}

void FolderLock::release()
{
    if (held().fd >= 0)
        ::close(held().fd);
    held() = Held{};
}

} // namespace kit
