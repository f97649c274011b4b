#pragma once

#include <QStringList>

#include <vector>

// The state of the Export tab's "Export…", "Preview…" and "Send to Server…".
namespace Module1 {

// Enables or disables the export buttons from the table and the chosen export
// kind; the OK of every export kind's set-up window calls it. "Send to
// Server…" follows "Export…" for the users, computers and custom text kinds
// and stays disabled for the others.
void ResetCreatePreviewButtons();

} // namespace Module1

namespace GridFill {

// How the grid shows the model's columns: every column but the second and
// later "Group(s)" columns, the one "Group(s)" column showing the cells of the
// last one. source[i] is the model column shown in grid column i + 1.
struct ColumnMap
{
    QStringList headings;  // of grid columns 1 onward
    std::vector<int> source;
};
ColumnMap mapColumns(const QStringList& importedFields, int icols);

// The grid rows of table rows from..to (1-based, inclusive) under the map.
std::vector<QStringList> gridRows(const ColumnMap& map, int from, int to);

} // namespace GridFill
