#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "support/FullDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The helper's staged copies against cp itself: the same options copying the same item onto the same pupil's
// folder, once through the helper's staging and once by cp in that folder, leave the same files (kind, owner,
// group, mode, data, whether the time is the source's). An interrupted helper leaves no staging folder, a later
// one removes what a killed one left, and the path line names the folder the helper works in.
class TestStaging : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;
    static constexpr uid_t Teacher = 4321;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    static void own(const QString& entry, uid_t owner, mode_t mode)
    {
        QVERIFY(::lchown(QFile::encodeName(entry).constData(), owner, owner) == 0);
        QVERIFY(::chmod(QFile::encodeName(entry).constData(), mode) == 0);
    }
    static void oldTime(const QString& entry)
    {
        const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}}; // 2020-01-01
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }

    // The teacher's item: a folder with a file, a subfolder and a file in it, all of 2020.
    void makeSource()
    {
        const QString kit = path(QStringLiteral("src/Kit"));
        QVERIFY(QDir().mkpath(kit + "/sub"));
        QVERIFY(writeFile(kit + "/Welcome.txt", "new text\n"));
        QVERIFY(writeFile(kit + "/sub/x", "x\n"));
        own(kit + "/Welcome.txt", Teacher, 0640);
        own(kit + "/sub/x", Teacher, 0600);
        own(kit + "/sub", Teacher, 0750);
        own(kit, Teacher, 0755);
        for (const char* entry : {"/Welcome.txt", "/sub/x", "/sub", ""})
            oldTime(kit + QLatin1String(entry));
    }

    // A pupil's Documents folder that already holds the item, as the pupil keeps it: their own, other modes.
    void makePupil(const QString& documents, bool existing)
    {
        QVERIFY(QDir().mkpath(documents));
        own(documents, Pupil, 0755);
        own(QFileInfo(documents).path(), Pupil, 0755);
        if (!existing)
            return;
        QVERIFY(QDir().mkpath(documents + "/Kit/sub"));
        QVERIFY(writeFile(documents + "/Kit/Welcome.txt", "the pupil's own\n"));
        QVERIFY(writeFile(documents + "/Kit/mine.txt", "mine\n"));
        own(documents + "/Kit/Welcome.txt", Pupil, 0664);
        own(documents + "/Kit/mine.txt", Pupil, 0600);
        own(documents + "/Kit/sub", Pupil, 0775);
        own(documents + "/Kit", Pupil, 0777);
    }

    // Every entry below folder: kind, owner, group, mode, whether its time is 2020's, and a file's data.
    static QStringList snapshot(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            const QString kind = S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file";
            entries.append(QStringLiteral("%1 %2 %3:%4 %5 %6 %7")
                               .arg(entry.mid(folder.size()), kind)
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                               .arg(st.st_mtim.tv_sec == 1577836800 ? "of 2020" : "new")
                               .arg(S_ISREG(st.st_mode) ? readText(entry).trimmed() : QString()));
        }
        entries.sort();
        return entries;
    }

    // The helper's distribution of the teacher's item into the pupil's Documents, with the copy options given.
    kit::ShellResult distribute(const QStringList& options, const QStringList& more = {},
                                const QString& sub = QStringLiteral("/Documents/"))
    {
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         sub,
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp")};
        for (const QString& option : options)
            args << QStringLiteral("--cp-option") << option;
        args << more << QStringLiteral("--") << QString::number(Pupil);
        return kit::runProgram(helper(), args);
    }

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("pupils' folders of other owners need root");
        m_dir = std::make_unique<QTemporaryDir>();
        makeSource();
    }
    void cleanup() { m_dir.reset(); }

    // Each option whose meaning the staging changes, onto a pupil's folder that holds the item already and onto
    // one that does not.
    void theStagedCopyIsCpsCopy_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("existing");
        for (const char* options : {"-R",
                                    "-a",
                                    "-Rp",
                                    "-R --preserve=mode",
                                    "-R --preserve=ownership",
                                    "-R --preserve=timestamps",
                                    "-a --no-preserve=mode",
                                    "-a --no-preserve=ownership,timestamps",
                                    "-R --preserve",
                                    "-dR",
                                    "-R --attributes-only",
                                    "-a --attributes-only",
                                    "-Rn",
                                    "-R --no-clobber",
                                    "-Ru",
                                    "-au",
                                    "-Rb",
                                    "-R --backup=numbered",
                                    "-aS .old",
                                    "-Rf",
                                    "-R --remove-destination",
                                    "-a --remove-destination",
                                    "-Rl",
                                    "-Rlf",
                                    "-Rs",
                                    "-R --symbolic-link --force",
                                    "-R --parents",
                                    "-Rx",
                                    "-R --sparse=always",
                                    "-R --reflink=auto",
                                    "-R --copy-contents",
                                    "-RL",
                                    "-RH",
                                    "-RP",
                                    "-R --strip-trailing-slashes"}) {
            for (const bool existing : {true, false})
                QTest::newRow(qPrintable(QString::fromLatin1(options) + (existing ? ", onto the pupil's copy" : "")))
                    << QString::fromLatin1(options) << existing;
        }
    }
    void theStagedCopyIsCpsCopy()
    {
        QFETCH(QString, options);
        QFETCH(bool, existing);
        const QString pupil = QString::number(Pupil);
        const QString theirs = path("cp/" + pupil + "/Documents");
        const QString ours = path("helper/" + pupil + "/Documents");
        makePupil(theirs, existing);
        makePupil(ours, existing);
        const QStringList words = options.split(QLatin1Char(' '));
        const kit::ShellResult cp = kit::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), "cd " + kit::shellQuote(theirs) + " && /bin/cp " + options + " -- " +
                                       kit::shellQuote(path(QStringLiteral("src/Kit"))) + " . </dev/null"});
        const kit::ShellResult helped = distribute(words);
        QCOMPARE(snapshot(ours), snapshot(theirs));
        QCOMPARE(helped.exitCode == 0, cp.exitCode == 0);
        QVERIFY2(!helped.output.contains(QLatin1String(".kav-copy-")), qPrintable(helped.output));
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

    // Interrupted while its copy is staged (held at the moment between the copy and its placing), the helper removes
    // its staging folder and ends by the signal: the pupil's folder is as it was.
    void anInterruptedHelperRemovesItsStaging_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void anInterruptedHelperRemovesItsStaging()
    {
        QFETCH(int, signal);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(gate + ".go").constData(), 0600), 0);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "copy:" + gate);
        run.setProcessEnvironment(environment);
        run.start(helper(), {QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                             QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                             QStringLiteral("Kit"), QStringLiteral("--copy"), path(QStringLiteral("src/Kit")),
                             QStringLiteral("--cp"), QStringLiteral("/bin/cp"), QStringLiteral("--cp-option"),
                             QStringLiteral("-a"), QStringLiteral("--"), QString::number(Pupil)});
        QVERIFY(run.waitForStarted());
        // The helper has copied into its staging folder and waits at the gate.
        const int arrived = open(QFile::encodeName(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        close(arrived);
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
        QCOMPARE(kill(pid_t(run.processId()), signal), 0);
        // The gate is released once the helper waits on it; a helper that the signal ended there is never released.
        int go = -1;
        while (go < 0 && !run.waitForFinished(10))
            go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY | O_NONBLOCK);
        if (go >= 0) {
            QCOMPARE(write(go, "g", 1), 1);
            close(go);
        }
        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(documents), before);
    }

    // Staging folders left by helpers no longer running (a helper killed outright) go at the next run in that
    // folder; one a running helper holds, one a pupil made, and names of other forms stay.
    void aLaterRunRemovesStagingsOfHelpersGone()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        const QString held = documents + "/.kav-copy-00000000000000ff";
        const QString pupils = documents + "/.kav-copy-fedcba9876543210";
        const QString other = documents + "/.kav-copy-notours";
        for (const QString& folder : {stale, held, pupils, other}) {
            QVERIFY(QDir().mkpath(folder + "/Kit"));
            QVERIFY(writeFile(folder + "/Kit/partial", "half\n"));
            own(folder, 0, 0700);
        }
        own(pupils, Pupil, 0700);
        const int lock = open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0);
        const kit::ShellResult run = distribute({QStringLiteral("-R")});
        close(lock);
        QCOMPARE(run.exitCode, 0);
        QVERIFY(!QFileInfo::exists(stale));
        for (const QString& folder : {held, pupils, other})
            QVERIFY2(QFileInfo::exists(folder + "/Kit/partial"), qPrintable(folder));
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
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
        const QStringList copy{QStringLiteral("--copy"), QString(), QStringLiteral("--cp"), QStringLiteral("/bin/cp"),
                               QStringLiteral("--cp-option"), QStringLiteral("-a")};
        const QStringList owner{QStringLiteral("--chown"), QStringLiteral("/bin/chown")};
        for (const char* item : {".", "..", "", "sub/..", "sub/."}) {
            QTest::newRow(qPrintable(QStringLiteral("delete from, \"%1\"").arg(item))) << item << removal << true;
            QTest::newRow(qPrintable(QStringLiteral("delete then copy, \"%1\"").arg(item)))
                << item << removal + copy + owner << true;
            QTest::newRow(qPrintable(QStringLiteral("copy with owner, \"%1\"").arg(item))) << item << copy + owner
                                                                                         << true;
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
        QStringList args{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),      QStringLiteral("/Documents/"), QStringLiteral("--item"),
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
    }
};

QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
