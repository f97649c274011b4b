#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "app/Window1.h"

// The window side of the duplicate checks: their options come from the "Duplicates" tab of the Accounts pane, and
// their reports go to the tab's text area. Each value is read from the control at the moment the check asks.
namespace Duplicates {

Options windowOptions()
{
    Options o;
    o.checkInternally = [] {
        Window1* w = Window1::existing();
        return w ? w->InternalDupCheckBox()->value() : true;
    };
    o.appendNumbers = [] {
        Window1* w = Window1::existing();
        return w ? w->DupNumberBox()->value() : Module1::DupNumberBox.value;
    };
    o.moreOrderly = [] {
        Window1* w = Window1::existing();
        return w ? w->MoreOrderlyCheckbox()->value() : false;
    };
    o.node = [] {
        Window1* w = Window1::existing();
        return w ? qBound(0, w->NIDupPopup()->listIndex(), 2) : 0;
    };
    o.showReport = [](const QString& report) {
        if (Window1* w = Window1::existing()) {
            w->TabPanel1()->setValue(2);
            w->AppendReportField()->setText(report);
        }
    };
    o.showAppendLog = [](const QString& log) {
        if (Window1* w = Window1::existing())
            w->AppendReportField()->setText(log);
    };
    return o;
}

} // namespace Duplicates

namespace Module1 {

bool DupCheck(bool)
{
    return Duplicates::checkUserNames(Duplicates::windowOptions());
}

bool DupCheckShort()
{
    return Duplicates::checkShortNames(Duplicates::windowOptions());
}

void DoAppendReport()
{
    Duplicates::windowOptions().showAppendLog(appendreport);
}

} // namespace Module1
