/*
 * Plugs the optional parts into the import command and the import window by filling their tables
 * of functions, and holds the readers for three kinds of source. The readers end differently: XML
 * goes straight into the table build, the directory export returns a path for its caller to
 * import, and the folder tree fills the data and the main view itself. They share the user count
 * kept in Module1, which is read only after the step that hands the users over.
 */
#include "import/ui/ImportSources.h"

#include "accounts/Module1.h"
#include "import/DirectoryExport.h"
#include "import/FolderTree.h"
#include "import/HandOver.h"
#include "import/XmlUserExport.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportSetWindow.h"
#include "import/ui/MainView.h"
#include "app/services/SystemUtil.h"
#include "kit/ui/Dialogs.h"

#include <QFileInfo>

namespace importer::ui {

void install()
{
    installSourceReaders();
    installImportWindowParts();
}

void installSourceReaders()
{
    SourceReaders& readers = sourceReaders();
    readers.readXml = readXmlSource;
    readers.exportDirectoryNode = exportDirectorySource;
    readers.importFolderTree = importFolderTree;
}

void installImportWindowParts()
{
    // A reference to the shared table, so the assignments take effect for the import window at
    // once.
    ImportDialogExtensions& e = importDialogExtensions();
    e.writePreset = writePreset;
    e.fillPresetMenu = fillPresetMenu;
    e.presetChosen = loadPreset;
    e.newPreset = newPreset;
    e.matchHeader = matchImportHeader;
    e.revealFolder = Module1::RevealinFinder;
    e.inspectorToggled = toggleInspector;
    e.fieldSelected = inspectField;
    e.dockInspector = dockInspector;
    e.closeInspector = closeInspector;
    // Both functions look the window up at each call instead of holding a pointer, because it may
    // have been closed or reopened since. Once it is closed the menu is null, and the sheet then
    // skips both adding the name and saving.
    ImportSetWindow::registerCaller(QStringLiteral("Import"), PresetSheetCaller{
                                                                  [] {
                                                                      ImportDialog* w = ImportDialog::existing();
                                                                      return w ? w->PresetMenu() : nullptr;
                                                                  },
                                                                  [] {
                                                                      if (ImportDialog* w = ImportDialog::existing())
                                                                          w->SaveCurrentSet();
                                                                  },
                                                              });
}

void readXmlSource(const QString& path)
{
    XmlUserExport source;
    QString error;
    Module1::IsXML = true;
    if (!readXmlUserExportFile(path, &source, &error)) {
        Module1::Alert(QStringLiteral("The file could not be read."), error, 1, true);
        return;
    }
    // Has to precede the checks on hasusers and numofusers, which describe the users handed over
    // here.
    handOverXml(source);
    if (!Module1::hasusers) {
        mainview::showRowCount(0);
        Module1::Alert(noXmlUsersMessage(), QString(), 2, true);
        return;
    }
    mainview::showRowCount(Module1::numofusers);
    // The records carry their own layout; there is no column assignment.
    buildTable(QStringList());
    // Invalid bytes do not stop the import; the warning follows once the table has been built.
    if (source.invalidBytes) {
        const SourceMessage warning = invalidXmlBytesMessage(QFileInfo(path).fileName(), source.encoding);
        Module1::Alert(warning.message, warning.explanation, 1, false);
    }
}

QString exportDirectorySource()
{
    const DirectoryExport run = exportDirectoryUsers();
    if (!run.ok) {
        // An empty node is told apart from a failure only by the alert's third argument, 2 against
        // 1. Both return an empty path, on which ImportUsers stops.
        Module1::Alert(run.message, run.explanation, run.emptyNode ? 2 : 1, true);
        return QString();
    }
    return run.path;
}

void importFolderTree(int ich)
{
    const bool groupFolders = ich == 4;
    const QString folder =
        kit::dialogs::selectFolder(mainview::window(), QStringLiteral("Select a folder to import child folder names"));
    // A cancelled dialog leaves before the reset below, so the data and grid of an earlier import
    // stay as they were.
    if (folder.isEmpty())
        return;

    resetForFolderTree();
    mainview::showRowCount(0);
    mainview::resetExportButtons();
    mainview::clearGrid();

    const FolderTreeUsers found = walkFolderTree(folder, groupFolders);
    if (!found.users.isEmpty()) {
        fillFromFolderTree(found, groupFolders);
        mainview::showImported(folder);
        mainview::showRowCount(Module1::numofusers);
    }
    // Asked for whether or not users were found, so a walk that yielded users can still end with
    // an alert.
    if (const FolderTreeAlert alert = folderTreeAlert(found); !alert.message.isEmpty())
        Module1::Alert(alert.message, alert.explanation, 2, true);
}

} // namespace importer::ui
