/*
 * Connects menu item names to methods of the window and keeps some of those items in step with the
 * buttons they mirror. A chosen item is looked up in the handler table and lands in an _Action
 * method, which clicks a pane button, starts the import, toggles full screen, or passes HitToolbar
 * a tool bar index and a page number.
 */
#include "app/Window1.h"

#include "app/Menu.h"
#include "import/ui/ImportUsers.h"

#include <QAction>

// The menu items the main window serves: "Import…", "Setup…", "Preview…" and
// "Export…" of the File menu, the five panes and full screen of the View menu.

void Window1::AddMenuHandlers()
{
    // The table is taken by reference, so the entries land in the window's own table. Each handler
    // captures this and must not be called once the window is gone.
    kit::MenuHandlerTable& t = menuHandlers();
    t.add(QStringLiteral("FileExportMenu"), [this] { return _FileExportMenu_Action(); });
    t.add(QStringLiteral("FileSetupMenu"), [this] { return _FileSetupMenu_Action(); });
    t.add(QStringLiteral("PreviewMenu"), [this] { return _PreviewMenu_Action(); });
    // Bound in this spelling; names match without regard to case, so it serves "FileImport".
    t.add(QStringLiteral("Fileimport"), [this] { return _Fileimport_Action(); });
    t.add(QStringLiteral("ViewAccounts"), [this] { return _ViewAccounts_Action(); });
    t.add(QStringLiteral("ViewDistributor"), [this] { return _ViewDistributor_Action(); });
    t.add(QStringLiteral("ViewMover"), [this] { return _ViewMover_Action(); });
    t.add(QStringLiteral("ViewPermissions"), [this] { return _ViewPermissions_Action(); });
    t.add(QStringLiteral("ViewArchiver"), [this] { return _ViewArchiver_Action(); });
    t.add(QStringLiteral("ViewEnterFullScreen"), [this] { return _ViewEnterFullScreen_Action(); });
}

// This switches items on but not off: an item whose button is disabled keeps the state it had
// before the call.
void Window1::Event_EnableMenuItems()
{
    auto enable = [](QAction* item) {
        if (item)
            item->setEnabled(true);
    };
    enable(app::FileImport());
    if (CreateButton()->isEnabled())
        enable(app::FileExportMenu());
    if (previewbutton()->isEnabled())
        enable(app::PreviewMenu());
    if (SetupButton()->isEnabled())
        enable(app::FileSetupMenu());
    if (QAction* fullScreen = app::ViewEnterFullScreen())
        fullScreen->setText(isFullScreen() ? QStringLiteral("Exit Full Screen") : QStringLiteral("Enter Full Screen"));
}

bool Window1::_FileExportMenu_Action()
{
    CreateButton()->click();
    return false;
}

bool Window1::_FileSetupMenu_Action()
{
    SetupButton()->click();
    return false;
}

bool Window1::_PreviewMenu_Action()
{
    previewbutton()->click();
    return false;
}

bool Window1::_Fileimport_Action()
{
    Module1::ImportUsers();
    return false;
}

// The five View handlers pass a tool bar index two above the page number: Accounts is item 2 for
// page 0, Archiver item 6 for page 4. Inserting a tool bar item or a page before these shifts the
// pairs.
bool Window1::_ViewAccounts_Action()
{
    HitToolbar(2, 0);
    return true;
}

bool Window1::_ViewDistributor_Action()
{
    HitToolbar(3, 1);
    return true;
}

bool Window1::_ViewMover_Action()
{
    HitToolbar(4, 2);
    return true;
}

bool Window1::_ViewPermissions_Action()
{
    HitToolbar(5, 3);
    return true;
}

bool Window1::_ViewArchiver_Action()
{
    HitToolbar(6, 4);
    return true;
}

bool Window1::_ViewEnterFullScreen_Action()
{
    if (isFullScreen())
        showNormal();
    else
        showFullScreen();
    return true;
}
