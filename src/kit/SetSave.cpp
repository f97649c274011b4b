#include "kit/SetSave.h"

#include "kit/FileName.h"
#include "kit/FolderLock.h"
#include "kit/HeldFolder.h"
#include "kit/SetSaveJournal.h"

#include <QFileInfo>
#include <QSet>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace setsave {

int openFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

QByteArray absolutePathOf(const QString& folder)
{
    return encodeFileName(QFileInfo(folder).absoluteFilePath());
}

bool isOwnLink(const struct stat& info)
{
    return S_ISLNK(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::geteuid());
}

QList<QByteArray> entryNames(int folderFd)
{
    QList<QByteArray> names;
    DIR* listing = ::fdopendir(::fcntl(folderFd, F_DUPFD_CLOEXEC, 0));
    if (!listing)
        return names;
    ::rewinddir(listing);
    while (const dirent* found = ::readdir(listing)) {
        const QByteArray name(found->d_name);
        if (name != "." && name != "..")
            names.append(name);
    }
    ::closedir(listing);
    return names;
}

} // namespace setsave

using setsave::absolutePathOf;
using setsave::isOwnLink;
using setsave::openFolder;

namespace {

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool canBeFileName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

} // namespace

SetSave::SetSave(const QString& folder) : m_folderPath(absolutePathOf(folder))
{
    m_folderFd = openFolder(m_folderPath);
    m_openError = m_folderFd < 0 ? errno : 0;
    begin();
}

SetSave::SetSave(const HeldFolder& folder) : m_folderPath(absolutePathOf(folder.path()))
{
    m_folderFd = folder.isOpen() ? ::fcntl(folder.fd(), F_DUPFD_CLOEXEC, 0) : -1;
    m_openError = m_folderFd < 0 ? (folder.isOpen() ? errno : folder.error()) : 0;
    m_openReason = folder.reason();
    begin();
}

void SetSave::begin()
{
    if (m_folderFd < 0)
        return;
    m_lock = std::make_unique<SavedItemsLock>(m_folderFd);
    m_unfinished = setsave::finish(m_folderFd, m_folderPath, nullptr);
    // What ended saves left aside is removed; a journal still there keeps its files (see removeEndedAsideFiles).
    removeEndedAsideFiles(m_folderFd);
}

SetSave::~SetSave()
{
    cancel();
    m_lock.reset();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
}

QList<SavedEntry> SetSave::items() const
{
    if (m_folderFd < 0)
        return {};
    return setsave::readItems(m_folderFd, m_folderPath, nullptr, nullptr);
}

qsizetype SetSave::longestName() const
{
    const long longest = m_folderFd >= 0 ? ::fpathconf(m_folderFd, _PC_NAME_MAX) : -1;
    return longest > 0 ? qsizetype(longest) : 255;
}

void SetSave::setStepHook(void (*hook)(int))
{
    setsave::setStepHook(hook);
}

bool SetSave::journalInTheWay(QString* error) const
{
    // An earlier save is still to be finished, or another account's journal could not be moved out of the way:
    // a new journal must not take its place.
    struct stat journal;
    if (::fstatat(m_folderFd, SetSaveJournalName, &journal, AT_SYMLINK_NOFOLLOW) != 0)
        return false;
    const bool foreign = m_unfinished.outcome == UnfinishedSave::Outcome::SetAside;
    *error = QStringLiteral("“") + shownFileName(QByteArray(SetSaveJournalName)) + QStringLiteral("”, ") +
             (foreign ? QStringLiteral("a save this account may not carry out, is in the way (")
                      : QStringLiteral("an earlier save, is still to be finished (") +
                            shownFileName(m_unfinished.entry) + QStringLiteral(": ")) +
             m_unfinished.reason + QStringLiteral(")");
    return true;
}

