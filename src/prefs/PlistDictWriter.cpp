// Writing a node tree as the lines of an XML property list: one element per line, indented by tabs, keys and
// values escaped so that the text is well-formed XML that any property-list reader reads back. A text holding a
// character XML cannot hold at all (U+0000–U+0008, U+000B, U+000C, U+000E–U+001F, U+FFFE, U+FFFF) is written as
// <data type="string">, the Base64 of its UTF-8 bytes, which peers read as those bytes and this reader as the text;
// so is a text holding a byte of a file name that is no UTF-8 (a lone surrogate, kit/FileName.h), as the name's own
// bytes; so is a date text peers would refuse in a <date> element, as <data type="date">, and such a key as
// <key encoding="base64">.
#include "prefs/PlistDict.h"

#include "kit/FileName.h"
#include "prefs/PlistText.h"

#include <algorithm>

using prefs::sameText;

namespace {

// The character a numeric reference ("#65", "#x41") stands for, or an empty text.
QString numericReference(QStringView body)
{
    bool ok = false;
    uint code = 0;
    if (body.size() > 2 && (body[1] == u'x' || body[1] == u'X'))
        code = body.mid(2).toUInt(&ok, 16);
    else if (body.size() > 1)
        code = body.mid(1).toUInt(&ok, 10);
    if (!ok || code == 0)
        return QString();
    return prefs::codePointText(char32_t(code));
}

// A character XML 1.0 cannot hold in any form, not even as a character reference: a peer's reader (Python's
// plistlib, any XML parser) would refuse the whole file for it.
bool xmlCannotHold(QChar c)
{
    const char16_t u = c.unicode();
    return (u < 0x20 && u != u'\t' && u != u'\n' && u != u'\r') || u == 0xFFFE || u == 0xFFFF;
}

bool holdsWhatXmlCannot(const QString& text)
{
    return std::any_of(text.begin(), text.end(), xmlCannotHold) || prefs::holdsLoneSurrogate(text);
}

// The bytes a text that XML cannot hold goes as: its UTF-8, a byte of a file name held as a lone surrogate as that
// byte, so that the reader's decoding gives the very text back (plistDict::XmlUnwritableText says when it cannot).
QString base64Of(const QString& text)
{
    return QString::fromLatin1(kit::encodeFileName(text).toBase64());
}

// Whether a type name can be written as the name of its element and read back as that type: letters, digits, "-",
// "_" and ".", beginning with a letter or "_", and no name the reader takes for structure. A type read from
// another writer's attribute may be any text ("a b", "x>y", "key"); it goes as typed data instead.
bool isPlainElementName(const QString& type)
{
    if (type.isEmpty() || sameText(type, u"key") || sameText(type, u"plist"))
        return false;
    const auto isAsciiLetter = [](QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); };
    if (!isAsciiLetter(type.front()) && type.front() != u'_')
        return false;
    return std::all_of(type.begin(), type.end(), [&](QChar c) {
        return isAsciiLetter(c) || (c >= u'0' && c <= u'9') || c == u'-' || c == u'_' || c == u'.';
    });
}

// A text in a double-quoted attribute.
QString attributeText(const QString& text)
{
    return plistDict::BracketsToCode(text).replace(u'"', QStringLiteral("&quot;"));
}

// The key element of a key. A key holding a character XML cannot hold goes as <key encoding="base64">, the Base64 of
// its UTF-8 bytes, which this reader takes back as the key itself; a peer reads the Base64 text as the key, and the
// rest of the file stays readable. Two keys that differ only in such characters so stay two.
QString keyElement(const QString& key)
{
    if (!holdsWhatXmlCannot(key))
        return QStringLiteral("<key>") + plistDict::BracketsToCode(key) + QStringLiteral("</key>");
    return QStringLiteral("<key encoding=\"base64\">") + base64Of(key) + QStringLiteral("</key>");
}

} // namespace

QString plistDict::BracketsToCode(const QString& text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (QChar c : text) {
        switch (c.unicode()) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'\r':
            out += QStringLiteral("&#13;");
            break;
        case u'\n':
            out += QStringLiteral("&#10;");
            break;
        default:
            out += c;
        }
    }
    return out;
}

