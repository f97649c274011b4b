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

bool special(QChar c)
{
    return c == QLatin1Char('\n') || c == QLatin1Char('\r') || c == QLatin1Char('\\');
}

// What the finishing (pass 4) does to a row: nothing, deletes its quotes only, or more (a scheme separator or a
// tag may be there). One look at each character.
enum class Finishing { None, Quotes, More };

Finishing finishingOf(QStringView row, bool keepQuotes)
{
    const char16_t* p = row.utf16();
    const qsizetype n = row.size();
    Finishing found = Finishing::None;
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c > u'<')
            continue;
        if (c == u'"' && !keepQuotes)
            found = Finishing::Quotes;
        else if (c == u'<' || (c == u':' && i + 2 < n && p[i + 1] == u'/' && p[i + 2] == u'/'))
            return Finishing::More;
    }
    return found;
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

QString finishRow(QString row, bool keepQuotes)
{
    if (!keepQuotes && row.contains(QLatin1Char('"')))
        row.remove(QLatin1Char('"'));
    row = escapeAfp(std::move(row));
    // The tag holds "<" and ">", which case folding leaves alone: a row without "<" cannot hold it.
    if (row.contains(QLatin1Char('<')) && row.contains(linefeedTag(), Qt::CaseInsensitive))
        row.replace(linefeedTag(), escapedBreak(), Qt::CaseInsensitive);
    return row;
}

DelimitedRowReader::DelimitedRowReader() : m_rows{QString()} {}

void DelimitedRowReader::scanHints(QStringView text)
{
    if (!m_hints.tab && text.contains(QLatin1Char('\t')))
        m_hints.tab = true;
    if (!m_hints.semicolon && text.contains(QLatin1Char(';')))
        m_hints.semicolon = true;
    if (m_hints.directoryService)
        return;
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
}

void DelimitedRowReader::endRow()
{
    if (m_row.isEmpty())
        return;
    appendRow(finishRow(std::move(m_row), m_hints.directoryFile));
    m_row = QString();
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
    qsizetype i = 0;
    while (i < n) {
        const QChar c = text[i];
        if (m_afterCR) {
            m_afterCR = false;
            if (c == QLatin1Char('\n')) {
                ++i;
                continue;
            }
        }
        if (m_backslash) {
            m_backslash = false;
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
        } else if (c == QLatin1Char('\n')) {
            endRow();
            ++i;
        } else if (c == QLatin1Char('\r')) {
            endRow();
            m_afterCR = true;
            ++i;
        } else {
            qsizetype j = i + 1;
            while (j < n && !special(text[j]))
                ++j;
            // A whole row within this piece, ended by a line break, whose finishing at most deletes its quotes
            // goes straight into the rows' text blocks.
            if (m_row.isEmpty() && j < n && text[j] != QLatin1Char('\\')) {
                const QStringView row = text.sliced(i, j - i);
                const bool keepQuotes = m_hints.directoryFile;
                const Finishing finishing = finishingOf(row, keepQuotes);
                if (finishing != Finishing::More) {
                    if (finishing == Finishing::None) {
                        appendRow(m_texts.make(row));
                    } else {
                        // The scratch row keeps its room from row to row.
                        m_unquoted.resize(0);
                        for (qsizetype from = 0; from < row.size();) {
                            qsizetype quote = row.indexOf(QLatin1Char('"'), from);
                            if (quote < 0)
                                quote = row.size();
                            m_unquoted.append(row.sliced(from, quote - from));
                            from = quote + 1;
                        }
                        // Deleting the quotes may bring a scheme separator together ("afp:/\"/").
                        if (finishingOf(m_unquoted, false) == Finishing::More)
                            appendRow(finishRow(QString(m_unquoted)));
                        else
                            appendRow(
                                m_texts.make(m_unquoted.isEmpty() ? QStringView(u"", 0) : QStringView(m_unquoted)));
                    }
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
    if (m_backslash)
        m_row += QLatin1Char('\\');
    m_backslash = false;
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
