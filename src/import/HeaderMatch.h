#pragma once

#include <QString>
#include <QStringList>

// Header matching: the columns of a directory-service import file assigned from the attribute names in its header
// line ("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users 3 dsAttrTypeStandard:RecordName ..."). Words are separated by
// single blanks; the first five are the escape codes and the record type, the sixth the attribute count, and each
// word from the seventh on names the attribute of one column.
namespace importer {

// The marker of a standard attribute word, found byte-exactly (letter case included) anywhere in the word.
inline constexpr char16_t StandardAttributeMarker[] = u"dsAttrTypeStandard";

// The heading for one attribute word: a word holding the marker is compared whole and ignoring case with the 47
// standard attributes the import knows ("dsAttrTypeStandard:RecordName" gives "Short Name",
// "dsAttrTypeStandard:recordname" too). Any other word gives "<ignore>": a standard attribute outside the table, a
// native attribute, and a word whose marker is written in other letter case ("DSATTRTYPESTANDARD:RecordName"),
// which is a word without the marker. In a directory-service header that row keeps the columns after it in their
// places.
QString headingForAttribute(const QString& word);

struct HeaderMatch
{
    QStringList headings;   // one per attribute column, in header order
    bool realField = false; // some heading is not "<ignore>"
};

// The headings for the header line, one per attribute word from the seventh word on. Only a directory-service header
// is matched: a line none of whose attribute words holds the marker (a comma-delimited heading line, a line of
// fewer than seven words) gives no heading at all. Empty words (two blanks in a row, a blank at the end) name no
// column.
HeaderMatch matchHeader(const QString& headerLine);

// What the import window says when the first line gives no heading but "<ignore>": which header the matching reads,
// that the importing fields were left as they were, and the two ways on. The line itself is quoted, cut short when
// long.
QString noMatchMessage();
QString noMatchExplanation(const QString& firstLine);

} // namespace importer
