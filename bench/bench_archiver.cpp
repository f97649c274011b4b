// The Archiver's road as an administrator takes it, through the main window offscreen: "Users' parent folder…" and
// "Select…" answered by staged folder dialogs, then "Start", which zips every checked user's folder (20 folders,
// about 190 MB: text that compresses, data that does not, many small files, three levels deep) into a tested
// archive each, with the log, both bars and the file label kept up to date. Beside it, in the same run and on the
// same tree, Info-ZIP's `zip -r -q -9` makes the same archives at the same compression level (the pane's level 9).
// Each way runs three times in turn and the best time counts, the disk being shared. Printed: each step's time, the
// throughput of both ways, the ratio of the times (target: under 2) and the peak memory of the program.
//
// With "small", each user's folder is small instead (4 texts of 8 kB, a data file of 16 kB, 20 notes of 1 kB), so that
// thousands of folders fit on the disk: the run's cost per folder (its log, its list, its labels) then counts, not
// the compression. With "pupil", each folder has a pupil's real size (about 0.9 MB: 10 texts of 30 kB, 2 data files
// of 200 kB, 100 notes of 2 kB), where the run makes several folders' archives at once on the machine's cores
// (target: at or below 0.5 of zip's time with 4 cores or more, at most 1.0 with 2; try taskset -c 0-3 and 0,1).
//
// Usage: bench_archiver [users] [small|pupil]   (default 20, large folders)

#include "../tests/app/AppTestSupport.h"
#include "BenchSupport.h"
#include "kit/ui/Application.h"
#include "tools/archiver/ArchivePool.h"
#include "tools/archiver/ui/ArchiverPane.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

#include <sys/resource.h>

namespace {

QByteArray text(qsizetype size, quint32 seed)
{
    static const char* words[] = {"the",      "pupil",   "wrote",     "an",      "essay",  "about",
                                  "rivers",   "and",     "mountains", "in",      "class",  "seven",
                                  "homework", "reading", "notes",     "science", "project"};
    QByteArray out;
    out.reserve(size + 16);
    quint32 x = seed;
    while (out.size() < size) {
        x = x * 1664525u + 1013904223u;
        out += words[(x >> 16) % (sizeof words / sizeof *words)];
        out += (x & 0x700) == 0 ? ".\n" : " ";
    }
    out.truncate(size);
    return out;
}

QByteArray noise(qsizetype size, quint32 seed)
{
    QByteArray out(size, '\0');
    quint32 x = seed | 1;
    for (qsizetype i = 0; i < size; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        out[i] = char(x);
    }
    return out;
}

void write(const QString& path, const QByteArray& data)
{
    QDir().mkpath(QFileInfo(path).path());
    QFile f(path);
    if (f.open(QIODevice::WriteOnly))
        f.write(data);
}

struct TreeShape
{
    int texts, textSize, photos, photoSize, notes, noteSize;
};

// Each user, large: 40 texts of 100 kB, 10 data files of 500 kB, 200 notes of 2 kB, in nested folders.
constexpr TreeShape LargeFolders{40, 100000, 10, 500000, 200, 2000};
constexpr TreeShape SmallFolders{4, 8000, 1, 16000, 20, 1000};
constexpr TreeShape PupilFolders{10, 30000, 2, 200000, 100, 2000};

qint64 makeTree(const QString& root, int users, const TreeShape& shape)
{
    qint64 bytes = 0;
    for (int u = 0; u < users; ++u) {
        const QString home = root + QStringLiteral("/pupil%1").arg(u, 3, 10, QLatin1Char('0'));
        for (int i = 0; i < shape.texts; ++i) {
            const QByteArray data = text(shape.textSize, quint32(u * 1000 + i));
            write(home + QStringLiteral("/Documents/Year %1/essay%2.txt").arg(i % 4).arg(i), data);
            bytes += data.size();
        }
        for (int i = 0; i < shape.photos; ++i) {
            const QByteArray data = noise(shape.photoSize, quint32(u * 100 + i));
            write(home + QStringLiteral("/Pictures/photo%1.jpg").arg(i), data);
            bytes += data.size();
        }
        for (int i = 0; i < shape.notes; ++i) {
            const QByteArray data = text(shape.noteSize, quint32(u * 7000 + i));
            write(home + QStringLiteral("/Library/Notes/%1/note%2.txt").arg(i % 10).arg(i), data);
            bytes += data.size();
        }
    }
    return bytes;
}

double childCpuSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

struct Timing
{
    double wall = 0;
    double cpu = 0;
};

// "Start" clicked on the pane, timed until the run has ended and the button reads "Start" again.
Timing windowRun(Window1& w, const QString& out)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const qint64 cpu = bench::cpuNs();
    QElapsedTimer clock;
    clock.start();
    w.zipStartButton()->click();
    return {bench::seconds(clock.nsecsElapsed()), bench::seconds(bench::cpuNs() - cpu)};
}

