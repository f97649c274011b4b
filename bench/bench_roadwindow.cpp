// The main road as an administrator takes it, through the real main window offscreen: a comma file of 200,000
// people opened from the tool bar's "Import" (the source sheet and the open dialog answered in advance), four
// headings chosen in the import window and OK, the users set-up with a groups file, "Append number for
// duplicates" ticked, "Export…" with the master password and the save dialog answered, the worker writing the users
// and groups files, and the append log shown on the "Duplicates" tab. Two rosters: one in which a few hundred first
// and last names repeat (so the checks number most rows) and one of unique names.
//
// Each roster runs in a child process of its own, so that its peak memory is its own. Every step prints its wall
// time, its CPU time and the peak resident memory while it ran; beside each road, in the same run, bench/mainroad.py
// does the same import-to-file work in the plainest Python, and the ratios of time and peak memory are printed.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "app/Window1.h"
#include "app/services/ProgressBox.h"
#include "export/server/ExportThread.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "import/ui/ImportChoices.h"
#include "import/ui/ImportDialog.h"
#include "kit/OSVersion.h"
#include "kit/ui/Application.h"
#include "kit/ui/Controls.h"
#include "kit/ui/Dialogs.h"

#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

#include <cstdio>

using bench::cpuNs;
using bench::seconds;

namespace {

constexpr int Rows = 200'000;

// The two rosters: with heavy duplicates, 20 first names by 20 last names (400 people's names, each 500 times, and
// fewer short names still, since first names share their initials); and unique names.
enum class Roster { Duplicates, Unique };

bool writeRoster(const QString& path, Roster roster)
{
    static const char* const firsts[] = {"Anna",  "Ben",   "Clara", "David", "Emma",  "Felix", "Greta",
                                         "Hugo",  "Ida",   "Jonas", "Karin", "Lukas", "Mia",   "Noah",
                                         "Olga",  "Paul",  "Rosa",  "Simon", "Tilda", "Ulrich"};
    static const char* const lasts[] = {"Berg",   "Dahl",  "Ek",    "Falk",  "Holm",  "Karlsson", "Lind",
                                        "Lund",   "Moberg", "Nord", "Ohlin", "Persson", "Rask",   "Sand",
                                        "Strand", "Thorn", "Vik",   "Wall",  "Ytter", "Zorn"};
    return bench::writeRows(path, "First Name,Last Name,Password,Group(s)\n", Rows, [roster](QByteArray& block, int i) {
        if (roster == Roster::Duplicates)
            block += QByteArray(firsts[i % 20]) + ',' + lasts[(i / 20) % 20];
        else
            block += "Pupil" + QByteArray::number(i) + ",Name" + QByteArray::number(i);
        block += ",,Class " + QByteArray::number(i % 400) + '\n';
    });
}

// The peak resident memory is measured per step: the kernel's high-water mark is reset to the present size before
// each step (where the system allows it).
void resetPeak()
{
    QFile clear(QStringLiteral("/proc/self/clear_refs"));
    if (clear.open(QIODevice::WriteOnly))
        clear.write("5");
}

struct Step
{
    const char* name;
    qint64 wall = 0;
    qint64 cpu = 0;
    long peakKiB = 0;
};

// Times one step; the step's peak memory is the high-water mark while it ran.
template <typename Work> bool timed(Step& step, Work work)
{
    resetPeak();
    const qint64 cpu = cpuNs();
    QElapsedTimer clock;
    clock.start();
    const bool ok = work();
    step.wall = clock.nsecsElapsed();
    step.cpu = cpuNs() - cpu;
    step.peakKiB = bench::peakMemoryKiB();
    return ok;
}

// Lets the event loop run until done() holds, for at most a minute.
template <typename Done> bool until(Done done)
{
    QDeadlineTimer deadline(60000);
    while (!done()) {
        if (deadline.hasExpired())
            return false;
        kit::processEvents();
        if (!done())
            QThread::usleep(200);
    }
    return true;
}

// One road in this process: the figures of each step, then a line the parent reads. The program's own folders
// lie in the parent's temporary folder (beside out), which the parent removes, and this process removes them
// itself before it ends without tearing down.
int runRoad(const QString& csv, const QString& out, const QString& label)
{
    QTemporaryDir home(QFileInfo(out).absolutePath() + QStringLiteral("/home-XXXXXX"));
    if (!home.isValid()) {
        std::printf("FAIL: no folder for the program in %s\n", qPrintable(QFileInfo(out).absolutePath()));
        return 1;
    }
    kit::setEmulatedVersion(QStringLiteral("10.10.5"));
    Window1& w = bench::startProgram(home);
    w.show();
    kit::processEvents();

    // The formulation the administrator keeps in the preferences.
    Module1::concformat = "<f0> <l0>";
    Module1::ConcFormatS = "<f1><l0>";
    Module1::xlc = true;
    Module1::pwformulation = "<aw><n2>";
    Module1::oip = false;

    Step steps[] = {{"open the file (source sheet, open dialog, import window)"},
                    {"import window OK to the built table"},
                    {"\"Export...\" to the worker's start"},
                    {"the worker (users and groups files)"},
                    {"the append log shown on the Duplicates tab"}};
    enum { Open, Import, Export, Worker, Report };

    kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [](kit::Window* window) {
        auto* sheet = static_cast<ImportChoices*>(window);
        sheet->control<kit::RadioButton>(QStringLiteral("TextButton"))->click();
        sheet->EncodingMenu()->setListIndex(0);
        sheet->PushButton1()->click();
    });
    kit::dialogs::stageOpenFile(csv);
    if (!timed(steps[Open], [&] {
            w.Toolbar11()->itemNamed(QStringLiteral("Import"))->trigger();
            return ImportDialog::existing() != nullptr;
        })) {
        std::printf("FAIL: the import window did not open\n");
        return 1;
    }
    ImportDialog* importWindow = ImportDialog::existing();
    importWindow->CommaRadio()->click();
    importWindow->IgnoreCheckbox()->click();
    for (const char* h : {"First Name", "Last Name", "Password", "Group(s)"})
        importWindow->AddItem(QString::fromLatin1(h));
    if (!timed(steps[Import], [&] {
            importWindow->OKButton()->click();
            return until([] { return !ImportDialog::existing(); });
        }) ||
        Module1::numofusers != Rows) {
        std::printf("FAIL: the table holds %d rows\n", Module1::numofusers);
        return 1;
    }

