#pragma once

#include "export/common/ExportWorker.h"

#include <QString>

#include <functional>

// The computers export: the entry that "Export…" runs for "OS X Server Computers:", and its worker, which writes the
// computers file to Module1::fim and, when groups are exported, the computer-groups file to Module1::fimg (named
// from the computers file when none is set), reporting through the progress fields, the alert slot and
// Module1::ThreadCancelled.
namespace Module1 {

// How a run of the computers export ended.
enum class ComputersExportEnd {
    NoTarget,            // Module1::fim was none (the save dialog was cancelled): nothing written
    ComputersFileFailed, // the computers file could not be created or written: alert queued
    Cancelled,           // Stop: nothing written, the earlier computers and computer-groups files left as they were
    GroupsFileFailed,    // the computers file is complete, the computer-groups file could not be written: alert
    Finished,            // both files complete (or the computers file, with groups off)
    Failed,              // an unexpected error stopped the run: alert queued
};

// Escapes the colons of every row's Ethernet address in the user table itself (exportdirect::
// escapedEthernetAddress), yielding once per row. The export, its preview and its direct send run it first.
void EscapeEthernetAddresses();

// The whole run of the computers export worker, on whatever context calls it; yields once per row.
ComputersExportEnd RunComputersExport();

// What the entry needs of the window: the save dialog for the computers file (the file type "text"), proposing
// the given name (the last imported file's name before its first ".", then ".txt"); the chosen path, or an empty
// text when the user cancelled.
struct ComputersExportLink
{
    std::function<QString(const QString& proposedName)> askSaveFile;
};

// "Export…" of the computers export: escapes the Ethernet addresses, asks for the file, puts up the progress sheet
// once a file is chosen (workers cannot open windows, so the entry opens it for the worker) and starts the worker
// (also when no file was chosen: it then only closes the sheet). Returns once the worker has been started.
void ExportComputerLists(const ComputersExportLink& link);

} // namespace Module1

// The cooperative worker thread of the computers export; its starters create one, call Start and read result()
// once it has finished.
class ThreadMOSXSC : public exportcommon::ExportWorker<Module1::ComputersExportEnd>
{
    Q_OBJECT
public:
    explicit ThreadMOSXSC(QObject* parent = nullptr);
};

namespace Module1 {

// The worker started last by ExportComputerLists (nullptr before the first); it stays until the next start.
ThreadMOSXSC* lastComputersExportThread();

} // namespace Module1
