#pragma once

#include <QString>

// The value decoding of the XML user export reader, apart from its record reader.
namespace importer {

// A value's text as XML gives it: every reference to one of the five named entities or to a character by its
// number becomes that character; "&" that starts no reference stays as written. A reference to a TAB or a line
// break becomes a blank, as the text's own TAB does: a record holds its fields between TABs on one line.
QString xmlValueText(const QString& value);

} // namespace importer
