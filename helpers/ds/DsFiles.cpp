/*
 * Reads files whole and creates private files and folders through POSIX calls, taking the error
 * text from errno. What is opened is judged by its descriptor, and what is created is left to the
 * kernel to refuse if the name is taken. createFolderWith has makePrivatePath make the parents,
 * lets the caller fill a staging folder, and then renames it into place or, where that rename is
 * not supported, moves its files one by one.
 */
#include "ds/DsFiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace ds {

namespace {

QString systemError(int code)
{
    return QString::fromLocal8Bit(std::strerror(code));
}

QString absoluteClean(const QString& path)
{
    return QDir::cleanPath(QDir::current().absoluteFilePath(path));
}

// Closes its descriptor on every way out of a function; a negative one, from a failed open, is
// left alone. It cannot be copied, since two owners would close the same number twice.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int fd() const { return m_fd; }

private:
    int m_fd;
};

// Moves the files of a staging folder into a folder made for them, where the file system cannot put a whole
// folder in place without replacing one that appeared meanwhile.
NewFolder moveIntoNewFolder(const QString& staging, const QString& target, QString* error)
{
    // mkdir fails when the name is taken, so it settles a race by itself: a folder that appeared
    // meanwhile is reported as Exists and nothing is moved into it.
    const QByteArray name = QFile::encodeName(target);
    if (::mkdir(name.constData(), 0700) != 0) {
        const int e = errno;
        if (e == EEXIST)
            return NewFolder::Exists;
        *error = systemError(e);
        return NewFolder::Failed;
    }
    const QDir from(staging);
    // Only files are moved, hidden ones included; a subfolder would stay behind in the staging
    // folder.
    for (const QString& file : from.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        if (::rename(QFile::encodeName(from.filePath(file)).constData(),
                     QFile::encodeName(target + u'/' + file).constData()) != 0) {
            *error = systemError(errno);
            return NewFolder::Failed;
        }
    }
    return NewFolder::Created;
}

} // namespace

ReadStatus readRegularFile(const QString& path, qint64 limit, QByteArray* bytes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_NONBLOCK keeps the open from waiting for a pipe's writer, and O_NOCTTY keeps a terminal
    // from becoming the controlling one. The type and size are then asked of this descriptor, so
    // they belong to the file that is read even if the name is given to another meanwhile.
    const Descriptor file(::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
    if (file.fd() < 0) {
        const int e = errno;
        *error = systemError(e);
        return e == ENOENT || e == ENOTDIR ? ReadStatus::Missing : ReadStatus::CannotOpen;
    }
    struct stat info = {};
    if (::fstat(file.fd(), &info) != 0) {
        *error = systemError(errno);
        return ReadStatus::ReadFailed;
    }
    if (S_ISDIR(info.st_mode)) {
        *error = QStringLiteral("it is a folder, not a file");
        return ReadStatus::NotRegular;
    }
    if (!S_ISREG(info.st_mode)) {
        *error = QStringLiteral("it is not a regular file but a device, a pipe or a socket");
        return ReadStatus::NotRegular;
    }
    const auto tooLarge = [&](qint64 size) {
        *error =
            QStringLiteral("it holds %1, more than the %2 this directory reads").arg(sizeText(size), sizeText(limit));
        return ReadStatus::TooLarge;
    };
    if (limit >= 0 && info.st_size > limit)
        return tooLarge(info.st_size);

    // An unchanged file fills this buffer exactly. Seeing its end still takes a read that returns
    // 0, for which the loop grows the buffer by a step; the truncate below takes the surplus off.
    QByteArray out(qsizetype(info.st_size), Qt::Uninitialized);
    qsizetype total = 0;
    for (;;) {
        if (total == out.size()) {
            // The file grew after it was measured: read on in steps, as far as the limit.
            constexpr qsizetype Step = 1 << 20;
            // A total equal to the limit is let through, since only the next read shows whether
            // the file ends there. With a limit of 10, a file grown from 10 to 12 bytes brings
            // total to 12, and the check after the loop refuses it.
            if (limit >= 0 && total > limit)
                return tooLarge(total);
            out.resize(total + Step);
        }
        const ssize_t n = ::read(file.fd(), out.data() + total, size_t(out.size() - total));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = systemError(errno);
            return ReadStatus::ReadFailed;
        }
        if (n == 0)
            break;
        total += n;
    }
    if (limit >= 0 && total > limit)
        return tooLarge(total);
    out.truncate(total);
    *bytes = std::move(out);
    return ReadStatus::Read;
}

