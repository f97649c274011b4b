#include "import/DelimitedReader.h"

#include <QStringMatcher>

#include <algorithm>

namespace importer {

namespace {

const QString kMarker = QStringLiteral("dsAttrTypeStandard");

bool holdsDirectoryMarker(QStringView text)
{
    static const QStringMatcher matcher(kMarker, Qt::CaseInsensitive);
    return matcher.indexIn(text) >= 0;
}

// The characters that end the plain run of a row: line ends, a backslash, and a NUL to leave out.
bool special(QChar c)
{
    const char16_t u = c.unicode();
    return u == u'\n' || u == u'\r' || u == u'\\' || u == 0;
}

// What the finishing (pass 5) does to a row: nothing, or something (a scheme separator or a tag may be there). One
// look at each character.
enum class Finishing { None, More };

Finishing finishingOf(QStringView row)
{
    const char16_t* p = row.utf16();
    const qsizetype n = row.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c > u'<')
            continue;
        if (c == u'<' || (c == u':' && i + 2 < n && p[i + 1] == u'/' && p[i + 2] == u'/'))
            return Finishing::More;
    }
    return Finishing::None;
}

// How many rows a piece can end at most: its LFs, or its CRs where it has no LF.
qsizetype lineBreaks(QStringView text)
{
    const char16_t* p = text.utf16();
    const qsizetype lf = std::count(p, p + text.size(), u'\n');
    return lf > 0 ? lf : std::count(p, p + text.size(), u'\r');
}

} // namespace

QString colonTag()
{
    return QStringLiteral("<colon>");
}

QString linefeedTag()
{
    return QStringLiteral("<linefeed>");
}

QString escapedBreak()
{
    return QStringLiteral("\\\n");
}

// Every "afp://" (the letters in any case) becomes "afp<colon>//". Case folding never touches ":" and "/", so the
// search looks for "://" byte-exact and compares only the three letters before it without regard to case.
QString escapeAfp(QString row)
{
    static const QString scheme = QStringLiteral("://");
    qsizetype at = row.indexOf(scheme, 3);
    if (at < 0)
        return row;
    QString out;
    out.reserve(row.size() + 8);
    qsizetype copied = 0;
    while (at >= 0) {
        if (at - 3 >= copied && QStringView(row).sliced(at - 3, 3).compare(u"afp", Qt::CaseInsensitive) == 0) {
            out += QStringView(row).sliced(copied, at - 3 - copied);
            out += u"afp<colon>//";
            copied = at + 3;
        }
        at = row.indexOf(scheme, at + 1);
    }
    if (copied == 0)
        return row;
    out += QStringView(row).sliced(copied);
    return out;
}

QString finishRow(QString row)
{
    row = escapeAfp(std::move(row));
    // The tag holds "<" and ">", which case folding leaves alone: a row without "<" cannot hold it.
    if (row.contains(QLatin1Char('<')) && row.contains(linefeedTag(), Qt::CaseInsensitive))
        row.replace(linefeedTag(), escapedBreak(), Qt::CaseInsensitive);
    return row;
}

QString delimiterFor(const LayoutHints& hints, const QString& current)
{
    if (hints.directoryService)
        return QStringLiteral(":");
    if (hints.tab)
        return QStringLiteral("\t");
    if (hints.semicolon)
        return QStringLiteral(";");
    return current;
}

LayoutHints layoutOf(QStringView text)
{
    LayoutHints hints;
    hints.directoryService = holdsDirectoryMarker(text);
    hints.tab = text.contains(QLatin1Char('\t'));
    hints.semicolon = text.contains(QLatin1Char(';'));
    return hints;
}

DelimitedRowReader::DelimitedRowReader(QChar delimiter) : m_rows{QString()}, m_delimiter(delimiter) {}

void DelimitedRowReader::scanHints(QStringView text)
{
    if (!m_hints.tab && text.contains(QLatin1Char('\t')))
        m_hints.tab = true;
    if (!m_hints.semicolon && text.contains(QLatin1Char(';')))
        m_hints.semicolon = true;
    if (m_hints.directoryService)
        return;
    // The marker is looked for in the text as it is read, its NULs left out.
    QString withoutNuls;
    if (text.contains(QChar(0))) {
        withoutNuls = text.toString();
        withoutNuls.remove(QChar(0));
        text = withoutNuls;
    }
    const qsizetype keep = kMarker.size() - 1;
    // A marker that starts in the tail of earlier pieces and ends in this one.
    if (!m_hintTail.isEmpty()) {
        const QString seam = m_hintTail + text.left(keep).toString();
        if (holdsDirectoryMarker(seam)) {
            m_hints.directoryService = true;
            return;
        }
    }
    if (holdsDirectoryMarker(text)) {
        m_hints.directoryService = true;
        return;
    }
    if (text.size() >= keep)
        m_hintTail = text.right(keep).toString();
    else
        m_hintTail = (m_hintTail + text.toString()).right(keep);
}

