#pragma once

#include "export/text/DirectoryHeader.h"
#include "export/text/ExportPresetFile.h"
#include "export/text/TextPreview.h"
#include "kit/FolderItem.h"

#include <QChar>
#include <QString>
#include <QStringList>

#include <functional>

// The "Custom Text Export Setup" window as logic: the state of its controls and its handlers, under the handler
// names of the window. The window shows this state and passes each control event on; it keeps nothing of its own.
// The handlers move values between the controls and the settings globals (Module1::sor, ctheading, TextDelim,
// DelimitedTextLineEnding, DelimitedTextHeader, UIDStart), rebuild the directory-import header, and save the set-up
// into the chosen export preset after every change.
namespace textexport {

// What the set-up needs of the rest of the program.
struct SetupLink
{
    // Module1::ResetCreatePreviewButtons: the main window's export buttons follow the stored columns.
    std::function<void()> resetCreatePreviewButtons;
    // Module1::RevealinFinder: shows a folder in the file manager.
    std::function<void(const QString& path)> revealInFinder;
};

class TextSetupModel
{
public:
    explicit TextSetupModel(SetupLink link = {});

    // ---- The controls ---------------------------------------------------------------------------------------
    QStringList columns; // "Export Fields:" (DDelimiterBox), in column order
    int columnSelection = -1;
    QStringList attributes; // "OS X Server Fields:" (XDelimiterBox), in header order
    int attributeSelection = -1;
    QString header;            // HeaderField
    bool autoConstruct = true; // "Auto-construct"
    FieldDelimiter delimiter = FieldDelimiter::None;
    LineEnding lineEnding = LineEnding::None;
    QString firstUserIdText = QStringLiteral("1025"); // UIDStartField
    QStringList presetMenu{QStringLiteral("None")};
    int presetIndex = 0;
    bool previewEnabled = false; // "Preview…"
    bool okEnabled = true;       // "OK"
    bool editEnabled = false;    // "Edit…"
    bool closed = false;

    // While set (the window opening, a preset loading) nothing is saved into the preset.
    bool changingSet = false;
    // Set by "Show Folder"; the next activation lists the presets again.
    bool folderwasopened = false;
    // Set when the last preset load gave the first user ID: the field then shows it with its whole text selected.
    bool firstUserIdLoaded = false;

    QString selectedColumnText() const;
    QString presetText() const;

    // ---- The window -----------------------------------------------------------------------------------------
    // Fills the controls from the settings (after PresetMenu_Open).
    void Event_Open();
    void Event_Activate();
    // "OK": stores the columns, the headings, the first user ID and the header, and closes. The first user ID is
    // refused with an alert (and the window stays open) when a column exports user IDs and it lies outside 100 to
    // 2,147,483,647.
    bool OKButton_Action();
    void CancelButton_Action();

    // ---- Delimiter, line ending, first user ID, header --------------------------------------------------------
    // A radio ticked by a click or from code (tabRadio_Action ... SemicolonRadio_Action, CRRadio_Action ...
    // BothRadio_Action): stores its value, then rebuilds the header.
    void tickDelimiter(FieldDelimiter d);
    void tickLineEnding(LineEnding e);
    // Whether a typed key is refused: everything but the digits and the control keys 8, 13, 7 and 27.
    static bool UIDStartField_KeyDown(QChar key);
    void UIDStartField_TextChange(const QString& text);
    void HeaderField_TextChange(const QString& text);

    // ---- Column list --------------------------------------------------------------------------------------------
    void SDelimiterBox_DoubleClick(const QString& selectedTag);
    void DDelimiterBox_DropObject(const QString& text);
    void DDelimiterBox_Change(int selection);
    // Backspace removes the selected column; never consumes the key.
    bool DDelimiterBox_KeyDown(QChar key);
    // A row dragged to another place within the list.
    void DDelimiterBox_Reorder(int from, int to);
    // The export field editor ("Edit…", a double-click on a column): the text it opens with, and its OK.
    QString EditContainer_OpenText() const;
    void EditContainer_OK(const QString& fieldText);

    // ---- Directory-import header --------------------------------------------------------------------------------
    void XDelimiterBox_DropObject(const QString& text);
    bool XDelimiterBox_KeyDown(QChar key);
    void XDelimiterBox_Reorder(int from, int to);
    void XSDelimiterBox_DoubleClick(const QString& selectedName);
    void AutoConstructBox_Action(bool ticked);
    void MatchButton_Action();
    // With "Auto-construct" ticked, the header becomes the one the attribute rows and radios give; then saves.
    void BuildHeader();
    void ListFromHeader(const QString& headerText);

    // ---- Presets ------------------------------------------------------------------------------------------------
    void PresetMenu_Open();
    // The preset of menu row index chosen: its set-up is loaded into the controls (nothing for "None").
    void PresetMenu_Change(int index);
    // "Show Folder".
    void PushButton1_Action();
    // Writes the set-up into the chosen preset's file; nothing while changingSet or for "None".
    void SaveCurrentSet();
    // A preset as it was read into the controls, line by line: the lines a failed read never reached change
    // nothing.
    void takePreset(const ExportPreset& preset);

    // ---- "Preview…" ---------------------------------------------------------------------------------------------
    // Formulates the names (Module1::Concatenation and ConcatenationShort) and returns the sample of the current
    // columns.
    SampleTable SampleExportButton_Action();

    // The export preset folder, "Export Presets" (made when missing).
    static kit::FolderItem presetFolder();

private:
    void enableForColumns(bool enabled);

    SetupLink m_link;
};

} // namespace textexport
