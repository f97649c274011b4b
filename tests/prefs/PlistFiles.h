#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

// Property-list files made and read whole for the document's tests.
namespace plistfiles {

// A property list whose root holds containers nested levels deep, each under the key "k" (in an array, at
// position 0), the innermost holding inner.
inline QByteArray nested(int levels, const char* element, const QByteArray& inner = QByteArray())
{
    const QByteArray open = QByteArray("<key>k</key><") + element + ">\n";
    const QByteArray arrayOpen = QByteArray("<") + element + ">\n";
    QByteArray text = "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<plist version=\"1.0\">\n<dict>\n";
    const bool array = QByteArray(element) == "array";
    for (int i = 0; i < levels; ++i)
        text += i == 0 || !array ? open : arrayOpen;
    text += inner + "\n";
    for (int i = 0; i < levels; ++i)
        text += QByteArray("</") + element + ">\n";
    return text + "</dict>\n</plist>\n";
}
inline bool writeAll(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate) && file.write(bytes) == bytes.size();
}

inline QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace plistfiles
