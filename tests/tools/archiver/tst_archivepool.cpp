#include "ArchiverRunHarness.h"
#include "ArchiverTestSupport.h"
#include "tools/archiver/ArchiverSelection.h"
#include "tools/archiver/ZipWriter.h"

#include "support/ForkedChild.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QTemporaryDir>
#include <QTest>

#include <atomic>
#include <memory>

#include <grp.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace ArchiverTest;

// The archiving run with its pool of threads beside the run on the main thread alone: the same log, line for line
// in the folders' order, the same labels and the same archives, whichever folder's archive is done first; Stop ends
// it as it ends the other, leaving no part-written archive; every ticked row gets its own folder's archive, or a line
// that says why not; and a destination inside a user's folder keeps the run's own archives out of that folder's.
class TestArchivePool : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_temp;
    QString m_users;
    RunHarness m_pane;

    QString user(const QString& relative) const { return m_users + QLatin1Char('/') + relative; }
    QString folder(const QString& name) const { return m_temp->path() + QLatin1Char('/') + name; }

    // Users whose folders differ much in size, the largest first, so that the later ones are done before it.
    QStringList makeUsers(int count)
    {
        QStringList names;
        for (int u = 0; u < count; ++u) {
            const QString name = QStringLiteral("user%1").arg(u, 2, 10, QLatin1Char('0'));
            writeFile(user(name + "/notes.txt"), "notes of " + name.toLatin1() + '\n');
            writeFile(user(name + "/Documents/data.bin"), noise(u == 0 ? 3000000 : 1000 * (u + 1), quint32(u + 1)));
            names << name;
        }
        return names;
    }

    // The run's log with the destination folder named <dest>, and every archive in it by name with its entries.
    static QStringList logWith(const RunHarness& pane, const QString& destination)
    {
        return QString(pane.log).replace(destination, QStringLiteral("<dest>")).split(QLatin1Char('\r'));
    }
    static QStringList archivesIn(const QString& destination)
    {
        QStringList found;
        for (const QString& name : namesIn(destination)) {
            const ZipListing zip = readZip(destination + QLatin1Char('/') + name);
            found << name + ": " + (zip.error.isEmpty() ? listingText(zip) : zip.error);
        }
        return found;
    }

