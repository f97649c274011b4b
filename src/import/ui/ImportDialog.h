#pragma once

#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

#include <QScrollBar>

#include <functional>

class ImportDialog;

// What the import window leaves to the parts that come with the presets, the header matching and the field
// inspector. Each is empty until its part installs it; an empty one does nothing.
struct ImportDialogExtensions
{
    // Writes the window's settings to the selected preset. Called by SaveCurrentSet only while a preset other than
    // "None" is selected and no preset is being loaded.
    std::function<void(ImportDialog&)> writePreset;
    // Fills the preset menu when the window opens, and loads the preset chosen in it.
    std::function<void(ImportDialog&)> fillPresetMenu;
    std::function<void(ImportDialog&)> presetChosen;
    // "New..." beside the preset menu.
    std::function<void(ImportDialog&)> newPreset;
    // "Match importing fields to header".
    std::function<void(ImportDialog&)> matchHeader;
    // The inspector toggle, the viewer's selection (-1 when none) and the window's moves, and the inspector's end
    // when the window closes.
    std::function<void(ImportDialog&)> inspectorToggled;
    std::function<void(ImportDialog&, int row)> fieldSelected;
    std::function<void(ImportDialog&)> dockInspector;
    std::function<void(ImportDialog&)> closeInspector;
    // Shows a folder in the file manager; by default the desktop opens it.
    std::function<void(const QString& path)> revealFolder;
};
ImportDialogExtensions& importDialogExtensions();

// The import window: the administrator gives every column of a delimited source one attribute heading (or
// "<ignore>"), picks the delimiter and whether the first line is a header, looks through the rows, and starts the
// table build with "Import". It is modal to the program but does not hold up the code that opened it.
class ImportDialog : public kit::Window
{
    Q_OBJECT
public:
    ImportDialog();

    // The one window, created and shown on first reference and gone once closed (existing() is then null, also
    // while the deletion of the closed window is still pending).
    static ImportDialog& instance();
    static ImportDialog* existing();

    // Control accessors, in creation order.
#define KAV_IMPORTDIALOG_CONTROLS(X)                                                                                   \
    X(SDelimiterBox, kit::Listbox)                                                                                     \
    X(DDelimiterBox, kit::Listbox)                                                                                     \
    X(StaticText1, kit::Label)                                                                                         \
    X(StaticText3, kit::Label)                                                                                         \
    X(StaticText4, kit::Label)                                                                                         \
    X(CommaRadio, kit::RadioButton)                                                                                    \
    X(TabRadio, kit::RadioButton)                                                                                      \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(OKButton, kit::PushButton)                                                                                       \
    X(ColonRadio, kit::RadioButton)                                                                                    \
    X(StaticText2, kit::Label)                                                                                         \
    X(StaticText5, kit::Label)                                                                                         \
    X(PresetMenu, kit::PopupMenu)                                                                                      \
    X(NsetButton, kit::PushButton)                                                                                     \
    X(IgnoreCheckbox, kit::CheckBox)                                                                                   \
    X(Separator1, kit::Separator)                                                                                      \
    X(StaticText6, kit::Label)                                                                                         \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(FieldDataListBox, kit::Listbox)                                                                                  \
    X(StaticText7, kit::Label)                                                                                         \
    X(RowCountLabel, kit::Label)                                                                                       \
    X(DataRowsScroll, QScrollBar)                                                                                      \
    X(InspectorButton, kit::BevelButton)                                                                               \
    X(MatchButton, kit::BevelButton)                                                                                   \
    X(SemiColonRadio, kit::RadioButton)
    KAV_WINDOW_CONTROLS(KAV_IMPORTDIALOG_CONTROLS)
#undef KAV_IMPORTDIALOG_CONTROLS

    // Properties.
    bool OKPressed = false;
    bool InspectorOpen = false;
    bool changingSet = false;

    // Control event handlers.
    void SDelimiterBox_DoubleClick();
    void DDelimiterBox_DropObject(const QMimeData* item, int action);
    bool DDelimiterBox_KeyDown(const QString& key);
    bool ListCellBackgroundPaint(kit::Listbox* list, kit::Graphics& g, int row, int column);
    void DelimiterRadio_Open(kit::RadioButton* button, bool leaveAloneWhenOther);
    void DelimiterRadio_Action(kit::RadioButton* button);
    void CancelButton_Action();
    void OKButton_Action();
    void PresetMenu_Change();
    void NsetButton_Action();
    void IgnoreCheckbox_Action();
    void IgnoreCheckbox_Open();
    void PushButton1_Action();
    void FieldDataListBox_Change();
    void DataRowsScroll_ValueChanged();
    void InspectorButton_Action();
    void MatchButton_Action();

    // The window's own events.
    void Event_Activate();
    void Event_Moved();
    void Event_Resized();

    // Methods.
    void SaveCurrentSet();
    void RedoSor();
    void AddItem(const QString& name);
    void RemoveItem(int row);
    void UpdateDataFields();

    // The rows of the importing list, first row first.
    QStringList importingFields() const;
    // Sets a delimiter radio button or the header check box from code; as for a click, its Action handler runs.
    void chooseDelimiter(kit::RadioButton* button);
    void chooseIgnoreFirstLine(bool ignore);
    // The delimiter character of a radio button.
    static QString delimiterOf(const QString& radioName);
    // Fills the preset menu with "None" and the name of every item of the folder not beginning with ".", in the
    // folder's order, selects "None" and runs the menu's Change handler once.
    void rebuildPresetMenu(const QString& folderPath);

protected:
    bool folderwasopened = false;

    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;
    void changeEvent(QEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    bool m_updatingViewer = false;
    bool m_closed = false;
};
