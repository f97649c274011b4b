// The Distributor's road as a user takes it: the main window offscreen, the source dropped on its well, the parent
// folder of users' folders chosen with "Select…", "Start", the password typed into the staged sheet, and the run
// through the stand-in sudo on a real terminal until the pane is idle again; the item is copied into the Documents
// folder of every user's folder. Beside it, in the same run, the helper alone serving the same folders (the words the
// window's script gives it, the folder list on its standard input), and the one-process loop an administrator would
// script instead (bench/distributor.py by the system's interpreter: shutil.copy2 into each folder). Each way runs on a
// fresh tree (three times, the best counting, up to 10,000 users; once beyond), what an earlier way wrote on its way to
// the disk first; prints each, the ratios against the
// loop (the window's and the helper's, target 1.0), the window's seconds for 100,000 folders (target under 10 s:
// measured at 100,000, else at the pace of the run), and the peak memory of the program and of the largest process the run started (the stand-in sudo, the helper or the
// loop). With "owner" the job has "Set owner" ticked: the users' folders are named by user ids (names this system
// need not know, which chown takes as the number), and the loop gives each copy to its folder's user with os.chown.
//
// Usage: bench_distributor [users [item-KiB [owner]]]   (default 100,000 users, a 64 KiB item, no owner set)

#include "BenchSupport.h"

#include "app/Startup.h"
#include "app/Window1.h"
#include "kit/Places.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "tools/distributor/DistributionObj.h"
#include "tools/distributor/ui/DistPWBox.h"
#include "tools/distributor/ui/DistributorPane.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QFile>
#include <QMimeData>
#include <QProcess>
#include <QTemporaryDir>
#include <QUrl>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>
#include <unistd.h>

namespace {

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// The first user id that names the users' folders of a run that sets the owner.
constexpr int FirstUid = 20000;

// Users' folders with an empty Documents folder each: named pupil00000 and on, or by user ids from FirstUid.
void makeHomes(const QString& home, int users, bool byUid)
{
    QDir(home).removeRecursively();
    for (int u = 0; u < users; ++u) {
        const QString name = byUid ? QString::number(FirstUid + u)
                                   : QStringLiteral("pupil%1").arg(u, 5, 10, QLatin1Char('0'));
        QDir().mkpath(home + QLatin1Char('/') + name + QStringLiteral("/Documents"));
    }
}

// The copies made; with byUid, only those that belong to their folder's user.
int copiesMade(const QString& home, const QString& name, bool byUid)
{
    int made = 0;
    for (const QString& user : QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot)) {
        const QFileInfo copy(home + QLatin1Char('/') + user + QStringLiteral("/Documents/") + name);
        made += copy.exists() && (!byUid || copy.ownerId() == user.toUInt()) ? 1 : 0;
    }
    return made;
}

