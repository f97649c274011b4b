#pragma once

#include "accounts/ExportPreparation.h"

#include <QString>

#include <functional>

namespace Module1 {

// "Export…" of the users export: formulates the accounts, checks them for duplicates, asks for the file and
// writes the users and groups files on a worker thread.
void ExportDORUR();
// "Preview…" of the users export: fills the preview list with what the export would write.
void PreviewDORUR();

} // namespace Module1

namespace exportserver {

// The steps the users export and its preview take before they write (Module1::PreparationSteps without the
// sheet, which is showProgressSheet()). They are the real functions unless a test replaces them;
// resetPreparationSteps() restores them.
using Module1::Preparation;
using Module1::PreparationSteps;
PreparationSteps& preparationSteps();
void resetPreparationSteps();

// The preparation shared by the export and the preview (Module1::PrepareAccounts over these steps and the sheet).
// yieldingResets makes the number resets yield once per row (the export does).
Preparation prepareAccounts(bool yieldingResets);

// The file name the save dialog proposes (Module1::ProposedExportName).
QString defaultExportName(const QString& importedFileName);

} // namespace exportserver
