// The pupil file writer with its files made on a pool: what it leaves and says is what a writer that makes each
// file itself leaves and says.
#include "export/pupils/PupilWriter.h"

#include "PupilsTestSupport.h"
#include "accounts/RowLoop.h"
#include "export/pupils/FileWritePool.h"
#include "kit/CoopThread.h"
#include "support/FewDescriptors.h"

#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <chrono>
#include <thread>

using namespace exportpupils;
using namespace pupilstest;

Q_DECLARE_METATYPE(exportpupils::PupilRunEnd)

class TestPupilPool : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void filesOnThePoolAsWrittenOneByOne_data();
    void filesOnThePoolAsWrittenOneByOne();
    void fewDescriptorsFreeStillWriteEveryFile();
    void anEntryInPlaceDecidesTheRowAsBefore_data();
    void anEntryInPlaceDecidesTheRowAsBefore();
    void filesNotTakenLeaveNothingWhenThePoolEnds();

private:
    QString chosen() const { return m_place->chosen(); }
    void table(int n) { m_place->table(n); }
    std::unique_ptr<ExportPlace> m_place;
};

void TestPupilPool::init()
{
    // The files are written on a pool of four threads, however many cores the machine has.
    setFileThreads(4);
    m_place = std::make_unique<ExportPlace>();
    table(3);
    for (int row = 1; row <= 3; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
}

void TestPupilPool::cleanup()
{
    setFileThreads(0);
    kit::setTimeSliceMs(10);
    kit::FolderItem::setFailureInjector({});
}

void TestPupilPool::filesOnThePoolAsWrittenOneByOne_data()
{
    QTest::addColumn<QString>("ending"); // how the run ends: "" at its last row, "refused" at row 310, "stop" at 260
    QTest::newRow("a run to its end") << "";
    QTest::newRow("a file refused half way") << "refused";
    QTest::newRow("a name refused half way") << "link refused";
    QTest::newRow("Stop half way") << "stop";
}

// A run whose files are written on the pool leaves what a run that writes each file itself leaves, and says the
// same: the same files with the same bytes and codes, the same counts and report, in the rows' order (refused names,
// files already there, names repeated later in the run, class folders), and, after a failure, no file or class folder
// of a later row; after a Stop, what such a run leaves when Stop comes as many rows later as the pool was ahead. (A
// disk that fills is fullDiskStopsTheRunWithItsReason: the files being made take room too, so it fills a few files
// sooner.)
void TestPupilPool::filesOnThePoolAsWrittenOneByOne()
{
    QFETCH(QString, ending);
    const int rows = 600;
    struct Outcome
    {
        QStringList files;
        PupilRunResult result;
        QString message;
        QString explanation;
    };
    const auto runWith = [&](int threads, const QString& into, int stopRow) {
        kit::FolderItem(into).removeTree();
        QDir().mkpath(into);
        table(rows);
        Module1::fim = kit::FolderItem(into);
        Module1::oip = true; // formulated passwords, each row its own
        Module1::mpass = QStringLiteral("master");
        Module1::LDUseASIP = true;
        for (int row = 1; row <= rows; ++row) {
            QString name = QStringLiteral("p%1").arg(row);
            if (row % 97 == 0)
                name = QStringLiteral("../") + name; // refused
            if (row % 89 == 0)
                name = QStringLiteral("p%1").arg(row - 1); // the same name as the row before
            setRow(row, name, QStringLiteral("class%1").arg(row / 50));
        }
        // Items at pupils' names before the run: a pupil file, kept, and an empty file, named.
        QDir().mkpath(into + "/class2");
        writeFile(into + "/class2/p120", "kept");
        writeFile(into + "/class2/p121", "");
        if (ending.endsWith("refused")) {
            const QString failing = into + "/class6/p310";
            const QString refused = ending == "refused" ? "create" : "link";
            kit::FolderItem::setFailureInjector([failing, refused](const QString& op, const QString& path) {
                return op == refused && path == failing;
            });
        }
        // Stop is pressed while the progress shows stopRow, whose file a writer making each file itself has not made.
        Module1::setRowGate([ending, stopRow](int row) {
            if (row == stopRow)
                Module1::cncld = ending == "stop";
        });
        setFileThreads(threads);
        Module1::alert = {};
        Outcome outcome;
        outcome.result = RunPupilWriter(Product::Lexidrill);
        Module1::setRowGate({});
        Module1::cncld = false;
        kit::FolderItem::setFailureInjector({});
        outcome.message = Module1::alert.message;
        outcome.explanation = Module1::alert.explanation.replace(into, "<folder>");
        outcome.files = picture(into);
        return outcome;
    };
    const Outcome pooled = runWith(4, m_place->base() + "/pooled", 260);
    Outcome alone = runWith(1, m_place->base() + "/alone", 260);
    // The pool names files ahead of the rows: after a Stop, those it had named by then stay, with the rows between
    // them, as a run making each file itself leaves them when Stop comes a few rows later (no later than the files
    // the pool may hold: 4 threads of 64).
    const auto same = [&pooled](const Outcome& other) {
        return other.files == pooled.files && other.result.written == pooled.result.written &&
               other.result.kept == pooled.result.kept && other.explanation == pooled.explanation;
    };
    for (int stopRow = 261; ending == "stop" && !same(alone) && stopRow <= 260 + 4 * 64 + 1; ++stopRow)
        alone = runWith(1, m_place->base() + "/alone", stopRow);

    QCOMPARE(pooled.result.end, alone.result.end);
    QCOMPARE(pooled.result.end, ending.isEmpty()              ? PupilRunEnd::Finished
                                : ending.endsWith("refused") ? PupilRunEnd::FileFailed
                                                             : PupilRunEnd::Cancelled);
    QCOMPARE(pooled.result.written, alone.result.written);
    QCOMPARE(pooled.result.kept, alone.result.kept);
    QCOMPARE(pooled.message, alone.message);
    QCOMPARE(pooled.explanation, alone.explanation);
    QCOMPARE(pooled.files, alone.files);
    // Of rows 1 to 309: 97, 194 and 291 refused, 89, 178 and 267 repeated, p120 kept and p121 in the way; of 1 to
    // 259, two of each, and after a Stop on the pool perhaps some files of the rows after it.
    const int written = ending.isEmpty()                ? 600 - 6 - 6 - 2
                        : ending.endsWith("refused") ? 309 - 3 - 3 - 2
                                                     : 259 - 2 - 2 - 2;
    if (ending == "stop")
        QVERIFY(pooled.result.written >= written);
    else
        QCOMPARE(pooled.result.written, written);
}

// A process with few descriptors left (a limit it shares with many open files of its own): the pool makes no more
// files ahead than the free descriptors allow, one it could not open is made in its turn, and the run writes every
// file, as a writer making each file itself does.
void TestPupilPool::fewDescriptorsFreeStillWriteEveryFile()
{
    const int rows = 300;
    table(rows);
    for (int row = 1; row <= rows; ++row)
        setRow(row, QStringLiteral("p%1").arg(row));
    PupilRunResult result;
    {
        const FewDescriptors few(256, 12);
        QVERIFY(few.valid());
        result = RunPupilWriter(Product::Tapwright);
    }
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, rows);
    const QStringList files = tree(chosen());
    QCOMPARE(files.size(), rows);
    for (const QString& name : files)
        QVERIFY2(!name.startsWith(u'.') && readFile(chosen() + "/" + name).size() > 0, qPrintable(name));
    QVERIFY(!Module1::alert.pending);
}

