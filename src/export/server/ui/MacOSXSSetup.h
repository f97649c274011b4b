/*
 * Declares the modal window that edits the settings of the users export, together with the
 * replaceable calls it makes into the rest of the program. One macro list names the controls and
 * generates their accessors, and the handlers are named after a control and its event. Data moves
 * along two paths: opening and OK exchange the controls with the global export settings, while the
 * preset members exchange them with named preset files. changingset tells a bulk fill from the
 * user's own changes, so that filling the window does not save a preset.
 */
#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

#include <QButtonGroup>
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
// Returned by reference so that a single member can be swapped in place. OKButton_Action looks its
// function up at the click, so a swap takes effect even for a window that is already open.
UsersSetupServices& usersSetupServices();

// The "OS X Users Setup" window: the batch settings of the users export, shown modally from "Setup…". It opens
// filled from the stored settings, checks the user and group IDs and stores every setting on OK, and keeps named
// presets of its controls that save themselves a moment after each change.
class MacOSXSSetup : public kit::Window
{
    Q_OBJECT
public:
    // Sets the object name and nothing else; the title and the fixed size come from Layout, the
    // controls from CreateControls.
    MacOSXSSetup();

    // The one window, created on first reference and gone once closed.
    static MacOSXSSetup& instance();
    // Unlike instance(), this is for callers that must not bring a window into being, so test the
    // pointer before using it.
    static MacOSXSSetup* existing();
    // Shows the window modally; returns when it has closed.
    int ShowModal();

    // Where the window opens over the main window: top edges aligned, centred horizontally, the fraction dropped.
    static QPoint placement(const QRect& mainWindow, int ownWidth);

