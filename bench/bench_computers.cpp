// The computers export at district scale: 20,000 computers in 1,000 imported groups (two spellings of each) and
// three explicit groups, taken through "Export…" as the administrator takes it (the addresses escaped, the save
// dialog answered, the worker run to its end) and written as the computers file and the computer-groups file;
// target under 1 s. Beside it, in the same run, bench/computers.py does the same work in the simplest way in
// Python; the ratio of the two times, whether both wrote the same bytes, and the peak memory are printed.

#include "BenchSupport.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "export/direct/ComputersExport.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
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

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString target = dir.filePath("computers.txt");

    qint64 best = -1;
    qint64 bestCpu = 0;
    for (int run = 0; run < 3; ++run) {
        fillTable();
        Module1::fimg = kit::FolderItem();
        QElapsedTimer clock;
        clock.start();
        const qint64 cpu0 = cpuNs();
        Module1::ExportComputerLists({[&](const QString&) { return target; }});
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
    }
    const QString groupsFile = dir.filePath("computers-groups.txt");
    const bool pass = seconds(best) < 1.0;
    std::printf("20,000 computers in 1,000 groups to the computers file (%.1f MB) and the groups file (%.1f MB): "
                "%.3f s (CPU %.3f s; target < 1 s) %s\n",
                double(QFile(target).size()) / 1e6, double(QFile(groupsFile).size()) / 1e6, seconds(best),
                seconds(bestCpu), pass ? "PASS" : "FAIL");
    std::printf("Peak memory: %.0f MB\n", double(peakMemoryKiB()) / 1024.0);

    QProcess python;
    QElapsedTimer clock;
    clock.start();
    const QString pyTarget = dir.filePath("py-computers.txt");
    python.start("python3", {QStringLiteral(KAV_BENCH_DIR "/computers.py"), QString::number(Rows),
                             QString::number(Groups), pyTarget});
    if (!python.waitForFinished(600000) || python.exitCode() != 0) {
        std::printf("Python script: did not run (%s)\n", python.readAllStandardError().constData());
    } else {
        const qint64 ns = clock.nsecsElapsed();
        const bool same = readFile(pyTarget) == readFile(target) &&
                          readFile(dir.filePath("py-computers-groups.txt")) == readFile(groupsFile);
        std::printf("Python script, same computers to the same two files: %.3f s; ratio Python / Kavrelund = %.1f; "
                    "same bytes: %s\n",
                    seconds(ns), double(ns) / double(best), same ? "yes" : "NO");
    }
    return pass ? 0 : 1;
}
