#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The "Edit Export Field" sheet: edits the text of the column selected in the set-up window's column list, a free
// template of literal text and export field tags, which "Add" inserts from the tag menu. OK writes the text back into
// that row and saves the set-up; Cancel changes nothing. Each opening makes the sheet anew.
class EditContainer : public kit::Window
{
    Q_OBJECT
public:
    EditContainer();

    static EditContainer& instance();
    static EditContainer* existing();
    bool isClosed() const { return m_closed; }

#define KAV_EDITCONTAINER_CONTROLS(X)                                                                                  \
    X(ContainerField, kit::TextArea)                                                                                   \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(PushButton2, kit::PushButton)                                                                                    \
    X(DynamicMenu, kit::PopupMenu)                                                                                     \
    X(StaticText1, kit::Label)                                                                                         \
    X(AddButton, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_EDITCONTAINER_CONTROLS)
#undef KAV_EDITCONTAINER_CONTROLS

    void PushButton1_Action();
    void PushButton2_Action();
    void DynamicMenu_Open();
    void AddButton_Action();
    void AddMenuHandlers();
    void Event_EnableMenuItems() override;
    bool _EditSelectAll_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    bool m_closed = false;
};