bool SetSave::holds(const QString& name) const
{
    struct stat info;
    const QByteArray encoded = encodeFileName(name);
    return m_folderFd >= 0 && canBeFileName(encoded) && !isAsideFileName(encoded) &&
           ::fstatat(m_folderFd, encoded.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
           (S_ISREG(info.st_mode) || isOwnLink(info));
}

QStringList SetSave::entryNames() const
{
    QStringList names;
    if (m_folderFd < 0)
        return names;
    for (const QByteArray& name : setsave::entryNames(m_folderFd)) {
        if (!isAsideFileName(name))
            names.append(decodeFileName(name));
    }
    return names;
}

bool SetSave::stage(const QString& name, const QByteArray& bytes, QString* error, const QString& takesOver)
{
    const auto failWith = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_folderFd < 0)
        return failWith(m_openReason.isEmpty() ? reasonOf(m_openError) : m_openReason);
    QString inTheWay;
    if (journalInTheWay(&inTheWay))
        return failWith(inTheWay);
    const QByteArray encoded = encodeFileName(name);
    if (!canBeFileName(encoded) || name.contains(QChar(u'\0')) || isAsideFileName(encoded))
        return failWith(reasonOf(EINVAL));
    // Another account's link is no item of this account's: it stays as it is, for the administrator to look at.
    struct stat old;
    if (::fstatat(m_folderFd, encoded.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 && S_ISLNK(old.st_mode) &&
        !isOwnLink(old))
        return failWith(QStringLiteral("a link that another account (user ID %1) made is at its name").arg(old.st_uid));
    AsideFile file(m_folderFd, encoded);
    file.keepAttributesOf(encodeFileName(takesOver));
    // The file is synced with all the others at commit(), in one step for the whole save.
    if (!file.open(AsideFile::KeepMode) || !file.write(bytes) || !file.stage(AsideFile::Sync::ByCaller))
        return failWith(file.errorString());
    m_staged.push_back({file.stagedName(), encoded, file.stagedInode(), bytes});
    file.keepStaged();
    setsave::stepDone();
    return true;
}

void SetSave::remove(const QString& name)
{
    const QByteArray encoded = encodeFileName(name);
    if (canBeFileName(encoded) && !name.contains(QChar(u'\0')) && !isAsideFileName(encoded))
        m_removals.append(encoded);
}

bool SetSave::commit(QString* error)
{
    if (m_staged.empty() && m_removals.isEmpty()) {
        setsave::setSeenIn(m_folderPath, entriesAfter());
        m_kept.clear();
        return true;
    }
    const auto failWith = [this, error](const QString& reason) {
        if (error)
            *error = reason;
        cancel();
        return false;
    };
    QString inTheWay;
    if (journalInTheWay(&inTheWay))
        return failWith(inTheWay);
    // Every file written aside reaches the disk before the journal names it: one sync of the file system for the
    // whole save (a sync a file costs a journal commit of the file system each, which grows with the folder).
    if (!m_staged.empty()) {
        int synced;
        do {
            synced = ::syncfs(m_folderFd);
        } while (synced != 0 && errno == EINTR);
        if (synced != 0)
            return failWith(QStringLiteral("the new files could not be written to the disk: ") + reasonOf(errno));
    }
    setsave::Journal journal;
    QSet<QByteArray> targets;
    for (const Staged& file : m_staged) {
        struct stat old;
        const bool hadOld = ::fstatat(m_folderFd, file.target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        // The owner the file was given goes into the journal, so that a reader tells it from a file swapped in
        // whoever owns the entries around it (root's save of another account's items gives them back to that account).
        struct stat staged;
        const int missing =
            ::fstatat(m_folderFd, file.aside.constData(), &staged, AT_SYMLINK_NOFOLLOW) != 0 ? errno : 0;
        if (missing || quint64(staged.st_ino) != file.inode || !S_ISREG(staged.st_mode))
            return failWith(shownFileName(file.aside) + QStringLiteral(": ") + reasonOf(missing ? missing : EEXIST));
        setsave::Put put{file.aside, file.target, hadOld ? asideFileName(file.target) : QByteArray(), file.inode};
        put.owner = qint64(staged.st_uid);
        journal.puts.append(put);
        targets.insert(file.target);
    }
    for (const QByteArray& name : std::as_const(m_removals)) {
        struct stat old;
        if (!targets.contains(name) && ::fstatat(m_folderFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(old.st_mode) || isOwnLink(old)))
            journal.removals.append({name, asideFileName(name)});
    }
    AsideFile journalFile(m_folderFd, SetSaveJournalName);
    if (!journalFile.open() || !journalFile.write(journal.text()) || !journalFile.commit())
        return failWith(shownFileName(QByteArray(SetSaveJournalName)) + QStringLiteral(": ") +
                        journalFile.errorString());
    setsave::stepDone();
    // From here the files aside are the journal's.
    QHash<QString, QByteArray> after = entriesAfter();
    m_staged.clear();
    m_removals.clear();
    m_kept.clear();
    const UnfinishedSave done = setsave::complete(m_folderFd, journal, nullptr);
    if (done.outcome == UnfinishedSave::Outcome::Finished) {
        setsave::setSeenIn(m_folderPath, std::move(after));
        return true;
    }
    if (error)
        *error = shownFileName(done.entry) + QStringLiteral(": ") + done.reason;
    return false;
}

void SetSave::cancel()
{
    for (const Staged& file : m_staged) {
        struct stat info;
        // Only the very file this save wrote is removed, never one put at its name meanwhile.
        if (::fstatat(m_folderFd, file.aside.constData(), &info, AT_SYMLINK_NOFOLLOW) == 0 &&
            quint64(info.st_ino) == file.inode && S_ISREG(info.st_mode))
            ::unlinkat(m_folderFd, file.aside.constData(), 0);
    }
    m_staged.clear();
    m_removals.clear();
    m_kept.clear();
}

} // namespace kit
