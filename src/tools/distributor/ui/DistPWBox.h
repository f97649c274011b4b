#pragma once

#include "kit/ui/PasswordSheet.h"
#include "tools/distributor/DistPane.h"

// The "Password" sheet on which the user types the administrator's password for a distribution's sudo. It never
// talks to the shell: OK stores the text exactly as typed in the pw of job whichDist of the job list, Cancel the
// empty text, and either closes the sheet; the run that showed it then sends pw. The password lives in memory only.
class DistPWBox : public kit::PasswordSheet
{
    Q_OBJECT
public:
    DistPWBox();
    ~DistPWBox() override;

    // The open sheet, or a new one with an empty field and whichDist 0.
    static DistPWBox& instance();
    static DistPWBox* existing();

    // The job that asks, by its index in jobs; the caller sets both before showing the sheet.
    int whichDist = 0;
    distributortool::Jobs* jobs = nullptr;

    void PushButton1_Action() override;
    void PushButton2_Action() override;

protected:
    void Layout() override;
    void Event_Close() override;

private:
    // Stores the answer in the asking job and closes the sheet; the field keeps no copy.
    void answer(const QString& password);
};
