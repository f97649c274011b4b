#pragma once

#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "app/services/Toolbar1.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

#include <QList>
#include <QString>

#include <memory>

class AccountsPane;
class ArchiverPane;
class DistributorPane;
class MoverPane;
class PermissionsPane;
class QAction;

namespace layout {
class Builder;
class Targets;
} // namespace layout

// The application's one main window, whose page panel holds the five panes
// Accounts, Distributor, Mover, Permissions and Archiver. The window owns the
// controls, its own events, menus and tool bar; each pane's handlers live in
// that pane's controller. The rest of the program reaches the window through
// Window1::instance(), which creates it on first use, or, below the
// application, through its MainWindowLink.
class Window1 : public kit::Window, public MainControls, public MainWindowLink
{
    Q_OBJECT
public:
    Window1();
    ~Window1() override;

    // The single instance, created on first use.
    static Window1& instance();
    // The instance if it exists, without creating one.
    static Window1* existing();

    // The panes' controllers.
    AccountsPane& accounts() const { return *m_accounts; }
    DistributorPane& distributor() const { return *m_distributor; }
    MoverPane& mover() const { return *m_mover; }
    PermissionsPane& permissions() const { return *m_permissions; }
    ArchiverPane& archiver() const { return *m_archiver; }

    // MainWindowLink.
    kit::Window& mainWindow() override { return *this; }
    MainControls& controls() override { return *this; }
    // Draws the grid model (Module1::ImportMatrix under Module1::ImportedFields) into Grid1.
    void ViewData() override;
    // Disables "Export…", "Preview…" and "Send to Server…" until the chosen export kind is set up again.
    void ResetButtons() override;

    // Pushes the tool item at index when it is a toggle and shows the page: the View menu's pane switch.
    void HitToolbar(int itemIndex, int page);

    // The menu items the window serves, bound by item name when it is created.
    void AddMenuHandlers();
    void Event_EnableMenuItems() override;
    bool _FileExportMenu_Action();
    bool _FileSetupMenu_Action();
    bool _PreviewMenu_Action();
    bool _Fileimport_Action();
    bool _ViewAccounts_Action();
    bool _ViewDistributor_Action();
    bool _ViewMover_Action();
    bool _ViewPermissions_Action();
    bool _ViewArchiver_Action();
    bool _ViewEnterFullScreen_Action();

    // The window events of resizing and (de)activation.
    void Event_Resizing();
    void Event_Activate();
    void Event_Deactivate();

    // Runs by the framework when the window is built.
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    void _CreateControls4();
    void _CreateControls5();
    void _CreateControls6();
    void _CreateControls7();

    // The window's own handlers: the tool bar and the
    // interface timer that applies the alert queue.
    void Toolbar11_Action(mainwindow::controls::Toolbar1* control, QAction* item);
    void Toolbar11_Open(mainwindow::controls::Toolbar1* control);
    void ATimer_Action(mainwindow::controls::Timer* control);

protected:
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // A builder for one run of the control table, bound to the window's
    // control slots and to the panes' controllers.
    layout::Builder builder();
    // Records a made control in its slot of the control table.
    void bindControl(QObject* control, const char* name, int index);
    // Fills the links through which the logic reaches this window.
    void installLinks();
    // Makes a width-following control stretch to the width its anchors give it now.
    static void nudgeWidth(QWidget* w);

    std::unique_ptr<AccountsPane> m_accounts;
    std::unique_ptr<DistributorPane> m_distributor;
    std::unique_ptr<MoverPane> m_mover;
    std::unique_ptr<PermissionsPane> m_permissions;
    std::unique_ptr<ArchiverPane> m_archiver;
    std::unique_ptr<layout::Targets> m_targets;
    bool m_linksInstalled = false;
};