Timing zipRun(const QString& users, const QString& out)
{
    QDir(out).removeRecursively();
    QDir().mkpath(out);
    const double cpu = childCpuSeconds();
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QProcess zip;
        zip.setWorkingDirectory(users);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-9"),
                                          out + QLatin1Char('/') + name + QStringLiteral(".zip"), name});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0) {
            std::printf("  zip failed for %s\n", qPrintable(name));
            return {-1, -1};
        }
    }
    return {bench::seconds(clock.nsecsElapsed()), childCpuSeconds() - cpu};
}

qint64 folderBytes(const QString& folder)
{
    qint64 total = 0;
    for (const QFileInfo& info : QDir(folder).entryInfoList(QDir::Files))
        total += info.size();
    return total;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    kit::Application app(argc, argv);
    const int users = argc > 1 ? std::max(1, atoi(argv[1])) : 20;
    const QByteArray size = argc > 2 ? QByteArray(argv[2]) : QByteArray("large");
    const bool small = size == "small";
    const bool pupil = size == "pupil";
    QTemporaryDir appDir;
    QTemporaryDir temp;
    const QString source = temp.path() + QStringLiteral("/Users");
    const QString ours = temp.path() + QStringLiteral("/Archives");
    const QString theirs = temp.path() + QStringLiteral("/zip");
    const TreeShape& shape = small ? SmallFolders : pupil ? PupilFolders : LargeFolders;
    const double megabytes = double(makeTree(source, users, shape)) / 1e6;
    std::printf("tree: %d %s users' folders, %.0f MB; the run's threads: %d\n", users,
                small ? "small" : pupil ? "pupil-size" : "large", megabytes, ZipModule::poolThreads());

    resetApplication(appDir);
    QElapsedTimer clock;
    clock.start();
    app::initModuleState();
    app::startUp();
    Window1& w = Window1::instance();
    w.show();
    w.HitToolbar(6, 4);
    app.processEvents();
    const long startedKiB = bench::peakMemoryKiB();
    std::printf("start-up to the Archiver pane: %.2f s, peak memory %.1f MB\n", bench::seconds(clock.nsecsElapsed()),
                double(startedKiB) / 1024.0);

    clock.restart();
    kit::dialogs::stageFolder(source);
    w.zipChooseSourceFolder()->click();
    std::printf("users' parent folder chosen, %d rows listed and checked: %.3f s\n", w.zipListbox()->rowCount(),
                bench::seconds(clock.nsecsElapsed()));
    QDir().mkpath(ours);
    clock.restart();
    kit::dialogs::stageFolder(ours);
    w.zipSelectDestinationButton()->click();
    std::printf("destination chosen: %.3f s; Start %s\n", bench::seconds(clock.nsecsElapsed()),
                w.zipStartButton()->isEnabled() ? "enabled" : "DISABLED");

    Timing window{1e9, 0};
    Timing zip{1e9, 0};
    for (int round = 0; round < 3; ++round) {
        const Timing a = windowRun(w, ours);
        if (a.wall < window.wall)
            window = a;
        const Timing z = zipRun(source, theirs);
        if (z.wall >= 0 && z.wall < zip.wall)
            zip = z;
    }
    const QString log = w.zipLogTextArea()->text();
    const int archived = int(QDir(ours).entryList(QDir::Files).size());
    if (!log.endsWith(QLatin1String("Done.")) || archived != users)
        std::printf("  the run made %d archives and its log ends: %s\n", archived, qPrintable(log.right(120)));

    const double ratio = window.wall / zip.wall;
    std::printf("\"Start\" through the window: %.2f s (%.0f MB/s, cpu %.2f s, archives %.1f MB), best of 3\n",
                window.wall, megabytes / window.wall, window.cpu, double(folderBytes(ours)) / 1e6);
    std::printf("zip -r -9, one call per folder: %.2f s (%.0f MB/s, cpu %.2f s, archives %.1f MB), best of 3\n",
                zip.wall, megabytes / zip.wall, zip.cpu, double(folderBytes(theirs)) / 1e6);
    if (pupil && ZipModule::poolThreads() >= 2) {
        const int threads = ZipModule::poolThreads();
        const double target = threads >= 4 ? 0.5 : 1.0;
        std::printf("ratio window / zip -r -q -9: %.2f (target at most %.1f with %d cores: %s)\n", ratio, target,
                    threads, ratio <= target ? "met" : "MISSED");
    } else {
        std::printf("ratio window / zip: %.2f (%s)\n", ratio, ratio < 2.0 ? "within 2x" : "SLOWER than 2x");
    }
    // A child's peak counts the pages it shared with this process before it started zip, so only ours is shown.
    const long peakKiB = bench::peakMemoryKiB();
    std::printf("peak memory of the program: %.1f MB (%.1f MB more than after start-up)\n", double(peakKiB) / 1024.0,
                double(peakKiB - startedKiB) / 1024.0);
    resetApplication(appDir);
    return 0;
}
