#include "tools/archiver/ArchiveFolder.h"

#include "kit/CoopThread.h"
#include "kit/FileName.h"

#include <QFile>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>

#include <fcntl.h>
#include <unistd.h>

namespace ZipModule {

namespace {

constexpr quint64 kReadChunk = 100000;
// Events are processed at least this often while items without chunks (empty files, links) pass by.
constexpr qint64 kEventsEveryMs = 20;

QString folderErrorText(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

Outcome failed(FolderJob& job, const QString& what)
{
    job.error = what;
    return Outcome::Failed;
}

Outcome failedOn(FolderJob& job, const QString& what, const QString& path, int error)
{
    return failed(job, QStringLiteral("%1 %2 (%3)").arg(what, path, folderErrorText(error)));
}

// Reads up to size bytes, as many as the file holds; -1 (errno set) on a failure.
qint64 readChunk(int fd, char* data, qint64 size, const QString& path)
{
    if (archivertool::faultInjected("read", path))
        return -1;
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::read(fd, data + done, size_t(size - done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0)
            return -1;
        if (n == 0)
            break;
        done += n;
    }
    return done;
}

// A link is stored as a link: its text as the entry's data, never what it points to.
Outcome zipLink(FolderJob& job, int dirFd, const archivertool::FolderEntry& entry, const QByteArray& name,
                const QString& path)
{
    QByteArray target(PATH_MAX, '\0');
    const ssize_t n = ::readlinkat(dirFd, entry.name.constData(), target.data(), size_t(target.size()));
    if (n < 0)
        return failedOn(job, QStringLiteral("could not read the link"), path, errno);
    target.truncate(n);
    job.contact.fileShown(path);
    if (!job.zip.openEntry(name, entry.info.st_mtim.tv_sec, quint64(n), archivertool::ZipWriter::Kind::Link) ||
        !job.zip.write(target.constData(), target.size()) || !job.zip.closeEntry())
        return failed(job, job.zip.errorString());
    job.done += quint64(n);
    return Outcome::Done;
}

bool sameFileState(const struct stat& before, const struct stat& after)
{
    return before.st_size == after.st_size && before.st_mtim.tv_sec == after.st_mtim.tv_sec &&
           before.st_mtim.tv_nsec == after.st_mtim.tv_nsec && before.st_ctim.tv_sec == after.st_ctim.tv_sec &&
           before.st_ctim.tv_nsec == after.st_ctim.tv_nsec;
}

// Whether the entry of a folder, whose own state is folder, is one of the run's own files: an archive the run makes or
// replaces, in a destination folder, or a temporary archive of this process, which only this process's user can own.
bool isRunsOwn(const FolderJob& job, const struct stat& folder, const archivertool::FolderEntry& entry)
{
    if (!S_ISREG(entry.info.st_mode))
        return false;
    if (entry.info.st_uid == ::geteuid() && archivertool::ZipWriter::isOwnTemporaryName(entry.name))
        return true;
    return job.ownFiles && job.ownFiles->destinations.count({folder.st_dev, folder.st_ino}) > 0 &&
           job.ownFiles->archiveNames.contains(entry.name);
}

Outcome leaveOut(FolderJob& job, const QString& path)
{
    job.leftOut.append(path);
    return Outcome::Done;
}

} // namespace

bool KeepAlive::beforeChunk()
{
    if (m_link.processEvents)
        m_link.processEvents();
    else
        kit::DoEvents();
    m_sinceEvents.restart();
    return wantsAbort;
}

bool KeepAlive::afterItem()
{
    if (wantsAbort)
        return true;
    kit::YieldToNextThread();
    if (m_sinceEvents.elapsed() >= kEventsEveryMs)
        return beforeChunk();
    return false;
}

Outcome ZipFile(FolderJob& job, int dirFd, const archivertool::FolderEntry& entry, const QByteArray& prefix,
                const QString& path)
{
    const QByteArray name = prefix + entry.name;
    if (S_ISLNK(entry.info.st_mode))
        return zipLink(job, dirFd, entry, name, path);
    if (!S_ISREG(entry.info.st_mode))
        return leaveOut(job, path);

    // Not following a link, and not waiting for a pipe, should the entry have been replaced by one.
    const archivertool::Descriptor file(
        archivertool::faultInjected("open", path)
            ? -1
            : ::openat(dirFd, entry.name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC));
    if (!file.isOpen() && errno == ELOOP)
        return zipLink(job, dirFd, entry, name, path);
    struct stat info;
    if (!file.isOpen() || ::fstat(file.get(), &info) != 0)
        return failedOn(job, QStringLiteral("could not open"), path, errno);
    if (!S_ISREG(info.st_mode))
        return leaveOut(job, path);

    // The length when the file is opened is what is read; a file that changes meanwhile fails the archive below.
    const quint64 length = quint64(info.st_size);
    job.contact.fileShown(path);
    if (!job.zip.openEntry(name, info.st_mtim.tv_sec, length, archivertool::ZipWriter::Kind::File,
                           unsigned(info.st_mode & 07777)))
        return failed(job, job.zip.errorString());
    quint64 position = 0;
    quint64 read = 0;
    while (read < length) {
        if (job.contact.beforeChunk())
            return Outcome::Stopped;
        position = std::min(position + kReadChunk, length);
        job.contact.progressed(job.done, job.done + position);
        const qint64 n = readChunk(file.get(), job.buffer.data(), qint64(std::min(kReadChunk, length - read)), path);
        if (n < 0)
            return failedOn(job, QStringLiteral("could not read"), path, errno);
        if (n == 0)
            break;
        if (!job.zip.write(job.buffer.data(), n))
            return failed(job, job.zip.errorString());
        read += quint64(n);
        job.contact.afterChunk();
    }
    // Cut short, grown or written to while it was read, the file's entry would hold bytes that never were the file
    // (a part of it, or old and new mixed): the archive would pass its test all the same.
    struct stat after;
    if (::fstat(file.get(), &after) != 0)
        return failedOn(job, QStringLiteral("could not look at"), path, errno);
    if (read != length || !sameFileState(info, after))
        return failed(job, QStringLiteral("the file %1 changed while it was read").arg(path));
    if (!job.zip.closeEntry())
        return failed(job, job.zip.errorString());
    job.done += length;
    return Outcome::Done;
}

Outcome ZipFolder(FolderJob& job, int dirFd, const QByteArray& folderName, const QByteArray& prefix,
                  const QString& path)
{
    const QByteArray itemPrefix = prefix + folderName + '/';
    // The folder's own entry comes first, so that unpacking gives back every folder, empty ones too, with its mode
    // and time.
    struct stat info;
    if (::fstat(dirFd, &info) != 0)
        return failedOn(job, QStringLiteral("could not look at the folder"), path, errno);
    if (!job.zip.addFolder(itemPrefix, info.st_mtim.tv_sec, unsigned(info.st_mode & 07777)))
        return failed(job, job.zip.errorString());
    int error = 0;
    const QList<archivertool::FolderEntry> entries = archivertool::folderEntries(dirFd, &error);
    if (error)
        return failedOn(job, QStringLiteral("could not list the folder"), path, error);
    for (const archivertool::FolderEntry& entry : entries) {
        if (isRunsOwn(job, info, entry))
            continue;
        const QString entryPath = path + QLatin1Char('/') + kit::decodeFileName(entry.name);
        Outcome outcome;
        if (S_ISDIR(entry.info.st_mode)) {
            const archivertool::Descriptor folder(archivertool::openFolderAt(dirFd, entry.name));
            if (!folder.isOpen())
                return failedOn(job, QStringLiteral("could not open the folder"), entryPath, errno);
            outcome = ZipFolder(job, folder.get(), entry.name, itemPrefix, entryPath);
        } else {
            outcome = ZipFile(job, dirFd, entry, itemPrefix, entryPath);
        }
        if (outcome != Outcome::Done)
            return outcome;
        if (job.contact.afterItem())
            return Outcome::Stopped;
    }
    return Outcome::Done;
}

} // namespace ZipModule
