#include "ConversationProbe.h"

#include "kit/Places.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionRun.h"

#include <QTest>

using namespace permissionstool;
using namespace conversationtest;

// The run's login through the shell, piece by piece, against a probe in place of the pane and the terminal: the
// far side's prompts and questions, the password only to a question that waits, and what a local run sends first.
class TestPermissionConversation : public QObject
{
    Q_OBJECT

private slots:
    void init() { kit::places::clearOverrides(); }

    void remoteLogins_data()
    {
        QTest::addColumn<QStringList>("steps");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<QStringList>("writes");
        QTest::addColumn<QStringList>("sheets");
        QTest::addColumn<QStringList>("alerts");
        QTest::addColumn<bool>("running");

        const QString ssh = sshCommand(QStringLiteral("admin"), QStringLiteral("10.9.9.9"));
        const QString shell = remoteShellCommand();
        const QString ask = QStringLiteral("Password:");
        QTest::newRow("key login, no Last login")
            << QStringList{"S|bash-5.2$ ", "R|Welcome\radmin@far:~$ "} << QStringList{} << QStringList{ssh, shell}
            << QStringList{} << QStringList{} << true;
        QTest::newRow("password, then a prompt without Last login")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\radmin@far:~$ "} << QStringList{"pw"}
            << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("Last login before the prompt")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon", "R| from x\r",
                           "R|admin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("rejection in a piece of its own")
            << QStringList{"S|bash-5.2$ ",
                           "H|admin@10.9.9.9's password: ", "R|\rPermission denied, please try again.\r",
                           "H|admin@10.9.9.9's password: "}
            << QStringList{"a", "b"} << QStringList{ssh, "a", "b"}
            << QStringList{ask, "Password incorrect, please try again."} << QStringList{} << true;
        QTest::newRow("rejection with the next question")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ",
                           "H|\rPermission denied, please try again.\radmin@10.9.9.9's password: "}
            << QStringList{"a", "b"} << QStringList{ssh, "a", "b"}
            << QStringList{ask, "Password incorrect, please try again."} << QStringList{} << true;
        QTest::newRow("final refusal")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ",
                           "S|\radmin@10.9.9.9: Permission denied (publickey,password).\rbash-5.2$ "}
            << QStringList{"a"} << QStringList{ssh, "a"} << QStringList{ask}
            << QStringList{"User or password is incorrect. Permission denied"} << false;
        QTest::newRow("\"password:\" in the middle of output is no question")
            << QStringList{"S|bash-5.2$ ", "R|Your password: is about to expire\rsoon\r"} << QStringList{}
            << QStringList{ssh} << QStringList{} << QStringList{} << true;
        QTest::newRow("a question the terminal does not hide gets nothing")
            << QStringList{"S|bash-5.2$ ", "S|Password: "} << QStringList{"pw"} << QStringList{ssh} << QStringList{}
            << QStringList{} << true;
        QTest::newRow("ssh ends without a login")
            << QStringList{"S|bash-5.2$ ", "S|" + ssh + "\rssh: Could not resolve hostname far\rbash-5.2$ "}
            << QStringList{} << QStringList{ssh} << QStringList{} << QStringList{"ssh: Could not resolve hostname far"}
            << false;
        QTest::newRow("not an admin") << QStringList{"S|bash-5.2$ ", "R|admin is not in the sudoers file.\r"}
                                      << QStringList{} << QStringList{ssh} << QStringList{}
                                      << QStringList{"User is not an admin. Permission denied"} << false;
        QTest::newRow("an old login method")
            << QStringList{"S|bash-5.2$ ", "R|Permission denied (gssapi,publickey,keyboard-interactive)\r"}
            << QStringList{} << QStringList{ssh} << QStringList{}
            << QStringList{"Permission denied (gssapi,publickey,keyboard-interactive)\r"} << false;
        QTest::newRow("ssh's changed host key")
            << QStringList{"S|bash-5.2$ ",
                           "R|@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r"
                           "@    WARNING: REMOTE HOST IDENTIFICATION HAS CHANGED!     @\r"
                           "@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@@\r"}
            << QStringList{} << QStringList{ssh} << QStringList{} << QStringList{"Warning generated."} << false;
        // The login rules read only what ssh itself says, in its own shapes: a server's banner and its message of
        // the day are text of their own.
        QTest::newRow("a banner of \"@\" lines")
            << QStringList{"S|bash-5.2$ ",
                           "R|@@@@@@@@@@@@@@@@@@@@@@@@\r@  Authorised use only  @\r@@@@@@@@@@@@@@@@@@@@@@@@\r",
                           "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon from x\r", "R|admin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a message of the day holding \"Permission denied\"")
            << QStringList{"S|bash-5.2$ ",
                           "H|admin@10.9.9.9's password: ", "R|\rPrinting: Permission denied for guests.\r",
                           "R|Last login: Mon from x\radmin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a banner before the question names no refusal")
            << QStringList{"S|bash-5.2$ ", "R|Access is Permission denied (to guests).\r",
                           "H|admin@10.9.9.9's password: ", "R|\radmin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a message of the day before Last login in a refusal's shape")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ",
                           "R|\rPrinter: Permission denied (guests).\r", "R|Last login: Mon from x\radmin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a framed banner warning")
            << QStringList{"S|bash-5.2$ ", "R|@@@@@ WARNING: authorised use only @@@@@\r",
                           "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon from x\r", "R|admin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a banner asking to try again is no rejection")
            << QStringList{"S|bash-5.2$ ", "H|Backups run at night, please try again.\radmin@10.9.9.9's password: ",
                           "R|\radmin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        // After the login the password goes only to sudo's question in the run's own words: a far side that asks in
        // other words, on the line's end and then waits, gets nothing typed, whether it hides the typing or not.
        QTest::newRow("a look-alike question after Last login")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ",
                           "R|\rLast login: Mon from x\rWelcome. Enter the door code at the Password: ", "L", "L", "H|"}
            << QStringList{"pw"} << QStringList{ssh, "pw"} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("a hidden look-alike with Last login")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ",
                           "H|\rLast login: Mon from x\rWelcome. Enter the door code at the Password: ", "L", "H|"}
            << QStringList{"pw"} << QStringList{ssh, "pw"} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("sudo's usual words after Last login")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon from x\r",
                           "H|[sudo] password for admin: ", "L"}
            << QStringList{"pw"} << QStringList{ssh, "pw"} << QStringList{ask} << QStringList{} << true;
        // Before the login, a hidden question with the run's own shell in front is not ssh's.
        QTest::newRow("a hidden question of the run's own shell")
            << QStringList{"S|bash-5.2$ ", "S|Password: ", "T|"} << QStringList{"pw"} << QStringList{ssh}
            << QStringList{} << QStringList{} << true;
        // Whatever echoes the typed password, its line is not shown.
        QTest::newRow("an echoed password")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|p", "R|w\rLast login: Mon from x\r",
                           "R|admin@far:~$ "}
            << QStringList{"pw"} << QStringList{ssh, "pw", shell} << QStringList{ask} << QStringList{} << true;
        QTest::newRow("cancelled sheet") << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: "}
                                         << QStringList{""} << QStringList{ssh} << QStringList{ask} << QStringList{}
                                         << false;
        // A password that no terminal line can hold is refused with the reason, and nothing of it is typed; one with
        // a tab is typed as it is.
        QTest::newRow("a password with a line break")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: "} << QStringList{"pw\nid"}
            << QStringList{ssh} << QStringList{ask}
            << QStringList{"The password cannot be typed: it holds a line break."} << false;
        QTest::newRow("a password with a NUL")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: "}
            << QStringList{QStringLiteral("pw") + QChar(0)}
            << QStringList{ssh} << QStringList{ask}
            << QStringList{"The password cannot be typed: it holds a NUL character."} << false;
        QTest::newRow("a password with a tab")
            << QStringList{"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon from x\r",
                           "R|admin@far:~$ "}
            << QStringList{"p\tw"} << QStringList{ssh, "p\tw", shell} << QStringList{ask} << QStringList{} << true;
    }
    void remoteLogins()
    {
        QFETCH(QStringList, steps);
        QFETCH(QStringList, answers);
        QFETCH(QStringList, writes);
        QFETCH(QStringList, sheets);
        QFETCH(QStringList, alerts);
        QFETCH(bool, running);

        Conversation run;
        Probe probe;
        probe.onlyErrors = false;
        probe.set = permissionstest::set("Remote", {"/srv/<username>|<Username>|staff||700"});
        probe.sheetAnswers = answers;
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        QVERIFY(run.isRunning());
        QVERIFY(probe.timer);
        for (const QString& step : steps)
            feed(run, probe, step);
        QCOMPARE(probe.writes, writes);
        QCOMPARE(probe.sheets, sheets);
        QCOMPARE(probe.alerts, alerts);
        QCOMPARE(run.isRunning(), running);
        // Until the far side answers the run's first command, the login time-out holds; no sheet is cut by it.
        QCOMPARE(probe.timer, running);
        QVERIFY(!probe.timerAtSheet.contains(true));
        // No password is ever shown or logged, echoed or not.
        QVERIFY2(!probe.details.contains(QLatin1String("pw")), qPrintable(probe.details));
    }

    // After "Last login" a far prompt that does not end as the run knows prompts ("root@remote ~> ") never leaves
    // the run waiting for ever: the login timer runs again, and its end ends the run with a message.
    void anUnknownFarPromptEndsTheRunWithAMessage()
    {
        Conversation run;
        Probe probe;
        probe.set = permissionstest::set("Remote", {"/srv/<username>|<Username>|staff||700"});
        probe.sheetAnswers = QStringList{"pw"};
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step :
             {"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\rLast login: Mon from x\r", "R|root@remote ~> "})
            feed(run, probe, step);
        QCOMPARE(probe.writes, (QStringList{sshCommand("admin", "10.9.9.9"), "pw"}));
        QVERIFY(probe.timer);
        QVERIFY(run.isRunning());
        run.loginTimedOut();
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.alerts,
                 QStringList{"Logged in to 10.9.9.9, but its shell showed no prompt the run knows after 10 seconds."});
    }

    void aPasswordGoesOnlyToAQuestionThatStaysInARemoteSession()
    {
        Conversation run;
        Probe probe;
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel||700", "/srv/y|root|wheel||700"});
        probe.sheetAnswers = {"pw"};
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step : {"S|bash-5.2$ ", "H|admin@10.9.9.9's password: ", "R|\radmin@far:~$ ", "R|bash-5.2$ "})
            feed(run, probe, QString::fromLatin1(step));
        farSideDiffers(run, probe);
        QCOMPARE(probe.writes.size(), 5); // ssh, the password, the shell, the far side's system, the first command
        QVERIFY(run.bppasswordsuccess);

        // Output cut right after a path that ends in "Password:": the run waits and looks again.
        feed(run, probe, QStringLiteral("R|chmod: cannot access '/srv/Password:"));
        QCOMPARE(probe.writes.size(), 5);
        QCOMPARE(probe.looksAgain, 1);
        feed(run, probe, QStringLiteral("R|': No such file or directory\rbash-5.2$ "));
        QCOMPARE(probe.writes.size(), 6);
        QCOMPARE(probe.failuresShown, 1);

        // A question in sudo's usual words is not the run's: even once it has stayed, nothing is typed.
        feed(run, probe, QStringLiteral("R|[sudo] password for admin: "));
        feed(run, probe, QStringLiteral("L"));
        QCOMPARE(probe.writes.size(), 6);
        // sudo asks in the words the run gave it, which the typed command shows only cut in two: over ssh, where this
        // terminal cannot see the far side hide the typing, the stored password answers it without a sheet.
        const QRegularExpressionMatch token =
            QRegularExpression(QStringLiteral(" -p '\\[sudo\\] password for this run \\(([0-9a-f]+)''([0-9a-f]+)\\): ' "))
                .match(run.bpsharray.at(2));
        QVERIFY2(token.hasMatch(), qPrintable(run.bpsharray.at(2)));
        const QString prompt = sudoPrompt(token.captured(1) + token.captured(2));
        QVERIFY(!probe.writes.join(QString()).contains(prompt.trimmed()));
        feed(run, probe, "R|\r" + prompt);
        QCOMPARE(probe.writes.size(), 7);
        QCOMPARE(probe.writes.last(), QStringLiteral("pw"));
        QCOMPARE(probe.sheets, QStringList{"Password:"});
        // The prompt after the answer performs the step that waited.
        feed(run, probe, QStringLiteral("R|\rbash-5.2$ "));
        QCOMPARE(probe.writes.size(), 8);
        QCOMPARE(probe.writes.last(), run.bpsharray.at(3));

        // A name that holds the run's own question (anyone on the far computer may read it in the list of processes)
        // in a step's output cut right after it is no question: nothing is typed, and the step ends at its prompt.
        feed(run, probe, "R|chmod: cannot access '/srv/y/" + prompt);
        feed(run, probe, QStringLiteral("L"));
        QCOMPARE(probe.writes.size(), 8);
        feed(run, probe, QStringLiteral("R|': No such file or directory\rbash-5.2$ "));
        QCOMPARE(probe.writes.size(), 9);
        QCOMPARE(probe.writes.last(), run.bpsharray.at(4));
        QVERIFY(!probe.details.contains(QLatin1String("pw")));
    }

    void aLocalRunSendsNothingBeforeTheFirstPrompt()
    {
        Conversation run;
        Probe probe;
        probe.user = permissionstest::Whoami;
        probe.address = permissionstest::MyIP;
        probe.set = permissionstest::set("Local", {"/Users/<username>|<Username>|staff|-R|-R 700",
                                                   "/Users/<username>/Public|<Username>|staff|-R|-R 755"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        QVERIFY(!probe.timer);
        QVERIFY(probe.writes.isEmpty());
        feed(run, probe, QStringLiteral("S|bash-5.2$ "));
        QCOMPARE(probe.writes.size(), 1);
        QVERIFY(probe.writes.first().contains(QLatin1String("/bin/ls -1b -- '/Users/'")));
        const QString frame = frameOf(probe.writes.first());
        feed(run, probe, "S|" + probe.writes.first() + "\r" + frame + "\rjdoe\rShared\r.x\r" + frame + "\rbash-5.2$ ");
        QCOMPARE(probe.writes.size(), 2);
        QCOMPARE(probe.writes.last(), probe.writes.first());
        feed(run, probe, "S|" + probe.writes.first() + "\r" + frame + "\rjdoe\rbob\r" + frame + "\rbash-5.2$ ");
        // One helper for the run, started through sudo; two lines' listings: jdoe for the first, jdoe and bob for
        // the second, the steps typed to the helper in one line; its exit; no ssh exits in a local run.
        QCOMPARE(run.bpsharray.size(), 1 + 1 + 2 + 4 + 1);
        QCOMPARE(probe.maximum, 8);
        QVERIFY(run.bpIsSettingPrivs);
        const QString start = run.bpsharray.at(1);
        const QRegularExpressionMatch started =
            QRegularExpression(QStringLiteral("^/usr/bin/sudo -p '\\[sudo\\] password for this run \\(([0-9a-f]{8})''"
                                              "([0-9a-f]{8})\\): ' /\\S*/kav-safeop serve --token [0-9a-f]{16}$"))
                .match(start);
        QVERIFY2(started.hasMatch(), qPrintable(start));
        const QString sudoAsks = sudoPrompt(started.captured(1) + started.captured(2));
        QCOMPARE(probe.writes.last(), start);
        QCOMPARE(run.bpsharray.at(2), QStringLiteral("--root '/Users/' --path 'jdoe' --file-as name -- /usr/bin/chown "
                                                     "-R 'jdoe':'staff'"));
        QCOMPARE(run.bpsharray.at(7), QStringLiteral("--root '/Users/' --path 'bob/Public' --file-as descriptor -- "
                                                     "/bin/chmod -R 755"));
        QCOMPARE(run.bpsharray.last(), QStringLiteral("exit"));
        const QString prompt = servePrompt(start.section(QLatin1Char(' '), -1));
        // sudo asks once, for the helper, in the run's words: the sheet answers, and the helper's first prompt sends
        // the first step.
        probe.sheetAnswers = {"pw"};
        feed(run, probe, "S|" + start + "\r" + sudoAsks);
        QCOMPARE(probe.writes.last(), start);
        probe.hidden = true;
        feed(run, probe, QStringLiteral("H|"));
        QCOMPARE(probe.writes.last(), QStringLiteral("pw"));
        feed(run, probe, "S|\r" + prompt);
        // Every step in one line, in their order, ";" and the run's token between them; the helper ends each but the
        // last with its token's line, and its prompt ends the last.
        const QString then = " ; --token " + start.section(QLatin1Char(' '), -1) + " ";
        QCOMPARE(probe.writes.last(), run.bpsharray.mid(2, 6).join(then));
        const QString ended = "kav-safeop " + start.section(QLatin1Char(' '), -1) + " end of step\r";
        // A shell's prompt inside a step's output, where a piece was cut, ends no step; nor does the end of a step,
        // which only counts the step.
        feed(run, probe, "S|" + probe.writes.last() + "\rchanged ownership of '/Users/jdoe/a# ");
        feed(run, probe, "S|b' from root to jdoe\r" + ended + "done\r" + ended.left(20));
        QCOMPARE(run.bpsetupArrayNumber, 3);
        // Nor does the helper's own prompt inside a name (anyone may read its token in the list of processes), where a
        // piece was cut right after it: the step still works, and the next line would reach the helper early; nor
        // the line that ends a step inside a name.
        const qsizetype typed = probe.writes.size();
        feed(run, probe, "S|" + ended.mid(20) + "changed ownership of '/Users/jdoe/x" + prompt);
        QCOMPARE(probe.writes.size(), typed);
        feed(run, probe, "S|' from root to jdoe\rchanged ownership of '" + ended + "' from root to jdoe\r" + ended);
        QCOMPARE(run.bpsetupArrayNumber, 5);
        feed(run, probe, "S|done\r" + ended + ended);
        QCOMPARE(run.bpsetupArrayNumber, 7);
        QCOMPARE(probe.writes.size(), typed);
        QCOMPARE(probe.writes.last(), run.bpsharray.mid(2, 6).join(then));
        feed(run, probe, "S|done\r" + prompt);
        QCOMPARE(probe.writes.last(), QStringLiteral("exit"));
        feed(run, probe, QStringLiteral("S|exit\rbash-5.2$ "));
        QVERIFY(!run.isRunning());
        QCOMPARE(probe.failuresShown, 0);
        QCOMPARE(probe.releases, 1);
        QCOMPARE(probe.writes.count(start), 1);
        QVERIFY(probe.alerts.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPermissionConversation)
#include "tst_permissionconversation.moc"
