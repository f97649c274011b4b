#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The sheet on which the administrator lists the files and folders a migration leaves where they are, one name
// per line. It opens with the stored list (MoverModule::FolderExclusions); OK stores what the text area holds,
// Cancel keeps the stored list. Every opening starts afresh from the stored list.
class MoverExclusionsWindow : public kit::Window
{
    Q_OBJECT
public:
    MoverExclusionsWindow();

    // The open sheet, or a new one loaded from the stored list.
    static MoverExclusionsWindow& instance();
    static MoverExclusionsWindow* existing();

    // Shows the sheet over parent and returns at once; OK or Cancel closes it.
    void showWithin(QWidget* parent);

#define KAV_MOVEREXCLUSIONSWINDOW_CONTROLS(X)                                                                          \
    X(TextArea1, kit::TextArea)                                                                                        \
    X(OKButton, kit::PushButton)                                                                                       \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(Label1, kit::Label)                                                                                              \
    X(PushButton3, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_MOVEREXCLUSIONSWINDOW_CONTROLS)
#undef KAV_MOVEREXCLUSIONSWINDOW_CONTROLS

    void OKButton_Action();
    void CancelButton_Action();
    void PushButton3_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    void _CreateControls0();
    void showList(const QString& stored);
};
