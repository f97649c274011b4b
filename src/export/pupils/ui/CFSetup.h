#pragma once

#include "export/pupils/FoldersSetup.h"
#include "export/pupils/ui/SetupWindowParts.h"
#include "kit/ui/Controls.h"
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
    kit::PushButton* OKButton() const { return control<kit::PushButton>(QStringLiteral("OKButton")); }
    kit::PushButton* CancelButton() const { return control<kit::PushButton>(QStringLiteral("CancelButton")); }
    kit::CheckBox* egfbox() const { return control<kit::CheckBox>(QStringLiteral("egfbox")); }
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::TextArea* insidefolderfield() const { return control<kit::TextArea>(QStringLiteral("insidefolderfield")); }
    kit::Label* StaticText8() const { return control<kit::Label>(QStringLiteral("StaticText8")); }
    kit::TextArea* ginsidefolderfield() const { return control<kit::TextArea>(QStringLiteral("ginsidefolderfield")); }
    kit::Label* StaticText2() const { return control<kit::Label>(QStringLiteral("StaticText2")); }
    kit::PopupMenu* NameMenu() const { return control<kit::PopupMenu>(QStringLiteral("NameMenu")); }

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
