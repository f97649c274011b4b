/*
 * Takes items into the source and destination wells and shows them. Drops and the Select buttons
 * lead to setWellItem, which stores the item in the selected job and calls DistRefreshWell to set
 * the path label and the job's picture. The canvases draw only from that picture, so it has to be
 * set before they repaint. For the source, the same picture also becomes the icon of the job's
 * row.
 */
#include "tools/distributor/ui/DistWells.h"

#include "app/link/MainWindowLink.h"
#include "app/services/SystemUtil.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/distributor/DistFolders.h"
#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/DistributorPane.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QUrl>

// The source and destination wells: drops, "Select…", "Show", the path labels and the pictures.

namespace distributortool::ui {

QPixmap itemIcon(const kit::FolderItem& item)
{
    const QFileInfo info(item.posixPath());
    QPixmap icon = QFileIconProvider().icon(info).pixmap(32, 32);
    // A null pixmap would leave the well blank, so the style's folder or file icon takes its
    // place.
    if (icon.isNull())
        icon =
            QApplication::style()->standardIcon(info.isDir() ? QStyle::SP_DirIcon : QStyle::SP_FileIcon).pixmap(32, 32);
    return icon;
}

QPixmap emptyWellPicture()
{
    QPixmap picture(32, 32);
    picture.fill(Qt::white);
    QPainter p(&picture);
    QPen pen(QColor(0xBB, 0xBB, 0xBB));
    pen.setWidth(2);
    p.setPen(pen);
    // A pen of 2 inside the 32-pixel square, as the outline is drawn within its rectangle.
    p.drawRoundedRect(QRectF(1, 1, 30, 30), 3, 3);
    pen.setColor(Qt::white);
    p.setPen(pen);
    // The white pen is 2 pixels wide, so the line at 8 covers 7 to 9. The three cuts on each axis
    // leave four grey dashes on every side of the outline.
    for (int at : {8, 16, 24})
        p.drawLine(0, at, 32, at);
    for (int at : {8, 16, 24})
        p.drawLine(at, 0, at, 32);
    return picture;
}

kit::FolderItem firstDroppedItem(const QMimeData* data)
{
    if (!data)
        return {};
    // Addresses that are not local files are passed over: a drag with a web address followed by a
    // file gives the file.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            return kit::FolderItem(url.toLocalFile());
    return {};
}

DistPictures& picturesOf(DistributionObj& job)
{
    // Once made, the pictures object is kept, so a reference returned earlier still points at the
    // job's current pictures.
    if (!job.pictures)
        job.pictures = std::make_shared<DistPictures>();
    return *job.pictures;
}

} // namespace distributortool::ui

namespace {

const QColor PathColour(0x00, 0x00, 0x00);
const QColor PromptColour(0x7D, 0x7D, 0x7D);

void showPath(kit::Label* label, const QString& text, const QColor& colour)
{
    label->setText(text);
    QPalette pal = label->palette();
    pal.setColor(QPalette::WindowText, colour);
    pal.setColor(QPalette::Text, colour);
    label->setPalette(pal);
}

// The framework's nudge that has a well draw itself anew: one pixel wider and back.
void nudge(QWidget* well)
{
    well->resize(well->width() + 1, well->height());
    well->resize(well->width() - 1, well->height());
}

} // namespace

void DistributorPane::DistRefreshWell(const kit::FolderItem& item, bool source)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job)
        return;
    DistPictures& pictures = distributortool::ui::picturesOf(*job);
    // A reference into the job: assigning to it below is what the paint handler finds when the
    // canvas repaints.
    QPixmap& picture = source ? pictures.sourcePicture : pictures.destinationPicture;
    kit::Label* label = source ? SourcePathLabel() : DestinationPathLabel();
    // An item that has been set but no longer exists gets the prompt and the empty picture too;
    // the job keeps its path, so the item shows again on a later refresh once it is back.
    if (item.isValid() && item.exists()) {
        showPath(label, item.posixPath(), PathColour);
        picture = distributortool::ui::itemIcon(item);
    } else {
        showPath(label,
                 source ? QStringLiteral("Drop source file or folder here")
                        : QStringLiteral("Drop parent destination folder here"),
                 PromptColour);
        picture = distributortool::ui::emptyWellPicture();
    }
    (source ? SourceCanvas() : DestinationCanvas())->repaint();
    if (source) {
        const int row = selectedRow();
        if (QTableWidgetItem* first = DistListbox()->item(row, 0))
            first->setText(QStringLiteral(" "));
        // Comes after the new picture is set, because the row's icon is made from it.
        showRowIcon(row, *job);
    }
}

