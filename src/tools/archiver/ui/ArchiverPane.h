#pragma once

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"

#include <QList>
#include <QString>
#include <QPixmap>

class MainWindowLink;
class QMimeData;
class QRect;

namespace kit {
struct Graphics;
}

// The Archiver pane's controller: the handlers of its controls (the source folder and its list of users'
// folders, the destination well, the label menus, "Start"), bound by the layout when the controls are made, and
// the pane's folders.
class ArchiverPane : public MainControlsView
{
public:
    ArchiverPane(const MainControls& controls, MainWindowLink& window);

    using G = kit::Graphics;

    void zipDestinationWell_Open(kit::ImageWell* control);
    void zipDestinationWell_DropObject(kit::ImageWell* control, const QMimeData* item, int action);
    void zipShowDestinationButton_Action(kit::BevelButton* control);
    void zipSelectDestinationButton_Action(kit::BevelButton* control);
    void zipDestinationCanvas_Paint(kit::Canvas* control, G& g, const QList<QRect>& areas);
    void zipStartButton_Action(kit::PushButton* control);
    void zipStartButton_Open(kit::PushButton* control);
    bool zipListbox_CellBackgroundPaint(kit::Listbox* control, G& g, int row, int column);
    void zipListbox_Open(kit::Listbox* control);
    void zipListbox_DropObject(kit::Listbox* control, const QMimeData* item, int action);
    bool zipListbox_CompareRows(kit::Listbox* control, int row1, int row2, int column, int& result);
    void zipListbox_CellAction(kit::Listbox* control, int row, int column);
    void zipSelectLabelMenu_Change(kit::PopupMenu* control);
    void zipChooseSourceFolder_Action(kit::BevelButton* control);
    void zipLogTextArea_Open(kit::TextArea* control);
    void zipSelectMenu_Change(kit::PopupMenu* control);
    void zipTimer_Action(kit::Timer* control);

    QString zipSourceFolder;
    QString zipDestinationFolder;
    QPixmap zipDestinationPicture;

private:
    MainWindowLink& m_window;
};
