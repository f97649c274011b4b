#include "tools/permissions/ui/PermissionsPane.h"

#include "app/link/MainWindowLink.h"

PermissionsPane::PermissionsPane(const MainControls& controls, MainWindowLink& window)
    : MainControlsView(controls), m_window(window)
{
}

// The handlers whose behaviour comes with the tool. Until then each is bound to its control and does nothing: a
// paint handler leaves the painting to the control, a key handler lets the key through, a row comparison leaves
// it to the list and a row move is allowed.
void PermissionsPane::bpNsetButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpRSetButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpSaveAsSSButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpRuserBox_TextChange(kit::TextField*) {}
void PermissionsPane::bpRipbox_TextChange(kit::TextField*) {}
void PermissionsPane::bpPSetList_Open(kit::Listbox*) {}
void PermissionsPane::bpPSetList_Change(kit::Listbox*) {}

bool PermissionsPane::bpPSetList_CellBackgroundPaint(kit::Listbox*, G&, int, int)
{
    return false;
}

bool PermissionsPane::bpPSetList_DragReorderRows(kit::Listbox*, int, int)
{
    return false;
}

void PermissionsPane::bpPSetList_CellTextChange(kit::Listbox*, int, int) {}
void PermissionsPane::bpOwnerField_TextChange(kit::TextField*) {}
void PermissionsPane::bpGroupField_TextChange(kit::TextField*) {}
void PermissionsPane::bpSetAllButton_Action(kit::PushButton*) {}
void PermissionsPane::bpOwnerMenu_Change(kit::PopupMenu*) {}
void PermissionsPane::bpGroupMenu_Change(kit::PopupMenu*) {}
void PermissionsPane::bpPrivMenu_Change(kit::PopupMenu*) {}
void PermissionsPane::bpROCheckBox_Action(kit::CheckBox*) {}
void PermissionsPane::bpRPCheckBox_Action(kit::CheckBox*) {}
void PermissionsPane::bpResultField_TextChange(kit::TextArea*) {}

bool PermissionsPane::bpPermissionSetList_CellBackgroundPaint(kit::Listbox*, G&, int, int)
{
    return false;
}

void PermissionsPane::bpPermissionSetList_Open(kit::Listbox*) {}
void PermissionsPane::bpPermissionSetList_Change(kit::Listbox*) {}

bool PermissionsPane::bpPermissionSetList_DragReorderRows(kit::Listbox*, int, int)
{
    return false;
}

void PermissionsPane::bpPermissionSetList_CellTextChange(kit::Listbox*, int, int) {}
void PermissionsPane::bpNewButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpDeleteButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpChownArgField_TextChange(kit::TextField*) {}
void PermissionsPane::bpbasepathbutton_Action(kit::BevelButton*) {}
void PermissionsPane::bpChmodArgField_TextChange(kit::TextArea*) {}
void PermissionsPane::ACLArgsButton_Action(kit::BevelButton*) {}
void PermissionsPane::bpTimer1_Action(kit::Timer*) {}
void PermissionsPane::bpsh_DataAvailable(kit::Shell*) {}

void PermissionsPane::bpBuildPermissionSets() {}
void PermissionsPane::bpRead() {}
void PermissionsPane::bpWrite() {}
