#include "kit/NumberedFiles.h"

#include <QDir>
#include <QHash>
#include <QSet>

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

QString renumberedFileName(const QString& savedFile, int position)
{
    const qsizetype dash = savedFile.indexOf(QLatin1Char('-'));
    if (dash <= 0)
        return QString();
    for (qsizetype i = 0; i < dash; ++i) {
        if (savedFile.at(i) < QLatin1Char('0') || savedFile.at(i) > QLatin1Char('9'))
            return QString();
    }
    return QStringLiteral("%1").arg(position, 3, 10, QLatin1Char('0')) + savedFile.mid(dash);
}

bool OwnEntries::contains(const QString& folder, const QString& entry)
{
    const auto it = ownEntries().constFind(folderKey(folder));
    return it != ownEntries().constEnd() && it->contains(entry);
}

} // namespace kit
