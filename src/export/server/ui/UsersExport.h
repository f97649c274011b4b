#pragma once

namespace Module1 {

// "Export…" of the users export: formulates the accounts, checks them for duplicates, asks for the file and
// writes the users and groups files on a worker thread.
void ExportDORUR();
// "Preview…" of the users export: fills the preview list with what the export would write.
void PreviewDORUR();

} // namespace Module1
