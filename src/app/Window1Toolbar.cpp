#include "app/Window1.h"

#include "app/services/SystemUtil.h"
#include "import/ui/ImportUsers.h"
#include "tools/distributor/ui/DistributorPane.h"
#include "tools/permissions/ui/PermissionsPane.h"

// The tool bar's open and click handlers and the pane switch of the View menu.

namespace {

bool isNamed(const QAction* item, const char* name)
{
    return item->objectName().compare(QLatin1String(name), Qt::CaseInsensitive) == 0;
}

} // namespace

void Window1::Toolbar11_Open(mainwindow::controls::Toolbar1* control)
{
    // Before 10.7 there is no Server application to open.
    if (!Module1::IsLion())
        control->removeItem(9);
}

void Window1::Toolbar11_Action(mainwindow::controls::Toolbar1*, QAction* item)
{
    if (!item)
        return;
    setBackgroundColor(QColor(0xED, 0xED, 0xED));
    // Any click while the Distributor is shown saves its jobs first.
    if (PagePanel1()->value() == 1)
        m_distributor->DistWrite();
    if (item->isCheckable())
        item->setChecked(true);
    if (isNamed(item, "Import")) {
        Module1::ImportUsers();
    } else if (isNamed(item, "KavrelundItem")) {
        PagePanel1()->setValue(0);
    } else if (isNamed(item, "Distributor")) {
        setBackgroundColor(QColor(0xF4, 0xF4, 0xF4));
        PagePanel1()->setValue(1);
        DistListbox()->setFocus();
        nudgeWidth(SourceWell());
        nudgeWidth(DestinationWell());
    } else if (isNamed(item, "Migration")) {
        PagePanel1()->setValue(2);
    } else if (isNamed(item, "Permissions")) {
        PagePanel1()->setValue(3);
        mainwindow::controls::Listbox* sets = bpPermissionSetList();
        sets->setFocus();
        // Selecting the selected row again shows its set's lines anew.
        m_permissions->bpPermissionSetList_Change(sets);
    } else if (isNamed(item, "Archiver")) {
        setBackgroundColor(QColor(0xF4, 0xF4, 0xF4));
        PagePanel1()->setValue(4);
        nudgeWidth(zipDestinationWell());
    } else if (isNamed(item, "WGM") || isNamed(item, "Server")) {
        // The server administration applications do not exist on this
        // system; their items open nothing, as a missing application does.
    } else if (isNamed(item, "Help")) {
        Module1::OpenHelp();
    }
}

void Window1::HitToolbar(int itemIndex, int page)
{
    if (QAction* item = Toolbar11()->item(itemIndex); item && item->isCheckable())
        item->setChecked(true);
    PagePanel1()->setValue(page);
}
