#include "ConversationProbe.h"

#include "kit/Places.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionRun.h"

#include <QTest>

using namespace permissionstool;
using namespace conversationtest;

// The run's command phase, piece by piece, against a probe in place of the pane and the terminal: how a run ends
// when the far side falls silent, is cut in a step or loses its helper, the steps a lasting step shows, failures in
// a row, the remote list's exits, and Set All with no set.
class TestPermissionConversationEnds : public QObject
{
    Q_OBJECT

    // Appends to *readAt, as the run types each line, the entry the run had read up to then.
    static void noteWhereLinesAreTyped(Conversation& run, QList<int>* readAt)
    {
        const auto write = run.link.writeLine;
        run.link.writeLine = [&run, readAt, write](const QString& line) {
            readAt->append(run.bpsetupArrayNumber);
            return write(line);
        };
    }

private slots:
    void init() { kit::places::clearOverrides(); }

    // The login time-out holds from the start until the far side answers the run's first command with the run's own
    // mark; from then on the run ends when the far side says nothing for the time-out, and says what it waited for.
    void aSilentFarSideEndsTheRun_data()
    {
        QTest::addColumn<int>("answered"); // how far the far side answers: 0 up to its prompt, 1 the first command too
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("waited");
        QTest::addColumn<QString>("cut"); // what the explanation and the log say of the step left part done
        QTest::newRow("silent after its prompt")
            << 0 << "Logged in to 10.9.9.9, but it did not answer the run's first command within 10 seconds."
            << "The run waited for the answer to: printf" << "";
        QTest::newRow("silent in a step")
            << 1 << "Nothing was heard from 10.9.9.9 for 10 seconds." << "The run waited for the end of step 2 of 4"
            << "Step 2 of 2 was cut off while it ran, and was left part done";
    }
    void aSilentFarSideEndsTheRun()
    {
        QFETCH(int, answered);
        QFETCH(QString, alert);
        QFETCH(QString, waited);
        QFETCH(QString, cut);
        Conversation run;
        Probe probe;
        probe.user = QStringLiteral("root");
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel||700"}, QStringLiteral("root"));
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        QVERIFY(probe.timer);
        for (const char* step : {"S|bash-5.2$ ", "R|Welcome $ ", "R|bash-5.2$ "}) {
            probe.timer = false;
            feed(run, probe, QString::fromLatin1(step));
            QVERIFY2(probe.timer, step); // each line typed before the answer gets the whole time-out
        }
        // Output that is not the answer does not hold the time-out off.
        probe.timer = false;
        feed(run, probe, QStringLiteral("R|motd line\r"));
        QVERIFY(!probe.timer);
        if (answered > 0) {
            farSideDiffers(run, probe);
            QVERIFY(probe.timer);
            // The first step's output restarts the count; then the second step hears nothing.
            probe.timer = false;
            feed(run, probe, QStringLiteral("R|ok\rbash-5.2$ "));
            QVERIFY(probe.timer);
        }
        QVERIFY(run.isRunning());
        const qsizetype sent = probe.writes.size();
        run.loginTimedOut();
        QVERIFY(!run.isRunning());
        QVERIFY(!probe.timer);
        QCOMPARE(probe.writes.size(), sent);
        QCOMPARE(probe.alerts, QStringList{alert});
        QVERIFY2(probe.explanations.value(0).startsWith(waited), qPrintable(probe.explanations.value(0)));
        QCOMPARE(probe.explanations.value(0).contains(cut), true);
        QCOMPARE(probe.details.contains(QLatin1String("was left part done")), !cut.isEmpty());
        if (!cut.isEmpty())
            QVERIFY(probe.explanations.value(0).contains(QLatin1String("Run the set again to finish it")));
    }

