#include "PermissionsTestSupport.h"

#include "TestData.h"
#include "kit/Places.h"
#include "kit/Shell.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"
#include "tools/permissions/ShellForm.h"
#include "tools/permissions/StepOutput.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace permissionstool;

// The shell form of a step (a run over ssh where the helper could not be sent, a saved script where it is missing)
// beside the helper, on twin trees of real files of two accounts and root's: whatever the line, the two leave every
// entry with the same owner, group and mode, spare the same files of several names in the same words, and end each
// step with the same success or failure.
class TestShellForm : public QObject
{
    Q_OBJECT

    static constexpr uid_t Man = 54322;   // the pupil whose folder it is
    static constexpr uid_t Games = 54321; // a teacher

    std::unique_ptr<QTemporaryDir> m_dir;

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

    static void put(const QString& file, uid_t owner, mode_t mode)
    {
        QFile f(file);
        QVERIFY(f.open(QIODevice::WriteOnly) && f.write("text\n") == 5);
        f.close();
        QCOMPARE(::lchown(bytes(file).constData(), owner, owner), 0);
        QCOMPARE(::chmod(bytes(file).constData(), mode), 0);
    }
    static void folder(const QString& path, uid_t owner, mode_t mode)
    {
        QVERIFY(QDir().mkpath(path));
        QCOMPARE(::chown(bytes(path).constData(), owner, owner), 0);
        QCOMPARE(::chmod(bytes(path).constData(), mode), 0);
    }
    static void link(const QString& from, const QString& to)
    {
        QCOMPARE(::link(bytes(from).constData(), bytes(to).constData()), 0);
    }

    // top/Users/man: the pupil's folder, with his own file of two names, a teacher's file and one of root's linked
    // in from top/staff, a teacher's file of one name, a link, a FIFO and a deeper folder of root's. top/Shared:
    // root's folder, with root's private file that has a second name in top/staff, a teacher's file linked in and
    // the teacher's own folder in it.
    static void makeTree(const QString& top)
    {
        folder(top + "/staff", Games, 0755);
        folder(top + "/Users/man/Documents/deep", Man, 0755);
        folder(top + "/Users/man/Documents", Man, 0755);
        folder(top + "/Users/man", Man, 0755);
        folder(top + "/Users/man/Library", 0, 0755);
        folder(top + "/Shared/games", Games, 0755);
        QCOMPARE(::chown(bytes(top + "/Users").constData(), 0, 0), 0);
        QCOMPARE(::chown(bytes(top + "/Shared").constData(), 0, 0), 0);
        QCOMPARE(::chmod(bytes(top + "/Shared").constData(), 0755), 0);
        put(top + "/staff/notes.txt", Games, 0666);
        put(top + "/staff/root.txt", 0, 0600);
        put(top + "/Users/man/Documents/own.txt", Man, 0644);
        put(top + "/Users/man/Documents/single.txt", Games, 0644);
        put(top + "/Users/man/Documents/deep/file", Man, 0640);
        put(top + "/Users/man/Library/rootfile", 0, 0644);
        put(top + "/Shared/games/paper.txt", Games, 0644);
        link(top + "/staff/notes.txt", top + "/Users/man/Documents/teacher.txt");
        link(top + "/staff/root.txt", top + "/Users/man/root.txt");
        link(top + "/Users/man/Documents/own.txt", top + "/Users/man/own-too.txt");
        link(top + "/staff/root.txt", top + "/Shared/private.txt");
        link(top + "/staff/notes.txt", top + "/Shared/notes.txt");
        link(top + "/Shared/games/paper.txt", top + "/Shared/games/paper-too.txt");
        QVERIFY(QFile::link(QStringLiteral("../../staff/notes.txt"), top + "/Users/man/Documents/pointer"));
        QCOMPARE(::lchown(bytes(top + "/Users/man/Documents/pointer").constData(), Man, Man), 0);
        // A name that holds a line break: it is named on one line, as the helper names it.
        link(top + "/staff/root.txt", top + "/Users/man/Documents/line\nbreak");
        QCOMPARE(::mkfifo(bytes(top + "/Users/man/Documents/pipe").constData(), 0644), 0);
        QCOMPARE(::chown(bytes(top + "/Users/man/Documents/pipe").constData(), Man, Man), 0);
    }

    // Every entry below top with its kind, owner, group and mode, its path from top.
    static QStringList snapshot(const QString& top)
    {
        QStringList found;
        QDirIterator it(top, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(bytes(entry).constData(), &st);
            found.append(QStringLiteral("%1 %2 %3:%4 %5")
                             .arg(entry.mid(top.size()))
                             .arg(st.st_mode >> 12, 0, 8)
                             .arg(st.st_uid)
                             .arg(st.st_gid)
                             .arg(st.st_mode & 07777, 0, 8));
        }
        found.sort();
        return found;
    }

