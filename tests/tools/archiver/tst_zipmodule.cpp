#include "ArchiverRunHarness.h"
#include "ArchiverTestSupport.h"
#include "TestData.h"
#include "support/ForkedChild.h"

#include "tools/archiver/FolderWalk.h"
#include "tools/archiver/ZipModule.h"
#include "tools/archiver/ZipWriter.h"

#include <QCryptographicHash>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cstdlib>
#include <ctime>
#include <memory>

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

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

    // alice: hidden, empty and non-ASCII files, a file of three chunks, an empty folder, an empty folder inside
    // another, a folder holding only a link, a link and a pipe; each folder with a mode of its own.
    void makeAlice()
    {
        const QString a = user(QStringLiteral("alice"));
        writeFile(a + QStringLiteral("/.hidden"), "secret\n");
        writeFile(a + QStringLiteral("/Documents/notes.txt"), QByteArray("Notes of Alice.\n").repeated(20));
        writeFile(a + QStringLiteral("/Documents/empty.txt"), QByteArray());
        writeFile(a + QStringLiteral("/Documents/Zoë résumé.txt"), "non-ASCII name\n");
        writeFile(a + QStringLiteral("/Documents/big.bin"), noise(250000, 7));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Empty Folder")));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Documents/Drafts")));
        QVERIFY(QDir().mkpath(a + QStringLiteral("/Links")));
        makeLink(QStringLiteral("../Documents/notes.txt"), a + QStringLiteral("/Links/to-notes"));
        makeLink(QStringLiteral("/etc/passwd"), a + QStringLiteral("/link-to-passwd"));
        makeFifo(a + QStringLiteral("/pipe"));
        // Modes of their own whatever the umask; the folders last, since every item made in a folder changes its time.
        for (const auto& [file, mode] : {std::pair<QString, mode_t>{"/.hidden", 0600},
                                         {"/Documents/notes.txt", 0644},
                                         {"/Documents/empty.txt", 0640},
                                         {"/Documents/Zoë résumé.txt", 0644},
                                         {"/Documents/big.bin", 0664}})
            QCOMPARE(::chmod(QFile::encodeName(a + file).constData(), mode), 0);
        for (const auto& [folder, mode] : {std::pair<QString, mode_t>{"/Documents/Drafts", 0700},
                                           {"/Documents", 0755},
                                           {"/Empty Folder", 0750},
                                           {"/Links", 0755},
                                           {"", 0700}}) {
            QCOMPARE(::chmod(QFile::encodeName(a + folder).constData(), mode), 0);
            setTime(a + folder);
        }
    }

    // A user folder holding one file.
    void makeUser(const QString& name, const QByteArray& data = "data\n", const QString& file = "a.txt")
    {
        writeFile(user(name) + QLatin1Char('/') + file, data);
    }

    QStringList temporaryFiles() const { return namesIn(m_archives).filter(QStringLiteral(".part")); }

    static QByteArray entryData(const ZipListing& zip, const QByteArray& name)
    {
        for (const ZipEntry& e : zip.entries) {
            if (e.name == name)
                return e.data;
        }
        return QByteArray("<no entry ") + name + '>';
    }

    static QStringList entryNamesInOrder(const ZipListing& zip)
    {
        QStringList names;
        for (const ZipEntry& e : zip.entries)
            names.append(QString::fromUtf8(e.name));
        return names;
    }

    static QStringList entryNames(const ZipListing& zip)
    {
        QStringList names = entryNamesInOrder(zip);
        names.sort();
        return names;
    }

    // Every item of the tree at root/name, sorted, one line each: its path, its kind, and for a file its mode, time
    // and bytes' hash, for a link its text, for a folder its mode and time.
    static QStringList treeOf(const QString& root, const QString& name)
    {
        QStringList lines;
        QList<QString> pending{name};
        while (!pending.isEmpty()) {
            const QString relative = pending.takeFirst();
            const QString path = root + QLatin1Char('/') + relative;
            struct stat st;
            if (::lstat(QFile::encodeName(path).constData(), &st) != 0) {
                lines.append(relative + QStringLiteral("\tmissing"));
                continue;
            }
            if (S_ISDIR(st.st_mode)) {
                lines.append(QStringLiteral("%1/\tfolder %2 %3")
                                 .arg(relative)
                                 .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                                 .arg(qint64(st.st_mtim.tv_sec)));
                for (const QString& child : namesIn(path))
                    pending.append(relative + QLatin1Char('/') + child);
            } else if (S_ISLNK(st.st_mode)) {
                char target[4096];
                const ssize_t n = ::readlink(QFile::encodeName(path).constData(), target, sizeof target);
                lines.append(relative + QStringLiteral("\tlink ") + QString::fromUtf8(target, n < 0 ? 0 : int(n)));
            } else if (S_ISREG(st.st_mode)) {
                lines.append(
                    relative +
                    QStringLiteral("\tfile %1 %2 ")
                        .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                        .arg(qint64(st.st_mtim.tv_sec)) +
                    QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256).toHex()));
            } else {
                lines.append(relative + QStringLiteral("\tother"));
            }
        }
        lines.sort();
        return lines;
    }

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
        archivertool::setFaultInjector({});
        kit::FolderItem::setFailureInjector({});
        ZipModule::wantsAbort = false;
        m_temp.reset();
    }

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

    // An archive put in place over an earlier one of its name (an archive, or anything else at the name) is named
    // under its folder's line, on the main thread and on the pool alike; the end counts new and replaced archives,
    // and a folder whose archive failed counts as neither.
    void replacedArchivesAreNamed_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("main thread") << 0;
        QTest::newRow("pool") << 3;
    }
    void replacedArchivesAreNamed()
    {
        QFETCH(int, threads);
        for (const char* name : {"alice", "bob", "carol", "dave"})
            makeUser(name);
        writeFile(archive("alice"), "last term's archive");
        // carol's name holds a link to another file, which stays as it is: the link is what the archive replaces.
        const QString elsewhere = m_temp->path() + QStringLiteral("/elsewhere.zip");
        writeFile(elsewhere, "not carol's");
        QVERIFY(QFile::link(elsewhere, archive("carol")));
        // dave's archive cannot be put in place: a folder stands at its name.
        QVERIFY(QDir().mkpath(archive("dave") + QStringLiteral("/inside")));
        const QStringList all{"alice", "bob", "carol", "dave"};
        const ZipModule::RunResult result = m_pane.run(all, all, 0, 9, threads);
        QCOMPARE(result.archived, 3);
        QCOMPARE(result.replaced, 2);
        const QStringList lines = m_pane.lines();
        const auto after = [&lines](const QString& folderLine) {
            for (qsizetype k = 0; k + 1 < lines.size(); ++k)
                if (lines[k].startsWith(folderLine + " ("))
                    return lines[k + 1];
            return QStringLiteral("<no line>");
        };
        QCOMPARE(after(user("alice")), "   Replaced the earlier archive " + archive("alice") + ".");
        QCOMPARE(after(user("carol")),
                 "   Replaced the link " + archive("carol") + "; what it pointed to is unchanged.");
        QVERIFY2(!after(user("bob")).contains("Replaced"), qPrintable(m_pane.log));
        QVERIFY2(after(user("dave")).startsWith("   Not archived: "), qPrintable(m_pane.log));
        QCOMPARE(lines.filter("Replaced the ").size(), qsizetype(2));
        QCOMPARE(lines.mid(lines.size() - 2),
                 (QStringList{"Archives: 1 new, 2 replaced an earlier one.", "Finished with 1 error."}));
        QCOMPARE(unzipTest(archive("alice")), QString());
        QVERIFY(!QFileInfo(archive("carol")).isSymLink());
        QCOMPARE(unzipTest(archive("carol")), QString());
        QFile kept(elsewhere);
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("not carol's"));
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
        archivertool::setFaultInjector([&](const QString& s, const QString&) {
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
        QCOMPARE(readZip(archive("dora")).entries.size(), 2);
    }

    // A file that changes while it is read (cut short, rewritten, grown) fails its folder's archive with a line
    // naming it: the old archive stays, the label is not set, and the next folder goes on.
    void fileChangedWhileRead_data()
    {
        QTest::addColumn<QString>("change");
        QTest::newRow("cut to 1,000 bytes") << "cut";
        QTest::newRow("rewritten in place, same size") << "rewrite";
        QTest::newRow("grown") << "grow";
    }
    void fileChangedWhileRead()
    {
        QFETCH(QString, change);
        const QString big = user("bob/Documents/big.bin");
        writeFile(user("bob/a.txt"), "a\n");
        writeFile(big, noise(3000000, 9));
        makeUser("dora");
        writeFile(archive("bob"), "the last good archive");
        QVERIFY(kit::FolderItem(user("bob")).setFinderLabel(3));
        int chunks = 0;
        // Between the first and the second chunk of the big file, the file changes on the disk.
        archivertool::setFaultInjector([&](const QString& step, const QString& path) {
            if (step != QLatin1String("read") || path != big || ++chunks != 2)
                return false;
            QFile file(big);
            if (change == QLatin1String("cut")) {
                file.resize(1000);
            } else if (file.open(QIODevice::ReadWrite)) {
                if (change == QLatin1String("grow"))
                    file.seek(file.size());
                file.write(noise(3000000, 10));
            }
            return false;
        });

        const ZipModule::RunResult result = m_pane.run({"bob", "dora"}, {"bob", "dora"}, 2);
        QCOMPARE(result.errors, 1);
        QCOMPARE(result.archived, 1);
        QVERIFY2(m_pane.log.contains(QStringLiteral("   Not archived: the file ") + big +
                                     QStringLiteral(" changed while it was read. The archive already there is "
                                                    "unchanged.")),
                 qPrintable(m_pane.log));
        QVERIFY(!m_pane.log.endsWith(QStringLiteral("Done.")));
        QCOMPARE(readFile(archive("bob")), QByteArray("the last good archive"));
        QCOMPARE(labelOf(user("bob")), 3);
        QCOMPARE(temporaryFiles(), QStringList());
        QCOMPARE(labelOf(user("dora")), 6);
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
        QCOMPARE(readZip(archive("bob")).entries.size(), 2);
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

    // A run killed while it writes leaves its temporary archive, named after its process. A run into that
    // destination keeps it while the process lives and removes it once the process is gone; nothing else that looks
    // like it goes: a link or a folder of that name, names of another form, an archive made on another machine (whose
    // processes cannot be looked up here), the archive of a living process.
    // The killed run is a child process stopped at a seam (its event processing) with its archive half written.
    void leftoversOfAKilledRun()
    {
        makeUser("carol", noise(250000, 9), "big.bin");
        makeUser("dave");
        int ready[2], hold[2];
        QCOMPARE(::pipe(ready), 0);
        QCOMPARE(::pipe(hold), 0);
        ForkedChild killed;
        const pid_t child = killed.pid();
        QVERIFY(child >= 0);
        if (killed.inChild()) {
            ::close(ready[0]);
            ::close(hold[1]);
            m_pane.onPump = [&] {
                if (temporaryFiles().isEmpty())
                    return;
                char c = 'r';
                (void)!::write(ready[1], &c, 1);
                (void)!::read(hold[0], &c, 1);
                ::_exit(3);
            };
            m_pane.run({"carol"}, {"carol"});
            ::_exit(4);
        }
        ::close(ready[1]);
        ::close(hold[0]);
        const auto closePipes = qScopeGuard([&] {
            ::close(ready[0]);
            ::close(hold[1]);
        });
        char c = 0;
        QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
        const QStringList living = temporaryFiles();
        QCOMPARE(living.size(), 1);
        QVERIFY2(living.first().startsWith(QStringLiteral(".kavrelund-")) &&
                     living.first().contains(QStringLiteral("-%1-").arg(child)),
                 qPrintable(living.first()));
        QCOMPARE(living.first().size(), archivertool::ZipWriter::temporaryName(child, 0).size());

        // Its process lives: the next run leaves its archive alone, and puts its own in place beside it.
        QCOMPARE(m_pane.run({"dave"}, {"dave"}).archived, 1);
        QCOMPARE(temporaryFiles(), living);

        QCOMPARE(::kill(child, SIGKILL), 0);
        const int status = killed.wait();
        QVERIFY(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
        QVERIFY(readFile(m_archives + QLatin1Char('/') + living.first()).size() > 0);

        // Look-alikes of the same dead process, and a leftover of this living one.
        const QString dead = QString::number(child);
        const QString in = m_archives + QLatin1Char('/');
        const auto leftover = [child](quint64 random) { return archivertool::ZipWriter::temporaryName(child, random); };
        const QStringList kept = {
            leftover(0xa) + ".keep",
            leftover(0xb).chopped(5),
            ".kavrelund-00000000000c.zip.part",
            leftover(0xd).mid(1),
            leftover(0xe).replace("00000000000e", "00000000000E"),
            ".kavrelund-another.host-" + dead + "-00000000000f.zip.part",
            archivertool::ZipWriter::temporaryName(::getpid(), 0xf),
        };
        for (const QString& name : kept)
            writeFile(in + name, "not a leftover");
        const QString linkName = leftover(0x10);
        writeFile(in + "target.zip", "pointed at");
        makeLink(in + "target.zip", in + linkName);
        const QString folderName = leftover(0x11);
        QVERIFY(QDir().mkpath(in + folderName));
        const QString second = leftover(0x12);
        writeFile(in + second, "another leftover");

        QCOMPARE(m_pane.run({"dave"}, {"dave"}).archived, 1);
        QStringList left = kept + QStringList{linkName, folderName, "dave.zip", "target.zip"};
        left.sort();
        QStringList there = namesIn(m_archives);
        there.sort();
        QCOMPARE(there, left);
        QCOMPARE(readFile(in + "target.zip"), QByteArray("pointed at"));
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
