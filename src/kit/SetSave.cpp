#include "kit/SetSave.h"

#include "kit/FileName.h"
#include "kit/SetSaveJournal.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

// No saved item this program writes comes near this; a larger file at an item's name is not read.
constexpr qint64 LongestSavedItem = qint64(64) << 20;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

int openFolder(const QByteArray& path)
{
    return ::open(path.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

QByteArray absolutePathOf(const QString& folder)
{
    return encodeFileName(QFileInfo(folder).absoluteFilePath());
}

bool canBeFileName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// The whole content of the regular file (or the file a link names) at name; nothing for anything else.
std::optional<QByteArray> contentOf(int folderFd, const QByteArray& name)
{
    // O_NONBLOCK: a FIFO or a device at the name is opened without waiting, and then passed over.
    const int fd = ::openat(folderFd, name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    struct stat info;
    std::optional<QByteArray> content;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= LongestSavedItem) {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || bytes.size() + n > LongestSavedItem) {
                bytes.clear();
                break;
            }
            if (n == 0) {
                content = bytes;
                break;
            }
            bytes.append(buffer, n);
        }
    }
    ::close(fd);
    return content;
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

} // namespace

bool unfinishedSaveAlert(const UnfinishedSave& unfinished, const QString& folder, QString* message,
                         QString* explanation)
{
    const QString entry = shownFileName(folder + QLatin1Char('/') + unfinished.entry);
    switch (unfinished.outcome) {
    case UnfinishedSave::Outcome::None:
    case UnfinishedSave::Outcome::Finished:
        return false;
    case UnfinishedSave::Outcome::SetAside:
        *message = QStringLiteral("An unfinished save was not carried out");
        *explanation = QStringLiteral("Kavrelund did not carry out “") + entry + QStringLiteral("”: ") +
                       unfinished.reason + QStringLiteral(". ") +
                       (unfinished.keptAs.isEmpty() ? QStringLiteral("It was left where it is")
                                                    : QStringLiteral("It was kept as “") +
                                                          shownFileName(unfinished.keptAs) + QStringLiteral("”")) +
                       QStringLiteral(", and the saved items were read as they stand.");
        return true;
    case UnfinishedSave::Outcome::Undone:
        *message = QStringLiteral("The last save could not be finished");
        *explanation = QStringLiteral("It was undone, so the items saved before it were read") +
                       (unfinished.entry.isEmpty() ? QStringLiteral(".")
                                                   : QStringLiteral(" (") + entry + QStringLiteral(": ") +
                                                         unfinished.reason + QStringLiteral(")."));
        return true;
    case UnfinishedSave::Outcome::Pending:
        *message = QStringLiteral("The last save could be neither finished nor undone");
        *explanation = QStringLiteral("The items were read as that save left them, and the next start tries again "
                                      "(") +
                       entry + QStringLiteral(": ") + unfinished.reason + QStringLiteral(").");
        return true;
    }
    return false;
}

QList<SavedEntry> readSavedEntries(const QString& folder, UnfinishedSave* unfinished)
{
    QList<SavedEntry> entries;
    const QByteArray path = absolutePathOf(folder);
    const int folderFd = openFolder(path);
    if (folderFd < 0)
        return entries;
    setsave::View view;
    const UnfinishedSave outcome = setsave::finish(folderFd, path, &view);
    if (unfinished)
        *unfinished = outcome;
    QList<QByteArray> names = entryNames(folderFd);
    // While a journal stays, its items come from where it says, new ones included.
    for (auto it = view.cbegin(); it != view.cend(); ++it) {
        if (!it.value().isEmpty() && !names.contains(it.key()))
            names.append(it.key());
    }
    std::sort(names.begin(), names.end(), [](const QByteArray& a, const QByteArray& b) {
        return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
                                            [](char x, char y) { return uchar(x) < uchar(y); });
    });
    for (const QByteArray& name : std::as_const(names)) {
        if (isAsideFileName(name))
            continue;
        const auto place = view.constFind(name);
        if (place != view.cend() && place.value().isEmpty())
            continue;
        if (const auto content = contentOf(folderFd, place != view.cend() ? place.value() : name))
            entries.append({decodeFileName(name), *content});
    }
    ::close(folderFd);
    return entries;
}

