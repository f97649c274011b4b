// The pupil file writer's run: class folders, files that exist, repeats, how a run ends, Stop per row, and the worker
// thread (names that must not leave the chosen folder: tst_pupilwriternames; the pool: tst_pupilpool).
#include "export/pupils/PupilWriter.h"

#include "PupilsTestSupport.h"
#include "export/pupils/FileWritePool.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/RowLoop.h"
#include "export/pupils/PupilFile.h"
#include "kit/CoopThread.h"
#include "support/FullDisk.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using namespace exportpupils;
using namespace pupilstest;

Q_DECLARE_METATYPE(exportpupils::Product)
Q_DECLARE_METATYPE(exportpupils::PupilRunEnd)

namespace {

// The password line of a written pupil file.
QString passwordLineOf(const QString& path, Product product)
{
    return QString::fromUtf8(readFile(path)).split('\r').value(profile(product).passwordLine - 1);
}

} // namespace

class TestPupilWriter : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void classFolders_data();
    void classFolders();
    void existingFilesAreKeptSilently();
    void repeatsGetTheirOwnNamesAndPasswords();
    void repeatsWithoutPlaceholderWriteOneFile();
    void ends_data();
    void ends();
    void fileThatCannotBeMadeStopsTheRun_data();
    void fileThatCannotBeMadeStopsTheRun();
    void fullDiskStopsTheRunWithItsReason();
    void stopPerRow_data();
    void stopPerRow();
    void stopFinishesARowLongerThanThePool();
    void stopMeetingAFailureInTheRowItFinishes();
    void passwordWithLineBreakIsRefused();
    void reportNamesTheFirstFew();
    void workerThreadsWriteTheirProduct_data();
    void workerThreadsWriteTheirProduct();

private:
    QString chosen() const { return m_place->chosen(); }
    void table(int n) { m_place->table(n); }
    std::unique_ptr<ExportPlace> m_place;
};

void TestPupilWriter::init()
{
    // The files are written on a pool of four threads, however many cores the machine has.
    setFileThreads(4);
    m_place = std::make_unique<ExportPlace>();
    table(3);
    for (int row = 1; row <= 3; ++row)
        UsersModule::ipassword[row] = QStringLiteral("pw%1").arg(row);
}

void TestPupilWriter::cleanup()
{
    setFileThreads(0);
    kit::setTimeSliceMs(10);
    kit::FolderItem::setFailureInjector({});
}

void TestPupilWriter::classFolders_data()
{
    QTest::addColumn<bool>("useASIP");
    QTest::addColumn<QString>("fixed");
    QTest::addColumn<QStringList>("groups");
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");

    const QStringList groups{"5A", "", "5B"};
    QTest::newRow("no class name: the chosen folder")
        << false << "" << groups << QStringList{} << QStringList{"a.twp", "b.twp", "c.twp"};
    QTest::newRow("fixed class name, imported groups ignored")
        << false << "Year 5" << groups << QStringList{}
        << QStringList{"Year 5/", "Year 5/a.twp", "Year 5/b.twp", "Year 5/c.twp"};
    QTest::newRow("imported groups; a row without one goes to the chosen folder")
        << true << "" << groups << QStringList{} << QStringList{"5A/", "5A/a.twp", "5B/", "5B/c.twp", "b.twp"};
    QTest::newRow("imported groups win over the fixed name")
        << true << "Year 5" << groups << QStringList{} << QStringList{"5A/", "5A/a.twp", "5B/", "5B/c.twp", "b.twp"};
    QTest::newRow("class name used unchanged")
        << false << " Ünïcode 5a " << groups << QStringList{}
        << QStringList{" Ünïcode 5a /", " Ünïcode 5a /a.twp", " Ünïcode 5a /b.twp", " Ünïcode 5a /c.twp"};
    QTest::newRow("an existing class folder is reused")
        << true << "" << QStringList{"5A", "5A", "5A"} << QStringList{"5A/", "5A/old"}
        << QStringList{"5A/", "5A/a.twp", "5A/b.twp", "5A/c.twp", "5A/old"};
}

void TestPupilWriter::classFolders()
{
    QFETCH(bool, useASIP);
    QFETCH(QString, fixed);
    QFETCH(QStringList, groups);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);

    for (const QString& entry : before) {
        if (entry.endsWith('/'))
            QVERIFY(QDir(chosen()).mkpath(entry));
        else
            QVERIFY(writeFile(chosen() + "/" + entry, "old"));
    }
    for (int row = 1; row <= 3; ++row)
        setRow(row, QString(QChar('a' + row - 1)), groups.at(row - 1));
    Module1::TWUseASIP = useASIP;
    Module1::TWGroup = fixed;

    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, 3);
    QCOMPARE(tree(chosen()), after);
    QVERIFY(!result.issues.any());
    QVERIFY(!Module1::alert.pending);
    if (before.contains("5A/old"))
        QCOMPARE(readFile(chosen() + "/5A/old"), "old");
}

