/*
 * Carries out the import's steps on the main window's controls. The steps reach the window through
 * main(), which throws when get() yields null, so none of them checks for it; frame() alone
 * accepts that there is no window.
 */
#include "import/ui/MainView.h"

#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "app/services/Toolbar1.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

namespace importer::ui::mainview {

namespace {

// The main window, created on first use.
MainWindowLink& main()
{
    MainWindowLink* w = ::mainwindow::get();
    if (!w)
        throw kit::NilObjectException();
    return *w;
}

} // namespace

void showAccountsData()
{
    const MainControls& w = main().controls();
    // A null item skips only the push; both panels are still set to 0.
    if (QAction* accounts = w.Toolbar11()->item(2))
        accounts->setChecked(true);
    w.PagePanel1()->setValue(0);
    w.TabPanel1()->setValue(0);
}

void showRowCount(int rows)
{
    main().controls().NOULabel()->setText(QStringLiteral("Rows: %1").arg(rows));
}

void resetExportButtons()
{
    main().ResetButtons();
}

void clearImportView()
{
    const MainControls& w = main().controls();
    w.StaticText1()->setText(QStringLiteral("n/a"));
    w.Grid1()->removeAllRows();
    showRowCount(0);
}

void clearGrid()
{
    main().controls().Grid1()->removeAllRows();
}

void showImported(const QString& source)
{
    main().controls().StaticText1()->setText(source);
    main().ViewData();
}

kit::Window* window()
{
    return &main().mainWindow();
}

QRect frame()
{
    // existing() instead of get(), so that asking for the frame doesn't create the window; QRect()
    // has width and height 0.
    MainWindowLink* w = ::mainwindow::existing();
    return w ? w->mainWindow().geometry() : QRect();
}

} // namespace importer::ui::mainview
