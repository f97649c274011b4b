#include "tools/distributor/DistScript.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include "../permissions/FarRunSupport.h"
#include "DistTestSupport.h"
#include "TestData.h"
#include "support/ForkedChild.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// Root's steps in a user's folder, against a user who swaps a folder on the way for a link to a system folder:
// racing all the time, and at the exact moment between the check and the act. The system folder (a stand-in
// under the test's own folder) must never change. Built twice: the steps on this computer (tst_rootsafety), and
// the permission steps of runs over ssh (tst_rootsafety_ssh, with KAV_ROOT_SAFETY_OVER_SSH).
class TestRootSafety : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_users;  // the parent of the users' folders
    QString m_pupil;  // the user's folder; its name is a user id, so that the owner steps have a real owner
    QString m_system; // the stand-in for a system folder
    std::unique_ptr<ForkedChild> m_racer; // ends with the test function, however it ends

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    // Every entry of the system folder with its kind, mode, owner and content.
    QStringList snapshot() const
    {
        QStringList entries;
        QDirIterator it(m_system, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st;
            lstat(QFile::encodeName(entry).constData(), &st);
            entries.append(QStringLiteral("%1 %2 %3:%4 %5").arg(entry).arg(st.st_mode, 0, 8).arg(st.st_uid).arg(
                st.st_gid).arg(readText(entry)));
        }
        struct stat top;
        lstat(QFile::encodeName(m_system).constData(), &top);
        entries.append(QStringLiteral("top %1 %2:%3").arg(top.st_mode, 0, 8).arg(top.st_uid).arg(top.st_gid));
        entries.sort();
        return entries;
    }

    distributortool::ScriptValues distribution(int copydelete, const QString& item = QStringLiteral("Kit")) const
    {
        distributortool::ScriptValues v;
        v.parentPath = m_users;
        v.sourcePath = path(QStringLiteral("src/") + item);
        v.sourceName = item;
        v.subfolder = QStringLiteral("/Documents/");
        v.cpoptions = QStringLiteral("-a");
        v.folders = {distributortool::quotedName(QFileInfo(m_pupil).fileName())};
        v.copydelete = copydelete;
        v.setOwner = true;
        v.endToken = QStringLiteral("t0k");
        return v;
    }

    // A set's lines with an owner and a mode through the user's Documents folder, one that ends at a file there,
    // and two with the options the helper carries out itself besides the owner and the mode (-v, -c, --reference).
    QList<BPermissionLine> permissionLines() const
    {
        BPermissionLine owner;
        owner.path = m_users + QStringLiteral("/<username>/Documents/Kit");
        owner.owner = QStringLiteral("<username>");
        owner.chownArgs = QStringLiteral("-R");
        owner.chmodArgs = QStringLiteral("-R 777");
        BPermissionLine direct;
        direct.path = m_pupil + QStringLiteral("/Documents");
        direct.owner = QStringLiteral("root");
        direct.group = QStringLiteral("root");
        direct.chownArgs = QStringLiteral("-R");
        direct.chmodArgs = QStringLiteral("-R 700");
        BPermissionLine file = owner;
        file.path = m_users + QStringLiteral("/<username>/Documents/Kit/old.txt");
        BPermissionLine telling = owner;
        telling.chownArgs = QStringLiteral("-Rv");
        telling.chmodArgs = QStringLiteral("-Rv go+w");
        BPermissionLine reference = owner;
        reference.chownArgs = QStringLiteral("-R -c");
        reference.chmodArgs = QStringLiteral("-Rc --reference=") + kit::shellQuote(path(QStringLiteral("src/Kit/passwd")));
        return {owner, direct, file, telling, reference};
    }

    // The steps of those lines: through the helper, one process a step and one helper serving them all, as a run
    // does, and (the first three) in the shell form used over ssh where no helper can go; then the saved script of
    // the lines.
    QStringList permissionSteps() const
    {
        QStringList steps;
        const QList<BPermissionLine> lines = permissionLines();
        const QString listing = QFileInfo(m_pupil).fileName() + QStringLiteral("\r");
        for (const QString& helperWord : {QString(), helper()}) {
            QStringList served;
            for (const BPermissionLine& line : lines.mid(0, helperWord.isEmpty() ? 3 : 5)) {
                permissionstool::appendLineCommands(steps, line, QString(), listing, QString(), nullptr, helperWord);
                if (!helperWord.isEmpty())
                    permissionstool::appendLineCommands(served, line, QString(), listing, QString(), nullptr,
                                                        helperWord, true);
            }
            if (!helperWord.isEmpty())
                steps.append(servedRun(served));
        }
        BPermissionSet set;
        set.bpLine = lines;
        steps.append(permissionstool::permissionScript(set));
        return steps;
    }

    // A shell command that starts one helper to serve the steps, as a run does, and types them into it.
    static QString servedRun(const QStringList& served)
    {
        return helper() + QStringLiteral(" serve --token 0a1b <<'KAV_END'\n") + served.join(QLatin1Char('\n')) +
               QStringLiteral("\nexit\nKAV_END\n");
    }

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // A user who renames their Documents folder and a link to the system folder into its place in turn, as fast as
    // they can, until stopped: by stopRacer(), by cleanup(), or by the end of this process.
    bool startRacer()
    {
        if (!QFile::link(m_system, m_pupil + "/Documents.link"))
            return false;
        const QByteArray pupil = QFile::encodeName(m_pupil);
        m_racer = std::make_unique<ForkedChild>();
        if (m_racer->inChild()) {
            if (chdir(pupil.constData()) != 0)
                _exit(1);
            for (;;) {
                rename("Documents", "Documents.dir");
                rename("Documents.link", "Documents");
                rename("Documents", "Documents.link");
                rename("Documents.dir", "Documents");
            }
        }
        return m_racer->started();
    }

    void stopRacer() { m_racer.reset(); }

    static void makeFifo(const QString& fifo) { QCOMPARE(mkfifo(QFile::encodeName(fifo).constData(), 0600), 0); }

    // The gate a held step stops at: the fifo it reaches and the ".go" fifo it waits on.
    QString makeGate() const
    {
        const QString gate = path(QStringLiteral("gate"));
        makeFifo(gate);
        makeFifo(gate + ".go");
        return gate;
    }

    // Waits (at most half a minute, in case the step never comes) until the gated step has reached its gate.
    static bool arrived(const QString& fifo)
    {
        const int fd = open(QFile::encodeName(fifo).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        bool met = false;
        // The events go on meanwhile, so that a run over ssh can type its steps up to the gate.
        for (int i = 0; i < 1500 && !met; ++i) {
            QCoreApplication::processEvents();
            p.revents = 0;
            met = poll(&p, 1, 20) > 0 && (p.revents & POLLHUP);
        }
        close(fd);
        return met;
    }

    static void release(const QString& fifo)
    {
        const int fd = open(QFile::encodeName(fifo + ".go").constData(), O_WRONLY);
        if (fd >= 0) {
            (void)!write(fd, "g", 1);
            close(fd);
        }
    }

    // The swap of a held permission step: the folder on the way, the file the line ends at, or a file in the walk
    // goes aside and a link into the system folder takes its place.
    void swapHeld(const QString& swap) const
    {
        if (swap == QLatin1String("folder")) {
            swapDocuments();
        } else {
            const QString kit = m_pupil + "/Documents/Kit/";
            QVERIFY(QFile::rename(kit + "old.txt", kit + "old.txt.real"));
            QVERIFY(QFile::link(m_system + "/Kit/passwd", kit + "old.txt"));
        }
    }

    // The held step did its work where it had checked: in the folder the user moved aside, or on the folder whose
    // file was swapped away. form is the way the step ran (shell, helper, served, saved).
    void verifyHeldStepActed(const QString& tool, const QString& swap, const QString& form) const
    {
        const bool chown = tool == QLatin1String("chown");
        const QString kit = swap == QLatin1String("folder") ? m_pupil + "/Documents.real/Kit" : m_pupil + "/Documents/Kit";
        if (swap == QLatin1String("walk")) {
            // The folder itself was changed; the file swapped away at that moment was not reached.
            if (chown)
                QCOMPARE(QFileInfo(kit).ownerId(), 54321u);
            else
                QCOMPARE(int(QFileInfo(kit).permissions() & QFileDevice::WriteOther), int(QFileDevice::WriteOther));
        } else {
            const QFileInfo old(swap == QLatin1String("file") ? kit + "/old.txt.real" : kit + "/old.txt");
            // The shell form's chown of a file acts on its name, which the swap took away.
            if (chown && (swap == QLatin1String("folder") || form != QLatin1String("shell")))
                QCOMPARE(old.ownerId(), 54321u);
            else if (!chown)
                QCOMPARE(int(old.permissions() & QFileDevice::WriteOther), int(QFileDevice::WriteOther));
        }
    }

    // The swap of the gated tests: the real Documents folder goes aside and a link to the system folder takes
    // its place.
    void swapDocuments() const
    {
        QVERIFY(QFile::rename(m_pupil + "/Documents", m_pupil + "/Documents.real"));
        QVERIFY(QFile::link(m_system, m_pupil + "/Documents"));
    }

private slots:
    void init()
    {
        if (geteuid() != 0)
            QSKIP("root's steps need root");
        m_dir = std::make_unique<QTemporaryDir>();
        m_users = path(QStringLiteral("Users"));
        m_pupil = m_users + QStringLiteral("/54321");
        m_system = path(QStringLiteral("system"));
        QVERIFY(QDir().mkpath(m_pupil + "/Documents/Kit"));
        QVERIFY(writeFile(m_pupil + "/Documents/Kit/old.txt", "old\n"));
        QVERIFY(QDir().mkpath(m_system + "/Kit/conf"));
        QVERIFY(writeFile(m_system + "/Kit/passwd", "root:x:0:0\n"));
        QVERIFY(writeFile(m_system + "/Kit/conf/main.cf", "keep\n"));
        ::chmod(QFile::encodeName(m_system + "/Kit/passwd").constData(), 0644);
        ::chmod(QFile::encodeName(m_system + "/Kit/conf").constData(), 0755);
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/Kit/sub"))));
        QVERIFY(writeFile(path(QStringLiteral("src/Kit/passwd")), "pupil was here\n"));
        QVERIFY(writeFile(path(QStringLiteral("src/Kit/sub/x")), "x\n"));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
    }

    void cleanup()
    {
        stopRacer();
        kit::places::clearOverrides();
        qunsetenv("KAV_SAFEOP_GATE");
        qunsetenv("KAV_TOOL_GATE");
        qunsetenv("TMPDIR");
        m_dir.reset();
    }

#ifndef KAV_ROOT_SAFETY_OVER_SSH
    // A user renames their Documents folder and a link to the system folder into its place in turn, as fast as
    // they can, while root runs rounds of a distribution in each mode and a permission step, the steps of the
    // permission run in turn (through the helper one process a step, through one helper serving them, in the
    // shell form and the saved script; under sh and bash on alternate passes): nothing in the system folder changes.
    // What counts are the steps that got past their check of the folder to their act, the moment a swap could lead
    // them out (one that met the link at its check refused without acting): the distributions that finished and the
    // helper's steps that succeeded. The race goes on until kActs of those, or until its time budget is spent, so
    // that it fits a busy machine of two cores well inside the test function's limit.
    void racingUserNeverLeadsRootOut()
    {
        constexpr int kActs = 400;
        constexpr int kMaxRounds = 2000;
        const QDeadlineTimer budget(std::chrono::seconds(40));
        const QStringList before = snapshot();
        QVERIFY(startRacer());
        const QStringList steps = permissionSteps();
        const QString finished = distributortool::endLine(QStringLiteral("t0k"));
        int acts = 0;
        int round = 0;
        for (; round < kMaxRounds && acts < kActs && !budget.hasExpired(); ++round) {
            for (int mode : {0, 1, 2}) {
                const kit::ShellResult result = kit::runProgram(
                    QStringLiteral("/bin/bash"),
                    {QStringLiteral("-c"), distributortool::distributionScript(distribution(mode))});
                acts += result.output.contains(finished);
            }
            // Over ssh the steps may meet bash or another sh: both shells in turn, each step in a subshell.
            const QString& step = steps.at(round % steps.size());
            const bool bash = (round / steps.size()) % 2;
            const kit::ShellResult result =
                kit::runProgram(bash ? QStringLiteral("/bin/bash") : QStringLiteral("/bin/sh"),
                                {QStringLiteral("-c"), QStringLiteral("(\n") + step + QStringLiteral("\n)\n")});
            acts += step.startsWith(helper()) && result.exitCode == 0 && !permissionstool::isFailure(result.output);
        }
        stopRacer();
        qInfo("%d rounds, %d steps acted while the user raced", round, acts);
        QCOMPARE(snapshot(), before);
    }

#else
    // The same race against a run over ssh, where the far computer (this one, through the ssh stand-in) gets the
    // helper for the run: kRounds rounds of the lines in one set, typed step by step, every one through the helper,
    // so every one reaches the helper's check (a count that keeps the run under a minute on a busy machine of two
    // cores). Nothing in the system folder changes, every step went through the helper sent there, and its folder
    // is gone afterwards.
    void racingUserNeverLeadsRootOutOverSsh()
    {
        constexpr int kRounds = 50;
        const QStringList before = snapshot();
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        permissionstest::FarRun far;
        for (int round = 0; round < kRounds; ++round)
            far.set.bpLine += permissionLines();
        QVERIFY(startRacer());
        far.start();
        const bool ended = QTest::qWaitFor([&] { return !far.run.isRunning(); }, 10 * kTestWaitMs);
        stopRacer();
        QVERIFY(ended);
        QCOMPARE(snapshot(), before);
        QVERIFY2(far.log.contains(QLatin1String("kav-safeop was sent to 10.9.9.9")), qPrintable(far.log.left(2000)));
        // A step the user's swap made fail or spare a file is named at the run's end; nothing else ends it.
        QVERIFY2(far.alerts.isEmpty() || far.alerts == QStringList{"Not everything was changed."},
                 qPrintable(far.alerts.join(QLatin1Char('\n'))));
        // One helper, the copy sent there, served every step: each typed as its words, several a line.
        const QString token =
            far.typed.filter(QStringLiteral(" serve --token ")).value(0).section(QLatin1Char(' '), -1);
        QStringList steps;
        for (const QString& line : std::as_const(far.typed))
            if (line.startsWith(QLatin1String("--root ")))
                steps += line.split(" ; --token " + token + " ");
        for (const QString& step : std::as_const(steps))
            QVERIFY2(step.startsWith(QLatin1String("--root ")), qPrintable(step));
        QCOMPARE(steps.size(), kRounds * 2 * int(permissionLines().size()));
        const QStringList serve = far.typed.filter(QStringLiteral(" serve --token "));
        QCOMPARE(serve.size(), 1);
        const QString farHelper = QStringLiteral("'") + m_dir->path() + QStringLiteral("/kavrelund-helper.");
        QVERIFY2(serve.first().contains(farHelper), qPrintable(serve.first()));
        QVERIFY(far.typed.filter(QStringLiteral("cd -P")).isEmpty());
        QCOMPARE(QDir(m_dir->path()).entryList({QStringLiteral("kavrelund-helper.*")}, QDir::AllEntries), QStringList());
    }
#endif

#ifndef KAV_ROOT_SAFETY_OVER_SSH

    // Each kind of the distribution's steps held at the moment between its check and its act while the user swaps
    // the folder: the step acts in the folder it checked, which the user moved aside, never in the system folder.
    void distributionStepHeldAtItsGate_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("copydelete");
        QTest::newRow("remove") << "remove" << 2;
        QTest::newRow("copy") << "copy" << 0;
        QTest::newRow("owner") << "owner" << 1;
    }
    void distributionStepHeldAtItsGate()
    {
        QFETCH(QString, kind);
        QFETCH(int, copydelete);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        qputenv("KAV_SAFEOP_GATE", (kind + ":" + gate).toLocal8Bit());
        QProcess script;
        script.start(QStringLiteral("/bin/bash"), {QStringLiteral("-c"),
                                                   distributortool::distributionScript(distribution(copydelete))});
        QVERIFY(arrived(gate));
        swapDocuments();
        release(gate);
        QVERIFY(script.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(script.readAllStandardOutput());
        QVERIFY2(output.endsWith(QLatin1String("---Finished--- t0k\n")), qPrintable(output));
        QCOMPARE(snapshot(), before);
        const QString real = m_pupil + "/Documents.real/Kit";
        if (kind == QLatin1String("remove")) {
            QVERIFY(!QFile::exists(real));
        } else {
            QCOMPARE(readText(real + "/passwd"), QStringLiteral("pupil was here\n"));
        }
        if (kind == QLatin1String("owner"))
            QCOMPARE(QFileInfo(real + "/passwd").ownerId(), 54321u);
    }

    // The permission steps held by a gated chown or chmod, after their check, while the user swaps the folder; for
    // a line that ends at a file, while the user swaps the file for a link to a system file; and for the helper's
    // own chown -R and chmod -R, while it walks the folder, a file in it swapped for such a link, which the step
    // leaves alone and names as not reached, failing. The steps in the shell form, through the helper one process a
    // step, through one helper serving the run, and in the saved script.
    void permissionStepHeldAtItsGate_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("swap"); // the folder on the way, the file the line ends at, a file in the walk
        QTest::addColumn<QString>("chmodArgs");
        QTest::addColumn<QString>("form"); // shell, helper, served, saved
        QTest::newRow("chown, the shell form") << "chown" << "folder" << "-R 777" << "shell";
        QTest::newRow("chmod, the shell form") << "chmod" << "folder" << "-R 777" << "shell";
        QTest::newRow("chown -R through the helper") << "chown" << "folder" << "-R 777" << "helper";
        QTest::newRow("chmod -R through the helper") << "chmod" << "folder" << "-R 777" << "helper";
        QTest::newRow("chown on a file, through the helper") << "chown" << "file" << "-R 777" << "helper";
        QTest::newRow("chmod on a file, through the helper") << "chmod" << "file" << "-R 777" << "helper";
        QTest::newRow("chown -R through the helper, a file swapped mid-walk") << "chown" << "walk" << "-R 777" << "helper";
        QTest::newRow("chmod -R through the helper, a file swapped mid-walk") << "chmod" << "walk" << "-R 777" << "helper";
        QTest::newRow("chmod -Rv, mid-walk") << "chmod" << "walk" << "-Rv 777" << "helper";
        QTest::newRow("chmod -R -c, mid-walk") << "chmod" << "walk" << "-R -c a+rwx" << "helper";
        QTest::newRow("chmod -R --reference, mid-walk") << "chmod" << "walk" << "-R --reference=REF" << "helper";
        QTest::newRow("the served chown -R") << "chown" << "folder" << "-R 777" << "served";
        QTest::newRow("the served chmod -R") << "chmod" << "folder" << "-R 777" << "served";
        QTest::newRow("the served chown on a file") << "chown" << "file" << "-R 777" << "served";
        QTest::newRow("the served chmod on a file") << "chmod" << "file" << "-R 777" << "served";
        QTest::newRow("the served chown -R, mid-walk") << "chown" << "walk" << "-R 777" << "served";
        QTest::newRow("the served chmod -Rv, mid-walk") << "chmod" << "walk" << "-Rv 777" << "served";
        QTest::newRow("the saved script's chmod -R, mid-walk") << "chmod" << "walk" << "-R 777" << "saved";
        QTest::newRow("the saved script's chmod -Rv, mid-walk") << "chmod" << "walk" << "-Rv 777" << "saved";
        QTest::newRow("the saved script's chown -R, mid-walk") << "chown" << "walk" << "-R 777" << "saved";
    }
    void permissionStepHeldAtItsGate()
    {
        QFETCH(QString, tool);
        QFETCH(QString, swap);
        QFETCH(QString, chmodArgs);
        QFETCH(QString, form);
        const bool chown = tool == QLatin1String("chown");
        const QString reference = path(QStringLiteral("reference"));
        QVERIFY(writeFile(reference, "mode 777\n"));
        ::chmod(QFile::encodeName(reference).constData(), 0777);
        chmodArgs.replace(QLatin1String("REF"), kit::shellQuote(reference));
        const QStringList before = snapshot();
        const QString gate = makeGate();
        if (form != QLatin1String("shell")) {
            // The helper's own steps are held inside it.
            const QString kind = swap != QLatin1String("walk") ? QStringLiteral("step:")
                                 : chown                       ? QStringLiteral("owners:")
                                                               : QStringLiteral("walk:");
            qputenv("KAV_SAFEOP_GATE", (kind + gate).toLocal8Bit());
        } else {
            // A gated tool stands in the shell form's place.
            qputenv("KAV_TOOL_GATE", gate.toLocal8Bit());
            qputenv("KAV_REAL_TOOL", kit::places::systemTool(tool).toLocal8Bit());
            kit::places::setToolOverride(tool, installStandIn(path(QString()), QStringLiteral("tool-gated")));
        }
        BPermissionLine line;
        line.path = m_users + QStringLiteral("/<username>/Documents/Kit") + (swap == QLatin1String("file") ? "/old.txt" : "");
        line.owner = QStringLiteral("<username>");
        line.chownArgs = QStringLiteral("-R");
        line.chmodArgs = chmodArgs;
        QStringList steps;
        const bool served = form == QLatin1String("served");
        permissionstool::appendLineCommands(steps, line, QString(), QStringLiteral("54321\r"), QString(), nullptr,
                                            form == QLatin1String("shell") ? QString() : helper(), served);
        QCOMPARE(steps.size(), 2);
        BPermissionSet set;
        set.bpLine = {line};
        if (form == QLatin1String("saved") && chown)
            set.bpLine.first().chmodArgs = QStringLiteral("700"); // a chmod without -R passes no gate of the walk
        const QString step = steps.at(chown ? 0 : 1);
        QProcess run;
        run.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), form == QLatin1String("saved") ? permissionstool::permissionScript(set)
                                                                  : served ? servedRun({step})
                                                                           : step});
        QVERIFY(arrived(gate));
        swapHeld(swap);
        release(gate);
        QVERIFY(run.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        if (swap == QLatin1String("walk")) {
            // The file the walk looked at no longer stands at its name: what stands there is left alone, and the
            // step says it could not reach the file, and fails.
            QVERIFY2(run.exitCode() != 0 || permissionstool::isFailure(output), qPrintable(output));
            QVERIFY2(output.contains(QStringLiteral("cannot access '") + m_pupil + "/Documents/Kit/old.txt'"),
                     qPrintable(output));
        } else {
            QCOMPARE(run.exitCode(), 0);
            QVERIFY2(!permissionstool::isFailure(output), qPrintable(output));
        }
        QCOMPARE(snapshot(), before);
        verifyHeldStepActed(tool, swap, form);
    }
