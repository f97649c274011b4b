// The quit's save of a district's permission sets and saved jobs, taken as the user takes it: the program started
// (offscreen) on its Preferences folder, its main window shown, then closed, which saves both lists. Each start runs
// in a process of its own, held to the usual limit of 1,024 open files, so that its peak memory is its own and a save
// that kept a descriptor open for each file it wrote would fail. At 1,250, 5,000 and 20,000 sets and as many jobs
// (1, 4 and 16 times):
//  - the first quit: that many sets and jobs made in the session saved into empty folders;
//  - the next start and quit: the sets and jobs read at the start, one of each added in front, which moves every other
//    to a new number, so that every file is written again and every old one removed.
// Beside each, in the same run, a plain script (savedlists.py, by the system's interpreter) writes the same files
// aside, syncs the file system once, renames them into place and removes the old ones. Printed: each quit's time, its
// time a file, the ratio to the script, how the time a file grows from 1 to 16 times (1.0 is linear), and the peak
// memory of each start.

#include "BenchSupport.h"
#include "BenchWindow.h"
#include "app/Window1.h"
#include "kit/ui/Application.h"
#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/DistributorPane.h"
#include "tools/permissions/PermissionSet.h"
#include "tools/permissions/ui/PermissionsPane.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

#include <sys/resource.h>

namespace {

std::shared_ptr<BPermissionSet> roomSet(int i)
{
    auto set = std::make_shared<BPermissionSet>();
    set->name = QStringLiteral("Room %1").arg(i);
    set->user = QStringLiteral("admin");
    BPermissionLine line;
    line.path = QStringLiteral("/Users/room%1").arg(i);
    line.owner = QStringLiteral("teacher%1").arg(i);
    line.group = QStringLiteral("staff");
    line.chmodArgs = QStringLiteral("750");
    set->bpLine.append(line);
    return set;
}

std::shared_ptr<DistributionObj> roomJob(int i)
{
    auto job = std::make_shared<DistributionObj>();
    job->dName = QStringLiteral("Room %1").arg(i);
    job->subfolder = QStringLiteral("/Documents/Room %1/").arg(i);
    return job;
}

int filesIn(const QString& folder)
{
    return int(QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::System).size());
}

// One start and quit in this process: "--first" makes count sets and jobs in the session, "--again" adds one of each
// in front of those read. Writes "<quit seconds> <1 when every file is there>" to report.
int startAndQuit(bool first, const QString& homePath, int count, const QString& report, int argc, char** argv)
{
    const rlimit usual{1024, 1024};
    if (::setrlimit(RLIMIT_NOFILE, &usual) != 0)
        return 2;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    // As bench::startProgram starts it, in a home that stays from one start to the next.
    QDir().mkpath(homePath);
    kit::places::setOverride(kit::places::Place::ApplicationFolder, homePath);
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, homePath + QStringLiteral("/support"));
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();
    Window1& w = Window1::instance();
    w.show();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    permissionstool::SetList& sets = w.permissions().BPSet;
    QList<std::shared_ptr<DistributionObj>>& jobs = w.distributor().DistributionObject;
    if (first) {
        jobs.clear();
        for (int i = 1; i <= count; ++i) {
            sets.append(roomSet(i));
            jobs.append(roomJob(i));
        }
    } else {
        if (sets.size() != count + 1 || jobs.size() != count)
            return 3;
        sets.insert(1, roomSet(0));
        jobs.prepend(roomJob(0));
    }
    const int expected = first ? count : count + 1;
    QElapsedTimer clock;
    clock.start();
    w.close();
    QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    const double quit = bench::seconds(clock.nsecsElapsed());
    const QString preferences = homePath + QStringLiteral("/Preferences");
    const bool whole = filesIn(preferences + QStringLiteral("/Permissions")) == expected &&
                       filesIn(preferences + QStringLiteral("/Distributions")) == expected;
    QFile out(report);
    if (!out.open(QIODevice::WriteOnly))
        return 1;
    out.write(QStringLiteral("%1 %2\n").arg(quit, 0, 'f', 3).arg(whole ? 1 : 0).toUtf8());
    return 0;
}

