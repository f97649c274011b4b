#include "kit/SetSave.h"

#include "kit/FileName.h"
#include "kit/FolderLock.h"
#include "kit/HeldFolder.h"
#include "kit/SetSaveJournal.h"

#include <QSet>
#include <QStringList>

#include <algorithm>
#include <climits>
#include <optional>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// The readers of a folder of saved items, and what they tell of it.
namespace kit {

using setsave::absolutePathOf;
using setsave::entryNames;
using setsave::isOwnLink;
using setsave::openFolder;

namespace {

// No saved item this program writes comes near this; a larger file at an item's name is not read.
constexpr qint64 LongestSavedItem = qint64(64) << 20;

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

namespace setsave {

QList<SavedEntry> readItems(int folderFd, const QByteArray& path, UnfinishedSave* unfinished,
                            QList<PassedOverEntry>* passedOver)
{
    QList<SavedEntry> entries;
    setsave::View view;
    const UnfinishedSave outcome = setsave::finish(folderFd, path, &view);
    if (unfinished)
        *unfinished = outcome;
    QList<QByteArray> names = entryNames(folderFd);
    // While a journal stays, its items come from where it says, new ones included.
    if (!view.isEmpty()) {
        const QSet<QByteArray> listed(names.cbegin(), names.cend());
        for (auto it = view.cbegin(); it != view.cend(); ++it) {
            if (!it.value().isEmpty() && !listed.contains(it.key()))
                names.append(it.key());
        }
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

} // namespace setsave

namespace {

QList<SavedEntry> readEntries(int folderFd, const QByteArray& path, UnfinishedSave* unfinished,
                              QList<PassedOverEntry>* passedOver)
{
    const SavedItemsLock lock(folderFd);
    QList<SavedEntry> entries = setsave::readItems(folderFd, path, unfinished, passedOver);
    // What this copy read is what its next save of the folder is made against.
    QHash<QString, QByteArray> seen;
    seen.reserve(entries.size());
    for (const SavedEntry& entry : std::as_const(entries))
        seen.insert(entry.name, entry.content);
    setsave::setSeenIn(path, std::move(seen));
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

} // namespace kit
