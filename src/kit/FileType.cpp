/*
 * Keeps a process-wide list of file types, looked up by name ignoring case, and builds dialog
 * filters from it. Types have to be registered before nameFilters() is called, as a name not found
 * then widens the choice to all files.
 */
#include "kit/FileType.h"

#include <QList>

namespace kit {

namespace {
QList<FileType>& registry()
{
    static QList<FileType> types;
    return types;
}
} // namespace

void registerFileType(const FileType& type)
{
    auto& types = registry();
    for (auto& known : types) {
        if (known.name.compare(type.name, Qt::CaseInsensitive) == 0) {
            // Replaces the entry in place, so a name stays unique in the list and keeps its
            // position.
            known = type;
            return;
        }
    }
    types.append(type);
}

bool findFileType(const QString& name, FileType* type)
{
    for (const auto& known : registry()) {
        if (known.name.compare(name, Qt::CaseInsensitive) == 0) {
            if (type)
                *type = known;
            return true;
        }
    }
    return false;
}

void clearFileTypes()
{
    registry().clear();
}

QStringList nameFilters(const QString& typeNames)
{
    QStringList filters;
    bool any = typeNames.trimmed().isEmpty();
    for (const QString& name : typeNames.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        FileType type;
        if (!findFileType(name.trimmed(), &type) || type.extensions.isEmpty()) {
            any = true;
            continue;
        }
        QStringList patterns;
        for (const QString& ext : type.extensions.split(QLatin1Char(';'), Qt::SkipEmptyParts))
            patterns << QStringLiteral("*.") + ext.trimmed();
        // With "txt;csv" registered for "text", asking for "TEXT;foo" gives "text (*.txt *.csv)"
        // and then "All files (*)".
        filters << QStringLiteral("%1 (%2)").arg(type.name, patterns.join(QLatin1Char(' ')));
    }
    if (any)
        filters << QStringLiteral("All files (*)");
    return filters;
}

} // namespace kit
