#pragma once

#include <QRect>
#include <QString>

namespace kit {
class Window;
}

// What the import does to the main window: the Accounts pane's "Data" tab in front, the row label, the export
// buttons and the import view that a cancelled import window clears. Kept in one place so the import reaches the
// main window through these steps only.
namespace importer::ui::mainview {

// The "Accounts" tool item pushed, the Accounts pane and its "Data" tab shown.
void showAccountsData();
// "Rows: " and the count in the label under the grid.
void showRowCount(int rows);
// Export…, Preview… and Send to Server… disabled.
void resetExportButtons();
// After an import window closed without an import: the status label "n/a", the grid empty, "Rows: 0".
void clearImportView();
// The grid emptied of its rows.
void clearGrid();
// A folder tree's users in the grid: the status label shows the source, the grid the grid model.
void showImported(const QString& source);
// The main window (created on first use), as the parent of the import's dialogs.
kit::Window* window();
// The main window's frame on screen; an empty rectangle when there is none.
QRect frame();

} // namespace importer::ui::mainview
