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
    // rows keep the file's own escapes and their double quotes, for the table build to take back field by field (see
    // DelimitedRowReader).
    bool directoryFile = false;
};

// Makes the source rows of a text that arrives in pieces, so that a large file is read once and never held whole
// beside its rows. The rows are those of reading the whole text in these passes:
//   0. every NUL is left out: it is no text (the rows that held one are counted, for the import to say so);
//   1. quoted fields, as spreadsheets write them, are found in the text as it stands: a double quote at the start
//      of the text, right after a line end that no backslash escapes, or right after the delimiter the rows will
//      be split at (an escaped colon "\:" is none) opens one, which runs to the matching quote ("" inside it is a quote
//      of the field). Its text is its value as it stands, line breaks (CR, LF, CR LF), backslashes and tags and all:
//      the passes below leave it alone. A quote whose match never comes is text, and so is a quote anywhere else;
//   2. outside quoted fields every CR LF, then every other CR, becomes an LF;
//   3. a backslash before an LF keeps the row going: the row holds the backslash and the LF there (two backslashes
//      before an LF join like one); then every "\:" becomes "<colon>", so that an escaped colon never separates
//      fields, under any delimiter (":" too). There is no escaped backslash: "\\:" is a backslash and "<colon>".
//      A writer whose values hold backslashes quotes them (a quoted field's backslashes are its text);
//   4. the text is split at every LF outside quoted fields and escaped line breaks;
//   5. in every row that is not empty, outside its quoted fields: "afp://" (in any case) becomes "afp<colon>//",
//      and the text "<linefeed>" (in any case) becomes a backslash and an LF;
//   6. empty rows are dropped; a row of blanks or of delimiters only is not empty and stays.
// The quotes stay in the rows; the fields are read from them by kit::splitQuoted and the table build, which open a
// quoted field at exactly the same places.
// A directory import file (its first row holds the marker) is read with the file's own escapes after its first
// row: a backslash and the character after it are a pair that keeps that character in its value, as the
// directory's import tool reads it. "\:" becomes "<colon>" and a backslash before an LF (or a CR LF) is the row's
// escaped line break: the row keeps the backslash and the LF there; "\\" is one escaped backslash, so it escapes
// nothing after it ("\\:" ends a field, "\\" before a line end ends the row); a backslash before a CR keeps that
// CR in the value (the LF of a line end after it still ends the row); every other pair stays as it stands, for the
// table build to read. Double quotes are values' text there.
// The rows that a quoted field made of several lines of the text, for the import to say so: a stray quote may
// have joined many.
struct QuotedJoins
{
    qsizetype rows = 0;         // rows that hold a line break of a quoted field
    qsizetype longestRow = 0;   // the row (as numbered in the rows, from 1) that took the most lines
    qsizetype longestLines = 0; // the lines of the text it took
};

// The rows that held a NUL, which was left out of them.
struct StrayNuls
{
    qsizetype rows = 0;     // rows that held one or more
    qsizetype firstRow = 0; // the first of them, as numbered in the rows (from 1); 0 for none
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
    StrayNuls strayNuls() const { return m_nuls; }
    // The rows may differ under another delimiter: a quote may open a field.
    bool dependsOnDelimiter() const { return m_sawQuote; }
    QChar delimiter() const { return m_delimiter; }

private:
    void scanHints(QStringView text);
    void read(QStringView text);
    void readQuoted(QStringView text, qsizetype& i);
    void noteNul();
    void endRow();
    void appendRow(QString row);
    void quote();
    void reopenUnmatchedQuote();

    QStringList m_rows;
    kit::TextArena m_texts; // the texts of most rows, side by side in a few large blocks
    QString m_row;
    // The quoted fields of m_row: from the opening quote to past the closing one (-1 while the field is open).
    std::vector<std::pair<qsizetype, qsizetype>> m_spans;
    // Where in m_row the NULs of the field now open (or just closed) were left out, for reading its text again
    // should its quote never be matched.
    std::vector<qsizetype> m_quotedNuls;
    qsizetype m_rowBreaks = 0;    // line breaks inside the quoted fields of m_row
    qsizetype m_openedBreaks = 0; // those before the field now open
    QString m_hintTail; // the end of the text seen so far, for a marker split between two pieces
    LayoutHints m_hints;
    QuotedJoins m_joins;
    StrayNuls m_nuls;
    QChar m_delimiter;
    qsizetype m_expectedChars = 0;
    bool m_sawQuote = false;
    bool m_afterCR = false;   // an LF right after a CR belongs to the same line end
    bool m_backslash = false; // a backslash waits for the character that decides what it is
    bool m_inQuotes = false;    // inside a quoted field
    bool m_quoteClosed = false; // a quote closed the field, unless a second one follows
    bool m_quotedCR = false;    // the last character of the open field is a CR: an LF after it ends no second line
    bool m_rowNul = false;      // a NUL was left out of m_row
    bool m_rowNulAtOpen = false;
    bool m_finished = false;
};

// The finishing of one row that is not empty (pass 5 above), over the whole row.
QString finishRow(QString row);

// The markers the reader puts into rows, and what an escaped line break becomes.
QString colonTag();     // "<colon>"
QString linefeedTag();  // "<linefeed>"
QString escapedBreak(); // backslash and LF

} // namespace importer
