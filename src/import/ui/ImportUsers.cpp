/*
 * Carries one import from the choice of source to the opened import window. The modal choice
 * window comes first, and ich is read after it closes: 1 asks for a file and 6 exports the
 * directory node, both giving a path to import, while 3 and 4 leave everything to the folder tree
 * reader.
 */
#include "import/ui/ImportUsers.h"

#include "accounts/Module1.h"
#include "import/DirectoryExport.h"
#include "import/HandOver.h"
#include "import/ImportFile.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/MainView.h"
#include "kit/ui/Dialogs.h"

namespace Module1 {

namespace {

bool g_running = false;

// Keeps a second import from starting while one waits in a dialog.
class Running
{
public:
    Running() { g_running = true; }
    // Clearing the flag in the destructor covers every early return of ImportUsers.
    ~Running() { g_running = false; }
};

} // namespace

void ImportUsers()
{
    if (g_running)
        return;
    const Running running;
    kit::Window* main = importer::ui::mainview::window();
    importer::ui::mainview::showAccountsData();

    kit::dialogs::showModal(&ImportChoices::instance(), main);
    const importer::SourceReaders& readers = importer::sourceReaders();
    switch (ich) {
    case 1:
    case 6:
        break;
    case 3:
    case 4:
        if (readers.importFolderTree)
            readers.importFolderTree(ich);
        return;
    default:
        return;
    }

    QString path;
    if (ich == 1)
        path = kit::dialogs::getOpenFile(main, QStringLiteral("Select a delimited or XML file to import"),
                                         QStringLiteral("special/any"), QString(), QStringLiteral("Import"));
    else if (readers.exportDirectoryNode)
        path = readers.exportDirectoryNode();
    // Covers a cancelled file dialog, a directory export that gave nothing and a reader that is
    // not installed.
    if (path.isEmpty())
        return;

    const importer::FileRoad road = importer::importFile(path, [] {
        importer::ui::mainview::showRowCount(0);
        importer::ui::mainview::resetExportButtons();
    });
    if (road == importer::FileRoad::Delimited) {
        importer::ui::mainview::showRowCount(numofusers);
        // instance() creates and shows the window, and the title is set afterwards because Layout
        // gives it the plain "Import".
        ImportDialog& window = ImportDialog::instance();
        window.setWindowTitle(QStringLiteral("Importing: ") + ImportedFileName);
    }
    // The directory node's users were exported into a temporary file of this run, which is not kept.
    if (ich == 6) {
        // The import window does not hold up this code, so it may still be open here; anything it
        // needs from the file must have been read by now.
        importer::discardDirectoryExport(path);
        importer::forgetDelimitedSource();
    }
}

} // namespace Module1
