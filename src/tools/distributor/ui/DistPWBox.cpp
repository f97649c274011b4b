/*
 * Carries the typed password, or an empty one, into the job that asked for it and then closes the
 * sheet.
 */
#include "tools/distributor/ui/DistPWBox.h"

DistPWBox::DistPWBox()
{
    setObjectName(QStringLiteral("DistPWBox"));
}

DistPWBox::~DistPWBox() = default;

DistPWBox& DistPWBox::instance()
{
    return kit::ImplicitInstance<DistPWBox>::fresh();
}

DistPWBox* DistPWBox::existing()
{
    return kit::ImplicitInstance<DistPWBox>::open();
}

void DistPWBox::Layout()
{
    kit::PasswordSheet::Layout();
    setWindowFlags(Qt::Sheet);
    setWindowModality(Qt::WindowModal);
}

void DistPWBox::Event_Close()
{
    EditField1()->clear();
}

void DistPWBox::answer(const QString& password)
{
    // With no job list set, or an index outside it, nothing is stored, but the sheet still closes.
    if (jobs && whichDist >= 0 && whichDist < jobs->size())
        jobs->at(whichDist)->pw = password;
    close();
}

void DistPWBox::PushButton1_Action()
{
    QString typed;
    if (typedAnswer(typed))
        answer(typed);
    typed.fill(QChar(0));
}

void DistPWBox::PushButton2_Action()
{
    // Cancel overwrites pw as well, so no earlier password remains as the answer.
    answer(QString());
}
