#pragma once

#include "accounts/ExportPreparation.h"

#include <QString>

#include <functional>

class ThreadText;

namespace TextExport {

class PreviewTable;

// What "Export…" and "Preview…" of the custom text export need of the window and of the duplicate checks, filled
// once by the Accounts pane.
struct ExportLink
{
    // The progress sheet, the formulation and the three duplicate checks (Module1::PrepareAccounts).
    Module1::PreparationSteps preparation;
    // The save dialog for a "text" file (txt, csv) with the proposed name; the chosen path, or empty when the
    // dialog was cancelled.
    std::function<QString(const QString& proposedName)> askSaveFile;
    // Module1::DoAppendReport: the appended-number report onto the Duplicates tab (the preview calls it).
    std::function<void()> doAppendReport;
    // Fills the main window's preview list.
    std::function<void(const PreviewTable&)> showPreview;
};

// The link the entry points use.
ExportLink& exportLink();

} // namespace TextExport

namespace Module1 {

// "Export…" for the custom text kind: prepares the accounts, asks for the file and starts the worker (returned;
// nullptr when the export stopped before it). Returns once the worker is started.
ThreadText* ExportText();

} // namespace Module1