    // A run ended while a step runs, by Stop or by the far side hanging up, says in its alert and its log which step
    // it cut, that it was left part done and that running the set again finishes it; stopped between steps or
    // before them, it says nothing more than that the login stopped.
    void aRunCutInAStepSaysWhichStep_data()
    {
        QTest::addColumn<QString>("how");     // stop or hang up
        QTest::addColumn<int>("stepsDone");   // the steps that ended before
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("cut");
        QTest::newRow("stopped in the first step") << "stop" << 0 << "The run was stopped in the middle of a step."
                                                   << "Step 1 of 2 was cut off while it ran";
        QTest::newRow("stopped in the second step") << "stop" << 1 << "The run was stopped in the middle of a step."
                                                    << "Step 2 of 2 was cut off while it ran";
        QTest::newRow("stopped at the exits") << "stop" << 2 << "" << "";
        QTest::newRow("the far side hangs up in the first step")
            << "hang up" << 0 << "The connection to 10.9.9.9 ended in the middle of a step."
            << "Step 1 of 2 was cut off while it ran";
    }
    void aRunCutInAStepSaysWhichStep()
    {
        QFETCH(QString, how);
        QFETCH(int, stepsDone);
        QFETCH(QString, alert);
        QFETCH(QString, cut);
        Conversation run;
        Probe probe;
        probe.user = QStringLiteral("root");
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel|-R|-R 700"}, QStringLiteral("root"));
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step : {"S|bash-5.2$ ", "R|Welcome $ ", "R|bash-5.2$ "})
            feed(run, probe, QString::fromLatin1(step));
        farSideDiffers(run, probe);
        for (int done = 0; done < stepsDone; ++done)
            feed(run, probe, QStringLiteral("R|ok\rbash-5.2$ "));
        const qsizetype sent = probe.writes.size();
        if (how == QLatin1String("stop"))
            run.setAll(QStringLiteral("Stop"));
        else
            feed(run, probe, QStringLiteral("S|Connection to 10.9.9.9 closed.\rbash-5.2$ "));
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.writes.size(), sent);
        QCOMPARE(probe.alerts, alert.isEmpty() ? QStringList() : QStringList{alert});
        QCOMPARE(probe.statuses.last(), Conversation::StoppedStatus);
        if (!cut.isEmpty()) {
            for (const QString& said : {probe.explanations.value(0), probe.details}) {
                QVERIFY2(said.contains(cut + QStringLiteral(", and was left part done")), qPrintable(said));
                QVERIFY2(
                    said.contains(QLatin1String("Run the set again to finish it: each step is safe to run again.")),
                    qPrintable(said));
            }
        } else {
            QVERIFY(!probe.details.contains(QLatin1String("part done")));
        }
    }

    // The helper that serves a run goes away before its last step (sudo refused it, it was ended): the shell's prompt
    // comes where the helper's would, and once nothing more follows it the run ends, with what was said marked as a
    // failure, and no further step is typed into the shell.
    void aHelperThatEndsEndsTheRun_data()
    {
        // After the helper's start line, whose echo ends at the line end a row may begin with; "P" stands for the
        // helper's prompt, "ASK" for sudo's question in the run's words, which begins a line of its own.
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<int>("stepsSent");     // the served steps written before the end
        QTest::addColumn<QString>("said");
        QTest::addColumn<QString>("why");
        QTest::addColumn<QString>("cut"); // the step the explanation and the log name as left part done
        const QString ended = QStringLiteral("The helper ended before the run had finished.");
        QTest::newRow("sudo gives up on the password")
            << QStringList{"H|\rASK", "S|\rsudo: 3 incorrect password attempts\rbash-5.2$ "} << 0
            << "incorrect password attempts" << ended << "";
        QTest::newRow("the helper cannot start")
            << QStringList{"S|bash: /x/kav-safeop: No such file or directory\rbash-5.2$ ", "L"} << 0
            << "No such file or directory" << ended << "";
        // "E" stands for the helper's line that ends a step of a line holding several.
        QTest::newRow("the helper is ended mid-run")
            << QStringList{"S|P", "S|done\rE", "S|Killed\rbash-5.2$ ", "L"} << 1 << "Killed" << ended
            << "Step 2 of 4 was cut off while it ran, and was left part done";
        QTest::newRow("the helper answers fewer steps than a line holds")
            << QStringList{"S|P", "S|done\rE", "S|kav-safeop: not a step\rP"} << 1 << "kav-safeop: not a step"
            << "The helper answered fewer steps than it was given." << "";
    }
    void aHelperThatEndsEndsTheRun()
    {
        QFETCH(QStringList, steps);
        QFETCH(int, stepsSent);
        QFETCH(QString, said);
        QFETCH(QString, why);
        QFETCH(QString, cut);
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.sheetAnswers = {"pw"};
        probe.set = permissionstest::set("Local", {"/Users/<username>|<Username>|staff|-R|-R 700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        const QString frame = frameOf(probe.writes.last());
        feed(run, probe, "S|" + frame + "\ra\rb\r" + frame + "\rbash-5.2$ ");
        QCOMPARE(run.bpsharray.size(), 1 + 1 + 4 + 1);
        const QString start = run.bpsharray.at(1);
        const QString prompt = servePrompt(start.section(QLatin1Char(' '), -1));
        const QRegularExpressionMatch token =
            QRegularExpression(QStringLiteral("\\(([0-9a-f]+)''([0-9a-f]+)\\)")).match(start);
        QVERIFY(token.hasMatch());
        const QString ask = sudoPrompt(token.captured(1) + token.captured(2));
        for (const QString& step : std::as_const(steps))
            feed(run, probe,
                 QString(step)
                     .replace(QLatin1String("ASK"), ask)
                     .replace(QLatin1String("P"), prompt)
                     .replace(QLatin1String("E"),
                              "kav-safeop " + start.section(QLatin1Char(' '), -1) + " end of step\r"));
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.writes.filter(QStringLiteral("--root ")).size(), stepsSent);
        QVERIFY(!probe.writes.contains(QStringLiteral("exit")));
        QVERIFY2(probe.details.contains(said), qPrintable(probe.details));
        QVERIFY2(probe.details.contains(why), qPrintable(probe.details));
        QVERIFY(probe.failuresShown >= 1);
        QCOMPARE(probe.alerts, QStringList{"The run ended before it had finished."});
        QCOMPARE(probe.explanations.value(0).contains(QLatin1String("was left part done")), !cut.isEmpty());
        QVERIFY2(probe.explanations.value(0).contains(cut) && probe.details.contains(cut), qPrintable(probe.details));
        QCOMPARE(probe.statuses.last(), Conversation::StoppedStatus);
        QCOMPARE(probe.releases, 1);
    }

    // With every step logged, the steps done go to Details a batch at a time; a step that lasts (the helper says it
    // is still working) shows the ones done before it at once, not only when the run ends minutes later.
    void aStepThatLastsShowsTheStepsDoneBeforeIt()
    {
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.onlyErrors = false;
        probe.set = permissionstest::set("Local", {"/srv/a|root|wheel||700", "/srv/big|root|wheel|-R|-R 700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        QCOMPARE(run.bpsharray.size(), 1 + 1 + 4 + 1);
        const QString token = run.bpsharray.at(1).section(QLatin1Char(' '), -1);
        const QString prompt = servePrompt(token);
        // The four steps go in one line; the first two end, and the third says it is working.
        feed(run, probe, "S|" + prompt);
        QCOMPARE(probe.writes.last(), run.bpsharray.mid(2, 4).join(" ; --token " + token + " "));
        const QString ended = "kav-safeop " + token + " end of step\r";
        feed(run, probe, "S|" + ended + ended + "kav-safeop " + token + " working: 4096 entries\r");
        QVERIFY2(probe.details.contains(QLatin1String("chown 'root':'wheel' '/srv/a'\rchmod 700 '/srv/a'\r")),
                 qPrintable(probe.details));
        QVERIFY(!probe.details.contains(QLatin1String("/srv/big")));
        QVERIFY(!probe.details.contains(QLatin1String(" working: ")));
        QVERIFY(run.isRunning());
    }

    void failuresInARowAreCountedAndASuccessStartsAgain()
    {
        // 150 folders: 300 commands; 99 failures, a success, then 100 failures stop the run. The steps go to the
        // helper several a line, each but a line's last ended by the helper's line, the last by its prompt.
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.set = permissionstest::set("Local", {"/Users/<username>|<Username>|staff||700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        const QString frame = frameOf(probe.writes.last());
        QString listing = probe.writes.last() + "\r" + frame + "\r";
        for (int i = 0; i < 150; ++i)
            listing += QStringLiteral("u%1\r").arg(i, 3, 10, QLatin1Char('0'));
        listing += frame + "\r";
        feed(run, probe, QStringLiteral("S|") + listing + QStringLiteral("bash-5.2$ "));
        // The helper's start, 300 steps, its exit.
        QCOMPARE(run.bpsharray.size(), 303);
        const QString token = run.bpsharray.at(1).section(QLatin1Char(' '), -1);
        const QString prompt = servePrompt(token);
        feed(run, probe, "S|" + prompt);
        int typed = 0;    // the steps typed to the helper
        int lines = 0;    // the lines they were typed in
        int answered = 0; // of the line last typed
        const auto answer = [&](const QString& said) {
            const int steps = int(probe.writes.last().count(" ; --token " + token + " ")) + 1;
            if (answered == 0) {
                typed += steps;
                ++lines;
            }
            const bool last = ++answered == steps;
            feed(run, probe, "S|" + said + (last ? prompt : "kav-safeop " + token + " end of step\r"));
            if (last)
                answered = 0;
        };
        const QString failing = QStringLiteral("/usr/bin/chown: invalid user: 'u:staff'\r");
        for (int i = 0; i < 99; ++i)
            answer(failing);
        QCOMPARE(run.BPerrcount, 99);
        // Many steps a line, and none past the 100th failure that may come.
        QCOMPARE(typed, 100);
        QVERIFY(lines > 1 && lines < 10);
        answer(QString());
        QCOMPARE(run.BPerrcount, 0);
        for (int i = 0; i < 99; ++i)
            answer(failing);
        QVERIFY(run.isRunning());
        const qsizetype sent = probe.writes.size();
        answer(failing);
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.writes.size(), sent); // the command after the 100th failure is not sent
        QCOMPARE(typed, 200);                // nor was it typed in a line before
        QCOMPARE(probe.failuresShown, 199);
        QCOMPARE(probe.alerts, QStringList{"Over 100 consecutive errors were encountered. Stopping execution"});
        QCOMPARE(probe.statuses.last(), Conversation::StoppedStatus);
    }

    // A line of steps whose every step has answered, none failing, is followed at once by the next line, typed before
    // the answers are read (reading them cannot change that line), so that the helper goes on meanwhile; after a line
    // holding a failure, or one the helper answered fewer steps of than it was given, the next is typed only once
    // the answers are read, if at all.
    void theNextLineIsTypedAheadOnlyAfterACleanLine()
    {
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.onlyErrors = false;
        probe.set = permissionstest::set("Local", {"/Users/<username>|<Username>|staff||700"});
        probe.connect(run);
        // The entry the run had read up to when each line was typed.
        QList<int> readAt;
        noteWhereLinesAreTyped(run, &readAt);
        run.setAll(QStringLiteral("Set All"));
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        const QString frame = frameOf(probe.writes.last());
        QString listing = probe.writes.last() + "\r" + frame + "\r";
        for (int i = 0; i < 150; ++i)
            listing += QStringLiteral("u%1\r").arg(i, 3, 10, QLatin1Char('0'));
        feed(run, probe, QStringLiteral("S|") + listing + frame + QStringLiteral("\rbash-5.2$ "));
        const QString token = run.bpsharray.at(1).section(QLatin1Char(' '), -1);
        const QString prompt = servePrompt(token);
        const QString ended = "kav-safeop " + token + " end of step\r";
        const QString then = " ; --token " + token + " ";
        feed(run, probe, "S|" + prompt);
        // The answers to the line last typed, whole, with failing at the steps of failing.
        const auto answers = [&](const QString& line, const QList<int>& failing, int missing = 0) {
            const int steps = int(line.count(then)) + 1;
            const QString refusal = QStringLiteral("/usr/bin/chown: invalid user: 'u:staff'\r");
            QString said;
            for (int i = 0; i < steps - missing; ++i)
                said += (failing.contains(i) ? refusal : QString()) + (i + 1 < steps - missing ? ended : prompt);
            return said;
        };
        const QString first = probe.writes.last();
        const int firstEntry = run.bpsetupArrayNumber;
        const int firstSteps = int(first.count(then)) + 1;
        QVERIFY(firstSteps > 10);
        feed(run, probe, "S|" + answers(first, {}));
        // Typed before the first line's answers were read, and the very line the run would type after them.
        QCOMPARE(readAt.last(), firstEntry);
        const QString second = probe.writes.last();
        QCOMPARE(second.section(then, 0, 0), run.bpsharray.at(firstEntry + firstSteps));
        QCOMPARE(second, run.bpsharray.mid(firstEntry + firstSteps, int(second.count(then)) + 1).join(then));
        QCOMPARE(run.bpsetupArrayNumber, firstEntry + firstSteps);
        QCOMPARE(probe.writes.count(second), 1);
        // A failure in the second line: the third is typed once the answers are read.
        feed(run, probe, "S|" + answers(second, {3}));
        const QString third = probe.writes.last();
        QVERIFY(third != second);
        QCOMPARE(readAt.last(), run.bpsetupArrayNumber);
        QCOMPARE(probe.failuresShown, 1);
        // The helper answers fewer steps of the third line than it was given: nothing more is typed, and the run ends.
        const qsizetype written = probe.writes.size();
        feed(run, probe, "S|" + answers(third, {}, 1));
        QCOMPARE(probe.writes.size(), written);
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.alerts, QStringList{"The run ended before it had finished."});
        // Every folder of the first two lines logged once, in order, its steps as the administrator would type them.
        qsizetype at = 0;
        for (int i = 0; i < firstSteps / 2 + int(second.count(then) + 1) / 2; ++i) {
            const QString mode = QStringLiteral("chmod 700 '/Users/u%1'\r").arg(i, 3, 10, QLatin1Char('0'));
            QCOMPARE(probe.details.count(mode), 1);
            QVERIFY2(probe.details.indexOf(mode) > at, qPrintable(mode));
            at = probe.details.indexOf(mode);
        }
    }

    // A step of shell text goes alone, and never ahead: it is typed only at the helper's prompt, once the answers
    // before it are read, so that no shell could read it should the helper end meanwhile.
    void aStepOfShellTextIsNeverTypedAhead()
    {
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.set = permissionstest::set("Local", {"/srv/a|root|wheel||700", "/srv/b|root|wheel||700 $HOME"});
        probe.connect(run);
        QList<int> readAt;
        noteWhereLinesAreTyped(run, &readAt);
        run.setAll(QStringLiteral("Set All"));
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        const QString token = run.bpsharray.at(1).section(QLatin1Char(' '), -1);
        const QString prompt = servePrompt(token);
        const QString ended = "kav-safeop " + token + " end of step\r";
        feed(run, probe, "S|" + prompt);
        // The first line's steps (a's owner and mode, b's owner), answered whole and clean.
        QCOMPARE(int(probe.writes.last().count(" ; --token " + token + " ")) + 1, 3);
        feed(run, probe, "S|" + ended + ended + prompt);
        QCOMPARE(probe.writes.last(), run.bpsharray.at(5));
        QVERIFY(typedAlone(probe.writes.last()));
        QCOMPARE(readAt.last(), 5);
        QCOMPARE(probe.writes.count(run.bpsharray.at(5)), 1);
    }

    void aRemoteListEndsWithTwoExits()
    {
        Conversation run;
        Probe probe;
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel||700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step : {"S|bash-5.2$ ", "R|admin@far:~$ ", "R|bash-5.2$ "})
            feed(run, probe, QString::fromLatin1(step));
        farSideDiffers(run, probe);
        QCOMPARE(run.bpsharray.mid(3), (QStringList{"exit", "exit"}));
        QCOMPARE(probe.maximum, 4);
        for (const char* step : {"R|ok\rbash-5.2$ ", "R|ok\rbash-5.2$ ", "R|exit\radmin@far:~$ "})
            feed(run, probe, QString::fromLatin1(step));
        QCOMPARE(probe.writes.last(), QStringLiteral("exit"));
        QVERIFY(run.isRunning());
        feed(run, probe, QStringLiteral("S|logout\rbash-5.2$ "));
        QVERIFY(!run.isRunning());
    }

    void setAllWithNoSetDoesNothing()
    {
        Conversation run;
        Probe probe;
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        QVERIFY(!run.isRunning());
        QVERIFY(probe.statuses.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPermissionConversationEnds)
#include "tst_permissionconversationends.moc"
