#pragma once

#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

#include <QPointer>

class ImportDialog;

// The Field Inspector: a small floating window beside the import window that shows the whole text of the field
// selected in the import window's row viewer, read-only and never focused. The import window opens, docks and
// closes it (see importer::installInspector); nothing of it is kept between showings.
class HeaderWindow : public kit::Window
{
    Q_OBJECT
public:
    HeaderWindow();

    // The open inspector, or a new one (235 x 475) attached to owner and shown.
    static HeaderWindow& instance(ImportDialog* owner);
    static HeaderWindow* existing();

#define KAV_HEADERWINDOW_CONTROLS(X) X(EditField1, kit::TextArea)
    KAV_WINDOW_CONTROLS(KAV_HEADERWINDOW_CONTROLS)
#undef KAV_HEADERWINDOW_CONTROLS

    void EditField1_GotFocus();

    // Places the inspector beside the owner's right edge: its top, 5 to the right of it, 35 less high; the width
    // stays as the user left it.
    static QRect dockedGeometry(const QRect& importWindow, int inspectorWidth);
    void dock();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    QPointer<ImportDialog> m_owner;
    bool m_closed = false;
};
