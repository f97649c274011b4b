#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/ControlTable.h"
#include "kit/ui/Window.h"

namespace kit {

// The "Password" sheet the folder tools ask an administrator's password on: a label, a masked field, OK and
// Cancel. What OK and Cancel do with the text is the asking sheet's own (PushButton1_Action, PushButton2_Action).
class PasswordSheet : public kit::Window
{
    Q_OBJECT
public:
#define KAV_PASSWORDSHEET_CONTROLS(X)                                                                                  \
    X(StaticText1, kit::Label)                                                                                         \
    X(EditField1, kit::TextField)                                                                                      \
    X(PushButton1, kit::PushButton)                                                                                    \
    X(PushButton2, kit::PushButton)
    KAV_WINDOW_CONTROLS(KAV_PASSWORDSHEET_CONTROLS)
#undef KAV_PASSWORDSHEET_CONTROLS

    virtual void PushButton1_Action() = 0;
    virtual void PushButton2_Action() = 0;

protected:
    void Layout() override;
    void CreateControls() override;
    // The typed text as OK takes it (a tab or any other character a terminal line takes as it is), or, when it holds
    // a line end or a NUL, a message saying which and false: the sheet stays open and nothing of the text is given on.
    bool typedAnswer(QString& answer);
};

} // namespace kit
