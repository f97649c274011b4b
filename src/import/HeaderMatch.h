#pragma once

#include <QString>
#include <QStringList>

// Header matching: the columns of a directory-service import file assigned from the attribute names in its header
// line ("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName ..."). Words are separated by
// single blanks; the first five are the escape codes and the record type, the sixth the attribute count, and each
// word from the seventh on names the attribute of one column.
namespace Import {

// The heading for one attribute word, compared whole and ignoring case with the 47 standard attributes the import
// knows ("dsAttrTypeStandard:RecordName" gives "Short Name", "dsAttrTypeStandard:RealName" gives "Real Name", ...).
// Any other word, a native attribute or a misspelt marker included, gives "<ignore>", so that the columns after it
// keep their places.
QString headingForAttribute(const QString& word);

struct HeaderMatch
{
    QStringList headings;   // one per attribute column, in header order
    bool realField = false; // some heading is not "<ignore>"
};

// The headings for the header line. A line of fewer than seven words names no attribute and gives no heading; empty
// words (two blanks in a row, a blank at the end) name no column.
HeaderMatch matchHeader(const QString& headerLine);

} // namespace Import
