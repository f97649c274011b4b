#pragma once

#include "export/pupils/PupilProduct.h"
#include "export/pupils/RunReport.h"
#include "export/common/ExportWorker.h"

// The pupil file writer: one pupil file for every row of the user table and every repeat of it, into the folder
// Module1::fim or into a class folder inside it, never replacing a file that exists. It reports through the
// progress sheet's fields (Module1::progress) and the alert slot only.
namespace exportpupils {

enum class PupilRunEnd {
    NoTarget,   // Module1::fim was none (the folder dialog was cancelled): nothing written
    Finished,   // every row done
    Cancelled,  // Stop, noticed at the start of a row: the files of the rows before it stay
    FileFailed, // a pupil file could not be made: "Unable to create the file." queued (naming the run's issues too),
                // the run stopped there
    Failed,     // an unexpected error stopped the run: alert queued, naming the run's issues too
};

struct PupilRunResult
{
    PupilRunEnd end = PupilRunEnd::NoTarget;
    int written = 0; // pupil files made by this run
    int kept = 0;    // pupil files that existed before the run and were left as they were, unreported
    RunIssues issues;
};

// The whole run for one product, on whatever context calls it; yields after every file pass and, with repeats,
// after every row. Ends by asking the progress sheet to close. Rows refused, files repeated in the run and items
// standing at a pupil's file name are reported in one alert at the end (after a Stop too, and within the alert of a
// run that stopped on a failure); pupil files that existed before the run are skipped silently. Every file is
// written whole under a hidden name and then linked into place; the hidden files of ended runs are removed from
// the folders the run writes into. The files are made and named on a few threads ahead of the rows
// (FileWritePool), in the rows' order; a Stop keeps the files named by then and counts them.
PupilRunResult RunPupilWriter(Product product);

// The cooperative worker of one product's pupil export; a new one for every run.
class PupilWriterThread : public exportcommon::ExportWorker<PupilRunResult>
{
    Q_OBJECT
public:
    explicit PupilWriterThread(Product product, QObject* parent = nullptr);

    Product product() const { return m_product; }

private:
    Product m_product;
};

// Starts a new writer for the product and keeps it as lastPupilWriter() until the next start.
PupilWriterThread* StartPupilWriter(Product product);
PupilWriterThread* lastPupilWriter();

} // namespace exportpupils

// The two writers under their own names.
class ThreadTW : public exportpupils::PupilWriterThread
{
    Q_OBJECT
public:
    explicit ThreadTW(QObject* parent = nullptr) : PupilWriterThread(exportpupils::Product::Tapwright, parent) {}
};

class ThreadLD : public exportpupils::PupilWriterThread
{
    Q_OBJECT
public:
    explicit ThreadLD(QObject* parent = nullptr) : PupilWriterThread(exportpupils::Product::Lexidrill, parent) {}
};
