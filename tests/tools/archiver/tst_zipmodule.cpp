#include "ArchiverRunHarness.h"
#include "ArchiverTestSupport.h"
#include "TestData.h"

#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ZipWriter.h"

#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <memory>

using namespace ArchiverTest;

// The archiving run end to end on real folder trees: what the archives hold, read back with minizip's reader (and
// Info-ZIP's unzip where it is installed), what the log and the bars show, and what a failure or a Stop leaves.
class TestZipModule : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_users;
    QString m_archives;
    RunHarness m_pane;

    QString archive(const QString& name) const { return m_archives + QLatin1Char('/') + name + QStringLiteral(".zip"); }
    QString user(const QString& name) const { return m_users + QLatin1Char('/') + name; }

    // alice: hidden, empty and non-ASCII files, a file of three chunks, an empty folder, a link and a pipe.
    void makeAlice()
    {
        const QString a = user(QStringLiteral("alice"));
        writeFile(a + QStringLiteral("/.hidden"), "secret\n");
        writeFile(a + QStringLiteral("/Documents/notes.txt"), QByteArray("Notes of Alice.\n").repeated(20));
        writeFile(a + QStringLiteral("/Documents/empty.txt"), QByteArray());
        writeFile(a + QStringLiteral("/Documents/Zoë résumé.txt"), "non-ASCII name\n");
        writeFile(a + QStringLiteral("/Documents/big.bin"), noise(250000, 7));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Empty Folder")));
        makeLink(QStringLiteral("/etc/passwd"), a + QStringLiteral("/link-to-passwd"));
        makeFifo(a + QStringLiteral("/pipe"));
        setTime(a + QStringLiteral("/Documents"));
    }

    // A user folder holding one file.
    void makeUser(const QString& name, const QByteArray& data = "data\n", const QString& file = "a.txt")
    {
        writeFile(user(name) + QLatin1Char('/') + file, data);
    }

    QStringList temporaryFiles() const { return namesIn(m_archives).filter(QStringLiteral(".part")); }

    static int labelOf(const QString& path) { return kit::FolderItem(path).finderLabel(); }

