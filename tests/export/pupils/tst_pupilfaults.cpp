// The pupil file writer killed: at every step it asks the file system for (each file made, each code set, each
// name linked, each hidden name removed), and while the bytes of a file are written; then the same export runs
// again, twice. For both products, with the passwords enciphered or not, with files made without a name or under a
// hidden one (as on a file system that cannot make the first), and with class folders and a pupil file that
// exists before the run. Right after the kill every entry at a pupil's name is that pupil's whole file;
// after the next run the folder holds exactly what a run that nothing interrupted leaves, codes included.
#include "export/pupils/PupilWriter.h"

#include "PupilsTestSupport.h"
#include "export/pupils/PupilFile.h"
#include "kit/RunFolder.h"
#include "kit/LinkedFile.h"
#include "support/ForkedChild.h"

#include <QMap>
#include <QTest>

#include <csignal>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

using namespace exportpupils;
using namespace pupilstest;

Q_DECLARE_METATYPE(exportpupils::Product)

namespace {

// Every entry below root by its relative path: folders as "/", files as their bytes and their two codes.
using Picture = QMap<QString, QByteArray>;

Picture pictureOf(const QString& root)
{
    Picture picture;
    for (const QString& entry : tree(root)) {
        if (entry.endsWith('/')) {
            picture[entry] = "/";
            continue;
        }
        const kit::FolderItem item(root + "/" + entry);
        picture[entry] = readFile(item.path()) + "|" + item.macType().toUtf8() + "|" + item.macCreator().toUtf8();
    }
    return picture;
}

bool hidden(const QString& entry)
{
    return kit::isLinkedFilePartName(QFile::encodeName(QFileInfo(entry).fileName()));
}

// The first difference between two pictures; empty when they are equal.
QString difference(const Picture& expected, const Picture& actual)
{
    for (auto it = expected.begin(); it != expected.end(); ++it) {
        if (!actual.contains(it.key()))
            return it.key() + " is missing";
        if (actual.value(it.key()) != it.value())
            return it.key() + " holds " + QString::fromUtf8(actual.value(it.key()).left(60));
    }
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (!expected.contains(it.key()))
            return it.key() + " should not be there";
    }
    return {};
}

// Right after a kill: every entry is one of the finished run's, whole, or a hidden file of the killed run.
QString brokenAfterKill(const Picture& expected, const Picture& actual)
{
    for (auto it = actual.begin(); it != actual.end(); ++it) {
        if (hidden(it.key()))
            continue;
        if (!expected.contains(it.key()))
            return it.key() + " should not be there";
        if (expected.value(it.key()) != it.value())
            return it.key() + " holds " + QString::fromUtf8(it.value().left(60));
    }
    return {};
}

// Where the child process ends: before the file-system step numbered step, or, with a size limit, while it writes
// the file that step makes.
struct KillPoint
{
    int step = 0;
    qint64 sizeLimit = -1;
};

[[noreturn]] void endWhileWriting(int)
{
    ::_exit(43);
}

} // namespace

class TestPupilFaults : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();
    void killedAtEveryStepAndRunAgain_data();
    void killedAtEveryStepAndRunAgain();

private:
    // A table of four pupils in two class folders and the chosen folder, one of whom has a file already.
    static void setUp(const ExportPlace& place, Product product, bool encipher);
    // Runs the export in a child process that ends at the point; its exit status.
    static int killedRun(const ExportPlace& place, Product product, bool encipher, const KillPoint& point);
};

void TestPupilFaults::cleanup()
{
    kit::FolderItem::setFailureInjector({});
    kit::RunFolder::setAnonymousFiles(true);
}

void TestPupilFaults::setUp(const ExportPlace& place, Product product, bool encipher)
{
    place.table(4);
    const QStringList names{"p1", "p2", "p3", "p4"};
    const QStringList groups{"", "5A", "5A", "5B"};
    for (int row = 1; row <= 4; ++row) {
        setRow(row, names[row - 1], groups[row - 1]);
        UsersModule::ipassword[row] = QStringLiteral("pw%1é").arg(row);
    }
    *profile(product).useASIP = true;
    *profile(product).encrypt = encipher;
    QDir(place.chosen()).mkpath("5A");
    const QString existing = pupilFileName(profile(product), "p3");
    if (!QFile::exists(place.chosen() + "/5A/" + existing))
        writeFile(place.chosen() + "/5A/" + existing, "used by the pupil");
}

