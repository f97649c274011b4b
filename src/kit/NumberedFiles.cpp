#include "kit/NumberedFiles.h"

#include <algorithm>

namespace kit {

namespace {

// The item name of a numbered file name; the whole name when it does not begin with digits and a "-".
QString itemName(const QString& fileName)
{
    const qsizetype dash = fileName.indexOf(QLatin1Char('-'));
    if (dash <= 0 || !std::all_of(fileName.begin(), fileName.begin() + dash, [](QChar c) { return c.isDigit(); }))
        return fileName;
    return fileName.mid(dash + 1);
}

} // namespace

QStringList supersededFiles(const QStringList& before, const QSet<QString>& written)
{
    QSet<QString> writtenItems;
    for (const QString& name : written)
        writtenItems.insert(itemName(name));
    QStringList superseded;
    for (const QString& name : before) {
        if (!written.contains(name) && writtenItems.contains(itemName(name)))
            superseded.append(name);
    }
    return superseded;
}

} // namespace kit
