#pragma once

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

    kit::RadioButton* TextButton() const { return control<kit::RadioButton>(QStringLiteral("TextButton")); }
    kit::RadioButton* FolderButton() const { return control<kit::RadioButton>(QStringLiteral("FolderButton")); }
    kit::PushButton* PushButton1() const { return control<kit::PushButton>(QStringLiteral("PushButton1")); }
    kit::PushButton* CancelButton() const { return control<kit::PushButton>(QStringLiteral("CancelButton")); }
    kit::CheckBox* CheckBox1() const { return control<kit::CheckBox>(QStringLiteral("CheckBox1")); }
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::PopupMenu* EncodingMenu() const { return control<kit::PopupMenu>(QStringLiteral("EncodingMenu")); }
    kit::RadioButton* NetworkButton() const { return control<kit::RadioButton>(QStringLiteral("NetworkButton")); }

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
