#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <exception>
#include <functional>
#include <vector>

// What the entries of the pupil and folder exports need of the window beyond what the users export already set up:
// the folder dialog and the preview list. The progress sheet (exportcommon::showProgressSheet), the event pump
// (Module1::PumpEvents), the formulation and the duplicate checks (exportcommon::preparationSteps) and the append
// report (Module1::DoAppendReport) are the ones every export shares. The Accounts pane fills a link for each run;
// a test fills it with staged answers.
namespace exportpupils {

struct ExportLink
{
    // The select-folder dialog, shown modally with a prompt and a title (both empty for the folders export); the
    // POSIX path of the chosen folder, empty when it was cancelled. Not set: cancelled.
    std::function<QString(const QString& prompt, const QString& title)> chooseFolder;
    // Empties Window1.PreVWindowListBox and gives it one column per heading, the headings and the rows; column
    // widths stay as they are.
    std::function<void(const QStringList& headings, std::vector<QStringList> rows)> fillPreview;
};

// The steps the entries share.
namespace entry {

// Shows the sheet and sets its bar's maximum to 0.
void openSheet();
// A step's text on the sheet with a redraw request, without a turn of the event loop (the folders export leaves
// that to the steps that follow).
void show(const QString& text);
// The steps of exportcommon::preparationSteps(): formulation (false: Stop was pressed) and checks (true: stop).
bool concatenation();
bool concatenationShort();
bool dupCheckStops();
bool dupCheckShortStops();
bool dupNetInfoStops();
// Sets rows 1 to Module1::numofusers of a duplicate-number array to 0.
void resetNumbers(QList<int>& numbers);
// The chosen folder into Module1::fim (none when the dialog was cancelled).
void chooseTarget(const ExportLink& link, const QString& prompt, const QString& title);
// Fills the preview list, when the link has one.
void fillPreview(const ExportLink& link, const QStringList& headings, std::vector<QStringList> rows);
// Says that a preview stopped on an unexpected error, so that a short list is not taken for the whole.
void previewFailed(const std::exception& error);

} // namespace entry

} // namespace exportpupils
