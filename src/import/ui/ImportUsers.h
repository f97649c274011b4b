#pragma once

namespace Module1 {

// The import command, the one entry point of every import: the main window's File "Import…" (FileImport) and
// its tool bar item "Import" call it on the main thread. It shows the Accounts pane's "Data" tab, asks for the
// kind of source and its encoding, reads the source and fills the import hand-over globals; a delimited source
// then opens the import window, and the command returns without waiting for it.
void ImportUsers();

} // namespace Module1
