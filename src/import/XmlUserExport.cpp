// The record reader of XML user exports: the markers, quoted values and comments of the text, and the records of
// each layout. Values are decoded in XmlValueText.cpp, files read in XmlExportFile.cpp.
#include "import/XmlUserExport.h"

#include "import/XmlValueText.h"
#include "kit/CoopThread.h"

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

} // namespace importer
