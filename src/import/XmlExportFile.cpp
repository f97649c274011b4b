// An XML user export read from its file: the encoding its bytes are read in, and the warning for bytes that encoding
// does not allow.
#include "import/XmlUserExport.h"

#include <QFile>

namespace importer {

namespace {

// The encoding an XML declaration at the start of the bytes names ("<?xml version="1.0" encoding="ISO-8859-1"?>"),
// among those the import reads; UTF-8 for none, or for one it does not know.
kit::Encoding declaredEncoding(const QByteArray& bytes)
{
    const qsizetype lineEnd = bytes.indexOf('\n');
    const QByteArray first = bytes.left(lineEnd < 0 ? 256 : qMin<qsizetype>(lineEnd, 256)).toLower();
    if (!first.startsWith("<?xml"))
        return kit::Encoding::UTF8;
    const qsizetype key = first.indexOf("encoding=");
    if (key < 0 || key + 10 > first.size())
        return kit::Encoding::UTF8;
    const char quote = first.at(key + 9);
    const qsizetype close = first.indexOf(quote, key + 10);
    if ((quote != '"' && quote != '\'') || close < 0)
        return kit::Encoding::UTF8;
    const QByteArray name = first.mid(key + 10, close - key - 10).trimmed();
    for (const char* latin1 : {"iso-8859-1", "iso8859-1", "iso_8859-1", "latin1", "latin-1", "l1", "cp819"})
        if (name == latin1)
            return kit::Encoding::ISOLatin1;
    for (const char* windows : {"windows-1252", "cp1252", "x-cp1252"})
        if (name == windows)
            return kit::Encoding::WindowsLatin1;
    for (const char* mac : {"macintosh", "macroman", "mac-roman", "x-mac-roman"})
        if (name == mac)
            return kit::Encoding::MacRoman;
    return kit::Encoding::UTF8;
}

} // namespace

kit::Encoding xmlFileEncoding(const QByteArray& bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return kit::Encoding::UTF8;
    if (bytes.startsWith("\xFE\xFF") || bytes.startsWith("\xFF\xFE"))
        return kit::Encoding::UTF16;
    // As the source probe decides: text with zero bytes in it is UTF-16 without a mark.
    const QByteArray head = bytes.left(64 * 1024);
    if (head.contains('\0') && !kit::looksBinary(head))
        return kit::Encoding::UTF16;
    return declaredEncoding(head);
}

bool readXmlUserExportFile(const QString& path, XmlUserExport* result, QString* error)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        if (error)
            *error = file.errorString();
        return false;
    }
    const kit::Encoding encoding = xmlFileEncoding(bytes);
    bool clean = true;
    // The decoder drops a byte-order mark of the encoding.
    const QString text = kit::decode(bytes, encoding, &clean);
    *result = readXmlUserExport(text);
    result->encoding = encoding;
    result->invalidBytes = !clean;
    return true;
}

SourceMessage invalidXmlBytesMessage(const QString& fileName, kit::Encoding encoding)
{
    return {QStringLiteral("Some characters of “%1” are not valid %2 text.").arg(fileName, kit::encodingName(encoding)),
            QStringLiteral("They are shown as “\uFFFD”. An XML user export is read in the encoding its first line "
                           "names (encoding=\"…\"), as UTF-16 when it begins with a byte-order mark, and as UTF-8 "
                           "otherwise. Save the export again with its encoding named, and import it again.")};
}

} // namespace importer
