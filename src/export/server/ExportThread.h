#pragma once

#include "export/common/ExportWorker.h"

#include <QString>

// The users export's worker: writes the users file to Module1::fim, and the groups file beside it when the batch
// settings ask for one, reporting through the progress sheet's fields (Module1::progress), the alert slot and
// Module1::ThreadCancelled.
namespace Module1 {

// How a run of the users export ended.
enum class UsersExportEnd {
    NoTarget,         // Module1::fim was none (the save dialog was cancelled): nothing written
    UsersFileFailed,  // the users file could not be created or written: alert queued
    Refused,          // the accounts cannot be written as they are (IDs out of range, a nameless group, an account
                      // without a usable record name, a record name twice): nothing written, alert queued
    Cancelled,        // Stop: nothing written, the earlier users and groups files left as they were
    GroupsFileFailed, // the users file is complete, the groups file could not be written: alert queued
    Finished,         // both files complete
    Failed,           // an unexpected error stopped the run: alert queued
};

// The whole run of the users export worker, on whatever context calls it; yields once per record line.
UsersExportEnd RunUsersExport();

} // namespace Module1

// The cooperative worker thread of the users export; its starters create one, call Start and read result() once
// it has finished.
class ThreadDORUR : public exportcommon::ExportWorker<Module1::UsersExportEnd>
{
    Q_OBJECT
public:
    explicit ThreadDORUR(QObject* parent = nullptr);

    // The IMHandle values of the batch chat handles, as the users file holds them.
    static QString ConstructChat();
};

namespace Module1 {

// The users export worker started last by ExportDORUR (nullptr before the first); it stays until the next start.
ThreadDORUR* lastUsersExportThread();
// Creates the worker, keeps it as lastUsersExportThread() and starts it.
ThreadDORUR* StartUsersExportThread();

} // namespace Module1
