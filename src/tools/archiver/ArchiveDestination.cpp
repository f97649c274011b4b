#include "tools/archiver/ArchiveDestination.h"

#include "kit/FileName.h"
#include "rootwalk/Steps.h"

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

// The walk of DestinationFolder::open(), by the steps every root tool shares: the folders walked so far stay open,
// the last one is where the next component is looked up, each entered without following a link and checked to be
// the folder looked at. -1 with errno set, ELOOP for a link that a user could have put on the way.
int walkTo(const QByteArray& path, struct stat* reached)
{
    struct Walked
    {
        rootwalk::Fd fd;
        bool trusted = false; // nobody but root and this process's user can change what it holds
    };
    std::vector<Walked> walked;
    const auto startAtRoot = [&] {
        walked.clear();
        rootwalk::Fd root(::open("/", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        struct stat st;
        if (!root.valid() || ::fstat(root.get(), &st) != 0)
            return false;
        walked.push_back({std::move(root), unchangeable(st)});
        return true;
    };
    if (!startAtRoot())
        return -1;
    QList<QByteArray> pending = components(path);
    std::reverse(pending.begin(), pending.end()); // taken from the back
    int links = 0;
    while (!pending.isEmpty()) {
        const QByteArray part = pending.takeLast();
        const int at = walked.back().fd.get();
        const bool trusted = walked.back().trusted;
        if (part == "..") {
            // Only where no user could have moved a folder does ".." lead where the path says.
            if (!trusted) {
                errno = ELOOP;
                return -1;
            }
            if (walked.size() > 1)
                walked.pop_back();
            continue;
        }
        struct stat st;
        if (::fstatat(at, part.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0)
            return -1;
        if (S_ISLNK(st.st_mode)) {
            if (!trusted || ++links > 40) {
                errno = ELOOP;
                return -1;
            }
            QByteArray target(PATH_MAX, '\0');
            const ssize_t got = ::readlinkat(at, part.constData(), target.data(), size_t(target.size()));
            if (got <= 0 || got >= target.size()) {
                errno = got < 0 ? errno : ENAMETOOLONG;
                return -1;
            }
            target.truncate(got);
            const QList<QByteArray> through = components(target);
            for (auto it = through.rbegin(); it != through.rend(); ++it)
                pending.append(*it);
            if (target.startsWith('/') && !startAtRoot())
                return -1;
            continue;
        }
        rootwalk::Fd next(rootwalk::openChecked(at, part.constData(), st));
        struct stat now;
        if (!next.valid() || ::fstat(next.get(), &now) != 0)
            return -1;
        walked.push_back({std::move(next), trusted && unchangeable(now)});
    }
    if (::fstat(walked.back().fd.get(), reached) != 0)
        return -1;
    return walked.back().fd.release();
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