private slots:
    void initTestCase()
    {
        // DOS times are local times: pin the zone so that the golden listing holds everywhere.
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        m_users = m_temp->path() + QStringLiteral("/Users");
        m_archives = m_temp->path() + QStringLiteral("/Archives");
        QVERIFY(QDir().mkpath(m_users));
        QVERIFY(QDir().mkpath(m_archives));
        m_pane = RunHarness();
        m_pane.source = kit::FolderItem(m_users);
        m_pane.destination = kit::FolderItem(m_archives);
    }

    void cleanup()
    {
        Archiver::setFaultInjector({});
        kit::FolderItem::setFailureInjector({});
        ZipModule::wantsAbort = false;
        m_temp.reset();
    }

    // Every file at every depth, hidden ones too, in folder order under the folder's own name; the link as a link;
    // the pipe left out with a note; no entry for a folder. The golden listing pins names, order, method, flags,
    // attributes, sizes, CRCs and times.
    void archivesTheTree()
    {
        makeAlice();
        const ZipModule::RunResult result = m_pane.run({"alice"}, {"alice"});
        QCOMPARE(result.archived, 1);
        QCOMPARE(result.errors, 0);

        const ZipListing zip = readZip(archive("alice"));
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QCOMPARE(zip.commentSize, 0ul);
        QCOMPARE(listingText(zip), QString::fromUtf8(readFile(KAV_TEST_DATA_DIR "/archiver/alice-listing.txt")));
        QCOMPARE(zip.entries.at(4).data, readFile(user("alice/Documents/notes.txt")));
        QCOMPARE(zip.entries.at(2).data, noise(250000, 7));
        QCOMPARE(zip.entries.at(5).data, QByteArray("/etc/passwd"));
        const QString unzip = unzipTest(archive("alice"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip));

        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(archive("alice")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(temporaryFiles(), QStringList());

        const Archiver::FolderSize size = Archiver::measureFolder(user("alice"));
        QCOMPARE(size.items, 9u);
        QVERIFY(size.bytes >= 250000 && size.bytes % 512 == 0);
        QCOMPARE(m_pane.lines(),
                 QStringList({ZipModule::folderLogLine(user("alice"), size.items, size.bytes).chopped(1),
                              "   Left out: " + user("alice/pipe") + " is not a file, folder or link.", "Done."}));
        QCOMPARE(m_pane.enables, QList<bool>({false, true}));
        QCOMPARE(m_pane.ended, 1);
        QCOMPARE(m_pane.overallMaximum, 10);
        QVERIFY(m_pane.files.contains(user("alice/Documents/big.bin")));
        QCOMPARE(m_pane.files.last(), QString());
        QCOMPARE(ZipModule::curFilePath, QString());
        QCOMPARE(labelOf(user("alice")), 0);
    }

    // A file of 250,000 bytes goes in three chunks; before each the bars show 100,000, 200,000 and 250,000 bytes
    // against the folder's measured size; at the end both bars stand at 0 again.
    void chunksMoveTheBars()
    {
        makeUser("carol", noise(250000, 3), "big.bin");
        m_pane.run({"carol"}, {"carol"});
        const quint64 total = ZipModule::srcTotal;
        QVERIFY(total >= 250000);
        QList<int> folder, overall;
        for (quint64 position : {100000ull, 200000ull, 250000ull}) {
            folder.append(ZipModule::barValues(1, position, total).folder);
            overall.append(ZipModule::barValues(1, position, total).overall);
        }
        QCOMPARE(m_pane.folderValues, folder + QList<int>{0});
        QCOMPARE(m_pane.overallValues, overall + QList<int>{0});
        QVERIFY(m_pane.pumps >= 3);
    }

    // Folders of empty files and empty folders only: the bars stay put (nothing to divide by), and the archive holds
    // the empty files alone, or nothing at all, and is still valid and labelled.
    void emptyFolders_data()
    {
        QTest::addColumn<bool>("withFile");
        QTest::newRow("only empty folders") << false;
        QTest::newRow("an empty file") << true;
    }
    void emptyFolders()
    {
        QFETCH(bool, withFile);
        QVERIFY(QDir().mkpath(user("erin/one/two")));
        if (withFile)
            writeFile(user("erin/one/nothing.txt"), QByteArray());
        const ZipModule::RunResult result = m_pane.run({"erin"}, {"erin"}, 2);
        QVERIFY2(result.errors == 0, qPrintable(m_pane.log));
        const ZipListing zip = readZip(archive("erin"));
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QCOMPARE(zip.count, withFile ? 1u : 0u);
        QCOMPARE(m_pane.folderValues, QList<int>{0});
        QCOMPARE(labelOf(user("erin")), 6);
        QVERIFY(m_pane.log.endsWith("Done."));
    }

    void noRowChecked()
    {
        makeUser("bob");
        const ZipModule::RunResult result = m_pane.run({"bob"}, {});
        QCOMPARE(result.archived, 0);
        QCOMPARE(m_pane.overallMaximum, 0);
        QCOMPARE(m_pane.log, QStringLiteral("Done."));
        QCOMPARE(namesIn(m_archives), QStringList());
    }

    // An archive of the same name is replaced as a whole, not added to.
    void replacesTheOldArchive()
    {
        makeUser("bob", "new\n", "new.txt");
        makeUser("old", "old\n", "old.txt");
        m_pane.run({"old"}, {"old"});
        QVERIFY(QFile::rename(archive("old"), archive("bob")));
        m_pane.run({"bob"}, {"bob"});
        const ZipListing zip = readZip(archive("bob"));
        QCOMPARE(zip.entries.size(), 1);
        QCOMPARE(zip.entries.at(0).name, QByteArray("bob/new.txt"));
    }

    // Folders whose names differ in case only are each archived once, each with its own entries.
    void caseVariantsOnce()
    {
        makeUser("Smith", "upper\n");
        makeUser("smith", "lower\n");
        const ZipModule::RunResult result = m_pane.run({"Smith", "smith"}, {"Smith", "smith"});
        QCOMPARE(result.archived, 2);
        QCOMPARE(m_pane.log.count(QStringLiteral(" items, ")), 2);
        QCOMPARE(readZip(archive("Smith")).entries.at(0).data, QByteArray("upper\n"));
        QCOMPARE(readZip(archive("smith")).entries.at(0).data, QByteArray("lower\n"));
        QCOMPARE(readZip(archive("smith")).entries.at(0).name, QByteArray("smith/a.txt"));
    }

    // A link in the users' parent folder stands for its folder, which is listed, archived and labelled under its
    // own name.
    void linkedUserFolder()
    {
        writeFile(m_temp->path() + QStringLiteral("/elsewhere/carol/a.txt"), "a\n");
        makeLink(m_temp->path() + QStringLiteral("/elsewhere/carol"), user("carol-link"));
        const ZipModule::RunResult result = m_pane.run({"carol"}, {"carol"}, 2);
        QCOMPARE(result.archived, 1);
        QCOMPARE(readZip(archive("carol")).entries.at(0).name, QByteArray("carol/a.txt"));
        QCOMPARE(labelOf(m_temp->path() + QStringLiteral("/elsewhere/carol")), 6);
    }

    // The label of zipSetLabelMenu is taken by its index: "Don't change" (and an index outside the menu) leaves the
    // folder's label alone; every other item sets its label and tells the row.
    void labelsByIndex_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("label");
        QTest::newRow("Don't change") << 0 << -1;
        QTest::newRow("None") << 1 << 0;
        QTest::newRow("Red") << 2 << 6;
        QTest::newRow("Orange") << 3 << 7;
        QTest::newRow("Green") << 5 << 2;
        QTest::newRow("Gray") << 8 << 1;
        QTest::newRow("outside the menu") << 9 << -1;
    }
    void labelsByIndex()
    {
        QFETCH(int, index);
        QFETCH(int, label);
        makeUser("bob");
        QVERIFY(kit::FolderItem(user("bob")).setFinderLabel(3));
        m_pane.run({"alice", "bob"}, {"bob"}, index);
        QCOMPARE(labelOf(user("bob")), label < 0 ? 3 : label);
        const QList<QPair<int, int>> rows = label < 0 ? QList<QPair<int, int>>() : QList<QPair<int, int>>{{1, label}};
        QCOMPARE(m_pane.labelled, rows);
    }

    // Whatever step fails, the failure is in the log, the run does not end with "Done.", the folder keeps its
    // label, the archive that was there is unchanged and no part-written file is left; the next folder goes on.
    void failuresLeaveTheOldArchive_data()
    {
        QTest::addColumn<QString>("step");
        QTest::addColumn<int>("after"); // how many times the step succeeds first
        QTest::addColumn<QString>("message");
        QTest::newRow("temporary archive") << "create" << 0 << "could not create an archive in";
        QTest::newRow("first write") << "write" << 0 << "could not write the archive";
        QTest::newRow("write in the data") << "write" << 40 << "could not write the archive";
        QTest::newRow("open a file") << "open" << 1 << "could not open ";
        QTest::newRow("read a chunk") << "read" << 2 << "could not read ";
        QTest::newRow("put in place") << "rename" << 0 << "could not put the archive in place as";
    }
    void failuresLeaveTheOldArchive()
    {
        QFETCH(QString, step);
        QFETCH(int, after);
        QFETCH(QString, message);
        writeFile(user("bob/a.txt"), "a\n");
        writeFile(user("bob/b.bin"), noise(300000, 5));
        makeUser("dora");
        writeFile(archive("bob"), "the last good archive");
        QVERIFY(kit::FolderItem(user("bob")).setFinderLabel(3));
        int seen = 0;
        Archiver::setFaultInjector([&](const QString& s, const QString&) {
            return s == step && ZipModule::dest.name() == QStringLiteral("bob.zip") && seen++ >= after;
        });

        const ZipModule::RunResult result = m_pane.run({"bob", "dora"}, {"bob", "dora"}, 2);
        QCOMPARE(result.errors, 1);
        QCOMPARE(result.archived, 1);
        QVERIFY2(m_pane.log.contains(QStringLiteral("   Not archived: ") + message), qPrintable(m_pane.log));
        QVERIFY(m_pane.log.contains(QStringLiteral("The archive already there is unchanged.")));
        QVERIFY(m_pane.log.endsWith(QStringLiteral("Finished with 1 error.")));
        QCOMPARE(readFile(archive("bob")), QByteArray("the last good archive"));
        QCOMPARE(labelOf(user("bob")), 3);
        QCOMPARE(temporaryFiles(), QStringList());
        QCOMPARE(labelOf(user("dora")), 6);
        QCOMPARE(m_pane.labelled, (QList<QPair<int, int>>{{1, 6}}));
        QCOMPARE(readZip(archive("dora")).entries.size(), 1);
    }

    // A label that cannot be set is an error of its own; the archive, complete and tested, stays.
    void labelFailure()
    {
        makeUser("bob");
        kit::FolderItem::setFailureInjector([](const QString& op, const QString&) { return op == "label"; });
        const ZipModule::RunResult result = m_pane.run({"bob"}, {"bob"}, 2);
        QCOMPARE(result.archived, 1);
        QCOMPARE(result.errors, 1);
        QVERIFY(m_pane.log.contains(QStringLiteral("   The Finder label could not be set (")));
        QVERIFY(m_pane.log.endsWith(QStringLiteral("Finished with 1 error.")));
        QVERIFY(m_pane.labelled.isEmpty());
        QCOMPARE(readZip(archive("bob")).entries.size(), 1);
    }

    // Stop while a file is read, or while the finished archive is tested: no archive under the final name (the old
    // one stays as it was), no label, no part-written file, and no later folder is archived.
    void stopKeepsTheOldArchive_data()
    {
        QTest::addColumn<bool>("whileTesting");
        QTest::newRow("while a file is read") << false;
        QTest::newRow("while the archive is tested") << true;
    }
    void stopKeepsTheOldArchive()
    {
        QFETCH(bool, whileTesting);
        makeUser("carol", noise(250000, 9), "big.bin");
        makeUser("dave");
        writeFile(archive("carol"), "the last good archive");
        int readPumps = 0;
        m_pane.onPump = [&] {
            const QStringList parts = temporaryFiles();
            if (parts.isEmpty())
                return;
            const QByteArray tail = readFile(m_archives + QLatin1Char('/') + parts.first()).right(22);
            const bool complete = tail.startsWith("PK\x05\x06");
            if (whileTesting ? complete : (!complete && ++readPumps == 2))
                ZipModule::wantsAbort = true;
        };

        const ZipModule::RunResult result = m_pane.run({"carol", "dave"}, {"carol", "dave"}, 2);
        QVERIFY(result.stopped);
        QCOMPARE(result.archived, 0);
        QCOMPARE(readFile(archive("carol")), QByteArray("the last good archive"));
        QVERIFY(!QFileInfo::exists(archive("dave")));
        QCOMPARE(temporaryFiles(), QStringList());
        QCOMPARE(labelOf(user("carol")), 0);
        QVERIFY(m_pane.labelled.isEmpty());
        QVERIFY(m_pane.log.contains(
            "   Stopped: no archive was written for this folder. The archive already there is unchanged.\r"));
        QVERIFY(m_pane.log.endsWith(QStringLiteral("\rStopped, incomplete.")));
        QVERIFY(!ZipModule::wantsAbort);
        QCOMPARE(ZipModule::curFilePath, QString());
        QCOMPARE(m_pane.enables, QList<bool>({false, true}));
        QCOMPARE(m_pane.ended, 1);
    }

    // More than 65,535 entries: the Zip64 end records are written and both readers see every entry.
    void zip64EntryCount()
    {
        const int count = 66000;
        const QString folder = user("many");
        QVERIFY(QDir().mkpath(folder));
        for (int i = 0; i < count; ++i) {
            const QByteArray path = QFile::encodeName(folder + QStringLiteral("/f%1").arg(i, 5, 10, QLatin1Char('0')));
            const int fd = ::open(path.constData(), O_WRONLY | O_CREAT, 0644);
            QVERIFY(fd >= 0);
            ::close(fd);
        }
        const ZipModule::RunResult result = m_pane.run({"many"}, {"many"}, 0, 1);
        QVERIFY2(result.errors == 0, qPrintable(m_pane.log));
        const ZipListing zip = readZip(archive("many"), false);
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QCOMPARE(zip.count, quint64(count));
        QCOMPARE(zip.entries.last().name, QByteArray("many/f65999"));
        const QByteArray bytes = readFile(archive("many"));
        QVERIFY(bytes.right(22 + 20).startsWith("PK\x06\x07"));
        const QString unzip = unzipTest(archive("many"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip.left(2000)));
    }

    // An entry of more than 4 GiB (a sparse file, so that it costs no disk): slow, run with KAV_SLOW_TESTS set.
    void zip64LargeEntry()
    {
        if (qEnvironmentVariableIsEmpty("KAV_SLOW_TESTS"))
            QSKIP("set KAV_SLOW_TESTS to read 4.5 GiB");
        const QString path = user("huge/sparse.bin");
        QVERIFY(QDir().mkpath(user("huge")));
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        QVERIFY(file.resize((qint64(9) << 29) + 12345));
        file.close();
        const ZipModule::RunResult result = m_pane.run({"huge"}, {"huge"}, 0, 1);
        QVERIFY2(result.errors == 0, qPrintable(m_pane.log));
        const QString unzip = unzipTest(archive("huge"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip));
    }

    // A checked name without its folder, a missing destination, a missing source: reported, never "Done.".
    void missingFolders_data()
    {
        QTest::addColumn<QString>("missing");
        QTest::addColumn<QString>("message");
        QTest::newRow("user folder") << "user"
                                     << "has no folder named \"zed\".";
        QTest::newRow("destination") << "destination"
                                     << "Not archived: the destination folder ";
        QTest::newRow("source") << "source"
                                << "Not archived: the users' parent folder ";
    }
    void missingFolders()
    {
        QFETCH(QString, missing);
        QFETCH(QString, message);
        makeUser("bob");
        if (missing == "destination")
            QVERIFY(QDir(m_archives).removeRecursively());
        if (missing == "source")
            m_pane.source = kit::FolderItem(m_temp->path() + QStringLiteral("/gone"));
        const QString name = missing == "user" ? QStringLiteral("zed") : QStringLiteral("bob");
        const ZipModule::RunResult result = m_pane.run({name}, {name});
        QCOMPARE(result.errors, 1);
        QVERIFY2(m_pane.log.contains(message), qPrintable(m_pane.log));
        QVERIFY(m_pane.log.endsWith(QStringLiteral("Finished with 1 error.")));
    }

    // The destination is read for every folder: a change during the run takes effect from the next folder on.
    void destinationReadPerFolder()
    {
        makeUser("bob");
        makeUser("dora");
        const QString second = m_temp->path() + QStringLiteral("/Second");
        QVERIFY(QDir().mkpath(second));
        m_pane.onPump = [&] { m_pane.destination = kit::FolderItem(second); };
        m_pane.run({"bob", "dora"}, {"bob", "dora"});
        QVERIFY(QFileInfo::exists(archive("bob")));
        QVERIFY(QFileInfo::exists(second + QStringLiteral("/dora.zip")));
    }

    void logLine_data()
    {
        QTest::addColumn<quint64>("items");
        QTest::addColumn<quint64>("bytes");
        QTest::addColumn<QString>("line");
        QTest::newRow("thousands and megabytes") << 1234ull << 52428800ull << "/U/a (1,234 items, 50.00 MB)\r";
        QTest::newRow("nothing") << 0ull << 0ull << "/U/a (0 items, 0.00 MB)\r";
        QTest::newRow("below one MB") << 1ull << 4096ull << "/U/a (1 items, 0.00 MB)\r";
        QTest::newRow("half a MB") << 7ull << 524288ull << "/U/a (7 items, 0.50 MB)\r";
        QTest::newRow("large") << 1234567890ull << 5497558138880ull << "/U/a (1,234,567,890 items, 5,242,880.00 MB)\r";
    }
    void logLine()
    {
        QFETCH(quint64, items);
        QFETCH(quint64, bytes);
        QFETCH(QString, line);
        QCOMPARE(ZipModule::folderLogLine(QStringLiteral("/U/a"), items, bytes), line);
    }

    void bars_data()
    {
        QTest::addColumn<int>("p");
        QTest::addColumn<quint64>("done");
        QTest::addColumn<quint64>("total");
        QTest::addColumn<int>("folder");
        QTest::addColumn<int>("overall");
        QTest::newRow("first chunk") << 1 << 100000ull << 253952ull << 196 << 4;
        QTest::newRow("folder read") << 2 << 1000ull << 1000ull << 500 << 20;
        QTest::newRow("more bytes than blocks") << 1 << 3000ull << 1000ull << 1500 << 31;
        QTest::newRow("nothing measured") << 3 << 5000ull << 0ull << 0 << 20;
        QTest::newRow("beyond the bar") << 1 << ~0ull << 1ull << INT_MAX << INT_MAX;
    }
    void bars()
    {
        QFETCH(int, p);
        QFETCH(quint64, done);
        QFETCH(quint64, total);
        QFETCH(int, folder);
        QFETCH(int, overall);
        const ZipModule::BarValues values = ZipModule::barValues(p, done, total);
        QCOMPARE(values.folder, folder);
        QCOMPARE(values.overall, overall);
    }
};

QTEST_GUILESS_MAIN(TestZipModule)
#include "tst_zipmodule.moc"
