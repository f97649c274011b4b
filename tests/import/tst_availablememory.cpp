// The memory an import may use, as the system tells it: the machine's own, the room under a control group's limit,
// and the address space left under a limit on it, counting the heap the allocator holds free.
#include "SourceCostSupport.h"
#include "kit/Memory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace sourcecost;

class TestAvailableMemory : public QObject
{
    Q_OBJECT
private slots:
    void init()
    {
        Module1::init();
        importer::setTableBuilder({});
        kit::setAvailableMemory(-1);
    }
    void cleanup() { kit::setAvailableMemory(-1); }

    void systemSaysWhatIsAvailable();
    void availableComesFromTheControlGroupWhereItSetsALimit_data();
    void availableComesFromTheControlGroupWhereItSetsALimit();
    void olderControlGroupsTellNoLimitByTheirLargestValue_data();
    void olderControlGroupsTellNoLimitByTheirLargestValue();
    void addressSpaceCountsTheHeapFreeInside_data();
    void addressSpaceCountsTheHeapFreeInside();
};

void TestAvailableMemory::systemSaysWhatIsAvailable()
{
    const qint64 available = kit::availableMemory();
    QVERIFY(available > 0);
    kit::setAvailableMemory(5 * MB);
    QCOMPARE(kit::availableMemory(), 5 * MB);
    kit::setAvailableMemory(-1);
    QVERIFY(kit::availableMemory() > 5 * MB || available <= 5 * MB);
}

// The memory available as a system's files tell it: the room under the control group's limit where one is set
// (whatever the machine has free besides, its file cache, active or inactive, not counted as use), else the
// machine's own.
void TestAvailableMemory::availableComesFromTheControlGroupWhereItSetsALimit_data()
{
    QTest::addColumn<QByteArray>("cgroup");  // /proc/self/cgroup
    QTest::addColumn<QByteArray>("max");     // memory.max of the group, "" for none
    QTest::addColumn<QByteArray>("current"); // its memory.current
    QTest::addColumn<QByteArray>("stat");    // its memory.stat
    QTest::addColumn<qint64>("expected");
    const QByteArray meminfo = "MemAvailable:    2097152 kB\n";
    QTest::newRow("no limit: the machine's") << QByteArray("0::/user.slice\n") << QByteArray("max\n")
                                             << QByteArray("104857600\n") << QByteArray() << 2048 * MB;
    QTest::newRow("a limit below the machine's") << QByteArray("0::/user.slice\n") << QByteArray("838860800\n")
                                                 << QByteArray("104857600\n") << QByteArray() << 700 * MB;
    QTest::newRow("a limit above the machine's") << QByteArray("0::/user.slice\n") << QByteArray("8589934592\n")
                                                 << QByteArray("104857600\n") << QByteArray() << 8092 * MB;
    QTest::newRow("the file cache is no use") << QByteArray("0::/user.slice\n") << QByteArray("838860800\n")
                                              << QByteArray("314572800\n")
                                              << QByteArray("anon 104857600\ninactive_file 209715200\n") << 700 * MB;
    // A roster just read: its own pages are in the cache, most of them active; the kernel reclaims them all.
    QTest::newRow("the active file cache is no use either")
        << QByteArray("0::/user.slice\n") << QByteArray("838860800\n") << QByteArray("419430400\n")
        << QByteArray("anon 331350016\nactive_file 77594624\ninactive_file 10485760\n") << 484 * MB;
}

void TestAvailableMemory::availableComesFromTheControlGroupWhereItSetsALimit()
{
    QFETCH(QByteArray, cgroup);
    QFETCH(QByteArray, max);
    QFETCH(QByteArray, current);
    QFETCH(QByteArray, stat);
    QFETCH(qint64, expected);
    QTemporaryDir root;
    QVERIFY(QDir(root.path()).mkpath("proc/self") && QDir(root.path()).mkpath("sys/fs/cgroup/user.slice"));
    QVERIFY(writeFile(root.filePath("proc/self/cgroup"), cgroup));
    QVERIFY(writeFile(root.filePath("proc/meminfo"), "MemTotal:    4194304 kB\nMemAvailable:    2097152 kB\n"));
    QVERIFY(writeFile(root.filePath("sys/fs/cgroup/user.slice/memory.max"), max));
    QVERIFY(writeFile(root.filePath("sys/fs/cgroup/user.slice/memory.current"), current));
    QVERIFY(writeFile(root.filePath("sys/fs/cgroup/user.slice/memory.stat"), stat));
    kit::setAvailableMemory(-1);
    kit::setSystemFilesRoot(root.path());
    const qint64 available = kit::availableMemory();
    kit::setSystemFilesRoot(QString());
    QCOMPARE(available / MB, expected / MB);
}

