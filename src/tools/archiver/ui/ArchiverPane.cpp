/*
 * Takes source and destination folders from drops or the folder dialog, keeps them in m_state and
 * drives the run from the Start/Stop button. Both routes end in takeFolder, which stores the
 * folder and has zipRefreshWell redraw that side. The Start button's caption doubles as the record
 * of whether a run is on: zipReady and zipStartButton_Action both decide by it. A run reports back
 * through the callbacks that runLink builds.
 */
#include "tools/archiver/ui/ArchiverPane.h"

#include "app/link/MainWindowLink.h"
#include "app/services/SystemUtil.h"
#include "kit/ui/Dialogs.h"
#include "kit/ui/Window.h"
#include "tools/archiver/ArchiverSelection.h"
#include "tools/archiver/ArchivePool.h"
#include "tools/archiver/ZipModule.h"

#include <QApplication>
#include <QFileIconProvider>
#include <QFileInfo>
#include <QMimeData>
#include <QPainter>
#include <QStyle>
#include <QUrl>

#include <algorithm>

// The pane's folders, its destination well, its menus and the Start/Stop button; the folder list's rows and
// painting are in ArchiverList.cpp.

namespace {

// Shared by the folder icon and the empty picture, since the canvas draws either one at its top
// left corner.
constexpr int kPictureSize = 32;
const QColor kPromptColour(0x7D, 0x7D, 0x7D);

QPixmap folderIcon(const kit::FolderItem& folder)
{
    const QFileIconProvider icons;
    QIcon icon = icons.icon(QFileInfo(folder.path()));
    // The fallbacks run from the icon of this very path, through the provider's general folder
    // icon, to the style's own.
    if (icon.isNull())
        icon = icons.icon(QAbstractFileIconProvider::Folder);
    if (icon.isNull())
        icon = QApplication::style()->standardIcon(QStyle::SP_DirIcon);
    return icon.pixmap(kPictureSize, kPictureSize);
}

} // namespace

ArchiverPane::ArchiverPane(const MainControls& controls, MainWindowLink& window)
    : ArchiverPaneControls(controls), m_window(window)
{
}

// One hook for all panes, built on first use and empty until assigned through the returned
// reference; zipStartButton_Open calls it only when it is set.
std::function<void(MainWindowLink&)>& ArchiverPane::renewAnimationTimer()
{
    static std::function<void(MainWindowLink&)> hook;
    return hook;
}

QPixmap ArchiverPane::emptyDestinationPicture()
{
    QPixmap picture(kPictureSize, kPictureSize);
    picture.fill(Qt::white);
    QPainter p(&picture);
    // A pen two pixels wide drawn inside the square, as the outline of a 32 x 32 rounded rectangle lies.
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(0xBB, 0xBB, 0xBB), 2));
    p.drawRoundedRect(QRectF(1, 1, kPictureSize - 2, kPictureSize - 2), 3, 3);
    p.setRenderHint(QPainter::Antialiasing, false);
    // White strokes cut the grey outline into dashes and vanish on the white inside. A stroke 2
    // wide centred on 8 clears 7 to 9; likewise 15 to 17 and 23 to 25.
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::FlatCap));
    for (int at : {8, 16, 24}) {
        p.drawLine(0, at, kPictureSize, at);
        p.drawLine(at, 0, at, kPictureSize);
    }
    return picture;
}

// The folder is stored before the refresh because zipRefreshWell ends in zipReady, which judges
// the Start button by m_state.
void ArchiverPane::takeFolder(const kit::FolderItem& folder, bool source)
{
    (source ? m_state.sourceFolder : m_state.destinationFolder) = folder;
    zipRefreshWell(folder, source);
}

void ArchiverPane::takeDrop(const QMimeData* item, bool source)
{
    // A drop that is no local item, or that fails on the way, changes nothing and says nothing.
    try {
        // A null item counts as an empty list. Of several dropped items only the first is used.
        const QList<QUrl> urls = item ? item->urls() : QList<QUrl>();
        if (urls.isEmpty() || !urls.first().isLocalFile())
            return;
        const kit::FolderItem folder = archivertool::folderForDrop(kit::FolderItem(urls.first().toLocalFile()));
        if (folder.isValid())
            takeFolder(folder, source);
    } catch (...) {
    }
}

