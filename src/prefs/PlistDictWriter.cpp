// Writing a node tree as the lines of an XML property list: one element per line, indented by tabs, keys and
// values escaped so that the text is well-formed XML that any property-list reader reads back.
#include "prefs/PlistDict.h"

#include "kit/TextStream.h"
#include "prefs/PlistText.h"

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
    if (!ok || code == 0 || code > 0x10FFFF || (code >= 0xD800 && code <= 0xDFFF))
        return QString();
    const char32_t c = char32_t(code);
    return QString::fromUcs4(&c, 1);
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

void plistDict::Write(const LineSink& writeLine, int depth) const
{
    const QString indent(depth > 0 ? depth : 0, u'\t');
    for (int position = 0; position < types.size(); ++position) {
        const QString key = types.keyAt(position);
        const QString type = types.value(key);
        const bool dict = sameText(type, u"dict");
        const bool array = sameText(type, u"array");
        if (!isArray)
            writeLine(indent + QStringLiteral("<key>") + BracketsToCode(key) + QStringLiteral("</key>"));
        if (dict || array) {
            const QString element = dict ? QStringLiteral("dict") : QStringLiteral("array");
            const int at = childPositionExact(key);
            const plistDict* node = at < 0 ? nullptr : children[size_t(at)].get();
            if (!node || node->count() == 0) {
                writeLine(indent + u'<' + element + QStringLiteral("/>"));
            } else {
                writeLine(indent + u'<' + element + u'>');
                node->Write(writeLine, depth + 1);
                writeLine(indent + QStringLiteral("</") + element + u'>');
            }
            continue;
        }
        const QString text = BracketsToCode(values.value(key));
        if (sameText(type, u"data")) {
            writeLine(indent + QStringLiteral("<data>"));
            writeLine(indent + text);
            writeLine(indent + QStringLiteral("</data>"));
        } else if (sameText(type, u"boolean")) {
            writeLine(indent + (sameText(text, u"true") ? QStringLiteral("<true/>") : QStringLiteral("<false/>")));
        } else {
            writeLine(indent + u'<' + type + u'>' + text + QStringLiteral("</") + type + u'>');
        }
    }
}

void plistDict::Write(kit::TextOutputStream& stream, int depth) const
{
    Write([&stream](const QString& line) { stream.writeLine(line); }, depth);
}

QStringList plistDict::WriteLines(int depth) const
{
    QStringList lines;
    Write([&lines](const QString& line) { lines.append(line); }, depth);
    return lines;
}