void TestPupilWriter::existingFilesAreKeptSilently()
{
    table(4);
    setRow(1, "Ann");
    setRow(2, "Bob");
    setRow(3, "Bob");
    setRow(4, "Cy");
    for (int row = 1; row <= 4; ++row)
        UsersModule::ipassword[row] = QStringLiteral("new%1").arg(row);
    QVERIFY(writeFile(chosen() + "/Ann", "used by the pupil"));

    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(result.end, PupilRunEnd::Finished);
    QCOMPARE(result.written, 2);
    QCOMPARE(readFile(chosen() + "/Ann"), "used by the pupil");
    QCOMPARE(passwordLineOf(chosen() + "/Bob", Product::Lexidrill), "new2");
    QCOMPARE(passwordLineOf(chosen() + "/Cy", Product::Lexidrill), "new4");
    QCOMPARE(result.kept, 1);
    QCOMPARE(result.issues.repeatedCount(), 1);

    // The file that existed is not reported; the pupil who got no file of their own is.
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Module1::alert.message, "Some pupil files were not written.");
    QCOMPARE(Module1::alert.explanation,
             "1 pupil file was not written because an earlier pupil of this export has the same file name: \"Bob\".");
    QCOMPARE(Module1::alert.icon, 1);

    // A second run over the same folder, as when new pupils are added, changes nothing and says nothing.
    Module1::alert = {};
    const PupilRunResult again = RunPupilWriter(Product::Lexidrill);
    QCOMPARE(again.written, 0);
    QCOMPARE(again.kept, 4);
    QVERIFY(!Module1::alert.pending);
}

void TestPupilWriter::repeatsGetTheirOwnNamesAndPasswords()
{
    table(2);
    Module1::oip = true; // formulated passwords, so that each name gets its own
    Module1::mpass = QStringLiteral("master");
    setRow(1, "ann<r>");
    setRow(2, "bob<r>");
    Module1::urpt = 3;
    Module1::fd = 1;
    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.written, 6);
    QCOMPARE(tree(chosen()),
             (QStringList{"ann01.twp", "ann02.twp", "ann03.twp", "bob01.twp", "bob02.twp", "bob03.twp"}));
    QSet<QString> passwords;
    for (const QString name : {"ann01", "ann02", "ann03"}) {
        const QString line = passwordLineOf(chosen() + "/" + name + ".twp", Product::Tapwright);
        QCOMPARE(line, Module1::makepassword(name, 1));
        passwords.insert(line);
    }
    QCOMPARE(passwords.size(), 3);
    QCOMPARE(passwordLineOf(chosen() + "/bob02.twp", Product::Tapwright), Module1::makepassword("bob02", 2));
    QCOMPARE(Module1::progress.message, "Exporting 2 Pupils for Tapwright");
}

void TestPupilWriter::repeatsWithoutPlaceholderWriteOneFile()
{
    table(1);
    setRow(1, "kept");
    Module1::urpt = 3;
    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.written, 1);
    QCOMPARE(tree(chosen()), QStringList{"kept.twp"});
    // The same person's repeats are no repeated pupils: nothing to report.
    QCOMPARE(result.issues.repeatedCount(), 0);
    QVERIFY(!Module1::alert.pending);
}

void TestPupilWriter::ends_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<bool>("target");
    QTest::addColumn<int>("rows");
    QTest::addColumn<PupilRunEnd>("end");
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("files");

    QTest::newRow("no folder chosen") << Product::Tapwright << false << 3 << PupilRunEnd::NoTarget << 0 << "" << 0;
    QTest::newRow("no rows") << Product::Tapwright << true << 0 << PupilRunEnd::Finished << 0
                             << "Exporting 0 Pupils for Tapwright" << 0;
    QTest::newRow("no rows, Lexidrill") << Product::Lexidrill << true << 0 << PupilRunEnd::Finished << 0
                                        << "Exporting 0 Pupils for Lexidrill" << 0;
    QTest::newRow("25 rows") << Product::Lexidrill << true << 25 << PupilRunEnd::Finished << 2
                             << "Exporting 25 Pupils for Lexidrill" << 25;
}

