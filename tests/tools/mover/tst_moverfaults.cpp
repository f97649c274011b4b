#include "MoverTestSupport.h"
#include "tools/mover/ThreadM.h"

#include "support/ForkedChild.h"

#include <QSemaphore>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <thread>

#include <sys/wait.h>

// Faults injected through the file-operation seam while one pair is moved or copied: a write that stops half-way,
// a full device, a refused file, a late write error, a Stop between two files, a file rewritten while it is
// copied, and the process killed at every single step and the migration run again. Afterwards every file of the
// source tree is accounted for: still at its source, unchanged, or complete under its own name at the
// destination; no destination file holds bytes that are neither its old ones nor its source's; and "Add" has
// overwritten nothing.
struct Mode
{
    bool move;
    bool replace;
    bool across;
    bool verify = true;
    // The destination lies in memory and the source on disk: two real devices, no pretending.
    bool twoDevices = false;
};
Q_DECLARE_METATYPE(Mode)

class TestMoverFaults : public QObject
{
    Q_OBJECT

    using Picture = QMap<QByteArray, QByteArray>;

    static QList<std::pair<const char*, Mode>> modes()
    {
        return {{"copy add", {false, false, false}},      {"copy replace", {false, true, false}},
                {"move add", {true, false, false}},       {"move replace", {true, true, false}},
                {"move add across", {true, false, true}}, {"move replace across", {true, true, true}},
                {"move add across, unverified", {true, false, true, false}},
                {"move replace across, unverified", {true, true, true, false}},
                {"move replace across two real devices", {true, true, true, true, true}}};
    }

    struct Trees
    {
        QString root;
        QString src; // the two subfolders
        QString dst;
        Picture sourceBefore;
        Picture destBefore;
        std::shared_ptr<QTemporaryDir> memory; // where the destination lies on its own device
    };

    static bool twoDevicesAvailable()
    {
        struct stat disk, memory;
        return ::stat(QFile::encodeName(QDir::tempPath()).constData(), &disk) == 0 &&
               ::stat("/dev/shm", &memory) == 0 && disk.st_dev != memory.st_dev && QFileInfo("/dev/shm").isWritable();
    }

    // The destination holds items of the source's names, except for a move that adds: there a taken name would
    // only stop the entry (as it must), and hide the fault under test.
    static Trees makeTrees(const QString& root, const Mode& mode)
    {
        Trees t{root, root + "/src/pupil01/Documents", root + "/dst/pupil01/Documents", {}, {}, {}};
        if (mode.twoDevices) {
            t.memory = std::make_shared<QTemporaryDir>(QStringLiteral("/dev/shm/kavrelund-faults-XXXXXX"));
            t.dst = t.memory->path() + "/dst/pupil01/Documents";
        }
        makeTree(t.src, {"f a.txt", "f b.txt", "f c.txt", "f Sub/d.txt", "f Sub/e.txt", "l l a.txt"});
        if (mode.move && !mode.replace)
            makeTree(t.dst, {"f z.txt old z", "f Other/old.txt old"});
        else
            makeTree(t.dst, {"f a.txt old a", "f Sub/old.txt old"});
        t.sourceBefore = pictureOf(t.src);
        t.destBefore = pictureOf(t.dst);
        return t;
    }

    static void configure(ThreadM& t, FaultyFileSystem& fs, const Trees& trees, const Mode& mode)
    {
        setUpWorker(t, fs, trees.root, mode.move, mode.replace, mode.verify, mode.across && !mode.twoDevices);
        t.ExtractPathAdditions();
    }

    static void pair(ThreadM& t, const Trees& trees)
    {
        t.mv(bytesOf(QFileInfo(trees.src).path()), bytesOf(QFileInfo(trees.dst).path()));
    }

    // A fresh folder for the trees of a mode; the row is skipped where its devices cannot be had.
    static bool usable(const Mode& mode)
    {
        return !mode.twoDevices || twoDevicesAvailable();
    }

    static QByteArray top(const QByteArray& rel)
    {
        const qsizetype slash = rel.indexOf('/');
        return slash < 0 ? rel : rel.left(slash);
    }

