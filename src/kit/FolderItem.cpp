#include "kit/FolderItem.h"

#include "kit/FileName.h"

#include <QDir>
#include <QFile>
#include <QStandardPaths>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include <dirent.h>
#include <fcntl.h>
#include <sys/sendfile.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace kit {

QList<QByteArray> folderEntryNames(int dirFd, int* error)
{
    QList<QByteArray> names;
    const int listFd = ::dup(dirFd);
    DIR* dir = listFd < 0 ? nullptr : ::fdopendir(listFd);
    if (!dir) {
        if (error)
            *error = errno;
        if (listFd >= 0)
            ::close(listFd);
        return names;
    }
    // The copy shares its position with dirFd: start from the first entry whatever was read before.
    ::rewinddir(dir);
    // readdir() tells its end from a failure only by errno.
    errno = 0;
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
            names.append(QByteArray(entry->d_name));
        errno = 0;
    }
    if (error)
        *error = errno;
    ::closedir(dir);
    std::sort(names.begin(), names.end());
    return names;
}

namespace {

const char kLabelAttribute[] = "user.kavrelund.label";
const char kTypeAttribute[] = "user.kavrelund.type";
const char kCreatorAttribute[] = "user.kavrelund.creator";

// The value of an extended attribute of the entry itself; empty when absent or unreadable.
QString attributeText(const QString& path, const char* name)
{
    char value[64] = {};
    const ssize_t n = ::lgetxattr(encodeFileName(path).constData(), name, value, sizeof value);
    return n <= 0 ? QString() : QString::fromUtf8(value, n);
}

// Sets (or, for an empty value, removes) one extended attribute of the entry itself; errno is kept on failure.
bool setAttributeText(const QByteArray& path, const char* name, const QString& text)
{
    if (text.isEmpty())
        return ::lremovexattr(path.constData(), name) == 0 || errno == ENODATA;
    const QByteArray value = text.toUtf8();
    return ::lsetxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) == 0;
}

FolderItem::FailureInjector& failureInjector()
{
    static FolderItem::FailureInjector injector;
    return injector;
}

bool injected(const QString& op, const QString& path)
{
    const auto& injector = failureInjector();
    return injector && injector(op, path);
}

// The first failure of a walk over a tree: its errno value and the entry it happened at.
struct WalkError
{
    int error = 0;
    QString path;

    // Keeps the first failure; false, so that a caller can return it.
    bool note(int e, const QString& where)
    {
        if (error == 0 && e != 0) {
            error = e;
            path = where;
        }
        return false;
    }
};

// lstat() of a path; false for an empty one.
bool entryStat(const QString& path, struct stat* st)
{
    return !path.isEmpty() && ::lstat(encodeFileName(path).constData(), st) == 0;
}

// The target text of the link at path; a null array when it cannot be read.
QByteArray readLink(const QByteArray& path)
{
    QByteArray link(PATH_MAX, '\0');
    const ssize_t n = ::readlink(path.constData(), link.data(), link.size());
    return n < 0 ? QByteArray() : link.left(n);
}

// Whether listing a folder goes through a link at the folder's own path.
enum class FinalLink { Follow, Refuse };

// The entry names of the folder at path; empty for anything but a folder. With FinalLink::Refuse a link at path
// lists nothing, which a walk needs so that it never enters a link, even one put in place of a folder after its
// lstat() answered.
QList<QByteArray> listFolder(const QString& path, FinalLink finalLink)
{
    if (path.isEmpty())
        return {};
    const int flags = O_RDONLY | O_DIRECTORY | O_CLOEXEC | (finalLink == FinalLink::Refuse ? O_NOFOLLOW : 0);
    const int fd = ::open(encodeFileName(path).constData(), flags);
    if (fd < 0)
        return {};
    QList<QByteArray> names = folderEntryNames(fd);
    ::close(fd);
    return names;
}