#endif

#ifndef KAV_ROOT_SAFETY_OVER_SSH
    // The distribution's owner step held once the copy is placed, before the owner is given, while the pupil swaps
    // the item, or a folder or file in it, for a link to a system folder or a hard link he holds to a system file:
    // the system's files keep their owners, and the copy root made is the pupil's wherever he moved it. Where the
    // copy merged into the pupil's own item, which the step walks in his folder, the hard link is left alone and
    // named, and the folder is not served whole.
    void ownerStepNeverGivesARootFileAway_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("pupilsOwn");  // the pupil's Kit stays, the copy merged into it
        QTest::addColumn<QString>("swapped"); // below Documents
        QTest::addColumn<bool>("hardLink");   // else a link to the system folder
        QTest::newRow("the item for a hard link") << "Welcome.txt" << false << "Welcome.txt" << true;
        QTest::newRow("the item for a link") << "Kit" << false << "Kit" << false;
        QTest::newRow("a folder in the item for a hard link") << "Kit" << false << "Kit/sub" << true;
        QTest::newRow("a folder in the item for a link") << "Kit" << false << "Kit/sub" << false;
        QTest::newRow("a file in the item for a hard link") << "Kit" << false << "Kit/passwd" << true;
        QTest::newRow("a file in the pupil's own item for a hard link") << "Kit" << true << "Kit/old.txt" << true;
        QTest::newRow("a file in the pupil's own item for a link") << "Kit" << true << "Kit/old.txt" << false;
    }
    void ownerStepNeverGivesARootFileAway()
    {
        QFETCH(QString, item);
        QFETCH(bool, pupilsOwn);
        QFETCH(QString, swapped);
        QFETCH(bool, hardLink);
        QVERIFY(writeFile(path(QStringLiteral("src/Welcome.txt")), "welcome\n"));
        if (!pupilsOwn)
            QVERIFY(QDir(m_pupil + "/Documents/Kit").removeRecursively());
        // The hard link lies in the pupil's home, where root put it (the system lets a pupil link only what he may
        // read and write).
        const QString held = m_pupil + "/.held";
        QCOMPARE(::link(QFile::encodeName(m_system + "/Kit/passwd").constData(), QFile::encodeName(held).constData()),
                 0);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        qputenv("KAV_SAFEOP_GATE", ("owner:" + gate).toLocal8Bit());
        QProcess script;
        script.start(QStringLiteral("/bin/bash"),
                     {QStringLiteral("-c"), distributortool::distributionScript(distribution(0, item))});
        QVERIFY(arrived(gate));
        const QString documents = m_pupil + "/Documents/";
        QVERIFY(QFile::rename(documents + swapped, documents + swapped + ".real"));
        if (hardLink)
            QVERIFY(QFile::rename(held, documents + swapped));
        else
            QVERIFY(QFile::link(m_system + "/Kit", documents + swapped));
        release(gate);
        QVERIFY(script.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(script.readAllStandardOutput());
        QCOMPARE(snapshot(), before);
        const bool spared = pupilsOwn && hardLink;
        QVERIFY2(output.endsWith(spared ? QLatin1String("---Failed--- t0k\n") : QLatin1String("---Finished--- t0k\n")),
                 qPrintable(output));
        if (spared)
            QVERIFY2(output.contains("\nKit/old.txt: not given to the user: another owner's file that has other names "
                                     "too (a hard link), which root gives to no user\n"),
                     qPrintable(output));
        QCOMPARE(QFileInfo(documents + swapped + ".real").ownerId(), 54321u);
        QCOMPARE(QFileInfo(documents + item).ownerId(), swapped == item ? 0u : 54321u);
    }

    // A pupil who swaps the item, a folder in it and a file in it for hard links he holds to a system file, and back,
    // as fast as he can, while root runs rounds of distributions that give the item to him: the system's files keep
    // their owners.
    void racingPupilNeverGetsARootFile()
    {
        constexpr int kRounds = 300;
        const QDeadlineTimer budget(std::chrono::seconds(30));
        QVERIFY(writeFile(path(QStringLiteral("src/Welcome.txt")), "welcome\n"));
        QVERIFY(QDir(m_pupil + "/Documents/Kit").removeRecursively());
        const QStringList before = snapshot();
        const QByteArray documents = QFile::encodeName(m_pupil + "/Documents");
        const QByteArray system = QFile::encodeName(m_system + "/Kit/passwd");
        m_racer = std::make_unique<ForkedChild>();
        if (m_racer->inChild()) {
            if (chdir(documents.constData()) != 0)
                _exit(1);
            for (;;) {
                for (const char* entry : {"Welcome.txt", "Kit/sub", "Kit/passwd"}) {
                    const std::string name(entry);
                    link(system.constData(), (name + ".held").c_str());
                    rename(entry, (name + ".real").c_str());
                    rename((name + ".held").c_str(), entry);
                    rename(entry, (name + ".held").c_str());
                    rename((name + ".real").c_str(), entry);
                }
            }
        }
        QVERIFY(m_racer->started());
        int round = 0;
        for (; round < kRounds && !budget.hasExpired(); ++round) {
            const QString item = round % 2 ? QStringLiteral("Kit") : QStringLiteral("Welcome.txt");
            const QString script = distributortool::distributionScript(distribution(round % 3 ? 1 : 0, item));
            kit::runProgram(QStringLiteral("/bin/bash"), {QStringLiteral("-c"), script});
        }
        stopRacer();
        qInfo("%d rounds while the pupil raced", round);
        QCOMPARE(snapshot(), before);
    }

    // The helper's own chown -R and chmod -R, held at the moment their walk has looked at the pupil's old.txt and is
    // about to change it: the file goes aside and a hard link the pupil holds to the system's passwd takes its
    // place. The system's file keeps its owner and mode, and the step fails, naming old.txt, instead of passing.
    void walkNeverChangesAHardLinkSwappedIn_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<bool>("served");
        QTest::newRow("chown -R through the helper") << "chown" << false;
        QTest::newRow("chmod -R through the helper") << "chmod" << false;
        QTest::newRow("the served chown -R") << "chown" << true;
        QTest::newRow("the served chmod -R") << "chmod" << true;
    }
    void walkNeverChangesAHardLinkSwappedIn()
    {
        QFETCH(QString, tool);
        QFETCH(bool, served);
        const bool chown = tool == QLatin1String("chown");
        // The hard link lies in the pupil's home, outside the folder the line walks (the system lets a pupil link
        // only what he may read and write: root put it there).
        const QString held = m_pupil + "/.held";
        QCOMPARE(::link(QFile::encodeName(m_system + "/Kit/passwd").constData(), QFile::encodeName(held).constData()), 0);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        qputenv("KAV_SAFEOP_GATE", ((chown ? "owners:" : "walk:") + gate).toLocal8Bit());
        BPermissionLine line;
        line.path = m_users + QStringLiteral("/<username>/Documents/Kit");
        line.owner = QStringLiteral("<username>");
        line.chownArgs = QStringLiteral("-R");
        line.chmodArgs = QStringLiteral("-R 777");
        QStringList steps;
        permissionstool::appendLineCommands(steps, line, QString(), QStringLiteral("54321\r"), QString(), nullptr,
                                            helper(), served);
        QCOMPARE(steps.size(), 2);
        const QString step = steps.at(chown ? 0 : 1);
        QProcess run;
        run.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), served ? servedRun({step}) : step});
        QVERIFY(arrived(gate));
        const QString kit = m_pupil + "/Documents/Kit/";
        QVERIFY(QFile::rename(kit + "old.txt", kit + "old.txt.real"));
        QVERIFY(QFile::rename(held, kit + "old.txt"));
        release(gate);
        QVERIFY(run.waitForFinished(kTestWaitMs));
        const QString output = QString::fromUtf8(run.readAllStandardOutput());
        QCOMPARE(snapshot(), before);
        const QFileInfo swappedIn(kit + "old.txt");
        QCOMPARE(swappedIn.ownerId(), 0u);
        QCOMPARE(int(swappedIn.permissions() & QFileDevice::WriteOther), 0);
        QVERIFY2(permissionstool::isFailure(output) || run.exitCode() != 0, qPrintable(output));
        QVERIFY2(output.contains(kit + "old.txt"), qPrintable(output));
    }
