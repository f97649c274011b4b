#include "MoverTestSupport.h"
#include "tools/mover/ThreadM.h"

#include <QTemporaryDir>
#include <QSet>
#include <QTest>

#include <sys/wait.h>

// Faults injected through the file-operation seam while one pair is moved or copied: a write that stops half-way,
// a full device, a refused file, a late write error, a Stop between two files, and the process killed at every
// single step. Afterwards every file of the source tree is accounted for: still at its source, unchanged, or
// complete under its own name at the destination; no destination file holds bytes that are neither its old ones
// nor its source's; and "Add" has overwritten nothing.
struct Mode
{
    bool move;
    bool replace;
    bool across;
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
                {"move add across", {true, false, true}}, {"move replace across", {true, true, true}}};
    }

    struct Trees
    {
        QString root;
        QString src; // the two subfolders
        QString dst;
        Picture sourceBefore;
        Picture destBefore;
    };

    // The destination holds items of the source's names, except for a move that adds: there a taken name would
    // only stop the entry (as it must), and hide the fault under test.
    static Trees makeTrees(const QString& root, const Mode& mode)
    {
        Trees t{root, root + "/src/pupil01/Documents", root + "/dst/pupil01/Documents", {}, {}};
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
        setUpWorker(t, fs, trees.root, mode.move, mode.replace, true, mode.across);
        t.ExtractPathAdditions();
    }

    static void pair(ThreadM& t, const Trees& trees)
    {
        t.mv(bytesOf(trees.root + "/src/pupil01"), bytesOf(trees.root + "/dst/pupil01"));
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
    void killedAtEveryStep_data();
    void killedAtEveryStep();
};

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
    QCOMPARE(t.repwriteable.value(1), trees.dst);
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

void TestMoverFaults::killedAtEveryStep_data()
{
    stopBetweenTwoFiles_data();
}

// The process ends at step n, for every n until the transfer completes without reaching it.
void TestMoverFaults::killedAtEveryStep()
{
    QFETCH(Mode, mode);
    // Hundreds of small trees: in memory where the machine has it, so the disk's latency does not count.
    const QString templ = QFileInfo("/dev/shm").isWritable() ? "/dev/shm/kavrelund-faults-XXXXXX" : QString();
    int n = 1;
    for (;; ++n) {
        QTemporaryDir dir = templ.isEmpty() ? QTemporaryDir() : QTemporaryDir(templ);
        const Trees trees = makeTrees(dir.path(), mode);
        const pid_t child = ::fork();
        if (child == 0) {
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
        int status = 0;
        ::waitpid(child, &status, 0);
        QVERIFY(WIFEXITED(status));
        const QString problem = broken(trees, mode.replace, true);
        QVERIFY2(problem.isEmpty(), qPrintable(QString("killed at step %1: %2").arg(n).arg(problem)));
        if (WEXITSTATUS(status) == 0)
            break;
        QCOMPARE(WEXITSTATUS(status), 42);
    }
    QVERIFY2(n > 5, "the transfer took too few steps for this test to mean anything");
}

QTEST_GUILESS_MAIN(TestMoverFaults)
#include "tst_moverfaults.moc"