void ArchiverPane::takeChosenFolder(bool source)
{
    // A cancelled dialog changes nothing: a cancelled "Select…" keeps the destination, and the well goes on
    // showing it, so that the archives never go to a folder the pane does not show.
    const QString chosen = kit::dialogs::selectFolder(&m_window.mainWindow(), QString());
    if (!chosen.isEmpty())
        takeFolder(kit::FolderItem(chosen), source);
}

void ArchiverPane::zipListbox_DropObject(kit::Listbox*, const QMimeData* item, int)
{
    takeDrop(item, true);
}

void ArchiverPane::zipDestinationWell_Open(kit::ImageWell* control)
{
    control->acceptFileDrop();
}

void ArchiverPane::zipDestinationWell_DropObject(kit::ImageWell*, const QMimeData* item, int)
{
    takeDrop(item, false);
}

void ArchiverPane::zipChooseSourceFolder_Action(kit::BevelButton*)
{
    takeChosenFolder(true);
}

void ArchiverPane::zipSelectDestinationButton_Action(kit::BevelButton*)
{
    takeChosenFolder(false);
}

void ArchiverPane::zipShowDestinationButton_Action(kit::BevelButton*)
{
    if (m_state.destinationFolder.isValid())
        Module1::RevealinFinder(m_state.destinationFolder.posixPath());
}

// The colour is set for both text roles, so the prompt's grey and a path's black replace each
// other completely.
void ArchiverPane::showDestinationPath(const QString& text, const QColor& colour)
{
    kit::Label* label = zipDestinationPathLabel();
    label->setText(text);
    QPalette palette = label->palette();
    palette.setColor(QPalette::WindowText, colour);
    palette.setColor(QPalette::Text, colour);
    label->setPalette(palette);
}

void ArchiverPane::zipRefreshWell(const kit::FolderItem& folder, bool source)
{
    if (source) {
        zipDropLabel()->hide();
        zipSourceLabel()->setText(folder.posixPath());
        m_state.rows = archivertool::listSourceFolders(folder);
        // showRows numbers the cells in m_state order, the sort moves only the list's rows, and
        // followListOrder then rearranges m_state.rows to match. With folders B, A the sorted list
        // holds places 1, 0, so the rows become A, B and are renumbered 0, 1. This must precede
        // zipCheckUncheck, which pairs rows and cells by index.
        showRows();
        zipListbox()->sortRows(0, Qt::AscendingOrder);
        followListOrder();
        zipCheckUncheck();
    } else {
        if (folder.isValid() && folder.exists()) {
            showDestinationPath(folder.posixPath(), Qt::black);
            zipDestinationPicture = folderIcon(folder);
        } else {
            showDestinationPath(QStringLiteral("Drop destination folder here"), kPromptColour);
            zipDestinationPicture = emptyDestinationPicture();
        }
        zipDestinationCanvas()->update();
    }
    zipReady();
}

void ArchiverPane::zipDestinationCanvas_Paint(kit::Canvas*, G& g, const QList<QRect>&)
{
    // Covers a paint that comes before any destination has been shown.
    if (zipDestinationPicture.isNull())
        zipDestinationPicture = emptyDestinationPicture();
    g.painter.drawPixmap(0, 0, zipDestinationPicture);
}

void ArchiverPane::zipReady()
{
    kit::PushButton* start = zipStartButton();
    // During a run the button must stay enabled whatever the folders and checks say, or the run
    // could not be stopped.
    start->setEnabled(archivertool::isRunning(start->text()) || archivertool::startEnabled(m_state));
}

void ArchiverPane::zipCheckUncheck()
{
    const archivertool::CheckResult result =
        archivertool::checkUncheck(m_state.rows, zipSelectMenu()->listIndex(), zipSelectLabelMenu()->listIndex());
    // Done before the test for a cancelled formulation, so the label menu follows the chosen
    // filter even when the checks stay as they were.
    zipSelectLabelMenu()->setEnabled(result.labelFilterEnabled);
    // A cancelled formulation leaves the checks as they were.
    if (!result.applied)
        return;
    // Stops at the shorter of the two lists; a row without a result keeps its check.
    for (qsizetype r = 0; r < m_state.rows.size() && r < result.checks.size(); ++r)
        m_state.rows[r].checked = result.checks[r];
    showChecks();
    // zipReady is skipped here because it would work out the button's state afresh and could
    // enable it again.
    if (result.startDisabled)
        zipStartButton()->setEnabled(false);
    else
        zipReady();
}