// Tenths are cut off, not rounded: 1600000 bytes give 15 tenths, "1.5 MB", and 1 << 30 bytes give
// 10240 tenths, "1024 MB".
QString sizeText(qint64 bytes)
{
    constexpr qint64 Megabyte = 1 << 20;
    if (bytes < Megabyte)
        return QStringLiteral("%1 bytes").arg(bytes);
    const qint64 tenths = bytes * 10 / Megabyte;
    return tenths % 10 == 0 ? QStringLiteral("%1 MB").arg(tenths / 10)
                            : QStringLiteral("%1.%2 MB").arg(tenths / 10).arg(tenths % 10);
}

bool makePrivatePath(const QString& path, QString* error)
{
    const QString target = absoluteClean(path);
    // The search starts behind the leading slash, so "/a/b" makes "/a" and then "/a/b". For "/"
    // alone no slash is found and the size test below skips the mkdir.
    qsizetype from = 1;
    for (;;) {
        const qsizetype slash = target.indexOf(u'/', from);
        const QString part = slash < 0 ? target : target.left(slash);
        const QByteArray name = QFile::encodeName(part);
        if (part.size() > 1 && ::mkdir(name.constData(), 0700) != 0) {
            const int e = errno;
            struct stat info = {};
            if (e != EEXIST) {
                *error = QStringLiteral("one of its folders cannot be created: %1").arg(systemError(e));
                return false;
            }
            // mkdir reports EEXIST for a file as well, so the kind is checked here. stat follows
            // links, so a link to a folder passes.
            if (::stat(name.constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
                *error = QStringLiteral("a part of its path is not a folder");
                return false;
            }
        }
        if (slash < 0)
            return true;
        from = slash + 1;
    }
}

NewFolder createFolderWith(const QString& folder,
                           const std::function<bool(const QString& staging, QString* error)>& fill, QString* error)
{
    const QString target = absoluteClean(folder);
    const QByteArray targetName = QFile::encodeName(target);
    struct stat info = {};
    // lstat does not follow a link, so even a dangling one counts as taken. This check only saves
    // work; the rename below decides again.
    if (::lstat(targetName.constData(), &info) == 0)
        return NewFolder::Exists;
    const QFileInfo where(target);
    if (!makePrivatePath(where.path(), error))
        return NewFolder::Failed;
    // For "/data/node" the template is "/data/.node.new-XXXXXX". It lies in the same parent
    // because a rename cannot cross file systems; mkdtemp replaces the X's and makes the folder
    // with mode 0700.
    QByteArray staging = QFile::encodeName(where.path() + QStringLiteral("/.") + where.fileName()) + ".new-XXXXXX";
    if (!::mkdtemp(staging.data())) {
        *error = QStringLiteral("no folder can be created beside it: %1").arg(systemError(errno));
        return NewFolder::Failed;
    }
    const QString stagingPath = QFile::decodeName(staging);
    NewFolder outcome = NewFolder::Failed;
    if (fill(stagingPath, error)) {
        // A plain rename would replace an empty folder made since the check above; this flag makes
        // it fail instead. EINVAL and ENOSYS mean that the file system or kernel does not offer
        // the flag, so the files are moved singly.
        if (::renameat2(AT_FDCWD, staging.constData(), AT_FDCWD, targetName.constData(), RENAME_NOREPLACE) == 0)
            return NewFolder::Created;
        const int e = errno;
        if (e == EINVAL || e == ENOSYS)
            outcome = moveIntoNewFolder(stagingPath, target, error);
        else if (e == EEXIST || e == ENOTEMPTY)
            outcome = NewFolder::Exists;
        else
            *error = systemError(e);
    }
    QDir(stagingPath).removeRecursively();
    return outcome;
}

bool writePrivateFile(const QString& path, const QByteArray& bytes, QString* error)
{
    const QByteArray name = QFile::encodeName(path);
    // O_EXCL refuses a name that exists, be it only a link, and the mode applies from the moment
    // of creation, so the file is at no time open to others.
    const Descriptor file(::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600));
    if (file.fd() < 0) {
        *error = systemError(errno);
        return false;
    }
    qsizetype written = 0;
    while (written < bytes.size()) {
        const ssize_t n = ::write(file.fd(), bytes.constData() + written, size_t(bytes.size() - written));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = systemError(errno);
            return false;
        }
        written += n;
    }
    // A write may be accepted into the cache and fail only on its way to the disk, so success is
    // reported only after fsync.
    if (::fsync(file.fd()) != 0) {
        *error = systemError(errno);
        return false;
    }
    return true;
}

} // namespace ds