private slots:
    void initTestCase()
    {
        qputenv("TZ", "UTC");
        ::tzset();
    }

    void init()
    {
        m_temp = std::make_unique<QTemporaryDir>();
        m_users = m_temp->path() + QStringLiteral("/Users");
        QVERIFY(QDir().mkpath(m_users));
        m_pane = RunHarness();
        m_pane.source = kit::FolderItem(m_users);
    }

    void cleanup()
    {
        archivertool::setFaultInjector({});
        ZipModule::wantsAbort = false;
        m_temp.reset();
    }

    // Twelve folders, on the main thread and on pools of 2 and 5: the same log, labels in the same order, the same
    // archives; bob's, failing to be read, fails the same way in both (the failure injected is a pure function of the
    // path, which the pool's threads may ask at once).
    void thePoolKeepsTheLogOrder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("2 threads") << 2;
        QTest::newRow("5 threads") << 5;
    }
    void thePoolKeepsTheLogOrder()
    {
        QFETCH(int, threads);
        QStringList names = makeUsers(12);
        writeFile(user("bob/a.txt"), noise(300000, 77));
        makeFifo(user("user03/pipe"));
        names.insert(4, QStringLiteral("bob"));
        const QString bobs = user("bob/");
        archivertool::setFaultInjector(
            [bobs](const QString& step, const QString& path) { return step == "read" && path.startsWith(bobs); });
        QStringList checked = names;
        checked.removeAll(QStringLiteral("user07"));

        const QString alone = folder(QStringLiteral("Alone"));
        const QString pooled = folder(QStringLiteral("Pooled"));
        QVERIFY(QDir().mkpath(alone));
        QVERIFY(QDir().mkpath(pooled));
        m_pane.destination = kit::FolderItem(alone);
        const ZipModule::RunResult first = m_pane.run(names, checked, 2, 9, 0);
        const QStringList firstLog = logWith(m_pane, alone);
        const auto firstLabels = m_pane.labelled;
        for (const QString& name : names)
            QVERIFY(kit::FolderItem(user(name)).setFinderLabel(0));

        m_pane = RunHarness();
        m_pane.source = kit::FolderItem(m_users);
        m_pane.destination = kit::FolderItem(pooled);
        const ZipModule::RunResult second = m_pane.run(names, checked, 2, 9, threads);
        QCOMPARE(first.archived, 11);
        QCOMPARE(first.errors, 1);
        QCOMPARE(second.archived, first.archived);
        QCOMPARE(second.errors, first.errors);
        QCOMPARE(logWith(m_pane, pooled), firstLog);
        QVERIFY(firstLog.last() == QStringLiteral("Finished with 1 error."));
        QCOMPARE(m_pane.labelled, firstLabels);
        QCOMPARE(archivesIn(pooled), archivesIn(alone));
        QCOMPARE(namesIn(pooled).filter(QStringLiteral(".part")), QStringList());
        QCOMPARE(ZipModule::curFilePath, QString());
        QCOMPARE(m_pane.enables, QList<bool>({false, true}));
        QCOMPARE(m_pane.ended, 1);
    }

    // Stop pressed once the log has reached a given folder, on a pool: the folders before it are archived and
    // labelled, it and every later one leave no archive and no part-written file, the log names nothing past it, and
    // the run ends as a stopped run does. (The folder reached may still be finished before its thread sees the Stop;
    // it is then archived whole, as on the main thread when Stop comes after the test.)
    void stopOnThePool_data()
    {
        QTest::addColumn<int>("reached"); // Stop when the log has this many folder lines; 0 at the first pump
        QTest::newRow("at the first pump") << 0;
        QTest::newRow("at the first folder") << 1;
        QTest::newRow("at the fourth folder") << 4;
    }
    void stopOnThePool()
    {
        QFETCH(int, reached);
        const QStringList names = makeUsers(10);
        const QString archives = folder(QStringLiteral("Archives"));
        QVERIFY(QDir().mkpath(archives));
        m_pane.destination = kit::FolderItem(archives);
        const auto folderLines = [this] { return int(m_pane.lines().filter(QStringLiteral(" items, ")).size()); };
        m_pane.onPump = [&] {
            if (folderLines() >= reached)
                ZipModule::wantsAbort = true;
        };
        const ZipModule::RunResult result = m_pane.run(names, names, 2, 9, 3);
        QVERIFY(result.stopped);
        const QStringList lines = m_pane.lines();
        QCOMPARE(lines.last(), QStringLiteral("Stopped, incomplete."));
        QVERIFY(folderLines() <= std::max(reached, 1));
        QList<QPair<int, int>> labelled;
        for (int u = 0; u < names.size(); ++u) {
            int at = -1;
            for (int k = 0; k < lines.size() && at < 0; ++k)
                at = lines[k].startsWith(user(names[u]) + " (") ? k : -1;
            const bool stopped = at >= 0 && lines.value(at + 1).startsWith(QLatin1String("   Stopped: "));
            const bool archived = at >= 0 && !stopped;
            QVERIFY2(QFileInfo::exists(archives + "/" + names[u] + ".zip") == archived, qPrintable(m_pane.log));
            if (archived) {
                QCOMPARE(readZip(archives + "/" + names[u] + ".zip").error, QString());
                labelled.append({u, 6});
            }
        }
        QCOMPARE(result.archived, int(labelled.size()));
        QCOMPARE(m_pane.labelled, labelled);
        QCOMPARE(namesIn(archives).filter(QStringLiteral(".part")), QStringList());
        QVERIFY(!ZipModule::wantsAbort);
        QCOMPARE(ZipModule::curFilePath, QString());
        QCOMPARE(m_pane.enables, QList<bool>({false, true}));
    }

    // Two links in the users' parent folder to two different folders of one name: two rows of that name. Ticked both,
    // the first row's folder is archived and the second is named as not archived (its archive would take the first
    // one's name), and the run does not end "Done."; ticked alone, the second row gets its own folder's archive.
    void eachRowItsOwnFolder_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<bool>("bothTicked");
        QTest::newRow("both rows, main thread") << 0 << true;
        QTest::newRow("both rows, pool") << 3 << true;
        QTest::newRow("the second row, main thread") << 0 << false;
        QTest::newRow("the second row, pool") << 3 << false;
    }
    void eachRowItsOwnFolder()
    {
        QFETCH(int, threads);
        QFETCH(bool, bothTicked);
        writeFile(folder("VolA/jsmith/a.txt"), "A's\n");
        writeFile(folder("VolB/jsmith/b.txt"), "B's\n");
        makeLink(folder("VolA/jsmith"), user("jsmith-a"));
        makeLink(folder("VolB/jsmith"), user("jsmith-b"));
        const QString archives = folder(QStringLiteral("Archives"));
        QVERIFY(QDir().mkpath(archives));
        m_pane.destination = kit::FolderItem(archives);
        QList<archivertool::FolderRow> rows = archivertool::listSourceFolders(kit::FolderItem(m_users));
        QCOMPARE(rows.size(), 2);
        QCOMPARE(rows[0].name, QStringLiteral("jsmith"));
        QCOMPARE(rows[1].name, QStringLiteral("jsmith"));
        rows[0].checked = bothTicked;
        rows[1].checked = true;

        const ZipModule::RunResult result = m_pane.runRows(rows, 2, threads);
        QCOMPARE(result.archived, 1);
        const ZipListing zip = readZip(archives + "/jsmith.zip");
        QCOMPARE(zip.error, QString());
        QCOMPARE(zip.entries.size(), 2);
        QCOMPARE(zip.entries[1].name, bothTicked ? QByteArray("jsmith/a.txt") : QByteArray("jsmith/b.txt"));
        const QStringList lines = m_pane.lines();
        const QString pathA = kit::FolderItem(folder("VolA/jsmith")).posixPath();
        const QString pathB = kit::FolderItem(folder("VolB/jsmith")).posixPath();
        if (bothTicked) {
            QCOMPARE(result.errors, 1);
            QCOMPARE(m_pane.labelled, (QList<QPair<int, int>>{{0, 6}}));
            QCOMPARE(lines.size(), 4);
            QVERIFY2(lines[0].startsWith(pathA + " ("), qPrintable(m_pane.log));
            QCOMPARE(lines[1], "   Not archived: " + pathB +
                                   " (the row \"jsmith\"): its archive would be jsmith.zip, the name of this run's "
                                   "archive of " + pathA + "; two archives cannot have one name.");
            QCOMPARE(lines[2], QStringLiteral("Archives: 1 new, 0 replaced an earlier one."));
            QCOMPARE(lines[3], QStringLiteral("Finished with 1 error."));
        } else {
            QCOMPARE(result.errors, 0);
            QCOMPARE(m_pane.labelled, (QList<QPair<int, int>>{{1, 6}}));
            QVERIFY2(lines[0].startsWith(pathB + " ("), qPrintable(m_pane.log));
            QCOMPARE(lines.last(), QStringLiteral("Done."));
        }
    }

    // A destination inside a user's folder, run after run: the archive being written and the one it replaces (and the
    // other archives the run makes there) are never in an archive; the user's own files beside them are.
    void aDestinationInsideAFolderTakesNoArchiveIn_data()
    {
        QTest::addColumn<int>("threads");
        QTest::newRow("main thread") << 0;
        QTest::newRow("pool") << 3;
    }
    void aDestinationInsideAFolderTakesNoArchiveIn()
    {
        QFETCH(int, threads);
        writeFile(user("alice/notes.txt"), noise(200000, 4));
        writeFile(user("alice/Archives/kept.txt"), "alice's own\n");
        writeFile(user("bob/notes.txt"), "bob\n");
        m_pane.destination = kit::FolderItem(user("alice/Archives"));
        const QStringList expected{"alice/", "alice/Archives/", "alice/Archives/kept.txt", "alice/notes.txt"};
        qint64 size = -1;
        for (int round = 0; round < 3; ++round) {
            const ZipModule::RunResult result = m_pane.run({"alice", "bob"}, {"alice", "bob"}, 0, 9, threads);
            QCOMPARE(result.errors, 0);
            QCOMPARE(result.archived, 2);
            const ZipListing zip = readZip(user("alice/Archives/alice.zip"));
            QCOMPARE(zip.error, QString());
            QStringList names;
            for (const ZipEntry& entry : zip.entries)
                names << QString::fromUtf8(entry.name);
            QCOMPARE(names, expected);
            const qint64 now = QFileInfo(user("alice/Archives/alice.zip")).size();
            if (size >= 0)
                QCOMPARE(now, size);
            size = now;
        }
    }
    // A destination is opened from "/" without following a link a user could have put on the way: through links
    // that lie in folders only root can change (/proc/self/root) the archives are made; through a link in the pupil
    // x's home, put there before the run, nothing is written behind it and each folder says why.
    void aDestinationIsReachedThroughNoLinkOfAUser_data()
    {
        QTest::addColumn<bool>("usersLink");
        QTest::addColumn<int>("threads");
        QTest::newRow("root's links, main thread") << false << 0;
        QTest::newRow("root's links, pool") << false << 2;
        QTest::newRow("the pupil's link, main thread") << true << 0;
        QTest::newRow("the pupil's link, pool") << true << 2;
    }
    void aDestinationIsReachedThroughNoLinkOfAUser()
    {
        QFETCH(bool, usersLink);
        QFETCH(int, threads);
        if (::geteuid() != 0)
            QSKIP("a pupil's home of another account needs root");
        const QStringList names = makeUsers(3);
        const QString home = folder(QStringLiteral("home/x"));
        const QString rootOnly = folder(QStringLiteral("rootonly"));
        QVERIFY(QDir().mkpath(home));
        QVERIFY(QDir().mkpath(rootOnly));
        QVERIFY(::chown(QFile::encodeName(home).constData(), 54321, 54321) == 0);
        QVERIFY(::symlink(QFile::encodeName(rootOnly).constData(), QFile::encodeName(home + "/backup").constData()) ==
                0);
        const QString destination = usersLink ? home + QStringLiteral("/backup") : "/proc/self/root" + rootOnly;
        m_pane.destination = kit::FolderItem(destination);
        const ZipModule::RunResult result = m_pane.run(names, names, 0, 9, threads);
        if (usersLink) {
            QCOMPARE(namesIn(rootOnly), QStringList());
            QCOMPARE(result.archived, 0);
            QCOMPARE(m_pane.log.count(QStringLiteral("   Not archived: the destination folder %1 is reached through a "
                                                     "link that a user could have put there.")
                                          .arg(destination)),
                     3);
        } else {
            QCOMPARE(result.archived, 3);
            QCOMPARE(namesIn(rootOnly), (QStringList{"user00.zip", "user01.zip", "user02.zip"}));
        }
    }

    // The pupil x swaps his "backup" and a link to a root-only folder in turn as fast as he can, all through runs on
    // the main thread and on a pool: whenever the swaps are met, root writes nothing into the root-only folder, and
    // leaves no temporary archive in either place; every archive put in place is whole.
    void aRacingPupilNeverGetsAnArchiveElsewhere()
    {
        if (::geteuid() != 0)
            QSKIP("a pupil of another account needs root");
        constexpr uid_t pupil = 54321;
        const QStringList names = makeUsers(8);
        QVERIFY(::chmod(QFile::encodeName(m_temp->path()).constData(), 0755) == 0);
        const QString home = folder(QStringLiteral("home/x"));
        const QString backup = home + QStringLiteral("/backup");
        const QString rootOnly = folder(QStringLiteral("rootonly"));
        QVERIFY(QDir().mkpath(backup));
        QVERIFY(QDir().mkpath(rootOnly));
        for (const QString& mine : {home, backup})
            QVERIFY(::chown(QFile::encodeName(mine).constData(), pupil, pupil) == 0);
        QVERIFY(::chmod(QFile::encodeName(rootOnly).constData(), 0700) == 0);
        ForkedChild x;
        if (x.inChild()) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(pupil, pupil, pupil) != 0 ||
                ::setresuid(pupil, pupil, pupil) != 0 || ::chdir(QFile::encodeName(home).constData()) != 0)
                ::_exit(2);
            x.bindToParent();
            (void)!::symlink(QFile::encodeName(rootOnly).constData(), "backup.link");
            for (;;) {
                ::rename("backup", "backup.dir");
                ::rename("backup.link", "backup");
                ::rename("backup", "backup.link");
                ::rename("backup.dir", "backup");
            }
        }
        QVERIFY(x.started());
        m_pane.destination = kit::FolderItem(backup);
        // Runs until kActs archives were put in place while he raced (the moment a swap could have led them
        // elsewhere), or the budget is spent: most runs stop at the first swap they meet.
        constexpr int kActs = 20;
        const QDeadlineTimer budget(std::chrono::seconds(15));
        int acts = 0;
        int runs = 0;
        for (; acts < kActs && !budget.hasExpired(); ++runs) {
            m_pane.log.clear();
            acts += m_pane.run(names, names, 0, 1, runs % 2 ? 2 : 0).archived;
        }
        x.stop();
        qInfo("%d runs, %d archives put in place while the pupil raced", runs, acts);
        QCOMPARE(namesIn(rootOnly), QStringList());
        for (const QString& place : {backup, backup + QStringLiteral(".dir")}) {
            for (const QString& name : namesIn(place)) {
                QVERIFY2(!name.endsWith(QLatin1String(".part")), qPrintable(name));
                QCOMPARE(readZip(place + QLatin1Char('/') + name).error, QString());
            }
        }
    }

    // The destination is "backup" in the pupil x's home. Once the run has started (at the first archive's making, at
    // its first write, or just before an archive is put in place), x renames backup aside and puts a link to a
    // root-only folder in its place: on the main thread and on a pool. Root writes nothing into the root-only folder
    // (its file of an archive's name stays as it was), the run stops with a line that says why, and no temporary
    // archive is left anywhere; the archives put in place before the swap are whole, in the folder x moved aside.
    void aDestinationSwappedMidRunWritesNothingElsewhere_data()
    {
        QTest::addColumn<int>("threads");
        QTest::addColumn<QString>("step"); // the step of the run at which x swaps the folder
        for (const int threads : {0, 2}) {
            for (const char* step : {"create", "write", "rename"})
                QTest::newRow(qPrintable(QStringLiteral("%1, at %2").arg(threads ? "pool" : "main thread", step)))
                    << threads << QString::fromLatin1(step);
        }
    }
    void aDestinationSwappedMidRunWritesNothingElsewhere()
    {
        QFETCH(int, threads);
        QFETCH(QString, step);
        if (::geteuid() != 0)
            QSKIP("a pupil of another account needs root");
        constexpr uid_t pupil = 54321;
        const QStringList names = makeUsers(6);
        QVERIFY(::chmod(QFile::encodeName(m_temp->path()).constData(), 0755) == 0);
        const QString home = folder(QStringLiteral("home/x"));
        const QString backup = home + QStringLiteral("/backup");
        const QString rootOnly = folder(QStringLiteral("rootonly"));
        QVERIFY(QDir().mkpath(backup));
        QVERIFY(QDir().mkpath(rootOnly));
        for (const QString& mine : {home, backup})
            QVERIFY(::chown(QFile::encodeName(mine).constData(), pupil, pupil) == 0);
        QVERIFY(::chmod(QFile::encodeName(rootOnly).constData(), 0700) == 0);
        writeFile(rootOnly + QStringLiteral("/user01.zip"), "root's own\n");
        QVERIFY(::chmod(QFile::encodeName(rootOnly + QStringLiteral("/user01.zip")).constData(), 0600) == 0);

        // x, waiting for the word to swap, and saying when done.
        int go[2];
        int done[2];
        QVERIFY(::pipe(go) == 0 && ::pipe(done) == 0);
        ForkedChild x;
        if (x.inChild()) {
            if (::setgroups(0, nullptr) != 0 || ::setresgid(pupil, pupil, pupil) != 0 ||
                ::setresuid(pupil, pupil, pupil) != 0)
                ::_exit(2);
            x.bindToParent();
            char word;
            if (::read(go[0], &word, 1) != 1)
                ::_exit(3);
            const QByteArray at = QFile::encodeName(backup);
            if (::rename(at.constData(), (at + ".real").constData()) != 0 ||
                ::symlink(QFile::encodeName(rootOnly).constData(), at.constData()) != 0)
                ::_exit(4);
            (void)!::write(done[1], "d", 1);
            ::_exit(0);
        }
        QVERIFY(x.started());
        ::close(go[0]);
        ::close(done[1]);
        std::atomic<bool> swapped{false};
        const int goFd = go[1];
        const int doneFd = done[0];
        archivertool::setFaultInjector([&swapped, step, goFd, doneFd](const QString& at, const QString&) {
            if (at == step && !swapped.exchange(true)) {
                char word = 'd';
                (void)!::write(goFd, "g", 1);
                (void)!::read(doneFd, &word, 1);
            }
            return false;
        });
        m_pane.destination = kit::FolderItem(backup);
        const ZipModule::RunResult result = m_pane.run(names, names, 0, 9, threads);
        archivertool::setFaultInjector({});
        ::close(goFd);
        ::close(doneFd);
        QCOMPARE(x.wait(), 0);

        QVERIFY(swapped);
        QCOMPARE(namesIn(rootOnly), QStringList{"user01.zip"});
        QCOMPARE(readFile(rootOnly + QStringLiteral("/user01.zip")), QByteArray("root's own\n"));
        const QString moved = backup + QStringLiteral(".real");
        for (const QString& name : namesIn(moved)) {
            QVERIFY2(!name.endsWith(QLatin1String(".part")), qPrintable(name));
            QCOMPARE(readZip(moved + QLatin1Char('/') + name).error, QString());
        }
        QVERIFY(result.stopped);
        QVERIFY2(m_pane.log.contains(QStringLiteral("   Stopped: the destination folder %1 was replaced while the run "
                                                    "worked. No archive was written anywhere else")
                                         .arg(backup)),
                 qPrintable(m_pane.log));
        QCOMPARE(m_pane.lines().last(), QStringLiteral("Stopped, incomplete."));
        QCOMPARE(m_pane.ended, 1);
    }
};

QTEST_GUILESS_MAIN(TestArchivePool)
#include "tst_archivepool.moc"