void ArchiverPane::zipSelectMenu_Change(kit::PopupMenu*)
{
    zipCheckUncheck();
}

void ArchiverPane::zipSelectLabelMenu_Change(kit::PopupMenu*)
{
    zipCheckUncheck();
}

// The Start/Stop button is left out, so that it can still be clicked while these are locked.
QList<QWidget*> ArchiverPane::lockedControls() const
{
    return {zipSelectLabel(),      zipSelectMenu(),   zipWithLabel(),          zipSelectLabelMenu(),
            zipFinderLabel(),      zipSetLabelMenu(), zipDestinationLabel(),   zipDestinationPathLabel(),
            zipDestinationWell(),  zipListbox(),      zipSetLabelLabel(),      zipSourceLabel(),
            zipChooseSourceFolder()};
}

void ArchiverPane::zipEnableInterface(bool enabled)
{
    kit::ImageWell* well = zipDestinationWell();
    for (QWidget* control : lockedControls()) {
        // The well is not disabled like the others; it only stops taking drops.
        if (control == well)
            well->setAcceptDrops(enabled);
        else
            control->setEnabled(enabled);
    }
}

void ArchiverPane::zipStartButton_Open(kit::PushButton*)
{
    if (renewAnimationTimer())
        renewAnimationTimer()(m_window);
}

void ArchiverPane::zipStartButton_Action(kit::PushButton* control)
{
    switch (archivertool::startStopAction(control->text(), m_state)) {
    case archivertool::StartStop::Start: {
        zipTimer()->setMode(2);
        // The caption changes before Run is called: set afterwards, it would overwrite the Start
        // caption if runEnded had already been called by then.
        control->setText(QString::fromLatin1(archivertool::kStopCaption));
        ZipModule::RunOptions options;
        options.rows = m_state.rows;
        options.setLabelIndex = zipSetLabelMenu()->listIndex();
        options.threads = ZipModule::poolThreads();
        ZipModule::Run(options, runLink());
        break;
    }
    case archivertool::StartStop::Stop:
        // Only raises the flag. The caption stays as it is until runEnded puts the Start caption
        // back.
        ZipModule::wantsAbort = true;
        break;
    case archivertool::StartStop::Nothing:
        break;
    }
}

// Each callback captures this pane and most touch its widgets directly, so the pane must outlive
// the link and those callbacks must be called on the GUI thread.
ZipModule::RunLink ArchiverPane::runLink()
{
    ZipModule::RunLink link;
    link.enableInterface = [this](bool enabled) { zipEnableInterface(enabled); };
    link.clearLog = [this] { zipLogTextArea()->setText(QString()); };
    link.appendLog = [this](const QString& text) { zipLogTextArea()->appendText(text); };
    link.setOverallMaximum = [this](int maximum) { zipProgressBar()->setMaximum(maximum); };
    // A bar takes no value beyond its maximum; the values pass it where files hold more bytes than they take on
    // disk.
    link.setOverallValue = [this](int value) {
        // The limit is the bar's maximum at the time of the call, so setOverallMaximum has to come
        // first. With a maximum of 500, a value of 512 shows as 500.
        zipProgressBar()->setValue(std::min(value, zipProgressBar()->maximum()));
    };
    link.setFolderValue = [this](int value) {
        zip2ndProgressbar()->setValue(std::min(value, zip2ndProgressbar()->maximum()));
    };
    link.showFile = [this](const QString& path) {
        kit::Label* label = zipProgressLabel();
        // The length allowed follows the label's current width, in whole numbers: a width of 300
        // gives 300 / 6 - 2 = 48.
        label->setText(Module1::TruncatePath(path, label->width() / 6 - 2));
    };
    link.rowLabelled = [this](int row, int label) {
        if (row < 0 || row >= m_state.rows.size())
            return;
        // The state is changed first because showLabel builds the new cell from it. showLabel
        // checks the row against the list only, so the range test above also guards its access to
        // m_state.rows.
        m_state.rows[row].label = label;
        showLabel(row);
    };
    link.runEnded = [this] { zipStartButton()->setText(QString::fromLatin1(archivertool::kStartCaption)); };
    // Both folders are read when the callback is called, not when the link is built.
    link.sourceFolder = [this] { return m_state.sourceFolder; };
    link.destinationFolder = [this] { return m_state.destinationFolder; };
    return link;
}