    // The users set-up: user IDs from 1025, homes under /Users/ by short name, a groups file with one group.
    kit::dialogs::stageWindow(QStringLiteral("MacOSXSSetup"), [](kit::Window* window) {
        auto* setup = static_cast<MacOSXSSetup*>(window);
        setup->CreateUIDbox()->setChecked(true);
        setup->UIDStartField()->setText(QStringLiteral("1025"));
        setup->GIDField()->setText(QStringLiteral("20"));
        setup->SharepointField()->setText(QStringLiteral("/Users/"));
        setup->GroupExportCheckbox()->setChecked(true);
        setup->GIDStartField()->setText(QStringLiteral("1000"));
        setup->GroupExportListBox()->item(0, 0)->setText(QStringLiteral("Pupils"));
        setup->OKButton()->click();
    });
    w.ExportSelPopup()->setListIndex(0);
    w.SetupButton()->click();
    if (!w.DupNumberBox()->value())
        w.DupNumberBox()->click();
    w.MasterKeyField()->setText(QStringLiteral("kavrelund"));
    w.MasterKeyConfirmField()->setText(QStringLiteral("kavrelund"));
    kit::dialogs::stageSaveFile(out);

    ThreadDORUR* worker = nullptr;
    if (!timed(steps[Export], [&] {
            w.CreateButton()->click();
            worker = Module1::lastUsersExportThread();
            return worker != nullptr;
        })) {
        std::printf("FAIL: \"Export…\" started no worker\n");
        return 1;
    }
    if (!timed(steps[Worker], [&] { return until([&] { return !worker->running(); }); }) ||
        worker->result() != Module1::UsersExportEnd::Finished) {
        std::printf("FAIL: the worker did not finish\n");
        return 1;
    }
    if (!timed(steps[Report], [&] {
            if (!until([] { return !ProgressBox::existing(); }))
                return false;
            w.TabPanel1()->setValue(2);
            w.repaint();
            return w.AppendReportField()->textSize() == Module1::appendreport.size();
        })) {
        std::printf("FAIL: the append log was not shown\n");
        return 1;
    }

    qint64 wall = 0, cpu = 0;
    long peak = 0;
    std::printf("%s, %d rows (users file %.1f MB, groups file %.1f MB, append log %.1f million characters):\n",
                qPrintable(label), Rows, double(QFile(out).size()) / 1e6,
                double(QFile(QString(out).replace(QStringLiteral(".txt"), QStringLiteral("-groups.txt"))).size()) / 1e6,
                double(Module1::appendreport.size()) / 1e6);
    for (const Step& s : steps) {
        std::printf("  %-58s wall %6.3f s  CPU %6.3f s  peak %5ld MB\n", s.name, seconds(s.wall), seconds(s.cpu),
                    s.peakKiB / 1024);
        wall += s.wall;
        cpu += s.cpu;
        peak = qMax(peak, s.peakKiB);
    }
    std::printf("  %-58s wall %6.3f s  CPU %6.3f s  peak %5ld MB\n", "the road", seconds(wall), seconds(cpu),
                peak / 1024);
    std::printf("ROAD %lld %lld %ld %lld %lld %lld %lld\n", static_cast<long long>(wall), static_cast<long long>(cpu),
                peak, static_cast<long long>(steps[Import].wall), static_cast<long long>(steps[Export].wall),
                static_cast<long long>(steps[Worker].wall), static_cast<long long>(steps[Report].wall));
    std::fflush(stdout);
    // The process ends here: tearing down 200,000 rows and the window is no part of the road; only its folders go.
    home.remove();
    std::_Exit(0);
}

