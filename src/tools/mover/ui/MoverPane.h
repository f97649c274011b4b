#pragma once

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"

#include <QList>
#include <QString>

class MainWindowLink;
class QMimeData;
class QRect;

namespace kit {
struct Graphics;
}

// The Mover pane's controller: the handlers of its controls (the source and destination roots and their name
// menus, "Migrate", the report and the exclusions), bound by the layout when the controls are made.
class MoverPane : public MainControlsView
{
public:
    MoverPane(const MainControls& controls, MainWindowLink& window);

    using G = kit::Graphics;

    void Smatchmenu_Open(kit::PopupMenu* control);
    void choosebutton_Action(kit::PushButton* control);
    void MigrateButton_Action(kit::PushButton* control);
    void Dmatchmenu_Open(kit::PopupMenu* control);
    void Dchoosebutton_Action(kit::PushButton* control);
    void CMMenu_Open(kit::PopupMenu* control);
    void SaveReportButton_Action(kit::PushButton* control);
    void MoverFolderExclusions_Action(kit::PushButton* control);

private:
    MainWindowLink& m_window;
};
