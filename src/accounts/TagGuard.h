#pragma once

#include <QString>

// Values from the user table are data. The template functions insert them into templates whose tags are then
// replaced pass after pass, so a value could carry tag text into a later pass: a last name typed as "<tab>" would
// turn into a tab character, "<linefeed>" into a new record of a text export, "<r5>" into five accounts per person,
// "<l3>" into the first letters of the last name, "<uname>" into the user name. To prevent that, every value a
// template function inserts is guarded first: each "<" in it is replaced by a private mark that no tag search
// matches, so no later pass (of the same template language or of the per-row replacement that follows) reads a
// tag in it or forms one across its edges. Releasing turns the marks back into "<", so the value comes out as it
// went in. Only the administrator's templates are read for tags, once, when the value is made.
namespace Module1 {

// What a template function returns: Released gives the finished text; Guarded keeps the marks of the inserted
// values for a per-row replacement (preplace) that follows, which releases them at its end.
enum class ValueTags { Released, Guarded };

// The private mark in place of a guarded "<": a Unicode noncharacter, which real text never holds.
constexpr char16_t TagGuardMark = 0xFDD0;

// Guards a value before it is inserted into a text that later passes search: every "<" becomes the mark. A mark
// already in the value (which real text never holds) becomes U+FFFD, so releasing cannot invent a "<".
QString GuardTags(const QString& value);

// Turns every mark back into "<".
QString ReleaseTags(const QString& text);

// A "," separates a short-name field's several short names (record names of the one account). A comma that comes
// from a value of the row (a last name "Doe,root", a department "Sales, North") must not make a second record name,
// so the short-name functions insert values with their commas written as this mark, which no release turns back:
// the short-name filter drops it like any character a short name may not hold. Commas of the template itself, and
// of an imported short name that is kept as it stands, still separate short names.
constexpr char16_t ValueCommaMark = 0xFDD1;

// Whether preplace inserts the row's values with their commas marked (for short names) or as they stand.
enum class ValueCommas { Kept, Marked };

// The value with every "," written as ValueCommaMark; a mark already in it (which real text never holds) becomes
// U+FFFD.
QString MarkValueCommas(const QString& value);

} // namespace Module1