void TestPupilWriter::ends()
{
    QFETCH(Product, product);
    QFETCH(bool, target);
    QFETCH(int, rows);
    QFETCH(PupilRunEnd, end);
    QFETCH(int, max);
    QFETCH(QString, message);
    QFETCH(int, files);

    table(rows);
    for (int row = 1; row <= rows; ++row)
        setRow(row, QStringLiteral("p%1").arg(row), "5A");
    *profile(product).useASIP = true;
    if (!target)
        Module1::fim = kit::FolderItem();
    const PupilRunResult result = RunPupilWriter(product);
    QCOMPARE(result.end, end);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
    QCOMPARE(Module1::progress.max, max);
    QCOMPARE(Module1::progress.message, message);
    QCOMPARE(result.written, files);
    // No class folder without a file to put in it.
    QCOMPARE(tree(chosen()).size(), files == 0 ? 0 : files + 1);
    QVERIFY(!Module1::alert.pending);
}

void TestPupilWriter::fileThatCannotBeMadeStopsTheRun_data()
{
    QTest::addColumn<QString>("className");
    QTest::newRow("in the chosen folder") << "";
    QTest::newRow("in a class folder") << "5A";
}

void TestPupilWriter::fileThatCannotBeMadeStopsTheRun()
{
    QFETCH(QString, className);
    table(4);
    for (int row = 1; row <= 4; ++row)
        setRow(row, QStringLiteral("p%1").arg(row));
    Module1::TWGroup = className;
    const QString folder = className.isEmpty() ? chosen() : chosen() + "/" + className;
    kit::FolderItem::setFailureInjector(
        [&](const QString& op, const QString& path) { return op == "create" && path == folder + "/p3.twp"; });

    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.end, PupilRunEnd::FileFailed);
    QCOMPARE(result.written, 2);
    QVERIFY(QFile::exists(folder + "/p1.twp"));
    QVERIFY(QFile::exists(folder + "/p2.twp"));
    QVERIFY(!QFile::exists(folder + "/p3.twp"));
    QVERIFY(!QFile::exists(folder + "/p4.twp"));
    QVERIFY(Module1::progress.clse);
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QCOMPARE(Module1::alert.explanation,
             "Perhaps the permissions don't allow this file to be written in " + folder + " (Permission denied)");
    QCOMPARE(Module1::alert.icon, 0);
    QVERIFY(!Module1::alert.beep);
}

// A disk that fills during the run stops it on the file it could not make, with the system's reason, and the files
// written before stay whole; none is left half-written under its hidden name.
void TestPupilWriter::fullDiskStopsTheRunWithItsReason()
{
    FullDisk disk("64k");
    if (!disk.ready())
        QSKIP(qPrintable(disk.skipReason()));
    const int rows = 100;
    table(rows);
    for (int row = 1; row <= rows; ++row)
        setRow(row, QStringLiteral("p%1").arg(row));
    Module1::fim = kit::FolderItem(disk.path());

    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(result.end, PupilRunEnd::FileFailed);
    QVERIFY(result.written > 0 && result.written < rows);
    const QStringList files = QDir(disk.path()).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(files.size(), result.written);
    for (const QString& name : files) {
        QVERIFY2(!name.startsWith(u'.'), qPrintable(name));
        QVERIFY(!FullDisk::bytesOf(disk.filePath(name)).isEmpty());
    }
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QCOMPARE(Module1::alert.explanation, "Perhaps the permissions don't allow this file to be written in " +
                                             disk.path() + " (No space left on device)");
}

void TestPupilWriter::stopPerRow_data()
{
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("seen");     // the file whose appearance makes the test press Stop
    QTest::addColumn<QStringList>("kept"); // the files the run leaves
    QTest::newRow("before the first row") << 0 << "" << QStringList{};
    QTest::newRow("after row 2") << 0 << "p2" << QStringList{"p1", "p2"};
    QTest::newRow("in the middle of row 2's repeats: the row is finished")
        << 3 << "p2-1" << QStringList{"p1-1", "p1-2", "p1-3", "p2-1", "p2-2", "p2-3"};
    QTest::newRow("after the last row") << 0 << "p5" << QStringList{"p1", "p2", "p3", "p4", "p5"};
}

