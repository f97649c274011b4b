#pragma once

#include <QString>
#include <QStringList>

// The two fixed lists of the custom text export's set-up: the export field rows its columns are taken from, and the
// directory attribute names its directory-import header is built from, with the table that matches the one to the
// other.
namespace textexport {

// The 65 rows of "Available Export Fields:": "<empty>" first (a column that exports nothing), then the 64 export
// field tags in the order the list shows them.
const QStringList& ExportFieldRows();
// The tags the field editor's tag menu offers: the rows after "<empty>".
QStringList EditorTagMenu();

// The 46 standard attribute names of a user record, in the order of "Available OS X Server Fields:".
const QStringList& DirectoryAttributeNames();

// The attribute an export column stands for: its whole text compared with the match table's tags without regard
// to case; empty for "<empty>", a template, or a tag the directory has no attribute for.
QString MatchedAttribute(const QString& columnText);
// One attribute row per column, in column order.
QStringList MatchedAttributes(const QStringList& columns);

} // namespace textexport
