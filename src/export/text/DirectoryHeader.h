#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The directory-import header of a custom text export: the first line that makes the file readable by the
// directory import tool. Its tokens, joined by single blanks: the record delimiter ("0x0D" for carriage returns,
// "0x0A" otherwise), the escape character "0x5C", the field delimiter ("0x09", "0x3A", "0x2C" or "0x3B"), the value
// delimiter and record type "0x2C dsRecTypeStandard:Users", the number of attributes, and one
// "dsAttrTypeStandard:" token per attribute row (a row may be empty: a column without an attribute).
namespace textexport {

// The set-up's radio groups; None while no radio of the group is ticked.
enum class FieldDelimiter { None, Tab, Comma, Colon, Semicolon };
enum class LineEnding { None, CarriageReturns, LineFeeds, Both };

// The character a delimiter radio stores in Module1::TextDelim (empty for None), and the radio a stored delimiter
// ticks when the window opens: "," Comma, ":" Colon, ";" Semicolon, anything else Tab.
QString delimiterText(FieldDelimiter d);
FieldDelimiter delimiterRadioFor(const QString& text);
// The text a line-ending radio stores in Module1::DelimitedTextLineEnding (CR, LF, CR LF; empty for None), and the
// radio a stored ending ticks: CR LF Both, LF Line Feeds, anything else Carriage Returns.
QString lineEndingText(LineEnding e);
LineEnding lineEndingRadioFor(const QString& text);

// The header line for the radios and the attribute rows, without a line end.
QString BuildHeaderLine(LineEnding ending, FieldDelimiter delimiter, const QStringList& attributes);

// The attribute rows of a header: every blank-separated field that holds "dsAttrTypeStandard:" (in any letter
// case), with every occurrence of it removed; other fields (delimiter codes, record type, count, native
// attributes) are skipped. Two blanks in a row give an empty field.
QStringList ListFromHeader(const QString& header);

// The header as one line: each run of line breaks (CR, LF, and the Unicode line and paragraph separators) becomes
// one blank, and breaks at the start or end are dropped. A header that ran over several lines would put its later
// lines into the records' place.
QString singleLineHeader(const QString& text);

// The separators a header declares, when it is a directory-import header: four "0xHH" tokens followed by a
// "dsRecTypeStandard:" record type.
struct DeclaredDelimiters
{
    QChar record;
    QChar escape;
    QChar field;
    QChar value;
};
std::optional<DeclaredDelimiters> declaredDelimiters(const QString& header);

// Where a directory-import header disagrees with what the set-up writes: its record delimiter with the line ending
// (0x0D for carriage returns, 0x0A for line feeds and for CR LF), its field delimiter with the delimiter written
// between the columns (Module1::TextDelim), its escape with the backslash the records are escaped with. A file
// written under such a header reads wrong in the directory's import tool and in this program's import, so the
// export refuses it. Empty when they agree, or when the header is none or no directory-import header; otherwise
// each disagreement in a sentence that names both.
QString headerDisagreement(const QString& header, const QString& delimiter, const QString& lineEnding);

} // namespace textexport