    // The entries of one top-level item, by their paths below it ("" for the item itself).
    static Picture subtree(const Picture& picture, const QByteArray& item)
    {
        Picture sub;
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            if (it.key() == item || it.key().startsWith(item + '/'))
                sub[it.key().mid(item.size())] = it.value();
        }
        return sub;
    }

    // The promises that hold whatever failed; a message names the first broken one. killed: the process ended in
    // the middle, so items may lie under the hidden names of work in progress.
    static QString broken(const Trees& t, bool replace, bool killed)
    {
        const Picture sourceAfter = pictureOf(t.src);
        const Picture destAfter = pictureOf(t.dst);
        for (auto it = sourceAfter.begin(); it != sourceAfter.end() && !killed; ++it) {
            if (it.key().startsWith(".kavrelund-"))
                return "left behind in the source: " + QString::fromUtf8(it.key());
        }
        for (auto it = t.sourceBefore.begin(); it != t.sourceBefore.end(); ++it) {
            if (it.value() == "d")
                continue;
            if (sourceAfter.value(it.key()) != it.value() && destAfter.value(it.key()) != it.value())
                return "lost: " + QString::fromUtf8(it.key());
        }
        QList<Picture> asides;
        for (auto it = destAfter.begin(); it != destAfter.end(); ++it) {
            if (it.key().startsWith(".kavrelund-") || it.key().contains("/.kavrelund-")) {
                if (!killed)
                    return "left behind: " + QString::fromUtf8(it.key());
                if (!it.key().contains('/'))
                    asides.append(subtree(destAfter, it.key()));
                continue;
            }
            if (it.value() != "d" && it.value() != t.sourceBefore.value(it.key()) &&
                it.value() != t.destBefore.value(it.key()))
                return "half-written: " + QString::fromUtf8(it.key());
        }
        QSet<QByteArray> tops;
        for (auto it = t.destBefore.begin(); it != t.destBefore.end(); ++it)
            tops.insert(top(it.key()));
        for (const QByteArray& item : tops) {
            const Picture old = subtree(t.destBefore, item);
            const Picture now = subtree(destAfter, item);
            if (now == old)
                continue;
            bool kept = true;
            for (auto it = old.begin(); it != old.end(); ++it)
                kept = kept && now.value(it.key()) == it.value();
            if (!replace) {
                if (!kept)
                    return "overwritten: " + QString::fromUtf8(item);
                continue;
            }
            // Replace takes an old item away only for a whole new one, or (killed mid-way) keeps it whole aside.
            if (kept || now == subtree(t.sourceBefore, item) || (killed && asides.contains(old)))
                continue;
            return "replaced before the new item was whole: " + QString::fromUtf8(item);
        }
        return {};
    }

private slots:
    void init() { freshMover(); }

    void faults_data();
    void faults();
    void stopBetweenTwoFiles_data();
    void stopBetweenTwoFiles();
    void aFolderCutShortByStopIsThePupils();
    void killedAtEveryStepAndRunAgain_data();
    void killedAtEveryStepAndRunAgain();
    void aFileRewrittenWhileItIsCopied_data();
    void aFileRewrittenWhileItIsCopied();
    void leftoversOfAnEndedProcess();
};

namespace {

// The first path whose entry differs between two pictures, for a failure message.
QString firstDifference(const QMap<QByteArray, QByteArray>& expected, const QMap<QByteArray, QByteArray>& actual)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (actual.value(it.key()) != it.value())
            return QString::fromUtf8(it.key() + ": " + it.value() + " expected, " + actual.value(it.key(), "nothing"));
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key()))
            return QString::fromUtf8(it.key() + " is not expected");
    }
    return {};
}

} // namespace

void TestMoverFaults::faults_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("reason");
    const QList<std::pair<const char*, const char*>> faults{
        {"a write fails half-way", "Input/output error"},
        {"the device is full", "No space left on device"},
        {"permission denied on one file", "Permission denied"},
        {"the close reports a late write error", "Input/output error"},
        {"a rename is refused", "Permission denied"},
        {"removing a source is refused", "Permission denied"}};
    for (const auto& [modeName, mode] : modes()) {
        for (const auto& [fault, reason] : faults) {
            // A copy never removes, and a move on one device never writes.
            const bool writes = !mode.move || mode.across;
            const QString f = fault;
            if (f.startsWith("removing") && !(mode.move && mode.across))
                continue;
            if (!writes && (f.contains("write") || f.contains("full") || f.contains("close")))
                continue;
            if (f.startsWith("permission denied") && !writes)
                continue;
            QTest::addRow("%s, %s", modeName, fault) << mode << f << QString(reason);
        }
    }
}

