#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

// What the entries of the pupil and folder exports need of the program around them: the progress sheet, the event
// loop, the name formulation, the duplicate checks (which live with the window's Duplicates tab), the folder
// dialog, the preview list and the append report. The Accounts pane fills one for each run; a test fills it with
// recording fakes and staged answers.
namespace exportpupils {

struct ExportLink
{
    // Shows the progress sheet over the main window; opening it clears Module1::cncld.
    std::function<void()> showProgressSheet;
    // Lets the pending events be handled once (Module1::PumpEvents when not set).
    std::function<void()> doEvents;
    // Module1::Concatenation and Module1::ConcatenationShort when not set: false means Stop was pressed and the
    // sheet is closing.
    std::function<bool()> concatenation;
    std::function<bool()> concatenationShort;
    // Module1::DupCheck, Module1::DupCheckShort and Module1::DupNetInfo: true means the export must stop. A check
    // that is not set does not run.
    std::function<bool()> dupCheck;
    std::function<bool()> dupCheckShort;
    std::function<bool()> dupNetInfo;
    // The select-folder dialog, shown modally with a prompt and a title (both empty for the folders export); the
    // POSIX path of the chosen folder, empty when it was cancelled. Not set: cancelled.
    std::function<QString(const QString& prompt, const QString& title)> chooseFolder;
    // Empties Window1.PreVWindowListBox and gives it one column per heading, the headings and the rows; column
    // widths stay as they are.
    std::function<void(const QStringList& headings, std::vector<QStringList> rows)> fillPreview;
    // Module1::DoAppendReport: the append report into the Duplicates tab's report field.
    std::function<void()> doAppendReport;
};

// The steps the entries share.
namespace entry {

// Shows the sheet and sets its bar's maximum to 0.
void openSheet(const ExportLink& link);
// A step's text on the sheet, with a redraw request; with pump, one turn of the event loop so that the sheet's
// timer can show it.
void post(const ExportLink& link, const QString& text, bool pump);
bool concatenation(const ExportLink& link);
bool concatenationShort(const ExportLink& link);
// Whether a check asks the export to stop (false for a check the link does not have).
bool stops(const std::function<bool()>& check);
// Sets rows 1 to Module1::numofusers of a duplicate-number array to 0.
void resetNumbers(QList<int>& numbers);
// The chosen folder into Module1::fim (none when the dialog was cancelled).
void chooseTarget(const ExportLink& link, const QString& prompt, const QString& title);
// Says that a preview stopped on an unexpected error, so that a short list is not taken for the whole.
void previewFailed(const std::exception& error);

} // namespace entry

} // namespace exportpupils
