#include "ZipRunFixture.h"
#include "support/ForkedChild.h"

#include <QScopeGuard>

#include <signal.h>
#include <sys/wait.h>

using namespace ArchiverTest;

// What a failure or a Stop of the archiving run leaves: a failing step, a file changed while it is read, a label
// that cannot be set, a Stop, the leftovers of a killed run, and missing folders.
class TestZipFailures : public QObject, private ZipRunFixture
{
    Q_OBJECT

private slots:
    void initTestCase() { pinZone(); }
    void init() { setUp(); }
    void cleanup() { tearDown(); }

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
};

QTEST_GUILESS_MAIN(TestZipFailures)
#include "tst_zipfailures.moc"
