#include "kit/SetSaveJournal.h"

#include "kit/AsideFile.h"
#include "kit/FileName.h"

#include <QRandomGenerator>

#include <algorithm>
#include <optional>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit::setsave {

// The entry's lstat(), or nothing when there is none.
std::optional<struct stat> entry(int folderFd, const QByteArray& name)
{
    struct stat info;
    if (name.isEmpty() || ::fstatat(folderFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return std::nullopt;
    return info;
}

UnfinishedSave outcome(UnfinishedSave::Outcome kind, const QByteArray& name, const QString& reason)
{
    UnfinishedSave result;
    result.outcome = kind;
    result.entry = decodeFileName(name);
    result.reason = reason;
    return result;
}

namespace {

constexpr char FirstHeader[] = "kavrelund saved set 1"; // names files by their paths; written by earlier versions
constexpr char Header[] = "kavrelund saved set 2";      // names the folder's entries only
// A journal is a few lines a saved item; one larger than this is no journal this program wrote.
constexpr qint64 LongestJournal = qint64(64) << 20;

void (*stepHook)(int) = nullptr;
int stepCount = 0;

QString reasonOf(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

bool canBeFileName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

bool isAside(const QByteArray& name)
{
    return canBeFileName(name) && isAsideFileName(name);
}

bool isItem(const QByteArray& name)
{
    return canBeFileName(name) && !isAsideFileName(name);
}

bool isFileOrLink(const struct stat& info)
{
    return S_ISREG(info.st_mode) || S_ISLNK(info.st_mode);
}

struct Failure
{
    QByteArray entry;
    int error = 0;
};

std::optional<Failure> renameIn(int folderFd, const QByteArray& from, const QByteArray& to, const QByteArray& shown)
{
    if (::renameat(folderFd, from.constData(), folderFd, to.constData()) != 0)
        return Failure{shown, errno};
    stepDone();
    return std::nullopt;
}

std::optional<Failure> unlinkIn(int folderFd, const QByteArray& name)
{
    if (::unlinkat(folderFd, name.constData(), 0) != 0 && errno != ENOENT)
        return Failure{name, errno};
    stepDone();
    return std::nullopt;
}

bool isNewFile(int folderFd, const Put& put)
{
    const auto target = entry(folderFd, put.target);
    return target && put.inode != 0 && quint64(target->st_ino) == put.inode && S_ISREG(target->st_mode);
}

// Each step may have been done before, by a run that was killed: what is done already is passed over.
std::optional<Failure> forward(int folderFd, const Journal& journal)
{
    for (const Put& put : journal.puts) {
        if (!entry(folderFd, put.staged)) {
            // In place already; a journal of the first form cannot tell, and its step is counted done.
            if (put.inode == 0 || isNewFile(folderFd, put))
                continue;
            return Failure{put.target, ENOENT};
        }
        const auto old = entry(folderFd, put.target);
        if (old && !put.backup.isEmpty() && !entry(folderFd, put.backup)) {
            if (!isFileOrLink(*old))
                return Failure{put.target, S_ISDIR(old->st_mode) ? EISDIR : EEXIST};
            if (auto failed = renameIn(folderFd, put.target, put.backup, put.target))
                return failed;
        }
        if (auto failed = renameIn(folderFd, put.staged, put.target, put.target))
            return failed;
    }
    for (const Removal& removal : journal.removals) {
        const auto old = entry(folderFd, removal.name);
        if (!old || !isFileOrLink(*old)) // gone already; a folder is never removed
            continue;
        if (auto failed = removal.backup.isEmpty() ? unlinkIn(folderFd, removal.name)
                                                   : renameIn(folderFd, removal.name, removal.backup, removal.name))
            return failed;
    }
    return std::nullopt;
}

std::optional<Failure> backward(int folderFd, const Journal& journal)
{
    for (auto it = journal.removals.crbegin(); it != journal.removals.crend(); ++it) {
        if (entry(folderFd, it->backup) && !entry(folderFd, it->name)) {
            if (auto failed = renameIn(folderFd, it->backup, it->name, it->name))
                return failed;
        }
    }
    for (auto it = journal.puts.crbegin(); it != journal.puts.crend(); ++it) {
        if (entry(folderFd, it->backup)) {
            if (auto failed = renameIn(folderFd, it->backup, it->target, it->target))
                return failed;
        } else if (isNewFile(folderFd, *it)) {
            if (auto failed = unlinkIn(folderFd, it->target))
                return failed;
        }
        if (entry(folderFd, it->staged)) {
            if (auto failed = unlinkIn(folderFd, it->staged))
                return failed;
        }
    }
    return std::nullopt;
}

// The save is over (made or undone): the journal goes after every step reached the disk, then what was kept aside.
void close(int folderFd, const Journal& journal)
{
    ::fsync(folderFd);
    if (::unlinkat(folderFd, SetSaveJournalName, 0) != 0 && errno != ENOENT)
        return; // it stays; every step of it is done, so the next reader finds nothing left to do
    ::fsync(folderFd);
    stepDone();
    if (journal.undo)
        return;
    for (const Put& put : journal.puts) {
        if (entry(folderFd, put.backup))
            unlinkIn(folderFd, put.backup);
    }
    for (const Removal& removal : journal.removals) {
        if (entry(folderFd, removal.backup))
            unlinkIn(folderFd, removal.backup);
    }
}

// What readers read while the journal stays: the items after the save, or, once its undoing began, those before.
View viewOf(int folderFd, const Journal& journal)
{
    View view;
    if (!journal.undo) {
        for (const Put& put : journal.puts) {
            if (entry(folderFd, put.staged))
                view.insert(put.target, put.staged);
        }
        for (const Removal& removal : journal.removals)
            view.insert(removal.name, QByteArray());
        return view;
    }
    for (const Put& put : journal.puts) {
        if (entry(folderFd, put.backup))
            view.insert(put.target, put.backup);
        else if (isNewFile(folderFd, put))
            view.insert(put.target, QByteArray());
    }
    for (const Removal& removal : journal.removals) {
        if (entry(folderFd, removal.backup))
            view.insert(removal.name, removal.backup);
    }
    return view;
}

QByteArray hex(const QByteArray& name)
{
    return name.isEmpty() ? QByteArray("-") : name.toHex();
}

QByteArray unhex(const QByteArray& word)
{
    return word == "-" ? QByteArray() : QByteArray::fromHex(word);
}

// The journal's text, or nothing when it is not one this program wrote for this folder.
std::optional<Journal> parse(const QByteArray& text, const QByteArray& folderPath, QString* why)
{
    QList<QByteArray> lines = text.split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    const bool first = !lines.isEmpty() && lines.first() == FirstHeader;
    if (lines.isEmpty() || (!first && lines.first() != Header)) {
        *why = QStringLiteral("it is not a journal Kavrelund wrote");
        return std::nullopt;
    }
    Journal journal;
    journal.undoable = !first;
    const QByteArray inFolder = folderPath + '/';
    for (qsizetype i = 1; i < lines.size(); ++i) {
        const QList<QByteArray> words = lines.at(i).split(' ');
        bool ok = false;
        if (first && words.size() == 3 && words.at(0) == "put") {
            // The first form named the files by their paths: only files of this very folder are taken.
            const QByteArray staged = QByteArray::fromHex(words.at(1));
            const QByteArray target = QByteArray::fromHex(words.at(2));
            if (staged.startsWith(inFolder) && target.startsWith(inFolder)) {
                const Put put{staged.mid(inFolder.size()), target.mid(inFolder.size()), {}, 0};
                ok = isAside(put.staged) && isItem(put.target);
                journal.puts.append(put);
            }
        } else if (first && words.size() == 2 && (words.at(0) == "remove" || words.at(0) == "removeentry")) {
            journal.removals.append({QByteArray::fromHex(words.at(1)), {}});
            ok = isItem(journal.removals.last().name);
        } else if (!first && (words.size() == 5 || words.size() == 6) && words.at(0) == "put") {
            Put put{unhex(words.at(1)), unhex(words.at(2)), unhex(words.at(3)), words.at(4).toULongLong(&ok)};
            bool ownerOk = true;
            if (words.size() == 6) {
                put.owner = words.at(5).toLongLong(&ownerOk);
                ownerOk = ownerOk && put.owner >= 0 && put.owner < qint64(uid_t(-1));
            }
            ok = ok && ownerOk && put.inode != 0 && isAside(put.staged) && isItem(put.target) &&
                 (put.backup.isEmpty() || isAside(put.backup));
            journal.puts.append(put);
        } else if (!first && words.size() == 3 && words.at(0) == "remove") {
            journal.removals.append({unhex(words.at(1)), unhex(words.at(2))});
            ok = isItem(journal.removals.last().name) && isAside(journal.removals.last().backup);
        } else if (!first && words.size() == 1 && words.at(0) == "undo" && i == lines.size() - 1) {
            journal.undo = ok = true;
        }
        if (!ok) {
            *why = QStringLiteral("it names entries outside its folder or is not a journal Kavrelund wrote");
            return std::nullopt;
        }
    }
    return journal;
}

// The journal's text (a regular file, read through no link); otherwise the reason it cannot be read.
std::optional<QByteArray> readJournal(int folderFd, const struct stat* info, QString* why)
{
    const int fd = ::openat(folderFd, SetSaveJournalName, O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
        *why = reasonOf(errno);
        return std::nullopt;
    }
    struct stat opened;
    QByteArray text;
    if (::fstat(fd, &opened) != 0 || opened.st_dev != info->st_dev || opened.st_ino != info->st_ino ||
        !S_ISREG(opened.st_mode) || opened.st_size > LongestJournal) {
        ::close(fd);
        *why = QStringLiteral("it is not a journal Kavrelund wrote");
        return std::nullopt;
    }
    text.resize(qsizetype(opened.st_size));
    qsizetype got = 0;
    while (got < text.size()) {
        const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break;
        got += n;
    }
    ::close(fd);
    text.truncate(got);
    return text;
}

} // namespace

void setStepHook(void (*hook)(int))
{
    stepHook = hook;
    stepCount = 0;
}

void stepDone()
{
    if (stepHook)
        stepHook(++stepCount);
}

QByteArray Journal::text() const
{
    QByteArray out = QByteArray(Header) + '\n';
    for (const Put& put : puts)
        out += "put " + hex(put.staged) + ' ' + hex(put.target) + ' ' + hex(put.backup) + ' ' +
               QByteArray::number(put.inode) + (put.owner >= 0 ? ' ' + QByteArray::number(put.owner) : QByteArray()) +
               '\n';
    for (const Removal& removal : removals)
        out += "remove " + hex(removal.name) + ' ' + hex(removal.backup) + '\n';
    if (undo)
        out += "undo\n";
    return out;
}

UnfinishedSave complete(int folderFd, Journal journal, View* view)
{
    std::optional<Failure> failed;
    if (!journal.undo) {
        failed = forward(folderFd, journal);
        if (!failed) {
            close(folderFd, journal);
            return outcome(UnfinishedSave::Outcome::Finished);
        }
        // The step that failed would fail again: the save is undone, and the journal says so first, so that a run
        // killed while undoing it goes on undoing.
        if (!journal.undoable) {
            if (view)
                *view = viewOf(folderFd, journal);
            return outcome(UnfinishedSave::Outcome::Pending, failed->entry, reasonOf(failed->error));
        }
        journal.undo = true;
        QString error;
        AsideFile file(folderFd, SetSaveJournalName);
        if (!file.open() || !file.write(journal.text()) || !file.commit()) {
            journal.undo = false;
            if (view)
                *view = viewOf(folderFd, journal);
            return outcome(UnfinishedSave::Outcome::Pending, failed->entry, reasonOf(failed->error));
        }
        stepDone();
    }
    const std::optional<Failure> undoFailed = backward(folderFd, journal);
    const Failure cause = failed ? *failed : undoFailed.value_or(Failure{});
    if (undoFailed) {
        if (view)
            *view = viewOf(folderFd, journal);
        return outcome(UnfinishedSave::Outcome::Pending, cause.entry, reasonOf(cause.error));
    }
    close(folderFd, journal);
    return outcome(UnfinishedSave::Outcome::Undone, cause.entry, cause.error ? reasonOf(cause.error) : QString());
}

UnfinishedSave finish(int folderFd, const QByteArray& folderPath, View* view)
{
    const auto info = entry(folderFd, SetSaveJournalName);
    if (!info)
        return outcome(UnfinishedSave::Outcome::None);
    // A link or anything but a file says nothing of what was saved: it is set aside, and the items read as they stand.
    if (!S_ISREG(info->st_mode))
        return setAside(folderFd, SetSaveJournalName,
                        S_ISLNK(info->st_mode) ? QStringLiteral("it is a link") : QStringLiteral("it is not a file"));
    QString why = info->st_nlink != 1                        ? QStringLiteral("it has another name besides this one")
                  : !ownedAsItMayBe(info->st_uid, uid_t(-1)) ? anotherAccount(info->st_uid)
                                                             : QString();
    QString unreadable;
    const std::optional<QByteArray> text = readJournal(folderFd, &*info, &unreadable);
    const std::optional<Journal> journal = text ? parse(*text, folderPath, &unreadable) : std::nullopt;
    if (!journal)
        return setAside(folderFd, SetSaveJournalName, why.isEmpty() ? unreadable : why);
    if (why.isEmpty())
        why = notToCarryOut(folderFd, *journal, info->st_uid);
    if (!why.isEmpty())
        return takeBack(folderFd, *journal, info->st_uid, why, view);
    return complete(folderFd, *journal, view);
}

} // namespace kit::setsave
