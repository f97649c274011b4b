#pragma once

#include "export/pupils/ExportLink.h"
#include "export/pupils/FolderTreeExport.h"
#include "export/pupils/PupilEntry.h"

// The entries of the pupil and folder exports (Module1::ExportTW, ExportLD, ExportFolders), and what they need of
// the main window for "Export…" and "Preview…" of the Export tab: the select-folder dialog (through the dialog
// layer, over the main window) and the preview list Window1.PreVWindowListBox.
namespace exportpupils::ui {

ExportLink windowLink();

} // namespace exportpupils::ui
