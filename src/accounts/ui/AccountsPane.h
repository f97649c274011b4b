#pragma once

#include "accounts/Module1.h"
#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Listbox.h"

class MainWindowLink;
class QWidget;

namespace kit {
struct Graphics;
}

// The Accounts pane's controller: the handlers of its controls (the "Data", "Concatenation", "Duplicates" and
// "Export" tabs), bound by the layout when the controls are made, and the little state of the pane that no control
// holds. What a handler computes lives in the pane's rules (accounts/FormulaMenus.h, PasswordPresets.h,
// PaneRules.h, ExportDispatch.h); the handlers read the controls, apply the rules and show the result.
class AccountsPane : public AccountsPaneControls
{
public:
    AccountsPane(const MainControls& controls, MainWindowLink& window);

    using G = kit::Graphics;

    void Grid1_Change(mainwindow::controls::GridBox* control);
    bool Grid1_CellBackgroundPaint(mainwindow::controls::GridBox* control, G& g, int row, int column);
    void Grid1_CellTextChange(mainwindow::controls::GridBox* control, int row, int column);
    bool Grid1_CompareRows(mainwindow::controls::GridBox* control, int row1, int row2, int column, int& result);
    void CreateButton_Action(mainwindow::controls::PushButton* control);
    void previewbutton_Action(mainwindow::controls::PushButton* control);
    void SetupButton_Action(mainwindow::controls::PushButton* control);
    void ExportSelPopup_Open(mainwindow::controls::PopupMenu* control);
    void ExportSelPopup_Change(mainwindow::controls::PopupMenu* control);
    void InternalDupCheckBox_Action(mainwindow::controls::CheckBox* control);
    void constructionfield_TextChange(mainwindow::controls::TextField* control);
    void ucmenu_Open(mainwindow::controls::PopupMenu* control);
    void ucmenu_Change(mainwindow::controls::PopupMenu* control);
    void ucmenu3_Change(mainwindow::controls::PopupMenu* control);
    void ucmenu3_Open(mainwindow::controls::PopupMenu* control);
    void ucmenu2_Open(mainwindow::controls::PopupMenu* control);
    void ucmenu2_Change(mainwindow::controls::PopupMenu* control);
    void OverwriteUsernameBox_Action(mainwindow::controls::CheckBox* control);
    void RemoveHyphenBox_Action(mainwindow::controls::CheckBox* control);
    void StripAccentsBox_Action(mainwindow::controls::CheckBox* control);
    void CaseMenu_Change(mainwindow::controls::PopupMenu* control);
    void fdbox_Change(mainwindow::controls::PopupMenu* control);
    void constructionfields_TextChange(mainwindow::controls::TextField* control);
    void ucmenus2_Change(mainwindow::controls::PopupMenu* control);
    void ucmenus3_Change(mainwindow::controls::PopupMenu* control);
    void ucmenus_Change(mainwindow::controls::PopupMenu* control);
    bool PresetNamefield_KeyDown(mainwindow::controls::TextField* control, const QString& key);
    void PresetNamefield_TextChange(mainwindow::controls::TextField* control);
    void PresetNamefield_LostFocus(mainwindow::controls::TextField* control);
    void removebutton_Action(mainwindow::controls::BevelButton* control);
    void Addbutton_Action(mainwindow::controls::BevelButton* control);
    void typemenu_Change(mainwindow::controls::PopupMenu* control);
    void LCBox_Action(mainwindow::controls::CheckBox* control);
    void oipbox_Action(mainwindow::controls::CheckBox* control);
    void PasswordFromMenu_Change(mainwindow::controls::PopupMenu* control);
    void pwconstructionfield_TextChange(mainwindow::controls::TextField* control);
    void pwconstructionfield_LostFocus(mainwindow::controls::TextField* control);
    void MasterKeyConfirmField_TextChange(mainwindow::controls::TextField* control);
    void MasterKeyField_TextChange(mainwindow::controls::TextField* control);
    void ResultField_LostFocus(mainwindow::controls::TextArea* control);
    void ResultField_GotFocus(mainwindow::controls::TextArea* control);
    void GenerateButton_Action(mainwindow::controls::PushButton* control);
    void OverwriteShortnameBox_Action(mainwindow::controls::CheckBox* control);
    void RemoveHyphenBoxS_Action(mainwindow::controls::CheckBox* control);
    void StripAccentsBoxS_Action(mainwindow::controls::CheckBox* control);
    void LowerCaseBox_Action(mainwindow::controls::CheckBox* control);
    void RemoveRowButton_Action(mainwindow::controls::PushButton* control);
    void ExportToServerButton_Action(mainwindow::controls::PushButton* control);
    void NIDupPopup_Change(mainwindow::controls::PopupMenu* control);
    bool PreVWindowListBox_CellBackgroundPaint(mainwindow::controls::GridBox* control, G& g, int row, int column);
    bool PreVWindowListBox_CompareRows(mainwindow::controls::GridBox* control, int row1, int row2, int column, int& result);
    // Accounts: the formula fields' shared steps (composed formula, stored formula and samples, saved preset).
    void UnamePresetMenuChange();
    void UpdateUNFormat();
    void SnamePresetMenuChange();
    void UpdateSNFormat();
    void UpdatePresetArray();

    // Connects the window to the logic's hooks: "Append number for duplicates" follows Module1::DupNumberBox both
    // ways, a refused master password brings the "Passwords" tab forward with empty fields, and the account lists
    // draw their column lines. Runs when the pane's controls open; running it again changes nothing.
    void connectWindow();
    // Shows Module1::DupNumberBox (tick and availability) in the window's check box.
    void showDupNumberBox();

    // The saved preset whose settings the "Passwords" tab shows: the menu index of the preset the administrator
    // chose or just added, -1 while none is. A preset that start-up only selects in the menu is not applied, so
    // editing the controls then must not overwrite it.
    int appliedPreset() const { return m_appliedPreset; }
    void setAppliedPreset(int menuIndex) { m_appliedPreset = menuIndex; }

    // Whether the "Result" field of the single password has the focus.
    bool resultfocus = false;

    // Sets the text colour of a field from an RGB value.
    static void setTextColour(QWidget* field, unsigned rgb);
    // Whether a control is enabled in itself, whatever its tab or window.
    static bool enabledItself(const QWidget* control);
    // The look of the account grid and the preview list: every second row from the first in the stripe colour and
    // a grey line at each cell's right edge. The background fills the stripe and draws the column line; the list
    // then paints selection and text.
    static void paintCellBackground(kit::GridBox* list, G& g, int row, int column);
    static void paintColumnLine(kit::GridBox* list, G& g, int column);

    // Raises the fill guard Module1::openingWindow for its lifetime and then puts back what it was.
    class FillGuard
    {
    public:
        FillGuard() : m_was(Module1::openingWindow) { Module1::openingWindow = true; }
        ~FillGuard() { Module1::openingWindow = m_was; }
        FillGuard(const FillGuard&) = delete;
        FillGuard& operator=(const FillGuard&) = delete;

    private:
        bool m_was;
    };

private:
    void ResetButtons();

    MainWindowLink& m_window;
    int m_appliedPreset = -1;
};
