#include "import/SourceCost.h"

#include <QString>

#include <algorithm>
#include <iterator>

namespace importer {

namespace {

// What one row costs apart from its text: its place in the source rows and their end (a QString and its 0), the
// row's record and its integer attributes, its place in the arrays that every table has (the shared array of empty
// attributes, the password types), and the table build's place in it.
constexpr qint64 kRowBytes = 24 + 2 + (16 + 24) + 4 * 4 + 24 + 24 + 8;
// What one cell costs apart from its text: its place in its column's array and its text's 0.
constexpr qint64 kCellBytes = 24 + 2;
// A character is held twice, in the source row and in its cell, two bytes each.
constexpr qint64 kCharacterBytes = 2 * 2;
// The columns a table can have: one for each attribute heading.
constexpr qint64 kMostColumns = 60;
// What reading and building take beside the table (the blocks of the file being read and converted): the windows
// are there before the import, and a roster of 60,000 short rows takes no more than its rows and table.
constexpr qint64 kFixedBytes = qint64(4) << 20;

} // namespace

void SourceCostMeter::feed(QStringView text)
{
    // Lines end at LF (a CR right before it is no character of the line), or, in a text without LF, at CR.
    const char16_t lineEnd = text.contains(u'\n') ? u'\n' : u'\r';
    const char16_t* p = text.utf16();
    const qsizetype n = text.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char16_t c = p[i];
        if (c == lineEnd) {
            // A line that is not empty is a row; empty lines are dropped.
            if (m_rowCharacters > 0) {
                ++m_rows;
                m_mostFields = qMax(m_mostFields, rowColumns());
            }
            std::fill(std::begin(m_fields), std::end(m_fields), 0);
            std::fill(std::begin(m_lastFilled), std::end(m_lastFilled), -1);
            m_rowCharacters = 0;
            continue;
        }
        if (c == u'\r' && i + 1 < n && p[i + 1] == u'\n')
            continue;
        ++m_characters;
        ++m_rowCharacters;
        // The delimiters the import window offers: comma, TAB, semicolon and colon. Under each, a character that is
        // not it fills the field it stands in.
        const char16_t delimiters[4] = {u',', u'\t', u';', u':'};
        for (int d = 0; d < 4; ++d) {
            if (c == delimiters[d])
                ++m_fields[d];
            else
                m_lastFilled[d] = m_fields[d];
        }
    }
}

qint64 SourceCostMeter::rowColumns() const
{
    // Under the delimiter that gives the row the most: up to its last field that holds text. A field empty in every
    // row fills no cell a heading would be given.
    return 1 + *std::max_element(std::begin(m_lastFilled), std::end(m_lastFilled));
}

void SourceCostMeter::count(qint64 rows, qint64 characters)
{
    m_rows += rows;
    m_characters += characters;
}

qint64 SourceCostMeter::bytes() const
{
    // A row still open at the end is a row too.
    const qint64 open = m_rowCharacters > 0 ? rowColumns() : 0;
    const qint64 rows = m_rows + (m_rowCharacters > 0 ? 1 : 0);
    const qint64 columns = qMin(kMostColumns, qMax(m_mostFields, open));
    return kFixedBytes + rows * (kRowBytes + columns * kCellBytes) + m_characters * kCharacterBytes;
}

qint64 SourceCostMeter::projected(qint64 fedBytes, qint64 fileSize) const
{
    const qint64 told = bytes() - kFixedBytes;
    if (fedBytes <= 0 || fileSize <= fedBytes)
        return told + kFixedBytes;
    // Told a little above the rows' own cost: the arrays of a table are sized as they fill.
    const double scale = double(fileSize) / double(fedBytes);
    return kFixedBytes + qint64(double(told) * scale * 1.05);
}

QStringView wholeLines(QStringView block)
{
    for (qsizetype i = block.size(); i > 0; --i) {
        if (block[i - 1] == u'\n' || block[i - 1] == u'\r')
            return block.left(i);
    }
    return block;
}

} // namespace importer
