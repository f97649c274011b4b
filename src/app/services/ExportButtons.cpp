#include "app/services/ExportButtons.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"

namespace Module1 {

void ResetCreatePreviewButtons()
{
    MainWindowLink* link = mainwindow::get();
    if (!link)
        return;
    const MainControls& w = link->controls();
    bool allowed = numofusers > 0;
    if (allowed && w.ExportSelPopup()->currentText() == QLatin1String("Custom Text:") && sor.isEmpty())
        allowed = false;
    w.CreateButton()->setEnabled(allowed);
    w.previewbutton()->setEnabled(allowed);
    // "Send to Server…" goes with "Export…": re-confirming a kind that is no
    // longer allowed disables it too, so it never stays on alone.
    w.ExportToServerButton()->setEnabled(allowed && w.ExportSelPopup()->listIndex() < 3);
}

void FillPreviewList(const QStringList& headings, std::vector<QStringList> rows, const std::optional<QString>& widths)
{
    MainWindowLink* link = mainwindow::get();
    if (!link)
        return;
    kit::GridBox* list = link->controls().PreVWindowListBox();
    list->removeAllRows();
    list->setColumnCount(int(headings.size()));
    if (widths)
        list->setColumnWidths(*widths);
    list->setHeadings(headings);
    list->addRows(std::move(rows));
}

} // namespace Module1