SetSave::SetSave(const QString& folder) : m_folderPath(absolutePathOf(folder))
{
    m_folderFd = openFolder(m_folderPath);
    if (m_folderFd < 0) {
        m_openError = errno;
        return;
    }
    m_unfinished = setsave::finish(m_folderFd, m_folderPath, nullptr);
    // What ended saves left aside is removed; a journal still there keeps its files (see removeEndedAsideFiles).
    removeEndedAsideFiles(m_folderFd);
}

SetSave::~SetSave()
{
    cancel();
    if (m_folderFd >= 0)
        ::close(m_folderFd);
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

bool SetSave::stage(const QString& name, const QByteArray& bytes, QString* error)
{
    const auto failWith = [error](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    if (m_folderFd < 0)
        return failWith(reasonOf(m_openError));
    // An earlier save is still to be finished, or another account's journal could not be moved out of the way:
    // a new journal must not take its place.
    struct stat journal;
    if (::fstatat(m_folderFd, SetSaveJournalName, &journal, AT_SYMLINK_NOFOLLOW) == 0) {
        const bool foreign = m_unfinished.outcome == UnfinishedSave::Outcome::SetAside;
        return failWith(QStringLiteral("“") + shownFileName(QByteArray(SetSaveJournalName)) + QStringLiteral("”, ") +
                        (foreign ? QStringLiteral("a save this account may not carry out, is in the way (")
                                 : QStringLiteral("an earlier save, is still to be finished (") +
                                       shownFileName(m_unfinished.entry) + QStringLiteral(": ")) +
                        m_unfinished.reason + QStringLiteral(")"));
    }
    const QByteArray encoded = encodeFileName(name);
    if (!canBeFileName(encoded) || name.contains(QChar(u'\0')) || isAsideFileName(encoded))
        return failWith(reasonOf(EINVAL));
    auto file = std::make_unique<AsideFile>(m_folderFd, encoded);
    if (!file->open(AsideFile::KeepMode) || !file->write(bytes) || !file->stage())
        return failWith(file->errorString());
    m_files.push_back(std::move(file));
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
    if (m_files.empty() && m_removals.isEmpty())
        return true;
    setsave::Journal journal;
    QSet<QByteArray> targets;
    for (const auto& file : m_files) {
        const QByteArray target = encodeFileName(file->fileName());
        struct stat old;
        const bool hadOld = ::fstatat(m_folderFd, target.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0;
        journal.puts.append(
            {file->stagedName(), target, hadOld ? asideFileName(target) : QByteArray(), file->stagedInode()});
        targets.insert(target);
    }
    for (const QByteArray& name : std::as_const(m_removals)) {
        struct stat old;
        if (!targets.contains(name) && ::fstatat(m_folderFd, name.constData(), &old, AT_SYMLINK_NOFOLLOW) == 0 &&
            (S_ISREG(old.st_mode) || S_ISLNK(old.st_mode)))
            journal.removals.append({name, asideFileName(name)});
    }
    AsideFile journalFile(m_folderFd, SetSaveJournalName);
    if (!journalFile.open() || !journalFile.write(journal.text()) || !journalFile.commit()) {
        if (error)
            *error = shownFileName(QByteArray(SetSaveJournalName)) + QStringLiteral(": ") + journalFile.errorString();
        cancel();
        return false;
    }
    setsave::stepDone();
    // From here the files aside are the journal's.
    for (const auto& file : m_files)
        file->keepStaged();
    m_files.clear();
    m_removals.clear();
    const UnfinishedSave done = setsave::complete(m_folderFd, journal, nullptr);
    if (done.outcome == UnfinishedSave::Outcome::Finished)
        return true;
    if (error)
        *error = shownFileName(done.entry) + QStringLiteral(": ") + done.reason;
    return false;
}

void SetSave::cancel()
{
    m_files.clear(); // each file aside is removed with its AsideFile
    m_removals.clear();
}

} // namespace kit
