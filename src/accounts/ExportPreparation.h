#pragma once

#include <QString>

#include <functional>

// What every export of the accounts, its preview and its direct send do before they write: the progress sheet, the
// formulation of user names and short names, and the three duplicate checks with the resets of the numbers they
// append. The window and the checks are reached through the steps the caller hands in.
namespace Module1 {

struct PreparationSteps
{
    // Puts the progress sheet up over the main window; a new sheet clears Module1::cncld. Nothing when empty.
    std::function<void()> showProgressSheet;
    // User names and short names: false when the user pressed Stop (the step has asked the sheet to close). Empty
    // for Module1::Concatenation and Module1::ConcatenationShort.
    std::function<bool()> concatenation;
    std::function<bool()> concatenationShort;
    // Module1::DupCheck, DupCheckShort and DupNetInfo: true when the export must stop (the check has shown its
    // report or alert and asked the sheet to close). A check that is missing stops the export with an alert:
    // accounts that were never checked are not written.
    std::function<bool()> dupCheck;
    std::function<bool()> dupCheckShort;
    std::function<bool()> dupNetInfo;
};

// How a preparation ended.
enum class Preparation { Ready, Cancelled, StoppedByCheck };

// Posts a step's text: the sheet's message, a redraw request, and one turn of the event loop (Module1::PumpEvents)
// so that the sheet shows it before the next long step.
void PostProgressMessage(const QString& text);

// The preparation, in this order: the sheet with maximum 0; "Assembling Names" and the user names; "Assembling
// Short Names" and the short names; "Checking for name duplicates internally...", every row's appended user-name
// number set to 0, the user-name check; every row's appended short-name number set to 0, "Checking for short name
// duplicates internally...", the short-name check; the check against the directory. yieldingResets makes the
// number resets yield once per row (the exports do).
Preparation PrepareAccounts(const PreparationSteps& steps, bool yieldingResets);

// The name an export's save dialog proposes: the last imported file's name up to its first ".", then ".txt".
QString ProposedExportName(const QString& importedFileName);

} // namespace Module1
