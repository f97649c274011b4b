#include "kit/Heap.h"
#include "kit/LogText.h"

#include <QFile>
#include <QTest>

#include <cstdlib>
#include <cstring>
#include <vector>

// The heap's set-up for large tables: blocks below the size mapped on their own come from space that asks for large
// pages, a large log's block asks for them too, and space freed is kept for the next blocks instead of being handed
// back (and faulted in again).
class TestHeap : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void blocksComeFromTheSpaceSetAside_data();
    void blocksComeFromTheSpaceSetAside();
    void aLargeLogAsksForLargePages();
    void freedSpaceStaysForTheNextBlock();

private:
    // The flags of the mapping that holds address, from /proc/self/smaps ("hg": large pages asked for); empty when
    // no mapping holds it.
    static QByteArrayList mappingFlags(const void* address);
    static qint64 residentKiB();
};

QByteArrayList TestHeap::mappingFlags(const void* address)
{
    QFile maps(QStringLiteral("/proc/self/smaps"));
    if (!maps.open(QIODevice::ReadOnly))
        return {};
    const auto at = reinterpret_cast<quintptr>(address);
    bool inside = false;
    for (const QByteArray& line : maps.readAll().split('\n')) {
        const qsizetype dash = line.indexOf('-');
        const qsizetype space = line.indexOf(' ');
        // A mapping's line begins with its range ("from-to"); its fields ("Name: value") follow it.
        if (dash > 0 && space > dash && !line.left(space).contains(':')) {
            bool okFrom = false, okTo = false;
            const quintptr from = line.left(dash).toULongLong(&okFrom, 16);
            const quintptr to = line.mid(dash + 1, space - dash - 1).toULongLong(&okTo, 16);
            inside = okFrom && okTo && at >= from && at < to;
        } else if (inside && line.startsWith("VmFlags:")) {
            return line.mid(8).simplified().split(' ');
        }
    }
    return {};
}

qint64 TestHeap::residentKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLongLong();
    }
    return -1;
}

void TestHeap::initTestCase()
{
    const std::size_t reserved = kit::prepareHeap();
    if (reserved == 0)
        QSKIP("this system grants no large pages");
    // Once set up, the heap stays as it is.
    QCOMPARE(kit::prepareHeap(), reserved);
    QVERIFY(reserved >= std::size_t(256) << 20);
}

void TestHeap::blocksComeFromTheSpaceSetAside_data()
{
    // The heap's free space from before the set-up is used up first; the blocks of a large table, made in bulk,
    // then come from the space set aside.
    QTest::addColumn<qsizetype>("bytes");
    QTest::addColumn<int>("count");
    QTest::newRow("the names of a table") << qsizetype(48) << 200000;
    QTest::newRow("the lists of a table") << qsizetype(200000 * 24) << 8;
    QTest::newRow("just below the size mapped on its own") << qsizetype((32 << 20) - 8192) << 1;
}

void TestHeap::blocksComeFromTheSpaceSetAside()
{
    QFETCH(qsizetype, bytes);
    QFETCH(int, count);
    std::vector<void*> blocks;
    for (int k = 0; k < count; ++k) {
        blocks.push_back(std::malloc(size_t(bytes)));
        QVERIFY(blocks.back());
        std::memset(blocks.back(), 1, size_t(bytes));
    }
    const QByteArrayList flags = mappingFlags(blocks.back());
    for (void* block : blocks)
        std::free(block);
    QVERIFY2(flags.contains("hg"), flags.join(' ').constData());
}

void TestHeap::aLargeLogAsksForLargePages()
{
    kit::LogText log;
    log.reserveMore(48 << 20);
    log += QStringLiteral("Pass 1\r");
    QVERIFY(log.latin1().size() == 7);
    const QByteArrayList flags = mappingFlags(log.latin1().data() + (4 << 20));
    QVERIFY2(flags.contains("hg"), flags.join(' ').constData());
    QCOMPARE(log, QStringLiteral("Pass 1\r"));
}

void TestHeap::freedSpaceStaysForTheNextBlock()
{
    constexpr qsizetype Bytes = 24 << 20;
    char* block = static_cast<char*>(std::malloc(size_t(Bytes)));
    QVERIFY(block);
    std::memset(block, 1, size_t(Bytes));
    const qint64 written = residentKiB();
    std::free(block);
    const qint64 freed = residentKiB();
    // Freed, the space is not handed back: the next block of its size finds its pages in place.
    QVERIFY2(freed > written - Bytes / 1024 / 2, qPrintable(QStringLiteral("%1 KiB then %2 KiB").arg(written).arg(freed)));
    char* again = static_cast<char*>(std::malloc(size_t(Bytes)));
    QVERIFY(again);
    std::memset(again, 2, size_t(Bytes));
    QVERIFY(residentKiB() < freed + Bytes / 1024 / 2);
    std::free(again);
}

QTEST_GUILESS_MAIN(TestHeap)

#include "tst_heap.moc"
