/*
 * Opens a folder by its last name inside a holder that is already open, and keeps the descriptor
 * for the work that follows. atPath opens the holder by path, while in uses the descriptor of the
 * HeldFolder it is called on. Both end in openIn, which makes the folder when asked and judges a
 * link by its owner. A failure comes back as an object with descriptor -1, its path and an errno
 * value, and in passes such a failure on to the folders below.
 */
#include "kit/HeldFolder.h"

#include "kit/FileName.h"

#include <QDir>
#include <QFileInfo>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

bool isAdministratorsLink(uid_t linkOwner, uid_t holderOwner)
{
    // The effective user ID counts here. When user 1000 runs in a folder of user 1001, links made
    // by 0, 1000 and 1001 pass and one made by 1002 does not.
    return linkOwner == 0 || linkOwner == ::geteuid() || linkOwner == holderOwner;
}

QString refusedLinkExplanation(const QString& path, uid_t owner)
{
    return QStringLiteral("“") + shownFileName(path) +
           QStringLiteral("” is a link that another account (user ID %1) made. Kavrelund uses a link there only when "
                          "root, the account running it or the owner of the folder that holds it made it.")
               .arg(owner);
}

HeldFolder::~HeldFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

// The members have their defaults by now, so the assignment finds m_fd at -1 and closes nothing.
HeldFolder::HeldFolder(HeldFolder&& other) noexcept
{
    *this = std::move(other);
}

HeldFolder& HeldFolder::operator=(HeldFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = other.m_fd;
        m_path = std::move(other.m_path);
        m_error = other.m_error;
        m_refused = other.m_refused;
        m_refusedOwner = other.m_refusedOwner;
        m_refusedPath = std::move(other.m_refusedPath);
        // Without this both objects would close the same number, the second time perhaps a
        // descriptor opened since.
        other.m_fd = -1;
    }
    return *this;
}

HeldFolder HeldFolder::atPath(const QString& path, bool create)
{
    // Cleaning drops a trailing slash, so "/a/b/" splits into "/a" and "b". The root has no last
    // name and ends as EINVAL in openIn.
    const QFileInfo info(QDir::cleanPath(QFileInfo(path).absoluteFilePath()));
    const int holder = ::open(encodeFileName(info.absolutePath()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (holder < 0) {
        HeldFolder folder;
        folder.m_path = path;
        folder.m_error = errno;
        return folder;
    }
    HeldFolder folder = openIn(holder, path, encodeFileName(info.fileName()), create);
    ::close(holder);
    return folder;
}

HeldFolder HeldFolder::in(const QString& name, bool create) const
{
    const QString path = m_path + QLatin1Char('/') + name;
    if (m_fd < 0) {
        // The refused path is copied apart from the path, so that a folder two levels down still
        // names the link above it. EBADF serves a holder that has no error of its own.
        HeldFolder folder;
        folder.m_path = path;
        folder.m_error = m_error ? m_error : EBADF;
        folder.m_refused = m_refused;
        folder.m_refusedOwner = m_refusedOwner;
        folder.m_refusedPath = m_refusedPath;
        return folder;
    }
    return openIn(m_fd, path, encodeFileName(name), create);
}

HeldFolder HeldFolder::openIn(int holderFd, const QString& path, const QByteArray& name, bool create)
{
    HeldFolder folder;
    folder.m_path = path;
    // Such a name could lead out of the holder, and a zero byte would cut it short in the system
    // call.
    if (name.isEmpty() || name == "." || name == ".." || name.contains('/') || name.contains('\0')) {
        folder.m_error = EINVAL;
        return folder;
    }
    // The second round opens what the first one made. EEXIST counts as made, since another process
    // may have been quicker.
    for (int attempt = 0; attempt < 2; ++attempt) {
        folder.m_fd = ::openat(holderFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (folder.m_fd >= 0)
            return folder;
        folder.m_error = errno;
        if (folder.m_error == ENOENT && create && attempt == 0) {
            if (::mkdirat(holderFd, name.constData(), 0777) == 0 || errno == EEXIST)
                continue;
            folder.m_error = errno;
            return folder;
        }
        break;
    }
    // A link can fail with either of these errors and a plain file with ENOTDIR, so both need the
    // closer look.
    if (folder.m_error != ELOOP && folder.m_error != ENOTDIR)
        return folder;
    // A link, or something that is no folder. The link itself is held while it is judged and read, so that the
    // target followed is the one of the link judged, whatever is put at its name meanwhile.
    const int link = ::openat(holderFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat linkInfo;
    struct stat holderInfo;
    if (link < 0 || ::fstat(link, &linkInfo) != 0 || !S_ISLNK(linkInfo.st_mode) ||
        ::fstat(holderFd, &holderInfo) != 0) {
        folder.m_error = link < 0 ? errno : ENOTDIR;
        if (link >= 0)
            ::close(link);
        return folder;
    }
    if (!isAdministratorsLink(linkInfo.st_uid, holderInfo.st_uid)) {
        ::close(link);
        folder.m_error = EPERM;
        folder.m_refused = true;
        folder.m_refusedOwner = linkInfo.st_uid;
        folder.m_refusedPath = path;
        return folder;
    }
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(link, "", target.data(), size_t(target.size()));
    // errno is taken before close, which may change it.
    folder.m_error = n < 0 ? errno : 0;
    ::close(link);
    if (n < 0)
        return folder;
    // readlinkat writes no terminator; after the cut, QByteArray's own stands right behind the
    // target.
    target.truncate(n);
    // The administrator's link names the folder to use; a relative one is read from the link's own folder.
    folder.m_fd = ::openat(holderFd, target.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    folder.m_error = folder.m_fd < 0 ? errno : 0;
    return folder;
}

QString HeldFolder::refusalExplanation() const
{
    return m_refused ? refusedLinkExplanation(m_refusedPath, m_refusedOwner) : QString();
}

QString HeldFolder::reason() const
{
    // The refusal goes first because its errno is only EPERM, whose text names neither link nor
    // owner.
    if (m_refused)
        return refusalExplanation();
    return m_error ? QString::fromLocal8Bit(std::strerror(m_error)) : QString();
}

} // namespace kit
