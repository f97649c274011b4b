/*
 * Sets the main window's panels, labels, grid and export buttons directly through
 * Window1::instance(), while frame() uses existing() and copes with null.
 */
#include "import/ui/MainWindowLink.h"

#include "app/Window1.h"

namespace Import::mainwindow {

void showAccountsData()
{
    Window1& w = Window1::instance();
    if (QAction* accounts = w.Toolbar11()->item(2))
        accounts->setChecked(true);
    w.PagePanel1()->setValue(0);
    w.TabPanel1()->setValue(0);
}

void showRowCount(int rows)
{
    Window1::instance().NOULabel()->setText(QStringLiteral("Rows: %1").arg(rows));
}

void resetExportButtons()
{
    Window1::instance().ResetButtons();
}

void clearImportView()
{
    Window1& w = Window1::instance();
    w.StaticText1()->setText(QStringLiteral("n/a"));
    w.Grid1()->removeAllRows();
    // Keeps the label in step with the grid just emptied: it reads "Rows: 0".
    showRowCount(0);
}

QRect frame()
{
    Window1* w = Window1::existing();
    return w ? w->geometry() : QRect();
}

} // namespace Import::mainwindow
