#include "kit/SetSave.h"

#include "kit/FileName.h"
#include "kit/NumberedFiles.h"
#include "kit/SetSaveJournal.h"

#include <QMutex>
#include <QPair>

#include <algorithm>

// What a save of a folder of saved items knows of the copy of the program that makes it: what that copy read or saved
// there last, and so which of the folder's entries are its own and which another copy saved since (another install
// whose folder is this one through a link).
namespace kit {

namespace setsave {

namespace {

QMutex& seenMutex()
{
    static QMutex mutex;
    return mutex;
}

QHash<QByteArray, QHash<QString, QByteArray>>& seenFolders()
{
    static QHash<QByteArray, QHash<QString, QByteArray>> folders;
    return folders;
}

} // namespace

QHash<QString, QByteArray> seenIn(const QByteArray& path)
{
    const QMutexLocker lock(&seenMutex());
    return seenFolders().value(path);
}

void setSeenIn(const QByteArray& path, QHash<QString, QByteArray> entries)
{
    const QMutexLocker lock(&seenMutex());
    seenFolders().insert(path, std::move(entries));
}

} // namespace setsave

namespace {

// The number in front of a saved item's name (the digits before its first "-"); -1 for a name without one.
qint64 numberOf(const QString& name)
{
    const qsizetype dash = name.indexOf(QLatin1Char('-'));
    if (dash <= 0 || dash > 18)
        return -1;
    qint64 number = 0;
    for (qsizetype i = 0; i < dash; ++i) {
        if (name.at(i) < QLatin1Char('0') || name.at(i) > QLatin1Char('9'))
            return -1;
        number = number * 10 + (name.at(i).unicode() - u'0');
    }
    return number;
}

// What stays of a saved item's name when a copy moves the item to another number ("" for a name without one).
QString withoutNumber(const QString& name)
{
    return numberOf(name) < 0 ? QString() : name.mid(name.indexOf(QLatin1Char('-')));
}

QStringList sortedKeys(const QHash<QString, QByteArray>& entries)
{
    QStringList names = entries.keys();
    std::sort(names.begin(), names.end());
    return names;
}

} // namespace

void SetSave::compare() const
{
    if (m_compared)
        return;
    m_compared = true;
    for (const SavedEntry& entry : items()) {
        m_highest = std::max(m_highest, numberOf(entry.name));
        m_present.insert(entry.name, entry.content);
    }
    const QHash<QString, QByteArray> seen = setsave::seenIn(m_folderPath);
    // An entry that holds what this copy read there is this copy's, where it is.
    QStringList changed;
    for (const QString& name : sortedKeys(seen)) {
        const auto now = m_present.constFind(name);
        if (now != m_present.cend() && *now == seen.value(name)) {
            m_places.insert(name, name);
            m_own.insert(name);
        } else {
            changed.append(name);
        }
    }
    // A copy that saves an item it left as it was, under a new number, writes its content again as it was: another
    // copy's entry with the same name after the number and the same content is where this copy's item went. Each such
    // entry stands for one item only.
    QHash<QPair<QString, QByteArray>, QStringList> moved;
    for (const QString& name : sortedKeys(m_present)) {
        const QString rest = withoutNumber(name);
        if (!m_own.contains(name) && !rest.isEmpty())
            moved[qMakePair(rest, m_present.value(name))].append(name);
    }
    for (const QString& name : std::as_const(changed)) {
        const auto it = moved.find(qMakePair(withoutNumber(name), seen.value(name)));
        if (it == moved.end() || it->isEmpty())
            continue;
        const QString place = it->takeFirst();
        m_places.insert(name, place);
        m_own.insert(place);
    }
}

QString SetSave::placeOf(const QString& readFrom) const
{
    compare();
    return m_places.value(readFrom);
}

bool SetSave::heldByAnother(const QString& name) const
{
    compare();
    return m_present.contains(name) && !m_own.contains(name);
}

QByteArray SetSave::content(const QString& name) const
{
    compare();
    return m_present.value(name);
}

QString SetSave::freeName(const QString& name, int above)
{
    compare();
    for (const Staged& file : m_staged)
        m_highest = std::max(m_highest, numberOf(decodeFileName(file.target)));
    m_highest = std::max(m_highest, qint64(above)) + 1;
    const QString free = withoutNumber(name);
    return free.isEmpty() ? name : QString::number(m_highest).rightJustified(3, QLatin1Char('0')) + free;
}

void SetSave::keep(const QString& name)
{
    compare();
    m_kept.insert(name, m_present.value(name));
}

void SetSave::removeTheRest(const std::function<bool(const QByteArray&)>& isItem)
{
    compare();
    QSet<QString> written;
    for (const Staged& file : m_staged)
        written.insert(decodeFileName(file.target));
    QStringList own(m_own.cbegin(), m_own.cend());
    std::sort(own.begin(), own.end());
    for (const QString& name : std::as_const(own)) {
        if (!written.contains(name) && !m_kept.contains(name) && isItem(m_present.value(name)))
            remove(name);
    }
}

QHash<QString, QByteArray> SetSave::entriesAfter() const
{
    // This copy's entries once the save is made: those it wrote and those it left as they stand. What another copy
    // saved, and this one did not show, stays that copy's.
    QHash<QString, QByteArray> entries = m_kept;
    for (const Staged& file : m_staged)
        entries.insert(decodeFileName(file.target), file.bytes);
    return entries;
}

} // namespace kit