void TestMoverFaults::faults()
{
    QFETCH(Mode, mode);
    QFETCH(QString, fault);
    QFETCH(QString, reason);
    if (!usable(mode))
        QSKIP("the disk and the memory are one device here");
    QTemporaryDir dir;
    const Trees trees = makeTrees(dir.path(), mode);
    FaultyFileSystem fs;
    if (fault.contains("half-way")) {
        fs.halfWayPart = "b.txt";
        fs.halfWayBytes = 1000;
        fs.chunk = 700;
    } else if (fault.contains("full")) {
        fs.spaceLeft = 4500;
    } else if (fault.startsWith("permission denied")) {
        fs.rules.append({"openSource", "/src/pupil01/Documents/Sub/d.txt", EACCES});
    } else if (fault.contains("close")) {
        fs.rules.append({"finishTarget", "", EIO});
    } else if (fault.contains("rename")) {
        fs.rules.append({"rename", "-> " + bytesOf(trees.dst) + "/b.txt", EACCES});
    } else if (fault.startsWith("removing")) {
        // The moved entry is removed from a hidden staging folder of the source subfolder.
        fs.rules.append({"remove", "/Sub/e.txt", EACCES});
    }
    ThreadM t;
    configure(t, fs, trees, mode);
    pair(t, trees);
    const QString problem = broken(trees, mode.replace, false);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY2(MoverModule::Details.contains(" could not be ") && MoverModule::Details.contains(reason),
             qPrintable(shown(MoverModule::Details)));
    QVERIFY2(t.reptransfer.value(1).startsWith(trees.dst + " (") && t.reptransfer.value(1).contains(reason),
             qPrintable(t.reptransfer.value(1)));
    QCOMPARE(t.repwriteable.size(), 1);
}

void TestMoverFaults::stopBetweenTwoFiles_data()
{
    QTest::addColumn<Mode>("mode");
    for (const auto& [name, mode] : modes())
        QTest::newRow(name) << mode;
}

// Stop is pressed while the second file is being written: that file and everything after it wait at the source
// (or are simply not copied); what was done is complete, and the pair is neither verified nor called successful.
void TestMoverFaults::stopBetweenTwoFiles()
{
    QFETCH(Mode, mode);
    if (!usable(mode))
        QSKIP("the disk and the memory are one device here");
    QTemporaryDir dir;
    const Trees trees = makeTrees(dir.path(), mode);
    FaultyFileSystem fs;
    int files = 0;
    fs.onStep = [&files](const QByteArray& op, const QByteArray&) {
        if (op == "createTarget" && ++files == 2)
            Module1::cncld = true;
    };
    bool renamed = false;
    if (mode.move && !mode.across) {
        // A move on one device writes no file: press Stop at the first rename instead.
        fs.onStep = [&renamed](const QByteArray& op, const QByteArray&) {
            if (op == "rename" && !renamed) {
                renamed = true;
                Module1::cncld = true;
            }
        };
    }
    ThreadM t;
    configure(t, fs, trees, mode);
    pair(t, trees);
    const QString problem = broken(trees, mode.replace, false);
    QVERIFY2(problem.isEmpty(), qPrintable(problem));
    QVERIFY(!MoverModule::Details.contains("Verifying"));
    QVERIFY(MoverModule::Details.endsWith("\r--------------------\r"));
    const Picture sourceAfter = pictureOf(trees.src);
    const Picture destAfter = pictureOf(trees.dst);
    int arrived = 0;
    for (auto it = trees.sourceBefore.begin(); it != trees.sourceBefore.end(); ++it)
        arrived += it.value() != "d" && destAfter.value(it.key()) == it.value() && !trees.destBefore.contains(it.key());
    QVERIFY2(arrived < 5, "the transfer went on after Stop");
    if (mode.move)
        QVERIFY(!sourceAfter.isEmpty());
}