void drop(QWidget* target, const QString& path)
{
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(path)});
    QDragEnterEvent enter(QPoint(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &enter);
    QDropEvent dropped(QPointF(5, 5), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(target, &dropped);
}

// One run through the window; the seconds from "Start" to the idle pane, and the program's own processor time in
// them (the rest is the script's).
double windowRun(const QString& source, const QString& home, bool setOwner, double* cpu)
{
    Window1& w = Window1::instance();
    w.PagePanel1()->setValue(1);
    drop(w.SourceWell(), source);
    kit::dialogs::stageFolder(home);
    w.SelectDestinationButton()->click();
    w.subfolderbox()->setText(QStringLiteral("/Documents/"));
    if (w.DistSetOwnerCheckbox()->value() != setOwner)
        w.DistSetOwnerCheckbox()->click();
    kit::dialogs::stageWindow(QStringLiteral("DistPWBox"), [](kit::Window* window) {
        auto* box = static_cast<DistPWBox*>(window);
        box->EditField1()->setText(QStringLiteral("right one"));
        box->PushButton1()->click();
    });
    QElapsedTimer clock;
    clock.start();
    const qint64 cpuBefore = bench::cpuNs();
    w.DistStartButton()->click();
    const double seconds = bench::seconds(clock.nsecsElapsed());
    *cpu = bench::seconds(bench::cpuNs() - cpuBefore);
    const DistributionObj& job = *w.distributor().DistributionObject.first();
    if (!job.Log.endsWith(QLatin1String("\rComplete")))
        std::printf("  the run did not complete: %s\n", qPrintable(job.Log.right(200)));
    return seconds;
}

// The same copies made by the one-process Python loop, each given to its folder's user when setOwner; its seconds.
double plainRun(const QString& source, const QString& home, bool setOwner)
{
    QStringList words{home, source};
    if (setOwner)
        words << QStringLiteral("owner");
    const bench::ScriptRun run = bench::runPython(QStringLiteral(KAV_BENCH_DIR "/distributor.py"), words);
    if (!run.ok)
        std::printf("  the loop failed: %s\n", run.err.right(300).constData());
    return run.seconds;
}

// The helper alone serving every folder, with the words the window's script gives it; its seconds.
double helperRun(const QString& source, const QString& home, bool setOwner)
{
    QStringList words{QStringLiteral("distribute"), QStringLiteral("--parent"), home, QStringLiteral("--sub"),
                      QStringLiteral("/Documents/"), QStringLiteral("--item"), QFileInfo(source).fileName(),
                      QStringLiteral("--copy"), source, QStringLiteral("--cp"), QStringLiteral("/bin/cp")};
    if (setOwner)
        words << QStringLiteral("--chown") << QStringLiteral("/usr/sbin/chown");
    words << QStringLiteral("--cp-option") << QStringLiteral("-a") << QStringLiteral("--folders-from-input")
          << QStringLiteral("--");
    QByteArray list;
    for (const QString& user : QDir(home).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        list += QFile::encodeName(user) + '\0';
    QProcess helper;
    helper.setStandardOutputFile(QProcess::nullDevice());
    QElapsedTimer clock;
    clock.start();
    helper.start(QStringLiteral(KAV_BIN_DIR "/kav-safeop"), words);
    helper.waitForStarted(-1);
    helper.write(list);
    helper.closeWriteChannel();
    helper.waitForFinished(-1);
    const double seconds = bench::seconds(clock.nsecsElapsed());
    if (helper.exitCode() != 0)
        std::printf("  the helper ended with %d\n", helper.exitCode());
    return seconds;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    const int users = argc > 1 ? std::max(1, QByteArray(argv[1]).toInt()) : 100000;
    const int itemKiB = argc > 2 ? std::max(1, QByteArray(argv[2]).toInt()) : 64;
    const bool setOwner = argc > 3 && QByteArray(argv[3]) == "owner";

    QTemporaryDir dir;
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString source = dir.filePath(QStringLiteral("Welcome.pdf"));
    writeFile(source, QByteArray(itemKiB * 1024, 'k'));
    const QString bin = dir.filePath(QStringLiteral("bin"));
    QDir().mkpath(bin);
    const QString sudo = bin + QStringLiteral("/sudo");
    QFile::copy(QStringLiteral(KAV_TEST_DATA_DIR "/tools/distributor/stand-ins/sudo"), sudo);
    QFile::setPermissions(sudo, QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);

    // The program's own folder, where it keeps its preferences and the saved distributions.
    QDir().mkpath(dir.filePath(QStringLiteral("app")));
    kit::places::setOverride(kit::places::Place::ApplicationFolder, dir.filePath(QStringLiteral("app")));
    kit::places::setOverride(kit::places::Place::ApplicationSupportFolder, dir.filePath(QStringLiteral("support")));
    kit::places::setToolOverride(QStringLiteral("sudo"), sudo);
    kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
    qputenv("KAV_SUDO_MODE", "ask");
    qputenv("KAV_SUDO_PASSWORD", "right one");
    kit::dialogs::setUnattended(true);
    app::initModuleState();
    app::startUp();

    bench::printPythonInterpreter();
    double window = 1e9;
    double windowCpu = 0;
    double helper = 1e9;
    double plain = 1e9;
    const int rounds = users <= 10000 ? 3 : 1;
    long childPeakKiB = 0;
    for (int round = 0; round < rounds; ++round) {
        makeHomes(home, users, setOwner);
        ::sync();
        double cpu = 0;
        const double seconds = windowRun(source, home, setOwner, &cpu);
        if (seconds < window) {
            window = seconds;
            windowCpu = cpu;
        }
        const int byWindow = copiesMade(home, QStringLiteral("Welcome.pdf"), setOwner);
        makeHomes(home, users, setOwner);
        ::sync();
        helper = std::min(helper, helperRun(source, home, setOwner));
        const int byHelper = copiesMade(home, QStringLiteral("Welcome.pdf"), setOwner);
        // The processes the run started have all ended: the largest of them.
        struct rusage children = {};
        if (::getrusage(RUSAGE_CHILDREN, &children) == 0)
            childPeakKiB = children.ru_maxrss;
        makeHomes(home, users, setOwner);
        ::sync();
        plain = std::min(plain, plainRun(source, home, setOwner));
        const int byPlain = copiesMade(home, QStringLiteral("Welcome.pdf"), setOwner);
        if (byWindow != users || byHelper != users || byPlain != users)
            std::printf("  round %d: %d, %d and %d copies of %d\n", round + 1, byWindow, byHelper, byPlain, users);
    }
    std::printf("Distribution of a %d KiB item into %d users' folders%s (best of %d, %d cores)\n", itemKiB, users,
                setOwner ? ", each given to its folder's user" : "", rounds, bench::coresAllowed());
    std::printf("  through the window (Start to idle pane): %.2f s (%.3f ms per folder)\n", window,
                window * 1000 / users);
    std::printf("    of which the program's own processor time: %.2f s\n", windowCpu);
    std::printf("  the helper alone:                         %.2f s (%.3f ms per folder)\n", helper,
                helper * 1000 / users);
    std::printf("  one-process Python loop of shutil.copy2%s: %.2f s (%.3f ms per folder)\n",
                setOwner ? " and os.chown" : "", plain, plain * 1000 / users);
    std::printf("  ratio helper / loop: %.2f (target 1.0): %s\n", helper / plain, helper <= plain ? "PASS" : "FAIL");
    std::printf("  ratio window / loop: %.2f (target 1.0): %s\n", window / plain, window <= plain ? "PASS" : "FAIL");
    // The goal is the user's: 100,000 folders from "Start" to the idle pane. Measured so at 100,000, else at this pace.
    const double windowAt100k = window * 100000.0 / users;
    std::printf("  100,000 folders through the window%s: %.1f s (target under 10 s): %s\n",
                users == 100000 ? "" : " at this pace", windowAt100k, windowAt100k < 10 ? "PASS" : "FAIL");
    std::printf("  100,000 folders by the helper alone%s: %.1f s\n", users == 100000 ? "" : " at this pace",
                helper * 100000.0 / users);
    std::printf("  peak memory of the program: %.1f MB; of the largest process the run started: %.1f MB\n",
                double(bench::peakMemoryKiB()) / 1024.0, double(childPeakKiB) / 1024.0);
    return 0;
}
