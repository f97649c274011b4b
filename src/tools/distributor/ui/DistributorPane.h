#pragma once

#include "app/link/MainControls.h"
#include "kit/FolderItem.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"
#include "tools/distributor/DistPane.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class MainWindowLink;
class QMimeData;
class QRect;
class DistributionObj;

namespace kit {
struct Graphics;
}

// The icons a job shows in the two wells and, scaled down, in the job list: the item's own icon, or the
// empty-well picture while the item is missing. Display state only, never saved.
struct DistPictures
{
    QPixmap sourcePicture;
    QPixmap destinationPicture;
};

// The Distributor pane's controller: the handlers of its controls (the job list, the source and destination
// wells, the copy and delete options, "Start"), bound by the layout when the controls are made, and the pane's
// state: the distribution jobs and the guard raised while a job is loaded into the controls. Row i of DistListbox
// shows job i of DistributionObject; every handler that adds, removes or moves rows keeps the two in step.
class DistributorPane : public DistributorPaneControls
{
public:
    DistributorPane(const MainControls& controls, MainWindowLink& window);
    ~DistributorPane();

    // The pane of the window, while it exists.
    static DistributorPane* of(const MainWindowLink& window);

    using G = kit::Graphics;

    void distSaveAsSSButton_Action(kit::BevelButton* control);
    void DistRemoveButton_Action(kit::BevelButton* control);
    void DistAddButton_Action(kit::BevelButton* control);
    void copydelete_Action(kit::RadioButton* control);
    void SourceWell_DropObject(kit::ImageWell* control, const QMimeData* item, int action);
    void SourceWell_Open(kit::ImageWell* control);
    void SelectSourceButton_Action(kit::BevelButton* control);
    void ShowSourceButton_Action(kit::BevelButton* control);
    void SourceCanvas_Paint(kit::Canvas* control, G& g, const QList<QRect>& areas);
    void DestinationWell_Open(kit::ImageWell* control);
    void DestinationWell_DropObject(kit::ImageWell* control, const QMimeData* item, int action);
    void ShowDestinationButton_Action(kit::BevelButton* control);
    void SelectDestinationButton_Action(kit::BevelButton* control);
    void DestinationCanvas_Paint(kit::Canvas* control, G& g, const QList<QRect>& areas);
    void PopupMenu1_Change(kit::PopupMenu* control);
    void within_Action(kit::RadioButton* control);
    void subfolderbox_TextChange(kit::TextField* control);
    void DistStartButton_Action(kit::PushButton* control);
    void DistStartButton_Open(kit::PushButton* control);
    void cpArgsField_TextChange(kit::TextField* control);
    void cpPopup_Change(kit::PopupMenu* control);
    void DistListbox_Change(kit::Listbox* control);
    bool DistListbox_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int column);
    bool DistListbox_CellTextPaint(kit::Listbox* control, G& g, int row, int column, int x, int y);
    void DistListbox_CellTextChange(kit::Listbox* control, int row, int column);
    void DistListbox_Open(kit::Listbox* control);
    bool DistListbox_DragReorderRows(kit::Listbox* control, int newPosition, int parentRow);
    void DistListbox_DropObject(kit::Listbox* control, const QMimeData* item, int action);
    bool DistListbox_KeyDown(kit::Listbox* control, const QString& key);
    void DistSetOwnerCheckbox_Action(kit::CheckBox* control);

    // Adds a row and a new job named base, a blank and the row count, and selects it.
    void DistNewItem(const QString& base);
    // Removes the selected row and its job, when the list keeps another one and the job does not run, and
    // selects the row above (or the new first row).
    void DistRemoveRow();
    // Copies the option controls into the selected job.
    void DistSaveInterface();
    // The pane's idle state (true) or the running state of the selected job (false).
    void DistEnableInterface(bool idle);
    // Shows item in the source well (or the destination well) and rebuilds that well's picture in the selected job;
    // the item stored in the job is not changed.
    void DistRefreshWell(const kit::FolderItem& item, bool source);

    // The saved distribution jobs, read when the main window opens and written when it closes.
    void DistRead();
    void DistWrite();
    // True while any distribution job runs.
    bool AreAnyThreadsRunning();

    // One tick of the busy-row marker: a bullet in the last column of every running job's row.
    void markBusyRows();
    // Asks every running job to stop; the runs end at their next wait.
    void cancelRuns();

    // The distribution jobs, in the list's order.
    QList<std::shared_ptr<DistributionObj>> DistributionObject;
    // Raised while the list's change handler loads a job into the controls: the option controls and the wells
    // then store nothing.
    bool SettingInterface = false;

private:
    int selectedRow() const;
    // The job of the selected row; none when no row is selected.
    std::shared_ptr<DistributionObj> selectedJob() const;
    // Appends the row that shows job, with column0 in its first column.
    void addJobRow(const DistributionObj& job, const QString& column0);
    // The source icon in the job's row, or none while the job has no source item.
    void showRowIcon(int row, const DistributionObj& job);
    // A well's drop or choice: item (when there is one) becomes the selected job's source or destination and is
    // shown; then the Start rule, and the options into the job.
    void setWellItem(const kit::FolderItem& item, bool source);
    // "Show": the selected job's item of the well in the file manager, when it has one.
    void revealItem(bool source);
    // What every option control's change does: the controls into the job, unless a job is being loaded.
    void saveUnlessLoading();
    // A line break typed or pasted into a field a saved distribution keeps on one line: the field goes back to
    // the job's value and the user is told. False when the text holds none.
    bool refusedLineBreak(kit::TextField* field, const QString& jobValue);
    // The options field and the owner box as changed would make a job that links and gives the copies away: the
    // change is taken back (the job's values shown again), with an alert that says why; false otherwise.
    bool refusedLinkingOwner();
    // What a run needs of the pane.
    DistLink runLink();
    QString askPassword(const DistributionObj& job);

    MainWindowLink& m_window;
    // Lets a run that outlives the pane (the window closed in its wait) see that it is gone.
    std::shared_ptr<DistributorPane*> m_alive;
};
