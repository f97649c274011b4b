#include "PermissionsTestSupport.h"

#include "kit/Places.h"
#include "tools/permissions/FarHelper.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionRun.h"

#include <QCryptographicHash>
#include <QProcess>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

using namespace permissionstool;

namespace {

// The pane and the shell as the conversation sees them: what it wrote, said and showed, and the state of the
// terminal that each piece of output arrives in.
struct Probe
{
    std::shared_ptr<BPermissionSet> set;
    QString user = QStringLiteral("admin");
    QString address = QStringLiteral("10.9.9.9");
    bool onlyErrors = true;
    bool hidden = false; // the terminal hides what is typed
    bool atShell = true; // the terminal's foreground is the run's own shell
    int jammedWrite = -1; // the write the terminal does not take whole
    QStringList sheetAnswers;

    QStringList writes;
    QStringList alerts;
    QStringList explanations;
    QStringList sheets;
    QList<bool> timerAtSheet; // the login timer's state while each sheet was up
    QStringList statuses;
    QString details;
    int failuresShown = 0;
    int looksAgain = 0;
    bool timer = false;
    int maximum = -1;
    int releases = 0;

    void connect(Conversation& run)
    {
        RunLink& l = run.link;
        l.selectedSet = [this]() -> const BPermissionSet* { return set.get(); };
        l.user = [this] { return user; };
        l.address = [this] { return address; };
        l.whoami = [] { return permissionstest::Whoami; };
        l.myIP = [] { return permissionstest::MyIP; };
        l.onlyLogErrors = [this] { return onlyErrors; };
        l.lockPane = [] {};
        l.releasePane = [this] { ++releases; };
        l.setStatus = [this](const QString& text) { statuses.append(text); };
        l.showWheel = [](bool) {};
        l.setLoginTimer = [this](bool on) { timer = on; };
        l.clearDetails = [this] { details.clear(); };
        l.appendDetails = [this](const QString& text, bool failure) {
            details += text;
            failuresShown += failure ? 1 : 0;
        };
        l.setProgressMaximum = [this](int m) { maximum = m; };
        l.setProgressValue = [](int) {};
        l.askPassword = [this](const QString& label, QString& answer) {
            sheets.append(label);
            timerAtSheet.append(timer);
            answer = sheetAnswers.isEmpty() ? QString() : sheetAnswers.takeFirst();
        };
        l.confirmHostKey = [](const QString&) { return true; };
        l.alert = [this](const QString& message, const QString& explanation, bool) {
            alerts.append(message);
            explanations.append(explanation);
        };
        l.startShell = [] { return true; };
        l.writeLine = [this](const QString& line) {
            writes.append(line);
            return writes.size() - 1 != jammedWrite;
        };
        l.pollShell = [] {};
        l.closeShell = [] {};
        l.awaitsHiddenLine = [this] { return hidden; };
        l.atStartedShell = [this] { return atShell; };
        l.lookAgainSoon = [this] { ++looksAgain; };
    }
};

// A step of output: "S|" the run's shell in front, "R|" the far side (ssh) in front, "H|" the far side asking with
// the terminal hiding what is typed, "T|" the run's own shell in front with the terminal hiding what is typed; "L"
// the run looking again without new output.
void feed(Conversation& run, Probe& probe, const QString& step)
{
    const QString kind = step.left(1);
    probe.atShell = kind == QLatin1String("S") || kind == QLatin1String("T");
    probe.hidden = kind == QLatin1String("H") || kind == QLatin1String("T");
    run.shellOutput(kind == QLatin1String("L") ? QString() : step.mid(2));
}

} // namespace

// The run's conversation with the shell, piece by piece, against a probe in place of the pane and the terminal:
// the login rules, the password only to a question that waits, the command phase and its failures.
class TestPermissionConversation : public QObject
{
    Q_OBJECT