// Stop is read once per row, at its start, for either product and any class folder. A writer making each file
// itself stops at the next row; one whose files are made and named on the pool ahead of the rows stops with the files
// already handed over named or left out whole, and the row it was naming finished: the files are those of the first
// rows in order, whole rows, at least those before the Stop, and the alert counts them.
void TestPupilWriter::stopPerRow()
{
    QFETCH(int, repeats);
    QFETCH(QString, seen);
    QFETCH(QStringList, kept);
    table(5);
    QStringList all;
    for (int row = 1; row <= 5; ++row) {
        setRow(row, repeats ? QStringLiteral("p%1-<r>").arg(row) : QStringLiteral("p%1").arg(row), "5A");
        for (int j = 1; j <= std::max(repeats, 1); ++j)
            all << (repeats ? QStringLiteral("p%1-%2").arg(row).arg(j) : QStringLiteral("p%1").arg(row));
    }
    Module1::urpt = repeats;
    Module1::LDUseASIP = true;
    const QString folder = chosen() + "/5A";

    for (const int threads : {1, 4}) {
        setFileThreads(threads);
        kit::FolderItem(folder).removeTree();
        Module1::alert = {};
        // Every yield switches, so the stopper sees each file as soon as it is written.
        kit::setTimeSliceMs(0);
        Module1::cncld = seen.isEmpty();
        kit::Thread stopper([&] {
            while (!seen.isEmpty() && !QFile::exists(folder + "/" + seen))
                kit::YieldToNextThread();
            Module1::cncld = true;
        });
        stopper.Start();
        const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
        // On the pool, the last row's file may be named before its row is taken and Stop is seen there.
        if (threads == 1 || seen != "p5")
            QCOMPARE(result.end, seen == "p5" ? PupilRunEnd::Finished : PupilRunEnd::Cancelled);
        else
            QVERIFY(result.end == PupilRunEnd::Finished || result.end == PupilRunEnd::Cancelled);
        QStringList files = QDir(folder).entryList(QDir::Files);
        files.sort();
        if (threads == 1)
            QCOMPARE(files, kept);
        else
            QCOMPARE(files, all.mid(0, std::max(files.size(), kept.size())));
        QCOMPARE(files.size() % std::max(repeats, 1), 0);
        QCOMPARE(result.written, files.size());
        QVERIFY(Module1::progress.clse);
        QVERIFY(!Module1::ThreadCancelled);
        // A stopped run says what it wrote.
        if (result.end == PupilRunEnd::Cancelled) {
            QCOMPARE(Module1::alert.message, QStringLiteral("The pupil export was stopped."));
            QCOMPARE(Module1::alert.explanation,
                     QStringLiteral("%1 pupil file%2 written in “%3” before the stop; nothing was made for the "
                                    "rows after it.")
                         .arg(files.size())
                         .arg(files.size() == 1 ? " was" : "s were")
                         .arg(chosen()));
            QCOMPARE(Module1::alert.icon, 1);
        } else {
            QVERIFY(!Module1::alert.pending);
        }
        stopper.killAndWait();
        Module1::cncld = false;
    }
}

