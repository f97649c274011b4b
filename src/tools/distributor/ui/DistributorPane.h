#pragma once

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"

#include <QList>
#include <QString>

#include <memory>

class MainWindowLink;
class QMimeData;
class QRect;
class DistributionObj;

namespace kit {
struct Graphics;
}

// The Distributor pane's controller: the handlers of its controls (the job list, the source and destination
// wells, the copy and delete options, "Start"), bound by the layout when the controls are made, and the pane's
// state: the distribution jobs and the guard raised while a job is loaded into the controls.
class DistributorPane : public MainControlsView
{
public:
    DistributorPane(const MainControls& controls, MainWindowLink& window);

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

    // The saved distribution jobs, read when the main window opens and written when it closes.
    void DistRead();
    void DistWrite();
    // True while any distribution job runs.
    bool AreAnyThreadsRunning();

    // The distribution jobs, in the list's order.
    QList<std::shared_ptr<DistributionObj>> DistributionObject;
    // Raised while the list's change handler loads a job into the controls: the option controls and the wells
    // then store nothing.
    bool SettingInterface = false;

private:
    MainWindowLink& m_window;
};
