// What a delimited source will cost in memory, told before it is read: rows, fields and characters counted as the
// reader makes rows; the first block telling the whole file; a file whose rows and table would not fit into the
// memory available refused before it is read, and one whose later rows show it refused as soon as they do, each
// with a message that says so and the earlier import kept; a school's roster well inside what a computer has.
#include "TestData.h"
#include "accounts/Module1.h"
#include "import/HandOver.h"
#include "import/ImportFile.h"
#include "import/SourceCost.h"
#include "import/SourceFile.h"
#include "kit/Memory.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstdlib>
#include <functional>
#include <new>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using importer::SourceCostMeter;
using importer::SourceProblem;

namespace {

constexpr qint64 MB = 1024 * 1024;

qint64 costOf(const QString& text)
{
    SourceCostMeter meter;
    meter.feed(text);
    return meter.bytes();
}

// A roster of rows lines: a header, then names, a short name, a password and a class.
QByteArray roster(int rows)
{
    QByteArray text = "First Name,Last Name,Short Name,Password,Group(s)\n";
    text.reserve(rows * 40);
    for (int i = 1; i <= rows; ++i)
        text += "Anna,Lindqvist-" + QByteArray::number(i) + ",al" + QByteArray::number(i) + ",pw" +
                QByteArray::number(i % 97) + ",Class 5" + char('A' + i % 6) + '\n';
    return text;
}

bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

// The address space this process has mapped, from /proc/self/status.
qint64 mappedSize()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmSize:"))
            return line.mid(7).trimmed().split(' ').value(0).toLongLong() * 1024;
    }
    return -1;
}

// Runs body in a forked child whose heap first grew by grown bytes, freed again but kept mapped by the allocator as
// a heap that served an earlier task keeps it, and whose limit on address space is then what it has mapped plus
// headroom bytes; the child's exit status (body's answer, 90 for memory it could not get, 91 when it ran long).
int underAddressSpaceLimit(qint64 grown, qint64 headroom, const std::function<int()>& body)
{
    const pid_t pid = ::fork();
    if (pid < 0)
        return -1;
    if (pid > 0) {
        int status = 0;
        if (::waitpid(pid, &status, 0) != pid)
            return -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGKILL); // ended with the test, however the test ends
    ::alarm(120);
    ::signal(SIGALRM, [](int) { ::_exit(91); });
    int code = 90;
    try {
        constexpr qint64 piece = 32 * 1024; // below what the allocator maps apart from its heap
        QList<void*> pieces;
        pieces.reserve(grown / piece);
        for (qint64 i = 0; i <= grown / piece; ++i)
            pieces.append(std::malloc(piece));
        void* pin = pieces.takeLast(); // the heap's last, kept: the freed pieces before it stay with the allocator
        for (void* p : pieces)
            std::free(p);
        pieces = {};
        const rlimit limit{rlim_t(mappedSize() + headroom), rlim_t(mappedSize() + headroom)};
        if (pin == nullptr || ::setrlimit(RLIMIT_AS, &limit) != 0)
            ::_exit(92);
        code = body();
    } catch (const std::bad_alloc&) {
        code = 90;
    }
    ::_exit(code);
}

void earlierImport()
{
    Module1::tline = {"", "old 1", "old 2"};
    Module1::numofusers = 2;
    Module1::delim = ",";
    Module1::IsXML = false;
    Module1::ImportedFileName = "earlier.csv";
    Module1::alert = Module1::AlertSlot();
}

} // namespace

class TestSourceCost : public QObject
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

    void textsThatMakeTheSameRowsCostTheSame_data();
    void textsThatMakeTheSameRowsCostTheSame();
    void moreRowsFieldsAndCharactersCostMore_data();
    void moreRowsFieldsAndCharactersCostMore();
    void firstBlockTellsTheWholeFile();
    void fieldsEmptyInEveryRowAreNoColumns_data();
    void fieldsEmptyInEveryRowAreNoColumns();
    void systemSaysWhatIsAvailable();
    void availableComesFromTheControlGroupWhereItSetsALimit_data();
    void availableComesFromTheControlGroupWhereItSetsALimit();
    void olderControlGroupsTellNoLimitByTheirLargestValue_data();
    void olderControlGroupsTellNoLimitByTheirLargestValue();
    void addressSpaceCountsTheHeapFreeInside_data();
    void addressSpaceCountsTheHeapFreeInside();
    void importUnderAnAddressSpaceLimit_data();
    void importUnderAnAddressSpaceLimit();
    void fileThatWouldNotFitIsRefusedBeforeItIsRead_data();
    void fileThatWouldNotFitIsRefusedBeforeItIsRead();
    void rowsCostlierThanTheFirstBlockEndTheReading();
    void rowsWiderThanTheFirstBlockEndTheReading();
    void xmlExportIsLeftToItsReader();
    void schoolRostersStayWellInside();

