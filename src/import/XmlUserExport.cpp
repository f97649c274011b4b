#include "import/XmlUserExport.h"

#include "kit/CoopThread.h"

#include <QFile>

#include <algorithm>
#include <vector>

namespace importer {

namespace {

const QString ServerRecordStart = QStringLiteral("uid = ");
const QString PlainRecordStart = QStringLiteral("<user name");
const QString NameMarker = QStringLiteral("name text =");
const QString PasswordMarker = QStringLiteral("<pass");
const QString PasswordTextMarker = QStringLiteral("text =");

// An attribute's value stands between double quotes or between apostrophes, as XML allows both.
bool isQuote(QChar c)
{
    return c == u'"' || c == u'\'';
}

// Whether the character at i opens a quoted value: a double quote, or an apostrophe right after an attribute's "="
// (blanks between), so that an apostrophe in a text between elements ("Carl's desk") opens nothing.
bool opensValue(const QString& text, qsizetype i)
{
    const QChar c = text.at(i);
    if (c == u'"')
        return true;
    if (c != u'\'')
        return false;
    qsizetype before = i - 1;
    while (before >= 0 && text.at(before) == u' ')
        --before;
    return before >= 0 && text.at(before) == u'=';
}

// The first marker at or after from that begins before limit and ends by the text's end; -1 when there is none.
// A search never looks past limit (plus the marker's own length), so that a record's searches stay in the record.
qsizetype find(const QString& text, const QString& marker, qsizetype from, qsizetype limit)
{
    const qsizetype end = qMin(text.size(), limit + marker.size() - 1);
    if (from < 0 || from >= end)
        return -1;
    const qsizetype at = QStringView(text).sliced(from, end - from).indexOf(marker, 0, Qt::CaseInsensitive);
    return at < 0 ? -1 : from + at;
}

// Whether c may stand inside an XML name: a "uid" after one is the end of a longer name ("guid", "generateduid").
bool isNameCharacter(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// The end of the line that begins at from: the index of its line break (or the text's length), and in *next the
// start of the following line.
qsizetype lineEnd(const QString& text, qsizetype from, qsizetype* next)
{
    qsizetype i = from;
    while (i < text.size() && text.at(i) != u'\n' && text.at(i) != u'\r')
        ++i;
    qsizetype after = i;
    if (after < text.size()) {
        ++after;
        if (text.at(i) == u'\r' && after < text.size() && text.at(after) == u'\n')
            ++after;
    }
    *next = after;
    return i;
}

// The character a reference's body names ("amp", "#233", "#xE9"), or none: a name XML does not define (names are
// compared as XML compares them, with case), a number past U+10FFFF, a surrogate and U+0000 name none.
char32_t referencedCharacter(QStringView body)
{
    static const std::pair<QStringView, char32_t> named[] = {
        {u"amp", U'&'}, {u"lt", U'<'}, {u"gt", U'>'}, {u"quot", U'"'}, {u"apos", U'\''}};
    for (const auto& [name, c] : named)
        if (body == name)
            return c;
    if (body.size() < 2 || body.at(0) != u'#')
        return 0;
    const bool hex = body.at(1) == u'x';
    const QStringView digits = body.sliced(hex ? 2 : 1);
    if (digits.isEmpty())
        return 0;
    char32_t code = 0;
    for (const QChar d : digits) {
        const char16_t u = d.unicode();
        const int value = u >= u'0' && u <= u'9'          ? u - u'0'
                          : hex && u >= u'a' && u <= u'f' ? u - u'a' + 10
                          : hex && u >= u'A' && u <= u'F' ? u - u'A' + 10
                                                          : -1;
        if (value < 0)
            return 0;
        code = code * (hex ? 16 : 10) + char32_t(value);
        if (code > 0x10FFFF)
            return 0;
    }
    if (code >= 0xD800 && code <= 0xDFFF)
        return 0;
    return code;
}

// A value's text as XML gives it: every reference to one of the five named entities or to a character by its
// number becomes that character; "&" that starts no reference stays as written. A reference to a TAB or a line
// break becomes a blank, as the text's own TAB does: a record holds its fields between TABs on one line.
QString xmlValueText(const QString& value)
{
    if (!value.contains(u'&'))
        return value;
    QString out;
    out.reserve(value.size());
    qsizetype i = 0;
    while (i < value.size()) {
        // A reference is short: the longest, "&#x10FFFF;", has eight characters between "&" and ";". Its ";" is
        // looked for only that far, so that a value of many "&" costs what its characters cost.
        const qsizetype reach = qMin<qsizetype>(13, value.size() - i);
        const qsizetype semi = value.at(i) == u'&' ? QStringView(value).sliced(i, reach).indexOf(u';', 1) : -1;
        const char32_t c = semi > 1 ? referencedCharacter(QStringView(value).sliced(i + 1, semi - 1)) : 0;
        if (c == 0) {
            out += value.at(i++);
            continue;
        }
        if (c == U'\t' || c == U'\n' || c == U'\r')
            out += u' ';
        else
            out += QStringView(QChar::fromUcs4(c));
        i += semi + 1;
    }
    return out;
}

struct Quoted
{
    enum State { Missing, Unterminated, Read } state = Missing;
    QString value;
    qsizetype close = -1; // index of the closing quote
};

// The first quote (of either form) at or after from that stands before limit; -1 when there is none.
qsizetype findQuote(const QString& text, qsizetype from, qsizetype limit)
{
    limit = qMin(limit, text.size());
    if (from < 0 || from >= limit)
        return -1;
    const QChar* data = text.constData();
    for (qsizetype i = from; i < limit; ++i) {
        if (isQuote(data[i]) && opensValue(text, i))
            return i;
    }
    return -1;
}

// The quoted value whose opening quote is the first one at or after from, if that quote stands before limit. It
// runs to the next quote of the same form: an apostrophe inside double quotes is text, and the other way round.
Quoted quotedValue(const QString& text, qsizetype from, qsizetype limit)
{
    Quoted q;
    const qsizetype open = findQuote(text, from, limit);
    if (open < 0)
        return q;
    const qsizetype close = text.indexOf(text.at(open), open + 1);
    if (close < 0) {
        q.state = Quoted::Unterminated;
        return q;
    }
    q.state = Quoted::Read;
    q.value = xmlValueText(text.mid(open + 1, close - open - 1));
    q.close = close;
    return q;
}

// The text without its comments: "<!--" outside every tag opens one, which ends with the next "-->" (or with the
// text). Inside a tag it is text of a quoted value. Nothing a comment holds becomes part of a record.
QString withoutComments(const QString& text)
{
    if (!text.contains(QLatin1String("<!--")))
        return text;
    QString out;
    out.reserve(text.size());
    const qsizetype n = text.size();
    bool inTag = false;
    QChar quote;
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (inTag) {
            if (opensValue(text, i))
                quote = c;
            else if (c == u'>')
                inTag = false;
        } else if (c == u'<') {
            if (!QStringView(text).sliced(i).startsWith(u"<!--")) {
                inTag = true;
                continue;
            }
            out += QStringView(text).sliced(copied, i - copied);
            const qsizetype close = text.indexOf(QLatin1String("-->"), i + 4);
            if (close < 0)
                return out;
            i = close + 2;
            copied = close + 3;
        }
    }
    out += QStringView(text).sliced(copied);
    return out;
}

// Where the server layout's records start: at the attribute "uid" of an element, that is the marker "uid = " inside
// a tag, outside every quoted value and comment, and not the end of a longer name. Found in one pass over the text
// from its start, so that a value such as "a3 uid = 9" is never taken for a user's start.
std::vector<qsizetype> serverRecordStarts(const QString& text)
{
    std::vector<qsizetype> starts;
    const qsizetype n = text.size();
    const qsizetype markerSize = ServerRecordStart.size();
    bool inTag = false;
    QChar quote; // the quote of the value open, none outside one
    for (qsizetype i = 0; i < n; ++i) {
        const QChar c = text.at(i);
        if (!quote.isNull()) {
            if (c == quote)
                quote = QChar();
        } else if (!inTag) {
            if (c != u'<')
                continue;
            if (QStringView(text).sliced(i).startsWith(u"<!--")) {
                const qsizetype close = text.indexOf(QStringLiteral("-->"), i + 4);
                if (close < 0)
                    break;
                i = close + 2;
            } else {
                inTag = true;
            }
        } else if (opensValue(text, i)) {
            quote = c;
        } else if (c == u'>') {
            inTag = false;
        } else if ((c == u'u' || c == u'U') && i + markerSize <= n &&
                   QStringView(text).sliced(i, markerSize).compare(ServerRecordStart, Qt::CaseInsensitive) == 0 &&
                   !isNameCharacter(text.at(i - 1))) {
            starts.push_back(i);
        }
    }
    return starts;
}

// Reads the records of one layout. The start of the next record bounds every search of the current one, so the
// text is read once whatever the records hold or lack; a value that runs past that start (the marker stood inside
// the value) moves the bound on.
class RecordScanner
{
public:
    RecordScanner(const QString& text, bool serverLayout)
        : m_text(text), m_start(serverLayout ? ServerRecordStart : PlainRecordStart), m_server(serverLayout)
    {
        if (m_server)
            m_serverStarts = serverRecordStarts(text);
    }

