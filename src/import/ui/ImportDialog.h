#pragma once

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
    kit::Listbox* SDelimiterBox() const { return control<kit::Listbox>(QStringLiteral("SDelimiterBox")); }
    kit::Listbox* DDelimiterBox() const { return control<kit::Listbox>(QStringLiteral("DDelimiterBox")); }
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::Label* StaticText3() const { return control<kit::Label>(QStringLiteral("StaticText3")); }
    kit::Label* StaticText4() const { return control<kit::Label>(QStringLiteral("StaticText4")); }
    kit::RadioButton* CommaRadio() const { return control<kit::RadioButton>(QStringLiteral("CommaRadio")); }
    kit::RadioButton* TabRadio() const { return control<kit::RadioButton>(QStringLiteral("TabRadio")); }
    kit::PushButton* CancelButton() const { return control<kit::PushButton>(QStringLiteral("CancelButton")); }
    kit::PushButton* OKButton() const { return control<kit::PushButton>(QStringLiteral("OKButton")); }
    kit::RadioButton* ColonRadio() const { return control<kit::RadioButton>(QStringLiteral("ColonRadio")); }
    kit::Label* StaticText2() const { return control<kit::Label>(QStringLiteral("StaticText2")); }
    kit::Label* StaticText5() const { return control<kit::Label>(QStringLiteral("StaticText5")); }
    kit::PopupMenu* PresetMenu() const { return control<kit::PopupMenu>(QStringLiteral("PresetMenu")); }
    kit::PushButton* NsetButton() const { return control<kit::PushButton>(QStringLiteral("NsetButton")); }
    kit::CheckBox* IgnoreCheckbox() const { return control<kit::CheckBox>(QStringLiteral("IgnoreCheckbox")); }
    kit::Separator* Separator1() const { return control<kit::Separator>(QStringLiteral("Separator1")); }
    kit::Label* StaticText6() const { return control<kit::Label>(QStringLiteral("StaticText6")); }
    kit::PushButton* PushButton1() const { return control<kit::PushButton>(QStringLiteral("PushButton1")); }
    kit::Listbox* FieldDataListBox() const { return control<kit::Listbox>(QStringLiteral("FieldDataListBox")); }
    kit::Label* StaticText7() const { return control<kit::Label>(QStringLiteral("StaticText7")); }
    kit::Label* RowCountLabel() const { return control<kit::Label>(QStringLiteral("RowCountLabel")); }
    QScrollBar* DataRowsScroll() const { return control<QScrollBar>(QStringLiteral("DataRowsScroll")); }
    kit::BevelButton* InspectorButton() const { return control<kit::BevelButton>(QStringLiteral("InspectorButton")); }
    kit::BevelButton* MatchButton() const { return control<kit::BevelButton>(QStringLiteral("MatchButton")); }
    kit::RadioButton* SemiColonRadio() const { return control<kit::RadioButton>(QStringLiteral("SemiColonRadio")); }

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
