#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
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

#define KAV_MACOSXSCOMPUTERSETUP_CONTROLS(X)                                                                           \
    X(ComputerListExportCheckbox, kit::CheckBox)                                                                       \
    X(ListsGroupBox, kit::GroupBox)                                                                                    \
    X(StaticText1, kit::Label)                                                                                         \
    X(ListNameField, kit::TextField)                                                                                   \
    X(StaticText35, kit::Label)                                                                                        \
    X(StaticText16, kit::Label)                                                                                        \
    X(CommentField, kit::TextArea)                                                                                     \
    X(StaticText17, kit::Label)                                                                                        \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(OKButton, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_MACOSXSCOMPUTERSETUP_CONTROLS)
#undef KAV_MACOSXSCOMPUTERSETUP_CONTROLS

    void OKButton_Action();
    void CancelButton_Action();
    void ComputerListExportCheckbox_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;
};
