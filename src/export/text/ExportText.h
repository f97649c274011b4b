#pragma once

#include <QString>

#include <functional>

class ThreadText;

namespace TextExport {
class PreviewTable;
}

// "Export…" of the custom text export and the preparation it shares with the preview: the progress sheet, the
// formulation of user names and short names, the three duplicate checks, the save dialog and the worker.
namespace TextExport {

// What the export needs of the window and of the duplicate checks, filled once by the Accounts pane. The two
// formulation steps default to Module1::Concatenation and Module1::ConcatenationShort; the rest has no default.
struct ExportLink
{
    // Puts the progress sheet up over the main window; a new sheet clears Module1::cncld.
    std::function<void()> showProgressSheet;
    // User names and short names: false when the user pressed Stop (the step has asked the sheet to close).
    std::function<bool()> concatenation;
    std::function<bool()> concatenationShort;
    // Module1::DupCheck, DupCheckShort and DupNetInfo: true when the export must stop (the check has shown its
    // report or alert and asked the sheet to close).
    std::function<bool()> dupCheck;
    std::function<bool()> dupCheckShort;
    std::function<bool()> dupNetInfo;
    // The save dialog for a "text" file (txt, csv) with the proposed name; the chosen path, or empty when the
    // dialog was cancelled.
    std::function<QString(const QString& proposedName)> askSaveFile;
    // Module1::DoAppendReport: the appended-number report onto the Duplicates tab (the preview calls it).
    std::function<void()> doAppendReport;
    // Fills the main window's preview list (the preview), and shows the set-up window's sample.
    std::function<void(const PreviewTable&)> showPreview;
};

// The link the entry points use; the Accounts pane fills it when its window is built.
ExportLink& exportLink();

// Posts a step's text: the sheet's message, a redraw request, and one turn of the event loop (Module1::PumpEvents)
// so that the sheet shows it before the next long step.
void postMessage(const QString& text);

// How the preparation ended.
enum class Preparation { Ready, Cancelled, StoppedByCheck };

// The preparation of the export, the preview and the direct send, in this order: the sheet with maximum 0,
// "Assembling Names" and user names, "Assembling Short Names" and short names, "Checking for name duplicates
// internally..." with every row's appended user-name number set to 0 and the user-name check, every row's
// appended short-name number set to 0 with "Checking for short name duplicates internally..." and the short-name
// check, then the check against the directory. The number resets yield once per row.
Preparation prepareAccounts(const ExportLink& link);

// The name the save dialog proposes: the last imported file's name up to its first ".", then ".txt".
QString proposedFileName(const QString& importedFileName);

} // namespace TextExport

namespace Module1 {

// "Export…" for the custom text kind: prepares the accounts, asks for the file and starts the worker (returned;
// nullptr when the run stopped before it). Returns once the worker is started.
ThreadText* ExportText();

} // namespace Module1
