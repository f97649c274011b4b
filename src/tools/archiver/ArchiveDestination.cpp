#include "tools/archiver/ArchiveDestination.h"

#include "kit/FileName.h"

#include <QList>

#include <algorithm>
#include <cerrno>
#include <vector>

#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

namespace archivertool {

namespace {

// A folder whose entries only root and this process's user can have put there: theirs, writable by no group and
// nobody else. A link in it is theirs, and may be followed.
bool unchangeable(const struct stat& st)
{
    return S_ISDIR(st.st_mode) && (st.st_uid == 0 || st.st_uid == ::geteuid()) && (st.st_mode & 022) == 0;
}

QList<QByteArray> components(const QByteArray& path)
{
    QList<QByteArray> parts;
    for (const QByteArray& part : path.split('/')) {
        if (!part.isEmpty() && part != ".")
            parts.append(part);
    }
    return parts;
}

// The walk of DestinationFolder::open(): the folders walked so far stay open, the last one is where the next
// component is looked up; -1 with errno set, ELOOP for a link that a user could have put on the way.
int walkTo(const QByteArray& path, struct stat* reached)
{
    std::vector<int> walked;
    std::vector<bool> trustedAt;
    const auto closeAll = [&] {
        for (const int fd : walked)
            ::close(fd);
        walked.clear();
        trustedAt.clear();
    };
    const auto fail = [&](int error) {
        closeAll();
        errno = error;
        return -1;
    };
    const auto startAtRoot = [&] {
        closeAll();
        const int fd = ::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        struct stat st;
        if (fd < 0 || ::fstat(fd, &st) != 0) {
            const int error = errno;
            if (fd >= 0)
                ::close(fd);
            errno = error;
            return false;
        }
        walked.push_back(fd);
        trustedAt.push_back(unchangeable(st));
        return true;
    };
    if (!startAtRoot())
        return -1;
    QList<QByteArray> pending = components(path);
    std::reverse(pending.begin(), pending.end()); // taken from the back
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeLast();
        const bool trusted = trustedAt.back();
        if (part == "..") {
            // Only where no user could have moved a folder does ".." lead where the path says.
            if (!trusted)
                return fail(ELOOP);
            if (walked.size() > 1) {
                ::close(walked.back());
                walked.pop_back();
                trustedAt.pop_back();
            }
            continue;
        }
        struct stat st;
        if (::fstatat(walked.back(), part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return fail(errno);
        if (S_ISLNK(st.st_mode)) {
            if (!trusted || ++links > 40)
                return fail(ELOOP);
            QByteArray target(PATH_MAX, '\0');
            const ssize_t got = ::readlinkat(walked.back(), part.constData(), target.data(), size_t(target.size()));
            if (got <= 0 || got >= target.size())
                return fail(got < 0 ? errno : ENAMETOOLONG);
            target.truncate(got);
            const QList<QByteArray> through = components(target);
            for (auto it = through.rbegin(); it != through.rend(); ++it)
                pending.append(*it);
            if (target.startsWith('/') && !startAtRoot())
                return -1;
            continue;
        }
        const int next = ::openat(walked.back(), part.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        struct stat now;
        if (next < 0)
            return fail(errno);
        if (::fstat(next, &now) != 0 || now.st_dev != st.st_dev || now.st_ino != st.st_ino) {
            ::close(next);
            return fail(ESTALE);
        }
        walked.push_back(next);
        trustedAt.push_back(trusted && unchangeable(now));
    }
    const int reachedFd = walked.back();
    walked.pop_back();
    closeAll();
    if (::fstat(reachedFd, reached) != 0) {
        const int error = errno;
        ::close(reachedFd);
        errno = error;
        return -1;
    }
    return reachedFd;
}

} // namespace

std::shared_ptr<const DestinationFolder> DestinationFolder::open(const QString& path, QString* problem)
{
    const QByteArray bytes = kit::encodeFileName(path);
    if (!bytes.startsWith('/')) {
        *problem = QStringLiteral("the destination folder %1 is no absolute path").arg(path);
        return nullptr;
    }
    struct stat st;
    const int fd = walkTo(bytes, &st);
    if (fd < 0) {
        *problem = errno == ELOOP
                       ? QStringLiteral("the destination folder %1 is reached through a link that a user could have "
                                        "put there")
                             .arg(path)
                       : QStringLiteral("the destination folder %1 is not available").arg(path);
        return nullptr;
    }
    return std::shared_ptr<const DestinationFolder>(new DestinationFolder(fd, path, st.st_dev, st.st_ino));
}

DestinationFolder::~DestinationFolder()
{
    ::close(m_fd);
}

bool DestinationFolder::atItsPath() const
{
    struct stat st;
    const int fd = walkTo(kit::encodeFileName(m_path), &st);
    if (fd < 0)
        return false;
    ::close(fd);
    return st.st_dev == m_device && st.st_ino == m_inode;
}

} // namespace archivertool
