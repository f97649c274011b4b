/*
 * Ties the text export's entry points to the main window. installExportLink stores two callbacks
 * in the shared link, one asking for a save file and one filling the preview list, and both look
 * the main window up when they are called, so none has to exist at installation. An export that
 * relies on the callbacks needs that installation to have run first. The other functions hand over
 * to the set-up window and to the direct send.
 */
#include "export/text/ui/TextExportWindows.h"

#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "export/text/ExportText.h"
#include "export/text/TextPreview.h"
#include "export/text/TextSend.h"
#include "export/direct/ui/DirectExports.h"
#include "export/text/ui/TextSetup.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

namespace {

kit::Window* dialogParent()
{
    // With no main window the result is null, and the save dialog is then given no parent.
    MainWindowLink* main = mainwindow::existing();
    return main ? &main->mainWindow() : nullptr;
}

// The list is emptied and given its columns first, so that a Stop while the rows are made leaves the rows made
// until then under the right headings.
void fillPreviewList(const textexport::PreviewTable& table)
{
    MainWindowLink* main = mainwindow::get();
    if (!main)
        return;
    kit::GridBox* list = main->controls().PreVWindowListBox();
    list->removeAllRows();
    list->setColumnCount(table.columnCount());
    list->setHeadings(table.headings());
    list->setColumnWidths(table.widths());
    textexport::PreviewColumns cells = textexport::previewColumns(table);
    std::vector<kit::GridModel::ColumnCells> columns;
    columns.reserve(cells.columns.size());
    // The texts are moved, not copied, so cells.columns must not be read after this loop;
    // cells.rows still is.
    for (QStringList& c : cells.columns)
        columns.push_back({std::move(c), 0});
    list->addRows(cells.rows, std::move(columns));
}

} // namespace

namespace textexport::ui {

void installExportLink()
{
    textexport::ExportLink& link = textexport::exportLink();
    link.askSaveFile = [](const QString& proposedName) {
        return kit::dialogs::getSaveFile(dialogParent(), QStringLiteral("Export Custom Text"), QStringLiteral("text"),
                                         proposedName);
    };
    link.showPreview = fillPreviewList;
}

void showSetup()
{
    TextSetup::showOverMainWindow();
}

} // namespace textexport::ui

namespace Module1 {

void ExportTextDirect()
{
    ExportTextDirect(exportdirect::ui::sendWindowLink());
}

} // namespace Module1
