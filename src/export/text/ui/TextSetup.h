#pragma once

#include "export/text/TextSetupModel.h"
#include "export/text/ui/TextRowList.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

// The "Custom Text Export Setup" window: the columns of the custom text export, their field delimiter, line ending
// and first user ID, the header line (typed, or built from directory attribute names) and presets of all of these.
// "Setup…" shows it over the main window without waiting for it. The window keeps no state of its own: its logic
// (TextExport::TextSetupModel) holds what the controls show, each control event is passed to the handler of that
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

    TextExport::TextSetupModel& model() { return m_model; }

    // Control accessors, in creation order.
#define KAV_TEXTSETUP_CONTROL(name, cls)                                                                               \
    cls* name() const                                                                                                  \
    {                                                                                                                  \
        return control<cls>(QStringLiteral(#name));                                                                    \
    }
    KAV_TEXTSETUP_CONTROL(SDelimiterBox, TextRowList)
    KAV_TEXTSETUP_CONTROL(DDelimiterBox, TextRowList)
    KAV_TEXTSETUP_CONTROL(StaticText1, kit::Label)
    KAV_TEXTSETUP_CONTROL(StaticText3, kit::Label)
    KAV_TEXTSETUP_CONTROL(StaticText4, kit::Label)
    KAV_TEXTSETUP_CONTROL(SampleExportButton, kit::PushButton)
    KAV_TEXTSETUP_CONTROL(CancelButton, kit::PushButton)
    KAV_TEXTSETUP_CONTROL(OKButton, kit::PushButton)
    KAV_TEXTSETUP_CONTROL(StaticText2, kit::Label)
    KAV_TEXTSETUP_CONTROL(PresetMenu, kit::PopupMenu)
    KAV_TEXTSETUP_CONTROL(NsetButton, kit::PushButton)
    KAV_TEXTSETUP_CONTROL(Separator2, kit::Separator)
    KAV_TEXTSETUP_CONTROL(StaticText6, kit::Label)
    KAV_TEXTSETUP_CONTROL(PushButton1, kit::PushButton)
    KAV_TEXTSETUP_CONTROL(HeaderField, kit::TextArea)
    KAV_TEXTSETUP_CONTROL(StaticText7, kit::Label)
    KAV_TEXTSETUP_CONTROL(FieldDelmiterGroupBox, kit::GroupBox)
    KAV_TEXTSETUP_CONTROL(tabRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(CommaRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(ColonRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(SemicolonRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(LineEndingGroupBox, kit::GroupBox)
    KAV_TEXTSETUP_CONTROL(CRRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(LFRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(BothRadio, kit::RadioButton)
    KAV_TEXTSETUP_CONTROL(UIDStartField, kit::TextField)
    KAV_TEXTSETUP_CONTROL(CreateUIDLabel, kit::Label)
    KAV_TEXTSETUP_CONTROL(XDelimiterBox, TextRowList)
    KAV_TEXTSETUP_CONTROL(StaticText5, kit::Label)
    KAV_TEXTSETUP_CONTROL(XSDelimiterBox, TextRowList)
    KAV_TEXTSETUP_CONTROL(StaticText8, kit::Label)
    KAV_TEXTSETUP_CONTROL(AutoConstructBox, kit::CheckBox)
    KAV_TEXTSETUP_CONTROL(ContainerButton, kit::BevelButton)
    KAV_TEXTSETUP_CONTROL(MatchButton, kit::BevelButton)
#undef KAV_TEXTSETUP_CONTROL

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
    void tickedDelimiter(TextExport::FieldDelimiter d, bool on);
    void tickedEnding(TextExport::LineEnding e, bool on);

    TextExport::TextSetupModel m_model;
    bool m_showing = false;
};
