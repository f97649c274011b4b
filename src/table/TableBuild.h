#pragma once

#include <QString>
#include <QStringList>

#include <functional>

// The user table builder's work, apart from the main window: the build from the import's lines, the XML record
// layouts, and the rebuild from the Accounts grid. The main window is reached through a WindowLink and the grid
// through a GridSource, so that the same code runs under the window and in tests and benchmarks without one.
namespace usertable {

// What the builder does to the main window. An empty function does nothing.
struct WindowLink
{
    std::function<void(int rows)> showRowCount;          // "Rows: n" under the grid
    std::function<void(const QString& path)> showStatus; // the path in the Accounts pane's status label
    std::function<void()> clearGridRows;                 // every row of the grid removed, its columns kept
    std::function<void()> resetButtons;                  // the export buttons disabled
    std::function<void()> viewData;                      // the grid drawn from the grid model
};

// The Accounts grid as the rebuild reads it: column 0 is the handle column, rows count from 0 in the order shown.
class GridSource
{
public:
    virtual ~GridSource() = default;
    virtual int columnCount() const = 0;
    virtual int rowCount() const = 0;
    virtual QString heading(int column) const = 0;
    virtual QString cell(int row, int column) const = 0;
};

// Builds the user table and the grid model from Module1::tline. A delimited source (Module1::IsXML false) is split
// at the first character of Module1::delim, its first line skipped when Module1::ignoreFirstLine is set, and field
// l of each line handed to the rule of importingFields[l - 1] ("<ignore>" skips the field); a quoted field's text
// is its value as it stands, a line break in it a line break (a backslash of the value right before a line feed is
// doubled, since the table reads a backslash before a line feed as its stored line break); the fields of a
// directory import file's records (Module1::DirectoryFileRows) have their escapes taken back and are kept exactly,
// without trimming (DirectoryFields.h). An XML source fills the
// fixed columns of its layout (Module1::isXxML: the server export's five, else the user list's four). Rows without
// a password type then get "ClearText" (delimited sources only), and the first row that names someone sets
// Module1::hasusers, shows the file's path, disables the export buttons and empties Module1::sor. When
// Module1::hasusers is set at the end the grid is drawn; the result is its value. The row count is never negative.
bool build(const QStringList& importingFields, const WindowLink& window);

// Rebuilds the whole user table from the grid: every row dropped, then one table row per grid row (table row r is
// grid row r - 1) filled column by column from the cell texts by the rule of each column's heading; rows without
// a password type get "ClearText". Module1::ImportMatrix takes the grid's shape (grid column c is model column
// c); Module1::ImportedFields and Module1::icols stay as they are. False when a newer sizing of the table took over
// during one of its yields, so that the table is not the grid's.
bool rebuild(const GridSource& grid, const WindowLink& window);

// Rewrites table row gridRow + 1 alone from that grid row, giving the table that rebuild would give, provided the
// table already is what rebuild gave for the grid and only that row's cells changed since. It checks what it can
// of that (row and column counts, the table's arrays in step, the grid model's shape) and returns false without
// changing anything when a check fails, and false as well when a newer sizing of the table took over during one of
// its yields; the caller then rebuilds the whole table.
bool rebuildRow(const GridSource& grid, int gridRow, const WindowLink& window);

// True while a build or a rebuild is under way. They yield to the cooperative threads, so a worker that reads the
// user table can meet it half built; such a worker can wait while this is true.
bool busy();

// The XML layouts' headings, in column order.
QStringList serverExportHeadings();
QStringList userListHeadings();

} // namespace usertable
