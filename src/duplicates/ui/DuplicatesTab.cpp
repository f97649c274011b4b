/*
 * Ties the duplicate checks to the window through callbacks that read the tab's controls and write
 * to its text area and grid.
 */
#include "duplicates/ui/DuplicatesTab.h"

#include "app/link/MainControls.h"
#include "kit/ui/Controls.h"
#include "kit/ui/GridBox.h"

#include <QItemSelection>
#include <QItemSelectionModel>

namespace dupcheck::ui {

Options tabOptions(const MainControls& w)
{
    // The callbacks copy this pointer, not the controls, so w must outlive the returned Options.
    const MainControls* c = &w;
    Options o;
    o.checkInternally = [c] { return c->InternalDupCheckBox()->value(); };
    o.appendNumbers = [c] { return c->DupNumberBox()->value(); };
    o.moreOrderly = [c] { return c->MoreOrderlyCheckbox()->value(); };
    // An index outside 0 to 2 is clamped, so -1 gives 0.
    o.node = [c] { return qBound(0, c->NIDupPopup()->listIndex(), 2); };
    o.showReport = [c](const QString& report) {
        c->TabPanel1()->setValue(2);
        c->AppendReportField()->setText(report);
    };
    o.showAppendLog = [c](const kit::LogText& log) { c->AppendReportField()->setText(log); };
    o.markRows = [c](const QList<int>& rows) {
        kit::GridBox* grid = c->Grid1();
        grid->clearSelection();
        QItemSelection marked;
        for (const int row : rows) {
            // Table rows count from 1 and model rows from 0, so row 1 is index 0; rows outside the
            // grid are skipped.
            if (row >= 1 && row <= grid->rowCount())
                marked.select(grid->model()->index(row - 1, 0), grid->model()->index(row - 1, 0));
        }
        // Only column 0 is collected above; the Rows flag widens it to whole rows.
        grid->selectionModel()->select(marked, QItemSelectionModel::Select | QItemSelectionModel::Rows);
        if (!rows.isEmpty() && rows.first() >= 1 && rows.first() <= grid->rowCount())
            grid->scrollTo(grid->model()->index(rows.first() - 1, 0));
    };
    return o;
}

} // namespace dupcheck::ui
