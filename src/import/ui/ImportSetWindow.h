#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

#include <functional>

// What the preset-name sheet needs of a window that keeps presets: its preset pop-up, which takes the new name as
// its last row, and its save operation, which writes the current settings under the pop-up's selected text.
struct PresetSheetCaller
{
    std::function<kit::PopupMenu*()> presetMenu;
    std::function<void()> saveCurrentSet;
};

// The sheet on which a new preset of the import window or of an export set-up is named. It tells its callers
// apart by the text of its label, which each caller sets after showing it.
class ImportSetWindow : public kit::Window
{
    Q_OBJECT
public:
    ImportSetWindow();

    // The open sheet, or a new one with an empty name, OK disabled and the label "Import Preset Name:".
    static ImportSetWindow& instance();
    static ImportSetWindow* existing();

    // Registers the caller behind a preset folder kind: "Import", "Export" or "DORUR Users Setup".
    static void registerCaller(const QString& kind, PresetSheetCaller caller);

    // Shows the sheet over parent and returns at once; OK or Cancel does the rest.
    void showWithin(QWidget* parent);

#define KAV_IMPORTSETWINDOW_CONTROLS(X)                                                                                \
    X(EditField1, kit::TextField)                                                                                      \
    X(StaticText1, kit::Label)                                                                                         \
    X(OKButton, kit::PushButton)                                                                                       \
    X(CancelButton, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_IMPORTSETWINDOW_CONTROLS)
#undef KAV_IMPORTSETWINDOW_CONTROLS

    // Control event handlers.
    void EditField1_TextChange();
    void OKButton_Action();
    void CancelButton_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Close() override;

private:
    bool m_closed = false;
};
