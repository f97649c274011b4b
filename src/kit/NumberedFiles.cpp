#include "kit/NumberedFiles.h"

#include "kit/AsideFile.h"
#include "kit/FileName.h"

#include <QDir>
#include <QFileInfo>
#include <QHash>

#include <algorithm>

#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kit {

namespace {

QHash<QString, QSet<QString>>& ownEntries()
{
    static QHash<QString, QSet<QString>> entries;
    return entries;
}

QString folderKey(const QString& folder)
{
    return QDir::cleanPath(QDir(folder).absolutePath());
}

} // namespace

void OwnEntries::read(const QString& folder, const QStringList& entries)
{
    QSet<QString>& own = ownEntries()[folderKey(folder)];
    own.clear();
    for (const QString& entry : entries)
        own.insert(entry);
}

void OwnEntries::wrote(const QString& folder, const QString& entry)
{
    ownEntries()[folderKey(folder)].insert(entry);
}

void OwnEntries::removed(const QString& folder, const QString& entry)
{
    const auto it = ownEntries().find(folderKey(folder));
    if (it != ownEntries().end())
        it->remove(entry);
}

bool OwnEntries::contains(const QString& folder, const QString& entry)
{
    const auto it = ownEntries().constFind(folderKey(folder));
    return it != ownEntries().constEnd() && it->contains(entry);
}

namespace {

constexpr char JournalHeader[] = "kavrelund saved set 1";
// A journal is a few lines a saved item; one larger than this is no journal this program wrote.
constexpr qint64 LongestJournal = qint64(64) << 20;

void (*stepHook)(int) = nullptr;
int stepCount = 0;

QByteArray folderPathOf(const QString& folder)
{
    return encodeFileName(QFileInfo(folder).absoluteFilePath());
}

bool canBeFileName(const QByteArray& name)
{
    return !name.isEmpty() && name != "." && name != ".." && !name.contains('/') && !name.contains('\0');
}

// Removes the folder's entry name when it is a file or a link, or, with emptyFolder, an empty folder (rmdir never
// removes one with anything in it); anything else stays.
void removeEntry(int dirFd, const QByteArray& name, bool emptyFolder)
{
    struct stat info;
    if (::fstatat(dirFd, name.constData(), &info, AT_SYMLINK_NOFOLLOW) != 0)
        return;
    if (S_ISREG(info.st_mode) || S_ISLNK(info.st_mode))
        ::unlinkat(dirFd, name.constData(), 0);
    else if (emptyFolder && S_ISDIR(info.st_mode))
        ::unlinkat(dirFd, name.constData(), AT_REMOVEDIR);
}

struct Journal
{
    QList<std::pair<QByteArray, QByteArray>> puts; // staged path, target path
    QList<std::pair<QByteArray, bool>> removals;   // names in the folder, and whether an empty folder goes too

    QByteArray text() const
    {
        QByteArray out = QByteArray(JournalHeader) + '\n';
        for (const auto& [staged, target] : puts)
            out += "put " + staged.toHex() + ' ' + target.toHex() + '\n';
        for (const auto& [name, emptyFolder] : removals)
            out += (emptyFolder ? "removeentry " : "remove ") + name.toHex() + '\n';
        return out;
    }