// The older hierarchy of control groups writes no "max": a group without a limit shows the largest value its counter
// holds (a page short of 2^63), which is no room to count on; the machine's available memory holds there. A real
// limit of that hierarchy counts as in the newer one, in the group or in one above it.
void TestAvailableMemory::olderControlGroupsTellNoLimitByTheirLargestValue_data()
{
    QTest::addColumn<QByteArray>("groupLimit");
    QTest::addColumn<QByteArray>("rootLimit");
    QTest::addColumn<qint64>("expected");
    const QByteArray none4k = "9223372036854771712\n";  // with pages of 4 KiB
    const QByteArray none64k = "9223372036854710272\n"; // with pages of 64 KiB
    QTest::newRow("no limit anywhere") << none4k << none4k << 2048 * MB;
    QTest::newRow("no limit, pages of 64 KiB") << none64k << none64k << 2048 * MB;
    QTest::newRow("a limit on the group") << QByteArray("838860800\n") << none4k << 700 * MB;
    QTest::newRow("a limit above it") << none4k << QByteArray("838860800\n") << 700 * MB;
}

void TestAvailableMemory::olderControlGroupsTellNoLimitByTheirLargestValue()
{
    QFETCH(QByteArray, groupLimit);
    QFETCH(QByteArray, rootLimit);
    QFETCH(qint64, expected);
    QTemporaryDir root;
    const QString base = root.filePath("sys/fs/cgroup/memory");
    QVERIFY(QDir(root.path()).mkpath("proc/self") && QDir(base).mkpath("school"));
    QVERIFY(writeFile(root.filePath("proc/self/cgroup"), "9:name=systemd:/\n4:memory:/school\n0::/\n"));
    QVERIFY(writeFile(root.filePath("proc/meminfo"), "MemTotal:    4194304 kB\nMemAvailable:    2097152 kB\n"));
    QVERIFY(writeFile(base + "/school/memory.limit_in_bytes", groupLimit));
    QVERIFY(writeFile(base + "/school/memory.usage_in_bytes", "104857600\n"));
    QVERIFY(writeFile(base + "/school/memory.stat", "total_inactive_file 0\n"));
    QVERIFY(writeFile(base + "/memory.limit_in_bytes", rootLimit));
    QVERIFY(writeFile(base + "/memory.usage_in_bytes", "104857600\n"));
    QVERIFY(writeFile(base + "/memory.stat", "total_inactive_file 0\n"));
    kit::setAvailableMemory(-1);
    kit::setSystemFilesRoot(root.path());
    const qint64 available = kit::availableMemory();
    kit::setSystemFilesRoot(QString());
    QCOMPARE(available / MB, expected / MB);
}

// Under a limit on address space, what a process can still get is the space it can still map, the memory its
// allocator holds free in the heap it mapped before (an earlier reading's, say) and the room the allocator reserved
// for the heaps of threads, not the limit less all it mapped: a reading can take all that is told, not much more.
void TestAvailableMemory::addressSpaceCountsTheHeapFreeInside_data()
{
    QTest::addColumn<qint64>("grown");
    QTest::addColumn<qint64>("headroom");
    QTest::newRow("no heap held free") << qint64(0) << 128 * MB;
    QTest::newRow("a heap held free") << 256 * MB << 96 * MB;
    QTest::newRow("a heap held free, little to map") << 192 * MB << 16 * MB;
}

void TestAvailableMemory::addressSpaceCountsTheHeapFreeInside()
{
    QFETCH(qint64, grown);
    QFETCH(qint64, headroom);
    rlimit own{};
    QVERIFY(::getrlimit(RLIMIT_AS, &own) == 0);
    if (own.rlim_cur == RLIM_INFINITY)
        QCOMPARE(kit::addressSpaceAvailable(), -1);
    const int status = underAddressSpaceLimit(grown, headroom, [=] {
        const qint64 available = kit::addressSpaceAvailable();
        if (kit::availableMemory() > available)
            return 1;
        if (available < grown + headroom - 24 * MB)
            return 2;
        // Pieces a reading takes, each above what the allocator takes from its heap alone.
        QList<void*> taken;
        qint64 took = 0;
        while (took < available - 24 * MB) {
            void* p = std::malloc(MB);
            if (p == nullptr)
                return 3;
            taken.append(p);
            took += MB;
        }
        for (void* p = std::malloc(MB); p != nullptr; p = std::malloc(MB)) {
            taken.append(p);
            took += MB;
            if (took > available + 24 * MB)
                return 4;
        }
        return 0;
    });
    QCOMPARE(status, 0);
}

QTEST_GUILESS_MAIN(TestAvailableMemory)
#include "tst_availablememory.moc"