// Removes the entry name of the folder dirFd and, for a folder, its contents. The walk goes through descriptors
// opened with O_NOFOLLOW, so a link (even one that replaces a folder while the walk runs) is only ever unlinked.
void removeEntryAt(int dirFd, const QByteArray& name, const QString& path, WalkError* walk)
{
    struct stat st;
    if (::fstatat(dirFd, name.constData(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
        walk->note(errno, path);
        return;
    }
    if (S_ISDIR(st.st_mode)) {
        const int fd = ::openat(dirFd, name.constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (fd < 0) {
            walk->note(errno, path);
            return;
        }
        for (const QByteArray& entry : folderEntryNames(fd))
            removeEntryAt(fd, entry, path + QLatin1Char('/') + decodeFileName(entry), walk);
        ::close(fd);
    }
    if (injected(QStringLiteral("remove"), path))
        walk->note(EACCES, path);
    else if (::unlinkat(dirFd, name.constData(), S_ISDIR(st.st_mode) ? AT_REMOVEDIR : 0) != 0)
        walk->note(errno, path);
}

// Copies the contents of one regular file into a new one with the given permission bits.
bool copyFileData(const QString& source, const QString& target, mode_t mode, WalkError* walk)
{
    const int in = ::open(encodeFileName(source).constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (in < 0)
        return walk->note(errno, source);
    const int out = ::open(encodeFileName(target).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
    if (out < 0) {
        walk->note(errno, target);
        ::close(in);
        return false;
    }
    ssize_t n;
    while ((n = ::sendfile(out, in, nullptr, 1 << 20)) > 0 || (n < 0 && errno == EINTR)) {
    }
    if (n < 0)
        walk->note(errno, source);
    ::fchmod(out, mode);
    if (::close(out) != 0)
        walk->note(errno, target);
    ::close(in);
    return n == 0 && walk->error == 0;
}

// Copies one entry to a target that must not exist yet; stops at the first failure.
bool copyEntry(const QString& source, const QString& target, WalkError* walk)
{
    if (injected(QStringLiteral("copy"), source))
        return walk->note(EACCES, source);
    const QByteArray src = encodeFileName(source);
    const QByteArray dst = encodeFileName(target);
    struct stat st;
    if (::lstat(src.constData(), &st) != 0)
        return walk->note(errno, source);
    const mode_t mode = st.st_mode & 07777;
    if (S_ISLNK(st.st_mode)) {
        const QByteArray link = readLink(src);
        if (link.isNull())
            return walk->note(errno, source);
        return ::symlink(link.constData(), dst.constData()) == 0 || walk->note(errno, target);
    }
    if (S_ISREG(st.st_mode))
        return copyFileData(source, target, mode, walk);
    if (!S_ISDIR(st.st_mode))
        return walk->note(ENOTSUP, source);
    if (::mkdir(dst.constData(), mode | S_IRWXU) != 0)
        return walk->note(errno, target);
    for (const QByteArray& entry : listFolder(source, FinalLink::Refuse)) {
        const QString name = QLatin1Char('/') + decodeFileName(entry);
        if (!copyEntry(source + name, target + name, walk))
            return false;
    }
    ::chmod(dst.constData(), mode);
    return true;
}

} // namespace

void FolderItem::setFailureInjector(FailureInjector injector)
{
    failureInjector() = std::move(injector);
}

bool FolderItem::hasFailureInjector()
{
    return bool(failureInjector());
}

bool FolderItem::failureInjected(const QString& op, const QString& path)
{
    return injected(op, path);
}

FolderItem::FolderItem(const QString& path)
{
    // An absolute path needs no current folder (asking the system for it is most of the cost of a child item).
    if (!path.isEmpty())
        m_path = QDir::cleanPath(path.startsWith(QLatin1Char('/')) ? path : QDir::current().absoluteFilePath(path));
}

QString FolderItem::name() const
{
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    return m_path.mid(slash + 1);
}

QString FolderItem::nameWithoutExtension() const
{
    const QString whole = name();
    const qsizetype dot = whole.lastIndexOf(QLatin1Char('.'));
    return dot > 0 ? whole.left(dot) : whole;
}

FolderItem FolderItem::parent() const
{
    if (!isValid() || m_path == QLatin1String("/"))
        return {};
    const qsizetype slash = m_path.lastIndexOf(QLatin1Char('/'));
    return FolderItem(slash <= 0 ? QStringLiteral("/") : m_path.left(slash));
}

FolderItem FolderItem::child(const QString& name) const
{
    if (!isValid() || name.isEmpty())
        return {};
    return FolderItem(m_path + QLatin1Char('/') + name);
}

FolderItem FolderItem::resolved() const
{
    if (!isValid())
        return {};
    // realpath() over the path's own bytes: Qt's canonical path would decode a name that is not valid text lossily.
    char* canonical = ::realpath(encodeFileName(m_path).constData(), nullptr);
    if (!canonical)
        return {};
    const QString path = decodeFileName(QByteArray(canonical));
    std::free(canonical);
    return FolderItem(path);
}

bool FolderItem::exists() const
{
    struct stat st;
    return entryStat(m_path, &st);
}

bool FolderItem::isFolder() const
{
    struct stat st;
    return entryStat(m_path, &st) && S_ISDIR(st.st_mode);
}

bool FolderItem::isSymlink() const
{
    struct stat st;
    return entryStat(m_path, &st) && S_ISLNK(st.st_mode);
}

qint64 FolderItem::length() const
{
    struct stat st;
    return entryStat(m_path, &st) && !S_ISDIR(st.st_mode) ? qint64(st.st_size) : 0;
}

QDateTime FolderItem::modificationDate() const
{
    struct stat st;
    return entryStat(m_path, &st) ? QDateTime::fromSecsSinceEpoch(st.st_mtim.tv_sec) : QDateTime();
}

int FolderItem::count() const
{
    return int(listFolder(m_path, FinalLink::Follow).size());
}

FolderItem FolderItem::item(int index) const
{
    const QList<QByteArray> names = listFolder(m_path, FinalLink::Follow);
    return index >= 1 && index <= names.size() ? child(decodeFileName(names.at(index - 1))) : FolderItem();
}

QList<FolderItem> FolderItem::children() const
{
    QList<FolderItem> items;
    for (const QByteArray& name : listFolder(m_path, FinalLink::Follow))
        items.append(child(decodeFileName(name)));
    return items;
}

bool FolderItem::createAsFolder()
{
    if (!isValid())
        return fail(EINVAL);
    if (refusedByInjector(QStringLiteral("create"), m_path))
        return false;
    if (::mkdir(encodeFileName(m_path).constData(), 0777) == 0)
        return succeed();
    const int error = errno;
    if (error == EEXIST && isFolder())
        return succeed();
    return fail(error);
}

bool FolderItem::isWriteable() const
{
    if (!isValid())
        return false;
    const QByteArray path = encodeFileName(m_path);
    struct stat st;
    return ::stat(path.constData(), &st) == 0 && S_ISDIR(st.st_mode) && ::access(path.constData(), W_OK) == 0;
}

bool FolderItem::createFile(const QByteArray& data)
{
    if (!isValid())
        return fail(EINVAL);
    if (refusedByInjector(QStringLiteral("create"), m_path))
        return false;
    const QByteArray path = encodeFileName(m_path);
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0)
        return fail(errno);
    const char* p = data.constData();
    qsizetype left = data.size();
    int error = 0;
    while (left > 0) {
        const ssize_t n = ::write(fd, p, size_t(left));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            error = n < 0 ? errno : EIO;
            break;
        }
        p += n;
        left -= n;
    }
    if (::close(fd) != 0 && error == 0)
        error = errno;
    if (error == 0)
        return succeed();
    ::unlink(path.constData());
    return fail(error);
}

bool FolderItem::remove()
{
    struct stat st;
    if (!isValid())
        return fail(EINVAL);
    if (!entryStat(m_path, &st))
        return fail(errno);
    if (refusedByInjector(QStringLiteral("remove"), m_path))
        return false;
    const QByteArray path = encodeFileName(m_path);
    const int result = S_ISDIR(st.st_mode) ? ::rmdir(path.constData()) : ::unlink(path.constData());
    return result == 0 ? succeed() : fail(errno);
}

bool FolderItem::removeTree()
{
    if (!isValid() || m_path == QLatin1String("/"))
        return fail(EINVAL);
    const int parentFd = ::open(encodeFileName(parent().path()).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parentFd < 0)
        return fail(errno);
    WalkError walk;
    removeEntryAt(parentFd, encodeFileName(name()), m_path, &walk);
    ::close(parentFd);
    return walk.error == 0 ? succeed() : failAt(walk.error, walk.path);
}

bool FolderItem::findTarget(const FolderItem& dest, QString* target)
{
    if (!isValid() || !dest.isValid())
        return fail(EINVAL);
    if (!exists())
        return fail(ENOENT);
    *target = dest.isFolder() ? dest.child(name()).path() : dest.path();
    return !FolderItem(*target).exists() || fail(EEXIST);
}

bool FolderItem::moveTo(const FolderItem& dest)
{
    QString target;
    if (!findTarget(dest, &target) || refusedByInjector(QStringLiteral("move"), m_path))
        return false;
    if (::rename(encodeFileName(m_path).constData(), encodeFileName(target).constData()) == 0) {
        m_path = target;
        return succeed();
    }
    if (errno != EXDEV)
        return fail(errno);
    // Another volume: copy the tree across, then remove the original.
    FolderItem copy(target);
    if (!copyTo(copy)) {
        const int error = m_lastError;
        const QString message = m_lastErrorMessage;
        copy.removeTree();
        return failMessage(error, message);
    }
    if (!removeTree())
        return false;
    m_path = target;
    return succeed();
}

bool FolderItem::copyTo(const FolderItem& dest)
{
    QString target;
    if (!findTarget(dest, &target))
        return false;
    if (isFolder()) {
        const QString from = resolved().path() + QLatin1Char('/');
        const FolderItem into = FolderItem(target).parent().resolved();
        if (into.isValid() && (into.path() + QLatin1Char('/')).startsWith(from))
            return fail(EINVAL);
    }
    WalkError walk;
    return copyEntry(m_path, target, &walk) ? succeed() : failAt(walk.error, walk.path);
}

bool FolderItem::moveToTrash()
{
    if (!isValid())
        return fail(EINVAL);
    if (!exists())
        return fail(ENOENT);
    if (refusedByInjector(QStringLiteral("trash"), m_path))
        return false;
    // The trash lies in the data folder, which Qt expects to exist: without it Qt builds the trash's path from
    // an empty canonical path and moves the item into the current folder instead.
    QDir().mkpath(QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation));
    if (QFile::moveToTrash(m_path))
        return succeed();
    return failMessage(EIO, QStringLiteral("The item could not be moved to the trash."));
}

int FolderItem::finderLabel() const
{
    if (!isValid())
        return 0;
    char value[8] = {};
    const ssize_t n = ::lgetxattr(encodeFileName(m_path).constData(), kLabelAttribute, value, sizeof value - 1);
    if (n != 1 || value[0] < '0' || value[0] > '7')
        return 0;
    return value[0] - '0';
}

bool FolderItem::setFinderLabel(int label)
{
    if (!isValid() || label < 0 || label > 7)
        return fail(EINVAL);
    if (refusedByInjector(QStringLiteral("label"), m_path))
        return false;
    const QByteArray path = encodeFileName(m_path);
    if (label == 0) {
        if (::lremovexattr(path.constData(), kLabelAttribute) == 0 || errno == ENODATA)
            return succeed();
        return fail(errno);
    }
    const char value = char('0' + label);
    return ::lsetxattr(path.constData(), kLabelAttribute, &value, 1, 0) == 0 ? succeed() : fail(errno);
}

QString FolderItem::macType() const
{
    return isValid() ? attributeText(m_path, kTypeAttribute) : QString();
}

QString FolderItem::macCreator() const
{
    return isValid() ? attributeText(m_path, kCreatorAttribute) : QString();
}

bool FolderItem::setMacTypeAndCreator(const QString& type, const QString& creator)
{
    if (!isValid())
        return fail(EINVAL);
    if (refusedByInjector(QStringLiteral("codes"), m_path))
        return false;
    const QByteArray path = encodeFileName(m_path);
    if (!setAttributeText(path, kTypeAttribute, type) || !setAttributeText(path, kCreatorAttribute, creator))
        return fail(errno);
    return succeed();
}

int FolderItem::setMacTypeAndCreatorOf(int fd, const QString& type, const QString& creator)
{
    for (const auto& [name, text] : {std::pair{kTypeAttribute, &type}, std::pair{kCreatorAttribute, &creator}}) {
        const QByteArray value = text->toUtf8();
        const int result = value.isEmpty() ? ::fremovexattr(fd, name)
                                           : ::fsetxattr(fd, name, value.constData(), size_t(value.size()), 0);
        if (result != 0 && !(value.isEmpty() && errno == ENODATA))
            return errno;
    }
    return 0;
}

bool FolderItem::fail(int error)
{
    return failMessage(error, QString::fromLocal8Bit(std::strerror(error)));
}

bool FolderItem::failAt(int error, const QString& where)
{
    const QString reason = QString::fromLocal8Bit(std::strerror(error));
    return failMessage(error, where == m_path ? reason : QStringLiteral("%1 (%2)").arg(reason, where));
}

bool FolderItem::failMessage(int error, const QString& message)
{
    m_lastError = error;
    m_lastErrorMessage = message;
    return false;
}

bool FolderItem::succeed()
{
    m_lastError = 0;
    m_lastErrorMessage.clear();
    return true;
}

bool FolderItem::refusedByInjector(const QString& op, const QString& path)
{
    if (!injected(op, path))
        return false;
    fail(EACCES);
    return true;
}

} // namespace kit
