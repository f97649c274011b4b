#pragma once

#include "tools/distributor/DistributionObj.h"

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>

// What the Distributor pane's handlers compute, without the pane: the job list beside its rows, the option
// pop-ups, the Start/Cancel button, the busy-row marker and "Save as Shell Script…".
namespace distributortool {

using Jobs = QList<std::shared_ptr<DistributionObj>>;

// True as soon as the job of one of the rows 0 to rowCount - 1 is not idle. Yields after each idle row.
bool AreAnyThreadsRunning(const Jobs& jobs, int rowCount);

// DistNewItem: a job with its starting values named base, a blank and the row count with its new row counted
// ("Distribution 4" on a list of three rows).
std::shared_ptr<DistributionObj> newJob(const QString& base, int rowCountWithNewRow);

// DistRemoveRow: whether the row may go. The list always keeps one job, and a running job keeps its row, so that
// its progress stays in view and its Cancel within reach.
bool canRemoveRow(const Jobs& jobs, int row);
// The row selected after row has been removed: the one above it, or the new first row.
int rowAfterRemoval(int removedRow);

// DragReorderRows: moves the job of row from to index to, as the list moves the row. Refused (false, nothing
// moved) while any job runs, since a running job is found by its row.
bool moveJob(Jobs& jobs, int from, int to);

// The cpPopup items and the option each puts into the cp options field ("" for an index out of range).
QStringList cpPopupItems();
QString cpPopupOption(int index);
// The PopupMenu1 items: sub-paths put into the sub-path field unchanged.
QStringList subfolderPresets();

// The Start rule: both items are set (whether or not they still exist).
bool canStart(const DistributionObj& job);
// The caption that shows the job's state: "Start", "Cancel" or "Canceling".
QString startCaption(const DistributionObj& job);
// DistStartButton_Action for the selected row's job (none when no row is selected). "Start" runs the job to its
// end, when it can start; "Cancel" asks the running job to stop; setCaption shows the new caption. The captions
// are compared without regard to case.
void pressStartButton(const QString& caption, const std::shared_ptr<DistributionObj>& job, int row,
                      const std::function<void(const QString&)>& setCaption, const DistLink& link);

// The busy-row marker's text for a job: "•" while it runs, empty while idle.
QString busyMarker(const DistributionObj& job);
// What a marker tick writes into a row's marker cell that holds cellText; nothing for an idle row whose cell is
// already empty.
std::optional<QString> markerCellUpdate(const DistributionObj& job, const QString& cellText);

// One tick of the busy-row marker: markers holds the marker cells of the list's rows, in row order; the result
// names each row whose cell must change, with its new text; a cell that already shows its text is not written
// again. Rows without a job are left alone. Yields after each
// row.
QList<QPair<int, QString>> markerUpdates(const Jobs& jobs, const QStringList& markers);

// The destination a dropped item stands for: a folder itself, a link to a folder its target, a file the folder that
// holds it (each resolved, as chosenDestination resolves it).
kit::FolderItem destinationForDrop(const kit::FolderItem& item);

// The message refusing a sub-path or copy options that hold a line break (a saved distribution keeps each on one
// line); "" when the text holds none.
QString lineBreakRefusal(const QString& text);

// The save dialog's default name: the job's name without blanks, and ".sh".
QString shellScriptFileName(const QString& dName);
// Builds the job's script for "Save as Shell Script…". A running job's script is built on a copy, so that its
// log and destination list stay those of its run. False with the message to show when there is nothing to save:
// no destination folder passes the filter, or the formulation was cancelled.
bool scriptForSaving(DistributionObj& job, QString* script, QString* message);
// Writes the script into the file exactly, aside first. On failure queues the alert "Unable to create the file."
// naming the file's folder, and gives false.
bool saveShellScript(const QString& path, const QString& script);

} // namespace distributortool