private:
    QTemporaryDir m_dir;
};

void TestSourceCost::textsThatMakeTheSameRowsCostTheSame_data()
{
    QTest::addColumn<QString>("a");
    QTest::addColumn<QString>("b");
    QTest::newRow("CR LF and LF") << "Ann,Lee\r\nBo,Ek\r\n"
                                  << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("CR alone and LF") << "Ann,Lee\rBo,Ek\r"
                                     << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("empty lines are dropped") << "\n\nAnn,Lee\n\n\r\nBo,Ek\n\n"
                                             << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("a last row without a line end") << "Ann,Lee\nBo,Ek"
                                                   << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("fed in pieces") << QString() << "Ann,Lee\nBo,Ek\n";
}

void TestSourceCost::textsThatMakeTheSameRowsCostTheSame()
{
    QFETCH(QString, a);
    QFETCH(QString, b);
    if (a.isEmpty()) {
        SourceCostMeter meter;
        for (const char* piece : {"Ann,", "Lee", "\nBo", ",Ek\n"})
            meter.feed(QString::fromLatin1(piece));
        QCOMPARE(meter.bytes(), costOf(b));
        return;
    }
    QCOMPARE(costOf(a), costOf(b));
}

void TestSourceCost::moreRowsFieldsAndCharactersCostMore_data()
{
    QTest::addColumn<QString>("less");
    QTest::addColumn<QString>("more");
    QTest::newRow("a row more") << "Ann,Lee\n"
                                << "Ann,Lee\nBo,Ek\n";
    QTest::newRow("a longer value") << "Ann,Lee\n"
                                    << "Annabel,Lee\n";
    // Every column a heading is given to has a cell in every row.
    QTest::newRow("one row with more fields widens the table") << "Ann,Lee\nBo,Ek\n"
                                                               << "Ann,Lee,,x\nBo,Ek\n";
    // The import window may split the rows at any delimiter it offers.
    QTest::newRow("the delimiter that gives the most fields") << "Ann,Lee\n"
                                                              << "Ann,Lee:x:y\n";
    QTest::newRow("TAB") << "Ann,Lee\n"
                         << "Ann\tLee\tx\n";
}

void TestSourceCost::moreRowsFieldsAndCharactersCostMore()
{
    QFETCH(QString, less);
    QFETCH(QString, more);
    QVERIFY(costOf(more) > costOf(less));
}

// A roster's shape as the table takes it: fields that hold text in some row are columns, those empty in every row
// after them are none (a list exported with every attribute of a directory, most of them empty), and a field empty
// in one row but filled in another is a column all the same.
void TestSourceCost::fieldsEmptyInEveryRowAreNoColumns_data()
{
    QTest::addColumn<QByteArray>("row");
    QTest::addColumn<QByteArray>("sameTable"); // rows giving the same columns, fewer characters
    QTest::addColumn<bool>("same");
    const QByteArray six = "Anna,Lind,al1,pw1,5A,Room 4";
    QTest::newRow("six fields and 54 empty ones") << six + QByteArray(54, ',') << six << true;
    QTest::newRow("the same under TAB") << QByteArray(six).replace(',', '	') + QByteArray(54, '	')
                                        << QByteArray(six).replace(',', '	') << true;
    QTest::newRow("empty fields before a filled one")
        << QByteArray("Anna,,,,,Room 4") << QByteArray("Anna,Room 4") << false;
}

void TestSourceCost::fieldsEmptyInEveryRowAreNoColumns()
{
    QFETCH(QByteArray, row);
    QFETCH(QByteArray, sameTable);
    QFETCH(bool, same);
    constexpr int rows = 1000;
    const qint64 wide = costOf(QString::fromLatin1((row + '\n').repeated(rows)));
    const qint64 narrow = costOf(QString::fromLatin1((sameTable + '\n').repeated(rows)));
    // What the empty fields' delimiters add is their characters, two bytes each in the row and in no cell more.
    const qint64 characters = qint64(row.size() - sameTable.size()) * rows;
    if (same)
        QVERIFY2(wide <= narrow + 4 * characters, qPrintable(QStringLiteral("%1 against %2").arg(wide).arg(narrow)));
    else
        QVERIFY2(wide > narrow + 4 * characters, qPrintable(QStringLiteral("%1 against %2").arg(wide).arg(narrow)));
}

