#include "kit/AsideFile.h"

#include "kit/FileName.h"

#include <QFile>
#include <QFileInfo>
#include <QMutex>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QSet>

#include <algorithm>
#include <climits>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// Small writes gather here and go to the file in blocks, so a text written line by line costs no system call a
// line; a block larger than this goes straight through.
constexpr qsizetype AsideBufferSize = qsizetype(1) << 16;

QString asideReason(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

// A name of the target cut to at most max bytes, never inside a character.
QByteArray cutName(const QByteArray& name, qsizetype max)
{
    qsizetype n = std::min(max, name.size());
    while (n > 0 && n < name.size() && (uchar(name.at(n)) & 0xC0) == 0x80)
        --n;
    return name.left(n);
}

// The aside file's name: hidden, in the target's own folder (so the rename stays on one file system), with this
// machine and process in it (so a later save can tell a leftover from a save still running), and short enough for
// the folder to take it even when the target's own name is at the limit (1 + 150 + 5 + 64 + 1 + 10 + 1 + 8 + 6).
QByteArray asideName(const QByteArray& name)
{
    static const char digits[] = "abcdefghijklmnopqrstuvwxyz0123456789";
    QByteArray suffix(8, '0');
    for (char& c : suffix)
        c = digits[QRandomGenerator::global()->bounded(int(sizeof digits) - 1)];
    return "." + cutName(name, 150) + ".kav-" + fileHostPart().toLatin1() + '-' +
           QByteArray::number(qint64(::getpid())) + '-' + suffix + ".aside";
}

const QRegularExpression& asidePattern()
{
    static const QRegularExpression pattern(
        QStringLiteral("^\\..*\\.kav-([A-Za-z0-9._-]+)-([1-9][0-9]{0,9})-[a-z0-9]{8}\\.aside$"),
        QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

const QRegularExpression& earlierAsidePattern()
{
    static const QRegularExpression pattern(QStringLiteral("^\\..+\\.[a-z0-9]{8}\\.aside$"),
                                            QRegularExpression::DotMatchesEverythingOption);
    return pattern;
}

bool processEnded(qint64 pid)
{
    if (pid <= 0 || pid > qint64(INT_MAX))
        return false;
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

// Folders whose leftovers this process has removed already: leftovers are made only by processes that ended, so
// one look per folder and run is enough, and a writer saving many files into one folder lists it once.
bool firstLookAt(const QByteArray& folder)
{
    static QMutex mutex;
    static QSet<QByteArray> seen;
    const QMutexLocker lock(&mutex);
    if (seen.contains(folder))
        return false;
    seen.insert(folder);
    return true;
}

// The file a save replaces: the path itself, or, while the entry there is a link the saving user or root made, the
// file that link names (relative links read from the link's own folder). A link of anyone else is the target
// itself. Returns 0 or the system's error; *old receives the target's lstat() when it exists.
int resolveTarget(QByteArray* target, struct stat* old, bool* exists)
{
    const uid_t self = ::geteuid();
    for (int hop = 0; hop <= 40; ++hop) {
        if (::lstat(target->constData(), old) != 0) {
            *exists = false;
            return errno == ENOENT ? 0 : errno;
        }
        *exists = true;
        if (!S_ISLNK(old->st_mode) || (old->st_uid != self && old->st_uid != 0))
            return 0;
        QByteArray dest(PATH_MAX, '\0');
        const ssize_t n = ::readlink(target->constData(), dest.data(), size_t(dest.size()));
        if (n < 0)
            return errno;
        if (n >= dest.size())
            return ENAMETOOLONG;
        dest.truncate(n);
        if (dest.isEmpty())
            return ENOENT;
        if (!dest.startsWith('/'))
            dest = target->left(target->lastIndexOf('/')) + '/' + dest;
        *target = dest;
    }
    return ELOOP;
}

} // namespace

AsideFile::AsideFile(const QString& path) : m_path(path) {}

AsideFile::AsideFile(int folderFd, const QByteArray& name)
    : m_path(decodeFileName(name)), m_name(name), m_folderGiven(true)
{
    m_folderFd = folderFd >= 0 ? ::fcntl(folderFd, F_DUPFD_CLOEXEC, 0) : -1;
}

AsideFile::~AsideFile()
{
    cancel();
    closeFolder();
}

void AsideFile::closeFolder()
{
    if (m_folderFd >= 0)
        ::close(m_folderFd);
    m_folderFd = -1;
}

bool AsideFile::fail(int error)
{
    if (m_error.isEmpty())
        m_error = asideReason(error);
    return false;
}

bool AsideFile::open(int mode)
{
    cancel();
    m_error.clear();
    struct stat old = {};
    bool hadOld = false;
    if (m_folderGiven) {
        if (m_folderFd < 0)
            return fail(EBADF);
        if (m_name.isEmpty() || m_name == "." || m_name == ".." || m_name.contains('/') || m_name.contains('\0'))
            return fail(EINVAL);
        if (::fstatat(m_folderFd, m_name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0)
            hadOld = true;
        else if (errno != ENOENT)
            return fail(errno);
    } else {
        m_target = encodeFileName(QFileInfo(m_path).absoluteFilePath());
        if (const int error = resolveTarget(&m_target, &old, &hadOld))
            return fail(error);
        const qsizetype slash = m_target.lastIndexOf('/');
        const QByteArray folder = slash > 0 ? m_target.left(slash) : QByteArray("/");
        m_name = m_target.mid(slash + 1);
        closeFolder();
        m_folderFd = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (m_folderFd < 0)
            return fail(errno);
        // What ended saves left in the folder goes at the first save into it (a folder the caller holds open is the
        // caller's to clean: SetSave cleans at every save).
        if (firstLookAt(folder))
            removeEndedAsideFiles(decodeFileName(folder));
    }
    if (hadOld && S_ISDIR(old.st_mode))
        return fail(EISDIR);
    // Only a file the saving user could open for writing is replaced (root may write any; a link of another user is
    // replaced as an entry of the folder, which the folder's own permissions decide).
    if (hadOld && !S_ISLNK(old.st_mode) && ::faccessat(m_folderFd, m_name.constData(), W_OK, AT_EACCESS) != 0)
        return fail(errno);
    for (int attempt = 0; attempt < 100 && m_fd < 0; ++attempt) {
        m_asideName = asideName(m_name);
        // 0666 less the umask, as a file the program creates anew would have.
        m_fd =
            ::openat(m_folderFd, m_asideName.constData(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
        if (m_fd < 0 && errno != EEXIST)
            break;
    }
    if (m_fd < 0) {
        m_asideName.clear();
        return fail(errno);
    }
    // What the new file keeps: the old file's owner, group and mode, or those of the entry it takes over from.
    struct stat source = old;
    bool keep = hadOld && S_ISREG(old.st_mode);
    struct stat origin;
    if (m_folderGiven && !m_origin.isEmpty() && m_origin != m_name &&
        ::fstatat(m_folderFd, m_origin.constData(), &origin, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(origin.st_mode)) {
        source = origin;
        keep = true;
    }
    // The owner and group first: a change of owner clears the set-ID bits, which the mode then gives back.
    struct stat made = {};
    bool ownerKept = true;
    int error = ::fstat(m_fd, &made) != 0 ? errno : 0;
    m_inode = quint64(made.st_ino);
    if (keep && !error && (made.st_uid != source.st_uid || made.st_gid != source.st_gid) &&
        ::fchown(m_fd, source.st_uid, source.st_gid) != 0) {
        error = errno;
        // A file shared through its group: only its owner changes, to the saving user (see the header).
        if (error == EPERM && made.st_uid != source.st_uid &&
            (made.st_gid == source.st_gid || ::fchown(m_fd, uid_t(-1), source.st_gid) == 0)) {
            error = 0;
            ownerKept = false;
        }
    }
    if (error) {
        cancel();
        return fail(error);
    }
    // A file that changes owner never takes the old owner's set-user-ID bit with it.
    const int keptBits = int(source.st_mode & (ownerKept ? 07777 : 07777 & ~S_ISUID));
    const int bits = mode != KeepMode ? mode : (keep ? keptBits : -1);
    if (bits >= 0 && ::fchmod(m_fd, mode_t(bits)) != 0) {
        const int error = errno;
        cancel();
        return fail(error);
    }
    m_buffer.reserve(AsideBufferSize);
    return true;
}

bool AsideFile::flushBuffer()
{
    const bool ok = m_buffer.isEmpty() || write(nullptr, 0);
    m_buffer.clear();
    return ok;
}

bool AsideFile::write(const char* data, qint64 size)
{
    if (m_fd < 0)
        return fail(EBADF);
    if (!m_error.isEmpty())
        return false;
    if (data && m_buffer.size() + size <= AsideBufferSize) {
        m_buffer.append(data, size);
        return true;
    }
    // The buffer goes first, then the new block (data == nullptr: the buffer alone).
    const auto writeAll = [this](const char* bytes, qint64 length) {
        while (length > 0) {
            const ssize_t n = ::write(m_fd, bytes, size_t(length));
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0)
                return fail(errno);
            if (n == 0)
                return fail(EIO);
            bytes += n;
            length -= n;
        }
        return true;
    };
    const bool ok = writeAll(m_buffer.constData(), m_buffer.size());
    m_buffer.clear();
    return ok && (!data || writeAll(data, size));
}

bool AsideFile::stage(Sync sync)
{
    if (m_fd < 0)
        return fail(EBADF);
    bool ok = m_error.isEmpty() && flushBuffer();
    // A file system may keep a write error until the data reaches the disk (NFS, a quota): both are asked, the sync
    // here or by the caller, the close here.
    while (ok && sync == Sync::Now && ::fsync(m_fd) != 0) {
        if (errno == EINTR)
            continue;
        if (errno != EINVAL && errno != EROFS) // no sync for this kind of file: nothing waits to be written
            ok = fail(errno);
        break;
    }
    const int fd = m_fd;
    m_fd = -1;
    if (::close(fd) != 0 && ok && errno != EINTR)
        ok = fail(errno);
    m_buffer.clear();
    if (!ok) {
        ::unlinkat(m_folderFd, m_asideName.constData(), 0);
        m_asideName.clear();
        return false;
    }
    m_staged = true;
    return true;
}

void AsideFile::keepStaged()
{
    m_asideName.clear();
    m_staged = false;
}

bool AsideFile::place()
{
    if (!m_staged)
        return fail(EBADF);
    m_staged = false;
    const bool ok = ::renameat(m_folderFd, m_asideName.constData(), m_folderFd, m_name.constData()) == 0 || fail(errno);
    if (!ok)
        ::unlinkat(m_folderFd, m_asideName.constData(), 0);
    m_asideName.clear();
    return ok;
}

bool AsideFile::commit()
{
    if (!stage() || !place())
        return false;
    ::fsync(m_folderFd);
    return true;
}

void syncFolderOf(const QByteArray& path)
{
    const qsizetype slash = path.lastIndexOf('/');
    const QByteArray folder = slash > 0 ? path.left(slash) : QByteArray(slash == 0 ? "/" : ".");
    const int dir = ::open(folder.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        ::fsync(dir);
        ::close(dir);
    }
}

void AsideFile::cancel()
{
    if (m_fd >= 0) {
        ::close(m_fd);
        m_fd = -1;
    }
    if (!m_asideName.isEmpty() && m_folderFd >= 0)
        ::unlinkat(m_folderFd, m_asideName.constData(), 0);
    m_asideName.clear();
    m_buffer.clear();
    m_staged = false;
}

AsideDevice::~AsideDevice()
{
    cancel();
}

bool AsideDevice::open(int mode)
{
    if (!m_file.open(mode)) {
        setErrorString(m_file.errorString());
        return false;
    }
    return QIODevice::open(QIODevice::WriteOnly | QIODevice::Unbuffered);
}

qint64 AsideDevice::writeData(const char* data, qint64 size)
{
    if (m_file.write(data, size))
        return size;
    setErrorString(m_file.errorString());
    return -1;
}

bool AsideDevice::commit()
{
    const bool ok = m_file.commit();
    if (!ok)
        setErrorString(m_file.errorString());
    QIODevice::close();
    return ok;
}

void AsideDevice::cancel()
{
    m_file.cancel();
    if (isOpen())
        QIODevice::close();
}

QByteArray asideFileName(const QByteArray& name)
{
    return asideName(name);
}

bool isAsideFileName(const QString& name)
{
    return asidePattern().match(name).hasMatch() || earlierAsidePattern().match(name).hasMatch();
}

bool isAsideFileName(const QByteArray& name)
{
    // The pattern's own characters are ASCII; every other byte stands for itself.
    return isAsideFileName(QString::fromLatin1(name));
}

int removeEndedAsideFiles(int dirFd)
{
    struct stat journal;
    if (::fstatat(dirFd, SetSaveJournalName, &journal, AT_SYMLINK_NOFOLLOW) == 0)
        return 0;
    DIR* listing = ::fdopendir(::fcntl(dirFd, F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return 0;
    ::rewinddir(listing);
    QList<QByteArray> ended;
    const QString host = fileHostPart();
    while (const dirent* entry = ::readdir(listing)) {
        const QByteArray name(entry->d_name);
        const QRegularExpressionMatch match = asidePattern().match(QString::fromLatin1(name));
        if (!match.hasMatch() || match.captured(1) != host)
            continue;
        const qint64 pid = match.captured(2).toLongLong();
        if (pid != qint64(::getpid()) && processEnded(pid))
            ended.append(name);
    }
    ::closedir(listing);
    int removed = 0;
    for (const QByteArray& name : std::as_const(ended)) {
        struct stat info;
        if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0 ||
            !(S_ISREG(info.st_mode) || S_ISLNK(info.st_mode)))
            continue;
        // unlinkat() without AT_REMOVEDIR never removes a folder put in its place meanwhile.
        if (::unlinkat(dirFd, name.constData(), 0) == 0)
            ++removed;
    }
    return removed;
}

int removeEndedAsideFiles(const QString& folder)
{
    const int dirFd = ::open(encodeFileName(folder).constData(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (dirFd < 0)
        return 0;
    const int removed = removeEndedAsideFiles(dirFd);
    ::close(dirFd);
    return removed;
}

QString fileHostPart()
{
    char name[256] = {};
    if (::gethostname(name, sizeof name - 1) != 0 || !name[0])
        return QStringLiteral("localhost");
    QString host = QString::fromLatin1(name).left(64);
    for (QChar& c : host) {
        if (!(c.isLetterOrNumber() && c.unicode() < 0x80) && c != u'.' && c != u'_')
            c = u'_';
    }
    return host;
}

QString withReason(const QString& explanation, const QString& reason)
{
    return reason.isEmpty() ? explanation : explanation + QStringLiteral(" (") + reason + QLatin1Char(')');
}

bool writeFileAside(const QString& path, const QByteArray& bytes, QString* error, int mode)
{
    AsideFile file(path);
    const bool ok = file.open(mode) && file.write(bytes) && file.commit();
    if (!ok && error)
        *error = file.errorString();
    return ok;
}

} // namespace kit
