#pragma once

#include <QString>
#include <QStringList>

// The rules that the custom text export's settings follow wherever they are shown, stored or read: how a column's
// text is kept, how the first user ID is read and written, and which user IDs a run may hand out. The settings
// themselves are the Module1 globals sor, ctheading, TextDelim, DelimitedTextLineEnding, DelimitedTextHeader and
// UIDStart.
namespace textexport {

// The row text of "<empty>", a column that exports nothing.
inline constexpr QStringView EmptyColumn = u"<empty>";

// The text without its carriage returns, line feeds, tabs and Unicode line and paragraph separators.
QString withoutBreaks(const QString& text);
// The text a column keeps, from whatever reaches the column list (the field editor's text, dropped text, a preset
// line): empty text or "<empty>" in any letter case is "<empty>"; otherwise every carriage return, line feed, tab
// and Unicode line or paragraph separator is removed, nothing put in its place. A line break in a column would split
// the records, and the preset file's column lines; a tab would split the tab-separated column headings.
QString storedColumnText(const QString& text);
// What the field editor shows for a column: nothing for "<empty>" (any letter case), else the text.
QString editorText(const QString& columnText);
// The list row of a stored column template (an element of Module1::sor): "<empty>" for the empty template.
QString columnRowText(const QString& columnTemplate);
// The stored template of a list row: the empty template for "<empty>" (exactly as the list shows it).
QString columnTemplate(const QString& rowText);

// A number as the pattern "##########" writes it: the whole part in decimal, no separators, nothing for 0.
QString patternNumber(double value);
// The numeric value of a field's text: its leading number, 0 for none.
double fieldNumber(const QString& text);
// The first user ID of a run: Module1::UIDStart's whole part.
qint64 firstUserId();

// The user IDs of a run must lie in 100 to 2,147,483,647, as the users export keeps them: 0 would give the
// accounts the superuser's ID, 1 to 99 are the system's, and more does not fit the directory's 32-bit IDs.
inline constexpr qint64 LowestUserId = 100;
inline constexpr qint64 HighestUserId = 2147483647;
// Whether a column template hands out user IDs (holds "<Kavrelund User ID>" in any letter case).
bool usesUserIds(const QStringList& columnTemplates);
// For the set-up's OK: false with the alert's texts when the columns hand out user IDs and the typed first user ID
// lies outside the range.
bool firstUserIdAllowed(const QStringList& columnTemplates, const QString& fieldText, QString* message,
                        QString* explanation);
// For a run over the current table: false with the alert's texts when the columns hand out user IDs and the IDs
// of all its records (users times repeats, from the first user ID) leave the range.
bool runUserIdsAllowed(const QStringList& columnTemplates, QString* message, QString* explanation);

// The line ending a run writes: the stored one, or a carriage return while none is stored yet (the set-up window
// makes it one when it first opens).
QString effectiveLineEnding();

} // namespace textexport
