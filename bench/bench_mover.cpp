// The Mover's road at district scale, as an administrator takes it in the main window (offscreen): the users
// imported through the import window, View > Mover, both roots chosen with "Choose…" (staged answers), "Migrate
// All" followed until the pane shows the run's end (the main window's own 250 ms timer hands the report and the
// progress over), and "Save Report…" (staged answer).
//   1. Pairing the users' home folders of two roots at 20,000 and at 80,000 homes (goal: at or below the plain
//      script), beside bench/mover_pairing.py doing the same listing, filing and lookups, run by the system's own
//      interpreter /usr/bin/python3 (bench::pythonInterpreter(); the benchmark says which ran it).
//   2. Copying pupil homes whose files lie 5 and 25 folders deep (goal: at most 0.8 times cp -a at both depths, on
//      the cores cp leaves idle: several pairs at once; the cost of an entry the same at any depth), against `cp -a`
//      of the same tree, best of three each. Pin it to 2 and to 4 cores (taskset -c 0,1 / 0-3).
//   3. The same 2,000 pairs of one file each under roots 6 and 36 folders deep (goal: the same time at both depths).
// Each part prints its steps' times, the ratio, our peak memory during the part and the plain script's.
//
// The roots lie in memory (/dev/shm) where the machine has it, so that the figures are our code's and not the
// disk's.
//
// Usage: bench_mover [homes-to-copy [pairing|copying|depth]]   (default 200 homes of about 2 MB each; every part)

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "app/Window1.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "import/ui/ImportUsers.h"
#include "kit/ui/Application.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Dialogs.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/PairPool.h"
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
#include <memory>
#include <type_traits>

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

