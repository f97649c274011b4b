// The Mover's road at district scale, as an administrator takes it in the main window (offscreen): the users
// imported through the import window, View > Mover, both roots chosen with "Choose…" (staged answers), "Migrate
// All" followed until the pane shows the run's end (the main window's own 250 ms timer hands the report and the
// progress over), and "Save Report…" (staged answer).
//   1. Pairing 50,000 users' home folders in two roots of 50,000 and 45,000 homes (target under 1 s from the
//      click to the end shown in the pane), beside bench/mover_pairing.py doing the same listing, filing and
//      lookups in Python.
//   2. Copying a tree of homes (small files, middling files and one large file each) through the pane, against
//      `cp -a` of the same tree, both followed by `sync`, best of three each, so that the figure says whether
//      the copy is bound by the disk or by us.
// Each part prints its steps' times, the ratio, our peak memory and the plain script's.
//
// The pairing's roots lie in memory (/dev/shm) where the machine has it, so that the figure is our code's and not
// the disk's; the copies lie on the disk.
//
// Usage: bench_mover [homes-to-copy [pairing|copying]]   (default 50 homes, about 280 MB; both parts)

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/Window1.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportUsers.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/ThreadM.h"
#include "tools/mover/ui/MoverPane.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

Window1& w()
{
    return Window1::instance();
}

