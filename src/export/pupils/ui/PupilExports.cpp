#include "export/pupils/ui/PupilExports.h"

#include "app/link/MainWindowLink.h"
#include "app/services/ExportButtons.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"

namespace exportpupils::ui {

namespace {

QString chooseFolder(const QString& prompt, const QString& title)
{
    MainWindowLink* main = mainwindow::existing();
    return kit::dialogs::selectFolder(main ? &main->mainWindow() : nullptr, title, QString(), prompt);
}

} // namespace

ExportLink windowLink()
{
    ExportLink link;
    link.chooseFolder = chooseFolder;
    // The pupil and folder previews set no widths: their columns keep those the list has.
    link.fillPreview = [](const QStringList& headings, std::vector<QStringList> rows) {
        Module1::FillPreviewList(headings, std::move(rows));
    };
    return link;
}

} // namespace exportpupils::ui
