#pragma once

#include <QString>
#include <QStringView>

// The comparisons every part of the property-list node makes of keys and type names: case-blind, as the files
// written by other programs spell them either way.
namespace prefs {

inline bool sameText(QStringView a, QStringView b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

// A "dict" or an "array": an entry that holds entries.
inline bool isContainerType(const QString& type)
{
    return sameText(type, u"dict") || sameText(type, u"array");
}

} // namespace prefs