    struct Side
    {
        QList<int> statuses; // each step's exit status: 0 or not
        QStringList spared;  // the lines naming spared entries, the side's folder named <top>
        QString output;
    };

    // The line's steps, through the helper or in the shell form, each run by sh as root.
    static Side run(const QString& top, const QString& described, bool shellForm)
    {
        const BPermissionLine line = permissionstest::line(top + "/" + described);
        QStringList steps;
        appendLineCommands(steps, line, QString(), QString(), QString(), nullptr, shellForm ? QString() : helper());
        Side side;
        for (const QString& step : std::as_const(steps)) {
            const kit::ShellResult result = kit::runProgram(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), step});
            side.statuses.append(result.exitCode == 0 ? 0 : 1);
            side.output += result.output;
            for (QString said : result.output.split(QLatin1Char('\n'))) {
                if (said.contains(QLatin1String("(a hard link)")))
                    side.spared.append(said.replace(top, QStringLiteral("<top>")));
            }
        }
        side.spared.sort();
        return side;
    }

private slots:
    // The signs beside a step keep what the step gives the run: its output and its status, in sh and in bash; the
    // loop is gone when the step's line ends, so that nothing of it comes after the step's prompt.
    void theSignsKeepTheStepsOutputAndStatus_data()
    {
        QTest::addColumn<QString>("shell");
        QTest::addColumn<QString>("action");
        QTest::addColumn<QString>("output");
        QTest::addColumn<int>("status");
        for (const char* shell : {"/bin/sh", "/bin/bash"}) {
            const QString s = QString::fromLatin1(shell);
            QTest::addRow("%s, done", shell) << s << "echo done" << "done\n" << 0;
            QTest::addRow("%s, find's status for a spared entry", shell) << s << "echo spared >&2; false" << "spared\n"
                                                                         << 1;
            QTest::addRow("%s, another status", shell) << s << "(exit 7)" << "" << 7;
            QTest::addRow("%s, the step's own variables", shell)
                << s << "r=/srv b=x; o=5; echo \"$r$b $o\"" << "/srvx 5\n" << 0;
        }
    }
    void theSignsKeepTheStepsOutputAndStatus()
    {
        QFETCH(QString, shell);
        QFETCH(QString, action);
        QFETCH(QString, output);
        QFETCH(int, status);
        QTemporaryDir dir;
        const QString pidFile = dir.filePath(QStringLiteral("loop"));
        const QString line = QStringLiteral("r=/ b=; ") +
                             whileSigning(QStringLiteral("echo $kav_s > '") + pidFile + "'; " + action, "0a1b") +
                             QStringLiteral("; echo \"after $?\"");
        const kit::ShellResult run = kit::runProgram(shell, {QStringLiteral("-c"), line});
        QString said = run.output;
        said.replace(QLatin1Char('\n'), QLatin1Char('\r'));
        takeWorkingSigns(said, QStringLiteral("0a1b"));
        said.replace(QLatin1Char('\r'), QLatin1Char('\n'));
        QCOMPARE(said, output + QStringLiteral("after %1\n").arg(status));
        QCOMPARE(run.exitCode, 0);
        QFile pid(pidFile);
        QVERIFY(pid.open(QIODevice::ReadOnly));
        const pid_t loop = pid_t(pid.readAll().trimmed().toInt());
        QVERIFY(loop > 0);
        QCOMPARE(::kill(loop, 0), -1);
    }
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("files of two accounts and of root's need root");
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::clearOverrides();
    }
    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    void theShellFormDoesWhatTheHelperDoes_data()
    {
        QTest::addColumn<QString>("line"); // "path below the top|owner|group|chown options|chmod words"
        QTest::addColumn<int>("spared");   // files of several names left as they are and named, both steps
        // The pupil's folder: teacher.txt, root.txt and root's file named with a line break are spared by every
        // recursive change for him.
        QTest::newRow("owner and mode") << "Users/man|54322|54322|-R|-R 700" << 6;
        QTest::newRow("owner alone") << "Users/man|54322||-R|" << 3;
        QTest::newRow("group alone") << "Users/man||54322|-R|" << 3;
        QTest::newRow("mode alone, relative") << "Users/man|||-R|-R go-rwx" << 3;
        QTest::newRow("mode, +X and set-group-ID") << "Users/man|||-R|-R g+sX,o=" << 3;
        QTest::newRow("long options, told") << "Users/man|54322||--recursive -v|--recursive -c 750" << 6;
        QTest::newRow("options joined") << "Users/man|54322||-Rf|-fR 711" << 6;
        // Given to the teacher: the pupil's own file of two names (both its names) is another's now, and root's stays
        // root's; the teacher's own is his to take.
        QTest::newRow("to another account") << "Users/man|54321||-R|" << 4;
        // Given to root: every file of several names there is spared, root's among them, by both steps (the folder is
        // root's when its mode is set).
        QTest::newRow("to root") << "Users/man|0|0|-R|-R 755" << 10;
        // Root's own folder: root's private file of two names and the teacher's are spared; the teacher's own file
        // of two names in his own folder is another's than root's.
        QTest::newRow("root's folder, the built-in line") << "Shared|0|0|-R|-R 777" << 8;
        QTest::newRow("root's folder, mode alone") << "Shared|||-R|-R 777" << 4;
        // Not recursive: nothing below is looked at.
        QTest::newRow("not recursive") << "Users/man|54321|54321||700" << 0;
        // Words chown and chmod refuse: both sides fail the same and change nothing.
        QTest::newRow("no such user") << "Users/man|nosuchuser-kav||-R|-R 7z7" << 0;
    }
    void theShellFormDoesWhatTheHelperDoes()
    {
        QFETCH(QString, line);
        QFETCH(int, spared);
        const QString helperTop = m_dir->filePath(QStringLiteral("helper"));
        const QString shellTop = m_dir->filePath(QStringLiteral("shell"));
        makeTree(helperTop);
        makeTree(shellTop);
        QCOMPARE(snapshot(shellTop), snapshot(helperTop));
        const QStringList before = snapshot(helperTop);

        const Side byHelper = run(helperTop, line, false);
        const Side byShell = run(shellTop, line, true);
        QVERIFY2(!byShell.output.contains(QLatin1String("find:")), qPrintable(byShell.output));
        QCOMPARE(snapshot(shellTop), snapshot(helperTop));
        QCOMPARE(byShell.statuses, byHelper.statuses);
        QCOMPARE(byShell.spared, byHelper.spared);
        QCOMPARE(byHelper.spared.size(), spared);
        if (spared > 0)
            QVERIFY(byHelper.statuses.contains(1));
        // The line did change something wherever its words are good.
        if (!line.contains(QLatin1String("nosuchuser")))
            QVERIFY(snapshot(helperTop) != before);
        // The files of several names spared are as they were, on both sides.
        for (const QString& top : {helperTop, shellTop}) {
            struct stat st = {};
            QCOMPARE(::stat(bytes(top + "/staff/root.txt").constData(), &st), 0);
            QCOMPARE(st.st_uid, uid_t(0));
            QCOMPARE(st.st_mode & 07777, mode_t(0600));
            QCOMPARE(::stat(bytes(top + "/staff/notes.txt").constData(), &st), 0);
            QCOMPARE(st.st_uid, Games);
            QCOMPARE(st.st_mode & 07777, mode_t(0666));
        }
    }

    // A recursive step whose path ends at a file rather than a folder (a pupil put a second name of root's or a
    // teacher's file where his Public folder was) takes the file as the whole tree: root's and the teacher's are left
    // as they are and named, through the helper and in the shell form alike; the pupil's own is changed.
    void aRecursiveStepOnAFileOfSeveralNames_data()
    {
        QTest::addColumn<bool>("shellForm");
        QTest::addColumn<QString>("linked"); // the file below the top linked in as the pupil's Public
        QTest::addColumn<QString>("after");  // its owner, group and mode afterwards
        QTest::addColumn<QString>("said");
        const QString owner = QStringLiteral(": not given to the user: ");
        for (const bool shellForm : {false, true}) {
            const char* form = shellForm ? "shell form" : "helper";
            QTest::addRow("%s, root's file", form) << shellForm << "staff/root.txt"
                                                   << "0:0 600" << owner;
            QTest::addRow("%s, a teacher's file", form) << shellForm << "staff/notes.txt"
                                                        << "54321:54321 666" << owner;
            // The shell form's chmod here cannot leave a link alone, so it changes no mode at all.
            QTest::addRow("%s, the pupil's own", form)
                << shellForm << "Users/man/Documents/own.txt" << (shellForm ? "54322:54322 644" : "54322:54322 755")
                << QString();
        }
    }
    void aRecursiveStepOnAFileOfSeveralNames()
    {
        QFETCH(bool, shellForm);
        QFETCH(QString, linked);
        QFETCH(QString, after);
        QFETCH(QString, said);
        const QString top = m_dir->filePath(QStringLiteral("top"));
        makeTree(top);
        link(top + "/" + linked, top + "/Users/man/Public");
        const Side side = run(top, QStringLiteral("Users/man/Public|54322|54322|-R|-R 755"), shellForm);

        struct stat st = {};
        QCOMPARE(::lstat(bytes(top + "/" + linked).constData(), &st), 0);
        QCOMPARE(QStringLiteral("%1:%2 %3").arg(st.st_uid).arg(st.st_gid).arg(st.st_mode & 07777, 0, 8), after);
        if (said.isEmpty()) {
            QVERIFY2(side.spared.isEmpty(), qPrintable(side.output));
        } else {
            QVERIFY2(side.output.contains(top + "/Users/man/Public" + said), qPrintable(side.output));
            QCOMPARE(side.statuses.first(), 1);
        }
    }

    // Where the system's find has no -execdir (a small system's), a recursive step in the shell form changes nothing,
    // not even the folder itself, and says why; the step fails.
    void aFindWithoutExecdirChangesNothing_data()
    {
        QTest::addColumn<QString>("line");
        QTest::newRow("owner and mode") << "Users/man|54321|54321|-R|-R 700";
        QTest::newRow("group alone") << "Users/man||54321|-R|-R 700";
    }
    void aFindWithoutExecdirChangesNothing()
    {
        QFETCH(QString, line);
        const QString top = m_dir->filePath(QStringLiteral("top"));
        makeTree(top);
        const QStringList before = snapshot(top);
        kit::places::setToolOverride(
            QStringLiteral("find"),
            QStringLiteral(KAV_TEST_DATA_DIR "/tools/permissions/stand-ins/find-without-execdir"));
        const Side side = run(top, line, true);
        QCOMPARE(snapshot(top), before);
        // The owner step fails; the mode step's refusal is read from its words.
        QCOMPARE(side.statuses.first(), 1);
        QVERIFY2(side.output.contains(QLatin1String(": not changed, this find has no -execdir")),
                 qPrintable(side.output));
    }

    // Over ssh each step is typed as one line into a far terminal, which takes 4,095 characters a line and drops the
    // rest (the shell then waits for the end of a quote, and the run hangs): the shell form of a recursive line on a
    // long path, through sudo, fits, and so does each line of a saved script.
    void eachStepFitsOnATerminalsLine()
    {
        const QString path = QStringLiteral("/Volumes/Home Server/Staff and Pupils/Year 11");
        const BPermissionLine line = permissionstest::line(path + "/jdoe/Public/Drop Box|jdoe|staff|-Rv|-R u=rwX,go=");
        QStringList steps;
        appendLineCommands(steps, line, commandPrefix(QStringLiteral("admin"), QStringLiteral("0a1b")), QString());
        QCOMPARE(steps.size(), 2);
        BPermissionSet set;
        set.bpLine = {line, permissionstest::line(path + "/<username>/Public/Drop Box|<username>|staff|-Rv|-R 700")};
        steps += permissionScript(set).split(QLatin1Char('\n'));
        for (const QString& step : std::as_const(steps))
            QVERIFY2(step.toUtf8().size() < 4095, qPrintable(QString::number(step.toUtf8().size())));
    }

    // Which words of a chown's or chmod's argument text ask for recursion, and what stays of them.
    void recursionInTheArguments_data()
    {
        QTest::addColumn<QString>("args");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("rest");
        QTest::newRow("-R") << "-R" << true << "";
        QTest::newRow("-R and a mode") << "-R 700" << true << "700";
        QTest::newRow("joined options") << "-vR" << true << "-v";
        QTest::newRow("joined, R first") << "-Rfv go-w" << true << "-fv go-w";
        QTest::newRow("--recursive") << "--recursive -c 750" << true << "-c 750";
        QTest::newRow("a blank too many") << "  -R   755 " << true << "755";
        QTest::newRow("after --") << "-- -R" << false << "-- -R";
        QTest::newRow("a mode given as options") << "-rwx" << false << "-rwx";
        QTest::newRow("a quoted word") << "-R +a \"x -R allow\"" << true << "+a \"x -R allow\"";
        QTest::newRow("a long option naming R") << "--reference=/x/-R" << false << "--reference=/x/-R";
        QTest::newRow("none") << "" << false << "";
        QTest::newRow("a line break typed") << "-R\n700" << true << "700";
    }
    void recursionInTheArguments()
    {
        QFETCH(QString, args);
        QFETCH(bool, recursive);
        QFETCH(QString, rest);
        QString left;
        QCOMPARE(asksRecursion(args, &left), recursive);
        QCOMPARE(left, rest);
    }
};

QTEST_GUILESS_MAIN(TestShellForm)
#include "tst_shellform.moc"
