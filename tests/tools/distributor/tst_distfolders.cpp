#include "tools/distributor/DistFolders.h"
#include "tools/distributor/DistScript.h"
#include "tools/distributor/DistributionObj.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "kit/FileName.h"
#include "kit/Places.h"
#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace distributortool;

// A parent folder of users' folders as a server holds it: plain folders, a hidden one, one whose name differs
// from an account only in case, a file, links to folders inside and outside, a dangling link and a link to a file.
// The account table: alice, bob and Dave (short names alice, bob, "dave,dave2"), and carol in the scratch row.
class TestDistFolders : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir m_dir;
    QString m_home;

    static QStringList quoted(const QStringList& names)
    {
        QStringList list;
        for (const QString& name : names)
            list.append(quotedName(name));
        return list;
    }

    static void fillTable()
    {
        Module1::init();
        Module1::vchr9 = QStringLiteral("\t");
        Module1::vchr10 = QStringLiteral("\n");
        Module1::vchr13 = QStringLiteral("\r");
        Module1::legalsnchars = QStringLiteral("abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789-_.,");
        Module1::RedimReset();
        Module1::numofusers = 3;
        Module1::RedimImport(3);
        const QStringList users = {QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("bob"),
                                   QStringLiteral("Dave")};
        const QStringList shorts = {QStringLiteral("carol"), QStringLiteral("alice"), QStringLiteral("bob"),
                                    QStringLiteral("dave,dave2")};
        for (int row = 0; row <= 3; ++row) {
            UsersModule::iusername[row] = users.at(row);
            UsersModule::username[row] = users.at(row);
            UsersModule::ishortname[row] = shorts.at(row);
            UsersModule::ASIPShort[row] = shorts.at(row);
        }
    }

    // A folder that no account but root can change, nor any folder above it, to make a test's folders in; empty
    // when there is none.
    static QString rootOnlyBase()
    {
        for (const char* candidate : {"/run", "/srv", "/var/cache", "/root"}) {
            bool onlyRoot = true;
            for (QString folder = QLatin1String(candidate); onlyRoot;) {
                struct stat st = {};
                onlyRoot = ::lstat(QFile::encodeName(folder).constData(), &st) == 0 && S_ISDIR(st.st_mode) &&
                           st.st_uid == 0 && (st.st_mode & 022) == 0;
                if (folder == QLatin1String("/"))
                    break;
                folder = QFileInfo(folder).path();
            }
            if (onlyRoot)
                return QLatin1String(candidate);
        }
        return QString();
    }

