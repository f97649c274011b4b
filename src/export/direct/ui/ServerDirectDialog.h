#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

// The sheet that asks where a direct send goes: the directory node, the administrator's name and password, and
// what the import tool does with records that exist already. It keeps nothing of its own: it opens on the
// direct-send settings (ServerDirect), and OK writes them back; Cancel, or closing it any other way, only records
// that nothing is to be sent.
class ServerDirectDialog : public kit::Window
{
    Q_OBJECT
public:
    ServerDirectDialog();

    // The one sheet, made afresh after each closing.
    static ServerDirectDialog& instance();
    static ServerDirectDialog* existing();
    // Shows the sheet over the main window and returns when it has closed.
    void ShowModalWithin(QWidget* parent);

    kit::Label* Label1() const { return control<kit::Label>(QStringLiteral("Label1")); }
    kit::PopupMenu* PopupMenu1() const { return control<kit::PopupMenu>(QStringLiteral("PopupMenu1")); }
    kit::TextField* DirectoryNodePathField() const
    {
        return control<kit::TextField>(QStringLiteral("DirectoryNodePathField"));
    }
    kit::Label* Label2() const { return control<kit::Label>(QStringLiteral("Label2")); }
    kit::TextField* DirectoryUsernameField() const
    {
        return control<kit::TextField>(QStringLiteral("DirectoryUsernameField"));
    }
    kit::Label* Label3() const { return control<kit::Label>(QStringLiteral("Label3")); }
    kit::TextField* PasswordField() const { return control<kit::TextField>(QStringLiteral("PasswordField")); }
    kit::Label* Label4() const { return control<kit::Label>(QStringLiteral("Label4")); }
    kit::PopupMenu* DuplicateHandlingMenu() const
    {
        return control<kit::PopupMenu>(QStringLiteral("DuplicateHandlingMenu"));
    }
    kit::PushButton* CancelButton() const { return control<kit::PushButton>(QStringLiteral("CancelButton")); }
    kit::PushButton* OKButton() const { return control<kit::PushButton>(QStringLiteral("OKButton")); }

    void PopupMenu1_Change();
    void OKButton_Action();
    void CancelButton_Action();

protected:
    void Layout() override;
    void CreateControls() override;
    void Event_Open() override;
    void Event_Close() override;

private:
    bool m_answered = false;
};