struct Quit
{
    bench::ScriptRun run;
    double seconds = 0;
    bool whole = false;
};

Quit measureQuit(const QString& self, const QString& mode, const QString& home, int count, const QString& report)
{
    Quit q;
    QFile::remove(report);
    q.run = bench::runProgram(self, {mode, home, QString::number(count), report});
    QFile in(report);
    if (q.run.ok && in.open(QIODevice::ReadOnly)) {
        const QList<QByteArray> f = in.readAll().trimmed().split(' ');
        q.seconds = f.value(0).toDouble();
        q.whole = f.value(1) == "1";
    }
    return q;
}

double plainSave(const QString& after, const QString& target)
{
    const bench::ScriptRun run = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/savedlists.py"), {after, target});
    return run.ok ? run.out.trimmed().toDouble() : -1;
}

bool copyTree(const QString& from, const QString& to)
{
    return bench::runProgram(QStringLiteral("/bin/cp"), {QStringLiteral("-a"), from, to}).ok;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc == 5 && (QByteArray(argv[1]) == "--first" || QByteArray(argv[1]) == "--again"))
        return startAndQuit(QByteArray(argv[1]) == "--first", QString::fromLocal8Bit(argv[2]),
                            QByteArray(argv[3]).toInt(), QString::fromLocal8Bit(argv[4]), 1, argv);

    QCoreApplication app(argc, argv);
    const QString self = QCoreApplication::applicationFilePath();
    bench::printPythonInterpreter();
    std::printf("Each start held to 1,024 open files; times are wall clock of the quit (both lists saved).\n");
    bool pass = true;
    double firstPerFile[2] = {0, 0};
    double againPerFile[2] = {0, 0};
    for (const int scale : {1, 4, 16}) {
        const int count = 1250 * scale;
        QTemporaryDir dir;
        const QString home = dir.filePath(QStringLiteral("home"));
        const QString report = dir.filePath(QStringLiteral("report"));
        const Quit first = measureQuit(self, QStringLiteral("--first"), home, count, report);
        const QString preferences = home + QStringLiteral("/Preferences");
        const double plainFirst = plainSave(preferences, dir.filePath(QStringLiteral("plain-first")));
        const bool copied = copyTree(preferences, dir.filePath(QStringLiteral("plain-again")));
        const Quit again = measureQuit(self, QStringLiteral("--again"), home, count, report);
        const double plainAgain = copied ? plainSave(preferences, dir.filePath(QStringLiteral("plain-again"))) : -1;
        const bool ok = first.whole && again.whole && plainFirst >= 0 && plainAgain >= 0;
        pass = pass && ok;
        const int files = 2 * count;
        const double firstFile = first.seconds / files * 1e6;
        const double againFile = again.seconds / (files + 2) * 1e6;
        if (scale == 1) {
            firstPerFile[0] = firstFile;
            againPerFile[0] = againFile;
        } else if (scale == 16) {
            firstPerFile[1] = firstFile;
            againPerFile[1] = againFile;
        }
        std::printf("%d sets and %d jobs (%dx): first quit %.3f s (%.0f us a file), plain %.3f s, ratio %.2f; "
                    "next quit, one added in front %.3f s (%.0f us a file), plain %.3f s, ratio %.2f; "
                    "peak %.1f MB and %.1f MB %s\n",
                    count, count, scale, first.seconds, firstFile, plainFirst, first.seconds / qMax(plainFirst, 1e-3),
                    again.seconds, againFile, plainAgain, again.seconds / qMax(plainAgain, 1e-3),
                    double(first.run.peakKiB) / 1024.0, double(again.run.peakKiB) / 1024.0, ok ? "PASS" : "FAIL");
        std::fflush(stdout);
    }
    std::printf("Time a file at 16x over 1x: first quit %.2f, next quit %.2f (1.00 is linear)\n",
                firstPerFile[1] / qMax(firstPerFile[0], 1e-9), againPerFile[1] / qMax(againPerFile[0], 1e-9));
    return pass ? 0 : 1;
}
