#pragma once

#include "kit/TextArena.h"

#include <QString>
#include <QStringList>
#include <QStringView>

#include <vector>

// The reader of delimited sources: comma, TAB or semicolon text and directory-service import files. It turns the
// text into source rows and notes what the text says about its delimiter; it does not split the rows into fields
// (the import window and the table builder do that at the delimiter chosen).
namespace importer {

// What the text shows about its layout, looked for in the text as it stands, before any row is made of it.
struct LayoutHints
{
    bool directoryService = false; // "dsAttrTypeStandard" anywhere, in any letter case
    bool tab = false;              // a TAB anywhere
    bool semicolon = false;        // a ";" anywhere
    // The first row is a directory import file's header (it holds "dsAttrTypeStandard", in any letter case): the
    // rows keep the file's own escapes of a backslash ("\\") and of a comma inside a value ("\,"), and their double
    // quotes, for the table build to take back field by field (see DelimitedRowReader).
    bool directoryFile = false;
};

// Makes the source rows of a text that arrives in pieces, so that a large file is read once and never held whole
// beside its rows. The rows are those of reading the whole text in these passes:
//   1. every CR LF, then every other CR, becomes an LF;
//   2. a backslash before an LF keeps the row going: the row holds the backslash and the LF there;
//      then every "\:" becomes "<colon>", so that an escaped colon never separates fields;
//   3. the text is split at every LF;
//   4. in every row that is not empty: "afp://" (in any case) becomes "afp<colon>//", and the text "<linefeed>"
//      (in any case) becomes a backslash and an LF;
//   5. empty rows are dropped; a row of blanks or of delimiters only is not empty and stays.
// Quoted fields, as spreadsheets write them: a double quote at the start of a row or right after the delimiter the
// rows will be split at opens a quoted field, which runs to the matching quote ("" inside it is a quote of the
// field). A line break inside it does not end the row: the row holds it in the stored form, a backslash and an LF,
// as an escaped line break. The quotes stay in the rows; the fields are read from them by kit::splitQuoted and the
// table build, which open a quoted field at exactly the same places. A quote anywhere else is text, and the line
// breaks after a quote whose match never comes end their rows.
// A directory import file (its first row holds the marker) is read in the same passes, but with the file's own
// escapes: "\\" is one escaped backslash and is kept as it stands, so the character after it is never escaped by
// it ("\\:" ends a field, "\\" before a line end ends the row), and double quotes are values' text only.
// The rows that a quoted field made of several lines of the text, for the import to say so: a stray quote may
// have joined many.
struct QuotedJoins
{
    qsizetype rows = 0;         // rows that hold a line break of a quoted field
    qsizetype longestRow = 0;   // the row (as numbered in the rows, from 1) that took the most lines
    qsizetype longestLines = 0; // the lines of the text it took
};

// The delimiter the rows of a text are split at: ":" for a directory-service text, else TAB where the text holds
// one, else ";" where it holds one, else the one in use (current).
QString delimiterFor(const LayoutHints& hints, const QString& current);

// What the text shows about its layout (the hints found anywhere in it; directoryFile is not told).
LayoutHints layoutOf(QStringView text);

class DelimitedRowReader
{
public:
    // delimiter: the one the rows will be split at, where a quote may open a field.
    explicit DelimitedRowReader(QChar delimiter = QLatin1Char(','));

    // The whole text will hold about chars characters (a file's size tells): the first piece's line ends then
    // tell how many rows to make room for at once, rather than growing the row list piece by piece.
    void expectChars(qsizetype chars) { m_expectedChars = chars; }

    void feed(QStringView text);
    // Ends the text: a last row without a line end is taken.
    void finish();

    // The rows from element 1 on; element 0 is always the empty string.
    const QStringList& rows() const { return m_rows; }
    QStringList takeRows();
    // Number of rows after element 0.
    qsizetype rowCount() const { return m_rows.size() - 1; }
    LayoutHints hints() const { return m_hints; }
    QuotedJoins quotedJoins() const { return m_joins; }
    // A double quote was read that may open a quoted field: the rows may depend on the delimiter.
    bool sawQuote() const { return m_sawQuote; }
    QChar delimiter() const { return m_delimiter; }

private:
    void scanHints(QStringView text);
    void endRow();
    void appendRow(QString row);
    void quote();
    void endUnmatchedQuote();

    QStringList m_rows;
    kit::TextArena m_texts; // the texts of most rows, side by side in a few large blocks
    QString m_row;
    // The positions in m_row of the line breaks inside quoted fields, and the first of them after the quote now open.
    std::vector<qsizetype> m_quotedBreaks;
    std::size_t m_openedBreaks = 0;
    QString m_hintTail; // the end of the text seen so far, for a marker split between two pieces
    LayoutHints m_hints;
    QuotedJoins m_joins;
    QChar m_delimiter;
    qsizetype m_expectedChars = 0;
    bool m_sawQuote = false;
    bool m_afterCR = false;   // an LF right after a CR belongs to the same line end
    bool m_backslash = false; // a backslash waits for the character that decides what it is
    bool m_inQuotes = false;    // inside a quoted field
    bool m_quoteClosed = false; // a quote closed the field, unless a second one follows
    bool m_finished = false;
};

// The finishing of one row that is not empty (pass 4 above).
QString finishRow(QString row);

// The markers the reader puts into rows, and what an escaped line break becomes.
QString colonTag();     // "<colon>"
QString linefeedTag();  // "<linefeed>"
QString escapedBreak(); // backslash and LF

} // namespace importer
