#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The small "Preferences" window behind the application menu's "Preferences…" item. It holds one setting,
// "Automatically check for updates", which the updater keeps itself: the window reads it from the updater when it
// opens and gives it back on OK. Where the program has no updater (no update framework could be loaded) there is
// no automatic check to switch: the box shows unticked and disabled, and OK stores nothing.
class PrefWindow : public kit::Window
{
    Q_OBJECT
public:
    PrefWindow();

    // The open instance, or a new one.
    static PrefWindow& instance();
    static PrefWindow* existing();
    // Shows the window modally; returns when it has closed.
    int ShowModal();

#define KAV_PREFWINDOW_CONTROLS(X)                                                                                     \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(PushButton2, kit::PushButton)                                                                                    \
    X(UpdateCheckBox, kit::CheckBox)
    KAV_WINDOW_CONTROLS(KAV_PREFWINDOW_CONTROLS)
#undef KAV_PREFWINDOW_CONTROLS

    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    void PushButton1_Action();
    void PushButton2_Action();

    // Where the window opens over a main window: top edges aligned, centred horizontally, the fraction dropped.
    static QPoint placement(const QRect& mainWindow, int ownWidth);

protected:
    void Event_Open() override;
    // However it closes, the instance is done with: the next access makes a fresh one.
    void Event_Close() override;
};
