#include "duplicates/ui/DuplicatesTab.h"

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"

namespace dupcheck::ui {

Options tabOptions(const MainControls& w)
{
    const MainControls* c = &w;
    Options o;
    o.checkInternally = [c] { return c->InternalDupCheckBox()->value(); };
    o.appendNumbers = [c] { return c->DupNumberBox()->value(); };
    o.moreOrderly = [c] { return c->MoreOrderlyCheckbox()->value(); };
    o.node = [c] { return qBound(0, c->NIDupPopup()->listIndex(), 2); };
    o.showReport = [c](const QString& report) {
        c->TabPanel1()->setValue(2);
        c->AppendReportField()->setText(report);
    };
    o.showAppendLog = [c](const kit::LogText& log) { c->AppendReportField()->setText(log); };
    return o;
}

} // namespace dupcheck::ui
