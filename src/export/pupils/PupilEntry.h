#pragma once

#include "export/pupils/ExportLink.h"
#include "export/pupils/PupilProduct.h"

#include <QStringList>

#include <vector>

// "Export…" and "Preview…" of the two pupil exports. One run under the progress sheet on the main thread: the user
// names are formulated and checked (within the table, then against the directory node; short names are neither
// formulated nor checked), and then either the preview list is filled or the pupils folder is asked for and the
// product's writer started. The master password is checked by the Export tab's "Export…" button before the export
// runs; the preview runs without that check.
namespace exportpupils {

// The run for one product; returns once the preview is filled, after a stop, or right after the writer started.
void ExportPupils(Product product, bool preview, const ExportLink& link);

// The preview: fills the list with one row per pupil file the export would make and closes the sheet.
void PreviewPupils(Product product, const ExportLink& link);

// The preview's headings "Pupil", "Password", "Class" and its rows: for every table row, and every repeat of it,
// the pupil name, the password formulated for that name and row (in plain text, whatever the product's password
// mode), and the class name as the writer takes it (possibly empty). Every row is listed, also those whose file
// exists already or whose names the writer would refuse.
const QStringList& pupilPreviewHeadings();
std::vector<QStringList> pupilPreviewRows(Product product);

} // namespace exportpupils

namespace Module1 {

void ExportTW(bool preview, const exportpupils::ExportLink& link);
void ExportLD(bool preview, const exportpupils::ExportLink& link);
void PreviewTW(const exportpupils::ExportLink& link);
void PreviewLD(const exportpupils::ExportLink& link);

} // namespace Module1
