#include "ZipRunFixture.h"

#include "TestData.h"

#include <QProcess>

#include <fcntl.h>

using namespace ArchiverTest;

// What the archiving run's archives hold, on real folder trees, read back with minizip's reader (and Info-ZIP's
// unzip where it is installed): the whole tree, empty folders, case variants, linked user folders, the run's own files,
// and Zip64 archives.
class TestZipModule : public QObject, private ZipRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { pinZone(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

    // Every file and folder at every depth, hidden ones too, in folder order under the folder's own name, each
    // folder before what it holds; the link as a link; the pipe left out with a note. The golden listing pins names,
    // order, method, flags, attributes (a folder's mode), sizes, CRCs and times.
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
        QCOMPARE(entryData(zip, "alice/Documents/notes.txt"), readFile(user("alice/Documents/notes.txt")));
        QCOMPARE(entryData(zip, "alice/Documents/big.bin"), noise(250000, 7));
        QCOMPARE(entryData(zip, "alice/link-to-passwd"), QByteArray("/etc/passwd"));
        QCOMPARE(entryData(zip, "alice/Links/to-notes"), QByteArray("../Documents/notes.txt"));
        const QString unzip = unzipTest(archive("alice"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip));

        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(archive("alice")).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(temporaryFiles(), QStringList());

        const archivertool::FolderSize size = archivertool::measureFolder(user("alice"));
        QCOMPARE(size.items, 12u);
        QVERIFY(size.bytes >= 250000 && size.bytes % 512 == 0);
        QCOMPARE(m_pane.lines(),
                 QStringList({ZipModule::folderLogLine(user("alice"), size.items, size.bytes).chopped(1),
                              "   Left out: " + user("alice/pipe") + " is not a file, folder or link.",
                              "Archives: 1 new, 0 replaced an earlier one.", "Done."}));
        QCOMPARE(m_pane.enables, QList<bool>({false, true}));
        QCOMPARE(m_pane.ended, 1);
        QCOMPARE(m_pane.overallMaximum, 10);
        QVERIFY(m_pane.files.contains(user("alice/Documents/big.bin")));
        QCOMPARE(m_pane.files.last(), QString());
        QCOMPARE(ZipModule::curFilePath, QString());
        QCOMPARE(labelOf(user("alice")), 0);
    }

    // Unpacked with Info-ZIP's unzip, the archive gives back the tree: the same files, folders (empty ones too) and
    // links, the same bytes and link texts, the same modes and times (a name that is not plain ASCII included); and
    // it names the same entries as
    // `zip -r -y` of the tree, which leaves the pipe out as well.
    void unpacksToTheSameTree()
    {
        if (!haveUnzip() || !QFileInfo(QStringLiteral("/usr/bin/zip")).isExecutable())
            QSKIP("Info-ZIP's zip and unzip are not installed");
        makeAlice();
        QCOMPARE(m_pane.run({"alice"}, {"alice"}).archived, 1);

        const QString unpacked = m_temp->path() + QStringLiteral("/Unpacked");
        QVERIFY(QDir().mkpath(unpacked));
        QProcess unzip;
        unzip.setWorkingDirectory(unpacked);
        unzip.start(QStringLiteral("/usr/bin/unzip"), {QStringLiteral("-q"), archive("alice")});
        QVERIFY(unzip.waitForFinished(120000));
        QVERIFY2(unzip.exitCode() == 0, unzip.readAllStandardError().constData());
        QStringList source = treeOf(m_users, QStringLiteral("alice"));
        source.removeAll(QStringLiteral("alice/pipe\tother"));
        QCOMPARE(treeOf(unpacked, QStringLiteral("alice")), source);

        QProcess zip;
        zip.setWorkingDirectory(m_users);
        const QString reference = m_temp->path() + QStringLiteral("/reference.zip");
        zip.start(QStringLiteral("/usr/bin/zip"), {QStringLiteral("-r"), QStringLiteral("-y"), QStringLiteral("-q"),
                                                   reference, QStringLiteral("alice")});
        QVERIFY(zip.waitForFinished(120000));
        QVERIFY2(zip.exitCode() == 0, zip.readAllStandardError().constData());
        QCOMPARE(entryNames(readZip(archive("alice"), false)), entryNames(readZip(reference, false)));
    }

