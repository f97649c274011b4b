#pragma once

#include "app/Toolbar1.h"
#include "kit/ui/GridBox.h"
#include "kit/ui/Window.h"

#include <QList>
#include <QPixmap>
#include <QString>

#include <memory>

class AnimationTimer;
class QAction;
class QMimeData;
class DistributionObj;
class BPermissionSet;

namespace window1types {
using PagePanel = kit::PagePanel;
using TabPanel = kit::TabPanel;
using PushButton = kit::PushButton;
using BevelButton = kit::BevelButton;
using GroupBox = kit::GroupBox;
using RadioButton = kit::RadioButton;
using CheckBox = kit::CheckBox;
using Label = kit::Label;
using ImageWell = kit::ImageWell;
using Canvas = kit::Canvas;
using PopupMenu = kit::PopupMenu;
using TextField = kit::TextField;
using TextArea = kit::TextArea;
using Listbox = kit::Listbox;
using GridBox = kit::GridBox;
using ProgressBar = kit::ProgressBar;
using ProgressWheel = kit::ProgressWheel;
using Separator = kit::Separator;
using Rectangle = kit::Rectangle;
using Timer = kit::Timer;
using Shell = kit::Shell;
using Toolbar1 = ::Toolbar1;
} // namespace window1types

// The application's one main window, whose page panel holds the five panes
// Accounts, Distributor, Mover, Permissions and Archiver. Every part of the
// program reaches it through Window1::instance(), which creates it on first use.
class Window1 : public kit::Window
{
    Q_OBJECT
public:
    Window1();
    ~Window1() override;

    // The single instance, created on first use.
    static Window1& instance();
    // The instance if it exists, without creating one.
    static Window1* existing();

