#pragma once

#include "export/pupils/ExportLink.h"
#include "export/pupils/RunReport.h"
#include "export/common/ExportWorker.h"

#include <QStringList>

#include <functional>
#include <vector>

// The folder tree export: one folder for every account (and repeat) under the root folder Module1::fim, named by
// the user name or the short name (Module1::CFUseShortName), inside a parent folder named by the imported group
// when Module1::egf is set, each with the inner folders of Module1::CFInside; a group folder the run makes gets
// the inner folders of Module1::CFGInside. Folders that exist are used as they are.
namespace exportpupils {

enum class FolderRunEnd {
    NoTarget,  // Module1::fim was none: nothing made
    Finished,  // every row done
    Cancelled, // Stop, noticed at the start of a row: the folders made so far stay
    Failed,    // an unexpected error stopped the run: alert queued
};

struct FolderRunResult
{
    FolderRunEnd end = FolderRunEnd::NoTarget;
    int made = 0; // folders this run created, at every level
    RunIssues issues;
};

// The worker's whole run, on whatever context calls it. Order: rows in table order; within a row the repeats in
// ascending order; within a repeat the group folder and its inner folders, then the user folder, then its inner
// folders in list order. Yields after every inner folder, every repeat and every row. Rows whose names cannot be
// folder names inside the root are skipped, and every folder that could not be made is counted; both are
// reported in one alert at the end.
FolderRunResult RunFolderTree();

// The progress texts of the worker and of the preview: "Creating 25 user folders", "Creating 3 X 25 user folders"
// (repeat count first).
QString folderCountText(const QString& verb);

// The alert message for a root folder that cannot be written in.
QString notWriteableMessage(const QString& posixPath);

// The folders preview: the heading "Short Name" or "Real Name/Username" and one row per user folder the export
// would make, in its order; stopped when Module1::cncld was found set at the start of a row (the rows before it
// stay).
struct FolderPreview
{
    QString heading;
    std::vector<QStringList> rows;
    bool stopped = false;
};
// Fills *preview as it goes, so that the rows made before an error are still there when it is thrown.
void folderPreviewRows(FolderPreview* preview);
FolderPreview folderPreviewRows();

// Called before each preview row is added, with the table row; a test makes the preview fail part-way by throwing
// there. None by default.
using PreviewFaultInjector = std::function<void(int row)>;
void setPreviewFaultInjector(PreviewFaultInjector injector);

} // namespace exportpupils

// The folder tree export's cooperative worker; a new one for every run.
class Threader : public exportcommon::ExportWorker<exportpupils::FolderRunResult>
{
    Q_OBJECT
public:
    explicit Threader(QObject* parent = nullptr);
};

namespace exportpupils {

// Starts a new worker and keeps it as lastFolderTreeWorker() until the next start.
Threader* StartFolderTree();
Threader* lastFolderTreeWorker();

} // namespace exportpupils

namespace Module1 {

// "Export…" (false) and "Preview…" (true) of the folders export: formulates the names the folders are named by,
// runs that name's duplicate check and the check against the directory node, then fills the preview or asks for
// a writeable root folder and starts the worker. Returns without waiting for the worker.
void ExportFolders(bool preview, const exportpupils::ExportLink& link);
// Fills the preview list from folderPreviewRows() and closes the sheet.
void PreviewFolders(const exportpupils::ExportLink& link);

} // namespace Module1
