#include "tools/archiver/ui/ArchiverPane.h"

#include "app/link/MainWindowLink.h"

ArchiverPane::ArchiverPane(const MainControls& controls, MainWindowLink& window)
    : MainControlsView(controls), m_window(window)
{
}

// The handlers whose behaviour comes with the tool. Until then each is bound to its control and does nothing: a
// paint handler leaves the painting to the control, a key handler lets the key through, a row comparison leaves
// it to the list and a row move is allowed.
void ArchiverPane::zipDestinationWell_Open(kit::ImageWell*) {}
void ArchiverPane::zipDestinationWell_DropObject(kit::ImageWell*, const QMimeData*, int) {}
void ArchiverPane::zipShowDestinationButton_Action(kit::BevelButton*) {}
void ArchiverPane::zipSelectDestinationButton_Action(kit::BevelButton*) {}
void ArchiverPane::zipDestinationCanvas_Paint(kit::Canvas*, G&, const QList<QRect>&) {}
void ArchiverPane::zipStartButton_Action(kit::PushButton*) {}
void ArchiverPane::zipStartButton_Open(kit::PushButton*) {}

bool ArchiverPane::zipListbox_CellBackgroundPaint(kit::Listbox*, G&, int, int)
{
    return false;
}

void ArchiverPane::zipListbox_Open(kit::Listbox*) {}
void ArchiverPane::zipListbox_DropObject(kit::Listbox*, const QMimeData*, int) {}

bool ArchiverPane::zipListbox_CompareRows(kit::Listbox*, int, int, int, int&)
{
    return false;
}

void ArchiverPane::zipListbox_CellAction(kit::Listbox*, int, int) {}
void ArchiverPane::zipSelectLabelMenu_Change(kit::PopupMenu*) {}
void ArchiverPane::zipChooseSourceFolder_Action(kit::BevelButton*) {}
void ArchiverPane::zipLogTextArea_Open(kit::TextArea*) {}
void ArchiverPane::zipSelectMenu_Change(kit::PopupMenu*) {}
void ArchiverPane::zipTimer_Action(kit::Timer*) {}
