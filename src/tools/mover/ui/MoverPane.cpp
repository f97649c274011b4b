#include "tools/mover/ui/MoverPane.h"

#include "app/link/MainWindowLink.h"

MoverPane::MoverPane(const MainControls& controls, MainWindowLink& window)
    : MainControlsView(controls), m_window(window)
{
}

// The handlers whose behaviour comes with the tool. Until then each is bound to its control and does nothing: a
// paint handler leaves the painting to the control, a key handler lets the key through, a row comparison leaves
// it to the list and a row move is allowed.
void MoverPane::Smatchmenu_Open(kit::PopupMenu*) {}
void MoverPane::choosebutton_Action(kit::PushButton*) {}
void MoverPane::MigrateButton_Action(kit::PushButton*) {}
void MoverPane::Dmatchmenu_Open(kit::PopupMenu*) {}
void MoverPane::Dchoosebutton_Action(kit::PushButton*) {}
void MoverPane::CMMenu_Open(kit::PopupMenu*) {}
void MoverPane::SaveReportButton_Action(kit::PushButton*) {}
void MoverPane::MoverFolderExclusions_Action(kit::PushButton*) {}
