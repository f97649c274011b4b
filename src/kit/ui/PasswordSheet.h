#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

namespace kit {

// The "Password" sheet the folder tools ask an administrator's password on: a label, a masked field, OK and
// Cancel. What OK and Cancel do with the text is the asking sheet's own (PushButton1_Action, PushButton2_Action).
class PasswordSheet : public kit::Window
{
    Q_OBJECT
public:
    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::TextField* EditField1() const { return control<kit::TextField>(QStringLiteral("EditField1")); }
    kit::PushButton* PushButton1() const { return control<kit::PushButton>(QStringLiteral("PushButton1")); }
    kit::PushButton* PushButton2() const { return control<kit::PushButton>(QStringLiteral("PushButton2")); }

    virtual void PushButton1_Action() = 0;
    virtual void PushButton2_Action() = 0;

protected:
    void Layout() override;
    void CreateControls() override;
};

} // namespace kit
