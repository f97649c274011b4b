#pragma once

#include <QString>

#include <functional>

class ThreadText;

// "Export…" and "Preview…" of the custom text export. They take the preparation every export shares
// (exportcommon::prepareAccounts: the progress sheet, the names and the three duplicate checks) and then ask for
// the file and start the worker, or hand the preview to the window.
namespace textexport {

class PreviewTable;

// What the entry points need of the window, filled once by the Accounts pane.
struct ExportLink
{
    // The save dialog for a "text" file (txt, csv) with the proposed name; the chosen path, or empty when the
    // dialog was cancelled.
    std::function<QString(const QString& proposedName)> askSaveFile;
    // Fills the main window's preview list.
    std::function<void(const PreviewTable&)> showPreview;
};

// The link the entry points use.
ExportLink& exportLink();

} // namespace textexport

namespace Module1 {

// "Export…" for the custom text kind: prepares the accounts, asks for the file and starts the worker (returned;
// nullptr when the export stopped before it). Returns once the worker is started.
ThreadText* ExportText();

} // namespace Module1