// Copying and adding, Stop is pressed while the second file of a new folder is being written: the folder the copy
// made already holds its first file whole, and takes the source folder's owner and mode, so the pupil can reach
// what arrived; a later run joins it and adds the rest.
void TestMoverFaults::aFolderCutShortByStopIsThePupils()
{
    QTemporaryDir dir;
    HomePair h;
    h.fresh(dir.path(), {"f Documents/Work/a.txt one", "f Documents/Work/b.txt two", "f Documents/Work/c.txt three"},
            {"d Documents"});
    const QByteArray work = bytesOf(h.src + "/Documents/Work");
    QCOMPARE(::chmod(work.constData(), 0750), 0);
    QCOMPARE(::chown(work.constData(), 4000001, 4000002), 0);
    FaultyFileSystem fs;
    int files = 0;
    fs.onStep = [&files](const QByteArray& op, const QByteArray&) {
        if (op == "createTarget" && ++files == 2)
            Module1::cncld = true;
    };
    ThreadM t;
    setUpWorker(t, fs, dir.path(), false, false, true, false);
    h.transfer(t);
    Module1::cncld = false;
    struct stat st;
    QCOMPARE(::lstat(bytesOf(h.dst + "/Documents/Work").constData(), &st), 0);
    QCOMPARE(st.st_uid, 4000001u);
    QCOMPARE(st.st_gid, 4000002u);
    QCOMPARE(st.st_mode & 07777, 0750u);
    QCOMPARE(contentsOf(bytesOf(h.dst + "/Documents/Work/a.txt")), QByteArray("one"));
    QVERIFY(!QFileInfo::exists(h.dst + "/Documents/Work/c.txt"));
}

void TestMoverFaults::killedAtEveryStepAndRunAgain_data()
{
    stopBetweenTwoFiles_data();
}

// The process ends at step n, for every n until the transfer completes without reaching it; then the same
// migration runs again, and a third time. Right after the end every promise above holds; after each later run
// nothing of the ended process is left, and the two subfolders and the pair's line are those of a run that nothing
// interrupted.
void TestMoverFaults::killedAtEveryStepAndRunAgain()
{
    QFETCH(Mode, mode);
    if (!usable(mode))
        QSKIP("the disk and the memory are one device here");
    // Hundreds of small trees: in memory where the machine has it, so the disk's latency does not count; the
    // source of two real devices on disk.
    const QString templ = mode.twoDevices || !QFileInfo("/dev/shm").isWritable() ? QString()
                                                                                 : "/dev/shm/kavrelund-faults-XXXXXX";
    auto temporary = [&templ] { return templ.isEmpty() ? QTemporaryDir() : QTemporaryDir(templ); };
    auto runOnce = [&mode](const Trees& trees) {
        MoverModule::Details.clear();
        FaultyFileSystem fs;
        fs.chunk = 1000;
        ThreadM t;
        configure(t, fs, trees, mode);
        pair(t, trees);
        QString line = MoverModule::Details;
        if (trees.memory)
            line.replace(trees.memory->path(), "ROOT");
        return line.replace(trees.root, "ROOT");
    };
    const QTemporaryDir cleanDir = temporary();
    const Trees clean = makeTrees(cleanDir.path(), mode);
    const QString expectedLine = runOnce(clean);
    const Picture expectedSource = pictureOf(clean.src);
    const Picture expectedDest = pictureOf(clean.dst);

    int n = 1;
    for (;; ++n) {
        const QTemporaryDir dir = temporary();
        const Trees trees = makeTrees(dir.path(), mode);
        ForkedChild child;
        if (child.inChild()) {
            FaultyFileSystem fs;
            fs.chunk = 1000;
            fs.onStep = [n, &fs](const QByteArray&, const QByteArray&) {
                if (fs.steps == n)
                    ::_exit(42);
            };
            ThreadM t;
            configure(t, fs, trees, mode);
            pair(t, trees);
            ::_exit(0);
        }
        const int status = child.wait();
        QVERIFY(WIFEXITED(status));
        const QString problem = broken(trees, mode.replace, true);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("killed at step %1: %2").arg(n).arg(problem)));
        if (WEXITSTATUS(status) == 0)
            break;
        QCOMPARE(WEXITSTATUS(status), 42);
        for (int run = 2; run <= 3; ++run) {
            const QString line = runOnce(trees);
            const QString at = QString("killed at step %1, run %2: ").arg(n).arg(run);
            const QString again = broken(trees, mode.replace, false);
            QVERIFY2(again.isEmpty(), qPrintable(at + again));
            QVERIFY2(line == expectedLine, qPrintable(at + shown(line) + " instead of " + shown(expectedLine)));
            const QString source = firstDifference(expectedSource, pictureOf(trees.src));
            QVERIFY2(source.isEmpty(), qPrintable(at + "source " + source));
            const QString dest = firstDifference(expectedDest, pictureOf(trees.dst));
            QVERIFY2(dest.isEmpty(), qPrintable(at + "destination " + dest));
        }
    }
    QVERIFY2(n > 5, "the transfer took too few steps for this test to mean anything");
}

