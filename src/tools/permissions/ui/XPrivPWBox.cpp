#include "tools/permissions/ui/XPrivPWBox.h"

#include "kit/ui/Dialogs.h"

XPrivPWBox::XPrivPWBox()
{
    setObjectName(QStringLiteral("XPrivPWBox"));
}

XPrivPWBox& XPrivPWBox::instance()
{
    return kit::ImplicitInstance<XPrivPWBox>::fresh();
}

XPrivPWBox* XPrivPWBox::existing()
{
    return kit::ImplicitInstance<XPrivPWBox>::open();
}

void XPrivPWBox::ask(QWidget* parent, const QString& label, QString& answer)
{
    XPrivPWBox& sheet = instance();
    sheet.m_answer = &answer;
    sheet.StaticText1()->setText(label);
    // A sheet closed some other way than by its buttons (the window's close box) answers as Cancel does.
    answer.clear();
    kit::dialogs::showModal(&sheet, parent);
}

void XPrivPWBox::PushButton1_Action()
{
    // Exactly as typed: blanks at either end belong to the password.
    QString typed;
    if (!typedAnswer(typed))
        return;
    if (m_answer)
        *m_answer = typed;
    typed.fill(QChar(0));
    close();
}

void XPrivPWBox::PushButton2_Action()
{
    if (m_answer)
        m_answer->clear();
    close();
}
