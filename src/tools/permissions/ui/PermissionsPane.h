#pragma once

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"
#include "tools/permissions/PermissionRun.h"
#include "tools/permissions/PermissionSet.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <memory>

class MainWindowLink;
class QMimeData;
class QRect;

namespace kit {
struct Graphics;
}

// The Permissions pane's controller: the handlers of its controls (the permission sets and their lines, the
// owner, group and privilege menus, the login fields, "Set All"), of its login timer and of its shell, bound by
// the layout when the controls are made, and the state of the pane and of its shell conversation (the run's state
// is the Conversation it inherits).
class PermissionsPane : public PermissionsPaneControls, public permissionstool::Conversation
{
public:
    PermissionsPane(const MainControls& controls, MainWindowLink& window);

    using G = kit::Graphics;

    void bpNsetButton_Action(kit::BevelButton* control);
    void bpRSetButton_Action(kit::BevelButton* control);
    void bpSaveAsSSButton_Action(kit::BevelButton* control);
    void bpRuserBox_TextChange(kit::TextField* control);
    void bpRipbox_TextChange(kit::TextField* control);
    void bpPSetList_Open(kit::Listbox* control);
    void bpPSetList_Change(kit::Listbox* control);
    bool bpPSetList_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int column);
    bool bpPSetList_DragReorderRows(kit::Listbox* control, int newPosition, int parentRow);
    void bpPSetList_CellTextChange(kit::Listbox* control, int row, int column);
    void bpOwnerField_TextChange(kit::TextField* control);
    void bpGroupField_TextChange(kit::TextField* control);
    void bpSetAllButton_Action(kit::PushButton* control);
    void bpOwnerMenu_Change(kit::PopupMenu* control);
    void bpGroupMenu_Change(kit::PopupMenu* control);
    void bpPrivMenu_Change(kit::PopupMenu* control);
    void bpROCheckBox_Action(kit::CheckBox* control);
    void bpRPCheckBox_Action(kit::CheckBox* control);
    void bpResultField_TextChange(kit::TextArea* control);
    bool bpPermissionSetList_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int column);
    void bpPermissionSetList_Open(kit::Listbox* control);
    void bpPermissionSetList_Change(kit::Listbox* control);
    bool bpPermissionSetList_DragReorderRows(kit::Listbox* control, int newPosition, int parentRow);
    void bpPermissionSetList_CellTextChange(kit::Listbox* control, int row, int column);
    void bpNewButton_Action(kit::BevelButton* control);
    void bpDeleteButton_Action(kit::BevelButton* control);
    void bpChownArgField_TextChange(kit::TextField* control);
    void bpbasepathbutton_Action(kit::BevelButton* control);
    void bpChmodArgField_TextChange(kit::TextArea* control);
    void ACLArgsButton_Action(kit::BevelButton* control);
    void bpTimer1_Action(kit::Timer* control);
    void bpsh_DataAvailable(kit::Shell* control);

    // The permission sets: the built-in set made when the main window opens, then the saved sets, read when the
    // window opens and written when it closes.
    void bpBuildPermissionSets();
    void bpRead();
    void bpWrite();

    // The line editor's operations: the selected line takes what its controls show; the chmod arguments composed
    // from the privilege menus; the other two menus brought into line with the one just picked, then composed.
    void bpLineInterfaceChange();
    void bpMakeCPmodArgs();
    void bpPrivBehave(int which);
    // With false, locks the pane for a run; with true, ends the run and gives the pane back.
    void bpinterfaceon(bool enable);

    permissionstool::SetList BPSet;
    QString bpf;
    bool bpinterfaceChanging = false;

private:
    // The selected rows of the two lists (-1 for none).
    int setRow() const;
    int lineRow() const;
    // The controls that show and edit the selected line; the fill enables them for the user's own sets only.
    QList<QWidget*> lineControls() const;
    // Enables the controls as the selection gives them (after a run too).
    void applySelectionState();
    // The Details text stored into the set it belongs to, when a run's appends left it behind.
    void storeLog();
    // The run's link to this pane and its shell.
    void connectRun();
    void readShell();
    void appendDetails(const QString& text, bool failure);

    MainWindowLink& m_window;
    std::weak_ptr<BPermissionSet> m_logOwner; // the set whose log the Details area holds, not stored yet
    qint64 m_shellGroup = -1;
    bool m_readingShell = false;
    bool m_moreOutput = false;
    int m_looksAgain = 0;
};