void TestMoverFaults::aFileRewrittenWhileItIsCopied_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<bool>("duringItsCopy"); // else once its copy is written, before the source goes
    for (const auto& [name, mode] : modes()) {
        if ((mode.move && !mode.across) || mode.twoDevices)
            continue; // one rename, no copy; the pretended devices are enough here
        QTest::addRow("%s, during its copy", name) << mode << true;
        if (mode.move)
            QTest::addRow("%s, after its copy", name) << mode << false;
    }
}

// A writer thread rewrites a file in place, at the same size, while the pair is transferred; the copy waits at
// the step the row names until the writer has written. The file stays at its source with the writer's bytes, no
// copy of it is left at the destination, and the pair's line names it.
void TestMoverFaults::aFileRewrittenWhileItIsCopied()
{
    QFETCH(Mode, mode);
    QFETCH(bool, duringItsCopy);
    QTemporaryDir dir;
    const QString src = dir.path() + "/src/pupil01/Documents";
    const QString dst = dir.path() + "/dst/pupil01/Documents";
    const QByteArray big = bytesOf(src + "/Work/big.bin");
    const QByteArray before(64 * 1024, 'o');
    const QByteArray after(64 * 1024, 'n');
    makeTree(src, {"f Work/big.bin " + QString::fromLatin1(before), "f Work/zz.txt", "f small.txt"});
    // Times from long ago, so that the rewrite shows in them whatever the grain of the file system's clock.
    const struct timespec old[2] = {{1'000'000'000, 0}, {1'000'000'000, 0}};
    QVERIFY(::utimensat(AT_FDCWD, big.constData(), old, 0) == 0);
    QDir().mkpath(dst);

    QSemaphore go;
    QSemaphore written;
    std::thread writer([&] {
        go.acquire();
        const int fd = ::open(big.constData(), O_WRONLY);
        const bool whole = fd >= 0 && ::pwrite(fd, after.constData(), size_t(after.size()), 0) == after.size();
        ::close(fd);
        if (!whole)
            qWarning("the writer could not rewrite the file");
        written.release();
    });
    FaultyFileSystem fs;
    fs.chunk = 16 * 1024;
    int pieces = 0;
    bool rewritten = false;
    fs.onStep = [&](const QByteArray& op, const QByteArray& path) {
        if (rewritten)
            return;
        const bool now = duringItsCopy ? op == "copyData" && fs.copyingFrom == big && ++pieces == 2
                                       : op == "createTarget" && path.endsWith("/zz.txt");
        if (!now)
            return;
        rewritten = true;
        go.release();
        written.acquire();
    };
    ThreadM t;
    setUpWorker(t, fs, dir.path(), mode.move, mode.replace, mode.verify, mode.across);
    HomePair h{dir.path(), dir.path() + "/src/pupil01", dir.path() + "/dst/pupil01"};
    const QString line = h.transfer(t);
    if (!rewritten)
        go.release();
    writer.join();
    QVERIFY(rewritten);

    QCOMPARE(contentsOf(big), after);
    QVERIFY(QFile::exists(src + "/Work/zz.txt") || !mode.move);
    const Picture destAfter = pictureOf(dst);
    QVERIFY2(!destAfter.contains("Work/big.bin"), qPrintable(shown(line)));
    QVERIFY(destAfter.contains("small.txt"));
    QCOMPARE(QFile::exists(src + "/small.txt"), !mode.move);
    for (const Picture& p : {destAfter, pictureOf(src)}) {
        for (const QByteArray& rel : p.keys())
            QVERIFY2(!rel.contains(".kavrelund-"), rel.constData());
    }
    QVERIFY2(line.contains(src + "/Work/big.bin changed while it was copied"), qPrintable(shown(line)));
    QVERIFY2(!line.contains("Successful!"), qPrintable(shown(line)));
}