    // The line a run's listing command writes around its listing.
    static QString frameOf(const QString& listingCommand)
    {
        return QRegularExpression(QStringLiteral("printf '%s\\\\n' '([^']+)'")).match(listingCommand).captured(1);
    }

    // The far side answers the run's first question with a system other than this computer's: no helper goes
    // there, and the run goes on at once with its first listing or step.
    static void farSideDiffers(Conversation& run, Probe& probe)
    {
        const QString frame = frameOf(probe.writes.last());
        QVERIFY(probe.writes.last().contains(QLatin1String("uname -sm")));
        feed(run, probe, "R|" + frame + "\rPlan9 mips\r" + frame + "\rbash-5.2$ ");
        QVERIFY(probe.details.contains(QLatin1String("kav-safeop was not sent to 10.9.9.9 (its system is \"Plan9 mips\"")));
    }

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

    // The phase between the far shell's first prompt and the first step, against a far side that answers as a
    // computer like this one does, except for what a row changes: the commands typed, the helper's lines decoded
    // back to the program, and where the run goes on with the helper, with the shell form, or ends with an alert.
    void theHelperGoesToAFarComputer_data()
    {
        QTest::addColumn<QString>("system");    // the far side's uname -sm; "=" this computer's
        QTest::addColumn<QString>("missing");   // a tool the far side lacks
        QTest::addColumn<QString>("folder");    // what mktemp -d gave
        QTest::addColumn<QString>("complaint"); // what the second batch said; "<jammed>": it was not typed whole
        QTest::addColumn<bool>("damaged");      // the copy's checksum differs
        QTest::addColumn<QString>("status");    // the copy's exit status when it ran
        QTest::addColumn<bool>("readable");     // this computer's copy can be read
        QTest::addColumn<QString>("ending");    // helper, shell or alert
        QTest::addColumn<QString>("said");      // in the log line, or the alert's explanation

        const QString folder = QStringLiteral("/tmp/kavrelund-helper.Ab3dE6gH9j");
        QTest::newRow("like this one") << "=" << "" << folder << "" << false << "2" << true << "helper"
                                       << "kav-safeop was sent to 10.9.9.9: its steps walk";
        QTest::newRow("another system") << "Linux aarch64" << "" << folder << "" << false << "2" << true << "shell"
                                        << "(its system is \"Linux aarch64\", this computer's \"" + localSystem();
        QTest::newRow("no sha256sum there") << "=" << "sha256sum" << folder << "" << false << "2" << true << "shell"
                                            << "(it has no sha256sum)";
        QTest::newRow("no private folder") << "=" << "" << "" << "" << false << "2" << true << "shell"
                                           << "(no private folder could be made there)";
        QTest::newRow("a batch that cannot be written")
            << "=" << "" << folder << "bash: " + folder + "/helper.b64: No space left on device" << false << "2" << true
            << "alert" << "Writing it there failed: bash: " + folder + "/helper.b64: No space left on device";
        QTest::newRow("a batch the terminal does not take whole")
            << "=" << "" << folder << "<jammed>" << false << "2" << true << "alert" << "";
        QTest::newRow("checksum mismatch") << "=" << "" << folder << "" << true << "2" << true << "alert"
                                           << "The copy that arrived differs from this computer's (SHA-256 ";
        QTest::newRow("it cannot run there") << "=" << "" << folder << "" << false << "126" << true << "shell"
                                             << "(it cannot run there)";
        QTest::newRow("this computer's copy unreadable") << "=" << "" << folder << "" << false << "2" << false
                                                         << "shell" << "(this computer's copy cannot be read";
    }
    void theHelperGoesToAFarComputer()
    {
        QFETCH(QString, system);
        QFETCH(QString, missing);
        QFETCH(QString, folder);
        QFETCH(QString, complaint);
        QFETCH(bool, damaged);
        QFETCH(QString, status);
        QFETCH(bool, readable);
        QFETCH(QString, ending);
        QFETCH(QString, said);

        // A program of 100,000 bytes that compress poorly: several batches.
        QTemporaryDir dir;
        QByteArray program(100000, 0);
        QRandomGenerator random(35);
        for (char& byte : program)
            byte = char(random.bounded(256));
        const QString helper = dir.filePath(QStringLiteral("kav-safeop"));
        {
            QFile file(helper);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(program);
        }
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     readable ? helper : dir.filePath(QStringLiteral("missing")));