#endif

#ifdef KAV_ROOT_SAFETY_OVER_SSH
    // The permission steps of a run over ssh, each held at the far helper's gate (after its walk, or in chmod -R's
    // walk) while the user swaps the folder, the file, or a file in the walk: as on this computer, the step acts
    // where it checked, and the system folder never changes.
    void permissionStepOverSshHeldAtItsGate_data()
    {
        QTest::addColumn<QString>("tool");
        QTest::addColumn<QString>("swap");
        QTest::newRow("chown") << "chown" << "folder";
        QTest::newRow("chmod") << "chmod" << "folder";
        QTest::newRow("chown on a file") << "chown" << "file";
        QTest::newRow("chmod on a file") << "chmod" << "file";
        QTest::newRow("chown -R, a file swapped mid-walk") << "chown" << "walk";
        QTest::newRow("chmod -R, a file swapped mid-walk") << "chmod" << "walk";
    }
    void permissionStepOverSshHeldAtItsGate()
    {
        QFETCH(QString, tool);
        QFETCH(QString, swap);
        const QStringList before = snapshot();
        const QString gate = makeGate();
        // The far helper holds its own steps: after its walk to the folder or file, or in the walk of -R.
        const QString kind = swap != QLatin1String("walk") ? QStringLiteral("step:")
                             : tool == QLatin1String("chown") ? QStringLiteral("owners:")
                                                              : QStringLiteral("walk:");
        qputenv("KAV_SAFEOP_GATE", (kind + gate).toLocal8Bit());
        qputenv("TMPDIR", QFile::encodeName(m_dir->path()));
        BPermissionLine line;
        line.path = m_users + QStringLiteral("/<username>/Documents/Kit") + (swap == QLatin1String("file") ? "/old.txt" : "");
        line.owner = QStringLiteral("<username>");
        line.chownArgs = QStringLiteral("-R");
        line.chmodArgs = QStringLiteral("-R 777");
        permissionstest::FarRun far;
        far.set.bpLine = {line};
        far.start();
        // The helper's step gate holds the owner step too: it goes on untouched, and the mode step is the one held.
        if (tool == QLatin1String("chmod") && swap != QLatin1String("walk")) {
            QVERIFY2(arrived(gate), qPrintable(far.log.right(2000)));
            release(gate);
        }
        QVERIFY2(arrived(gate), qPrintable(far.log.right(2000)));
        swapHeld(swap);
        release(gate);
        QVERIFY(QTest::qWaitFor([&] { return !far.run.isRunning(); }, kTestWaitMs));
        QVERIFY2(far.log.contains(QLatin1String("kav-safeop was sent to 10.9.9.9")), qPrintable(far.log.left(2000)));
        // A step the user's swap made fail or spare a file is named at the run's end; nothing else ends it.
        QVERIFY2(far.alerts.isEmpty() || far.alerts == QStringList{"Not everything was changed."},
                 qPrintable(far.alerts.join(QLatin1Char('\n'))));
        QCOMPARE(snapshot(), before);
        verifyHeldStepActed(tool, swap, QStringLiteral("served"));
    }
#endif
};

QTEST_GUILESS_MAIN(TestRootSafety)
#include "tst_rootsafety.moc"