// Runs a program to its end; the seconds it took.
double timed(const QString& program, const QStringList& args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return secondsSince(clock);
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
    *completed = ended && w().mover().report().endsWith(u": Migration completed");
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

// The peak memory since the last reset, in MB (the whole program's peak where the system cannot reset it).
double partPeakMB()
{
    return double(bench::peakMemoryKiB()) / 1024.0;
}

void pairingPart(const QString& base, int users)
{
    bench::resetPeakMemory();
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    QDir().mkpath(source);
    QDir().mkpath(dest);
    QFile list(base + "/users.txt");
    list.open(QIODevice::WriteOnly);
    for (int r = 1; r <= users; ++r) {
        // Homes differ in case between the roots; every tenth user has no home on the destination side.
        QDir().mkpath(source + "/" + pupil(r).toUpper() + "/Documents");
        if (r % 10)
            QDir().mkpath(dest + "/" + pupil(r) + "/Documents");
        list.write(pupil(r).toUtf8() + "\n");
    }
    list.close();

    const double import = importUsers(base + "/import.txt", users);
    const double choose = chooseRoots(source, dest);
    // The source subfolders are empty: the run formulates and checks the names, pairs the homes and looks up each
    // pair's subfolders, nothing else.
    setChoices(false);
    bool completed = false;
    double worker = 0;
    const double run = migrate(&completed, &worker);
    const QString report = w().mover().report().toString();
    const qsizetype reportBytes = report.toUtf8().size();
    const double save = saveReport(base + "/Migration Report.txt");
    const double ownPeak = partPeakMB();
    // What the pane's report area itself takes to lay out the report's lines: the same text appended to a fresh
    // control of the area's kind, as the hand-over appends it.
    double areaSeconds = 0;
    {
        std::remove_pointer_t<decltype(w().fmDetailsField())> area;
        QElapsedTimer clock;
        clock.start();
        area.appendText(report);
        areaSeconds = secondsSince(clock);
    }

    const bench::ScriptRun script =
        bench::runPython(QStringLiteral(KAV_BENCH_DIR "/mover_pairing.py"),
                         {source, dest, base + "/users.txt", QStringLiteral("Documents")});
    const double python = script.seconds;
    std::printf("Pairing %d users' homes in two roots of %d and %d homes, through the main window\n", users, users,
                users - users / 10);
    std::printf("  import of %d users through the import window: %.3f s\n", users, import);
    std::printf("  both roots chosen: %.3f s\n", choose);
    std::printf("  Migrate All to the end shown in the pane (formulation, duplicate checks, pairing, every pair's "
                "lookups, %.1f MB of report): %.3f s%s; the worker itself ended after %.3f s\n",
                double(reportBytes) / (1 << 20), run, completed ? "" : "  (did not complete!)", worker);
    std::printf("    of which the report area lays out the report's %lld lines: %.3f s (the same text appended to a "
                "fresh report area)\n",
                (long long)report.count(QLatin1Char('\r')), areaSeconds);
    std::printf("  Save Report: %.3f s\n", save);
    if (!script.ok)
        std::printf("  mover_pairing.py did not run (%s)\n", script.err.constData());
    std::printf("  %s mover_pairing.py doing the same listing and lookups: %.3f s; ratio Kavrelund / Python = %.2f "
                "(goal at most 1); without the report area's own layout %.2f\n",
                qPrintable(bench::pythonInterpreter()), python, run / python, (run - areaSeconds) / python);
    std::printf("  peak memory: Kavrelund %.0f MB (the whole program with its window), Python %.0f MB\n", ownPeak,
                scriptPeakMB(script.err));
}

// A pupil's home: a chain of depth folders below Documents, a 64 KiB file at each level and 150 small files at the
// deepest; the bytes written.
qint64 makeHome(const QString& docs, int depth)
{
    qint64 bytes = 0;
    QString folder = docs;
    for (int level = 1; level <= depth; ++level) {
        folder += QStringLiteral("/level%1").arg(level);
        QDir().mkpath(folder);
        writeFile(folder + "/picture.jpg", 64 << 10);
        bytes += 64 << 10;
    }
    for (int i = 0; i < 150; ++i) {
        writeFile(folder + QStringLiteral("/note%1.txt").arg(i), 4096);
        bytes += 4096;
    }
    return bytes;
}

void copyingPart(const QString& base, int homes, int depth)
{
    bench::resetPeakMemory();
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    qint64 bytes = 0;
    for (int r = 1; r <= homes; ++r)
        bytes += makeHome(source + "/" + pupil(r) + "/Documents", depth);
    auto emptyHomes = [&] {
        QDir(dest).removeRecursively();
        for (int r = 1; r <= homes; ++r)
            QDir().mkpath(dest + "/" + pupil(r));
    };
    emptyHomes();
    importUsers(base + "/import.txt", homes);
    chooseRoots(source, dest);

    // Each way runs three times, in turn, and the best time of each counts.
    double cp = 1e9, copy = 1e9, verified = 1e9, copyWorker = 1e9, verifiedWorker = 1e9;
    bool complete = true;
    for (int round = 0; round < 3; ++round) {
        QDir(base + "/ByCp").removeRecursively();
        cp = qMin(cp, timed("cp", {"-a", source, base + "/ByCp"}));
        for (const bool verify : {false, true}) {
            emptyHomes();
            setChoices(verify);
            bool completed = false;
            double worker = 0;
            const double shown = migrate(&completed, &worker);
            double& best = verify ? verified : copy;
            best = qMin(best, shown);
            double& bestWorker = verify ? verifiedWorker : copyWorker;
            bestWorker = qMin(bestWorker, worker);
            complete = complete && completed;
        }
    }
    const int files = homes * (depth + 150);
    std::printf("Copying on %d threads beside the worker (the cores this process may run on)\n", movertool::pairThreads());
    std::printf("Copying %d pupil homes (%.0f MB in %d files, the deepest %d folders below Documents) into empty "
                "homes through the main window, best of three\n",
                homes, double(bytes) / (1 << 20), files, depth);
    std::printf("  cp -a: %.3f s (%.1f us a file)\n", cp, cp * 1e6 / files);
    std::printf("  Migrate All, Copy: the worker %.3f s (%.1f us a file), ratio Kavrelund / cp -a = %.2f (goal at "
                "most 0.8)%s; to the end shown in the pane %.3f s, ratio %.2f\n",
                copyWorker, copyWorker * 1e6 / files, copyWorker / cp, complete ? "" : " (incomplete!)", copy,
                copy / cp);
    std::printf("  Migrate All, Copy with file-count verification: the worker %.3f s, ratio %.2f; to the end shown "
                "in the pane %.3f s, ratio %.2f\n",
                verifiedWorker, verifiedWorker / cp, verified, verified / cp);
    std::printf("  peak memory: Kavrelund %.0f MB (the whole program with its window), cp -a a few MB\n", partPeakMB());
}

// The same pairs, one file each, under roots that lie depth folders deep (the roots' own paths counted from "/"):
// the worker's seconds for a Copy that adds, best of three. A pair costs the same whatever the depth of its roots.
double deepRootsRun(const QString& base, int pairs, int depth)
{
    QString top = base;
    for (int level = int(base.count(QLatin1Char('/'))) + 1; level < depth; ++level)
        top += QStringLiteral("/level%1").arg(level);
    const QString source = top + "/Old";
    const QString dest = top + "/New";
    for (int r = 1; r <= pairs; ++r) {
        QDir().mkpath(source + "/" + pupil(r) + "/Documents");
        writeFile(source + "/" + pupil(r) + "/Documents/essay.txt", 4096);
    }
    chooseRoots(source, dest);
    double best = 1e9;
    bool complete = true;
    for (int round = 0; round < 3; ++round) {
        QDir(dest).removeRecursively();
        for (int r = 1; r <= pairs; ++r)
            QDir().mkpath(dest + "/" + pupil(r) + "/Documents");
        setChoices(false);
        bool completed = false;
        double worker = 0;
        migrate(&completed, &worker);
        best = qMin(best, worker);
        complete = complete && completed;
    }
    if (!complete)
        std::printf("  (the run with roots %d folders deep did not complete!)\n", depth);
    return best;
}

void deepRootsPart(const QString& shallowBase, const QString& deepBase, int pairs)
{
    bench::resetPeakMemory();
    importUsers(shallowBase + "/import.txt", pairs);
    const int shallow = 6, deep = 36;
    const double near = deepRootsRun(shallowBase, pairs, shallow);
    const double far = deepRootsRun(deepBase, pairs, deep);
    std::printf("Copying %d pairs of one file each, the same work under roots %d and %d folders deep, through the main "
                "window, best of three\n",
                pairs, shallow, deep);
    std::printf("  roots %d deep: the worker %.3f s (%.1f us a pair)\n", shallow, near, near * 1e6 / pairs);
    std::printf("  roots %d deep: the worker %.3f s (%.1f us a pair)\n", deep, far, far * 1e6 / pairs);
    std::printf("  ratio deep / shallow = %.2f (goal 1: a pair costs the same at any depth of its roots)\n", far / near);
    std::printf("  peak memory: Kavrelund %.0f MB (the whole program with its window)\n", partPeakMB());
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setApplicationName(QStringLiteral("Kavrelund"));
    app.setQuitOnLastWindowClosed(false);
    const int homes = argc > 1 && QString(argv[1]).toInt() > 0 ? QString(argv[1]).toInt() : 200;
    const QString only = argc > 2 ? QString(argv[2]) : QString();

    QTemporaryDir programFolders;
    bench::startProgram(programFolders);
    w().show();
    w()._ViewMover_Action();

    // In memory where the machine has it, else in the temporary folder.
    const auto workFolder = [] {
        auto memory = std::make_unique<QTemporaryDir>(QStringLiteral("/dev/shm/kavrelund-bench-XXXXXX"));
        return memory->isValid() ? std::move(memory) : std::make_unique<QTemporaryDir>();
    };
    if (only.isEmpty() || only == "pairing") {
        bench::printPythonInterpreter();
        for (const int users : {20'000, 80'000}) {
            const auto dir = workFolder();
            pairingPart(dir->path(), users);
        }
    }
    if (only.isEmpty() || only == "depth") {
        const auto shallow = workFolder();
        const auto deep = workFolder();
        deepRootsPart(shallow->path(), deep->path(), 2'000);
    }
    if (only.isEmpty() || only == "copying") {
        for (const int depth : {5, 25}) {
            const auto dir = workFolder();
            copyingPart(dir->path(), homes, depth);
        }
    }
    return 0;
}