void TestPupilPool::anEntryInPlaceDecidesTheRowAsBefore_data()
{
    QTest::addColumn<QString>("row2"); // what stands in the way of row 2's file besides the entry at its name
    QTest::newRow("nothing else") << "";
    QTest::newRow("its password holds a line break") << "line break";
    QTest::newRow("the file would be refused") << "create";
    QTest::newRow("its name would be refused") << "link";
    QTest::newRow("a run again over the same pupils") << "again";
}

// The pool's files take their names by a link that refuses an entry at the name, without looking first: what stands
// at a pupil's name (a pupil file, kept silently; a folder, named) decides the row just as a writer that looks first
// decides it, also where the row would otherwise be refused or stop the run, and a run again over the same pupils
// leaves every file as it was and says nothing.
void TestPupilPool::anEntryInPlaceDecidesTheRowAsBefore()
{
    QFETCH(QString, row2);
    const int rows = 200;
    struct Outcome
    {
        QStringList files;
        PupilRunResult result;
        QString explanation;
    };
    const auto runWith = [&](int threads, const QString& into) {
        QDir().mkpath(into + "/5A/p150");
        writeFile(into + "/5A/p2", "used by the pupil");
        table(rows);
        Module1::fim = kit::FolderItem(into);
        Module1::LDGroup = QStringLiteral("5A");
        for (int row = 1; row <= rows; ++row) {
            setRow(row, QStringLiteral("p%1").arg(row));
            UsersModule::ipassword[row] =
                row == 2 && row2 == "line break" ? "one\rtwo" : QStringLiteral("pw%1").arg(row);
        }
        if (row2 == "create" || row2 == "link") {
            const QString at = into + "/5A/p2";
            kit::FolderItem::setFailureInjector([at, row2](const QString& op, const QString& path) {
                return op == row2 && path == at;
            });
        }
        setFileThreads(threads);
        if (row2 == "again") {
            RunPupilWriter(Product::Lexidrill);
            for (int row = 1; row <= rows; ++row)
                UsersModule::ipassword[row] = QStringLiteral("new%1").arg(row);
        }
        Module1::alert = {};
        Outcome outcome;
        outcome.result = RunPupilWriter(Product::Lexidrill);
        kit::FolderItem::setFailureInjector({});
        outcome.explanation = Module1::alert.explanation.replace(into, "<folder>");
        outcome.files = picture(into);
        return outcome;
    };
    const Outcome alone = runWith(1, m_place->base() + "/alone");
    const Outcome pooled = runWith(4, m_place->base() + "/pooled");
    QCOMPARE(pooled.result.end, PupilRunEnd::Finished);
    QCOMPARE(pooled.result.end, alone.result.end);
    QCOMPARE(pooled.result.written, alone.result.written);
    QCOMPARE(pooled.result.kept, alone.result.kept);
    QCOMPARE(pooled.explanation, alone.explanation);
    QCOMPARE(pooled.files, alone.files);
    QCOMPARE(readFile(m_place->base() + "/pooled/5A/p2"), "used by the pupil");
    QCOMPARE(pooled.result.written, row2 == "again" ? 0 : rows - 2);
    QCOMPARE(pooled.result.kept, row2 == "again" ? rows - 1 : 1);
    QVERIFY(pooled.explanation.contains("<folder>/5A/p150\" (a folder)"));
    if (row2 == "again")
        QCOMPARE(QString::fromUtf8(readFile(m_place->base() + "/pooled/5A/p3")).split('\r').value(4), "pw3");
}


