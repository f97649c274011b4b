// The custom text export at district scale, as the administrator takes it: the main window offscreen, 200,000
// imported users, 20 columns chosen in the set-up window, then "Export…" on the Export tab with the save dialog
// answered (target: the worker's run under 1 s on one core), once as a plain tab file and once under the
// directory-import header that "Match" builds, where every value is escaped. The click formulates the names and
// starts the worker behind the progress sheet; the duplicate checks are answered "no conflict" (they have
// benchmarks of their own). The run is then repeated directly for 50,000, 100,000 and 200,000 users, to show that
// its time grows linearly with the cells. Beside it, in the same run, bench/textexport.py writes the same file from
// the same table in the plainest Python; the files are compared and the ratio of the two times is printed, with the
// peak memory.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "TextExportTable.h"
#include "accounts/Module1.h"
#include "app/services/ProgressBox.h"
#include "export/common/ExportPreparation.h"
#include "export/text/TextExportRun.h"
#include "kit/CoopThread.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

using bench::peakMemoryKiB;
using bench::seconds;
using namespace benchtext;

namespace {

// Tab delimiter, carriage returns, and either no header or the directory-import header "Match" builds.
void chooseHeader(Window1& main, bool directory)
{
    main.SetupButton()->click();
    TextSetup* w = TextSetup::existing();
    w->tabRadio()->click();
    w->CRRadio()->click();
    if (w->AutoConstructBox()->isChecked() != directory)
        w->AutoConstructBox()->click();
    if (directory)
        w->MatchButton()->click();
    else
        w->HeaderField()->clear();
    w->OKButton()->click();
}

// "Export…" clicked with the save dialog staged: the click returns once the worker has started behind the progress
// sheet; then the events run until the worker has finished and the sheet is gone.
bool exportRoad(Window1& main, const QString& path, Span* click, Span* run)
{
    kit::dialogs::stageSaveFile(path);
    const Stopwatch clicking;
    main.CreateButton()->click();
    *click = clicking.span();
    ThreadText* worker = textexport::lastTextExportThread();
    if (!worker)
        return false;
    const Stopwatch running;
    while (worker->running())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    *run = running.span();
    while (ProgressBox::existing())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    return worker->result() == textexport::RunEnd::Finished;
}

// The run alone for the first users of the table: its CPU time, the best of three.
qint64 directRun(int users, const QString& path)
{
    Module1::numofusers = users;
    Module1::fim = kit::FolderItem(path);
    qint64 best = -1;
    for (int k = 0; k < 3; ++k) {
        const Stopwatch watch;
        if (textexport::RunTextExport() != textexport::RunEnd::Finished)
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
    QStringList args{table, out};
    if (directory)
        args << "--directory";
    const bench::ScriptRun python = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/textexport.py"), args);
    if (!python.ok) {
        std::printf("Python script: did not run (%s)\n", python.err.constData());
        return -1;
    }
    return qint64(python.seconds * 1e9);
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir dir;
    bench::printPythonInterpreter();
    Window1& main = bench::startProgram(dir);
    main.show();
    fillTable();
    Module1::sor.clear();
    chooseColumns(main)->OKButton()->click();
    exportcommon::PreparationSteps& steps = exportcommon::preparationSteps();
    steps.dupCheck = steps.dupCheckShort = steps.dupNetInfo = [] { return false; };
    // The password column asks for the master password.
    main.MasterKeyField()->setText("kavrelund");
    main.MasterKeyConfirmField()->setText("kavrelund");

    bool pass = true;
    for (const bool directory : {false, true}) {
        chooseHeader(main, directory);
        const QString out = dir.filePath(directory ? "ds.txt" : "plain.txt");
        Span prepare;
        Span run;
        if (!exportRoad(main, out, &prepare, &run)) {
            std::printf("FAIL: the export did not finish\n");
            return 1;
        }
        const char* kind = directory ? "with a directory-import header" : "plain";
        const qint64 bytes = QFile(out).size();
        const bool fast = seconds(run.cpu) < 1.0;
        pass = pass && fast;
        std::printf("%s: 200,000 users x 20 columns (%.1f MB): the click (names, worker started) %.3f s, worker run "
                    "%.3f s (CPU %.3f s, target "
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