void DistributorPane::showRowIcon(int row, const DistributionObj& job)
{
    QTableWidgetItem* first = DistListbox()->item(row, 0);
    if (!first)
        return;
    // The test is on the item stored in the job, not on the one being shown, so callers store a
    // new source before they refresh the well. A stored source that is missing on disk gives the
    // row the empty-well picture.
    const bool shown = job.sourceFolder.isValid() && job.pictures && !job.pictures->sourcePicture.isNull();
    first->setIcon(shown ? QIcon(job.pictures->sourcePicture) : QIcon());
}

void DistributorPane::setWellItem(const kit::FolderItem& item, bool source)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    if (!job)
        return;
    if (item.isValid()) {
        kit::FolderItem& stored = source ? job->sourceFolder : job->destinationFolder;
        // Stored before the refresh, since showRowIcon reads the job's sourceFolder; the other way
        // round, a job's first source would get no row icon.
        stored = item;
        DistRefreshWell(stored, source);
    }
    // Runs for an invalid item too: the job is then unchanged, and the button is simply set again
    // by the same rule.
    DistStartButton()->setEnabled(distributortool::canStart(*job));
    saveUnlessLoading();
}

void DistributorPane::revealItem(bool source)
{
    const std::shared_ptr<DistributionObj> job = selectedJob();
    // Without a selected job the item is an invalid one, so the check below covers both no job and
    // no item.
    const kit::FolderItem item = job ? (source ? job->sourceFolder : job->destinationFolder) : kit::FolderItem();
    if (item.isValid())
        Module1::RevealinFinder(item.posixPath());
}

void DistributorPane::SourceWell_Open(kit::ImageWell* control)
{
    control->acceptFileDrop();
    nudge(control);
}

void DistributorPane::DestinationWell_Open(kit::ImageWell* control)
{
    control->acceptFileDrop();
    nudge(control);
}

void DistributorPane::SourceWell_DropObject(kit::ImageWell*, const QMimeData* item, int)
{
    setWellItem(distributortool::ui::firstDroppedItem(item), true);
}

void DistributorPane::DestinationWell_DropObject(kit::ImageWell*, const QMimeData* item, int)
{
    const kit::FolderItem dropped = distributortool::ui::firstDroppedItem(item);
    // An invalid item goes on unchanged, and setWellItem then leaves the stored destination as it
    // was.
    setWellItem(dropped.isValid() ? distributortool::destinationForDrop(dropped) : dropped, false);
}

void DistributorPane::SelectSourceButton_Action(kit::BevelButton*)
{
    const QString chosen = kit::dialogs::getOpenItem(&m_window.mainWindow(), QStringLiteral("Source file or folder"));
    // An empty answer from the dialog leaves the job's source as it was.
    if (!chosen.isEmpty())
        setWellItem(kit::FolderItem(chosen), true);
}

void DistributorPane::SelectDestinationButton_Action(kit::BevelButton*)
{
    const QString chosen = kit::dialogs::selectFolder(&m_window.mainWindow(), QStringLiteral("Destination folder"));
    if (!chosen.isEmpty())
        setWellItem(distributortool::chosenDestination(kit::FolderItem(chosen)), false);
}

void DistributorPane::ShowSourceButton_Action(kit::BevelButton*)
{
    revealItem(true);
}

void DistributorPane::ShowDestinationButton_Action(kit::BevelButton*)
{
    revealItem(false);
}

namespace {

void paintWell(const std::shared_ptr<DistributionObj>& job, bool source, kit::Graphics& g)
{
    if (!job)
        return;
    DistPictures& pictures = distributortool::ui::picturesOf(*job);
    QPixmap& picture = source ? pictures.sourcePicture : pictures.destinationPicture;
    // A job whose well has not been refreshed yet has no picture. The empty one is kept in the
    // job, so later paints reuse it.
    if (picture.isNull())
        picture = distributortool::ui::emptyWellPicture();
    g.painter.drawPixmap(0, 0, picture);
}

} // namespace

void DistributorPane::SourceCanvas_Paint(kit::Canvas*, G& g, const QList<QRect>&)
{
    paintWell(selectedJob(), true, g);
}

void DistributorPane::DestinationCanvas_Paint(kit::Canvas*, G& g, const QList<QRect>&)
{
    paintWell(selectedJob(), false, g);
}