QString plistDict::CodeToBrackets(const QString& text)
{
    if (!text.contains(u'&'))
        return text;
    QString out;
    out.reserve(text.size());
    qsizetype i = 0;
    while (i < text.size()) {
        const QChar c = text[i];
        if (c == u'&') {
            const qsizetype semi = text.indexOf(u';', i + 1);
            if (semi > i + 1 && semi - i <= 12) {
                const QStringView body = QStringView(text).mid(i + 1, semi - i - 1);
                QString decoded;
                if (sameText(body, u"lt"))
                    decoded = QStringLiteral("<");
                else if (sameText(body, u"gt"))
                    decoded = QStringLiteral(">");
                else if (sameText(body, u"amp"))
                    decoded = QStringLiteral("&");
                else if (sameText(body, u"quot"))
                    decoded = QStringLiteral("\"");
                else if (sameText(body, u"apos"))
                    decoded = QStringLiteral("'");
                else if (body.startsWith(u'#'))
                    decoded = numericReference(body);
                if (!decoded.isEmpty()) {
                    out += decoded;
                    i = semi + 1;
                    continue;
                }
            }
        }
        out += c;
        ++i;
    }
    return out;
}

namespace {

// The lines of a scalar entry's value.
void writeScalar(const plistDict::LineSink& writeLine, const QString& indent, const QString& type, const QString& value)
{
    const QString text = plistDict::BracketsToCode(value);
    const bool plainData = sameText(type, u"data");
    const bool oddDate = sameText(type, u"date") && !plistDict::IsPlainDateText(value);
    if (!plainData && !sameText(type, u"boolean") &&
        (oddDate || !isPlainElementName(type) || holdsWhatXmlCannot(value))) {
        // A text XML cannot hold goes as data, the Base64 of its UTF-8 bytes, which every peer reads (plistlib
        // gives those bytes); the attribute tells this reader to take it back as the text of its own type. So
        // does a date text that peers would refuse in a <date> (an exact date with its fraction of a second,
        // a text that is no date): plistlib refuses the whole file for one; and so does a type whose name
        // could not be an element's.
        writeLine(indent + QStringLiteral("<data type=\"") + attributeText(type) + QStringLiteral("\">"));
        writeLine(indent + base64Of(value));
        writeLine(indent + QStringLiteral("</data>"));
    } else if (plainData) {
        writeLine(indent + QStringLiteral("<data>"));
        writeLine(indent + text);
        writeLine(indent + QStringLiteral("</data>"));
    } else if (sameText(type, u"boolean")) {
        writeLine(indent + (sameText(text, u"true") ? QStringLiteral("<true/>") : QStringLiteral("<false/>")));
    } else {
        writeLine(indent + u'<' + type + u'>' + text + QStringLiteral("</") + type + u'>');
    }
}

QString indentOf(int depth)
{
    return QString(depth > 0 ? depth : 0, u'\t');
}

} // namespace

void plistDict::Write(const LineSink& writeLine, int depth) const
{
    const QString indent = indentOf(depth);
    for (int position = 0; position < types.size(); ++position) {
        const QString key = types.keyAt(position);
        const QString type = types.typeAt(position);
        const bool dict = sameText(type, u"dict");
        const bool array = sameText(type, u"array");
        if (!isArray)
            writeLine(indent + keyElement(key));
        if (dict || array) {
            const QString element = dict ? QStringLiteral("dict") : QStringLiteral("array");
            const plistDict* node = types.childAt(position);
            if (!node || node->count() == 0) {
                writeLine(indent + u'<' + element + QStringLiteral("/>"));
            } else {
                writeLine(indent + u'<' + element + u'>');
                node->Write(writeLine, depth + 1);
                writeLine(indent + QStringLiteral("</") + element + u'>');
            }
            continue;
        }
        writeScalar(writeLine, indent, type, values.value(key));
    }
}

qint64 plistDict::KeyLineLength(const QString& key, int depth)
{
    return qint64(indentOf(depth).size() + keyElement(key).size()) + 1;
}

qint64 plistDict::ValueLinesLength(const QString& type, const QString& value, int depth)
{
    const QString indent = indentOf(depth);
    if (prefs::isContainerType(type)) {
        // "<dict>" and "</dict>", or "<array>" and "</array>", each on a line of its own.
        const qint64 opening = indent.size() + (sameText(type, u"dict") ? 6 : 7) + 1;
        return opening + opening + 1;
    }
    qint64 length = 0;
    writeScalar([&length](const QString& line) { length += line.size() + 1; }, indent, type, value);
    return length;
}

QStringList plistDict::WriteLines(int depth) const
{
    QStringList lines;
    Write([&lines](const QString& line) { lines.append(line); }, depth);
    return lines;
}
