#include "kit/SetSave.h"

#include "kit/FileName.h"
#include "kit/HeldFolder.h"
#include "kit/SetSaveJournal.h"

#include <QFileInfo>
#include <QSet>

#include <algorithm>
#include <climits>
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

bool isOwnLink(const struct stat& info)
{
    return S_ISLNK(info.st_mode) && (info.st_uid == 0 || info.st_uid == ::geteuid());
}

// Why an entry was not read.
enum class NotRead { NoItem, ForeignLink, TooLarge };

// The entry name of the folder dirFd opened for reading: a file as it stands, or what a link names when root or this
// account made the link (each link met on the way judged alike). The link is held while it is judged and read, so the
// target followed is the judged link's, whatever is put at its name meanwhile. -1 otherwise; *why says what it was.
int openItem(int dirFd, QByteArray name, NotRead* why, uid_t* linkOwner)
{
    int heldDir = -1; // a folder a link led to, held while its entry is opened
    int fd = -1;
    for (int hop = 0; hop <= 40; ++hop) {
        // O_NONBLOCK: a FIFO or a device at the name is opened without waiting, and then passed over.
        fd = ::openat(dirFd, name.constData(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
        if (fd >= 0 || errno != ELOOP)
            break;
        const int link = ::openat(dirFd, name.constData(), O_PATH | O_NOFOLLOW | O_CLOEXEC);
        struct stat info;
        if (link < 0 || ::fstat(link, &info) != 0 || !S_ISLNK(info.st_mode)) {
            if (link >= 0)
                ::close(link);
            continue; // no longer a link: opened again as it stands now
        }
        if (!isOwnLink(info)) {
            ::close(link);
            *why = NotRead::ForeignLink;
            *linkOwner = info.st_uid;
            break;
        }
        QByteArray target(PATH_MAX, '\0');
        const ssize_t n = ::readlinkat(link, "", target.data(), size_t(target.size()));
        ::close(link);
        if (n <= 0)
            break;
        target.truncate(n);
        // A relative target is read from the link's own folder; the folders on its way are the link's maker's choice.
        const qsizetype slash = target.lastIndexOf('/');
        if (slash >= 0) {
            const QByteArray folder = slash == 0 ? QByteArray("/") : target.left(slash);
            const int next = ::openat(dirFd, folder.constData(), O_PATH | O_DIRECTORY | O_CLOEXEC);
            if (next < 0)
                break;
            if (heldDir >= 0)
                ::close(heldDir);
            heldDir = dirFd = next;
            name = target.mid(slash + 1);
            if (name.isEmpty())
                name = ".";
        } else {
            name = target;
        }
    }
    if (heldDir >= 0)
        ::close(heldDir);
    return fd;
}

// The whole content of the regular file at name (or the file a link of root's or this account's names); nothing for
// anything else, and *why (when given) tells an entry passed over from one that holds no item at all.
std::optional<QByteArray> contentOf(int folderFd, const QByteArray& name, NotRead* why = nullptr,
                                    uid_t* linkOwner = nullptr)
{
    NotRead notRead = NotRead::NoItem;
    uid_t owner = 0;
    const int fd = openItem(folderFd, name, &notRead, &owner);
    struct stat info;
    std::optional<QByteArray> content;
    const bool regular = fd >= 0 && ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    if (regular && info.st_size > LongestSavedItem) {
        notRead = NotRead::TooLarge;
    } else if (regular) {
        QByteArray bytes;
        char buffer[65536];
        for (;;) {
            const ssize_t n = ::read(fd, buffer, sizeof buffer);
            if (n < 0 && errno == EINTR)
                continue;
            if (n < 0 || bytes.size() + n > LongestSavedItem) {
                notRead = n < 0 ? NotRead::NoItem : NotRead::TooLarge; // a file that grew while it was read
                break;
            }
            if (n == 0) {
                content = bytes;
                break;
            }
            bytes.append(buffer, n);
        }
    }
    if (fd >= 0)
        ::close(fd);
    if (why)
        *why = notRead;
    if (linkOwner)
        *linkOwner = owner;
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
                                                          shownFileName(unfinished.keptAs) + QStringLiteral("”"));
        if (unfinished.passedOver.isEmpty()) {
            *explanation += QStringLiteral(", and the saved items were read as they stand.");
        } else {
            QStringList named;
            for (const auto& [name, keptAs] : unfinished.passedOver)
                named.append(QStringLiteral("“") + shownFileName(name) + QStringLiteral("”") +
                             (keptAs.isEmpty()
                                  ? QStringLiteral(" (passed over where it is)")
                                  : QStringLiteral(" (now “") + shownFileName(keptAs) + QStringLiteral("”)")));
            *explanation += QStringLiteral(", and the saved items were read as they were before that save. What that "
                                           "save had already put in their place was set aside and not read: ") +
                            named.join(QStringLiteral(", ")) + QLatin1Char('.');
        }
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

namespace {

QList<SavedEntry> readEntries(int folderFd, const QByteArray& path, UnfinishedSave* unfinished,
                              QList<PassedOverEntry>* passedOver)
{
    QList<SavedEntry> entries;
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
        NotRead why = NotRead::NoItem;
        uid_t owner = 0;
        if (const auto content = contentOf(folderFd, place != view.cend() ? place.value() : name, &why, &owner))
            entries.append({decodeFileName(name), *content});
        else if (passedOver && why == NotRead::ForeignLink)
            passedOver->append({decodeFileName(name),
                                QStringLiteral("a link that another account (user ID %1) made, which Kavrelund does "
                                               "not follow")
                                    .arg(owner)});
        else if (passedOver && why == NotRead::TooLarge)
            passedOver->append({decodeFileName(name), QStringLiteral("larger than any file Kavrelund saves (64 MB)")});
    }
    return entries;
}

} // namespace

bool savedItemsAlert(const UnfinishedSave& unfinished, const QList<PassedOverEntry>& passedOver, const QString& folder,
                     QString* message, QString* explanation)
{
    const bool told = unfinishedSaveAlert(unfinished, folder, message, explanation);
    if (passedOver.isEmpty())
        return told;
    QStringList named;
    for (const PassedOverEntry& entry : passedOver)
        named.append(QStringLiteral("“") + shownFileName(folder + QLatin1Char('/') + entry.name) +
                     QStringLiteral("” (") + entry.reason + QLatin1Char(')'));
    const QString sentence = QStringLiteral("Kavrelund did not read ") + named.join(QStringLiteral(", ")) +
                             QStringLiteral(": ") +
                             (passedOver.size() == 1 ? QStringLiteral("it was left as it is.")
                                                     : QStringLiteral("they were left as they are."));
    if (!told) {
        *message = QStringLiteral("Some saved items were not read");
        *explanation = sentence;
    } else {
        *explanation += QLatin1Char(' ') + sentence;
    }
    return true;
}

QList<SavedEntry> readSavedEntries(const HeldFolder& folder, UnfinishedSave* unfinished,
                                   QList<PassedOverEntry>* passedOver)
{
    if (!folder.isOpen())
        return {};
    return readEntries(folder.fd(), absolutePathOf(folder.path()), unfinished, passedOver);
}

QList<SavedEntry> readSavedEntries(const QString& folder, UnfinishedSave* unfinished,
                                   QList<PassedOverEntry>* passedOver)
{
    const QByteArray path = absolutePathOf(folder);
    const int folderFd = openFolder(path);
    if (folderFd < 0)
        return {};
    QList<SavedEntry> entries = readEntries(folderFd, path, unfinished, passedOver);
    ::close(folderFd);
    return entries;
}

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
    for (const QByteArray& name : kit::entryNames(m_folderFd)) {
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
    auto file = std::make_unique<AsideFile>(m_folderFd, encoded);
    file->keepAttributesOf(encodeFileName(takesOver));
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
    QString inTheWay;
    if (journalInTheWay(&inTheWay)) {
        if (error)
            *error = inTheWay;
        cancel();
        return false;
    }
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
            (S_ISREG(old.st_mode) || isOwnLink(old)))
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
