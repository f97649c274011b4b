#pragma once

#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

// The sheet that begins every import: which kind of source to read and which text encoding a text source is in.
// Its answers go to Module1::ich (0 cancelled, 1 file, 3 user folders, 4 group folders, 6 directory node users) and
// Module1::importfileencoding ("UTF-8", "MacRoman", "WindowsANSI"); only the encoding is carried to the next sheet.
class ImportChoices : public kit::Window
{
    Q_OBJECT
public:
    ImportChoices();

    // The one sheet, created on first reference and gone once closed.
    static ImportChoices& instance();
    static ImportChoices* existing();

#define KAV_IMPORTCHOICES_CONTROLS(X)                                                                                  \
    X(TextButton, kit::RadioButton)                                                                                    \
    X(FolderButton, kit::RadioButton)                                                                                  \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(CheckBox1, kit::CheckBox)                                                                                        \
    X(StaticText1, kit::Label)                                                                                         \
    X(EncodingMenu, kit::PopupMenu)                                                                                    \
    X(NetworkButton, kit::RadioButton)
    KAV_WINDOW_CONTROLS(KAV_IMPORTCHOICES_CONTROLS)
#undef KAV_IMPORTCHOICES_CONTROLS

    void TextButton_Action();
    void FolderButton_Action();
    void PushButton1_Action();
    void CancelButton_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    bool m_answered = false;
    bool m_closed = false;
};
