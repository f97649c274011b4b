// A permission run as the administrator starts it: the Permissions pane offscreen, a five-line set selected in its
// list and "Set All" pressed, on this computer, over 2,000 users' folders (16,002 chown and chmod steps, typed many a
// line to the helper that serves the run, started once in the run's shell). Beside it, in the same run and on the
// same tree, the commands an administrator would type instead: each chown -R and chmod -R once over all the users'
// folders (bench/permissions-admin.sh, ten commands); and, on a second line, a plain sh script that runs the set's
// own commands one process each (bench/permissions.sh). Printed: the times, the ratios, the time per command, and
// the peak memory. Target: under 30 s.
//
//   bench_permissions [folders]      (root: the commands give the folders to root)

#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "kit/ui/Application.h"
#include "tools/permissions/ui/PermissionsPane.h"

#include "BenchSupport.h"
#include "BenchWindow.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/stat.h>
#include <unistd.h>

namespace {

void makeTree(const QString& base, int folders)
{
    QDir(base).removeRecursively();
    for (int i = 0; i < folders; ++i) {
        const QString home = base + QStringLiteral("/u%1").arg(i, 5, 10, QLatin1Char('0'));
        QDir().mkpath(home + QStringLiteral("/Public/Drop Box"));
        QFile notes(home + QStringLiteral("/notes.txt"));
        if (notes.open(QIODevice::WriteOnly))
            notes.write("homework\n");
    }
    QDir().mkpath(base + QStringLiteral("/Shared"));
}

int modeOf(const QString& path)
{
    struct stat st = {};
    return ::stat(QFile::encodeName(path).constData(), &st) == 0 ? int(st.st_mode & 0777) : -1;
}

// Selects the set in the list, presses Set All and waits, handling events, until the pane is given back.
qint64 runThroughThePane(Window1& w, int row)
{
    kit::Listbox* sets = w.bpPermissionSetList();
    sets->selectRow(row);
    QElapsedTimer clock;
    clock.start();
    w.bpSetAllButton()->click();
    // The application's own event loop, as under a person's hand; it ends when the caption is back.
    QEventLoop loop;
    QTimer done;
    QObject::connect(&done, &QTimer::timeout, &loop, [&] {
        if (w.bpSetAllButton()->text() == QLatin1String("Set All"))
            loop.quit();
    });
    done.start(20);
    loop.exec();
    return clock.nsecsElapsed();
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    const int folders = argc > 1 ? std::atoi(argv[1]) : 2000;
    if (::geteuid() != 0) {
        std::printf("bench_permissions: run as root; the commands give every folder to root.\n");
        return 1;
    }
    QTemporaryDir dir;
    Window1& w = bench::startProgram(dir);
    // The steps on this computer go through the helper, which an installed program has beside its executable.
    kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
    w.PagePanel1()->setValue(3);

    const QString users = dir.filePath(QStringLiteral("Users"));
    auto set = std::make_shared<BPermissionSet>();
    set->name = QStringLiteral("Benchmark");
    set->user = w.whoami;
    set->ip = w.myIP;
    const auto line = [&](const QString& path, const QString& chownArgs, const QString& chmodArgs) {
        BPermissionLine l;
        l.path = users + path;
        l.owner = QStringLiteral("root");
        l.group = QStringLiteral("root");
        l.chownArgs = chownArgs;
        l.chmodArgs = chmodArgs;
        set->bpLine.append(l);
    };
    line(QStringLiteral("/<username>"), QStringLiteral("-R"), QStringLiteral("-R 700"));
    line(QStringLiteral("/<username>"), QString(), QStringLiteral("755"));
    line(QStringLiteral("/Shared"), QStringLiteral("-R"), QStringLiteral("-R 777"));
    line(QStringLiteral("/<username>/Public"), QStringLiteral("-R"), QStringLiteral("-R 755"));
    line(QStringLiteral("/<username>/Public/Drop Box"), QStringLiteral("-R"), QStringLiteral("-R 733"));
    PermissionsPane& pane = w.permissions();
    pane.BPSet.append(set);
    kit::Listbox* list = w.bpPermissionSetList();
    list->insertRow(list->rowCount());
    list->setItem(list->rowCount() - 1, 0, new QTableWidgetItem());
    list->setItem(list->rowCount() - 1, 1, new QTableWidgetItem(set->name));
    const int row = list->rowCount() - 1;
    const int commands = folders * 8 + 2;

    for (const bool transcript : {false, true}) {
        makeTree(users, folders);
        w.bpLogErrorsCheckbox()->setChecked(!transcript);
        const qint64 cpuBefore = bench::cpuNs();
        const qint64 paneNs = runThroughThePane(w, row);
        const qint64 cpuNs = bench::cpuNs() - cpuBefore;
        const bool applied = modeOf(users + QStringLiteral("/u00000")) == 0755 &&
                             modeOf(users + QStringLiteral("/u00000/notes.txt")) == 0700 &&
                             modeOf(users + QStringLiteral("/u00000/Public/Drop Box")) == 0733 &&
                             modeOf(users + QStringLiteral("/Shared")) == 0777;

        // The same tree for each script, timed from its start to its end; the modes it left are checked as the run's.
        const auto script = [&](const char* file, bool* ok) {
            makeTree(users, folders);
            QElapsedTimer clock;
            clock.start();
            const kit::ShellResult result =
                kit::runProgram(QStringLiteral("/bin/sh"), {QString::fromUtf8(file), users});
            const qint64 ns = clock.nsecsElapsed();
            *ok = result.exitCode == 0 && modeOf(users + QStringLiteral("/u00000")) == 0755 &&
                  modeOf(users + QStringLiteral("/u00000/notes.txt")) == 0700 &&
                  modeOf(users + QStringLiteral("/u00000/Public/Drop Box")) == 0733 &&
                  modeOf(users + QStringLiteral("/Shared")) == 0777;
            return ns;
        };
        bool adminOk = false, plainOk = false;
        const qint64 adminNs = script(KAV_BENCH_DIR "/permissions-admin.sh", &adminOk);
        const qint64 plainNs = script(KAV_BENCH_DIR "/permissions.sh", &plainOk);

        std::printf("%s: %d folders, %d commands: Set All %.2f s (%.2f ms per command, %.2f s of our CPU), "
                    "chown -R / chmod -R once over the tree %.2f s; ratio %.2f; %s%s\n",
                    transcript ? "Details with every command" : "Only Log Errors", folders, commands,
                    bench::seconds(paneNs), bench::seconds(paneNs) * 1000.0 / commands, bench::seconds(cpuNs),
                    bench::seconds(adminNs), double(paneNs) / double(qMax<qint64>(1, adminNs)),
                    applied ? "modes set" : "MODES NOT SET", adminOk ? "" : " (the administrator's script failed)");
        std::printf("  beside the set's own commands in plain sh, one process each: %.2f s; ratio %.2f%s\n",
                    bench::seconds(plainNs), double(paneNs) / double(qMax<qint64>(1, plainNs)),
                    plainOk ? "" : " (plain script failed)");
        // The target is for the default 2,000 folders; other counts are scaled to it.
        const double target = 30.0 * folders / 2000.0;
        std::printf("  target under %.1f s: %s\n", target,
                    applied && bench::seconds(paneNs) < target ? "PASS" : "FAIL");
    }
    std::printf("Peak memory: %ld KiB\n", bench::peakMemoryKiB());
    return 0;
}
