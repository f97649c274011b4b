#pragma once

#include "export/pupils/FoldersSetup.h"
#include "export/pupils/ui/SetupWindowParts.h"
#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// "Folders Export Setup": how the folder tree export names the user folders (short names or user names), whether it
// makes parent folders from the imported groups, and which folders it makes inside every user folder and inside
// every group folder it creates. Shown modally from "Setup…"; it opens from the four settings, and only OK writes
// them back and makes the Export tab's buttons usable again. CFSetup::instance() is the open window or a new one.
class CFSetup : public exportpupils::ui::OneInstance<CFSetup>
{
    Q_OBJECT
public:
    CFSetup();

    // Controls, in tab order.
#define KAV_CFSETUP_CONTROLS(X)                                                                                        \
    X(OKButton, kit::PushButton)                                                                                       \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(egfbox, kit::CheckBox)                                                                                           \
    X(StaticText1, kit::Label)                                                                                         \
    X(insidefolderfield, kit::TextArea)                                                                                \
    X(StaticText8, kit::Label)                                                                                         \
    X(ginsidefolderfield, kit::TextArea)                                                                               \
    X(StaticText2, kit::Label)                                                                                         \
    X(NameMenu, kit::PopupMenu)
    KAV_WINDOW_CONTROLS(KAV_CFSETUP_CONTROLS)
#undef KAV_CFSETUP_CONTROLS

    void NameMenu_Open();
    void egfbox_Action();
    // OK: stores the four settings, refreshes the Export tab's buttons, closes.
    void OKButton_Action();
    // Cancel: closes; nothing is stored.
    void CancelButton_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;

private:
    exportpupils::FoldersSetupForm form() const;
};