    // Folders of empty files and empty folders only: the bars stay put (nothing to divide by), and the archive holds
    // the folders and the empty file, and is valid and labelled.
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
        QCOMPARE(entryNames(zip), withFile
                                      ? QStringList({"erin/", "erin/one/", "erin/one/nothing.txt", "erin/one/two/"})
                                      : QStringList({"erin/", "erin/one/", "erin/one/two/"}));
        QCOMPARE(m_pane.folderValues, QList<int>{0});
        QCOMPARE(labelOf(user("erin")), 6);
        QVERIFY(m_pane.log.endsWith("Done."));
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
        QCOMPARE(entryNames(zip), QStringList({"bob/", "bob/new.txt"}));
    }

    // Folders whose names differ in case only are each archived once, each with its own entries.
    void caseVariantsOnce()
    {
        makeUser("Smith", "upper\n");
        makeUser("smith", "lower\n");
        const ZipModule::RunResult result = m_pane.run({"Smith", "smith"}, {"Smith", "smith"});
        QCOMPARE(result.archived, 2);
        QCOMPARE(m_pane.log.count(QStringLiteral(" items, ")), 2);
        QCOMPARE(entryData(readZip(archive("Smith")), "Smith/a.txt"), QByteArray("upper\n"));
        QCOMPARE(entryData(readZip(archive("smith")), "smith/a.txt"), QByteArray("lower\n"));
        QCOMPARE(entryNames(readZip(archive("smith"))), QStringList({"smith/", "smith/a.txt"}));
    }

    // A link in the users' parent folder stands for its folder, which is listed, archived and labelled under its
    // own name.
    void linkedUserFolder()
    {
        writeFile(m_temp->path() + QStringLiteral("/elsewhere/carol/a.txt"), "a\n");
        makeLink(m_temp->path() + QStringLiteral("/elsewhere/carol"), user("carol-link"));
        const ZipModule::RunResult result = m_pane.run({"carol"}, {"carol"}, 2);
        QCOMPARE(result.archived, 1);
        QCOMPARE(entryNames(readZip(archive("carol"))), QStringList({"carol/", "carol/a.txt"}));
        QCOMPARE(labelOf(m_temp->path() + QStringLiteral("/elsewhere/carol")), 6);
    }

    // A destination inside a user's folder: the run's own files there (the archive in the making, and the archives
    // it has put in place) go into no archive, while the user's own files beside them do.
    void ownFilesNeverArchived()
    {
        writeFile(user("alice/notes.txt"), "alice\n");
        writeFile(user("bob/notes.txt"), "bob\n");
        writeFile(user("bob/Archives/kept.txt"), "bob's own\n");
        m_pane.destination = kit::FolderItem(user("bob/Archives"));
        const ZipModule::RunResult result = m_pane.run({"alice", "bob"}, {"alice", "bob"});
        QCOMPARE(result.errors, 0);
        QCOMPARE(result.archived, 2);
        const ZipListing zip = readZip(user("bob/Archives/bob.zip"));
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QStringList names;
        for (const auto& entry : zip.entries)
            names << QString::fromUtf8(entry.name);
        QCOMPARE(names, (QStringList{"bob/", "bob/Archives/", "bob/Archives/kept.txt", "bob/notes.txt"}));
        const QString unzip = unzipTest(user("bob/Archives/bob.zip"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip));
    }

    // More than 65,535 entries: the Zip64 end records are written and both readers see every entry; folder entries
    // beyond the 65,535th keep their name, mode and folder mark.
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
        QVERIFY(QDir().mkpath(folder + QStringLiteral("/z/empty")));
        QCOMPARE(::chmod(QFile::encodeName(folder + QStringLiteral("/z/empty")).constData(), 0750), 0);
        setTime(folder + QStringLiteral("/z/empty"));
        const ZipModule::RunResult result = m_pane.run({"many"}, {"many"}, 0, 1);
        QVERIFY2(result.errors == 0, qPrintable(m_pane.log));
        const ZipListing zip = readZip(archive("many"), false);
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QCOMPARE(zip.count, quint64(count + 3));
        QCOMPARE(zip.entries.first().name, QByteArray("many/"));
        QCOMPARE(zip.entries.at(count).name, QByteArray("many/f65999"));
        const ZipEntry& empty = zip.entries.last();
        QCOMPARE(empty.name, QByteArray("many/z/empty/"));
        QCOMPARE(empty.externalAttributes, (0040750ul << 16) | 0x10);
        QCOMPARE(empty.method, 0);
        QCOMPARE(empty.modified.toString("yyyy-MM-dd HH:mm:ss"), QString("2021-03-04 05:06:08"));
        const QByteArray bytes = readFile(archive("many"));
        QVERIFY(bytes.right(22 + 20).startsWith("PK\x06\x07"));
        const QString unzip = unzipTest(archive("many"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip.left(2000)));
    }

    // An entry of more than 4 GiB (a sparse file, so that it costs no disk), and a folder entry after it: slow, run
    // with KAV_SLOW_TESTS set.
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
        // A folder whose entry starts beyond 4 GiB.
        QVERIFY(QDir().mkpath(user("huge/z-empty")));
        const ZipModule::RunResult result = m_pane.run({"huge"}, {"huge"}, 0, 1);
        QVERIFY2(result.errors == 0, qPrintable(m_pane.log));
        const ZipListing zip = readZip(archive("huge"), false);
        QVERIFY2(zip.error.isEmpty(), qPrintable(zip.error));
        QCOMPARE(entryNamesInOrder(zip), QStringList({"huge/", "huge/sparse.bin", "huge/z-empty/"}));
        const QString unzip = unzipTest(archive("huge"));
        QVERIFY2(unzip.isEmpty(), qPrintable(unzip));
    }
};

QTEST_GUILESS_MAIN(TestZipModule)
#include "tst_zipmodule.moc"
