// The custom text export at district scale: 200,000 users written as 20 columns (target: the run under 1 s on one
// core), once as a plain comma file and once under a directory-import header, where every value is escaped. The
// road is the one "Export…" takes: the names are formulated, the save dialog is answered in advance, and the
// worker writes the file under the event loop as it does behind the progress sheet. The run is then repeated
// directly for 50,000, 100,000 and 200,000 users, to show that its time grows linearly with the cells. Beside it,
// in the same run, bench/textexport.py writes the same file from the same table in the plainest Python; the files
// are compared and the ratio of the two times is printed, with the peak memory.

#include "BenchSupport.h"
#include "TextExportTable.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "export/server/ExportPreparation.h"
#include "export/server/ExportProgress.h"
#include "export/text/DirectoryHeader.h"
#include "export/text/ExportText.h"
#include "export/text/FieldLists.h"
#include "export/text/TextExportRun.h"
#include "kit/CoopThread.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using bench::peakMemoryKiB;
using bench::seconds;
using namespace benchtext;

namespace {

// "Export…" with the save dialog answered: the preparation on the main thread, then the worker under the event
// loop until it has finished. The duplicate checks are answered "no conflict" (they have benchmarks of their own).
bool exportRoad(const QString& path, Span* prepare, Span* run)
{
    exportserver::setProgressSheetShower([] { Module1::cncld = false; });
    exportserver::PreparationSteps& steps = exportserver::preparationSteps();
    steps.dupCheck = steps.dupCheckShort = steps.dupNetInfo = [] { return false; };
    TextExport::exportLink().askSaveFile = [path](const QString&) { return path; };
    const Stopwatch preparing;
    ThreadText* worker = Module1::ExportText();
    *prepare = preparing.span();
    if (!worker)
        return false;
    const Stopwatch running;
    QEventLoop loop;
    QObject::connect(worker, &kit::Thread::finished, &loop, &QEventLoop::quit);
    if (worker->running())
        loop.exec();
    *run = running.span();
    return worker->result() == TextExport::RunEnd::Finished;
}

// The run alone for the first users of the table: its CPU time, the best of three.
qint64 directRun(int users, const QString& path)
{
    Module1::numofusers = users;
    Module1::fim = kit::FolderItem(path);
    qint64 best = -1;
    for (int k = 0; k < 3; ++k) {
        const Stopwatch watch;
        if (TextExport::RunTextExport() != TextExport::RunEnd::Finished)
            return -1;
        const qint64 ns = watch.span().cpu;
        best = best < 0 ? ns : qMin(best, ns);
    }
    Module1::numofusers = Rows;
    return best;
}

// The script's wall clock time (its CPU time is not this process's).
qint64 pythonRun(const QString& table, const QString& out, bool directory)
{
    QProcess python;
    QElapsedTimer clock;
    clock.start();
    QStringList args{QStringLiteral(KAV_BENCH_DIR "/textexport.py"), table, out};
    if (directory)
        args << "--directory";
    python.start("python3", args);
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::printf("Python script: did not run (%s)\n", python.readAllStandardError().constData());
        return -1;
    }
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    Module1::init();
    fillTable();
    Module1::sor.clear();
    for (const QString& c : Columns)
        Module1::sor.append(c == "<empty>" ? QString() : c);
    Module1::TextDelim = "\t";
    Module1::DelimitedTextLineEnding = "\r";
    Module1::UIDStart = 1025;

    bool pass = true;
    for (const bool directory : {false, true}) {
        Module1::DelimitedTextHeader = directory ? TextExport::BuildHeaderLine(TextExport::LineEnding::CarriageReturns,
                                                                               TextExport::FieldDelimiter::Tab,
                                                                               TextExport::MatchedAttributes(Columns))
                                                 : QString();
        const QString out = dir.filePath(directory ? "ds.txt" : "plain.txt");
        Span prepare;
        Span run;
        if (!exportRoad(out, &prepare, &run)) {
            std::printf("FAIL: the export did not finish\n");
            return 1;
        }
        const char* kind = directory ? "with a directory-import header" : "plain";
        const qint64 bytes = QFile(out).size();
        const bool fast = seconds(run.cpu) < 1.0;
        pass = pass && fast;
        std::printf("%s: 200,000 users x 20 columns (%.1f MB): names %.3f s, worker run %.3f s (CPU %.3f s, target "
                    "< 1 s) %s\n",
                    kind, double(bytes) / 1e6, seconds(prepare.wall), seconds(run.wall), seconds(run.cpu),
                    fast ? "PASS" : "FAIL");

        const qint64 small = directRun(Rows / 4, dir.filePath("small.txt"));
        const qint64 half = directRun(Rows / 2, dir.filePath("half.txt"));
        const qint64 full = directRun(Rows, dir.filePath("full.txt"));
        const double cellsSmall = double(Rows / 4) * 20;
        const bool linear = small > 0 && full > 0 && double(full) / (cellsSmall * 4) < 1.5 * double(small) / cellsSmall;
        pass = pass && linear;
        std::printf("  the run alone (CPU): 50,000 users %.3f s, 100,000 %.3f s, 200,000 %.3f s = %.0f, %.0f, %.0f ns "
                    "per cell; linear %s\n",
                    seconds(small), seconds(half), seconds(full), double(small) / cellsSmall,
                    double(half) / (cellsSmall * 2), double(full) / (cellsSmall * 4), linear ? "PASS" : "FAIL");

        const QString table = dir.filePath("table.tsv");
        if (!writeTable(table)) {
            std::printf("FAIL: no table for the Python script\n");
            return 1;
        }
        const QString pyOut = dir.filePath("py.txt");
        const qint64 pyNs = pythonRun(table, pyOut, directory);
        if (pyNs > 0) {
            const bool same = fileBytes(pyOut) == fileBytes(out);
            pass = pass && same;
            std::printf("  Python script, same table to the same file: %.3f s (%s); ratio Python / Kavrelund (wall "
                        "clock) = %.1f\n",
                        seconds(pyNs), same ? "same bytes" : "FILES DIFFER", double(pyNs) / double(run.wall));
        }
    }
    std::printf("peak memory %.0f MB\n", double(peakMemoryKiB()) / 1024.0);
    return pass ? 0 : 1;
}
