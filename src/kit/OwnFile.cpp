#include "kit/OwnFile.h"

#include "kit/FileName.h"
#include "kit/HeldFolder.h"
#include "kit/Places.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace ownfile {

QString cleanAbsolute(const QString& path)
{
    return path.isEmpty() ? QString() : QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

// The folder the walk to path starts from (the program's folder, else the parent of the Preferences folder, else the
// file's own folder), and the names below it.
bool startOf(const QString& path, QString* base, QStringList* names)
{
    const QString file = cleanAbsolute(path);
    const QStringList starts = {cleanAbsolute(places::applicationFolder()),
                                cleanAbsolute(QFileInfo(places::preferencesFolder()).absolutePath()),
                                QFileInfo(file).absolutePath()};
    for (const QString& start : starts) {
        if (start.isEmpty())
            continue;
        const QString prefix = start.endsWith(QLatin1Char('/')) ? start : start + QLatin1Char('/');
        if (file.size() > prefix.size() && file.startsWith(prefix)) {
            *base = start;
            *names = file.mid(prefix.size()).split(QLatin1Char('/'), Qt::SkipEmptyParts);
            return !names->isEmpty();
        }
    }
    return false;
}

struct Walk
{
    int error = 0;
    bool refused = false;
    uid_t linkOwner = 0;
    QString refusedPath;
};

int openJudged(int fd, const QByteArray& name, int flags, uid_t owner, Walk* walk, int depth);

// The path of the folder a descriptor holds, for naming a link met inside a link's target.
QString folderPathOf(int fd)
{
    QByteArray path(PATH_MAX, '\0');
    const ssize_t n =
        ::readlink(QByteArray("/proc/self/fd/" + QByteArray::number(fd)).constData(), path.data(), size_t(path.size()));
    return n > 0 ? decodeFileName(path.left(n)) : QString();
}

// Opens a link's target with flags, from the folder fd that holds the link (an absolute target from "/"), name by
// name as the walk goes: a link on the target's way is judged as the first one was, so that an administrator's link
// to another account's link (or into a folder another account made a link) leads nowhere that account chose.
int openTarget(int fd, const QByteArray& target, int flags, uid_t owner, Walk* walk, int depth)
{
    // The kernel's own bound on links followed in one look-up.
    if (depth > 40) {
        walk->error = ELOOP;
        return -1;
    }
    int at = target.startsWith('/') ? ::open("/", O_PATH | O_DIRECTORY | O_CLOEXEC)
                                    : ::openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
    if (at < 0) {
        walk->error = errno;
        return -1;
    }
    QList<QByteArray> names = target.split('/');
    names.removeAll(QByteArray());
    if (names.isEmpty())
        names.append(QByteArrayLiteral("."));
    for (qsizetype i = 0; i < names.size() && at >= 0; ++i) {
        const bool last = i + 1 == names.size();
        const int next = openJudged(at, names.at(i), last ? flags : O_PATH | O_DIRECTORY, owner, walk, depth);
        ::close(at);
        at = next;
    }
    return at;
}

// Opens name in the folder fd with flags, a link at name used only when the rule lets it (judged against owner, the
// owner of the program's folder); the link itself is held while it is judged and read, so that what is followed is
// the link judged. The descriptor, or -1 with walk->error set.
int openJudged(int fd, const QByteArray& name, int flags, uid_t owner, Walk* walk, int depth)
{
    const int opened = ::openat(fd, name.constData(), flags | O_NOFOLLOW | O_CLOEXEC);
    if (opened >= 0)
        return opened;
    walk->error = errno;
    if (walk->error != ELOOP && walk->error != ENOTDIR)
        return -1;
    const int link = ::openat(fd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
    struct stat info;
    if (link < 0 || ::fstat(link, &info) != 0 || !S_ISLNK(info.st_mode)) {
        if (link >= 0)
            ::close(link);
        return -1;
    }
    if (!isAdministratorsLink(info.st_uid, owner)) {
        ::close(link);
        walk->error = EPERM;
        walk->refused = true;
        walk->linkOwner = info.st_uid;
        // A link met on the way of another link's target is named by its own path.
        if (depth > 0 && walk->refusedPath.isEmpty()) {
            const QString folder = folderPathOf(fd);
            walk->refusedPath = folder.isEmpty()
                                    ? decodeFileName(name)
                                    : (folder == QLatin1String("/") ? folder : folder + u'/') + decodeFileName(name);
        }
        return -1;
    }
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(link, "", target.data(), size_t(target.size()));
    walk->error = n < 0 ? errno : 0;
    ::close(link);
    if (n < 0)
        return -1;
    target.truncate(n);
    // The administrator's link names the file to use; a relative one is read from the link's own folder.
    return openTarget(fd, target, flags, owner, walk, depth + 1);
}

// Opens path for reading, name by name from the start of its walk; -1 with walk's error or refusal.
int openWalked(const QString& path, Walk* walk, bool folder = false)
{
    QString base;
    QStringList names;
    if (!startOf(path, &base, &names)) {
        walk->error = ENOENT;
        return -1;
    }
    // Folders are held by O_PATH descriptors: passing through one needs the right to search it, as a path does.
    int fd = ::open(encodeFileName(base).constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
    struct stat start;
    if (fd < 0 || ::fstat(fd, &start) != 0) {
        walk->error = errno;
        if (fd >= 0)
            ::close(fd);
        return -1;
    }
    QString reached = base;
    for (qsizetype i = 0; i < names.size() && fd >= 0; ++i) {
        reached += (reached.endsWith(QLatin1Char('/')) ? QString() : QStringLiteral("/")) + names.at(i);
        const bool last = i + 1 == names.size();
        const int flags = last && !folder ? O_RDONLY | O_NONBLOCK | O_NOCTTY : O_PATH | O_DIRECTORY;
        const int next = openJudged(fd, encodeFileName(names.at(i)), flags, start.st_uid, walk, 0);
        ::close(fd);
        fd = next;
        if (walk->refused && walk->refusedPath.isEmpty())
            walk->refusedPath = reached;
    }
    return fd;
}

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

} // namespace ownfile

QString openOwnFile(QFile& file, QString* refusal)
{
    if (refusal)
        refusal->clear();
    const QString path = file.fileName();
    ownfile::Walk walk;
    const int fd = ownfile::openWalked(path, &walk);
    if (fd < 0) {
        if (walk.refused) {
            const QString words = refusedLinkExplanation(walk.refusedPath, walk.linkOwner);
            if (refusal)
                *refusal = words;
            return words;
        }
        if (walk.error == ENOENT)
            return QStringLiteral("The file “%1” could not be found.").arg(shownFileName(path));
        if (walk.error == EISDIR)
            return QStringLiteral("“%1” is a folder, not a file.").arg(shownFileName(path));
        return QStringLiteral("The file “%1” could not be opened: %2.")
            .arg(shownFileName(path), ownfile::reasonOf(walk.error));
    }
    struct stat opened;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return S_ISDIR(opened.st_mode) ? QStringLiteral("“%1” is a folder, not a file.").arg(shownFileName(path))
                                       : QStringLiteral("“%1” is no ordinary file.").arg(shownFileName(path));
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return QStringLiteral("The file “%1” could not be opened: %2.").arg(shownFileName(path), file.errorString());
    }
    return QString();
}

QString ownFolderRefusal(const QString& folder)
{
    ownfile::Walk walk;
    const int fd = ownfile::openWalked(folder, &walk, true);
    if (fd >= 0)
        ::close(fd);
    return walk.refused ? refusedLinkExplanation(walk.refusedPath, walk.linkOwner) : QString();
}

} // namespace kit
