#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

#include <QComboBox>

#include <functional>

// What the users setup window asks of the rest of the program. Each has a default; a test replaces them.
struct UsersSetupServices
{
    // The framework's tick counter, in sixtieths of a second.
    std::function<double()> ticks;
    // Shows a folder in the desktop's file manager.
    std::function<void(const QString& posixPath)> revealInFinder;
    // Brings the main window's export buttons in line with the table and the set-up just stored.
    std::function<void()> resetCreatePreviewButtons;
};
UsersSetupServices& usersSetupServices();

// The "OS X Users Setup" window: the batch settings of the users export, shown modally from "Setup…". It opens
// filled from the stored settings, checks the user and group IDs and stores every setting on OK, and keeps named
// presets of its controls that save themselves a moment after each change.
class MacOSXSSetup : public kit::Window
{
    Q_OBJECT
public:
    MacOSXSSetup();

    // The one window, created on first reference and gone once closed.
    static MacOSXSSetup& instance();
    static MacOSXSSetup* existing();
    // Shows the window modally; returns when it has closed.
    int ShowModal();

    // Where the window opens over the main window: top edges aligned, centred horizontally, the fraction dropped.
    static QPoint placement(const QRect& mainWindow, int ownWidth);

    // Control accessors, in creation order.
#define KAV_SETUP_CONTROL(name, cls)                                                                                   \
    cls* name() const                                                                                                  \
    {                                                                                                                  \
        return control<cls>(QStringLiteral(#name));                                                                    \
    }
    KAV_SETUP_CONTROL(OKButton, kit::PushButton)
    KAV_SETUP_CONTROL(CancelButton, kit::PushButton)
    KAV_SETUP_CONTROL(TabPanel1, kit::TabPanel)
    KAV_SETUP_CONTROL(MailGroupBox, kit::GroupBox)
    KAV_SETUP_CONTROL(Poponlybutton, kit::RadioButton)
    KAV_SETUP_CONTROL(IMAPonlybutton, kit::RadioButton)
    KAV_SETUP_CONTROL(Bothbutton, kit::RadioButton)
    KAV_SETUP_CONTROL(MailLocation, kit::TextField)
    KAV_SETUP_CONTROL(MailAccountLabel, kit::Label)
    KAV_SETUP_CONTROL(MailQuotaLabel, kit::Label)
    KAV_SETUP_CONTROL(MailQuotaField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText5, kit::Label)
    KAV_SETUP_CONTROL(Nonebutton, kit::RadioButton)
    KAV_SETUP_CONTROL(Enablebutton, kit::RadioButton)
    KAV_SETUP_CONTROL(CreateUIDbox, kit::CheckBox)
    KAV_SETUP_CONTROL(UIDStartField, kit::TextField)
    KAV_SETUP_CONTROL(ShellField, kit::TextField)
    KAV_SETUP_CONTROL(PictureField, kit::TextField)
    KAV_SETUP_CONTROL(CommentField, kit::TextField)
    KAV_SETUP_CONTROL(KeywordsField, kit::TextField)
    KAV_SETUP_CONTROL(GroupExportCheckbox, kit::CheckBox)
    KAV_SETUP_CONTROL(StaticText4, kit::Label)
    KAV_SETUP_CONTROL(GIDField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText2, kit::Label)
    KAV_SETUP_CONTROL(GroupsGroupBox, kit::GroupBox)
    KAV_SETUP_CONTROL(GIDStartField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText50, kit::Label)
    KAV_SETUP_CONTROL(GroupExportIncrementCheckbox, kit::Label)
    KAV_SETUP_CONTROL(Separator2, kit::Separator)
    KAV_SETUP_CONTROL(GroupExportTipLabel, kit::Label)
    KAV_SETUP_CONTROL(GroupExportListBox, kit::Listbox)
    KAV_SETUP_CONTROL(StaticText7, kit::Label)
    KAV_SETUP_CONTROL(StaticText6, kit::Label)
    KAV_SETUP_CONTROL(PathMenu, kit::PopupMenu)
    KAV_SETUP_CONTROL(GroupBox1, kit::GroupBox)
    KAV_SETUP_CONTROL(StaticText3, kit::Label)
    KAV_SETUP_CONTROL(SharepointField, kit::TextArea)
    KAV_SETUP_CONTROL(GroupBox2, kit::GroupBox)
    KAV_SETUP_CONTROL(StaticText8, kit::Label)
    KAV_SETUP_CONTROL(AFPServerAddressField, kit::TextArea)
    KAV_SETUP_CONTROL(StaticText11, kit::Label)
    KAV_SETUP_CONTROL(Pathfield, kit::TextField)
    KAV_SETUP_CONTROL(StaticText9, kit::Label)
    KAV_SETUP_CONTROL(StaticText12, kit::Label)
    KAV_SETUP_CONTROL(StaticText13, kit::Label)
    KAV_SETUP_CONTROL(DiskQuotaField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText14, kit::Label)
    KAV_SETUP_CONTROL(StaticText16, kit::Label)
    KAV_SETUP_CONTROL(StaticText17, kit::Label)
    KAV_SETUP_CONTROL(StaticText10, kit::Label)
    KAV_SETUP_CONTROL(ForwardButton, kit::RadioButton)
    KAV_SETUP_CONTROL(StaticText18, kit::Label)
    KAV_SETUP_CONTROL(StaticText19, kit::Label)
    KAV_SETUP_CONTROL(WinProfileField, kit::TextField)
    KAV_SETUP_CONTROL(WinScriptField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText20, kit::Label)
    KAV_SETUP_CONTROL(StaticText21, kit::Label)
    KAV_SETUP_CONTROL(StaticText23, kit::Label)
    KAV_SETUP_CONTROL(WinPathField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText25, kit::Label)
    KAV_SETUP_CONTROL(StaticText26, kit::Label)
    KAV_SETUP_CONTROL(StaticText27, kit::Label)
    KAV_SETUP_CONTROL(StaticText28, kit::Label)
    KAV_SETUP_CONTROL(StaticText29, kit::Label)
    KAV_SETUP_CONTROL(StaticText30, kit::Label)
    KAV_SETUP_CONTROL(StaticText31, kit::Label)
    KAV_SETUP_CONTROL(Separator1, kit::Separator)
    KAV_SETUP_CONTROL(StaticText38, kit::Label)
    KAV_SETUP_CONTROL(StaticText45, kit::Label)
    KAV_SETUP_CONTROL(StaticText46, kit::Label)
    KAV_SETUP_CONTROL(StaticText47, kit::Label)
    KAV_SETUP_CONTROL(StaticText41, kit::Label)
    KAV_SETUP_CONTROL(StaticText48, kit::Label)
    KAV_SETUP_CONTROL(StaticText49, kit::Label)
    KAV_SETUP_CONTROL(AIMField, kit::TextField)
    KAV_SETUP_CONTROL(JabberField, kit::TextField)
    KAV_SETUP_CONTROL(MSNField, kit::TextField)
    KAV_SETUP_CONTROL(ICQField, kit::TextField)
    KAV_SETUP_CONTROL(YahooField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText51, kit::Label)
    KAV_SETUP_CONTROL(StaticText52, kit::Label)
    KAV_SETUP_CONTROL(StaticText53, kit::Label)
    KAV_SETUP_CONTROL(StaticText54, kit::Label)
    KAV_SETUP_CONTROL(StaticText55, kit::Label)
    KAV_SETUP_CONTROL(EmailField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText56, kit::Label)
    KAV_SETUP_CONTROL(WeblogField, kit::TextField)
    KAV_SETUP_CONTROL(StaticText57, kit::Label)
    KAV_SETUP_CONTROL(StaticText59, kit::Label)
    KAV_SETUP_CONTROL(WinHDCombo, QComboBox)
    KAV_SETUP_CONTROL(EmailasForwardCheckbox, kit::CheckBox)
    KAV_SETUP_CONTROL(StaticText43, kit::Label)
    KAV_SETUP_CONTROL(StaticText39, kit::Label)
    KAV_SETUP_CONTROL(PresetMenu, kit::PopupMenu)
    KAV_SETUP_CONTROL(PushButton1, kit::PushButton)
    KAV_SETUP_CONTROL(StaticText40, kit::Label)
    KAV_SETUP_CONTROL(PushButton2, kit::PushButton)
    KAV_SETUP_CONTROL(Separator3, kit::Separator)
    KAV_SETUP_CONTROL(Timer1, kit::Timer)
#undef KAV_SETUP_CONTROL

    // The window's state.
    bool changingset = false; // true while the window fills its controls in bulk
    bool folderwasopened = false;

    // Buttons.
    void OKButton_Action();
    void CancelButton_Action();
    // Mail tab.
    void Nonebutton_Action();
    void Enablebutton_Action();
    void ForwardButton_Action();
    void Poponlybutton_Action();
    void IMAPonlybutton_Action();
    void Bothbutton_Action();
    void MailLocation_TextChange();
    bool MailQuotaField_KeyDown(const QString& key);
    void MailQuotaField_TextChange();
    void EmailasForwardCheckbox_Action();
    // General tab.
    void CreateUIDbox_Action();
    bool UIDStartField_KeyDown(const QString& key);
    void UIDStartField_TextChange();
    void ShellField_TextChange();
    void PictureField_TextChange();
    void CommentField_TextChange();
    void KeywordsField_TextChange();
    // Groups tab.
    void GroupExportCheckbox_Action();
    bool GIDField_KeyDown(const QString& key);
    void GIDField_TextChange();
    bool GIDStartField_KeyDown(const QString& key);
    void GIDStartField_TextChange();
    void GroupExportListBox_Open();
    void GroupExportListBox_Change();
    bool GroupExportListBox_SortColumn(int column);
    bool GroupExportListBox_CellBackgroundPaint(kit::Graphics& g, int row, int column);
    // Home tab.
    void PathMenu_Change();
    void SharepointField_GotFocus();
    void SharepointField_TextChange();
    void AFPServerAddressField_GotFocus();
    void AFPServerAddressField_TextChange();
    void Pathfield_TextChange();
    void DiskQuotaField_TextChange();
    // Windows tab.
    void WinProfileField_TextChange();
    void WinScriptField_TextChange();
    void WinPathField_TextChange();
    void WinHDCombo_TextChanged();
    // Presets.
    void PresetMenu_Open();
    void PresetMenu_Change();
    void PushButton1_Action();
    void PushButton2_Action();
    void Timer1_Action();

    // Writes the controls into the file of the preset chosen in PresetMenu; nothing for "None" or while the
    // controls are being filled.
    void SaveCurrentSet();

    // The digit filter of the numeric fields: digits pass, and so do the editing, moving and shortcut keys (every
    // key that types no printable character); every other printable character is kept out.
    static bool keepsOutOfNumericField(const QString& key);
    // Where the group list paints a cell: the stripe (rows 0, 2, 4 …) and the x of its separator line.
    static bool groupRowStriped(int row);
    static int groupSeparatorX(const QString& columnWidths, int column);

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    // Arms the autosave: the chosen preset is written once the changes have paused for more than 30 ticks.
    void interfacechange();
    void storeSettings();
    bool checkIds();
    void fillFromSettings();
    void writePreset(const QString& name);
    void applyPresetRecord(const QString& key, const QString& value, const QString& groupId, int& groupRow);
    static void setFieldText(QLineEdit* field, const QString& text);
    void restrictToDigits(kit::TextField* field);

    double keytime = 0;
    // The preset the controls were last loaded from or saved to, so that a save still pending when another
    // preset is chosen goes to the one it was meant for.
    QString m_presetShown = QStringLiteral("None");
    bool m_settingDrive = false;
};
