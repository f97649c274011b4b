#pragma once

#include "export/direct/DirectSend.h"

// The computers export and the direct sends as the Export tab's buttons run them: the logic's entries with the
// main window's side filled in (the save dialog, the preview list, the server dialog, the import log).
namespace Module1 {

// "Preview…" for "OS X Server Computers:": the escaped addresses and the four columns in the preview list.
void PreviewComputerLists();
// "Export…" for "OS X Server Computers:": the save dialog, then the computers file (and the computer-groups file)
// written under the progress sheet.
void ExportComputerLists();
// "Send to Server…" for "OS X Server Users:" (after the master-password check) and for "OS X Server Computers:".
void ExportDORURDirect();
void ExportComputerListsDirect();

} // namespace Module1

namespace exportdirect::ui {

// What every direct send needs of the main window: the server dialog as a sheet over it, once the sheet of the
// writing has gone, and the newest import log on the Export tab's "Send to Server Log" page.
exportdirect::WindowLink sendWindowLink();

} // namespace exportdirect::ui
