#include "LoginTestSupport.h"
#include "../../../kit/ui/FieldInput.h"

#include "accounts/Module1.h"
#include "kit/Places.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/ui/XPrivPWBox.h"
#include "TestData.h"

#include <QProcess>
#include <QProcessEnvironment>
#include <QRegularExpression>

#include <csignal>
#include <unistd.h>

using namespace permissionspanetest;
using namespace permissionslogintest;

// Logins to another computer through the window: ssh (a stand-in reached through the tool-path table, on the real
// pseudo-terminal) asks its questions and gives a login shell, sudo (a stand-in) asks for the password there, and
// the run answers them through the login sheet and the host-key confirmation; what it types and to whom.
class TestPermissionsLogin : public QObject, protected LoginFixture
{
    Q_OBJECT

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("Setting owners needs root.");
        setUp();
    }
    void cleanup() { tearDown(); }

    void logins_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("mode");
        QTest::addColumn<bool>("hostKey");
        QTest::addColumn<QString>("password");
        QTest::addColumn<bool>("lastLogin");
        QTest::addColumn<QStringList>("answers");
        QTest::addColumn<int>("hostKeyButton");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QString>("alert");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("applied");

        const QString idle = permissionstool::Conversation::IdleStatus;
        const QString stopped = permissionstool::Conversation::StoppedStatus;
        const QString ask = QStringLiteral("Password:");
        const QString again = QStringLiteral("Password incorrect, please try again.");
        // A password login's stored password answers the far side's sudo too: one sheet.
        QTest::newRow("password, Last login") << "admin"
                                              << "login" << false << "secret" << true << QStringList{"secret"} << -1
                                              << QStringList{ask} << "" << idle << true;
        QTest::newRow("password, no Last login") << "admin"
                                                 << "login" << false << "secret" << false << QStringList{"secret"} << -1
                                                 << QStringList{ask} << "" << idle << true;
        QTest::newRow("wrong password, then the right one")
            << "admin"
            << "login" << false << "secret" << true << QStringList{"guess", "secret"} << -1 << QStringList{ask, again}
            << "" << idle << true;
        QTest::newRow("three wrong passwords")
            << "admin"
            << "login" << false << "secret" << true << QStringList{"a", "b", "c"} << -1
            << QStringList{ask, again, again} << "User or password is incorrect. Permission denied" << idle << false;
        QTest::newRow("sheet cancelled") << "admin"
                                         << "login" << false << "secret" << true << QStringList{"<cancel>"} << -1
                                         << QStringList{ask} << "" << stopped << false;
        QTest::newRow("OK on an empty field") << "admin"
                                              << "login" << false << "secret" << true << QStringList{""} << -1
                                              << QStringList{ask} << "" << stopped << false;
        // A key login asks nothing: as root on the far side, nothing asks at all.
        QTest::newRow("key login") << "root"
                                   << "login" << false << "" << false << QStringList{} << -1 << QStringList{} << ""
                                   << idle << true;
        QTest::newRow("key login with Last login")
            << "root"
            << "login" << false << "" << true << QStringList{} << -1 << QStringList{} << "" << idle << true;
        QTest::newRow("host key trusted")
            << "root"
            << "login" << true << "" << false << QStringList{} << 1 << QStringList{} << "" << idle << true;
        QTest::newRow("host key declined")
            << "root"
            << "login" << true << "" << false << QStringList{} << 0 << QStringList{} << "" << stopped << false;
        QTest::newRow("connection refused")
            << "root"
            << "refuse" << false << "" << false << QStringList{} << -1 << QStringList{}
            << "ssh: connect to host 10.9.9.9 port 22: Connection refused" << idle << false;
        // A banner and a message of the day are the server's own text, whatever they hold.
        QTest::newRow("banner of \"@\" lines") << "admin"
                                               << "banner" << false << "secret" << true << QStringList{"secret"} << -1
                                               << QStringList{ask} << "" << idle << true;
        QTest::newRow("message of the day holding \"Permission denied\"")
            << "admin"
            << "motd" << false << "secret" << true << QStringList{"secret"} << -1 << QStringList{ask} << "" << idle
            << true;
        QTest::newRow("message of the day, no Last login")
            << "admin"
            << "motd" << false << "secret" << false << QStringList{"secret"} << -1 << QStringList{ask} << "" << idle
            << true;
        QTest::newRow("message of the day after a key login")
            << "root"
            << "motd" << false << "" << false << QStringList{} << -1 << QStringList{} << "" << idle << true;
        // A key login asks nothing, so the far side's sudo asks: its "Sorry, try again." is a retry as ssh's is.
        QTest::newRow("key login, wrong sudo password, then the right one")
            << "admin"
            << "login" << false << "" << false << QStringList{"guess", "secret"} << -1 << QStringList{ask, again}
            << "" << idle << true;
        QTest::newRow("changed host key") << "root"
                                          << "changed" << false << "" << false << QStringList{} << -1 << QStringList{}
                                          << "Warning generated." << idle << false;
    }
    void logins()
    {
        QFETCH(QString, user);
        QFETCH(QString, mode);
        QFETCH(bool, hostKey);
        QFETCH(QString, password);
        QFETCH(bool, lastLogin);
        QFETCH(QStringList, answers);
        QFETCH(int, hostKeyButton);
        QFETCH(QStringList, labels);
        QFETCH(QString, alert);
        QFETCH(QString, status);
        QFETCH(bool, applied);

        setEnv("KAV_SSH_MODE", mode);
        setEnv("KAV_SSH_HOSTKEY", hostKey ? QStringLiteral("1") : QString());
        setEnv("KAV_SSH_PASSWORD", password);
        setEnv("KAV_SSH_LASTLOGIN", lastLogin ? QStringLiteral("1") : QString());
        stageSheets(answers);
        if (hostKeyButton >= 0)
            kit::dialogs::stageMessageButton(hostKeyButton);
        Module1::alert = {};

        addRemoteSet(user);
        QVERIFY(runToEnd());
        QCOMPARE(m_labels, labels);
        QCOMPARE(Module1::alert.message, alert);
        QCOMPARE(window().bpLoginstatfield()->text(), status);
        QCOMPARE(describe(nodeOf(m_users + "daemon")),
                 applied ? QStringLiteral("daemon:staff 0750") : QStringLiteral("root:root 0711"));
        // Whatever the ending, the run leaves nothing behind.
        PermissionsPane& p = pane();
        QVERIFY(!p.bpsh()->isRunning());
        QVERIFY(p.bpruserpassword.isEmpty());
        QVERIFY(!p.bppasswordsuccess && !p.bppasswordentered && !p.bpsetupmode && !p.bpIsSettingPrivs);
        QCOMPARE(p.bpTimer1()->mode(), 0);
        QVERIFY(p.bpProgressWheel1()->isHidden());
        QCOMPARE(kit::dialogs::stagedCount(), 0);
        // sudo hears every answer after a key login, and only the stored one after a password login.
        if (applied && user == QLatin1String("admin")) {
            QStringList heard;
            for (const QString& answer : password.isEmpty() ? answers : answers.mid(answers.size() - 1))
                heard << "answer [" + answer + "]";
            QCOMPARE(lines(m_sudoRecord), heard);
        }
        if (hostKey && hostKeyButton == 1)
            QCOMPARE(lines(m_sshRecord).value(0), QStringLiteral("host key [yes]"));
        // A declined key ends the run at once: ssh may be hung up before it notes the answer, or read nothing but
        // the hang-up, but it never hears "yes" and never goes on.
        if (hostKey && hostKeyButton == 0) {
            const QStringList record = lines(m_sshRecord);
            QVERIFY2(record.isEmpty() || record == QStringList{"host key [no]"} || record == QStringList{"host key []"},
                     qPrintable(record.join('|')));
        }
    }

    void controlCharacters_data()
    {
        QTest::addColumn<QString>("typed");
        QTest::addColumn<bool>("paste");
        QTest::newRow("pasted line feed") << "secret\nid -un > %1" << true;
        QTest::newRow("pasted carriage return") << "secret\rid -un > %1" << true;
        QTest::newRow("line feed from an input method") << "secret\nid -un > %1" << false;
        QTest::newRow("NUL from an input method") << QString("secret") + QChar(0) + "id -un > %1" << false;
    }
    // A password holding a line end or a NUL is refused in the login sheet, which says why and stays open: nothing
    // of it reaches the terminal, and the password typed next logs in.
    void controlCharacters()
    {
        QFETCH(QString, typed);
        QFETCH(bool, paste);
        const QString injected = m_dir.filePath(QStringLiteral("injected"));
        QFile::remove(injected);
        typed = typed.contains("%1") ? typed.arg(injected) : typed;
        setEnv("KAV_SSH_PASSWORD", QStringLiteral("secret"));
        setEnv("KAV_SSH_LASTLOGIN", QStringLiteral("1"));
        bool stayedOpen = false;
        QString fieldAfter = QStringLiteral("<unread>");
        kit::dialogs::stageMessageButton(0);
        kit::dialogs::stageWindow(QStringLiteral("XPrivPWBox"), [&](kit::Window* w) {
            auto* sheet = static_cast<XPrivPWBox*>(w);
            fieldinput::enter(sheet->EditField1(), typed, paste);
            QCOMPARE(sheet->EditField1()->text(), typed);
            sheet->PushButton1()->click();
            stayedOpen = sheet->isVisible();
            fieldAfter = sheet->EditField1()->text();
            QTest::keyClicks(sheet->EditField1(), QStringLiteral("secret"));
            sheet->PushButton1()->click();
        });
        kit::dialogs::clearRequests();
        addRemoteSet(QStringLiteral("admin"));
        QVERIFY(runToEnd());
        QVERIFY(stayedOpen);
        QCOMPARE(fieldAfter, QString());
        const QList<kit::dialogs::Request> asked = kit::dialogs::requests();
        QVERIFY(std::any_of(asked.begin(), asked.end(), [](const kit::dialogs::Request& r) {
            return r.kind == kit::dialogs::Kind::Message &&
                   r.prompt.startsWith(QLatin1String("The password cannot be typed: it holds a "));
        }));
        QCOMPARE(lines(m_sshRecord), QStringList{"password [secret]"});
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
        QVERIFY(!QFile::exists(injected));
        QCOMPARE(kit::dialogs::stagedCount(), 0);
    }

    // A password pasted into the sheet holding a tab, or a character the terminal acts on (Control-U erases the
    // line, Control-C interrupts, DEL erases a character), is typed as it is: ssh's question and the far side's sudo
    // both take it whole, and the run logs in and applies the set.
    void everyCharacterOfAPasswordIsTyped_data()
    {
        QTest::addColumn<QString>("password");
        QTest::newRow("a tab") << QStringLiteral("sec\tret");
        QTest::newRow("Control-U") << QStringLiteral("wrong\x15secret");
        QTest::newRow("Control-C and DEL") << QStringLiteral("a\x03" "b\x7f" "c");
        QTest::newRow("literal next and end of file") << QStringLiteral("\x16\x04x");
    }
    void everyCharacterOfAPasswordIsTyped()
    {
        QFETCH(QString, password);
        setEnv("KAV_SSH_PASSWORD", password);
        setEnv("KAV_SUDO_PASSWORD", password);
        setEnv("KAV_SSH_LASTLOGIN", QStringLiteral("1"));
        kit::dialogs::stageWindow(QStringLiteral("XPrivPWBox"), [&](kit::Window* w) {
            auto* sheet = static_cast<XPrivPWBox*>(w);
            fieldinput::enter(sheet->EditField1(), password, true);
            QCOMPARE(sheet->EditField1()->text(), password);
            sheet->PushButton1()->click();
        });
        Module1::alert = {};
        addRemoteSet(QStringLiteral("admin"));
        QVERIFY(runToEnd());
        QCOMPARE(Module1::alert.message, QString());
        QCOMPARE(lines(m_sshRecord), QStringList{"password [" + password + "]"});
        QCOMPARE(lines(m_sudoRecord), QStringList{"answer [" + password + "]"});
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
        QCOMPARE(window().bpLoginstatfield()->text(), permissionstool::Conversation::IdleStatus);
    }

    void thePasswordGoesOnlyToAQuestion()
    {
        // A password login whose stored password answers sudo; a line whose path ends in "Password:" makes the step
        // say "Password:" in its complaint, which is no question.
        setEnv("KAV_SSH_PASSWORD", QStringLiteral("secret"));
        setEnv("KAV_SSH_LASTLOGIN", QStringLiteral("1"));
        stageSheets({QStringLiteral("secret")});
        addSet(
            permissionstest::set(QStringLiteral("Remote"),
                                 {m_users + "Password:|root|root||700", m_users + "<username>|<Username>|staff||750"},
                                 QStringLiteral("admin"), Address));
        window().bpLogErrorsCheckbox()->setChecked(false);
        QVERIFY(runToEnd());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
        QCOMPARE(lines(m_sshRecord), QStringList{"password [secret]"});
        QCOMPARE(lines(m_sudoRecord), QStringList{"answer [secret]"});
        const QString log = window().bpResultField()->text();
        QVERIFY2(log.contains("/usr/bin/chown: cannot access '" + m_users + "Password:': No such file or directory"),
                 qPrintable(log));
        QVERIFY(!log.contains(QLatin1String("secret")));
        QVERIFY(!log.contains(QLatin1String("command not found")));
        QCOMPARE(m_labels, QStringList{"Password:"});
    }

    // After "Last login" the far side asks in words of its own, on the line's end, and waits: ssh's password is not
    // typed into it, whether the far side hides the typing or not, and Details never shows it. The login time-out
    // still holds, and ends the run.
    void aQuestionAfterTheLoginGetsNothing_data()
    {
        QTest::addColumn<QString>("mode");
        QTest::addColumn<QString>("question");
        QTest::newRow("door code, echoed") << "doorcode" << "Welcome. Enter the door code at the Password: ";
        QTest::newRow("door code, hidden") << "doorcode-hidden" << "Welcome. Enter the door code at the Password: ";
        QTest::newRow("sudo's usual words") << "sudolike" << "[sudo] password for admin: ";
    }
    void aQuestionAfterTheLoginGetsNothing()
    {
        QFETCH(QString, mode);
        QFETCH(QString, question);
        const QString args = m_dir.filePath(QStringLiteral("ssh-args"));
        QFile::remove(args);
        setEnv("KAV_SSH_ARGS", args);
        setEnv("KAV_SSH_MODE", mode);
        setEnv("KAV_SSH_PASSWORD", QStringLiteral("secret"));
        setEnv("KAV_SSH_LASTLOGIN", QStringLiteral("1"));
        stageSheets({QStringLiteral("secret")});
        window().bpLogErrorsCheckbox()->setChecked(false);
        addRemoteSet(QStringLiteral("admin"));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return window().bpResultField()->text().contains(question.trimmed()); },
                                kTestWaitMs));
        // The run looks at the question again, as it does while a question stays: still nothing is typed.
        for (int look = 0; look < 3; ++look)
            pane().shellOutput(QString());
        QCoreApplication::processEvents();
        QCOMPARE(m_typed, (QStringList{permissionstool::sshCommand(QStringLiteral("admin"), Address), QStringLiteral("secret")}));
        QCOMPARE(read(args).trimmed(), QByteArray("-e none"));
        QCOMPARE(window().bpTimer1()->mode(), 1);
        emit window().bpTimer1()->action();
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Set All"));
        QVERIFY(!window().bpsh()->isRunning());
        QVERIFY(Module1::alert.message.startsWith(QStringLiteral("Logged in to 10.9.9.9, but ")));
        QCOMPARE(m_labels, QStringList{"Password:"});
        QVERIFY2(!lines(m_sshRecord).contains(QStringLiteral("door code [secret]")), qPrintable(lines(m_sshRecord).join("|")));
        QVERIFY(!window().bpResultField()->text().contains(QLatin1String("secret")));
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("root:root 0711"));
    }

    void aUserOrAddressThatIsAnOptionIsRefused_data()
    {
        QTest::addColumn<QString>("user");
        QTest::addColumn<QString>("address");
        QTest::newRow("option as user") << "-oProxyCommand=touch /tmp/x"
                                        << "10.9.9.9";
        QTest::newRow("option as address") << "admin"
                                           << "-oProxyCommand=x";
        QTest::newRow("no address") << "admin"
                                    << "";
    }
    void aUserOrAddressThatIsAnOptionIsRefused()
    {
        QFETCH(QString, user);
        QFETCH(QString, address);
        addSet(permissionstest::set(QStringLiteral("Refused"), {m_users + "<username>|<Username>|staff||750"}, user,
                                    address));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Set All"));
        QVERIFY(!window().bpsh()->isRunning());
        QVERIFY(Module1::alert.message.startsWith(QStringLiteral("Unable to log in as ")));
        QVERIFY(lines(m_sshRecord).isEmpty());
        QVERIFY(window().bpPermissionSetList()->isEnabled());
    }
};

QTEST_MAIN(TestPermissionsLogin)
#include "tst_permissionslogin.moc"