    // Control accessors: each finds the control under its own name (and index)
    // and returns it typed as its class.
#define KAV_CONTROL(name, cls) window1types::cls* name() const { return control<window1types::cls>(QStringLiteral(#name)); }
#define KAV_CONTROL_ARRAY(name, cls, first, last)                                                                     \
    window1types::cls* name(int index) const { return control<window1types::cls>(QStringLiteral(#name), index); }
#include "app/Window1Controls.inc"
#undef KAV_CONTROL
#undef KAV_CONTROL_ARRAY

    // Every control name with its class and, for control arrays, its index
    // range, in accessor order.
    struct ControlEntry
    {
        const char* name;
        const char* className;
        int firstIndex; // -1 for a single control
        int lastIndex;
    };
    static const QList<ControlEntry>& controlList();

    // Properties of the window.
    bool resultfocus = false;
    AnimationTimer* AnimationTimer1 = nullptr;
    QList<std::shared_ptr<DistributionObj>> DistributionObject;
    bool SettingInterface = false;
    int BPerrcount = 0;
    bool bpexpectinglist = false;
    QString bpf;
    bool bpIsSettingPrivs = false;
    bool bppasswordentered = false;
    QString bpruserpassword;
    int bpsetupArrayNumber = 0;
    bool bpsetupmode = false;
    QStringList bpsharray{QString()};
    QString bpshellresult;
    QList<std::shared_ptr<BPermissionSet>> BPSet;
    bool bpinterfaceChanging = false;
    QString whoami = QStringLiteral("root");
    QString myIP;
    QString zipSourceFolder;
    QString zipDestinationFolder;
    QPixmap zipDestinationPicture;
    bool bppasswordsuccess = false;

    // Draws the grid model (Module1::ImportMatrix under Module1::ImportedFields) into Grid1.
    void ViewData();
    // Disables "Export…", "Preview…" and "Send to Server…" until the chosen export kind is set up again.
    void ResetButtons();
    // True while any distribution job runs.
    bool AreAnyThreadsRunning();

    // Pushes the tool item at index when it is a toggle and shows the page: the View menu's pane switch.
    void HitToolbar(int itemIndex, int page);

    // The saved distribution jobs and permission sets, read when the window opens and written when it closes.
    void DistRead();
    void DistWrite();
    void bpBuildPermissionSets();
    void bpRead();
    void bpWrite();

    // The menu items the window serves, bound by item name when it is created.
    void AddMenuHandlers();
    void Event_EnableMenuItems() override;
    bool _FileExportMenu_Action();
    bool _FileSetupMenu_Action();
    bool _PreviewMenu_Action();
    bool _Fileimport_Action();
    bool _ViewAccounts_Action();
    bool _ViewDistributor_Action();
    bool _ViewMover_Action();
    bool _ViewPermissions_Action();
    bool _ViewArchiver_Action();
    bool _ViewEnterFullScreen_Action();

    // The window events of resizing and (de)activation.
    void Event_Resizing();
    void Event_Activate();
    void Event_Deactivate();

    // Runs by the framework when the window is built.
    void Layout() override;
    void CreateControls() override;
    void _CreateControls0();
    void _CreateControls1();
    void _CreateControls2();
    void _CreateControls3();
    void _CreateControls4();
    void _CreateControls5();
    void _CreateControls6();
    void _CreateControls7();

    // The control event handlers, named after the control and the event,
    // grouped by the part of the program whose behaviour they carry. The
    // layout binds each to its control; each receives the control first.
    using G = kit::Graphics;
    // Application shell.
    void PagePanel1_Change(window1types::PagePanel* control);
    // Distributor.
    void distSaveAsSSButton_Action(window1types::BevelButton* control);
    void DistRemoveButton_Action(window1types::BevelButton* control);
    void DistAddButton_Action(window1types::BevelButton* control);
    // Permissions.
    void bpNsetButton_Action(window1types::BevelButton* control);
    void bpRSetButton_Action(window1types::BevelButton* control);
    void bpSaveAsSSButton_Action(window1types::BevelButton* control);
    // Distributor.
    void copydelete_Action(window1types::RadioButton* control);
    void SourceWell_DropObject(window1types::ImageWell* control, const QMimeData* item, int action);
    void SourceWell_Open(window1types::ImageWell* control);
    void SelectSourceButton_Action(window1types::BevelButton* control);
    void ShowSourceButton_Action(window1types::BevelButton* control);
    void SourceCanvas_Paint(window1types::Canvas* control, G& g, const QList<QRect>& areas);
    void DestinationWell_Open(window1types::ImageWell* control);
    void DestinationWell_DropObject(window1types::ImageWell* control, const QMimeData* item, int action);
    void ShowDestinationButton_Action(window1types::BevelButton* control);
    void SelectDestinationButton_Action(window1types::BevelButton* control);
    void DestinationCanvas_Paint(window1types::Canvas* control, G& g, const QList<QRect>& areas);
    void PopupMenu1_Change(window1types::PopupMenu* control);
    void within_Action(window1types::RadioButton* control);
    void subfolderbox_TextChange(window1types::TextField* control);
    void DistStartButton_Action(window1types::PushButton* control);
    void DistStartButton_Open(window1types::PushButton* control);
    void cpArgsField_TextChange(window1types::TextField* control);
    void cpPopup_Change(window1types::PopupMenu* control);
    void DistListbox_Change(window1types::Listbox* control);
    bool DistListbox_CellBackgroundPaint(window1types::Listbox* control, G& g, int row, int column);
    bool DistListbox_CellTextPaint(window1types::Listbox* control, G& g, int row, int column, int x, int y);
    void DistListbox_CellTextChange(window1types::Listbox* control, int row, int column);
    void DistListbox_Open(window1types::Listbox* control);
    bool DistListbox_DragReorderRows(window1types::Listbox* control, int newPosition, int parentRow);
    void DistListbox_DropObject(window1types::Listbox* control, const QMimeData* item, int action);
    bool DistListbox_KeyDown(window1types::Listbox* control, const QString& key);
    // Mover.
    void Smatchmenu_Open(window1types::PopupMenu* control);
    void choosebutton_Action(window1types::PushButton* control);
    void MigrateButton_Action(window1types::PushButton* control);
    void Dmatchmenu_Open(window1types::PopupMenu* control);
    void Dchoosebutton_Action(window1types::PushButton* control);
    void CMMenu_Open(window1types::PopupMenu* control);
    void SaveReportButton_Action(window1types::PushButton* control);
    // Permissions.
    void bpRuserBox_TextChange(window1types::TextField* control);
    void bpRipbox_TextChange(window1types::TextField* control);
    void bpPSetList_Open(window1types::Listbox* control);
    void bpPSetList_Change(window1types::Listbox* control);
    bool bpPSetList_CellBackgroundPaint(window1types::Listbox* control, G& g, int row, int column);
    bool bpPSetList_DragReorderRows(window1types::Listbox* control, int newPosition, int parentRow);
    void bpPSetList_CellTextChange(window1types::Listbox* control, int row, int column);
    void bpOwnerField_TextChange(window1types::TextField* control);
    void bpGroupField_TextChange(window1types::TextField* control);
    void bpSetAllButton_Action(window1types::PushButton* control);
    void bpOwnerMenu_Change(window1types::PopupMenu* control);
    void bpGroupMenu_Change(window1types::PopupMenu* control);
    void bpPrivMenu_Change(window1types::PopupMenu* control);
    void bpROCheckBox_Action(window1types::CheckBox* control);
    void bpRPCheckBox_Action(window1types::CheckBox* control);
    void bpResultField_TextChange(window1types::TextArea* control);
    bool bpPermissionSetList_CellBackgroundPaint(window1types::Listbox* control, G& g, int row, int column);
    void bpPermissionSetList_Open(window1types::Listbox* control);
    void bpPermissionSetList_Change(window1types::Listbox* control);
    bool bpPermissionSetList_DragReorderRows(window1types::Listbox* control, int newPosition, int parentRow);
    void bpPermissionSetList_CellTextChange(window1types::Listbox* control, int row, int column);
    void bpNewButton_Action(window1types::BevelButton* control);
    void bpDeleteButton_Action(window1types::BevelButton* control);
    void bpChownArgField_TextChange(window1types::TextField* control);
    void bpbasepathbutton_Action(window1types::BevelButton* control);
    // Archiver.
    void zipDestinationWell_Open(window1types::ImageWell* control);
    void zipDestinationWell_DropObject(window1types::ImageWell* control, const QMimeData* item, int action);
    void zipShowDestinationButton_Action(window1types::BevelButton* control);
    void zipSelectDestinationButton_Action(window1types::BevelButton* control);
    void zipDestinationCanvas_Paint(window1types::Canvas* control, G& g, const QList<QRect>& areas);
    void zipStartButton_Action(window1types::PushButton* control);
    void zipStartButton_Open(window1types::PushButton* control);
    bool zipListbox_CellBackgroundPaint(window1types::Listbox* control, G& g, int row, int column);
    void zipListbox_Open(window1types::Listbox* control);
    void zipListbox_DropObject(window1types::Listbox* control, const QMimeData* item, int action);
    bool zipListbox_CompareRows(window1types::Listbox* control, int row1, int row2, int column, int& result);
    void zipListbox_CellAction(window1types::Listbox* control, int row, int column);
    void zipSelectLabelMenu_Change(window1types::PopupMenu* control);
    void zipChooseSourceFolder_Action(window1types::BevelButton* control);
    void zipLogTextArea_Open(window1types::TextArea* control);
    void zipSelectMenu_Change(window1types::PopupMenu* control);
    // Permissions.
    void bpChmodArgField_TextChange(window1types::TextArea* control);
    void ACLArgsButton_Action(window1types::BevelButton* control);
    // Accounts: the account table and the formulas.
    void Grid1_Change(window1types::GridBox* control);
    bool Grid1_CellBackgroundPaint(window1types::GridBox* control, G& g, int row, int column);
    void Grid1_CellTextChange(window1types::GridBox* control, int row, int column);
    bool Grid1_CompareRows(window1types::GridBox* control, int row1, int row2, int column, int& result);
    void CreateButton_Action(window1types::PushButton* control);
    void previewbutton_Action(window1types::PushButton* control);
    void SetupButton_Action(window1types::PushButton* control);
    void ExportSelPopup_Open(window1types::PopupMenu* control);
    void ExportSelPopup_Change(window1types::PopupMenu* control);
    void InternalDupCheckBox_Open(window1types::CheckBox* control);
    void InternalDupCheckBox_Action(window1types::CheckBox* control);
    void constructionfield_TextChange(window1types::TextField* control);
    void ucmenu_Open(window1types::PopupMenu* control);
    void ucmenu_Change(window1types::PopupMenu* control);
    void ucmenu3_Change(window1types::PopupMenu* control);
    void ucmenu3_Open(window1types::PopupMenu* control);
    void ucmenu2_Open(window1types::PopupMenu* control);
    void ucmenu2_Change(window1types::PopupMenu* control);
    void OverwriteUsernameBox_Action(window1types::CheckBox* control);
    void RemoveHyphenBox_Action(window1types::CheckBox* control);
    void StripAccentsBox_Action(window1types::CheckBox* control);
    void CaseMenu_Change(window1types::PopupMenu* control);
    void fdbox_Change(window1types::PopupMenu* control);
    void constructionfields_TextChange(window1types::TextField* control);
    void ucmenus2_Change(window1types::PopupMenu* control);
    void ucmenus3_Change(window1types::PopupMenu* control);
    void ucmenus_Change(window1types::PopupMenu* control);
    bool PresetNamefield_KeyDown(window1types::TextField* control, const QString& key);
    void PresetNamefield_TextChange(window1types::TextField* control);
    void PresetNamefield_LostFocus(window1types::TextField* control);
    void removebutton_Action(window1types::BevelButton* control);
    void Addbutton_Action(window1types::BevelButton* control);
    void typemenu_Change(window1types::PopupMenu* control);
    void LCBox_Action(window1types::CheckBox* control);
    void oipbox_Action(window1types::CheckBox* control);
    void PasswordFromMenu_Change(window1types::PopupMenu* control);
    void pwconstructionfield_TextChange(window1types::TextField* control);
    void pwconstructionfield_LostFocus(window1types::TextField* control);
    void MasterKeyConfirmField_TextChange(window1types::TextField* control);
    void MasterKeyField_TextChange(window1types::TextField* control);
    void ResultField_LostFocus(window1types::TextArea* control);
    void ResultField_GotFocus(window1types::TextArea* control);
    void GenerateButton_Action(window1types::PushButton* control);
    void OverwriteShortnameBox_Action(window1types::CheckBox* control);
    void RemoveHyphenBoxS_Action(window1types::CheckBox* control);
    void StripAccentsBoxS_Action(window1types::CheckBox* control);
    void LowerCaseBox_Action(window1types::CheckBox* control);
    void RemoveRowButton_Action(window1types::PushButton* control);
    void ExportToServerButton_Action(window1types::PushButton* control);
    void NIDupPopup_Change(window1types::PopupMenu* control);
    bool PreVWindowListBox_CellBackgroundPaint(window1types::GridBox* control, G& g, int row, int column);
    bool PreVWindowListBox_CompareRows(window1types::GridBox* control, int row1, int row2, int column, int& result);
    // Accounts: the formula fields' shared steps (composed formula, stored formula and samples, saved preset).
    void UnamePresetMenuChange();
    void UpdateUNFormat();
    void SnamePresetMenuChange();
    void UpdateSNFormat();
    void UpdatePresetArray();
    // Distributor.
    void DistSetOwnerCheckbox_Action(window1types::CheckBox* control);
    // Mover.
    void MoverFolderExclusions_Action(window1types::PushButton* control);
    // Application shell.
    void Toolbar11_Action(window1types::Toolbar1* control, QAction* item);
    void Toolbar11_Open(window1types::Toolbar1* control);
    // Permissions.
    void bpTimer1_Action(window1types::Timer* control);
    void bpsh_DataAvailable(window1types::Shell* control);
    // Application shell.
    void ATimer_Action(window1types::Timer* control);
    // Archiver.
    void zipTimer_Action(window1types::Timer* control);

protected:
    void Event_Open() override;
    bool Event_CancelClose(bool appQuitting) override;
    void Event_Close() override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
};
