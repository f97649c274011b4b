#pragma once

#include "kit/ui/Controls.h"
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

    kit::TextArea* ContainerField() const { return control<kit::TextArea>(QStringLiteral("ContainerField")); }
    kit::PushButton* PushButton1() const { return control<kit::PushButton>(QStringLiteral("PushButton1")); }
    kit::PushButton* PushButton2() const { return control<kit::PushButton>(QStringLiteral("PushButton2")); }
    kit::PopupMenu* DynamicMenu() const { return control<kit::PopupMenu>(QStringLiteral("DynamicMenu")); }
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::PushButton* AddButton() const { return control<kit::PushButton>(QStringLiteral("AddButton")); }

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
