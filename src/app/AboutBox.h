#pragma once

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

    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::Label* StaticText2() const { return control<kit::Label>(QStringLiteral("StaticText2")); }
    kit::Label* StaticText3() const { return control<kit::Label>(QStringLiteral("StaticText3")); }
    kit::Label* StaticText5() const { return control<kit::Label>(QStringLiteral("StaticText5")); }
    kit::Canvas* Canvas2() const { return control<kit::Canvas>(QStringLiteral("Canvas2")); }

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