        Conversation run;
        Probe probe;
        probe.onlyErrors = false;
        probe.set = permissionstest::set("Remote", {"/srv/x|root|wheel||700"});
        probe.connect(run);
        run.setAll(QStringLiteral("Set All"));
        for (const char* step : {"S|bash-5.2$ ", "R|admin@far:~$ ", "R|bash-5.2$ "})
            feed(run, probe, QString::fromLatin1(step));
        const QString frame = frameOf(probe.writes.last());
        QVERIFY(!frame.isEmpty());
        QVERIFY(probe.writes.last().contains(QLatin1String("; uname -sm; ")));
        QString answer = frame + "\r" + (system == QLatin1String("=") ? localSystem() : system) + "\r";
        if (!missing.isEmpty())
            answer += "missing " + missing + "\r";
        feed(run, probe, "R|" + probe.writes.last() + "\r" + answer + frame + "\rbash-5.2$ ");

        qsizetype sent = probe.writes.size();
        if (system == QLatin1String("=") && missing.isEmpty() && readable) {
            // A private folder, a leftover of a killed run of this user's removed first, echo off for the transfer.
            const QString folderCommand = probe.writes.last();
            QVERIFY(folderCommand.contains(QLatin1String("mktemp -d \"${TMPDIR:-/tmp}/kavrelund-helper.XXXXXXXXXX\"")));
            QVERIFY(folderCommand.contains(QLatin1String("! kill -0 \"$(cat \"$o/shell\")\"")));
            QVERIFY(folderCommand.contains(QLatin1String("trap 'rm -rf -- \"$kavh\"' EXIT && trap exit HUP TERM")));
            QVERIFY(folderCommand.contains(QLatin1String("&& stty -echo && ")));
            feed(run, probe, "R|" + folderCommand + "\r" + frame + "\r" + folder + "\r" + frame + "\rbash-5.2$ ");
        }
        QStringList lines;
        int batches = 0;
        while (probe.writes.size() > sent && probe.writes.last().startsWith(QLatin1String("head -n "))) {
            sent = probe.writes.size();
            ++batches;
            QStringList batch = probe.writes.last().split(QLatin1Char('\n'));
            // Lines of base64 only (no ssh escape, no control key), far under the terminal's line limit.
            QCOMPARE(batch.first(), QStringLiteral("head -n %1 >> '%2/helper.b64'").arg(batch.size() - 1).arg(folder));
            batch.removeFirst();
            for (const QString& line : std::as_const(batch))
                QVERIFY(QRegularExpression(QStringLiteral("^[A-Za-z0-9+/=]{1,76}$")).match(line).hasMatch());
            lines += batch;
            QVERIFY(probe.statuses.last().startsWith(QLatin1String("Sending kav-safeop to 10.9.9.9: ")));
            if (batches == 1 && complaint == QLatin1String("<jammed>"))
                probe.jammedWrite = int(probe.writes.size());
            if (!run.isRunning())
                break;
            feed(run, probe, QStringLiteral("R|") + (batches == 2 && !complaint.isEmpty() ? complaint + "\r" : QString()) +
                                 QStringLiteral("bash-5.2$ "));
        }
        if (batches > 0 && complaint.isEmpty()) {
            QVERIFY(batches >= 3);
            QCOMPARE(probe.maximum, batches);
            // The lines are the program, gzip'ed.
            QProcess gunzip;
            gunzip.start(QStringLiteral("gzip"), {QStringLiteral("-dc")});
            gunzip.write(QByteArray::fromBase64(lines.join(QString()).toLatin1()));
            gunzip.closeWriteChannel();
            QVERIFY(gunzip.waitForFinished());
            QVERIFY(gunzip.readAllStandardOutput() == program);
            QCOMPARE(probe.writes.last(), "stty echo; base64 -d < '" + folder + "/helper.b64' | gzip -dc > '" + folder +
                                              "/kav-safeop'; printf '%s\\n' '" + frame + "'; sha256sum < '" + folder +
                                              "/kav-safeop'; printf '%s\\n' '" + frame + "'");
            QByteArray sum = QCryptographicHash::hash(program, QCryptographicHash::Sha256).toHex();
            if (damaged)
                sum[0] = sum[0] == '0' ? '1' : '0';
            feed(run, probe, "R|" + frame + "\r" + QString::fromLatin1(sum) + "  -\r" + frame + "\rbash-5.2$ ");
            if (!damaged) {
                QCOMPARE(probe.writes.last(), "rm -f -- '" + folder + "/helper.b64' && chmod 700 -- '" + folder +
                                                  "/kav-safeop' && { '" + folder + "/kav-safeop' >/dev/null 2>&1; "
                                                  "printf '%s\\n' '" + frame + "' \"$?\" '" + frame + "'; }");
                feed(run, probe, "R|" + frame + "\r" + status + "\r" + frame + "\rbash-5.2$ ");
            }
        }

