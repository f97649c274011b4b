#include "kit/RunFolder.h"

#include "kit/FileName.h"
#include "kit/LinkedFile.h"

#include <cerrno>
#include <cstdio>
#include <utility>

#include <fcntl.h>
#include <unistd.h>

namespace kit {

namespace {

bool g_anonymousFiles = true;

// A folder is held as a place to make entries in, not opened for reading: one whose entries may be made but not
// listed (a drop box) is held too.
constexpr int kHoldFlags = O_PATH | O_DIRECTORY | O_CLOEXEC;

// Marks an anonymous file the file system cannot make, or cannot give a name: the hidden name is taken instead.
constexpr int kNoAnonymousFiles = -1;

// The failure injector's answer for an operation on the entry name of folder (its path made only when one is set).
bool refused(const char* op, const RunFolder& folder, const QString& name)
{
    return FolderItem::hasFailureInjector() &&
           FolderItem::failureInjected(QLatin1String(op), folder.child(name).path());
}

// Writes all of data to fd; 0 or an errno value.
int writeAll(int fd, const QByteArray& data)
{
    const char* p = data.constData();
    qsizetype left = data.size();
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return n < 0 ? errno : EIO;
        p += n;
        left -= n;
    }
    return 0;
}

// The codes where the file system keeps them; a volume without such attributes still gets the file.
void setCodes(int fd, const RunFolder& folder, const QString& name, const QString& type, const QString& creator)
{
    if ((!type.isEmpty() || !creator.isEmpty()) && !refused("codes", folder, name))
        FolderItem::setMacTypeAndCreatorOf(fd, type, creator);
}

} // namespace

RunFolder::~RunFolder()
{
    if (m_fd >= 0)
        ::close(m_fd);
}

RunFolder::RunFolder(RunFolder&& other) noexcept
    : m_fd(std::exchange(other.m_fd, -1)), m_error(other.m_error), m_anonymous(other.m_anonymous),
      m_item(std::move(other.m_item))
{
}

RunFolder& RunFolder::operator=(RunFolder&& other) noexcept
{
    if (this != &other) {
        if (m_fd >= 0)
            ::close(m_fd);
        m_fd = std::exchange(other.m_fd, -1);
        m_error = other.m_error;
        m_anonymous = other.m_anonymous;
        m_item = std::move(other.m_item);
    }
    return *this;
}

void RunFolder::setAnonymousFiles(bool allowed)
{
    g_anonymousFiles = allowed;
}

RunFolder RunFolder::open(const FolderItem& folder)
{
    RunFolder held;
    held.m_item = folder;
    if (!folder.isValid()) {
        held.m_error = EINVAL;
        return held;
    }
    held.m_fd = ::open(encodeFileName(folder.path()).constData(), kHoldFlags);
    held.m_error = held.m_fd < 0 ? errno : 0;
    return held;
}

int RunFolder::notOpen() const
{
    return m_error != 0 ? m_error : EBADF;
}

bool RunFolder::entry(const QString& name, struct stat* st, LinkRule rule) const
{
    if (m_fd < 0) {
        errno = notOpen();
        return false;
    }
    return ::fstatat(m_fd, encodeFileName(name).constData(), st, rule == FollowLink ? 0 : AT_SYMLINK_NOFOLLOW) == 0;
}

int RunFolder::makeFolder(const QString& name)
{
    if (m_fd < 0)
        return notOpen();
    if (refused("create", *this, name))
        return EACCES;
    return ::mkdirat(m_fd, encodeFileName(name).constData(), 0777) == 0 ? 0 : errno;
}

RunFolder RunFolder::enter(const QString& name) const
{
    RunFolder inner;
    inner.m_item = child(name);
    if (m_fd < 0) {
        inner.m_error = notOpen();
        return inner;
    }
    inner.m_fd = ::openat(m_fd, encodeFileName(name).constData(), kHoldFlags | O_NOFOLLOW);
    inner.m_error = inner.m_fd < 0 ? errno : 0;
    return inner;
}

int RunFolder::createFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator)
{
    if (m_fd < 0)
        return notOpen();
    if (name.isEmpty())
        return EINVAL;
    if (g_anonymousFiles && m_anonymous) {
        const int error = anonymousFile(name, data, type, creator);
        if (error != kNoAnonymousFiles)
            return error;
        m_anonymous = false;
    }
    return hiddenFile(name, data, type, creator);
}