    // Control accessors, in creation order.
#define KAV_MACOSXSSETUP_CONTROLS(X)                                                                                   \
    X(OKButton, kit::PushButton)                                                                                       \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(TabPanel1, kit::TabPanel)                                                                                        \
    X(MailGroupBox, kit::GroupBox)                                                                                     \
    X(Poponlybutton, kit::RadioButton)                                                                                 \
    X(IMAPonlybutton, kit::RadioButton)                                                                                \
    X(Bothbutton, kit::RadioButton)                                                                                    \
    X(MailLocation, kit::TextField)                                                                                    \
    X(MailAccountLabel, kit::Label)                                                                                    \
    X(MailQuotaLabel, kit::Label)                                                                                      \
    X(MailQuotaField, kit::TextField)                                                                                  \
    X(StaticText5, kit::Label)                                                                                         \
    X(Nonebutton, kit::RadioButton)                                                                                    \
    X(Enablebutton, kit::RadioButton)                                                                                  \
    X(CreateUIDbox, kit::CheckBox)                                                                                     \
    X(UIDStartField, kit::TextField)                                                                                   \
    X(ShellField, kit::TextField)                                                                                      \
    X(PictureField, kit::TextField)                                                                                    \
    X(CommentField, kit::TextField)                                                                                    \
    X(KeywordsField, kit::TextField)                                                                                   \
    X(GroupExportCheckbox, kit::CheckBox)                                                                              \
    X(StaticText4, kit::Label)                                                                                         \
    X(GIDField, kit::TextField)                                                                                        \
    X(StaticText2, kit::Label)                                                                                         \
    X(GroupsGroupBox, kit::GroupBox)                                                                                   \
    X(GIDStartField, kit::TextField)                                                                                   \
    X(StaticText50, kit::Label)                                                                                        \
    X(GroupExportIncrementCheckbox, kit::Label)                                                                        \
    X(Separator2, kit::Separator)                                                                                      \
    X(GroupExportTipLabel, kit::Label)                                                                                 \
    X(GroupExportListBox, kit::Listbox)                                                                                \
    X(StaticText7, kit::Label)                                                                                         \
    X(StaticText6, kit::Label)                                                                                         \
    X(PathMenu, kit::PopupMenu)                                                                                        \
    X(GroupBox1, kit::GroupBox)                                                                                        \
    X(StaticText3, kit::Label)                                                                                         \
    X(SharepointField, kit::TextArea)                                                                                  \
    X(GroupBox2, kit::GroupBox)                                                                                        \
    X(StaticText8, kit::Label)                                                                                         \
    X(AFPServerAddressField, kit::TextArea)                                                                            \
    X(StaticText11, kit::Label)                                                                                        \
    X(Pathfield, kit::TextField)                                                                                       \
    X(StaticText9, kit::Label)                                                                                         \
    X(StaticText12, kit::Label)                                                                                        \
    X(StaticText13, kit::Label)                                                                                        \
    X(DiskQuotaField, kit::TextField)                                                                                  \
    X(StaticText14, kit::Label)                                                                                        \
    X(StaticText16, kit::Label)                                                                                        \
    X(StaticText17, kit::Label)                                                                                        \
    X(StaticText10, kit::Label)                                                                                        \
    X(ForwardButton, kit::RadioButton)                                                                                 \
    X(StaticText18, kit::Label)                                                                                        \
    X(StaticText19, kit::Label)                                                                                        \
    X(WinProfileField, kit::TextField)                                                                                 \
    X(WinScriptField, kit::TextField)                                                                                  \
    X(StaticText20, kit::Label)                                                                                        \
    X(StaticText21, kit::Label)                                                                                        \
    X(StaticText23, kit::Label)                                                                                        \
    X(WinPathField, kit::TextField)                                                                                    \
    X(StaticText25, kit::Label)                                                                                        \
    X(StaticText26, kit::Label)                                                                                        \
    X(StaticText27, kit::Label)                                                                                        \
    X(StaticText28, kit::Label)                                                                                        \
    X(StaticText29, kit::Label)                                                                                        \
    X(StaticText30, kit::Label)                                                                                        \
    X(StaticText31, kit::Label)                                                                                        \
    X(Separator1, kit::Separator)                                                                                      \
    X(StaticText38, kit::Label)                                                                                        \
    X(StaticText45, kit::Label)                                                                                        \
    X(StaticText46, kit::Label)                                                                                        \
    X(StaticText47, kit::Label)                                                                                        \
    X(StaticText41, kit::Label)                                                                                        \
    X(StaticText48, kit::Label)                                                                                        \
    X(StaticText49, kit::Label)                                                                                        \
    X(AIMField, kit::TextField)                                                                                        \
    X(JabberField, kit::TextField)                                                                                     \
    X(MSNField, kit::TextField)                                                                                        \
    X(ICQField, kit::TextField)                                                                                        \
    X(YahooField, kit::TextField)                                                                                      \
    X(StaticText51, kit::Label)                                                                                        \
    X(StaticText52, kit::Label)                                                                                        \
    X(StaticText53, kit::Label)                                                                                        \
    X(StaticText54, kit::Label)                                                                                        \
    X(StaticText55, kit::Label)                                                                                        \
    X(EmailField, kit::TextField)                                                                                      \
    X(StaticText56, kit::Label)                                                                                        \
    X(WeblogField, kit::TextField)                                                                                     \
    X(StaticText57, kit::Label)                                                                                        \
    X(StaticText59, kit::Label)                                                                                        \
    X(WinHDCombo, QComboBox)                                                                                           \
    X(EmailasForwardCheckbox, kit::CheckBox)                                                                           \
    X(StaticText43, kit::Label)                                                                                        \
    X(StaticText39, kit::Label)                                                                                        \
    X(PresetMenu, kit::PopupMenu)                                                                                      \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(StaticText40, kit::Label)                                                                                        \
    X(PushButton2, kit::PushButton)                                                                                    \
    X(Separator3, kit::Separator)                                                                                      \
    X(Timer1, kit::Timer)
    // Each entry X(name, type) becomes an accessor that gives a pointer: X(GIDField,
    // kit::TextField) is used as GIDField()->text(). A new control needs its entry here, at its
    // place in the creation order, as well as the code that makes it. WinHDCombo is the one entry
    // with a plain Qt type.
    KAV_WINDOW_CONTROLS(KAV_MACOSXSSETUP_CONTROLS)
#undef KAV_MACOSXSSETUP_CONTROLS

