#include "kit/NumberedFiles.h"

#include <QDir>
#include <QHash>

#include <algorithm>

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

bool isAsideLeftover(const QString& fileName)
{
    static const QLatin1String suffix(".aside");
    // "." + at least one character of the target's name + "." + 8 + ".aside"
    if (!fileName.startsWith(QLatin1Char('.')) || !fileName.endsWith(suffix) || fileName.size() < 2 + 1 + 8 + 6)
        return false;
    const qsizetype tagEnd = fileName.size() - suffix.size();
    const QStringView tag = QStringView(fileName).mid(tagEnd - 8, 8);
    const bool tagged = std::all_of(tag.begin(), tag.end(), [](QChar c) {
        return (c >= QLatin1Char('a') && c <= QLatin1Char('z')) || (c >= QLatin1Char('0') && c <= QLatin1Char('9'));
    });
    if (!tagged)
        return false;
    // ".<name>.<tag>.aside", or ".<name>.kav-<host>-<process>-<tag>.aside", which names the process that writes it.
    const QChar before = fileName.at(tagEnd - 9);
    return before == QLatin1Char('.') ||
           (before == QLatin1Char('-') && QStringView(fileName).left(tagEnd - 9).lastIndexOf(u".kav-") > 0);
}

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

} // namespace kit
