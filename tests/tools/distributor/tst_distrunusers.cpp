#include "tools/distributor/DistributionObj.h"

#include "kit/Places.h"

#include "DistRunSupport.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

// A distribution run's effects in the users' folders as root, with real owners: the owners the helper gives
// with no chown started, the users' links it never follows out of their folders, and a copy that does not fit
// on their disk, which replaces no user's file.
class TestDistRunUsers : public QObject, private DistRunFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }

    void cleanup() { tearDown(); }

    // The owner step is chown -R -h -- FOLDER ITEM, carried out by the helper with no chown started: a folder named
    // by a number gives that user id, and a name no user has fails that folder in chown's words, the copy placed
    // and left the copy's owner's, and the run ends "Failed"; the other folders get their owners all the same.
    void ownersGivenWithoutChown_data()
    {
        QTest::addColumn<QString>("folder"); // one more user's folder
        QTest::addColumn<QString>("owner");  // its copy's owner and group afterwards
        QTest::addColumn<QString>("said");   // what the log says of it; empty: nothing
        QTest::newRow("accounts only") << QString() << QString() << QString();
        QTest::newRow("a number") << "54322" << "54322:0" << QString();
        QTest::newRow("no such user") << "Carol Smith" << "0:0" << "chown: invalid user: 'Carol Smith'";
        QTest::newRow("no such group") << "bin:staff-nowhere" << "0:0"
                                       << "chown: invalid group: 'bin:staff-nowhere'";
    }
    void ownersGivenWithoutChown()
    {
        QFETCH(QString, folder);
        QFETCH(QString, owner);
        QFETCH(QString, said);
        if (::geteuid() != 0)
            QSKIP("giving items to users needs root");
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(m_home + "/" + folder + "/Documents"));
        DistributionObj j = job();
        j.SetOwner = true;
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        for (const char* user : {"bin", "daemon", "nobody"})
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt"),
                     QStringLiteral("%1:0").arg(uidOf(user)));
        if (!folder.isEmpty())
            QCOMPARE(ownerOf(m_home + "/" + folder + "/Documents/Welcome.txt"), owner);
        if (said.isEmpty()) {
            QVERIFY2(j.Log.endsWith(QLatin1String("/Documents/\n\rComplete")), qPrintable(j.Log));
        } else {
            QVERIFY2(j.Log.contains(m_home + "/" + folder + "/Documents/\n" + said + "\n"), qPrintable(j.Log));
            QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 1 of 4 folders\n\rFailed: not every folder "
                                                  "was served whole.")),
                     qPrintable(j.Log));
        }
        // No chown was started, however many folders.
        QVERIFY2(!QFile::exists(m_chownRecord), qPrintable(readText(m_chownRecord)));
    }

    // A user's link never leads root out of the user's folder: not a linked sub-path, not a linked item, not a
    // link inside an existing item copied onto. The other users get the item and its owner.
    void linksInUsersFoldersNotFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("giving items to users needs root");
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside + "/kept"));
        QVERIFY(writeFile(outside + "/target.txt", "keep me\n"));
        QVERIFY(QDir(m_home + "/daemon/Documents").removeRecursively());
        QVERIFY(QFile::link(outside, m_home + "/daemon/Documents"));
        QVERIFY(QFile::link(outside + "/kept", m_home + "/bin/Documents/Kit"));
        QVERIFY(QDir().mkpath(m_home + "/nobody/Documents/Kit"));
        QVERIFY(QFile::link(outside + "/target.txt", m_home + "/nobody/Documents/Kit/readme.txt"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/Kit"))));
        QVERIFY(writeFile(path(QStringLiteral("src/Kit/readme.txt")), "new\n"));
        QVERIFY(QDir().mkpath(m_home + "/sys/Documents"));
        const QStringList outsideOwners{ownerOf(outside), ownerOf(outside + "/kept"), ownerOf(outside + "/target.txt")};

        DistributionObj j = job();
        j.sourceFolder = kit::FolderItem(path(QStringLiteral("src/Kit")));
        j.SetOwner = true;
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        // Two folders are not served whole, so the run does not end "Complete".
        QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 2 of 4 folders\n\rFailed: not every folder was "
                                              "served whole.")),
                 qPrintable(j.Log));
        // daemon's linked sub-path is skipped; bin's linked item is not a folder the copy can merge into; in
        // nobody's item the planted link is replaced by the copy's file, not written through.
        QCOMPARE(j.Log.count(QLatin1String("Skipped: a symbolic link in the path")), 1);
        QVERIFY2(j.Log.contains(m_home + "/bin/Documents/Kit: cannot overwrite non-directory with directory"),
                 qPrintable(j.Log));
        QCOMPARE(readText(outside + "/target.txt"), QStringLiteral("keep me\n"));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"kept", "target.txt"}));
        QVERIFY(QDir(outside + "/kept").isEmpty());
        QVERIFY(!QFileInfo(m_home + "/nobody/Documents/Kit/readme.txt").isSymLink());
        QCOMPARE(readText(m_home + "/nobody/Documents/Kit/readme.txt"), QStringLiteral("new\n"));
        QCOMPARE(readText(m_home + "/sys/Documents/Kit/readme.txt"), QStringLiteral("new\n"));
        // The copies placed are their users'; bin's link, and whatever the links lead to, keep their owners.
        for (const char* user : {"nobody", "sys"}) {
            const QString owner = QStringLiteral("%1:0").arg(uidOf(user));
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Kit"), owner);
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Kit/readme.txt"), owner);
        }
        QCOMPARE(ownerOf(m_home + "/bin/Documents/Kit"), QStringLiteral("0:0"));
        QCOMPARE((QStringList{ownerOf(outside), ownerOf(outside + "/kept"), ownerOf(outside + "/target.txt")}),
                 outsideOwners);
        QVERIFY2(!QFile::exists(m_chownRecord), qPrintable(readText(m_chownRecord)));
    }

    // The item does not fit on the users' disk: no user's file is replaced by root's half-written copy, each keeps
    // its data, owner and mode, and the run ends with its failure, never "Complete".
    void aCopyThatFailsFailsTheRun()
    {
        FullDisk disk("2m");
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        m_home = disk.filePath(QStringLiteral("home"));
        for (const char* user : {"bin", "daemon"}) {
            const QString documents = m_home + "/" + QLatin1String(user) + "/Documents";
            QVERIFY(QDir().mkpath(documents));
            QVERIFY(writeFile(documents + "/Welcome.txt", "nineteen bytes ok!\n"));
            QVERIFY(::chmod(QFile::encodeName(documents + "/Welcome.txt").constData(), 0644) == 0);
        }
        QVERIFY(writeFile(m_source, QByteArray(3 * 1024 * 1024, 'w')));
        DistributionObj j = job();
        j.SetOwner = true;
        PaneProbe pane;
        pane.shownJob = &j;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 2 of 2 folders\n\rFailed: not every folder was "
                                              "served whole.")),
                 qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("Complete")));
        QCOMPARE(pane.logArea, j.Log);
        for (const char* user : {"bin", "daemon"}) {
            const QString file = m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt";
            QCOMPARE(readText(file), QStringLiteral("nineteen bytes ok!\n"));
            struct stat st = {};
            QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0644));
            // Nothing was given away that was not placed.
            QCOMPARE(st.st_uid, uid_t(0));
            QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"Welcome.txt"});
        }
        QVERIFY(!QFile::exists(m_chownRecord));
        QCOMPARE(j.state, 4);
    }
};

QTEST_GUILESS_MAIN(TestDistRunUsers)
#include "tst_distrunusers.moc"
