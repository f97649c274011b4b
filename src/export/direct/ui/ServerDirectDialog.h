#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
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

#define KAV_SERVERDIRECTDIALOG_CONTROLS(X)                                                                             \
    X(Label1, kit::Label)                                                                                              \
    X(PopupMenu1, kit::PopupMenu)                                                                                      \
    X(DirectoryNodePathField, kit::TextField)                                                                          \
    X(Label2, kit::Label)                                                                                              \
    X(DirectoryUsernameField, kit::TextField)                                                                          \
    X(Label3, kit::Label)                                                                                              \
    X(PasswordField, kit::TextField)                                                                                   \
    X(Label4, kit::Label)                                                                                              \
    X(DuplicateHandlingMenu, kit::PopupMenu)                                                                           \
    X(CancelButton, kit::PushButton)                                                                                   \
    X(OKButton, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_SERVERDIRECTDIALOG_CONTROLS)
#undef KAV_SERVERDIRECTDIALOG_CONTROLS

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
