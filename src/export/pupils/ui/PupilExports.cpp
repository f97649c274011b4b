#include "export/pupils/ui/PupilExports.h"

#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

namespace exportpupils {

namespace {

QString chooseFolder(const QString& prompt, const QString& title)
{
    MainWindowLink* main = mainwindow::existing();
    return kit::dialogs::selectFolder(main ? &main->mainWindow() : nullptr, title, QString(), prompt);
}

// Every preview empties the one list and gives it its own columns; the widths the list has stay.
void fillPreview(const QStringList& headings, std::vector<QStringList> rows)
{
    MainWindowLink* main = mainwindow::get();
    if (!main)
        return;
    kit::GridBox* list = main->controls().PreVWindowListBox();
    list->removeAllRows();
    list->setColumnCount(int(headings.size()));
    list->setHeadings(headings);
    list->addRows(std::move(rows));
}

} // namespace

ExportLink windowLink()
{
    ExportLink link;
    link.chooseFolder = chooseFolder;
    link.fillPreview = fillPreview;
    return link;
}

} // namespace exportpupils