    // A line that does not hold what this program writes is passed over.
    static Journal parse(const QByteArray& text)
    {
        Journal journal;
        const QList<QByteArray> lines = text.split('\n');
        if (lines.isEmpty() || lines.first() != JournalHeader)
            return journal;
        for (const QByteArray& line : lines) {
            const QList<QByteArray> words = line.split(' ');
            if (words.size() == 3 && words.at(0) == "put") {
                const QByteArray staged = QByteArray::fromHex(words.at(1));
                const QByteArray target = QByteArray::fromHex(words.at(2));
                // Only a file aside is ever renamed, and only onto a path of its own folder's kind.
                if (staged.startsWith('/') && target.startsWith('/') && !staged.contains('\0') &&
                    !target.contains('\0') && isAsideFileName(staged.mid(staged.lastIndexOf('/') + 1)))
                    journal.puts.append({staged, target});
            } else if (words.size() == 2 && (words.at(0) == "remove" || words.at(0) == "removeentry")) {
                const QByteArray name = QByteArray::fromHex(words.at(1));
                if (canBeFileName(name))
                    journal.removals.append({name, words.at(0) == "removeentry"});
            }
        }
        return journal;
    }
};

void stepDone()
{
    if (stepHook)
        stepHook(++stepCount);
}

// Does what the journal says; each step may have been done before.
void apply(const QByteArray& folderPath, const Journal& journal,
           const std::vector<std::unique_ptr<AsideFile>>* files = nullptr)
{
    QSet<QByteArray> targets;
    for (qsizetype i = 0; i < journal.puts.size(); ++i) {
        const auto& [staged, target] = journal.puts.at(i);
        targets.insert(target);
        if (files) {
            files->at(size_t(i))->place();
        } else {
            struct stat info;
            if (::lstat(staged.constData(), &info) == 0 && S_ISREG(info.st_mode))
                ::rename(staged.constData(), target.constData());
        }
        stepDone();
    }
    const int dirFd = ::open(folderPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dirFd >= 0) {
        for (const auto& [name, emptyFolder] : journal.removals) {
            if (!targets.contains(folderPath + '/' + name)) {
                removeEntry(dirFd, name, emptyFolder);
                stepDone();
            }
        }
    }
    QSet<QByteArray> synced;
    for (const QByteArray& target : std::as_const(targets)) {
        const QByteArray folder = target.left(target.lastIndexOf('/'));
        if (folder != folderPath && !synced.contains(folder)) {
            synced.insert(folder);
            syncFolderOf(target);
        }
    }
    // The renames and removals reach the disk before the journal goes, and its removal after them.
    if (dirFd >= 0) {
        ::fsync(dirFd);
        ::unlinkat(dirFd, SetSaveJournalName, 0);
        ::fsync(dirFd);
        ::close(dirFd);
    }
    stepDone();
}

} // namespace

SetSave::SetSave(const QString& folder, AsideFile::AtLink atLink)
    : m_folder(folder), m_folderPath(folderPathOf(folder)), m_atLink(atLink)
{
    finishSetSave(folder);
}

SetSave::~SetSave()
{
    cancel();
}

void SetSave::setStepHook(void (*hook)(int))
{
    stepHook = hook;
    stepCount = 0;
}

bool SetSave::stage(const QString& name, const QByteArray& bytes, QString* error)
{
    const QByteArray encoded = encodeFileName(name);
    if (!canBeFileName(encoded) || name.contains(QChar(u'\0'))) {
        if (error)
            *error = QString::fromLocal8Bit(std::strerror(EINVAL));
        return false;
    }
    auto file = std::make_unique<AsideFile>(decodeFileName(m_folderPath + '/' + encoded));
    if (!file->open(AsideFile::KeepMode, m_atLink) || !file->write(bytes) || !file->stage()) {
        if (error)
            *error = file->errorString();
        return false;
    }
    m_files.push_back(std::move(file));
    stepDone();
    return true;
}

void SetSave::remove(const QString& name, bool emptyFolder)
{
    const QByteArray encoded = encodeFileName(name);
    if (canBeFileName(encoded) && !name.contains(QChar(u'\0')))
        m_removals.append({encoded, emptyFolder});
}

bool SetSave::commit(QString* error)
{
    if (m_files.empty() && m_removals.isEmpty())
        return true;
    Journal journal;
    for (const auto& file : m_files)
        journal.puts.append({file->stagedPath(), file->targetPath()});
    journal.removals = m_removals;
    if (!writeFileAside(decodeFileName(m_folderPath + '/' + SetSaveJournalName), journal.text(), error)) {
        cancel();
        return false;
    }
    stepDone();
    apply(m_folderPath, journal, &m_files);
    m_files.clear();
    m_removals.clear();
    return true;
}

void SetSave::cancel()
{
    m_files.clear(); // each file aside is removed with its AsideFile
    m_removals.clear();
}

void finishSetSave(const QString& folder)
{
    const QByteArray folderPath = folderPathOf(folder);
    const QByteArray path = folderPath + '/' + SetSaveJournalName;
    const int fd = ::open(path.constData(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0)
        return;
    QByteArray text;
    struct stat info;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= LongestJournal) {
        text.resize(qsizetype(info.st_size));
        qsizetype got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, size_t(text.size() - got));
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            got += n;
        }
        text.truncate(got);
    }
    ::close(fd);
    apply(folderPath, Journal::parse(text));
}

} // namespace kit
