#pragma once

#include <QString>

#include <functional>

// What the computers export's set-up window (MacOSXSComputerSetup, "OS X Computers Export Setup") shows and
// stores, apart from its controls. It keeps nothing of its own: it opens on three settings and writes them back
// on OK. Two of them are shared with the users export's set-up: Module1::DORURExportGroups ("Export Groups") and
// Module1::CommentBatch (its comment field).
namespace exportdirect::computersetup {

// The window's title and the texts of its labels.
const QString& title();

// The values the window shows and edits.
struct Values
{
    bool exportGroups = false; // ComputerListExportCheckbox
    QString groupName;         // ListNameField
    QString comment;           // CommentField
    bool operator==(const Values&) const = default;
};

// Event_Open: the window's values from the settings. The group box (ListsGroupBox) is enabled exactly when the
// box is ticked (ComputerListExportCheckbox_Action).
Values Event_Open();
bool ComputerListExportCheckbox_Action(bool ticked);

// Where the window opens: its top at the main window's top, centred on the main window (rounded to the nearest
// pixel).
struct Place
{
    int top = 0;
    int left = 0;
};
Place placeOver(int mainTop, int mainLeft, int mainWidth, int ownWidth);

// OKButton_Action: the group name as typed (also with the box unticked), the comment without white space at either
// end, the box's tick; then the Export tab's buttons are set again (Module1::ResetCreatePreviewButtons, which
// the window hands in).
void OKButton_Action(const Values& values, const std::function<void()>& resetCreatePreviewButtons);

} // namespace exportdirect::computersetup