private slots:
    void initTestCase()
    {
        m_home = m_dir.filePath(QStringLiteral("home"));
        for (const char* folder : {"alice", ".hidden", "Bob", "carol", "../outside/dave", "../empty"})
            QVERIFY(QDir().mkpath(m_home + "/" + QLatin1String(folder)));
        QVERIFY(writeFile(m_home + "/notes.txt", "not a folder\n"));
        QVERIFY(QFile::link(m_home + "/alice", m_home + "/linked"));
        QVERIFY(QFile::link(m_dir.filePath(QStringLiteral("outside/dave")), m_home + "/elsewhere"));
        QVERIFY(QFile::link(m_home + "/nowhere", m_home + "/dangling"));
        QVERIFY(QFile::link(m_home + "/notes.txt", m_home + "/filelink"));
    }

    void init()
    {
        fillTable();
    }

    void cleanup()
    {
        Module1::setTickSource(nullptr);
        Module1::setEventPump(nullptr);
    }

    // Folders only, in folder order, each once under its own entry name; a link to a folder is served nowhere but
    // named when the filter accepts its own name ("linked" beside the real alice it leads to, "elsewhere" to a folder
    // outside the parent; the dangling link and the link to a file are no folders); a name filter compares without
    // regard to case and lists the folder under its own name.
    void filters_data()
    {
        QTest::addColumn<int>("within");
        QTest::addColumn<QStringList>("folders");
        QTest::addColumn<QStringList>("links");
        QTest::newRow("all folders") << 0 << QStringList{".hidden", "Bob", "alice", "carol"}
                                     << QStringList{"elsewhere", "linked"};
        QTest::newRow("visible folders") << 1 << QStringList{"Bob", "alice", "carol"}
                                         << QStringList{"elsewhere", "linked"};
        QTest::newRow("short names") << 2 << QStringList{"Bob", "alice"} << QStringList{};
        QTest::newRow("user names") << 3 << QStringList{"Bob", "alice"} << QStringList{};
        QTest::newRow("no such filter") << 4 << QStringList{} << QStringList{};
    }

    void filters()
    {
        QFETCH(int, within);
        QFETCH(QStringList, folders);
        QFETCH(QStringList, links);
        QSet<QString> names;
        QVERIFY(tableNames(within, &names));
        const FolderChoice choice = chooseFolders(kit::FolderItem(m_home), within, QStringLiteral("/Documents/"), names);
        QCOMPARE(choice.l, quoted(folders));
        QStringList logFolders;
        for (const QString& folder : folders)
            logFolders.append(m_home + "/" + folder + "/Documents/\r");
        QCOMPARE(choice.LogFolder, logFolders);
        QStringList linkPaths;
        for (const QString& link : links)
            linkPaths.append(m_home + "/" + link);
        QCOMPARE(choice.skippedLinks, linkPaths);
    }

    // A link beside the real folder whose name its target bears ("zzlink" to /other/kvtB beside kvtB): the real
    // kvtB is served once, the other never, and the job's log names the link after its header.
    void aLinkIsNamedNotServed()
    {
        QTemporaryDir dir;
        const QString parent = dir.filePath(QStringLiteral("PARENT"));
        QVERIFY(QDir().mkpath(parent + "/kvtB/Desktop"));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("other/kvtB/Desktop"))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("other/kvtB")), parent + "/zzlink"));
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(m_home + "/notes.txt");
        job.destinationFolder = kit::FolderItem(parent);
        job.subfolder = QStringLiteral("/Desktop/");
        QVERIFY(job.BuildScript());
        QCOMPARE(job.l, quoted({"kvtB"}));
        QCOMPARE(job.LogFolder, QStringList{parent + "/kvtB/Desktop/\r"});
        QCOMPARE(job.Log, "Copying " + m_home + "/notes.txt\rto the following folders:\r\rSkipped: " + parent +
                              "/zzlink is a link, not a folder\r");
        QVERIFY2(job.shscript.contains("\nfolders=(\"kvtB\")\n"), qPrintable(job.shscript));
    }

    // A school keeps a class's folders on another disk behind root's links, in folders only root can change: the
    // link "7c" is served as its target, under its own name, by the list and by the helper that runs the script; root's
    // links to a folder listed already ("again" to alice, "second" to 7c's target) are named and served once; a link
    // another account owns there ("planted") stays skipped and named, and the helper refuses it when a script names
    // it all the same.
    void rootsOwnLinkIsServedAsItsTarget()
    {
        if (::geteuid() != 0)
            QSKIP("folders only root can change need root");
        const QString base = rootOnlyBase();
        if (base.isEmpty())
            QSKIP("no folder here that only root can change, from the root folder down");
        QTemporaryDir dir(base + QStringLiteral("/kav-links-XXXXXX"));
        QVERIFY(dir.isValid());
        const QString parent = dir.filePath(QStringLiteral("classes"));
        for (const char* folder : {"classes/alice/Documents", "disk2/7c/Documents", "disk2/pupils/Documents"})
            QVERIFY(QDir().mkpath(dir.filePath(QLatin1String(folder))));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("disk2/7c")), parent + "/7c"));
        QVERIFY(QFile::link(QStringLiteral("alice"), parent + "/again"));
        QVERIFY(QFile::link(dir.filePath(QStringLiteral("disk2/pupils")), parent + "/planted"));
        QCOMPARE(::lchown(QFile::encodeName(parent + "/planted").constData(), 54321, 54321), 0);
        QVERIFY(QFile::link(QStringLiteral("../disk2/7c"), parent + "/second"));
        const QString source = dir.filePath(QStringLiteral("Welcome.txt"));
        QVERIFY(writeFile(source, "welcome\n"));

        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(source);
        job.destinationFolder = kit::FolderItem(parent);
        job.subfolder = QStringLiteral("/Documents/");
        job.within = 0;
        QVERIFY(job.BuildScript());
        QCOMPARE(job.l, quoted({"7c", "alice"}));
        QCOMPARE(job.LogFolder,
                 (QStringList{dir.filePath(QStringLiteral("disk2/7c/Documents/\r")), parent + "/alice/Documents/\r"}));
        QCOMPARE(job.Log, "Copying " + source + "\rto the following folders:\r\rSkipped: " + parent +
                              "/planted is a link, not a folder\rSkipped: " + parent +
                              "/again leads to a folder served already\rSkipped: " + parent +
                              "/second leads to a folder served already\r");

        const kit::ShellResult run =
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), job.shscript});
        QVERIFY2(run.output.contains(QLatin1String("---Finished---")), qPrintable(run.output));
        QCOMPARE(readText(dir.filePath(QStringLiteral("disk2/7c/Documents/Welcome.txt"))), QStringLiteral("welcome\n"));
        QCOMPARE(readText(parent + "/alice/Documents/Welcome.txt"), QStringLiteral("welcome\n"));

        // The helper follows no link another account could have changed, whatever a script names.
        ScriptValues v;
        v.parentPath = parent;
        v.sourcePath = source;
        v.sourceName = QStringLiteral("Welcome.txt");
        v.subfolder = QStringLiteral("/Documents/");
        v.cpoptions = QStringLiteral("-a");
        v.folders = quoted({"planted"});
        const kit::ShellResult planted =
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), distributionScript(v)});
        QVERIFY2(planted.output.contains(QLatin1String("Skipped: a symbolic link in the path")),
                 qPrintable(planted.output));
        QVERIFY(!QFile::exists(dir.filePath(QStringLiteral("disk2/pupils/Documents/Welcome.txt"))));
        kit::places::clearOverrides();
    }

    // The scratch row holds whatever was last typed into the one-off password generator; it names nobody.
    void scratchRowNamesNobody()
    {
        QSet<QString> names;
        QVERIFY(tableNames(3, &names));
        QVERIFY(!names.contains(QStringLiteral("carol")));
        Module1::RedimReset();
        Module1::numofusers = 0;
        QVERIFY(tableNames(3, &names));
        QVERIFY(names.isEmpty());
        QVERIFY(chooseFolders(kit::FolderItem(m_home), 3, QStringLiteral("/"), names).l.isEmpty());
    }

    // Stop pressed while the names are formulated: no folder is chosen.
    void cancelledFormulation()
    {
        Module1::oiu = true; // formulate every row, so that the loop polls
        qint64 ticks = 0;
        Module1::setTickSource([&] { return ticks += 20; });
        Module1::setEventPump([] { Module1::cncld = true; });
        QSet<QString> names;
        QVERIFY(!tableNames(3, &names));

        DistributionObj job;
        job.sourceFolder = kit::FolderItem(m_home + "/notes.txt");
        job.destinationFolder = kit::FolderItem(m_home);
        job.within = 3;
        job.shscript = QStringLiteral("old script");
        Module1::cncld = false;
        QVERIFY(!job.BuildScript());
        QVERIFY(job.l.isEmpty());
        QCOMPARE(job.shscript, QStringLiteral("old script"));
    }

    void logHeaders_data()
    {
        QTest::addColumn<int>("copydelete");
        QTest::addColumn<QString>("log");
        QTest::newRow("copy to") << 0 << "Copying /src/a b.txt\rto the following folders:\r\r";
        QTest::newRow("delete then copy to") << 1 << "Deleting and copying /src/a b.txt\rto the following folders:\r\r";
        QTest::newRow("delete from") << 2 << "Deleting /src/a b.txt\rfrom the following folders:\r\r";
        QTest::newRow("no such mode keeps the log") << 3 << "earlier log";
    }

    // The header replaces the log; the folders appear in it only during the run.
    void logHeaders()
    {
        QFETCH(int, copydelete);
        QFETCH(QString, log);
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(QStringLiteral("/src/a b.txt"));
        job.destinationFolder = kit::FolderItem(m_home);
        job.copydelete = copydelete;
        job.Log = QStringLiteral("earlier log");
        QVERIFY(job.BuildScript());
        // The links the parent folder holds are named after the header.
        QCOMPARE(job.Log, log + "Skipped: " + m_home + "/elsewhere is a link, not a folder\rSkipped: " + m_home +
                              "/linked is a link, not a folder\r");
        QCOMPARE(job.l.size(), 3);
        QCOMPARE(job.LogFolder.size(), job.l.size());
    }

    // No destination: the log holds the header alone and the script built before stays.
    void emptyParent()
    {
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(m_home + "/notes.txt");
        job.destinationFolder = kit::FolderItem(m_dir.filePath(QStringLiteral("empty")));
        job.shscript = QStringLiteral("old script");
        job.l = {QStringLiteral("\"stale\"")};
        QVERIFY(job.BuildScript());
        QVERIFY(job.l.isEmpty());
        QVERIFY(job.LogFolder.isEmpty());
        QCOMPARE(job.shscript, QStringLiteral("old script"));
        QCOMPARE(job.Log, "Copying " + m_home + "/notes.txt\rto the following folders:\r\r");
    }

    // The script is built from the folders chosen, the job's own values in it.
    // A folder whose name is no valid text is listed by its bytes, never dropped: the script names it by those
    // bytes, the log shows them escaped, and it matches no account's name.
    void namesThatAreNotText()
    {
        QTemporaryDir dir;
        const QByteArray parent = kit::encodeFileName(dir.path());
        for (const char* name : {"caf\xe9", "caf\xc3\xa9",
                                 "n\x80"
                                 "bad"})
            QCOMPARE(::mkdir(parent + "/" + name, 0755), 0);
        const QString cafe = QStringLiteral("caf\u00e9");
        const QStringList all{"\"" + cafe + "\"", "\"caf\"$'\\xe9'\"\"", "\"n\"$'\\x80'\"bad\""};
        const FolderChoice every = chooseFolders(kit::FolderItem(dir.path()), 1, QStringLiteral("/Documents/"), {});
        QCOMPARE(every.l, all);
        QCOMPARE(every.LogFolder, (QStringList{dir.path() + "/" + cafe + "/Documents/\r",
                                               dir.path() + "/caf\\xE9/Documents/\r",
                                               dir.path() + "/n\\x80bad/Documents/\r"}));
        // The shell reads each quoted name back as the folder's own bytes.
        QProcess shell;
        shell.start(QStringLiteral("bash"), {QStringLiteral("-c"), "printf '%s/' " + every.l.join(' ')});
        QVERIFY(shell.waitForFinished());
        QCOMPARE(shell.readAllStandardOutput(), QByteArray("caf\xc3\xa9/caf\xe9/n\x80" "bad/"));

        UsersModule::iusername[1] = UsersModule::username[1] = QStringLiteral("CAF\u00c9");
        QSet<QString> names;
        QVERIFY(tableNames(3, &names));
        QCOMPARE(chooseFolders(kit::FolderItem(dir.path()), 3, QStringLiteral("/"), names).l, all.mid(0, 1));
    }

    void scriptFromTheJob()
    {
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(m_home + "/notes.txt");
        job.destinationFolder = kit::FolderItem(m_home);
        job.within = 2;
        job.SetOwner = true;
        QVERIFY(job.BuildScript());
        QVERIFY(job.shscript.contains("\nfolders=(\"Bob\" \"alice\")\n"));
        QVERIFY(job.shscript.contains(" distribute --parent \"" + m_home + "\" --sub \"/\" --item \"notes.txt\" --copy \"" + m_home + "/notes.txt\" --cp /bin/cp --chown "));
        QVERIFY(job.shscript.contains(" --cp-option -a --folders-from-input --\n"));
    }

    // A destination given as a link (here "Users", a link to srv/homes beside it) is its target: the run lists the
    // target's folders and the script works in the target, not in the folder that holds the link.
    void aLinkedDestinationIsItsTarget()
    {
        QTemporaryDir dir;
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("srv/homes/alice"))));
        QVERIFY(QDir().mkpath(dir.filePath(QStringLiteral("src"))));
        QVERIFY(QFile::link(QStringLiteral("srv/homes"), dir.filePath(QStringLiteral("Users"))));
        const QString homes = dir.filePath(QStringLiteral("srv/homes"));
        QCOMPARE(chosenDestination(kit::FolderItem(dir.filePath(QStringLiteral("Users")))), kit::FolderItem(homes));
        DistributionObj job;
        job.sourceFolder = kit::FolderItem(m_home + "/notes.txt");
        job.destinationFolder = kit::FolderItem(dir.filePath(QStringLiteral("Users")));
        job.within = 0;
        QVERIFY(job.BuildScript());
        QCOMPARE(job.l, quoted({"alice"}));
        QCOMPARE(job.LogFolder, QStringList{homes + "/alice/\r"});
        QVERIFY2(job.shscript.contains(" distribute --parent \"" + homes + "\" "), qPrintable(job.shscript));
    }

    // A sub-path typed without its leading "/" is below each folder, in the log as in the run.
    void aSubPathWithoutItsSlashIsBelowTheFolder()
    {
        QSet<QString> names;
        const FolderChoice choice = chooseFolders(kit::FolderItem(m_home), 1, QStringLiteral("Documents"), names);
        QCOMPARE(choice.LogFolder.value(1), m_home + "/alice/Documents\r");
    }
};

QTEST_GUILESS_MAIN(TestDistFolders)
#include "tst_distfolders.moc"
