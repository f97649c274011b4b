/*
 * Copies three Module1 settings into the window's values and back on OK, and works out where the
 * window opens.
 */
#include "export/direct/ComputerSetup.h"

#include "accounts/Module1.h"

#include <cmath>

namespace exportdirect::computersetup {

const QString& title()
{
    static const QString text = QStringLiteral("OS X Computers Export Setup");
    return text;
}

Values Event_Open()
{
    return Values{Module1::DORURExportGroups, Module1::ComputerListNaming, Module1::CommentBatch};
}

bool ComputerListExportCheckbox_Action(bool ticked)
{
    return ticked;
}

Place placeOver(int mainTop, int mainLeft, int mainWidth, int ownWidth)
{
    // Halving as double keeps the half pixel: widths 801 and 400 at left 0 give 200.5, rounded to
    // 201.
    const double left = double(mainLeft) + double(mainWidth) / 2.0 - double(ownWidth) / 2.0;
    return Place{mainTop, int(std::lround(left))};
}

void OKButton_Action(const Values& values, const std::function<void()>& resetCreatePreviewButtons)
{
    Module1::ComputerListNaming = values.groupName;
    Module1::CommentBatch = values.comment.trimmed();
    Module1::DORURExportGroups = values.exportGroups;
    // Called last, so it finds the new settings stored; an empty function is skipped.
    if (resetCreatePreviewButtons)
        resetCreatePreviewButtons();
}

} // namespace exportdirect::computersetup
