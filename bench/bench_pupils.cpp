// The pupil files and the folder tree at school scale, taken as the administrator takes them through the main
// window (offscreen): a class list of 10,000 pupils imported through the source sheet, the open dialog and the import
// window, the user-name and password formulas typed into their fields, the kind chosen and confirmed in its set-up
// window, and "Export…" with the folder dialog answered, to the worker's end. 10,000 Tapwright pupil files (plain
// passwords formulated from the built-in word list) and 10,000 user folders with three inner folders each, targets
// under 2 s each from "Export…" (names formulated and checked for duplicates as the export does). Beside each, in
// the same run, bench/pupils.py does the same file work in the simplest way in Python; each step's time, the ratio
// of the two times and the peak memory are printed.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/services/ProgressBox.h"
#include "app/Window1.h"
#include "export/pupils/FolderTreeExport.h"
#include "export/pupils/PupilWriter.h"
#include "export/pupils/ui/CFSetup.h"
#include "export/pupils/ui/PupilSetupWindow.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportUsers.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"

#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

namespace {

constexpr int Rows = 10'000;
constexpr int FoldersKind = 3;
constexpr int TapwrightKind = 4;

// The class list: "Pupil" and a number, no passwords of its own (they are formulated), no groups.
bool writeClassList(const QString& path)
{
    QByteArray text = "First Name\tLast Name\n";
    for (int row = 1; row <= Rows; ++row)
        text += "Pupil\t" + QByteArray::number(row) + "\n";
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

void waitUntil(const std::function<bool()>& done)
{
    while (!done())
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

// The source sheet, the open dialog and the import window: tab-delimited, the first line names the columns.
void importThroughTheWindow(const QString& path)
{
    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [](kit::Window* w) {
        auto* sheet = static_cast<ImportChoices*>(w);
        sheet->TextButton()->click();
        sheet->PushButton1()->click();
    });
    kit::dialogs::stageOpenFile(path);
    Module1::ImportUsers();
    ImportDialog* importWindow = ImportDialog::existing();
    if (!importWindow)
        return;
    importWindow->TabRadio()->click();
    if (!importWindow->IgnoreCheckbox()->isChecked())
        importWindow->IgnoreCheckbox()->click();
    importWindow->AddItem(QStringLiteral("First Name"));
    importWindow->AddItem(QStringLiteral("Last Name"));
    importWindow->OKButton()->click();
    waitUntil([] { return !ImportDialog::existing(); });
}

// "Setup…" for the kind, its window confirmed by fill and OK.
void setUp(Window1& w, int kind, const QString& window, std::function<void(kit::Window*)> fill)
{
    w.ExportSelPopup()->setListIndex(kind);
    kit::dialogs::stageWindow(window, std::move(fill));
    w.SetupButton()->click();
}

// "Export…" into folder; the seconds to the worker's end, and to the sheet closed.
struct Run
{
    double toWorkerEnd = 0;
    double toSheetClosed = 0;
};
Run exportInto(Window1& w, const QString& folder, const std::function<kit::Thread*()>& worker)
{
    kit::dialogs::stageFolder(folder);
    QElapsedTimer clock;
    clock.start();
    w.CreateButton()->click();
    kit::Thread* started = worker();
    if (started && started->state() != kit::Thread::NotRunning) {
        QEventLoop loop;
        QObject::connect(started, &kit::Thread::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    Run run;
    run.toWorkerEnd = bench::seconds(clock.nsecsElapsed());
    waitUntil([] { return !ProgressBox::existing(); });
    run.toSheetClosed = bench::seconds(clock.nsecsElapsed());
    return run;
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
    return bench::seconds(clock.nsecsElapsed());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    QTemporaryDir home;
    QTemporaryDir dir;
    Window1& w = bench::startProgram(home);
    w.show();
    bool pass = true;

    // The class list, imported and formulated as the administrator does it.
    const QString list = dir.filePath("class.txt");
    if (!writeClassList(list)) {
        std::printf("Could not write the class list\n");
        return 1;
    }
    QElapsedTimer clock;
    clock.start();
    importThroughTheWindow(list);
    std::printf("Import of %d pupils through the import window: %.3f s (%d rows)\n", Rows,
                bench::seconds(clock.nsecsElapsed()), Module1::numofusers);
    w.constructionfield()->setText(QStringLiteral("<f0> <l0>"));
    w.oipbox()->setValue(true);
    w.pwconstructionfield()->setText(QStringLiteral("<aw><n2>"));
    w.MasterKeyField()->setText(QStringLiteral("kavrelund"));
    w.MasterKeyConfirmField()->setText(QStringLiteral("kavrelund"));

    // Pupil files.
    const QString pupils = dir.filePath("pupils");
    QDir().mkpath(pupils);
    setUp(w, TapwrightKind, QStringLiteral("TWSetup"),
          [](kit::Window* window) { static_cast<TWSetup*>(window)->PushButton1()->click(); });
    const Run pupilRun = exportInto(w, pupils, [] { return exportpupils::lastPupilWriter(); });
    const int written = exportpupils::lastPupilWriter() ? exportpupils::lastPupilWriter()->result().written : 0;
    const bool pupilsOk = written == Rows && entries(pupils) == Rows && pupilRun.toWorkerEnd < 2.0;
    pass = pass && pupilsOk;
    std::printf("\"Export…\" to %d pupil files (names, duplicate check, passwords, files): %.3f s (target < 2 s) %s; "
                "the sheet closed at %.3f s\n",
                written, pupilRun.toWorkerEnd, pupilsOk ? "PASS" : "FAIL", pupilRun.toSheetClosed);
    const QString pyPupils = dir.filePath("py-pupils");
    QDir().mkpath(pyPupils);
    if (const double py = python({"files", pyPupils, QString::number(Rows)}))
        std::printf("Python script, the same files: %.3f s; ratio Python / Kavrelund = %.2f\n", py,
                    py / pupilRun.toWorkerEnd);

    // User folders with three inner folders each.
    const QString folders = dir.filePath("folders");
    QDir().mkpath(folders);
    setUp(w, FoldersKind, QStringLiteral("CFSetup"), [](kit::Window* window) {
        auto* setup = static_cast<CFSetup*>(window);
        setup->insidefolderfield()->setText(QStringLiteral("Documents\rWork\rShared"));
        setup->OKButton()->click();
    });
    const Run folderRun = exportInto(w, folders, [] { return exportpupils::lastFolderTreeWorker(); });
    const int made = exportpupils::lastFolderTreeWorker() ? exportpupils::lastFolderTreeWorker()->result().made : 0;
    const bool foldersOk = made == Rows * 4 && entries(folders) == Rows && folderRun.toWorkerEnd < 2.0;
    pass = pass && foldersOk;
    std::printf("\"Export…\" to %d user folders with 3 inner folders each (%d folders): %.3f s (target < 2 s) %s; "
                "the sheet closed at %.3f s\n",
                Rows, made, folderRun.toWorkerEnd, foldersOk ? "PASS" : "FAIL", folderRun.toSheetClosed);
    const QString pyFolders = dir.filePath("py-folders");
    QDir().mkpath(pyFolders);
    if (const double py = python({"folders", pyFolders, QString::number(Rows)}))
        std::printf("Python script, the same folders: %.3f s; ratio Python / Kavrelund = %.2f\n", py,
                    py / folderRun.toWorkerEnd);

    std::printf("Peak memory: %ld MiB\n", bench::peakMemoryKiB() / 1024);
    return pass ? 0 : 1;
}
