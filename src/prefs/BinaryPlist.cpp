// Binary property lists: recognising them and converting files in place.
#include "prefs/BinaryPlist.h"

#include "kit/AsideFile.h"
#include "prefs/Plist.h"

#include <QFile>

namespace prefs::bplist {

namespace {

bool writeWhole(const QString& path, const QByteArray& bytes, QString* error)
{
    QString reason;
    if (!kit::writeFileAside(path, bytes, &reason)) {
        if (error)
            *error = QStringLiteral("The file “%1” could not be written: %2.").arg(path, reason);
        return false;
    }
    return true;
}

bool readWhole(const QString& path, QByteArray& bytes, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = QStringLiteral("The file “%1” could not be opened: %2.").arg(path, file.errorString());
        return false;
    }
    bytes = file.readAll();
    return true;
}

} // namespace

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

bool convertToXml(const QString& path, QString* error)
{
    QByteArray bytes;
    if (!readWhole(path, bytes, error))
        return false;
    if (!isBinary(bytes))
        return true;
    const auto tree = read(bytes, error);
    return tree && writeWhole(path, xmlText(*tree), error);
}

bool convertToBinary(const QString& path, QString* error)
{
    QByteArray bytes;
    if (!readWhole(path, bytes, error))
        return false;
    if (isBinary(bytes))
        return true;
    plist document(path);
    if (document.error) {
        if (error)
            *error = document.errorMessage;
        return false;
    }
    return writeWhole(path, write(*document.root), error);
}

} // namespace prefs::bplist
