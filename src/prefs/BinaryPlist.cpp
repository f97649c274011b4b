// Binary property lists: recognising them, and the XML text of a tree read from one.
#include "prefs/BinaryPlist.h"

#include "prefs/Plist.h"

namespace prefs::bplist {

bool isBinary(const QByteArray& head)
{
    return head.left(6).compare(QByteArrayLiteral("bplist"), Qt::CaseInsensitive) == 0;
}

QByteArray xmlText(const plistDict& top)
{
    QStringList lines = plist::defaultHeaders();
    if (top.isArray)
        lines.last() = QStringLiteral("<array>");
    lines += top.WriteLines(1);
    lines << (top.isArray ? QStringLiteral("</array>") : QStringLiteral("</dict>")) << QStringLiteral("</plist>");
    return (lines.join(u'\n') + u'\n').toUtf8();
}

} // namespace prefs::bplist
