// The Mover at district scale, as "Migrate All" runs it: the worker on the event loop, its report outbox taken by
// a timer every 250 ms as the main window's timer takes it.
//   1. Pairing 50,000 users' home folders in two roots of 50,000 homes each (target under 1 s), beside
//      bench/mover_pairing.py doing the same listing, filing and lookups in Python.
//   2. Copying a tree of homes (small files, middling files and one large file each) against `cp -a` of the same
//      tree, both followed by `sync`, so that the figure says whether the copy is bound by the disk or by us.
// Each part prints its times, the ratio and the peak memory.
//
// The pairing's roots lie in memory (/dev/shm) where the machine has it, so that the figure is our code's and not
// the disk's; the copies lie on the disk.
//
// Usage: bench_mover [homes-to-copy [pairing|copying]]   (default 50 homes, about 280 MB; both parts)

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "tools/mover/MoverModule.h"
#include "tools/mover/Pairing.h"
#include "tools/mover/ThreadM.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <cstdio>

#include <sys/resource.h>

namespace {

double peakMB()
{
    rusage u{};
    getrusage(RUSAGE_SELF, &u);
    return double(u.ru_maxrss) / 1024.0;
}

void freshState(int users)
{
    Module1::init();
    UsersModule::init();
    MoverModule::init();
    Module1::vchr9 = "\t";
    Module1::vchr10 = "\n";
    Module1::vchr13 = "\r";
    Module1::legalsnchars = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.";
    Module1::RedimReset();
    Module1::numofusers = users;
    Module1::RedimImport(users);
    for (int r = 1; r <= users; ++r) {
        UsersModule::iusername[r] = QString("pupil%1").arg(r, 5, 10, QChar('0'));
        UsersModule::ishortname[r] = UsersModule::iusername[r];
        UsersModule::fullname[r] = QString("Pupil %1").arg(r);
    }
    Module1::hasusers = true;
}

// Runs one migration on the event loop, the outbox emptied every 250 ms; the seconds it took.
double migrate(const Mover::Settings& settings, Mover::RunEnd* end)
{
    QPointer<ThreadM> worker = new ThreadM;
    worker->take(settings);
    QTimer tick;
    tick.setInterval(250);
    QObject::connect(&tick, &QTimer::timeout, [] { MoverModule::applyHandOver({}); });
    QEventLoop loop;
    QObject::connect(worker, &kit::Thread::finished, &loop, &QEventLoop::quit);
    QObject::connect(worker, &kit::Thread::finished, [&worker, end] { *end = worker->result(); });
    QElapsedTimer clock;
    clock.start();
    tick.start();
    worker->begin();
    loop.exec();
    MoverModule::applyHandOver({});
    return double(clock.nsecsElapsed()) / 1e9;
}

void writeFile(const QString& path, qint64 bytes)
{
    QFile f(path);
    f.open(QIODevice::WriteOnly);
    const QByteArray block(1 << 16, 'k');
    for (qint64 left = bytes; left > 0; left -= block.size())
        f.write(block.constData(), qMin<qint64>(left, block.size()));
}

double timed(const QString& program, const QStringList& args)
{
    QElapsedTimer clock;
    clock.start();
    QProcess p;
    p.start(program, args);
    p.waitForFinished(-1);
    return double(clock.nsecsElapsed()) / 1e9;
}

void pairingPart(const QString& base)
{
    constexpr int Users = 50'000;
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    QDir().mkpath(source);
    QDir().mkpath(dest);
    freshState(Users);
    QFile list(base + "/users.txt");
    list.open(QIODevice::WriteOnly);
    for (int r = 1; r <= Users; ++r) {
        const QString name = UsersModule::iusername[r];
        // Homes differ in case between the roots; every tenth user has no home on the destination side.
        QDir().mkpath(source + "/" + name.toUpper() + "/Documents");
        if (r % 10)
            QDir().mkpath(dest + "/" + name + "/Documents");
        list.write(name.toUtf8() + "\n");
    }
    list.close();

    QElapsedTimer clock;
    clock.start();
    QStringList sourceItems, destItems;
    int error = 0;
    for (const QByteArray& n : Mover::FileSystem::real().list(QFile::encodeName(source), &error))
        sourceItems << QFile::decodeName(n);
    for (const QByteArray& n : Mover::FileSystem::real().list(QFile::encodeName(dest), &error))
        destItems << QFile::decodeName(n);
    const QList<Mover::Pair> pairs =
        Mover::pairFolders(sourceItems, UsersModule::iusername, UsersModule::iusername, destItems);
    const double pure = double(clock.nsecsElapsed()) / 1e9;

    Module1::sf = kit::FolderItem(source);
    Module1::df = kit::FolderItem(dest);
    Mover::Settings s;
    s.VerifyCheckBox = false;
    s.ReplacePopup = 0;
    Mover::RunEnd end = Mover::RunEnd::NotRun;
    // The source subfolders are empty: the run does the pairing and each pair's lookups, nothing else.
    const double run = migrate(s, &end);
    const double python = timed(
        "python3", {QStringLiteral(KAV_BENCH_DIR "/mover_pairing.py"), source, dest, base + "/users.txt", "Documents"});
    std::printf("Pairing %d users' homes in two roots of %d and %lld homes: %lld pairs\n", Users,
                int(sourceItems.size()), (long long)destItems.size(), (long long)pairs.size());
    std::printf("  names only (listing and hash pairing): %.3f s\n", pure);
    std::printf("  the whole run on the event loop (formulation, pairing, every pair's lookups, report): %.3f s%s\n",
                run, end == Mover::RunEnd::Completed ? "" : "  (did not complete!)");
    std::printf("  Python script doing the same listing and lookups: %.3f s; ratio Python / Kavrelund = %.2f\n", python,
                python / run);
    std::printf("  peak memory: %.0f MB\n", peakMB());
}

void copyingPart(const QString& base, int homes)
{
    const QString source = base + "/Old";
    const QString dest = base + "/New";
    qint64 bytes = 0;
    freshState(homes);
    for (int r = 1; r <= homes; ++r) {
        const QString docs = source + "/" + UsersModule::iusername[r] + "/Documents";
        QDir().mkpath(docs + "/Projects/Old");
        for (int i = 0; i < 100; ++i)
            writeFile(docs + QString("/Projects/Old/note%1.txt").arg(i), 4096), bytes += 4096;
        for (int i = 0; i < 5; ++i)
            writeFile(docs + QString("/picture%1.jpg").arg(i), 256 << 10), bytes += 256 << 10;
        writeFile(docs + "/film.mov", 4 << 20);
        bytes += 4 << 20;
        QDir().mkpath(dest + "/" + UsersModule::iusername[r]);
    }
    timed("sync", {});
    Module1::sf = kit::FolderItem(source);
    Module1::df = kit::FolderItem(dest);

    // The disk is shared: each way runs three times, in turn, and the best time of each counts.
    auto emptyHomes = [&] {
        QDir(dest).removeRecursively();
        for (int r = 1; r <= homes; ++r)
            QDir().mkpath(dest + "/" + UsersModule::iusername[r]);
        timed("sync", {});
    };
    double cp = 1e9, copy = 1e9, verified = 1e9;
    bool complete = true;
    for (int round = 0; round < 3; ++round) {
        QDir(base + "/ByCp").removeRecursively();
        timed("sync", {});
        cp = qMin(cp, timed("cp", {"-a", source, base + "/ByCp"}) + timed("sync", {}));
        for (const bool verify : {false, true}) {
            emptyHomes();
            Mover::Settings s;
            s.cmMenu = 0;
            s.ReplacePopup = 0;
            s.VerifyCheckBox = verify;
            Mover::RunEnd end = Mover::RunEnd::NotRun;
            double& best = verify ? verified : copy;
            best = qMin(best, migrate(s, &end) + timed("sync", {}));
            complete = complete && end == Mover::RunEnd::Completed;
        }
    }
    std::printf("Copying %d homes (%.0f MB in %d files) into empty homes, each followed by sync, best of three\n",
                homes, double(bytes) / (1 << 20), homes * 106);
    std::printf("  cp -a: %.3f s\n", cp);
    std::printf("  Mover Copy: %.3f s, ratio Mover / cp -a = %.2f%s\n", copy, copy / cp,
                complete ? "" : " (incomplete!)");
    std::printf("  Mover Copy with file-count verification: %.3f s, ratio Mover / cp -a = %.2f\n", verified,
                verified / cp);
    std::printf("  peak memory: %.0f MB\n", peakMB());
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    const int homes = argc > 1 ? QString(argv[1]).toInt() : 50;
    const QString only = argc > 2 ? QString(argv[2]) : QString();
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