int TestPupilFaults::killedRun(const ExportPlace& place, Product product, bool encipher, const KillPoint& point)
{
    ForkedChild child;
    if (child.inChild()) {
        setUp(place, product, encipher);
        int steps = 0;
        kit::FolderItem::setFailureInjector([&](const QString& op, const QString&) {
            if (++steps != point.step)
                return false;
            if (point.sizeLimit < 0 || op != "create")
                ::_exit(42);
            // The file this step makes is cut off at the limit: the write that passes it ends the process.
            {
                std::signal(SIGXFSZ, endWhileWriting);
                const struct rlimit limit
                {
                    rlim_t(point.sizeLimit), rlim_t(point.sizeLimit)
                };
                ::setrlimit(RLIMIT_FSIZE, &limit);
            }
            return false;
        });
        RunPupilWriter(product);
        // 44: the step came, but nothing was written past the limit after it.
        ::_exit(steps >= point.step ? 44 : 0);
    }
    const int status = child.wait();
    return status != -1 && WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void TestPupilFaults::killedAtEveryStepAndRunAgain_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("encipher");
    QTest::addColumn<qint64>("sizeLimit"); // -1: killed before the step; else while the step's file is written
    QTest::addColumn<bool>("anonymous");   // files made without a name, else under a hidden one
    for (const Product product : {Product::Tapwright, Product::Lexidrill}) {
        const char* name = product == Product::Tapwright ? "Tapwright" : "Lexidrill";
        for (const bool encipher : {false, true}) {
            const char* mode = encipher ? "enciphered" : "plain";
            for (const bool anonymous : {true, false}) {
                const char* how = anonymous ? "without a name" : "under a hidden name";
                QTest::addRow("%s, %s, %s, before each step", name, mode, how)
                    << product << encipher << qint64(-1) << anonymous;
                QTest::addRow("%s, %s, %s, before a file's first byte", name, mode, how)
                    << product << encipher << qint64(0) << anonymous;
                QTest::addRow("%s, %s, %s, within a file's bytes", name, mode, how)
                    << product << encipher << qint64(20) << anonymous;
            }
        }
    }
}

void TestPupilFaults::killedAtEveryStepAndRunAgain()
{
    QFETCH(Product, product);
    QFETCH(bool, encipher);
    QFETCH(qint64, sizeLimit);
    QFETCH(bool, anonymous);
    kit::RunFolder::setAnonymousFiles(anonymous);

    const ExportPlace clean;
    setUp(clean, product, encipher);
    QCOMPARE(RunPupilWriter(product).written, 3);
    const Picture expected = pictureOf(clean.chosen());
    QVERIFY(!Module1::alert.pending);

    int step = 1;
    for (;; ++step) {
        const ExportPlace place;
        const int status = killedRun(place, product, encipher, {step, sizeLimit});
        const QString at = QStringLiteral("killed at step %1: ").arg(step);
        const QString broken = brokenAfterKill(expected, pictureOf(place.chosen()));
        QVERIFY2(broken.isEmpty(), qPrintable(at + broken));
        if (status == 0)
            break;
        QVERIFY2(status == 42 || (sizeLimit >= 0 && (status == 43 || status == 44)), qPrintable(at));
        for (int run = 2; run <= 3; ++run) {
            setUp(place, product, encipher);
            Module1::alert = {};
            const PupilRunResult result = RunPupilWriter(product);
            const QString again = QStringLiteral("killed at step %1, run %2: ").arg(step).arg(run);
            QVERIFY2(result.end == PupilRunEnd::Finished, qPrintable(again));
            QVERIFY2(!Module1::alert.pending, qPrintable(again + Module1::alert.explanation));
            QCOMPARE(result.written + result.kept, 4);
            const QString diff = difference(expected, pictureOf(place.chosen()));
            QVERIFY2(diff.isEmpty(), qPrintable(again + diff));
        }
    }
    QVERIFY2(step > 8, "the run took too few steps for this test to mean anything");
}

QTEST_GUILESS_MAIN(TestPupilFaults)
#include "tst_pupilfaults.moc"
