#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

// The "OS X Computers Export Setup" window, shown modally from "Setup…" for the computers export: whether the
// computer-groups file is written beside the computers file, the computer group name and the batch comment. It
// opens on the settings and stores them on OK only; Cancel and the close box store nothing.
class MacOSXSComputerSetup : public kit::Window
{
    Q_OBJECT
public:
    MacOSXSComputerSetup();

    // The one window, made afresh after each closing.
    static MacOSXSComputerSetup& instance();
    static MacOSXSComputerSetup* existing();

    kit::CheckBox* ComputerListExportCheckbox() const
    {
        return control<kit::CheckBox>(QStringLiteral("ComputerListExportCheckbox"));
    }
    kit::GroupBox* ListsGroupBox() const { return control<kit::GroupBox>(QStringLiteral("ListsGroupBox")); }
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::TextField* ListNameField() const { return control<kit::TextField>(QStringLiteral("ListNameField")); }
    kit::Label* StaticText35() const { return control<kit::Label>(QStringLiteral("StaticText35")); }
    kit::Label* StaticText16() const { return control<kit::Label>(QStringLiteral("StaticText16")); }
    kit::TextArea* CommentField() const { return control<kit::TextArea>(QStringLiteral("CommentField")); }
    kit::Label* StaticText17() const { return control<kit::Label>(QStringLiteral("StaticText17")); }
    kit::PushButton* CancelButton() const { return control<kit::PushButton>(QStringLiteral("CancelButton")); }
    kit::PushButton* OKButton() const { return control<kit::PushButton>(QStringLiteral("OKButton")); }

    void OKButton_Action();
    void CancelButton_Action();
    void ComputerListExportCheckbox_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;
};