    // The window's state.
    bool changingset = false; // true while the window fills its controls in bulk
    bool folderwasopened = false;

    // Buttons.
    void OKButton_Action();
    void CancelButton_Action();
    // Mail tab.
    void Nonebutton_Action();
    // Enabled is also the fallback: storeSettings chooses it whenever neither Nonebutton nor
    // ForwardButton is checked.
    void Enablebutton_Action();
    void ForwardButton_Action();
    // storeSettings tests the three access buttons in the order Poponlybutton, IMAPonlybutton,
    // Bothbutton. With none of them checked the access is stored as Unset, and an Unset access
    // leaves all three untouched at the next opening.
    void Poponlybutton_Action();
    void IMAPonlybutton_Action();
    void Bothbutton_Action();
    // The location goes into the mail attribute as typed, without trimming.
    void MailLocation_TextChange();
    bool MailQuotaField_KeyDown(const QString& key);
    // This quota stays text on its way into the mail attribute and back, while the disk quota of
    // the home tab is converted to a number.
    void MailQuotaField_TextChange();
    // The two directions differ: the tick is restored only if the box is enabled at that moment,
    // but it is stored from the checked state alone, enabled or not.
    void EmailasForwardCheckbox_Action();
    // General tab.
    void CreateUIDbox_Action();
    // The digit filter judges single keys and lets shortcuts such as Paste through, so it says
    // nothing about the text as a whole. That is tested by checkIds when OK is pressed.
    bool UIDStartField_KeyDown(const QString& key);
    // While CreateUIDbox is off, the text is still checked on OK, but 0 is stored in its place.
    void UIDStartField_TextChange();
    // The shell is stored exactly as typed, surrounding spaces included, whereas the picture,
    // comment and keywords are trimmed.
    void ShellField_TextChange();
    // Trimming happens only on the way into the setting: " /Pictures/a.jpg " is stored as
    // "/Pictures/a.jpg", and storeSettings does not write the shorter text back into the field.
    void PictureField_TextChange();
    void CommentField_TextChange();
    void KeywordsField_TextChange();
    // Groups tab.
    void GroupExportCheckbox_Action();
    // The primary group ID is checked and stored whether or not the groups are exported.
    bool GIDField_KeyDown(const QString& key);
    void GIDField_TextChange();
    bool GIDStartField_KeyDown(const QString& key);
    // Like the primary group ID, the first group ID is checked and stored even with
    // GroupExportCheckbox off; only the rows of the list depend on that box.
    void GIDStartField_TextChange();
    // The list needs its rows before Event_Open fills it, because fillFromSettings writes into
    // existing rows up to rowCount() and adds none.
    void GroupExportListBox_Open();
    void GroupExportListBox_Change();
    // The order of the rows matters: checking and storing walk from row 0 to the first empty name,
    // so a sort that moved empty names to the top would leave no group to store.
    bool GroupExportListBox_SortColumn(int column);
    bool GroupExportListBox_CellBackgroundPaint(kit::Graphics& g, int row, int column);
    // Home tab.
    void PathMenu_Change();
    void SharepointField_GotFocus();
    // An empty setting does not overwrite this field at opening, so whatever text the field was
    // created with remains. In the other direction an emptied field is stored as empty.
    void SharepointField_TextChange();
    void AFPServerAddressField_GotFocus();
    // Unlike the sharepoint text, the stored address replaces the content of the field at opening
    // even when it is empty.
    void AFPServerAddressField_TextChange();
    // Stored as typed and apart from the choice in PathMenu, so neither of the two settings
    // changes the other when OK stores them.
    void Pathfield_TextChange();
    // The text passes through quotaBytes on OK and through quotaMegabytes at opening, so the
    // stored number is not in the unit the field shows. Code that reads the setting must not take
    // it for the typed value.
    void DiskQuotaField_TextChange();
    // Windows tab.
    void WinProfileField_TextChange();
    // Profile, script and path are all stored untrimmed, and an emptied field clears its setting.
    void WinScriptField_TextChange();
    void WinPathField_TextChange();
    // Chosen and typed texts are treated alike, since storeSettings keeps currentText() whatever
    // it holds. The next opening decides from the first character whether to select an entry or to
    // restore the text.
    void WinHDCombo_TextChanged();
    // Presets.
    void PresetMenu_Open();
    // By the time a change is reported the menu already shows the new choice, so the preset that a
    // pending save belongs to has to come from m_presetShown.
    void PresetMenu_Change();
    void PushButton1_Action();
    void PushButton2_Action();
    // The pause of more than 30 ticks is just over half a second, as ticks() counts 60 to the
    // second. The timer is switched off when the window closes, so OK and Cancel save for
    // themselves.
    void Timer1_Action();