    QStringList records()
    {
        QStringList out;
        qsizetype pos = 0;
        while (!m_ended) {
            const qsizetype start = findStart(pos);
            if (start < 0)
                break;
            const Quoted first = quotedValue(m_text, start + m_start.size(), m_text.size());
            if (first.state != Quoted::Read)
                break;
            m_limit = nextStart(first.close + 1);
            out.append(readRest(first));
            pos = m_limit;
            kit::YieldToNextThread();
        }
        return out;
    }

private:
    // The next record start at or after from; -1 when there is none.
    qsizetype findStart(qsizetype from) const
    {
        if (m_server)
            return findServerStart(from);
        return find(m_text, m_start, from, m_text.size());
    }

    qsizetype findServerStart(qsizetype from) const
    {
        const auto at = std::lower_bound(m_serverStarts.begin(), m_serverStarts.end(), from);
        return at == m_serverStarts.end() ? -1 : *at;
    }

    qsizetype nextStart(qsizetype from) const
    {
        const qsizetype next = findStart(from);
        return next < 0 ? m_text.size() : next;
    }

    // A value read inside the record; the bound moves past it when the value held the record-start marker.
    bool accept(const Quoted& q, QString* value, qsizetype* after)
    {
        if (q.state == Quoted::Unterminated)
            m_ended = true;
        if (q.state != Quoted::Read)
            return false;
        *value = q.value;
        *after = q.close + 1;
        if (q.close >= m_limit)
            m_limit = nextStart(q.close + 1);
        return true;
    }

