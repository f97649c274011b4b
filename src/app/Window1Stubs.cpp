/*
 * Defines handlers of Window1 that take no action of their own. The void ones return without
 * touching their arguments, and the bool ones return false, which leaves the default handling to
 * the caller. No state is read or written here, so the order of calls makes no difference. The
 * names repeat those of methods on the pane objects, and a call reaches the code here only when it
 * is made on the window itself.
 */
#include "app/Window1.h"

// The control event handlers whose behaviour comes with the tools and the
// account functions that own them. Until then each is bound to its control
// and does nothing: a paint handler leaves the painting to the control, a key
// handler lets the key through, a row comparison leaves it to the list and a
// row move is allowed.

void Window1::DistRead() {}
// Toolbar11_Action saves the jobs through m_distributor->DistWrite(), the pane's method of the
// same name, and not through this one.
void Window1::DistWrite() {}
void Window1::bpBuildPermissionSets() {}
void Window1::bpRead() {}
void Window1::bpWrite() {}

// No distribution job runs until the Distributor can start one.
bool Window1::AreAnyThreadsRunning()
{
    // The answer is a constant and consults no job or thread state, so a caller that tests it
    // takes the idle branch.
    return false;
}

void Window1::distSaveAsSSButton_Action(window1types::BevelButton*) {}
void Window1::DistRemoveButton_Action(window1types::BevelButton*) {}
void Window1::DistAddButton_Action(window1types::BevelButton*) {}
void Window1::bpNsetButton_Action(window1types::BevelButton*) {}
void Window1::bpRSetButton_Action(window1types::BevelButton*) {}
void Window1::bpSaveAsSSButton_Action(window1types::BevelButton*) {}
void Window1::copydelete_Action(window1types::RadioButton*) {}
// The mime data is passed as a pointer to const, so a drop handler can read what was dropped but
// cannot alter it. The other DropObject handlers here follow the same rule.
void Window1::SourceWell_DropObject(window1types::ImageWell*, const QMimeData*, int) {}
void Window1::SourceWell_Open(window1types::ImageWell*) {}
void Window1::SelectSourceButton_Action(window1types::BevelButton*) {}
void Window1::ShowSourceButton_Action(window1types::BevelButton*) {}
void Window1::SourceCanvas_Paint(window1types::Canvas*, kit::Graphics&, const QList<QRect>&) {}
void Window1::DestinationWell_Open(window1types::ImageWell*) {}
void Window1::DestinationWell_DropObject(window1types::ImageWell*, const QMimeData*, int) {}
void Window1::ShowDestinationButton_Action(window1types::BevelButton*) {}
void Window1::SelectDestinationButton_Action(window1types::BevelButton*) {}
void Window1::DestinationCanvas_Paint(window1types::Canvas*, kit::Graphics&, const QList<QRect>&) {}
void Window1::PopupMenu1_Change(window1types::PopupMenu*) {}
void Window1::within_Action(window1types::RadioButton*) {}
void Window1::subfolderbox_TextChange(window1types::TextField*) {}
void Window1::DistStartButton_Action(window1types::PushButton*) {}
void Window1::DistStartButton_Open(window1types::PushButton*) {}
void Window1::cpArgsField_TextChange(window1types::TextField*) {}
void Window1::cpPopup_Change(window1types::PopupMenu*) {}
void Window1::DistListbox_Change(window1types::Listbox*) {}

// Returning false reports that the cell background was not painted here. The Graphics reference is
// left untouched, so the control starts its own painting from an unchanged state.
bool Window1::DistListbox_CellBackgroundPaint(window1types::Listbox*, kit::Graphics&, int, int)
{
    return false;
}

// Background and text are answered separately: a true from one of the two paint handlers would not
// speak for the other.
bool Window1::DistListbox_CellTextPaint(window1types::Listbox*, kit::Graphics&, int, int, int, int)
{
    return false;
}

void Window1::DistListbox_CellTextChange(window1types::Listbox*, int, int) {}
void Window1::DistListbox_Open(window1types::Listbox*) {}

// False is the permissive answer here: it does not veto the move. Code that wants to stop a
// reorder has to return something other than this default.
bool Window1::DistListbox_DragReorderRows(window1types::Listbox*, int, int)
{
    return false;
}

void Window1::DistListbox_DropObject(window1types::Listbox*, const QMimeData*, int) {}

// The key arrives as text and not as a key code. False means that it was not consumed, so the
// list's own key handling still runs.
bool Window1::DistListbox_KeyDown(window1types::Listbox*, const QString&)
{
    return false;
}

