#pragma once

#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The about box: the application's icon, name, version, copyright and a link
// to its web site. Modeless; while it is open the Window menu shows "About
// Kavrelund", and Close Window closes it.
class AboutBox : public kit::Window
{
    Q_OBJECT
public:
    AboutBox();
    ~AboutBox() override;

    static AboutBox& instance();
    static AboutBox* existing();

    // Shows the box and brings it to the front.
    void showBox();

    // The web address the link opens.
    static QString webAddress();
    static QString shortVersion();
    static int nonReleaseVersion();

#define KAV_ABOUTBOX_CONTROLS(X)                                                                                       \
    X(StaticText1, kit::Label)                                                                                         \
    X(StaticText2, kit::Label)                                                                                         \
    X(StaticText3, kit::Label)                                                                                         \
    X(StaticText5, kit::Label)                                                                                         \
    X(Canvas2, kit::Canvas)
    KAV_WINDOW_CONTROLS(KAV_ABOUTBOX_CONTROLS)
#undef KAV_ABOUTBOX_CONTROLS

    void StaticText1_MouseDown();
    void StaticText1_MouseEnter();
    void StaticText1_MouseExit();
    void StaticText2_MouseDown();
    void Event_EnableMenuItems() override;

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;
    bool eventFilter(QObject* watched, QEvent* event) override;
};
