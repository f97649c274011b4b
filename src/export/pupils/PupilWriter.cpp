#include "export/pupils/PupilWriter.h"

#include "accounts/Module1.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "export/pupils/PupilRun.h"
#include "export/pupils/WorkerSlot.h"
#include "kit/CoopThread.h"

namespace exportpupils {

namespace {

// The rows of the run; the result's end says how they ended.
void writeRows(PupilRun& run)
{
    using namespace Module1;
    const int repeats = urpt;
    const auto ended = [&run](Step step) {
        if (step == Step::Go)
            return false;
        run.result.end = step == Step::Stopped ? PupilRunEnd::Cancelled : PupilRunEnd::FileFailed;
        return true;
    };
    for (int row = 1; row <= numofusers; ++row) {
        if (ended(run.beginRow(row)))
            return;
        const QString name = UsersModule::cell(UsersModule::username, row);
        QString firstRepeat;
        for (int j = repeats != 0 ? 1 : 0; j <= repeats; ++j) {
            const QString pupil = j == 0 ? name : DisplayRepeat(name, j);
            // A user name without a repeat tag names all its repeats alike: the first writes the file, and the
            // others of the same person are no repeated pupil to report.
            if (j <= 1)
                firstRepeat = pupil;
            if (j <= 1 || pupil != firstRepeat) {
                Step step = run.pass(row, pupil);
                // After a Stop, a row whose files the pool had begun to name is written whole: a pass that met the
                // Stop before it handed its file over is made again.
                if (step == Step::Stopped && run.finishing(row)) {
                    ended(step);
                    step = run.pass(row, pupil);
                }
                if ((ended(step) || ended(run.settle(false))) &&
                    !(run.result.end == PupilRunEnd::Cancelled && run.finishing(row)))
                    return;
            }
            kit::YieldToNextThread();
        }
        if (run.result.end == PupilRunEnd::Cancelled)
            return;
        if (repeats != 0)
            kit::YieldToNextThread();
    }
    ended(run.settle(true));
}

} // namespace

PupilRunResult RunPupilWriter(Product product)
{
    using namespace Module1;
    const ProductProfile& p = profile(product);
    const kit::FolderItem target = fim;
    if (!target.isValid()) {
        progress.clse = true;
        return {};
    }
    progress.max = int(double(numofusers) / 10.0);
    progress.message = progressText(p, numofusers);

    PupilRun run(p, target);
    run.result.end = PupilRunEnd::Finished;
    try {
        writeRows(run);
    } catch (const std::exception& e) {
        // What the files handed over became is counted first; the rows refused until then are named with the stop,
        // as on every other end of the run.
        try {
            run.settle(true);
        } catch (const std::exception&) {
        }
        exportcommon::reportStopped(QStringLiteral("The pupil export stopped."), e);
        if (run.result.issues.any())
            alert.explanation += QStringLiteral("\n\n") + run.result.issues.explanation();
        run.result.end = PupilRunEnd::Failed;
        return run.result;
    }
    if (run.result.end == PupilRunEnd::Cancelled)
        alertStopped(QStringLiteral("The pupil export was stopped."), run.result.written, QStringLiteral("pupil file"),
                     QStringLiteral("pupil files"), QStringLiteral("written"), target.posixPath(), run.result.issues);
    else if (run.result.end != PupilRunEnd::FileFailed)
        alertIssues(run.result.issues, QStringLiteral("Some pupil files were not written."));
    progress.clse = true;
    return run.result;
}

PupilWriterThread* StartPupilWriter(Product product)
{
    if (product == Product::Tapwright)
        return workerSlot<PupilWriterThread>().start(std::make_unique<ThreadTW>());
    return workerSlot<PupilWriterThread>().start(std::make_unique<ThreadLD>());
}

PupilWriterThread* lastPupilWriter()
{
    return workerSlot<PupilWriterThread>().last();
}

PupilWriterThread::PupilWriterThread(Product product, QObject* parent)
    : ExportWorker([product] { return RunPupilWriter(product); },
                   PupilRunResult{.end = PupilRunEnd::Failed, .written = 0, .kept = 0, .issues = {}},
                   QStringLiteral("The pupil export stopped."), parent),
      m_product(product)
{
}

} // namespace exportpupils
