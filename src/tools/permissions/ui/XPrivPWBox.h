#pragma once

#include "kit/ui/Controls.h"
#include "kit/ui/Window.h"

// The login sheet "Password" of a permission run: a label, a masked field, OK and Cancel. It is shown modally over
// the main window when ssh or sudo asks for a password; OK leaves the typed text in the answer the opener gave it,
// Cancel the empty text. The answer lives in memory only. Every opening is a fresh sheet.
class XPrivPWBox : public kit::Window
{
    Q_OBJECT
public:
    XPrivPWBox();

    // The open sheet, or a new one with the label "Password:" and an empty field.
    static XPrivPWBox& instance();
    static XPrivPWBox* existing();

    // Shows the sheet over parent, the label reading label, and returns once it has closed with what it left in
    // answer.
    static void ask(QWidget* parent, const QString& label, QString& answer);

    kit::Label* StaticText1() const { return control<kit::Label>(QStringLiteral("StaticText1")); }
    kit::TextField* EditField1() const { return control<kit::TextField>(QStringLiteral("EditField1")); }
    kit::PushButton* PushButton1() const { return control<kit::PushButton>(QStringLiteral("PushButton1")); }
    kit::PushButton* PushButton2() const { return control<kit::PushButton>(QStringLiteral("PushButton2")); }

    void PushButton1_Action();
    void PushButton2_Action();

protected:
    void Layout() override;
    void CreateControls() override;

private:
    QString* m_answer = nullptr;
};
