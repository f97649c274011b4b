#include "export/server/ui/UsersExport.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "export/common/ExportPreparation.h"
#include "export/server/ExportPreview.h"
#include "export/server/ExportUserRecord.h"
#include "export/common/ExportProgress.h"
#include "export/server/ExportThread.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

namespace {

// The main window, when there is one, as the parent of the save dialog.
kit::Window* dialogParent()
{
    MainWindowLink* w = mainwindow::existing();
    return w ? &w->mainWindow() : nullptr;
}

} // namespace

namespace Module1 {

void ExportDORUR()
{
    using namespace exportcommon;
    if (prepareAccounts(true) != Preparation::Ready)
        return;
    postMessage(QStringLiteral("Ready to save file..."));
    // A Stop that came after the last step that looks for it ends the run here, before a file is chosen: the
    // worker would stop at its first row and leave the chosen file with the header alone.
    if (cncld) {
        progress.clse = true;
        return;
    }
    fim = kit::FolderItem();
    const QString path = kit::dialogs::getSaveFile(dialogParent(), QStringLiteral("Export Users"),
                                                   QStringLiteral("text"), defaultExportName(ImportedFileName));
    if (!path.isEmpty())
        fim = kit::FolderItem(path);
    StartUsersExportThread();
}

} // namespace Module1

namespace Module1 {

void PreviewDORUR()
{
    using namespace exportcommon;
    try {
        if (prepareAccounts(false) != Preparation::Ready) {
            progress.clse = true;
            return;
        }
        QString why;
        if (!exportusers::userIdsInRange(&why)) {
            Alert(QStringLiteral("User ID is out of range."), why, 0, false);
            progress.clse = true;
            return;
        }
        std::vector<QStringList> rows = exportusers::preview::previewRows();
        MainWindowLink* main = mainwindow::get();
        if (!main) {
            progress.clse = true;
            return;
        }
        kit::GridBox* list = main->controls().PreVWindowListBox();
        list->removeAllRows();
        list->setColumnCount(8);
        list->setColumnWidths(exportusers::preview::columnWidths());
        list->setHeadings(exportusers::preview::headings());
        list->addRows(std::move(rows));
        progress.doAReport = true;
        progress.clse = true;
    } catch (const std::exception&) {
        progress.clse = true;
    }
}

} // namespace Module1