        for (const QString& typed : std::as_const(probe.writes)) {
            for (const QString& line : typed.split(QLatin1Char('\n')))
                QVERIFY(line.toUtf8().size() < 1024);
        }
        if (ending == QLatin1String("alert")) {
            QVERIFY(!run.isRunning());
            QCOMPARE(probe.alerts, QStringList{"kav-safeop could not be sent to 10.9.9.9."});
            QVERIFY(!probe.writes.last().contains(QLatin1String(" step ")));
            QVERIFY(!probe.writes.last().contains(QLatin1String("chmod 700 -- ")));
            return;
        }
        QVERIFY2(probe.details.contains(said), qPrintable(probe.details));
        QVERIFY(probe.alerts.isEmpty());
        QVERIFY(run.isRunning());
        QCOMPARE(probe.writes.last(), run.bpsharray.at(1));
        if (ending == QLatin1String("helper")) {
            // The far copy, named by its absolute path as a run on this computer names its own, serves every step;
            // its "exit" comes before the far shell's and this shell's.
            const QString sudo = commandPrefix(QStringLiteral("admin"));
            QCOMPARE(run.bpsharray.size(), 7);
            QVERIFY2(run.bpsharray.at(1).startsWith(sudo + "-p '[sudo] password for this run ("), qPrintable(run.bpsharray.at(1)));
            QVERIFY2(run.bpsharray.at(1).contains("): ' '" + folder + "/kav-safeop' serve --token "),
                     qPrintable(run.bpsharray.at(1)));
            QCOMPARE(run.bpsharray.at(2), "--root '/srv/' --path 'x' --file-as name -- " +
                                              toolWord(QStringLiteral("/usr/sbin/chown")) + "  'root':'wheel'");
            QVERIFY(run.bpsharray.at(3).startsWith(QLatin1String("--root '/srv/' --path 'x' ")));
            QCOMPARE(run.bpsharray.mid(4), (QStringList{"exit", "exit", "exit"}));
        } else {
            QCOMPARE(run.bpsharray.size(), 5);
            QVERIFY(run.bpsharray.at(1).contains(QLatin1String(" -c '(r=/ b=; for c in '\\''srv'\\''; do ")));
            QVERIFY(!run.bpsharray.join(QString()).contains(QLatin1String("kav-safeop")));
            QCOMPARE(run.bpsharray.mid(3), (QStringList{"exit", "exit"}));
        }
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

QTEST_GUILESS_MAIN(TestPermissionConversation)
#include "tst_permissionconversation.moc"
