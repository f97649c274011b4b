// The Archiver's run on a tree of 20 users' folders (about 190 MB: text that compresses, data that does not, many
// small files, three levels deep): every folder zipped, tested and put in place through the run's link, with events
// processed between chunks as under the window. Beside it, in the same run and on the same tree, Info-ZIP's
// `zip -r -q` makes the same archives at the same compression level. Printed: the throughput of both, the ratio of
// the times (target: under 2) and the peak memory of the run.

#include "tools/archiver/ZipModule.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <cstdio>

#include <sys/resource.h>

namespace {

constexpr int Users = 20;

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

// Each user: 40 texts of 100 kB, 10 data files of 500 kB, 200 notes of 2 kB, in nested folders.
qint64 makeTree(const QString& root)
{
    qint64 bytes = 0;
    for (int u = 0; u < Users; ++u) {
        const QString home = root + QStringLiteral("/pupil%1").arg(u, 3, 10, QLatin1Char('0'));
        for (int i = 0; i < 40; ++i) {
            const QByteArray data = text(100000, quint32(u * 1000 + i));
            write(home + QStringLiteral("/Documents/Year %1/essay%2.txt").arg(i % 4).arg(i), data);
            bytes += data.size();
        }
        for (int i = 0; i < 10; ++i) {
            const QByteArray data = noise(500000, quint32(u * 100 + i));
            write(home + QStringLiteral("/Pictures/photo%1.jpg").arg(i), data);
            bytes += data.size();
        }
        for (int i = 0; i < 200; ++i) {
            const QByteArray data = text(2000, quint32(u * 7000 + i));
            write(home + QStringLiteral("/Library/Notes/%1/note%2.txt").arg(i % 10).arg(i), data);
            bytes += data.size();
        }
    }
    return bytes;
}

double peakMegabytes(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

double cpuSeconds(int who)
{
    rusage usage{};
    getrusage(who, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double archiverSeconds(const QString& users, const QString& out, int level)
{
    ZipModule::RunOptions options;
    for (const QString& name : QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name))
        options.rows.append({name, 0, true});
    options.level = level;
    ZipModule::RunLink link;
    link.sourceFolder = [&] { return kit::FolderItem(users); };
    link.destinationFolder = [&] { return kit::FolderItem(out); };
    QElapsedTimer clock;
    clock.start();
    const ZipModule::RunResult result = ZipModule::Run(options, link);
    const double seconds = double(clock.nsecsElapsed()) / 1e9;
    if (result.archived != Users || result.errors != 0)
        std::printf("  the run archived %d folders with %d errors\n", result.archived, result.errors);
    return seconds;
}

double zipSeconds(const QString& users, const QString& out, int level)
{
    QElapsedTimer clock;
    clock.start();
    for (const QString& name : QDir(users).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name)) {
        QProcess zip;
        zip.setWorkingDirectory(users);
        zip.start(QStringLiteral("zip"), {QStringLiteral("-r"), QStringLiteral("-q"), QStringLiteral("-%1").arg(level),
                                          out + QLatin1Char('/') + name + QStringLiteral(".zip"), name});
        if (!zip.waitForFinished(-1) || zip.exitCode() != 0) {
            std::printf("  zip failed for %s\n", qPrintable(name));
            return -1;
        }
    }
    return double(clock.nsecsElapsed()) / 1e9;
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
    QCoreApplication app(argc, argv);
    QTemporaryDir temp;
    const QString users = temp.path() + QStringLiteral("/Users");
    const qint64 bytes = makeTree(users);
    const double megabytes = double(bytes) / 1e6;
    std::printf("tree: %d users' folders, %.0f MB\n", Users, megabytes);

    bool within = true;
    for (int level : {1, 9}) {
        const QString ours = temp.path() + QStringLiteral("/ours%1").arg(level);
        const QString theirs = temp.path() + QStringLiteral("/zip%1").arg(level);
        QDir().mkpath(ours);
        QDir().mkpath(theirs);
        const double cpuBefore = cpuSeconds(RUSAGE_SELF);
        const double a = archiverSeconds(users, ours, level);
        const double cpuOurs = cpuSeconds(RUSAGE_SELF) - cpuBefore;
        const double childBefore = cpuSeconds(RUSAGE_CHILDREN);
        const double z = zipSeconds(users, theirs, level);
        const double cpuZip = cpuSeconds(RUSAGE_CHILDREN) - childBefore;
        const double ratio = a / z;
        within = within && ratio < 2.0;
        std::printf("level %d: archiver %.2f s (%.0f MB/s, cpu %.2f s, archives %.1f MB), zip -r -%d %.2f s "
                    "(%.0f MB/s, cpu %.2f s, archives %.1f MB): ratio %.2f\n",
                    level, a, megabytes / a, cpuOurs, double(folderBytes(ours)) / 1e6, level, z, megabytes / z, cpuZip,
                    double(folderBytes(theirs)) / 1e6, ratio);
    }
    // A child's peak counts the pages it shared with this process before it started zip, so only ours is shown.
    std::printf("peak memory of this process (the run and the tree's making): %.1f MB\n",
                peakMegabytes(RUSAGE_SELF));
    std::printf("%s\n", within ? "within 2x of zip at both levels" : "SLOWER than 2x zip");
    return 0;
}
