#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "StagingFolders.h"
#include "support/FullDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The Distributor's job through the helper's staging: cp started once for the run (or in each folder where its options
// need it), a copy that cannot be finished placed nowhere, an item that stays fares as cp leaves it, the copy given to
// the folder's user, options and items that would reach beyond the folder refused before any folder, and the path
// line naming the folder the helper works in.
class TestStagingJobs : public StagingFolders
{
    Q_OBJECT

private slots:

    // However many folders, cp is started once for the whole run: each folder's copy is made by the helper itself.
    // Only where the copy must share the source's own data (-l, --reflink) does cp copy in each folder.
    void cpIsStartedOnceForEveryFolder_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("starts"); // of cp, for 40 folders
        QTest::newRow("-a") << "-a" << 1;
        QTest::newRow("-R") << "-R" << 1;
        QTest::newRow("-Rs") << "-Rs" << 1;
        QTest::newRow("-Rl, in each folder") << "-Rl" << 40;
        QTest::newRow("-a --reflink=always, in each folder") << "-a --reflink=always" << 40;
        QTest::newRow("-a --reflink=auto") << "-a --reflink=auto" << 1;
    }
    void cpIsStartedOnceForEveryFolder()
    {
        QFETCH(QString, options);
        QFETCH(int, starts);
        const QString cp = installStandIn(path(QString()), QStringLiteral("cp-counted"));
        const QString record = path(QStringLiteral("cp.txt"));
        qputenv("KAV_CP_RECORD", QFile::encodeName(record));
        QStringList folders;
        for (int k = 0; k < 40; ++k) {
            folders << QString::number(Pupil + k);
            makePupil(path("helper/" + folders.last() + "/Documents"), false);
        }
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),
                         cp};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << QStringLiteral("--cp-option") << option;
        const kit::ShellResult run = kit::runProgram(helper(), args << QStringLiteral("--") << folders);
        qunsetenv("KAV_CP_RECORD");
        // On a file system that cannot share blocks, --reflink=always fails in every folder, as cp does.
        const bool reflinkRefused = options.contains(QLatin1String("=always")) && run.exitCode != 0;
        QVERIFY2(run.exitCode == 0 || reflinkRefused, qPrintable(run.output));
        QCOMPARE(readText(record).count(QLatin1Char('\n')), starts);
        for (const QString& folder : folders) {
            const QString copy = path("helper/" + folder + "/Documents/Kit/Welcome.txt");
            QCOMPARE(readText(copy), reflinkRefused ? QString() : QStringLiteral("new text\n"));
        }
    }

    // An item cp cannot copy (gone since the job was made): nothing is changed in any folder, the pupils' items
    // stay, also in "delete then copy", and every folder says so.
    void anItemCpCannotCopyChangesNoFolder()
    {
        const QStringList pupils{QString::number(Pupil), QString::number(Pupil + 1)};
        for (const QString& pupil : pupils)
            makePupil(path("helper/" + pupil + "/Documents"), true);
        const QStringList before = snapshot(path(QStringLiteral("helper")));
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--remove"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Gone")),
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp"),
                         QStringLiteral("--cp-option"),
                         QStringLiteral("-a"),
                         QStringLiteral("--")};
        const kit::ShellResult run = kit::runProgram(helper(), args << pupils);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(snapshot(path(QStringLiteral("helper"))), before);
        QVERIFY2(run.output.startsWith(QLatin1String("/bin/cp: cannot stat")), qPrintable(run.output));
        for (const QString& pupil : pupils)
            QVERIFY2(run.output.contains(path("helper/" + pupil +
                                              "/Documents/Gone: not copied: the copy did not finish, "
                                              "nothing was changed\n")),
                     qPrintable(run.output));
        QVERIFY2(run.output.endsWith(QLatin1String("pp2\nNot served whole: 2 of 2 folders\n")), qPrintable(run.output));
    }

    // A copy that cp cannot finish (the pupil's disk fills) is placed nowhere: the pupil's item stays byte for byte,
    // with its owner and mode, no staging is left, and the helper says so and fails.
    void aCopyThatFailsLeavesTheItemAsItWas_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("folderItem"); // the item is a folder holding the big file, merged into the pupil's
        QTest::newRow("a file, -a") << "-a" << false;
        QTest::newRow("a file, -R") << "-R" << false;
        QTest::newRow("a file, -a --remove-destination") << "-a --remove-destination" << false;
        QTest::newRow("a file, -ab") << "-ab" << false;
        QTest::newRow("a folder merged into the pupil's, -a") << "-a" << true;
        // Delete then copy: the item goes only once its copy is whole.
        QTest::newRow("a file, delete then copy") << "--remove -a" << false;
        QTest::newRow("a folder, delete then copy") << "--remove -a" << true;
    }
    void aCopyThatFailsLeavesTheItemAsItWas()
    {
        QFETCH(QString, options);
        QFETCH(bool, folderItem);
        FullDisk disk("2m");
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const QString pupil = QString::number(Pupil);
        const QString documents = disk.filePath(pupil + "/Documents");
        QVERIFY(QDir().mkpath(documents));
        own(disk.filePath(pupil), Pupil, 0755);
        own(documents, Pupil, 0755);
        const QString item = folderItem ? QStringLiteral("Big") : QStringLiteral("big.bin");
        const QString source = path("src/" + item);
        const QString bigFile = folderItem ? source + "/big.bin" : source;
        QVERIFY(QDir().mkpath(QFileInfo(bigFile).path()));
        QVERIFY(writeFile(bigFile, QByteArray(3 * 1024 * 1024, 'b')));
        if (folderItem) {
            QVERIFY(QDir().mkpath(documents + "/Big"));
            QVERIFY(writeFile(documents + "/Big/mine.txt", "the pupil's own\n"));
            own(documents + "/Big/mine.txt", Pupil, 0640);
            own(documents + "/Big", Pupil, 0750);
        } else {
            QVERIFY(writeFile(documents + "/big.bin", "nineteen bytes ok!\n"));
            own(documents + "/big.bin", Pupil, 0644);
        }
        const QStringList before = snapshot(documents);

        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         disk.path(),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         item,
                         QStringLiteral("--copy"),
                         source,
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp")};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << (option == QLatin1String("--remove") ? QStringList{option} : QStringList{"--cp-option", option});
        args << QStringLiteral("--chown") << QStringLiteral("/bin/chown") << QStringLiteral("--") << pupil;
        const kit::ShellResult run = kit::runProgram(helper(), args);
        QCOMPARE(snapshot(documents), before);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(documents + "/" + item +
                                     ": not copied: the copy did not finish, nothing was changed\n"),
                 qPrintable(run.output));
        QVERIFY2(run.output.endsWith(QLatin1String("pp1\nNot served whole: 1 of 1 folders\n")), qPrintable(run.output));
    }

    // -n, -i (which nobody answers) and -u where the pupil's item is not older leave a folder named like the copied
    // file as cp leaves it: quietly, and the helper succeeds where cp does; the same for a file where -l or -s would
    // make a link. Each case against cp itself on a twin folder.
    void anItemThatStaysIsPassedOverAsCpDoes_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("folder"); // the pupil has a folder of the file's name, else a file
        QTest::addColumn<bool>("newer");  // the pupil's item is newer than the source
        QTest::newRow("folder, -n") << "-n" << true << false;
        QTest::newRow("folder, -an") << "-an" << true << false;
        QTest::newRow("folder, -i") << "-i" << true << false;
        QTest::newRow("folder, -a -i") << "-a -i" << true << false;
        QTest::newRow("folder, -u, newer") << "-u" << true << true;
        QTest::newRow("folder, -au, newer") << "-au" << true << true;
        QTest::newRow("folder, -u, older: cannot overwrite") << "-u" << true << false;
        QTest::newRow("folder, -a: cannot overwrite") << "-a" << true << false;
        QTest::newRow("folder, -nf") << "-nf" << true << false;
        QTest::newRow("folder, -ln") << "-ln" << true << false;
        QTest::newRow("file, -ln") << "-ln" << false << false;
        QTest::newRow("file, -sn") << "-sn" << false << false;
        QTest::newRow("file, -l: file exists") << "-l" << false << false;
    }
    void anItemThatStaysIsPassedOverAsCpDoes()
    {
        QFETCH(QString, options);
        QFETCH(bool, folder);
        QFETCH(bool, newer);
        const QString source = path(QStringLiteral("src/Welcome.txt"));
        QVERIFY(writeFile(source, "new text\n"));
        own(source, Teacher, 0644);
        oldTime(source);
        const QString pupil = QString::number(Pupil);
        const QString theirs = path("cp/" + pupil + "/Documents");
        const QString ours = path("helper/" + pupil + "/Documents");
        for (const QString& documents : {theirs, ours}) {
            makePupil(documents, false);
            const QString item = documents + "/Welcome.txt";
            if (folder) {
                QVERIFY(QDir().mkpath(item));
                QVERIFY(writeFile(item + "/mine.txt", "mine\n"));
                own(item + "/mine.txt", Pupil, 0600);
                own(item, Pupil, 0755);
            } else {
                QVERIFY(writeFile(item, "mine\n"));
                own(item, Pupil, 0600);
            }
            // 2030 or 2010 against the source's 2020.
            const struct timespec times[2] = {{newer ? 1893456000 : 1262304000, 0},
                                              {newer ? 1893456000 : 1262304000, 0}};
            QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(item).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
        const kit::ShellResult cp =
            kit::runProgram(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), "cd " + kit::shellQuote(theirs) + " && /bin/cp " + options + " -- " +
                                                       kit::shellQuote(source) + " . </dev/null"});
        QStringList args{QStringLiteral("distribute"),  QStringLiteral("--parent"),    path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),       QStringLiteral("/Documents/"), QStringLiteral("--item"),
                         QStringLiteral("Welcome.txt"), QStringLiteral("--copy"),      source,
                         QStringLiteral("--cp"),        QStringLiteral("/bin/cp")};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << QStringLiteral("--cp-option") << option;
        args << QStringLiteral("--") << pupil;
        const kit::ShellResult helped = kit::runProgram(helper(), args);
        QCOMPARE(snapshot(ours), snapshot(theirs));
        QCOMPARE(helped.exitCode == 0, cp.exitCode == 0);
        QCOMPARE(helped.output.contains(QLatin1String("cannot overwrite directory")),
                 cp.output.contains(QLatin1String("cannot overwrite directory")));
    }

    // "Set owner" gives the copy to the folder's user whatever the options keep.
    void setOwnerGivesTheCopyToTheFoldersUser_data()
    {
        QTest::addColumn<QString>("options");
        for (const char* options : {"-R", "-a", "-Rp"})
            QTest::newRow(options) << QString::fromLatin1(options);
    }
    void setOwnerGivesTheCopyToTheFoldersUser()
    {
        QFETCH(QString, options);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const kit::ShellResult run =
            distribute(options.split(QLatin1Char(' ')), {QStringLiteral("--chown"), QStringLiteral("/bin/chown")});
        QCOMPARE(run.exitCode, 0);
        for (const char* entry : {"/Kit", "/Kit/Welcome.txt", "/Kit/sub/x", "/Kit/mine.txt"})
            QCOMPARE(QFileInfo(documents + QLatin1String(entry)).ownerId(), Pupil);
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
    }

    // An option that would follow a pupil's link to a folder refuses the whole job before any folder.
    void aLinkFollowingOptionRefusesTheJob()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        const kit::ShellResult run = distribute({QStringLiteral("-R"), QStringLiteral("--keep-directory-symlink")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.output.startsWith(QLatin1String("Refused: the copy option --keep-directory-symlink")),
                 qPrintable(run.output));
        QCOMPARE(snapshot(documents), before);
    }

    // An item that is no entry of the folder ("." and ".." name the folder itself and the one above, an empty name
    // names nothing, a name with "/" reaches below or above) refuses the whole job before any folder is touched, in
    // whatever mode: in rm -R's own words where rm -R refuses it (against rm itself in a twin folder), else in a
    // line of the helper's. Nothing anywhere in the parent folder changes.
    void anItemThatIsNoEntryIsRefused_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<bool>("asRm"); // rm -R refuses it too, in the words the helper must say
        const QStringList removal{QStringLiteral("--remove")};
        const QStringList copy{QStringLiteral("--copy"),      QString(),
                               QStringLiteral("--cp"),        QStringLiteral("/bin/cp"),
                               QStringLiteral("--cp-option"), QStringLiteral("-a")};
        const QStringList owner{QStringLiteral("--chown"), QStringLiteral("/bin/chown")};
        for (const char* item : {".", "..", "", "sub/..", "sub/."}) {
            QTest::newRow(qPrintable(QStringLiteral("delete from, \"%1\"").arg(item))) << item << removal << true;
            QTest::newRow(qPrintable(QStringLiteral("delete then copy, \"%1\"").arg(item)))
                << item << removal + copy + owner << true;
            QTest::newRow(qPrintable(QStringLiteral("copy with owner, \"%1\"").arg(item)))
                << item << copy + owner << true;
        }
        QTest::newRow("delete from, ../Documents") << "../Documents" << removal << false;
        QTest::newRow("delete from, ../../54322") << "../../54322" << removal << false;
        QTest::newRow("delete from, Kit/sub") << "Kit/sub" << removal << false;
        QTest::newRow("copy with owner, ..") << ".." << copy + owner << true;
    }
    void anItemThatIsNoEntryIsRefused()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, mode);
        QFETCH(bool, asRm);
        const QString pupil = QString::number(Pupil);
        const QString documents = path("helper/" + pupil + "/Documents");
        makePupil(documents, true);
        QVERIFY(QDir().mkpath(documents + "/sub/keep"));
        QVERIFY(writeFile(documents + "/sub/keep/kept.txt", "kept\n"));
        makePupil(path("helper/54322/Documents"), true);
        const QStringList before = snapshot(path("helper"));
        mode.replaceInStrings(QRegularExpression(QStringLiteral("^$")), path(QStringLiteral("src/Kit")));
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         item};
        args << mode << QStringLiteral("--") << pupil << QStringLiteral("54322");
        const kit::ShellResult run = kit::runProgram(helper(), args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(snapshot(path("helper")), before);
        if (asRm) {
            const QString twin = path(QStringLiteral("twin"));
            QVERIFY(QDir().mkpath(twin + "/sub"));
            const kit::ShellResult rm = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), "cd " + kit::shellQuote(twin) + " && rm -R -- " + kit::shellQuote(item)});
            QCOMPARE(rm.exitCode, 1);
            QCOMPARE(run.output, rm.output);
        } else {
            QCOMPARE(run.output, "Refused: the item '" + item + "' is no name of an entry in the folder\n");
        }
    }

    // A sub-path typed without its leading "/" is below the folder, and the path line says so.
    void thePathLineNamesTheFolderWorkedIn()
    {
        const QString pupil = QString::number(Pupil);
        makePupil(path("helper/" + pupil + "/Documents"), false);
        const kit::ShellResult run = distribute({QStringLiteral("-R")}, {}, QStringLiteral("Documents"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output.section(QLatin1Char('\n'), 0, 0), path("helper/" + pupil + "/Documents"));
        QVERIFY(QFileInfo::exists(path("helper/" + pupil + "/Documents/Kit/Welcome.txt")));
    }};

QTEST_GUILESS_MAIN(TestStagingJobs)
#include "tst_stagingjobs.moc"
