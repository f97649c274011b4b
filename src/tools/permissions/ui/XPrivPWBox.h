#pragma once

#include "kit/ui/PasswordSheet.h"

// The login sheet "Password" of a permission run: a label, a masked field, OK and Cancel. It is shown modally over
// the main window when ssh or sudo asks for a password; OK leaves the typed text in the answer the opener gave it,
// Cancel the empty text. The answer lives in memory only. Every opening is a fresh sheet.
class XPrivPWBox : public kit::PasswordSheet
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

    void PushButton1_Action() override;
    void PushButton2_Action() override;

private:
    QString* m_answer = nullptr;
};