    // The value after a marker searched from from, both before limit.
    bool markedValue(const QString& marker, qsizetype from, qsizetype limit, QString* value, qsizetype* after)
    {
        if (m_ended)
            return false;
        const qsizetype at = find(m_text, marker, from, limit);
        if (at < 0)
            return false;
        return accept(quotedValue(m_text, at + marker.size(), limit), value, after);
    }

    // The first characters of the password type's value, which decide the type: as written, or as XML gives them
    // when they hold a reference and the value closes in the record.
    QString typeHead(qsizetype open) const
    {
        const QString head = m_text.mid(open + 1, 5);
        if (!head.contains(u'&'))
            return head;
        // The closing quote is looked for inside the record only.
        const qsizetype close =
            open + 1 < m_limit ? QStringView(m_text).sliced(open + 1, m_limit - open - 1).indexOf(m_text.at(open)) : -1;
        return close < 0 ? head : xmlValueText(m_text.mid(open + 1, close));
    }

    QString readRest(const Quoted& first)
    {
        QStringList fields{first.value};
        qsizetype after = first.close + 1;
        // The names stand before the password element of the same record.
        const qsizetype password = find(m_text, PasswordMarker, after, m_limit);
        const qsizetype namesLimit = password >= 0 ? password : m_limit;
        QString value;
        if (m_server) {
            for (int i = 0; i < 2; ++i) {
                value.clear();
                markedValue(NameMarker, after, namesLimit, &value, &after);
                fields.append(value);
            }
        } else {
            value.clear();
            if (!m_ended)
                accept(quotedValue(m_text, after, namesLimit), &value, &after);
            fields.append(value);
        }
        QString type = QStringLiteral("clearText");
        QString secret;
        const qsizetype pass = m_ended ? -1 : find(m_text, PasswordMarker, after, m_limit);
        if (pass >= 0) {
            const qsizetype open = findQuote(m_text, pass + PasswordMarker.size(), m_limit);
            if (open >= 0) {
                type = xmlPasswordType(typeHead(open));
                markedValue(PasswordTextMarker, open + 1, m_limit, &secret, &after);
            }
        }
        fields << type << secret;
        return fields.join(u'\t');
    }