struct RoadFigures
{
    qint64 wall = 0, cpu = 0;
    long peakKiB = 0;
    qint64 import = 0, exportClick = 0, worker = 0, report = 0;
};

bool runChild(const QString& self, const QString& csv, const QString& out, const QString& label, RoadFigures* f)
{
    QProcess child;
    child.start(self, {QStringLiteral("--road"), csv, out, label});
    if (!child.waitForFinished(600000))
        return false;
    // The platform's warnings are noise here, unless the road failed.
    const QByteArray errors = child.readAllStandardError();
    bool found = false;
    for (const QByteArray& line : child.readAllStandardOutput().split('\n')) {
        if (line.startsWith("ROAD ")) {
            const QList<QByteArray> v = line.mid(5).split(' ');
            if (v.size() == 7) {
                f->wall = v[0].toLongLong();
                f->cpu = v[1].toLongLong();
                f->peakKiB = v[2].toLong();
                f->import = v[3].toLongLong();
                f->exportClick = v[4].toLongLong();
                f->worker = v[5].toLongLong();
                f->report = v[6].toLongLong();
                found = true;
            }
        } else if (!line.isEmpty()) {
            std::printf("%s\n", line.constData());
        }
    }
    if (!found || child.exitCode() != 0) {
        std::printf("%s", errors.constData());
        return false;
    }
    return true;
}

// The plain Python script on the same roster: its wall time and its peak memory (KiB).
bool runPython(const QString& csv, const QString& out, qint64* ns, long* peakKiB)
{
    const bench::ScriptRun python = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/mainroad.py"), {csv, out});
    if (!python.ok) {
        std::printf("Python script: did not run (%s)\n", python.err.constData());
        return false;
    }
    *ns = qint64(python.seconds * 1e9);
    *peakKiB = python.peakKiB;
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && qstrcmp(argv[1], "--road") == 0) {
        kit::Application app(argc, argv);
        return runRoad(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]),
                       QString::fromLocal8Bit(argv[4]));
    }

    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const struct
    {
        Roster roster;
        const char* label;
        const char* file;
    } roads[] = {{Roster::Duplicates, "Heavy duplicates (400 names)", "duplicates"},
                 {Roster::Unique, "Unique names", "unique"}};
    bool pass = true;
    bench::printPythonInterpreter();
    for (const auto& road : roads) {
        const QString csv = dir.filePath(QLatin1String(road.file) + QLatin1String(".csv"));
        if (!writeRoster(csv, road.roster)) {
            std::printf("FAIL: no roster\n");
            return 1;
        }
        RoadFigures f;
        if (!runChild(QCoreApplication::applicationFilePath(), csv,
                      dir.filePath(QLatin1String(road.file) + QLatin1String("-users.txt")),
                      QString::fromLatin1(road.label), &f)) {
            std::printf("FAIL: the road did not finish\n");
            return 1;
        }
        // Every step's target holds for both rosters; the ratio to the script comes from the same run.
        const struct
        {
            const char* what;
            bool holds;
            double figure;
            const char* target;
        } targets[] = {
            {"import window OK", seconds(f.import) <= 0.4, seconds(f.import), "<= 0.4 s"},
            {"\"Export...\" to the worker", seconds(f.exportClick) <= 0.6, seconds(f.exportClick), "<= 0.6 s"},
            {"the worker", seconds(f.worker) <= 0.35, seconds(f.worker), "<= 0.35 s"},
            {"peak memory (MB)", f.peakKiB <= 300 * 1024, double(f.peakKiB) / 1024, "<= 300 MB"},
        };
        for (const auto& t : targets) {
            std::printf("  target %-28s %8.3f %-9s %s\n", t.what, t.figure, t.target, t.holds ? "PASS" : "FAIL");
            pass = pass && t.holds;
        }
        qint64 pythonNs = 0;
        long pythonPeak = 0;
        if (runPython(csv, dir.filePath(QLatin1String(road.file) + QLatin1String("-py-users.txt")), &pythonNs,
                      &pythonPeak)) {
            const double ratio = double(pythonNs) / double(f.wall);
            std::printf("  Python script, same roster to the same two files: %.3f s, peak %ld MB; ratio of time "
                        "Python / Kavrelund = %.1f (target >= 4) %s, of peak memory Kavrelund / Python = %.1f\n",
                        seconds(pythonNs), pythonPeak / 1024, ratio, ratio >= 4.0 ? "PASS" : "FAIL",
                        pythonPeak > 0 ? double(f.peakKiB) / double(pythonPeak) : 0.0);
            pass = pass && ratio >= 4.0;
        } else {
            pass = false;
        }
    }
    std::fflush(stdout);
    return pass ? 0 : 1;
}