// A row of more repeats than the pool holds ahead has its first files named before the writer has handed the rest
// over: a Stop seen there still finishes the row, every repeat of it written and counted.
void TestPupilWriter::stopFinishesARowLongerThanThePool()
{
    constexpr int repeats = 300; // more than 4 threads' files ahead
    table(3);
    for (int row = 1; row <= 3; ++row)
        setRow(row, QStringLiteral("p%1-<r>").arg(row), "5A");
    Module1::urpt = repeats;
    Module1::LDUseASIP = true;
    const QString folder = chosen() + "/5A";
    setFileThreads(4);
    kit::setTimeSliceMs(0);
    Module1::cncld = false;
    kit::Thread stopper([&] {
        while (!QFile::exists(folder + "/p1-1"))
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    stopper.Start();
    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    stopper.killAndWait();
    Module1::cncld = false;
    QCOMPARE(result.end, PupilRunEnd::Cancelled);
    const QStringList files = QDir(folder).entryList(QDir::Files);
    const int rows = int(files.size()) / repeats;
    QVERIFY(rows >= 1);
    QSet<QString> whole;
    for (int row = 1; row <= rows; ++row)
        for (int j = 1; j <= repeats; ++j)
            whole << QStringLiteral("p%1-%2").arg(row).arg(j);
    QCOMPARE(QSet<QString>(files.begin(), files.end()), whole);
    QCOMPARE(result.written, files.size());
}

// Stop seen at a row whose first file the pool has named while a later one of it could not be: the row being
// finished meets that failure, and the run ends on it as one that saw the Stop a row later, the failure named.
void TestPupilWriter::stopMeetingAFailureInTheRowItFinishes()
{
    table(3);
    for (int row = 1; row <= 3; ++row)
        setRow(row, QStringLiteral("p%1-<r>").arg(row), "5A");
    Module1::urpt = 3;
    Module1::LDUseASIP = true;
    const QString folder = chosen() + "/5A";
    const QString failing = folder + "/p2-2";
    kit::FolderItem::setFailureInjector(
        [failing](const QString& op, const QString& path) { return op == "link" && path == failing; });
    // Stop is pressed as row 2 starts once the pool has named its first file; a writer that starts the row before
    // (its earlier rows all taken) runs on and meets the failure itself, with the same files and alert.
    Module1::setRowGate([folder](int row) { Module1::cncld = row == 2 && QFile::exists(folder + "/p2-1"); });
    setFileThreads(4);
    Module1::alert = {};
    const PupilRunResult result = RunPupilWriter(Product::Lexidrill);
    Module1::setRowGate({});
    Module1::cncld = false;
    kit::FolderItem::setFailureInjector({});
    QStringList files = QDir(folder).entryList(QDir::Files);
    files.sort();
    QCOMPARE(files, (QStringList{"p1-1", "p1-2", "p1-3", "p2-1"}));
    QCOMPARE(result.end, PupilRunEnd::FileFailed);
    QCOMPARE(result.written, 4);
    QCOMPARE(Module1::alert.message, "Unable to create the file.");
    QCOMPARE(Module1::alert.explanation, "Perhaps the permissions don't allow this file to be written in " + folder +
                                             " (Permission denied)");
}

void TestPupilWriter::passwordWithLineBreakIsRefused()
{
    UsersModule::ipassword[2] = QStringLiteral("one\rtwo");
    setRow(1, "a");
    setRow(2, "b");
    setRow(3, "c");
    const PupilRunResult result = RunPupilWriter(Product::Tapwright);
    QCOMPARE(tree(chosen()), (QStringList{"a.twp", "c.twp"}));
    QVERIFY(Module1::alert.explanation.contains("row 2 \"b.twp\" (its password holds a line break)"));
    // Enciphered, the line holds no line break, and the pupil who chooses needs none.
    for (bool* mode : {&Module1::TWEncrypt, &Module1::TWPupilChoose}) {
        for (const QString& name : QDir(chosen()).entryList(QDir::Files))
            QVERIFY(QFile::remove(chosen() + "/" + name));
        *mode = true;
        const PupilRunResult again = RunPupilWriter(Product::Tapwright);
        QVERIFY2(again.written == 3, qPrintable(Module1::alert.explanation));
    }
}

void TestPupilWriter::reportNamesTheFirstFew()
{
    table(8);
    for (int row = 1; row <= 8; ++row)
        setRow(row, QStringLiteral("../p%1").arg(row));
    RunPupilWriter(Product::Lexidrill);
    QCOMPARE(Module1::alert.explanation,
             "8 rows were skipped because a name in them cannot be used inside the chosen folder: "
             "row 1 \"../p1\" (it holds a \"/\"), row 2 \"../p2\" (it holds a \"/\"), row 3 \"../p3\" (it holds a "
             "\"/\"), row 4 \"../p4\" (it holds a \"/\"), row 5 \"../p5\" (it holds a \"/\") and 3 more.");
    QCOMPARE(tree(m_place->base()), (QStringList{"chosen/", "outside/"}));
}

void TestPupilWriter::workerThreadsWriteTheirProduct_data()
{
    QTest::addColumn<Product>("product");
    QTest::addColumn<QString>("file");
    QTest::newRow("ThreadTW") << Product::Tapwright << "a.twp";
    QTest::newRow("ThreadLD") << Product::Lexidrill << "a";
}

void TestPupilWriter::workerThreadsWriteTheirProduct()
{
    QFETCH(Product, product);
    QFETCH(QString, file);
    table(1);
    setRow(1, "a");
    PupilWriterThread* worker = StartPupilWriter(product);
    QCOMPARE(worker, lastPupilWriter());
    QCOMPARE(worker->product(), product);
    QCOMPARE(qobject_cast<ThreadTW*>(worker) != nullptr, product == Product::Tapwright);
    QSignalSpy finished(worker, &kit::Thread::finished);
    QVERIFY(finished.wait(5000));
    QCOMPARE(worker->result().end, PupilRunEnd::Finished);
    QCOMPARE(tree(chosen()), QStringList{file});
    QVERIFY(Module1::progress.clse);
}


QTEST_GUILESS_MAIN(TestPupilWriter)
#include "tst_pupilwriter.moc"
