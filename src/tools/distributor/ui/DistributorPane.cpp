#include "tools/distributor/ui/DistributorPane.h"

#include "app/link/MainWindowLink.h"

DistributorPane::DistributorPane(const MainControls& controls, MainWindowLink& window)
    : MainControlsView(controls), m_window(window)
{
}

// The handlers whose behaviour comes with the tool. Until then each is bound to its control and does nothing: a
// paint handler leaves the painting to the control, a key handler lets the key through, a row comparison leaves
// it to the list and a row move is allowed.
void DistributorPane::distSaveAsSSButton_Action(kit::BevelButton*) {}
void DistributorPane::DistRemoveButton_Action(kit::BevelButton*) {}
void DistributorPane::DistAddButton_Action(kit::BevelButton*) {}
void DistributorPane::copydelete_Action(kit::RadioButton*) {}
void DistributorPane::SourceWell_DropObject(kit::ImageWell*, const QMimeData*, int) {}
void DistributorPane::SourceWell_Open(kit::ImageWell*) {}
void DistributorPane::SelectSourceButton_Action(kit::BevelButton*) {}
void DistributorPane::ShowSourceButton_Action(kit::BevelButton*) {}
void DistributorPane::SourceCanvas_Paint(kit::Canvas*, G&, const QList<QRect>&) {}
void DistributorPane::DestinationWell_Open(kit::ImageWell*) {}
void DistributorPane::DestinationWell_DropObject(kit::ImageWell*, const QMimeData*, int) {}
void DistributorPane::ShowDestinationButton_Action(kit::BevelButton*) {}
void DistributorPane::SelectDestinationButton_Action(kit::BevelButton*) {}
void DistributorPane::DestinationCanvas_Paint(kit::Canvas*, G&, const QList<QRect>&) {}
void DistributorPane::PopupMenu1_Change(kit::PopupMenu*) {}
void DistributorPane::within_Action(kit::RadioButton*) {}
void DistributorPane::subfolderbox_TextChange(kit::TextField*) {}
void DistributorPane::DistStartButton_Action(kit::PushButton*) {}
void DistributorPane::DistStartButton_Open(kit::PushButton*) {}
void DistributorPane::cpArgsField_TextChange(kit::TextField*) {}
void DistributorPane::cpPopup_Change(kit::PopupMenu*) {}
void DistributorPane::DistListbox_Change(kit::Listbox*) {}

bool DistributorPane::DistListbox_CellBackgroundPaint(kit::Listbox*, G&, int, int)
{
    return false;
}

bool DistributorPane::DistListbox_CellTextPaint(kit::Listbox*, G&, int, int, int, int)
{
    return false;
}

void DistributorPane::DistListbox_CellTextChange(kit::Listbox*, int, int) {}
void DistributorPane::DistListbox_Open(kit::Listbox*) {}

bool DistributorPane::DistListbox_DragReorderRows(kit::Listbox*, int, int)
{
    return false;
}

void DistributorPane::DistListbox_DropObject(kit::Listbox*, const QMimeData*, int) {}

bool DistributorPane::DistListbox_KeyDown(kit::Listbox*, const QString&)
{
    return false;
}

void DistributorPane::DistSetOwnerCheckbox_Action(kit::CheckBox*) {}

void DistributorPane::DistRead() {}
void DistributorPane::DistWrite() {}

bool DistributorPane::AreAnyThreadsRunning()
{
    return false;
}
