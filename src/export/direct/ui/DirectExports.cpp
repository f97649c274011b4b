/*
 * Joins the export logic to the main window. Each entry without parameters fills a link with
 * callbacks and passes it to the overload that does the work. The callbacks look up the main
 * window when they run, not when the link is built, so a window that has gone by then is met as
 * null.
 */
#include "export/direct/ui/DirectExports.h"

#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "app/services/ExportButtons.h"
#include "app/services/ProgressBox.h"
#include "export/direct/ComputersExport.h"
#include "export/direct/ComputersPreview.h"
#include "export/direct/SendRoads.h"
#include "export/direct/ui/ServerDirectDialog.h"
#include "kit/ui/Dialogs.h"

namespace {

QWidget* mainWindowWidget()
{
    MainWindowLink* main = mainwindow::existing();
    return main ? &main->mainWindow() : nullptr;
}

// A sheet whose work has asked it to close goes now rather than at its next tick, so that the server dialog does
// not open beside it.
void closeFinishedSheet()
{
    // The sheet is looked up first, so without one nothing happens, and a sheet still in use is
    // left alone while clse is false.
    if (ProgressBox* sheet = ProgressBox::existing(); sheet && Module1::progress.clse)
        sheet->Timer1_Action();
}

} // namespace

namespace exportdirect::ui {

exportdirect::WindowLink sendWindowLink()
{
    exportdirect::WindowLink link;
    link.showServerDialog = [] {
        // This has to come first, because the modal call below returns only when the dialog has
        // closed.
        closeFinishedSheet();
        ServerDirectDialog::instance().ShowModalWithin(mainWindowWidget());
    };
    link.showImportLog = [](const QString& text) {
        MainWindowLink* main = mainwindow::existing();
        // Without a main window the log text is dropped.
        if (!main)
            return;
        main->controls().SendtoServerLogTextArea()->setText(text);
        main->controls().ExportTabPanel()->setValue(1);
    };
    return link;
}

} // namespace exportdirect::ui

namespace Module1 {

void PreviewComputerLists()
{
    ComputersPreviewLink link;
    // The link passes the widths before the rows, while FillPreviewList takes them last.
    link.fillPreviewList = [](const QStringList& headings, const QString& widths,
                              const std::vector<QStringList>& rows) { FillPreviewList(headings, rows, widths); };
    // The argument selects the overload that takes a link, so this is no recursion.
    PreviewComputerLists(link);
}

void ExportComputerLists()
{
    ComputersExportLink link;
    link.askSaveFile = [](const QString& proposedName) {
        return kit::dialogs::getSaveFile(mainWindowWidget(), QStringLiteral("Export Computers"), QStringLiteral("text"),
                                         proposedName);
    };
    ExportComputerLists(link);
}

void ExportDORURDirect()
{
    ExportDORURDirect(exportdirect::ui::sendWindowLink());
}

void ExportComputerListsDirect()
{
    ExportComputerListsDirect(exportdirect::ui::sendWindowLink());
}

} // namespace Module1
