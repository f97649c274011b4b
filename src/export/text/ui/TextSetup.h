#pragma once

#include "export/text/TextSetupModel.h"
#include "export/text/ui/TextRowList.h"
#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The "Custom Text Export Setup" window: the columns of the custom text export, their field delimiter, line ending
// and first user ID, the header line (typed, or built from directory attribute names) and presets of all of these.
// "Setup…" shows it over the main window without waiting for it. The window keeps no state of its own: its logic
// (textexport::TextSetupModel) holds what the controls show, each control event is passed to the handler of that
// name, and the controls then show the logic's state again.
class TextSetup : public kit::Window
{
    Q_OBJECT
public:
    TextSetup();

    // The one window, made on first use and gone once closed.
    static TextSetup& instance();
    static TextSetup* existing();
    bool isClosed() const { return m_model.closed; }
    // "Setup…" for "Custom Text:": the window over the main window, modal, and not waited for.
    static void showOverMainWindow();

    // Where the window opens over the main window: top edges aligned, centred horizontally, the fraction dropped.
    static QPoint placement(const QRect& mainWindow, int ownWidth);

    textexport::TextSetupModel& model() { return m_model; }

    // Control accessors, in creation order.
#define KAV_TEXTSETUP_CONTROLS(X)                                                                                      \
    X(SDelimiterBox, TextRowList)                                                                                      \
    X(DDelimiterBox, TextRowList)                                                                                      \
    X(StaticText1, kit::Label)                                                                                         \
    X(StaticText3, kit::Label)                                                                                         \
    X(StaticText4, kit::Label)                                                                                         \
    X(SampleExportButton, kit::PushButton)                                                                             \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(OKButton, kit::PushButton)                                                                                       \
    X(StaticText2, kit::Label)                                                                                         \
    X(PresetMenu, kit::PopupMenu)                                                                                      \
    X(NsetButton, kit::PushButton)                                                                                     \
    X(Separator2, kit::Separator)                                                                                      \
    X(StaticText6, kit::Label)                                                                                         \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(HeaderField, kit::TextArea)                                                                                      \
    X(StaticText7, kit::Label)                                                                                         \
    X(FieldDelmiterGroupBox, kit::GroupBox)                                                                            \
    X(tabRadio, kit::RadioButton)                                                                                      \
    X(CommaRadio, kit::RadioButton)                                                                                    \
    X(ColonRadio, kit::RadioButton)                                                                                    \
    X(SemicolonRadio, kit::RadioButton)                                                                                \
    X(LineEndingGroupBox, kit::GroupBox)                                                                               \
    X(CRRadio, kit::RadioButton)                                                                                       \
    X(LFRadio, kit::RadioButton)                                                                                       \
    X(BothRadio, kit::RadioButton)                                                                                     \
    X(UIDStartField, kit::TextField)                                                                                   \
    X(CreateUIDLabel, kit::Label)                                                                                      \
    X(XDelimiterBox, TextRowList)                                                                                      \
    X(StaticText5, kit::Label)                                                                                         \
    X(XSDelimiterBox, TextRowList)                                                                                     \
    X(StaticText8, kit::Label)                                                                                         \
    X(AutoConstructBox, kit::CheckBox)                                                                                 \
    X(ContainerButton, kit::BevelButton)                                                                               \
    X(MatchButton, kit::BevelButton)
    KAV_WINDOW_CONTROLS(KAV_TEXTSETUP_CONTROLS)
#undef KAV_TEXTSETUP_CONTROLS

    // The control event handlers.
    void SDelimiterBox_DoubleClick();
    void DDelimiterBox_Change();
    void DDelimiterBox_DropObject(const QString& text);
    bool DDelimiterBox_KeyDown(const QString& key);
    void DDelimiterBox_DoubleClick();
    void DDelimiterBox_Reorder(int to);
    void SampleExportButton_Action();
    void CancelButton_Action();
    void OKButton_Action();
    void PresetMenu_Change();
    void NsetButton_Action();
    void PushButton1_Action();
    void HeaderField_TextChange();
    void tabRadio_Action();
    void CommaRadio_Action();
    void ColonRadio_Action();
    void SemicolonRadio_Action();
    void CRRadio_Action();
    void LFRadio_Action();
    void BothRadio_Action();
    void UIDStartField_TextChange();
    bool UIDStartField_KeyDown(const QString& key);
    void XDelimiterBox_DropObject(const QString& text);
    bool XDelimiterBox_KeyDown(const QString& key);
    void XDelimiterBox_Reorder(int to);
    void XSDelimiterBox_DoubleClick();
    void AutoConstructBox_Action();
    void ContainerButton_Action();
    void MatchButton_Action();
    void Event_Activate();

    // Writes the set-up shown into the chosen preset (the preset-name sheet calls it for a new preset).
    void SaveCurrentSet();

    // The export field editor, opened for the selected column ("Edit…", a double-click on the column list), and its
    // OK with the field's text.
    void openFieldEditor();
    void EditContainer_OK(const QString& fieldText);
    // Puts the model's state into the controls.
    void showModel();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;
    void changeEvent(QEvent* event) override;

private:
    // Runs a handler of the logic with the controls' selections passed in first, then shows the outcome.
    template <typename Fn> void pass(Fn&& handler);
    void placeOverMainWindow();
    void tickedDelimiter(textexport::FieldDelimiter d, bool on);
    void tickedEnding(textexport::LineEnding e, bool on);

    textexport::TextSetupModel m_model;
    bool m_showing = false;
};