    const QString& m_text;
    const QString m_start;
    const bool m_server;
    std::vector<qsizetype> m_serverStarts;
    qsizetype m_limit = 0;
    bool m_ended = false;
};

} // namespace

QString normaliseXmlText(QStringView source)
{
    // Each step is one pass over the text, the first into the result and the others in place behind the reading
    // position: the replacements of QString work in batches and move the rest of the text for each, which grows
    // with the square of its size.
    QString text(source.size(), Qt::Uninitialized);
    QChar* const data = text.data();
    const qsizetype size = source.size();
    qsizetype w = 0;
    for (qsizetype i = 0; i < size; ++i) {
        if (source[i] == u'\\' && i + 1 < size && source[i + 1] == u':')
            ++i;
        data[w++] = source[i];
    }
    qsizetype end = w;
    w = 0;
    for (qsizetype i = 0; i < end; ++i) {
        const QChar c = data[i];
        if (c == u'\r' || c == u'\n')
            continue;
        data[w++] = c == QChar(0x2019) ? QChar(u'\'') : c == u'\t' ? QChar(u' ') : c;
    }
    // Every pair of blanks becomes one blank, twice over.
    for (int pass = 0; pass < 2; ++pass) {
        end = w;
        w = 0;
        for (qsizetype i = 0; i < end; ++i) {
            if (data[i] == u' ' && i + 1 < end && data[i + 1] == u' ')
                ++i;
            data[w++] = data[i];
        }
    }
    text.truncate(w);
    return text;
}

QString xmlPasswordType(const QString& typeValue)
{
    const QString head = typeValue.left(5);
    if (head.compare(QLatin1String("encry"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("encrypted");
    if (head.compare(QLatin1String("crypt"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("crypt");
    return QStringLiteral("clearText");
}

QStringList xmlRecords(const QString& normalised, bool serverLayout)
{
    const QString text = withoutComments(normalised);
    return RecordScanner(text, serverLayout).records();
}

XmlUserExport readXmlUserExport(const QString& text)
{
    XmlUserExport result;
    qsizetype pos = 0;
    QString line3;
    for (int line = 1; line <= 3; ++line) {
        if (pos >= text.size())
            return result; // fewer than four lines: no users
        qsizetype next = 0;
        const qsizetype end = lineEnd(text, pos, &next);
        if (line == 3)
            line3 = text.mid(pos, end - pos);
        pos = next;
    }
    result.serverLayout = line3.contains(QLatin1String("MacOSXServer"), Qt::CaseInsensitive);
    if (pos >= text.size())
        return result;
    result.records = xmlRecords(normaliseXmlText(QStringView(text).sliced(pos)), result.serverLayout);
    return result;
}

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
