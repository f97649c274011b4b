#pragma once

#include <QStringView>
#include <QtGlobal>

// What a delimited source costs in memory once it is read and its table built: the source rows (Module1::tline),
// and the user table with the grid model, where every column given a heading is an array with one cell for every
// row and every row has its record. The cost is told at most: every field up to the last that holds text in a row a
// column (at whichever delimiter the import window offers gives a row the most), each cell with a text of its own;
// fields empty in every row are columns no heading is given. The import tells it before
// it reads a file, from the file's size and its first block, and counts it again as it reads, so that a file whose
// table would not fit is refused before it is read, or as soon as its rows show it, rather than when the system
// runs out of memory.
namespace importer {

class SourceCostMeter
{
public:
    // Counts the rows, characters and fields of the next piece of the text, as the reader makes rows of it.
    void feed(QStringView text);
    // Counts rows and characters that were counted elsewhere (by the reader), their rows as wide as those fed.
    void count(qint64 rows, qint64 characters);

    // The bytes that the text counted so far costs as rows and table.
    qint64 bytes() const;
    // The bytes that a source of fileSize bytes costs when the rest of it is as the first countedBytes of it were.
    qint64 projected(qint64 countedBytes, qint64 fileSize) const;

private:
    qint64 m_rows = 0;
    qint64 m_characters = 0;
    qint64 m_mostFields = 0;    // the most fields a row has
    qint64 rowColumns() const;

    qint64 m_fields[4] = {};    // the delimiters of the row being fed, one count for each the window offers
    qint64 m_lastFilled[4] = {-1, -1, -1, -1}; // under each, the last field of the row that holds text
    qint64 m_rowCharacters = 0; // characters of the row being fed
};

// The part of a file's first block that ends with its last line end (the whole block where there is none): what
// the block tells of the lines of the file.
QStringView wholeLines(QStringView block);

} // namespace importer
