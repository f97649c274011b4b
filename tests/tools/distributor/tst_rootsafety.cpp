#include "tools/distributor/DistScript.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

#include "../permissions/FarRunSupport.h"
#include "RootSafetySupport.h"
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
class TestRootSafety : public QObject, private RootSafetyFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }

    void cleanup() { tearDown(); }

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
        // A step the user's swap made fail or spare a file is named at the run's end. The helper takes a line of
        // many steps in one go, so a user who swaps the folder while the racer is kept off the processor meets each
        // of them at the link: a hundred failures in a row end the run as they end any run, before every round was
        // typed. Nothing else ends it.
        const QString tooMany = QStringLiteral("Over 100 consecutive errors were encountered. Stopping execution");
        const bool stoppedByFailures = far.alerts == QStringList{tooMany};
        QVERIFY2(far.alerts.isEmpty() || far.alerts == QStringList{"Not everything was changed."} || stoppedByFailures,
                 qPrintable(far.alerts.join(QLatin1Char('\n'))));
        // One helper, the copy sent there, served every step: each typed as its words, several a line (a long one
        // going on from one line of the terminal to the next after a backslash, as a shell reads it).
        const QString token =
            far.typed.filter(QStringLiteral(" serve --token ")).value(0).section(QLatin1Char(' '), -1);
        QStringList steps;
        for (const QString& line : std::as_const(far.typed))
            if (line.startsWith(QLatin1String("--root ")))
                steps += QString(line).remove(QStringLiteral("\\\n")).split(" ; --token " + token + " ");
        for (const QString& step : std::as_const(steps))
            QVERIFY2(step.startsWith(QLatin1String("--root ")), qPrintable(step));
        const int allSteps = kRounds * 2 * int(permissionLines().size());
        qInfo("%lld of %d steps typed", qlonglong(steps.size()), allSteps);
        if (stoppedByFailures)
            QVERIFY2(steps.size() >= 100 && steps.size() <= allSteps, qPrintable(QString::number(steps.size())));
        else
            QCOMPARE(steps.size(), allSteps);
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