namespace {

int openDescriptors()
{
    return int(QDir(QStringLiteral("/proc/self/fd")).entryList(QDir::Files | QDir::System).size());
}

} // namespace

// Files the pool made and was halted before naming, of which the writer took some and left the others (a run that
// ended on a failure or a Stop): once the pool ends, none holds a descriptor, so that none keeps its room on the disk,
// and only the files named before the halt are in the folder, each whole.
void TestPupilPool::filesNotTakenLeaveNothingWhenThePoolEnds()
{
    QTemporaryDir dir;
    const auto folder = std::make_shared<const kit::RunFolder>(kit::RunFolder::open(kit::FolderItem(dir.path())));
    QVERIFY(folder->isOpen());
    const int before = openDescriptors();
    const QByteArray data = "a pupil file\n";
    const int files = 40;
    int taken = 0;
    {
        FileWritePool pool(4, files);
        for (int k = 0; k < files; ++k)
            pool.add(
                {folder, data, QStringLiteral("Ppil"), QStringLiteral("LDpl"), QStringLiteral("p%1").arg(k), true});
        pool.halt();
        // Every file passes its turn once made; the writer takes the first few, closing what it is given.
        MadeFile made;
        for (int waited = 0; taken < 5 && waited < 5000; ++waited) {
            if (pool.takeOldest(&made)) {
                ++taken;
                if (made.fd >= 0)
                    ::close(made.fd);
            } else {
                pool.waitForNews(1);
            }
        }
        QCOMPARE(taken, 5);
        // The others pass their turns too before the pool ends; what the pool holds then is closed with it.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    QCOMPARE(openDescriptors(), before);
    for (const QString& name : QDir(dir.path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot))
        QCOMPARE(readFile(dir.path() + "/" + name), data);
}

QTEST_GUILESS_MAIN(TestPupilPool)
#include "tst_pupilpool.moc"
