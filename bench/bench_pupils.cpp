// The pupil files and the folder tree at school scale: 10,000 pupil files (Tapwright, plain passwords formulated
// from the built-in word list), and 10,000 user folders with three inner folders each, each road from "Export…"
// through the staged folder dialog to the worker's end (targets under 2 s each). Names are formulated and checked
// for duplicates as the export does. Beside each, in the same run, bench/pupils.py does the same file work in the
// simplest way in Python; the ratio of the two times and the peak memory are printed.

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "accounts/WordList.h"
#include "export/pupils/FolderTree.h"
#include "export/pupils/PupilEntry.h"
#include "export/pupils/PupilSettings.h"
#include "export/pupils/PupilWriter.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int Rows = 10'000;

void freshTable()
{
    Module1::init();
    UsersModule::init();
    Module1::initPupilSettings();
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::ReadSourceText();
    Module1::RedimReset();
    Module1::RedimImport(Rows);
    Module1::numofusers = Rows;
    Module1::concformat = "<f0> <l0>";
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = true;
    Module1::mpass = "kavrelund";
    for (int row = 1; row <= Rows; ++row) {
        UsersModule::firstname[row] = QStringLiteral("Pupil");
        UsersModule::lastname[row] = QString::number(row);
    }
}

// The link as the Accounts pane fills it, the folder dialog answered in advance. The duplicate checks are the
// shared steps, over the Duplicates tab's start-up options.
exportpupils::ExportLink link(const QString& folder)
{
    exportpupils::ExportLink l;
    l.chooseFolder = [folder](const QString&, const QString&) { return folder; };
    return l;
}

template <class Worker> void waitFor(Worker* worker)
{
    if (!worker || worker->state() == kit::Thread::NotRunning)
        return;
    QEventLoop loop;
    QObject::connect(worker, &kit::Thread::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

int entries(const QString& path)
{
    return int(QDir(path).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).size());
}

double python(const QStringList& args)
{
    QProcess p;
    QElapsedTimer clock;
    clock.start();
    p.start("python3", QStringList{QStringLiteral(KAV_BENCH_DIR "/pupils.py")} + args);
    if (!p.waitForFinished(600000) || p.exitCode() != 0) {
        std::printf("Python script: did not run (%s)\n", p.readAllStandardError().constData());
        return 0;
    }
    return double(clock.nsecsElapsed()) / 1e9;
}

long peakMemoryMB()
{
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    return usage.ru_maxrss / 1024;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    bool pass = true;

    // Pupil files.
    freshTable();
    const QString pupils = dir.filePath("pupils");
    QDir().mkpath(pupils);
    QElapsedTimer clock;
    clock.start();
    Module1::ExportTW(false, link(pupils));
    waitFor(exportpupils::lastPupilWriter());
    const double pupilSeconds = double(clock.nsecsElapsed()) / 1e9;
    const int written = exportpupils::lastPupilWriter()->result().written;
    const bool pupilsOk = written == Rows && entries(pupils) == Rows && pupilSeconds < 2.0;
    pass = pass && pupilsOk;
    std::printf("%d pupil files (names, duplicate check, passwords, files): %.3f s (target < 2 s) %s\n", written,
                pupilSeconds, pupilsOk ? "PASS" : "FAIL");
    const QString pyPupils = dir.filePath("py-pupils");
    QDir().mkpath(pyPupils);
    if (const double py = python({"files", pyPupils, QString::number(Rows)}))
        std::printf("Python script, the same files: %.3f s; ratio Python / Kavrelund = %.1f\n", py, py / pupilSeconds);

    // User folders with three inner folders each.
    freshTable();
    Module1::CFInside = QStringList{QString(), "Documents", "Work", "Shared"};
    const QString folders = dir.filePath("folders");
    QDir().mkpath(folders);
    clock.restart();
    Module1::ExportFolders(false, link(folders));
    waitFor(exportpupils::lastFolderTreeWorker());
    const double folderSeconds = double(clock.nsecsElapsed()) / 1e9;
    const int made = exportpupils::lastFolderTreeWorker()->result().made;
    const bool foldersOk = made == Rows * 4 && entries(folders) == Rows && folderSeconds < 2.0;
    pass = pass && foldersOk;
    std::printf("%d user folders with 3 inner folders each (%d folders): %.3f s (target < 2 s) %s\n", Rows, made,
                folderSeconds, foldersOk ? "PASS" : "FAIL");
    const QString pyFolders = dir.filePath("py-folders");
    QDir().mkpath(pyFolders);
    if (const double py = python({"folders", pyFolders, QString::number(Rows)}))
        std::printf("Python script, the same folders: %.3f s; ratio Python / Kavrelund = %.1f\n", py,
                    py / folderSeconds);

    std::printf("Peak memory: %ld MB\n", peakMemoryMB());
    return pass ? 0 : 1;
}
