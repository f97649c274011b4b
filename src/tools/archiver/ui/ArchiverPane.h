#pragma once

#include "app/link/MainControls.h"
#include "kit/FolderItem.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Listbox.h"
#include "tools/archiver/ArchiverPaneState.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <functional>

class MainWindowLink;
class QMimeData;
class QRect;

namespace kit {
struct Graphics;
}

namespace ZipModule {
struct RunLink;
}

// The Archiver pane's controller: the handlers of its controls (the source folder and its list of users'
// folders, the destination well, the label menus, "Start"), bound by the layout when the controls are made, and
// the pane's folders and rows. What a handler computes lives in the Archiver's logic (ArchiverSelection.h,
// ArchiverPaneState.h, ZipModule.h); the handlers read the controls, call it and show the result.
class ArchiverPane : public ArchiverPaneControls
{
public:
    ArchiverPane(const MainControls& controls, MainWindowLink& window);

    using G = kit::Graphics;

    void zipDestinationWell_Open(kit::ImageWell* control);
    void zipDestinationWell_DropObject(kit::ImageWell* control, const QMimeData* item, int action);
    void zipShowDestinationButton_Action(kit::BevelButton* control);
    void zipSelectDestinationButton_Action(kit::BevelButton* control);
    void zipDestinationCanvas_Paint(kit::Canvas* control, G& g, const QList<QRect>& areas);
    void zipStartButton_Action(kit::PushButton* control);
    void zipStartButton_Open(kit::PushButton* control);
    bool zipListbox_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int column);
    void zipListbox_Open(kit::Listbox* control);
    void zipListbox_DropObject(kit::Listbox* control, const QMimeData* item, int action);
    bool zipListbox_CompareRows(kit::Listbox* control, int row1, int row2, int column, int& result);
    void zipListbox_CellAction(kit::Listbox* control, int row, int column);
    void zipSelectLabelMenu_Change(kit::PopupMenu* control);
    void zipChooseSourceFolder_Action(kit::BevelButton* control);
    void zipSelectMenu_Change(kit::PopupMenu* control);

    // Shows the folder in the list (source true: its users' folders, with the selection applied) or in the
    // destination well (source false: its icon and path, or the empty well when it is unset or gone); then
    // zipReady. The caller has stored the folder first.
    void zipRefreshWell(const kit::FolderItem& folder, bool source);
    // Enables Start when a destination is set and a row is checked; never disables it while a run works, since it
    // is the run's Stop button then.
    void zipReady();
    // Sets every row's check box from the selection menu and the label filter.
    void zipCheckUncheck();
    // Enables or disables the controls that a run locks. The destination well stays enabled, because "Select…"
    // and "Show" inside it stay live during a run; it refuses drops instead.
    void zipEnableInterface(bool enabled);
    // The controls that zipEnableInterface enables or disables, in the order it sets them. A run disables them while
    // it works; Start/Stop, the destination's "Select…" and "Show", the progress bars and the log stay live.
    QList<QWidget*> lockedControls() const;

    // zipSourceFolder, zipDestinationFolder and the rows of zipListbox, in list order.
    const archivertool::PaneState& state() const { return m_state; }
    // The 32 x 32 picture the destination canvas shows: the destination's icon or the empty-destination picture.
    QPixmap zipDestinationPicture;

    // The empty-destination picture: a grey rounded square cut into dashes by white lines.
    static QPixmap emptyDestinationPicture();

    // The busy-row marker timer (AnimationTimer1) is the Distributor's: its maker renews it, repeating every
    // 200 ms, when Start's opening calls this hook, which the main window joins to the Distributor's timer class.
    // While the hook is empty the timer that the Distributor's Start button stored stays in place; the Archiver
    // never reads it.
    static std::function<void(MainWindowLink& window)>& renewAnimationTimer();

private:
    // The run's hold on the pane.
    ZipModule::RunLink runLink();
    // Writes the rows into the list in one pass.
    void showRows();
    // Writes the rows' check boxes into the list in one pass.
    void showChecks();
    // Writes one row's Label cell.
    void showLabel(int row);
    // Takes the list's order after it has sorted itself.
    void followListOrder();
    // Stores the folder as the source or the destination and shows it.
    void takeFolder(const kit::FolderItem& folder, bool source);
    // The folder a drop stands for, taken as the source or the destination.
    void takeDrop(const QMimeData* item, bool source);
    // The folder chosen in the select-folder dialog, taken as the source or the destination.
    void takeChosenFolder(bool source);
    void showDestinationPath(const QString& text, const QColor& colour);

    MainWindowLink& m_window;
    archivertool::PaneState m_state;
};
