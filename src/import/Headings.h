#pragma once

#include <QString>
#include <QStringList>

// The attribute headings: the one vocabulary of column headings that the import window offers, the presets store,
// the table builder reads and the grid shows.
namespace importer {

// The 60 rows of the import window's "Available Fields:" list, "<ignore>" first and "<replacetag5>" last, spelled
// exactly as the table builder expects them.
const QStringList& attributeHeadings();

// The heading of a column that is skipped.
QString ignoreHeading();

// "<ignore>" and "Group(s)" may stand in the importing list more than once; any other heading only once.
bool mayRepeat(const QString& heading);

// Whether a heading may be appended to an importing list that holds these rows: a repeatable heading always, any
// other one only when no row equals it (ignoring case).
bool mayAppend(const QStringList& importingRows, const QString& heading);

} // namespace importer