void DelimitedRowReader::appendRow(QString row)
{
    m_rows.append(std::move(row));
    // The first row tells whether the text is a directory import file: its header names the attributes.
    if (m_rows.size() == 2)
        m_hints.directoryFile = holdsDirectoryMarker(m_rows.at(1));
    if (m_rowNul) {
        ++m_nuls.rows;
        if (m_nuls.firstRow == 0)
            m_nuls.firstRow = m_rows.size() - 1;
    }
    m_rowNul = false;
}

void DelimitedRowReader::noteNul()
{
    m_rowNul = true;
    if (m_inQuotes || m_quoteClosed)
        m_quotedNuls.push_back(m_row.size());
}

void DelimitedRowReader::endRow()
{
    m_inQuotes = false;
    m_quoteClosed = false;
    m_quotedCR = false;
    m_quotedNuls.clear();
    const qsizetype lines = m_rowBreaks + 1;
    m_rowBreaks = 0;
    if (m_row.isEmpty()) {
        // A line of NULs only is an empty line.
        m_rowNul = false;
        m_spans.clear();
        return;
    }
    if (m_spans.empty()) {
        appendRow(finishRow(std::move(m_row)));
    } else {
        // The finishing leaves the quoted fields as they stand.
        QString row;
        row.reserve(m_row.size());
        qsizetype at = 0;
        for (const auto& [start, end] : m_spans) {
            row += finishRow(m_row.sliced(at, start - at));
            row += QStringView(m_row).sliced(start, end - start);
            at = end;
        }
        row += finishRow(m_row.sliced(at));
        m_spans.clear();
        appendRow(std::move(row));
    }
    if (lines > 1) {
        ++m_joins.rows;
        if (lines > m_joins.longestLines) {
            m_joins.longestLines = lines;
            m_joins.longestRow = m_rows.size() - 1;
        }
    }
    m_row = QString();
}

void DelimitedRowReader::quote()
{
    m_sawQuote = true;
    if (m_row.isEmpty() || m_row.back() == m_delimiter) {
        m_inQuotes = true;
        m_openedBreaks = m_rowBreaks;
        m_rowNulAtOpen = m_rowNul;
        m_spans.emplace_back(m_row.size(), -1);
    }
    m_row += QLatin1Char('"');
}

// The text of an open quoted field, from i up to its closing quote or the end of the piece, as it stands.
void DelimitedRowReader::readQuoted(QStringView text, qsizetype& i)
{
    const qsizetype n = text.size();
    while (i < n && m_inQuotes) {
        const char16_t c = text[i].unicode();
        if (c == u'"') {
            // The matching quote, unless a second one follows ("" is a quote inside the field).
            m_inQuotes = false;
            m_quoteClosed = true;
            m_quotedCR = false;
            m_row += QLatin1Char('"');
            m_spans.back().second = m_row.size();
            ++i;
        } else if (c == 0) {
            noteNul();
            ++i;
        } else if (c == u'\r' || c == u'\n') {
            // A line break of the field is its text; CR LF counts as one.
            if (c == u'\r' || !m_quotedCR)
                ++m_rowBreaks;
            m_quotedCR = c == u'\r';
            m_row += QChar(c);
            ++i;
        } else {
            m_quotedCR = false;
            qsizetype j = i + 1;
            while (j < n && text[j] != u'"' && text[j] != u'\r' && text[j] != u'\n' && text[j].unicode() != 0)
                ++j;
            m_row.append(text.sliced(i, j - i));
            i = j;
        }
    }
}

void DelimitedRowReader::reopenUnmatchedQuote()
{
    // A quoted field whose matching quote never came: its quote is text, and the text after it is read again as
    // text outside quotes, so that a stray quote joins no lines and keeps no escape from being read. The NULs left
    // out of it are put back for the reading to leave out again, row by row.
    const qsizetype open = m_spans.back().first;
    m_spans.pop_back();
    QString tail = m_row.sliced(open + 1);
    m_row.truncate(open + 1);
    for (auto at = m_quotedNuls.rbegin(); at != m_quotedNuls.rend(); ++at) {
        if (*at > open)
            tail.insert(*at - open - 1, QChar(0));
    }
    m_quotedNuls.clear();
    m_inQuotes = false;
    m_quoteClosed = false;
    m_quotedCR = false;
    m_rowBreaks = m_openedBreaks;
    m_rowNul = m_rowNulAtOpen;
    read(tail);
}

