#include "app/services/ExportButtons.h"

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "app/link/MainWindowLink.h"
#include "kit/ui/Controls.h"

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

} // namespace Module1
