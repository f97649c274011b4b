// The computers export at district scale: 20,000 computers in 1,000 imported groups (two spellings of each) and
// three explicit groups, taken through the main window as the administrator takes it: "Setup…" for the computers
// kind confirmed with groups on, then "Export…" (the addresses escaped, the save dialog answered, the worker run to
// its end under the progress sheet), writing the computers file and the computer-groups file; target under 1 s.
// "Preview…" of the same computers into the preview list is timed too. Beside them, in the same run,
// bench/computers.py does the export's work in the simplest way in Python; the ratio of the two times, whether
// both wrote the same bytes, and the peak memory are printed.

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/Window1.h"
#include "app/services/ProgressBox.h"
#include "export/direct/ComputersExport.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

using bench::cpuNs;
using bench::peakMemoryKiB;
using bench::seconds;

constexpr int Rows = 20'000;
constexpr int Groups = 1'000;

// The table as an import of the computers list leaves it.
void fillTable()
{
    Module1::init();
    UsersModule::init();
    Module1::vchr9 = QStringLiteral("\t");
    Module1::vchr10 = QStringLiteral("\n");
    Module1::vchr13 = QStringLiteral("\r");
    Module1::RedimReset();
    Module1::RedimImport(Rows);
    Module1::numofusers = Rows;
    for (int i = 1; i <= Rows; ++i) {
        QStringList pairs;
        for (const int s : {0, 8, 16, 0, 8, 16})
            pairs << QStringLiteral("%1").arg((i >> s) & 255, 2, 16, QLatin1Char('0'));
        const QString group = (i % 2 ? QStringLiteral("Room %1") : QStringLiteral("room %1")).arg(i % Groups);
        UsersModule::ComputerName[i] = QStringLiteral("lab-%1").arg(i);
        UsersModule::EthernetAddress[i] = pairs.join(u':');
        UsersModule::ASIPGroupI[i] = group;
        Module1::Users[i]->Groups = QStringList{group};
        UsersModule::iKeyword[i] = QStringLiteral("lab,room %1").arg(i % Groups);
        UsersModule::ASIPComment[i] = QStringLiteral("Cart %1, shelf").arg(i % 40);
    }
    UsersModule::MOSXGroups = QStringList{"All Computers", "Carts", "Library"};
    Module1::DORURExportGroups = true;
}

QByteArray readFile(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// "Setup…" for the computers kind, confirmed with the computer-groups file on.
void confirmSetup(Window1& w)
{
    w.ExportSelPopup()->setListIndex(1);
    kit::dialogs::stageWindow(QStringLiteral("MacOSXSComputerSetup"), [](kit::Window* window) {
        auto* setup = static_cast<MacOSXSComputerSetup*>(window);
        setup->ComputerListExportCheckbox()->setChecked(true);
        setup->OKButton()->click();
    });
    w.SetupButton()->click();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    kit::dialogs::setUnattended(true);
    Window1& w = Window1::instance();
    w.show();
    QTemporaryDir dir;
    const QString target = dir.filePath("computers.txt");

    qint64 best = -1;
    qint64 bestCpu = 0;
    qint64 bestPreview = -1;
    for (int run = 0; run < 3; ++run) {
        fillTable();
        confirmSetup(w);
        if (!w.CreateButton()->isEnabled()) {
            std::printf("FAIL: \"Export…\" is not enabled after the set-up\n");
            return 1;
        }
        kit::dialogs::stageSaveFile(target);
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu0 = cpuNs();
        w.CreateButton()->click();
        ThreadMOSXSC* worker = Module1::lastComputersExportThread();
        while (worker->running())
            QCoreApplication::processEvents();
        const qint64 ns = clock.nsecsElapsed();
        if (worker->result() != Module1::ComputersExportEnd::Finished) {
            std::printf("FAIL: the export did not finish\n");
            return 1;
        }
        if (best < 0 || ns < best) {
            best = ns;
            bestCpu = cpuNs() - cpu0;
        }
        while (ProgressBox::existing())
            QCoreApplication::processEvents();
        clock.restart();
        w.previewbutton()->click();
        const qint64 preview = clock.nsecsElapsed();
        if (w.PreVWindowListBox()->rowCount() != Rows) {
            std::printf("FAIL: the preview list holds %d rows\n", w.PreVWindowListBox()->rowCount());
            return 1;
        }
        if (bestPreview < 0 || preview < bestPreview)
            bestPreview = preview;
    }
    const QString groupsFile = dir.filePath("computers-groups.txt");
    const bool pass = seconds(best) < 1.0;
    std::printf("20,000 computers in 1,000 groups to the computers file (%.1f MB) and the groups file (%.1f MB): "
                "%.3f s (CPU %.3f s; target < 1 s) %s\n",
                double(QFile(target).size()) / 1e6, double(QFile(groupsFile).size()) / 1e6, seconds(best),
                seconds(bestCpu), pass ? "PASS" : "FAIL");
    std::printf("\"Preview…\" of the same computers into the preview list: %.3f s\n", seconds(bestPreview));
    std::printf("Peak memory: %.0f MB\n", double(peakMemoryKiB()) / 1024.0);

    bench::printPythonInterpreter();
    const QString pyTarget = dir.filePath("py-computers.txt");
    const bench::ScriptRun python = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/computers.py"),
                                                     {QString::number(Rows), QString::number(Groups), pyTarget});
    if (!python.ok) {
        std::printf("Python script: did not run (%s)\n", python.err.constData());
    } else {
        const bool same = readFile(pyTarget) == readFile(target) &&
                          readFile(dir.filePath("py-computers-groups.txt")) == readFile(groupsFile);
        std::printf("Python script, same computers to the same two files: %.3f s, peak %ld MB; ratio Python / "
                    "Kavrelund = %.1f; same bytes: %s\n",
                    python.seconds, python.peakKiB / 1024, python.seconds / seconds(best), same ? "yes" : "NO");
    }
    return pass ? 0 : 1;
}