void Window1::Smatchmenu_Open(window1types::PopupMenu*) {}
void Window1::choosebutton_Action(window1types::PushButton*) {}
void Window1::MigrateButton_Action(window1types::PushButton*) {}
void Window1::Dmatchmenu_Open(window1types::PopupMenu*) {}
void Window1::Dchoosebutton_Action(window1types::PushButton*) {}
void Window1::CMMenu_Open(window1types::PopupMenu*) {}
void Window1::SaveReportButton_Action(window1types::PushButton*) {}
void Window1::bpRuserBox_TextChange(window1types::TextField*) {}
void Window1::bpRipbox_TextChange(window1types::TextField*) {}
void Window1::bpPSetList_Open(window1types::Listbox*) {}
void Window1::bpPSetList_Change(window1types::Listbox*) {}

bool Window1::bpPSetList_CellBackgroundPaint(window1types::Listbox*, kit::Graphics&, int, int)
{
    return false;
}

// The same convention as in DistListbox_DragReorderRows applies: false lets the dragged rows move.
bool Window1::bpPSetList_DragReorderRows(window1types::Listbox*, int, int)
{
    return false;
}

void Window1::bpPSetList_CellTextChange(window1types::Listbox*, int, int) {}
void Window1::bpOwnerField_TextChange(window1types::TextField*) {}
void Window1::bpGroupField_TextChange(window1types::TextField*) {}
void Window1::bpSetAllButton_Action(window1types::PushButton*) {}
void Window1::bpOwnerMenu_Change(window1types::PopupMenu*) {}
void Window1::bpGroupMenu_Change(window1types::PopupMenu*) {}
void Window1::bpPrivMenu_Change(window1types::PopupMenu*) {}
void Window1::bpROCheckBox_Action(window1types::CheckBox*) {}
void Window1::bpRPCheckBox_Action(window1types::CheckBox*) {}
void Window1::bpResultField_TextChange(window1types::TextArea*) {}

bool Window1::bpPermissionSetList_CellBackgroundPaint(window1types::Listbox*, kit::Graphics&, int, int)
{
    return false;
}

void Window1::bpPermissionSetList_Open(window1types::Listbox*) {}
// Toolbar11_Action calls the method of this name on m_permissions when the Permissions item is
// clicked, passing the list itself, so that refresh does not pass through here.
void Window1::bpPermissionSetList_Change(window1types::Listbox*) {}

bool Window1::bpPermissionSetList_DragReorderRows(window1types::Listbox*, int, int)
{
    return false;
}

void Window1::bpPermissionSetList_CellTextChange(window1types::Listbox*, int, int) {}
void Window1::bpNewButton_Action(window1types::BevelButton*) {}
void Window1::bpDeleteButton_Action(window1types::BevelButton*) {}
void Window1::bpChownArgField_TextChange(window1types::TextField*) {}
void Window1::bpbasepathbutton_Action(window1types::BevelButton*) {}
void Window1::zipDestinationWell_Open(window1types::ImageWell*) {}
void Window1::zipDestinationWell_DropObject(window1types::ImageWell*, const QMimeData*, int) {}
void Window1::zipShowDestinationButton_Action(window1types::BevelButton*) {}
void Window1::zipSelectDestinationButton_Action(window1types::BevelButton*) {}
void Window1::zipDestinationCanvas_Paint(window1types::Canvas*, kit::Graphics&, const QList<QRect>&) {}
// archiverPane() binds the start button to ArchiverPane::zipStartButton_Action, so a click wired
// there runs the pane's method. The same holds for the destination well, its buttons and canvas,
// the folder list, the two selection menus and the source button.
void Window1::zipStartButton_Action(window1types::PushButton*) {}
void Window1::zipStartButton_Open(window1types::PushButton*) {}

bool Window1::zipListbox_CellBackgroundPaint(window1types::Listbox*, kit::Graphics&, int, int)
{
    return false;
}

void Window1::zipListbox_Open(window1types::Listbox*) {}
void Window1::zipListbox_DropObject(window1types::Listbox*, const QMimeData*, int) {}

// The last parameter is a reference through which a comparison can hand back its result. It is not
// written here, so with false the caller must not take its value as an ordering.
bool Window1::zipListbox_CompareRows(window1types::Listbox*, int, int, int, int&)
{
    return false;
}

void Window1::zipListbox_CellAction(window1types::Listbox*, int, int) {}
void Window1::zipSelectLabelMenu_Change(window1types::PopupMenu*) {}
void Window1::zipChooseSourceFolder_Action(window1types::BevelButton*) {}
void Window1::zipLogTextArea_Open(window1types::TextArea*) {}
void Window1::zipSelectMenu_Change(window1types::PopupMenu*) {}
void Window1::bpChmodArgField_TextChange(window1types::TextArea*) {}
void Window1::ACLArgsButton_Action(window1types::BevelButton*) {}




void Window1::DistSetOwnerCheckbox_Action(window1types::CheckBox*) {}
void Window1::MoverFolderExclusions_Action(window1types::PushButton*) {}
void Window1::bpTimer1_Action(window1types::Timer*) {}
void Window1::bpsh_DataAvailable(window1types::Shell*) {}
void Window1::zipTimer_Action(window1types::Timer*) {}
