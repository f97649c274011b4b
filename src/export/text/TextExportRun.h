#pragma once

#include "export/common/ExportWorker.h"

#include <QString>

class QIODevice;

// The run of the custom text export: the header line, then one line per record (one per user, or one per user and
// repeat number), the columns joined by Module1::TextDelim, every line ended by the chosen line ending. It writes
// Module1::fim and reports through the progress sheet's fields (Module1::progress), the alert slot and
// Module1::ThreadCancelled.
namespace textexport {

// How a run ended.
enum class RunEnd {
    NoTarget,      // Module1::fim was none (the save dialog was cancelled): nothing written, no message
    NoColumns,     // Module1::sor holds no column: nothing written, alert queued
    IdsOutOfRange, // the user IDs the records would carry leave the directory's range: nothing written, alert queued
    CreateFailed,  // the file could not be created: alert queued
    WriteFailed,   // writing or finishing the file failed: the file chosen is left as it was, alert queued
    Refused,       // under a directory-import header a record holds what no directory record can hold, or the header
                   // declares other delimiters or another escape than the set-up writes: nothing written (the file
                   // chosen is left as it was), alert queued
    Cancelled,     // Stop: nothing written, the file chosen left as it was (an earlier file of that name kept)
    Finished,      // every record written
    Failed,        // an unexpected error stopped the run: alert queued
};

// The whole run, on whatever context calls it; yields once per record. Writes to Module1::fim, aside, and puts
// the file in place only when every record is written: after Stop or a refusal the file written aside is dropped and
// the file chosen stays as it was.
RunEnd RunTextExport();
// The same run into a device the caller keeps open (a test's device that fails part way).
RunEnd RunTextExport(QIODevice* device);

// The number of records of a run over the current table (users times the repeat count).
qint64 recordCount();

} // namespace textexport

// The cooperative worker of the custom text export. Each export creates and starts one; result() tells how it
// ended once it has finished (the direct send reads it, so that a file that was never written is never sent).
class ThreadText : public exportcommon::ExportWorker<textexport::RunEnd>
{
    Q_OBJECT
public:
    explicit ThreadText(QObject* parent = nullptr);
};

namespace textexport {

// The worker started last (nullptr before the first); it stays until the next start.
ThreadText* lastTextExportThread();
// Creates the worker, keeps it as lastTextExportThread() and starts it.
ThreadText* StartTextExportThread();

} // namespace textexport