void DelimitedRowReader::feed(QStringView text)
{
    if (m_finished || text.isEmpty())
        return;
    scanHints(text);
    const qsizetype n = text.size();
    // Room for the rows of this piece, grown at least twofold so that many small pieces do not copy the list
    // each time.
    const qsizetype breaks = lineBreaks(text);
    // The rows of the whole text, estimated from the first piece large enough to tell, with a little to spare; a
    // row takes a character and its line end at least.
    if (m_expectedChars > 0 && n >= qMin<qsizetype>(m_expectedChars, 64 * 1024)) {
        const double perChar = double(breaks + 1) / double(n);
        const qsizetype rows = qMin(qsizetype(perChar * double(m_expectedChars) * 1.05), m_expectedChars / 2) + 16;
        m_rows.reserve(m_rows.size() + rows);
        m_expectedChars = 0;
    }
    if (m_rows.size() + breaks + 1 > m_rows.capacity())
        m_rows.reserve(qMax(m_rows.size() + breaks + 1, 2 * m_rows.capacity()));
    read(text);
}

void DelimitedRowReader::read(QStringView text)
{
    const qsizetype n = text.size();
    qsizetype i = 0;
    while (i < n) {
        if (m_inQuotes) {
            readQuoted(text, i);
            continue;
        }
        // A directory import file's quotes are its values' text; those of any other text may quote a field.
        const bool quoted = !m_hints.directoryFile;
        const QChar c = text[i];
        if (c.unicode() == 0) {
            noteNul();
            ++i;
            continue;
        }
        if (m_quoteClosed) {
            m_quoteClosed = false;
            if (c == QLatin1Char('"')) {
                m_row += c;
                m_inQuotes = true;
                m_spans.back().second = -1;
                ++i;
                continue;
            }
            m_quotedNuls.clear();
        }
        if (m_afterCR) {
            m_afterCR = false;
            if (c == QLatin1Char('\n')) {
                ++i;
                continue;
            }
        }
        if (m_backslash) {
            m_backslash = false;
            if (c == QLatin1Char('\r') && m_hints.directoryFile) {
                // A directory import file's escaped carriage return is a character of its value.
                m_row += QStringLiteral("\\\r");
                ++i;
                continue;
            }
            // Outside quoted fields a backslash before a line end joins the next line to the row, which keeps the
            // backslash and an LF there; "\:" is an escaped colon under every delimiter, so that a colon-delimited
            // file does not split there.
            if (c == QLatin1Char('\n') || c == QLatin1Char('\r')) {
                m_row += escapedBreak();
                m_afterCR = c == QLatin1Char('\r');
                ++i;
                continue;
            }
            if (c == QLatin1Char(':')) {
                m_row += colonTag();
                ++i;
                continue;
            }
            // A directory import file's escaped backslash: both stay, and neither escapes what follows.
            if (c == QLatin1Char('\\') && m_hints.directoryFile) {
                m_row += QStringLiteral("\\\\");
                ++i;
                continue;
            }
            m_row += QLatin1Char('\\');
        }
        if (c == QLatin1Char('\\')) {
            m_backslash = true;
            ++i;
        } else if (quoted && c == QLatin1Char('"')) {
            quote();
            ++i;
        } else if (c == QLatin1Char('\n')) {
            endRow();
            ++i;
        } else if (c == QLatin1Char('\r')) {
            endRow();
            m_afterCR = true;
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < n && !special(text[j]) && !(quoted && text[j] == QLatin1Char('"')))
                ++j;
            // A whole row within this piece, ended by a line break, that needs no finishing goes straight into the rows'
            // text blocks.
            if (m_row.isEmpty() && j < n && (text[j] == QLatin1Char('\n') || text[j] == QLatin1Char('\r'))) {
                const QStringView row = text.sliced(i, j - i);
                if (finishingOf(row) == Finishing::None) {
                    appendRow(m_texts.make(row));
                    i = j;
                    continue;
                }
            }
            m_row.append(text.sliced(i, j - i));
            i = j;
        }
    }
}

void DelimitedRowReader::finish()
{
    if (m_finished)
        return;
    for (;;) {
        if (m_backslash)
            m_row += QLatin1Char('\\');
        m_backslash = false;
        if (!m_inQuotes)
            break;
        reopenUnmatchedQuote();
    }
    endRow();
    m_finished = true;
}

QStringList DelimitedRowReader::takeRows()
{
    QStringList rows = std::move(m_rows);
    m_rows = QStringList{QString()};
    return rows;
}

} // namespace importer