int RunFolder::anonymousFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator)
{
    if (refused("create", *this, name))
        return EACCES;
    const bool codes = (!type.isEmpty() || !creator.isEmpty()) && !refused("codes", *this, name);
    int fd = -1;
    int error = makeUnnamedFile(data, type, creator, codes, &fd);
    if (error == kNoUnnamedFiles)
        return kNoAnonymousFiles;
    if (error == 0) {
        error = refused("link", *this, name) ? EACCES : nameUnnamedFile(fd, name);
        ::close(fd);
    }
    return error == kNoUnnamedFiles ? kNoAnonymousFiles : error;
}

int RunFolder::makeUnnamedFile(const QByteArray& data, const QString& type, const QString& creator, bool codes,
                               int* fd) const
{
    *fd = -1;
    if (m_fd < 0)
        return notOpen();
    // The file has no name until it is whole, so nothing of it outlives this process but the finished file.
    const int made = ::openat(m_fd, ".", O_TMPFILE | O_WRONLY | O_CLOEXEC, 0666);
    if (made < 0)
        return errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL ? kNoUnnamedFiles : errno;
    const int error = writeAll(made, data);
    if (error != 0) {
        ::close(made);
        return error;
    }
    // The codes where the file system keeps them; a volume without such attributes still gets the file.
    if (codes)
        FolderItem::setMacTypeAndCreatorOf(made, type, creator);
    *fd = made;
    return 0;
}

int RunFolder::nameUnnamedFile(int fd, const QString& name) const
{
    if (m_fd < 0)
        return notOpen();
    const QByteArray encoded = encodeFileName(name);
    if (::linkat(fd, "", m_fd, encoded.constData(), AT_EMPTY_PATH) == 0)
        return 0;
    // Giving a descriptor its name takes a privilege on older systems; the name under /proc does not.
    int error = errno;
    if (error == ENOENT || error == EPERM) {
        char self[32];
        std::snprintf(self, sizeof self, "/proc/self/fd/%d", fd);
        error = ::linkat(AT_FDCWD, self, m_fd, encoded.constData(), AT_SYMLINK_FOLLOW) == 0 ? 0 : errno;
        if (error == ENOENT || error == EPERM || error == EXDEV)
            error = kNoUnnamedFiles;
    }
    return error;
}

bool RunFolder::triesUnnamedFiles() const
{
    return g_anonymousFiles && m_anonymous;
}

bool RunFolder::injectorRefuses(const char* op, const QString& name) const
{
    return refused(op, *this, name);
}

int RunFolder::hiddenFile(const QString& name, const QByteArray& data, const QString& type, const QString& creator)
{
    if (refused("create", *this, name))
        return EACCES;
    const QByteArray target = encodeFileName(name);
    const QByteArray hidden = encodeFileName(linkedFilePartName());
    int fd = ::openat(m_fd, hidden.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return errno;
    int error = writeAll(fd, data);
    if (error == 0)
        setCodes(fd, *this, name, type, creator);
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0 && refused("link", *this, name))
        error = EACCES;
    if (error != 0) {
        ::unlinkat(m_fd, hidden.constData(), 0);
        return error;
    }
    // A link never replaces an entry of the name (EEXIST, a dangling link too). Where the file system keeps no
    // second names (FAT volumes, some network shares), a rename that refuses to replace does the same.
    error = ::linkat(m_fd, hidden.constData(), m_fd, target.constData(), 0) == 0 ? 0 : errno;
    if (error == EPERM || error == EOPNOTSUPP || error == ENOSYS) {
        error = ::renameat2(m_fd, hidden.constData(), m_fd, target.constData(), RENAME_NOREPLACE) == 0 ? 0 : errno;
        if (error == 0)
            return 0;
        if (error == EINVAL || error == ENOSYS || error == EOPNOTSUPP) {
            // Neither: the file is written under its own name, never over an entry.
            ::unlinkat(m_fd, hidden.constData(), 0);
            fd = ::openat(m_fd, target.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
            if (fd < 0)
                return errno;
            error = writeAll(fd, data);
            if (error == 0)
                setCodes(fd, *this, name, type, creator);
            if (::close(fd) != 0 && error == 0)
                error = errno;
            if (error != 0)
                ::unlinkat(m_fd, target.constData(), 0);
            return error;
        }
    }
    // Linked: the file is whole under its name; the hidden name goes (a refused removal leaves it to a later run).
    if (error == 0 && refused("remove", *this, decodeFileName(hidden)))
        return 0;
    ::unlinkat(m_fd, hidden.constData(), 0);
    return error;
}

} // namespace kit
