#pragma once

#include <QStringList>

#include <vector>

// How the account grid shows the grid model.
namespace app {

// How the grid shows the model's columns: every column but the second and
// later "Group(s)" columns, the one "Group(s)" column showing the cells of the
// last one. source[i] is the model column shown in grid column i + 1.
struct ColumnMap
{
    QStringList headings; // of grid columns 1 onward
    std::vector<int> source;
};
ColumnMap mapColumns(const QStringList& importedFields, int icols);

} // namespace app