// What an ended process left in the pair's two subfolders (".kavrelund-<process>-<n>.part") stays while that
// process lives and goes at the next run once it has ended; the file counts never include it. In the source
// subfolder it is a moved entry whose removal had begun: a file goes only where the destination holds the same
// bytes, and one that differs stays and is named. Hidden names of any other form are never touched.
void TestMoverFaults::leftoversOfAnEndedProcess()
{
    int gate[2];
    QVERIFY(::pipe(gate) == 0);
    ForkedChild otherProcess;
    const pid_t other = otherProcess.pid();
    if (otherProcess.inChild()) {
        // Lives until the test closes its end of the pipe.
        ::close(gate[1]);
        char c;
        (void)::read(gate[0], &c, 1);
        ::_exit(0);
    }
    ::close(gate[0]);
    const QString tag = ".kavrelund-" + QString::number(other);
    const QString mine = ".kavrelund-" + QString::number(::getpid());
    QTemporaryDir dir;
    const QString src = dir.path() + "/src/pupil01/Documents";
    const QString dst = dir.path() + "/dst/pupil01/Documents";
    makeTree(src, {"f a.txt", "f b.txt", "f " + tag + "-7.part/.same.txt same", "f " + tag + "-7.part/.differs.txt mine",
                   "f .kavrelund-notes.part kept"});
    makeTree(dst, {"f .same.txt same", "f .differs.txt theirs", "f " + tag + "-3.part/half.txt",
                   "f " + tag + "-4.part/Sub/whole.txt", "f " + mine + "-99.part/Sub/old.txt",
                   "f .kavrelund-1x-2.part kept"});
    const Picture sourceBefore = pictureOf(src);
    const Picture destBefore = pictureOf(dst);
    HomePair h{dir.path(), dir.path() + "/src/pupil01", dir.path() + "/dst/pupil01"};
    FaultyFileSystem fs;

    // While the other process lives. This process runs no transfer besides this one: what it left goes.
    ThreadM first;
    setUpWorker(first, fs, dir.path(), false, false, true, false);
    QCOMPARE(shown(h.transfer(first)).section('|', 4),
             "Copying... Verifying... Successful!|" + QString(20, '-') + "|");
    QCOMPARE(pictureOf(src), sourceBefore);
    Picture destExpected = destBefore;
    destExpected.insert("a.txt", sourceBefore.value("a.txt"));
    destExpected.insert("b.txt", sourceBefore.value("b.txt"));
    destExpected.insert(".kavrelund-notes.part", sourceBefore.value(".kavrelund-notes.part"));
    for (const QByteArray& rel : destBefore.keys()) {
        if (rel.startsWith(bytesOf(mine)))
            destExpected.remove(rel);
    }
    QCOMPARE(pictureOf(dst), destExpected);

    // Once it has ended.
    ::close(gate[1]);
    QVERIFY(WIFEXITED(otherProcess.wait()));
    ThreadM second;
    setUpWorker(second, fs, dir.path(), false, false, true, false);
    const QString line = h.transfer(second);
    QVERIFY2(line.contains("Copying... Failed: 1 item could not be copied (" + src + "/.differs.txt stays as " + src +
                           "/" + tag + "-7.part/.differs.txt: the destination does not hold the same). Verifying... "
                           "Failed: not every item was transferred\r"),
             qPrintable(shown(line)));
    Picture sourceExpected = sourceBefore;
    sourceExpected.remove(bytesOf(tag + "-7.part/.same.txt"));
    QCOMPARE(pictureOf(src), sourceExpected);
    for (const QByteArray& rel : destExpected.keys()) {
        if (rel.startsWith(bytesOf(tag)))
            destExpected.remove(rel);
    }
    QCOMPARE(pictureOf(dst), destExpected);
}

QTEST_GUILESS_MAIN(TestMoverFaults)
#include "tst_moverfaults.moc"