// The cost told from the first block of a large file is the cost of the whole file counted, or a little more.
void TestSourceCost::firstBlockTellsTheWholeFile()
{
    const QByteArray text = roster(200'000);
    const QString path = m_dir.filePath("roster.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
    QCOMPARE(int(probe.problem), int(SourceProblem::None));
    const qint64 whole = costOf(QString::fromUtf8(text));
    QVERIFY2(probe.cost >= whole && probe.cost <= whole + whole / 5,
             qPrintable(QStringLiteral("told %1, counted %2").arg(probe.cost).arg(whole)));
}

void TestSourceCost::systemSaysWhatIsAvailable()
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
void TestSourceCost::availableComesFromTheControlGroupWhereItSetsALimit_data()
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

void TestSourceCost::availableComesFromTheControlGroupWhereItSetsALimit()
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
void TestSourceCost::olderControlGroupsTellNoLimitByTheirLargestValue_data()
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

void TestSourceCost::olderControlGroupsTellNoLimitByTheirLargestValue()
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
void TestSourceCost::addressSpaceCountsTheHeapFreeInside_data()
{
    QTest::addColumn<qint64>("grown");
    QTest::addColumn<qint64>("headroom");
    QTest::newRow("no heap held free") << qint64(0) << 128 * MB;
    QTest::newRow("a heap held free") << 256 * MB << 96 * MB;
    QTest::newRow("a heap held free, little to map") << 192 * MB << 16 * MB;
}

void TestSourceCost::addressSpaceCountsTheHeapFreeInside()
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

// A roster whose reading fits into what the heap holds free and the space still to map is read under a limit on
// address space, though the limit less all the process mapped would not hold it; one that would not fit is refused
// with the message, before the allocator runs out, and the child ends by itself.
void TestSourceCost::importUnderAnAddressSpaceLimit_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<qint64>("grown");
    QTest::addColumn<qint64>("headroom");
    QTest::addColumn<int>("expected"); // 0 read whole, 10 refused for want of memory
    QTest::newRow("fits the heap held free") << 150'000 << 320 * MB << 48 * MB << 0;
    QTest::newRow("fits what is left to map") << 150'000 << qint64(0) << 320 * MB << 0;
    QTest::newRow("fits neither") << 600'000 << 96 * MB << 48 * MB << 10;
}

void TestSourceCost::importUnderAnAddressSpaceLimit()
{
    QFETCH(int, rows);
    QFETCH(qint64, grown);
    QFETCH(qint64, headroom);
    QFETCH(int, expected);
    const QString path = m_dir.filePath(QStringLiteral("roster-%1.csv").arg(rows));
    QVERIFY(writeFile(path, roster(rows)));
    const int status = underAddressSpaceLimit(grown, headroom, [=] {
        kit::setAvailableMemory(-1);
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        if ((probe.problem == SourceProblem::OutOfMemory) != (expected == 10))
            return 2;
        earlierImport();
        const importer::FileRoad road = importer::importFile(path, {});
        if (road == importer::FileRoad::Delimited && Module1::numofusers == rows + 1)
            return 0;
        if (road == importer::FileRoad::Ended &&
            Module1::alert.message.startsWith(QStringLiteral("There is not enough memory")) &&
            Module1::tline == QStringList({"", "old 1", "old 2"}))
            return 10;
        return 1;
    });
    QCOMPARE(status, expected);
}

void TestSourceCost::fileThatWouldNotFitIsRefusedBeforeItIsRead_data()
{
    QTest::addColumn<qint64>("available");
    QTest::addColumn<bool>("refused");
    QTest::newRow("not enough") << 20 * MB << true;
    QTest::newRow("enough") << 4096 * MB << false;
}

void TestSourceCost::fileThatWouldNotFitIsRefusedBeforeItIsRead()
{
    QFETCH(qint64, available);
    QFETCH(bool, refused);
    const QString path = m_dir.filePath("large.csv");
    QVERIFY(writeFile(path, roster(200'000)));
    kit::setAvailableMemory(available);

    const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
    QCOMPARE(int(probe.problem), int(refused ? SourceProblem::OutOfMemory : SourceProblem::None));
    earlierImport();
    const importer::FileRoad road = importer::importFile(path, {});
    if (!refused) {
        QCOMPARE(int(road), int(importer::FileRoad::Delimited));
        QCOMPARE(Module1::numofusers, 200'001);
        return;
    }
    QCOMPARE(int(road), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “large.csv”."));
    const QString explanation =
        QStringLiteral("Its rows and table would take about %1 MB, and 20 MB are available. Split the list "
                       "into smaller files and import them one after another, or close other programs "
                       "and import it again.")
            .arg((probe.cost + MB - 1) / MB);
    QCOMPARE(Module1::alert.explanation, explanation);
    QCOMPARE(Module1::alert.icon, 1);
    QCOMPARE(Module1::ImportedFileName, QString("earlier.csv"));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
    QCOMPARE(Module1::numofusers, 2);
}

// A first block of long rows, then a great many short ones: the cost told up front fits, the rows read do not.
void TestSourceCost::rowsCostlierThanTheFirstBlockEndTheReading()
{
    QByteArray text;
    const QByteArray longRow = QByteArray(200, 'x') + "\n";
    while (text.size() < 2 * MB)
        text += longRow;
    while (text.size() < 8 * MB)
        text += "a\n";
    const QString path = m_dir.filePath("many-rows.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe told = importer::probeSource(path, QStringLiteral("UTF-8"));
    const qint64 counted = costOf(QString::fromUtf8(text));
    QVERIFY(told.cost * 2 < counted);
    kit::setAvailableMemory((told.cost + counted) / 2);

    QCOMPARE(int(importer::probeSource(path, QStringLiteral("UTF-8")).problem), int(SourceProblem::None));
    earlierImport();
    QCOMPARE(int(importer::importFile(path, {})), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “many-rows.csv”."));
    QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("MB are available")),
             qPrintable(Module1::alert.explanation));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
}

// A first block of one-field lines, then rows of six fields: the table the later rows make has six columns, and
// the reading ends once they show it would not fit.
void TestSourceCost::rowsWiderThanTheFirstBlockEndTheReading()
{
    QByteArray text;
    while (text.size() < 2 * MB)
        text += "Northfield Academy\n";
    while (text.size() < 8 * MB)
        text += "a,b,c,d,e,f\n";
    const QString path = m_dir.filePath("wider-rows.csv");
    QVERIFY(writeFile(path, text));
    const importer::SourceProbe told = importer::probeSource(path, QStringLiteral("UTF-8"));
    const qint64 counted = costOf(QString::fromUtf8(text));
    QVERIFY(told.cost * 3 < counted * 2);
    kit::setAvailableMemory((told.cost + counted) / 2);

    QCOMPARE(int(importer::probeSource(path, QStringLiteral("UTF-8")).problem), int(SourceProblem::None));
    earlierImport();
    QCOMPARE(int(importer::importFile(path, {})), int(importer::FileRoad::Ended));
    QCOMPARE(Module1::alert.message, QString("There is not enough memory to import “wider-rows.csv”."));
    QVERIFY2(Module1::alert.explanation.contains(QStringLiteral("MB are available")),
             qPrintable(Module1::alert.explanation));
    QCOMPARE(Module1::tline, QStringList({"", "old 1", "old 2"}));
}

void TestSourceCost::xmlExportIsLeftToItsReader()
{
    kit::setAvailableMemory(0);
    const importer::SourceProbe probe =
        importer::probeSource(QStringLiteral(KAV_TEST_DATA_DIR "/import/xml-marker-lowercase.xml"), QString());
    QCOMPARE(int(probe.problem), int(SourceProblem::None));
    QCOMPARE(probe.cost, 0);
}

// 100,000 rows and a million of an ordinary roster are told at what any computer of a school has to spare.
void TestSourceCost::schoolRostersStayWellInside()
{
    for (const auto& [rows, most] : {std::pair{100'000, 64 * MB}, std::pair{1'000'000, 512 * MB}}) {
        const QString path = m_dir.filePath(QStringLiteral("school-%1.csv").arg(rows));
        QVERIFY(writeFile(path, roster(rows)));
        kit::setAvailableMemory(most);
        const importer::SourceProbe probe = importer::probeSource(path, QStringLiteral("UTF-8"));
        QVERIFY2(probe.problem == SourceProblem::None && probe.cost < most,
                 qPrintable(QStringLiteral("%1 rows told at %2 MB").arg(rows).arg(probe.cost / MB)));
    }
}

QTEST_GUILESS_MAIN(TestSourceCost)
#include "tst_sourcecost.moc"
