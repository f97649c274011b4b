/*
 * Cuts the bytes of a directory file into a header and records, and hands each record on in the
 * standard form. The read methods share one position and one line count, so plain lines, headers
 * and records can follow each other in the same text. readHeader has to run before readRecord,
 * because it sets the delimiters, the expected number of fields and whether the form is standard.
 * readRecord scans a record once and notes where its fields lie; a record that needs no change is
 * returned as a view, any other is rebuilt in m_scratch.
 */
#include "ds/DsReader.h"

namespace ds {

namespace {

constexpr char LineFeed = '\n';
constexpr char CarriageReturn = '\r';

// The character that starts at the front of the bytes, for a message.
QString describeChar(QByteArrayView bytes)
{
    // The bytes must not be empty, as the first one is read without a check.
    const uchar c = uchar(bytes.front());
    if (c >= 0x20 && c < 0x7F)
        return QStringLiteral("\"%1\"").arg(QLatin1Char(char(c)));
    // The lead byte tells the length of a UTF-8 character, 0xC3 for example two bytes; the minimum
    // below guards against a character cut off by the end of the text.
    const qsizetype length = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
    const QString text = utf8Text(bytes.first(qMin(length, bytes.size())));
    if (c >= 0x80 && text.size() >= 1 && !text.contains(QChar::ReplacementCharacter))
        return QStringLiteral("\"%1\"").arg(text);
    // Bytes that do not decode end up here too: 0x07 becomes "the control character 0x07" and a
    // stray 0xFF "the byte 0xff".
    const char* form = c < 0x20 || c == 0x7F ? "the control character 0x%1" : "the byte 0x%1";
    return QString::fromLatin1(form).arg(uint(c), 2, 16, QLatin1Char('0'));
}

// Characters below the blank (and DEL) that no value may hold: the format has no way to carry them, and tools that
// read the directory's records take a NUL byte for the end of a value. Tab, line feed and carriage return are
// value characters.
bool isControl(char c)
{
    const uchar u = uchar(c);
    return (u < 0x20 && c != '\t' && c != LineFeed && c != CarriageReturn) || u == 0x7F;
}

bool isStandardEscape(char c)
{
    return c == '\\' || c == ':' || c == ',' || c == LineFeed || c == CarriageReturn;
}

} // namespace

DirectoryFileReader::DirectoryFileReader(QByteArrayView text) : m_text(text)
{
    // A UTF-8 byte order mark is stepped over, since it would otherwise become part of the first
    // line.
    if (m_text.startsWith("\xEF\xBB\xBF"))
        m_pos = 3;
}

bool DirectoryFileReader::readPlainLine(QByteArrayView* line)
{
    if (m_pos >= m_text.size())
        return false;
    // Only a line feed ends a plain line; a carriage return before it stays in the line.
    qsizetype end = m_text.indexOf(LineFeed, m_pos);
    if (end < 0)
        end = m_text.size();
    *line = m_text.sliced(m_pos, end - m_pos);
    // A last line without a line feed ends at the size of the text, and the minimum keeps the
    // position from passing it.
    m_pos = qMin(end + 1, m_text.size());
    ++m_line;
    return true;
}

bool DirectoryFileReader::readHeader(Header* header, FileError* error)
{
    const qsizetype n = m_text.size();
    if (m_pos >= n) {
        fail(error, m_line,
             QStringLiteral("the file is empty; a directory import file begins with a header line such as "
                            "\"0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 1 dsAttrTypeStandard:RecordName\""));
        return false;
    }
    // The header ends at the first line feed or carriage return, whichever it is, because the
    // record delimiter is known only after parsing.
    qsizetype eol = m_pos;
    while (eol < n && m_text[eol] != LineFeed && m_text[eol] != CarriageReturn) {
        if (isControl(m_text[eol])) {
            fail(error, m_line,
                 QStringLiteral("the header holds %1, which no header may hold").arg(describeChar(m_text.sliced(eol))));
            return false;
        }
        ++eol;
    }
    QString message;
    if (!parseHeader(utf8Text(m_text.sliced(m_pos, eol - m_pos)), &m_header, &message)) {
        fail(error, m_line, message);
        return false;
    }
    const char record = m_header.delimiters.record;
    m_pos = eol;
    // If the text ends with the header, the position is at its end and the next readRecord returns
    // End.
    if (eol < n) {
        const char c = m_text[eol];
        const bool pair = c == CarriageReturn && eol + 1 < n && m_text[eol + 1] == LineFeed;
        // With line feeds declared, a carriage return and line feed pair is accepted and a lone
        // carriage return is not. If the delimiter is neither of the two, any of these line ends
        // will do for the header.
        if (record == LineFeed && c == CarriageReturn && !pair) {
            fail(error, m_line,
                 QStringLiteral("the header declares line feeds (0x0A) as the record delimiter, but its line ends "
                                "with a carriage return"));
            return false;
        }
        if (record == CarriageReturn && c == LineFeed) {
            fail(error, m_line,
                 QStringLiteral("the header declares carriage returns (0x0D) as the record delimiter, but its line "
                                "ends with a line feed"));
            return false;
        }
        m_pos += pair ? 2 : 1;
        ++m_line;
    }
    m_standard = m_header.delimiters.isStandard();
    *header = m_header;
    return true;
}

// Returns Error so that readRecord can fail in one statement; readHeader ignores the result and
// returns false itself.
DirectoryFileReader::Status DirectoryFileReader::fail(FileError* error, qsizetype line, QString message)
{
    error->line = line;
    error->message = std::move(message);
    return Status::Error;
}

// A broken escape or a forbidden character returns with the position still at the start of the
// record, so another call meets the same error. A wrong number of fields is found after the
// position has moved behind the record.
DirectoryFileReader::Status DirectoryFileReader::readRecord(RawRecord* record, FileError* error)
{
    const Delimiters& d = m_header.delimiters;
    const qsizetype n = m_text.size();
    const char* s = m_text.data();
    // Skipped lines are counted all the same, so that later messages name the right line; a
    // carriage return and line feed pair counts once.
    while (m_pos < n) {
        const char c = s[m_pos];
        if (c == d.record) {
            ++m_line;
            ++m_pos;
            if (d.record == CarriageReturn && m_pos < n && s[m_pos] == LineFeed)
                ++m_pos;
        } else if (d.record == LineFeed && c == CarriageReturn && m_pos + 1 < n && s[m_pos + 1] == LineFeed) {
            ++m_line;
            m_pos += 2;
        } else {
            break;
        }
    }
    if (m_pos >= n)
        return Status::End;

    record->line = m_line;
    m_spans.clear();
    // Fields are counted as they end, but only as many as the header names are remembered: a record of millions of
    // separators costs no more memory than a proper one.
    const qsizetype expected = m_header.attributes.size();
    qsizetype fields = 0;
    const auto endField = [&](qsizetype start, qsizetype end, bool rewriteField) {
        if (fields++ < expected)
            m_spans.push_back(Span{start, end, rewriteField});
    };
    qsizetype line = m_line;
    const qsizetype recordStart = m_pos;
    qsizetype recordEnd = n;
    qsizetype fieldStart = m_pos;
    qsizetype lastEscaped = -1;
    // In a file of another form every field is rewritten. In a standard one the flag is set for
    // single fields, and anyRewrite remembers it for the record.
    bool rewrite = !m_standard;
    bool anyRewrite = rewrite;
    qsizetype i = m_pos;
    for (;;) {
        // The last record needs no delimiter; recordEnd already stands at the end of the text.
        if (i >= n) {
            endField(fieldStart, n, rewrite);
            m_pos = n;
            break;
        }
        const char c = s[i];
        if (c == d.escape) {
            if (i + 1 >= n)
                return fail(error, line,
                            QStringLiteral("the file ends after an escape character, which must be followed by the "
                                           "character it makes literal"));
            const char next = s[i + 1];
            if (!canFollowEscape(next, d))
                return fail(error, line,
                            QStringLiteral("broken escape: %1 before %2, which needs no escape (an escape may "
                                           "only stand before a separator, a line break or itself)")
                                .arg(describeChar(QByteArrayView(&d.escape, 1)), describeChar(m_text.sliced(i + 1))));
            // An escaped record delimiter belongs to the value but still ends a line, so the count
            // for messages moves on while record->line keeps the first line.
            if (next == d.record)
                ++line;
            if (m_standard && !isStandardEscape(next))
                rewrite = anyRewrite = true;
            // Remembered so that an escaped carriage return just before the line feed is kept as
            // part of the value.
            lastEscaped = i + 1;
            i += 2;
        } else if (c == d.field) {
            endField(fieldStart, i, rewrite);
            fieldStart = ++i;
            rewrite = !m_standard;
        } else if (c == d.record) {
            // In "a:b\r\n" the line feed is at 4 and the end moves back to 3, which leaves "b" as
            // the last field. The comparison with fieldStart keeps an empty field from reaching
            // back past its start.
            qsizetype end = i;
            // The carriage return of a carriage return and line feed pair belongs to the line end.
            if (d.record == LineFeed && end > fieldStart && s[end - 1] == CarriageReturn && lastEscaped != end - 1)
                --end;
            endField(fieldStart, end, rewrite);
            recordEnd = end;
            ++line;
            m_pos = i + 1;
            if (d.record == CarriageReturn && m_pos < n && s[m_pos] == LineFeed)
                ++m_pos;
            break;
        } else {
            // A cheap test that keeps ordinary characters away from the finer checks; tab, line
            // feed and carriage return pass isControl.
            if (uchar(c) < 0x20 || c == 0x7F) {
                if (isControl(c))
                    return fail(
                        error, line,
                        QStringLiteral("%1 cannot be held in a directory record").arg(describeChar(m_text.sliced(i))));
                // A bare carriage return in a value is kept, escaped as the standard form writes it.
                if (c == CarriageReturn && !(d.record == LineFeed && i + 1 < n && s[i + 1] == LineFeed))
                    rewrite = anyRewrite = true;
            }
            ++i;
        }
    }
    m_line = line;

    // Three fields under a header of two attributes give fields 3 but only two spans. Past this
    // check m_spans holds every field, which the rewriting below relies on.
    if (fields != expected)
        return fail(error, record->line,
                    QStringLiteral("expected %1 fields, one for each attribute that the header names, but found %2")
                        .arg(expected)
                        .arg(fields));
    record->rewritten = anyRewrite;
    if (!anyRewrite) {
        record->text = m_text.sliced(recordStart, recordEnd - recordStart);
        return Status::Record;
    }
    // Resizing to zero keeps the memory for the next record, which is why a rewritten text lasts
    // only until the next read.
    m_scratch.resize(0);
    for (qsizetype k = 0; k < m_spans.size(); ++k) {
        const Span& span = m_spans[k];
        if (k > 0)
            m_scratch += ':';
        const QByteArrayView field = m_text.sliced(span.start, span.end - span.start);
        // Fields without the flag are in the standard form already and are copied as they stand.
        if (!span.rewrite) {
            m_scratch += field;
            continue;
        }
        // The field is taken apart into plain values with the file's own delimiters, then each
        // value is escaped anew and joined with commas.
        const QStringList values = decodeField(field, d);
        for (qsizetype v = 0; v < values.size(); ++v) {
            if (v > 0)
                m_scratch += ',';
            appendEscaped(m_scratch, values[v].toUtf8());
        }
    }
    record->text = m_scratch;
    return Status::Record;
}

} // namespace ds
