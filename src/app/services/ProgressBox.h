#pragma once

#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The progress sheet: one line of text, a bar and "Stop", hung over the main
// window while an export, a preview or a sending runs. The code doing the work
// never touches the sheet's controls: it writes the fields of
// Module1::progress, and the sheet's own 250 ms timer applies them. The fields
// live outside the window, so a worker may write them while no sheet is open:
// nothing is shown then, and the next sheet starts with fresh fields.
class ProgressBox : public kit::Window
{
    Q_OBJECT
public:
    ProgressBox();
    ~ProgressBox() override;

    // The open sheet, or a new one (fresh fields, Stop enabled, timer running).
    static ProgressBox& instance();
    static ProgressBox* existing();

    // Shows the sheet attached to parent (the main window), blocking that
    // window's controls but not its menu bar, so the rest of the program goes on.
    void ShowWithin(QWidget* parent);

#define KAV_PROGRESSBOX_CONTROLS(X)                                                                                    \
    X(ProgressBar1, kit::ProgressBar)                                                                                  \
    X(folderfield, kit::Label)                                                                                         \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(Timer1, kit::Timer)
    KAV_WINDOW_CONTROLS(KAV_PROGRESSBOX_CONTROLS)
#undef KAV_PROGRESSBOX_CONTROLS

    // Stop: disables the button and raises the cancel request; the sheet stays
    // until the running step answers with a close request.
    void PushButton1_Action();
    // One tick: a pending report, then a close request, else bar and text.
    void Timer1_Action();
    // The program quits: the sheet closes with the main window, whatever its work did.
    void closeForQuit();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;

private:
    bool m_closeRequested = false;
};
