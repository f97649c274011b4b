#pragma once

#include <QStringList>

namespace Module1 {

// Builds the user table and the grid model from what the import left behind: the source lines and, for a
// delimited source, the heading chosen for every source field ("<ignore>" skips one). True when any row names a
// user; the grid is then drawn.
bool FormatData(const QStringList& importingFields);
// Rebuilds the whole user table from the Accounts grid's headings and cells, after an edit or removed rows.
void ReformatData();
// Carries one edited grid row back into the table: table row gridRow + 1 from grid row gridRow. The table comes
// out as ReformatData would leave it; when that cannot be had from the one row (the grid's rows were sorted,
// removed or refilled, or more than this row changed since the last rebuild) it runs ReformatData.
void ReformatRow(int gridRow);

} // namespace Module1

namespace usertable::ui {

// Makes the import window's "Import" run the table build.
void install();

} // namespace usertable::ui