    // Writes the controls into the file of the preset chosen in PresetMenu; nothing for "None" or while the
    // controls are being filled.
    void SaveCurrentSet();

    // The digit filter of the numeric fields: digits pass, and so do the editing, moving and shortcut keys (every
    // key that types no printable character); every other printable character is kept out.
    static bool keepsOutOfNumericField(const QString& key);
    // Where the group list paints a cell: the stripe (rows 0, 2, 4 …) and the x of its separator line.
    static bool groupRowStriped(int row);
    // Like the stripe test, this is static and takes all it needs as arguments, so the painting
    // arithmetic can be tried without a window.
    static int groupSeparatorX(const QString& columnWidths, int column);

protected:
    // Gives the size, the minimum and the maximum the same 772 by 474, which pins the window
    // although its flags include a maximize button. Change all three together.
    void Layout() override;
    // Every control has to exist when this returns, because fillFromSettings follows the
    // accessors' pointers without testing them.
    void CreateControls() override;
    // Works without a main window as well: the position is then left as it is, and the controls
    // are filled all the same.
    void Event_Open() override;
    // Stores no settings, so closing the window from its title bar leaves the export settings as
    // they were.
    void Event_Close() override;

private:
    // Creation is split over four functions, so an object needed in more than one of them, like
    // the button group of the mail states, has to be held in a member.
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    // Arms the autosave: the chosen preset is written once the changes have paused for more than 30 ticks.
    void interfacechange();
    // Call it only after checkIds has returned true, since it converts the ID texts to numbers
    // without refusing any. It writes the globals one after another and yields between group rows,
    // so another thread may run while only some of the settings are new.
    void storeSettings();
    bool checkIds();
    // Relies on the caller to raise changingset and to lower it afterwards. It yields between
    // group rows, so other code can run while the window is half filled and the flag still up.
    void fillFromSettings();
    // Takes the name as an argument instead of asking PresetMenu, which allows a pending save to
    // go to a preset that is no longer the chosen one.
    void writePreset(const QString& name);
    // groupRow is passed by reference, so a row position can carry over from one record to the
    // next; the caller has to keep one variable for the whole preset.
    void applyPresetRecord(const QString& key, const QString& value, const QString& groupId, int& groupRow);
    static void setFieldText(QLineEdit* field, const QString& text);
    void restrictToDigits(kit::TextField* field);

    // Has the type that ticks() returns, which includes fractions of a tick: 10 ms is 0.6.
    double keytime = 0;
    // The preset the controls were last loaded from or saved to, so that a save still pending when another
    // preset is chosen goes to the one it was meant for.
    QString m_presetShown = QStringLiteral("None");
    bool m_settingDrive = false;
    // The mail page's account-state buttons, made across two batches of controls.
    QButtonGroup* m_mailStateGroup = nullptr;
};
