#pragma once

// The custom text export as the main window runs it: its entry points' link to the window (the save dialog and the
// preview list) and "Setup…".
namespace textexport::ui {

// Fills the entry points' link (textexport::exportLink): the save dialog over the main window for a "text" file,
// and the preview list of the Export tab filled with the preview's records.
void installExportLink();

// "Setup…" for "Custom Text:": the set-up window over the main window, not waited for.
void showSetup();

} // namespace textexport::ui

namespace Module1 {

// "Send to Server…" for "Custom Text:": the send with the main window's side of every direct send (the server
// dialog over it, the import log on the Export tab).
void ExportTextDirect();

} // namespace Module1