// Runs the event loop until done() holds; false when it did not within the time.
bool waitFor(const std::function<bool()>& done, int timeoutMs = 600'000)
{
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

double secondsSince(const QElapsedTimer& clock)
{
    return double(clock.nsecsElapsed()) / 1e9;
}

double ownPeakMB()
{
    return double(bench::peakMemoryKiB()) / 1024.0;
}

// Runs a program to its end; the seconds it took, and what it wrote on standard error.
double timed(const QString& program, const QStringList& args, QByteArray* errors = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    const double seconds = secondsSince(clock);
    if (errors)
        *errors = p.readAllStandardError();
    return seconds;
}

// The peak memory the plain script reports of itself ("peak memory: N kB"), in MB; -1 when it says nothing.
double scriptPeakMB(const QByteArray& errors)
{
    for (const QByteArray& line : errors.split('\n')) {
        if (line.startsWith("peak memory:"))
            return line.mid(12).trimmed().split(' ').first().toDouble() / 1024.0;
    }
    return -1;
}

void writeFile(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(1 << 16, 'k');
    for (qint64 left = bytes; left > 0; left -= block.size())
        f.write(block.constData(), qMin<qint64>(left, block.size()));
}

QString pupil(int r)
{
    return QStringLiteral("pupil%1").arg(r, 5, 10, QLatin1Char('0'));
}

// Writes the import file of users 1 to n (user name and short name both pupilNNNNN) and imports it as an
// administrator does: File > Import, the text source, the file, the two headings, OK. The seconds it took.
double importUsers(const QString& file, int n)
{
    QFile out(file);
    out.open(QIODevice::WriteOnly);
    out.write("Username\tShort Name\n");
    for (int r = 1; r <= n; ++r)
        out.write((pupil(r) + QLatin1Char('\t') + pupil(r) + QLatin1Char('\n')).toUtf8());
    out.close();

    QElapsedTimer clock;
    clock.start();
    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [](kit::Window* window) {
        auto* sheet = static_cast<ImportChoices*>(window);
        sheet->TextButton()->click();
        sheet->PushButton1()->click();
    });
    kit::dialogs::stageOpenFile(file);
    Module1::ImportUsers();
    if (ImportDialog* dialog = ImportDialog::existing()) {
        dialog->TabRadio()->click();
        dialog->IgnoreCheckbox()->click();
        dialog->AddItem(QStringLiteral("Username"));
        dialog->AddItem(QStringLiteral("Short Name"));
        dialog->OKButton()->click();
    }
    waitFor([] { return !ImportDialog::existing(); });
    return secondsSince(clock);
}

// Both "Choose…" buttons with staged answers.
double chooseRoots(const QString& source, const QString& dest)
{
    QElapsedTimer clock;
    clock.start();
    kit::dialogs::stageFolder(source);
    w().choosebutton()->click();
    kit::dialogs::stageFolder(dest);
    w().Dchoosebutton()->click();
    return secondsSince(clock);
}

// "Migrate All", then the run followed until the pane shows its end. The seconds it took; *workerSeconds those
// until the worker itself ended (the pane shows the end at the interface timer's next tick, up to 250 ms later);
// *completed tells whether the report ends as a finished run's does.
double migrate(bool* completed, double* workerSeconds = nullptr)
{
    QElapsedTimer clock;
    clock.start();
    w().MigrateButton()->click();
    if (QPointer<ThreadM> worker = w().mover().lastRun()) {
        QObject::connect(worker, &kit::Thread::finished, worker, [&clock, workerSeconds] {
            if (workerSeconds)
                *workerSeconds = secondsSince(clock);
        });
    }
    const bool ended =
        waitFor([] { return !MoverModule::busy() && w().MigrateButton()->text() == QLatin1String("Migrate All"); });
    const double seconds = secondsSince(clock);
    *completed = ended && w().mover().report().endsWith(QLatin1String(": Migration completed"));
    return seconds;
}

double saveReport(const QString& file)
{
    QElapsedTimer clock;
    clock.start();
    kit::dialogs::stageSaveFile(file);
    w().SaveReportButton()->click();
    return secondsSince(clock);
}

void setChoices(bool verify)
{
    w().CMMenu()->setListIndex(0);
    w().ReplacePopup()->setListIndex(0);
    w().VerifyCheckBox()->setValue(verify);
}

void pairingPart(const QString& base)
{
    constexpr int Users = 50'000;
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    QDir().mkpath(source);
    QDir().mkpath(dest);
    QFile list(base + "/users.txt");
    list.open(QIODevice::WriteOnly);
    for (int r = 1; r <= Users; ++r) {
        // Homes differ in case between the roots; every tenth user has no home on the destination side.
        QDir().mkpath(source + "/" + pupil(r).toUpper() + "/Documents");
        if (r % 10)
            QDir().mkpath(dest + "/" + pupil(r) + "/Documents");
        list.write(pupil(r).toUtf8() + "\n");
    }
    list.close();

    const double import = importUsers(base + "/import.txt", Users);
    const double choose = chooseRoots(source, dest);
    // The source subfolders are empty: the run formulates and checks the names, pairs the homes and looks up each
    // pair's subfolders, nothing else.
    setChoices(false);
    bool completed = false;
    double worker = 0;
    const double run = migrate(&completed, &worker);
    const qsizetype reportBytes = w().mover().report().toUtf8().size();
    const double save = saveReport(base + "/Migration Report.txt");
    const double ownPeak = ownPeakMB();

    QByteArray scriptSays;
    const double python = timed(
        "python3", {QStringLiteral(KAV_BENCH_DIR "/mover_pairing.py"), source, dest, base + "/users.txt", "Documents"},
        &scriptSays);
    std::printf("Pairing %d users' homes in two roots of %d and %d homes, through the main window\n", Users, Users,
                Users - Users / 10);
    std::printf("  import of %d users through the import window: %.3f s\n", Users, import);
    std::printf("  both roots chosen: %.3f s\n", choose);
    std::printf("  Migrate All to the end shown in the pane (formulation, duplicate checks, pairing, every pair's "
                "lookups, %.1f MB of report): %.3f s%s; the worker itself ended after %.3f s\n",
                double(reportBytes) / (1 << 20), run, completed ? "" : "  (did not complete!)", worker);
    std::printf("  Save Report: %.3f s\n", save);
    std::printf("  Python script doing the same listing and lookups: %.3f s; ratio Kavrelund / Python = %.2f\n", python,
                run / python);
    std::printf("  peak memory: Kavrelund %.0f MB (the whole program with its window), Python %.0f MB\n", ownPeak,
                scriptPeakMB(scriptSays));
}

void copyingPart(const QString& base, int homes)
{
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    qint64 bytes = 0;
    for (int r = 1; r <= homes; ++r) {
        const QString docs = source + "/" + pupil(r) + "/Documents";
        QDir().mkpath(docs + "/Projects/Old");
        for (int i = 0; i < 100; ++i)
            writeFile(docs + QString("/Projects/Old/note%1.txt").arg(i), 4096), bytes += 4096;
        for (int i = 0; i < 5; ++i)
            writeFile(docs + QString("/picture%1.jpg").arg(i), 256 << 10), bytes += 256 << 10;
        writeFile(docs + "/film.mov", 4 << 20);
        bytes += 4 << 20;
    }
    auto emptyHomes = [&] {
        QDir(dest).removeRecursively();
        for (int r = 1; r <= homes; ++r)
            QDir().mkpath(dest + "/" + pupil(r));
        timed("sync", {});
    };
    emptyHomes();
    importUsers(base + "/import.txt", homes);
    chooseRoots(source, dest);

    // The disk is shared: each way runs three times, in turn, and the best time of each counts.
    double cp = 1e9, copy = 1e9, verified = 1e9, copyWorker = 1e9, verifiedWorker = 1e9;
    bool complete = true;
    for (int round = 0; round < 3; ++round) {
        QDir(base + "/ByCp").removeRecursively();
        timed("sync", {});
        cp = qMin(cp, timed("cp", {"-a", source, base + "/ByCp"}) + timed("sync", {}));
        for (const bool verify : {false, true}) {
            emptyHomes();
            setChoices(verify);
            bool completed = false;
            double worker = 0;
            const double shown = migrate(&completed, &worker);
            const double synced = timed("sync", {});
            double& best = verify ? verified : copy;
            best = qMin(best, shown + synced);
            double& bestWorker = verify ? verifiedWorker : copyWorker;
            bestWorker = qMin(bestWorker, worker + synced);
            complete = complete && completed;
        }
    }
    std::printf("Copying %d homes (%.0f MB in %d files) into empty homes through the main window, each followed by "
                "sync, best of three\n",
                homes, double(bytes) / (1 << 20), homes * 106);
    std::printf("  cp -a: %.3f s\n", cp);
    std::printf(
        "  Migrate All, Copy, to the end shown in the pane: %.3f s, ratio Kavrelund / cp -a = %.2f%s; the worker "
        "itself: %.3f s, ratio %.2f\n",
        copy, copy / cp, complete ? "" : " (incomplete!)", copyWorker, copyWorker / cp);
    std::printf("  Migrate All, Copy with file-count verification: %.3f s, ratio Kavrelund / cp -a = %.2f; the worker "
                "itself: %.3f s, ratio %.2f\n",
                verified, verified / cp, verifiedWorker, verifiedWorker / cp);
    std::printf("  peak memory: Kavrelund %.0f MB\n", ownPeakMB());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Kavrelund"));
    app.setQuitOnLastWindowClosed(false);
    const int homes = argc > 1 ? QString(argv[1]).toInt() : 50;
    const QString only = argc > 2 ? QString(argv[2]) : QString();

    QTemporaryDir programFolders;
    bench::startProgram(programFolders);
    w().show();
    w()._ViewMover_Action();

    if (only.isEmpty() || only == "pairing") {
        QTemporaryDir memory(QStringLiteral("/dev/shm/kavrelund-bench-XXXXXX"));
        QTemporaryDir disk;
        pairingPart(memory.isValid() ? memory.path() : disk.path());
    }
    if (only.isEmpty() || only == "copying") {
        QTemporaryDir dir;
        copyingPart(dir.path(), homes > 0 ? homes : 50);
    }
    return 0;
}
