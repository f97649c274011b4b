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

// How a run to another computer through the window ends or goes on past its login, over the stand-ins for ssh and
// sudo: nobody answering, a stopped login, a far side silent after its prompt or in a step, and the helper sent
// there and taken away again.
class TestPermissionsLoginEnds : public QObject, protected LoginFixture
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

    void nobodyAnswersWithinTenSeconds()
    {
        setEnv("KAV_SSH_MODE", QStringLiteral("silent"));
        addRemoteSet(QStringLiteral("admin"));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return lines(m_sshRecord) == QStringList{"waiting"}; }, kTestWaitMs));
        QCOMPARE(window().bpTimer1()->mode(), 1);
        QCOMPARE(window().bpLoginstatfield()->text(), QStringLiteral("Logging in as admin@10.9.9.9"));
        QVERIFY(window().bpProgressWheel1()->isVisible());
        emit window().bpTimer1()->action();
        QCOMPARE(Module1::alert.message, QStringLiteral("Unable to contact the server 10.9.9.9 after 10 seconds."));
        QCOMPARE(Module1::alert.explanation, QStringLiteral("Make sure the remote server's Remote Login is on."));
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Set All"));
        QVERIFY(!window().bpsh()->isRunning());
        QCOMPARE(window().bpTimer1()->mode(), 0);
    }

    void aStoppedLoginLeavesNoFlagSet()
    {
        // Stop while ssh waits for the far side; then a local run starts as if it were the first.
        setEnv("KAV_SSH_MODE", QStringLiteral("silent"));
        addRemoteSet(QStringLiteral("admin"));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return lines(m_sshRecord) == QStringList{"waiting"}; }, kTestWaitMs));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QCOMPARE(window().bpLoginstatfield()->text(), permissionstool::Conversation::StoppedStatus);
        QVERIFY(!window().bpsh()->isRunning());
        QCOMPARE(m_labels, QStringList());

        window().bpRuserBox()->setText(window().whoami);
        window().bpRipbox()->setText(window().myIP);
        QVERIFY(runToEnd());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
    }

    // A far side that prompts and then says nothing, whatever is typed: the run ends at the time-out, saying that
    // it waited for the answer to its first command.
    void aFarSideSilentAfterItsPromptEndsTheRun()
    {
        setEnv("KAV_SSH_MODE", QStringLiteral("greet"));
        addRemoteSet(QStringLiteral("root"));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return m_typed.contains(permissionstool::remoteShellCommand()); },
                                kTestWaitMs));
        QCOMPARE(window().bpLoginstatfield()->text(), QStringLiteral("Logged-in as root@10.9.9.9"));
        QCOMPARE(window().bpTimer1()->mode(), 1);
        emit window().bpTimer1()->action();
        QCOMPARE(Module1::alert.message,
                 QStringLiteral("Logged in to 10.9.9.9, but it did not answer the run's first command within 10 seconds."));
        QVERIFY2(Module1::alert.explanation.contains(permissionstool::remoteShellCommand()),
                 qPrintable(Module1::alert.explanation));
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Set All"));
        QVERIFY(!window().bpsh()->isRunning());
        QCOMPARE(window().bpTimer1()->mode(), 0);
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("root:root 0711"));
    }

    // The far side answered the run, then a step's sudo says nothing and never ends: the time-out counts from the far
    // side's last word and ends the run, naming the step it waited for.
    void aFarSideSilentInAStepEndsTheRun()
    {
        setEnv("KAV_SSH_PASSWORD", QStringLiteral("secret"));
        setEnv("KAV_SSH_LASTLOGIN", QStringLiteral("1"));
        setEnv("KAV_SUDO_HANG", QStringLiteral("1"));
        stageSheets({QStringLiteral("secret")});
        addRemoteSet(QStringLiteral("admin"));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([this] { return lines(m_sudoRecord) == QStringList{"hanging"}; }, 4 * kTestWaitMs));
        QCOMPARE(window().bpTimer1()->mode(), 1);
        emit window().bpTimer1()->action();
        QCOMPARE(Module1::alert.message, QStringLiteral("Nothing was heard from 10.9.9.9 for 10 seconds."));
        QVERIFY2(Module1::alert.explanation.startsWith(QStringLiteral("The run waited for the end of step 1 of ")),
                 qPrintable(Module1::alert.explanation));
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Set All"));
        QVERIFY(!window().bpsh()->isRunning());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("root:root 0711"));
    }

    // The far side (this computer) gets the helper in a private folder of its temporary folder; the steps go
    // through it, and the folder is gone when the run ends or is stopped mid-transfer. Leftovers of this user's
    // killed runs go first; a live run's folder and another user's stay.
    void theFarHelperComesAndGoes()
    {
        const QString tmp = m_dir.filePath(QStringLiteral("far-tmp"));
        QDir(tmp).removeRecursively();
        QVERIFY(QDir().mkpath(tmp));
        // The shell of a killed run: a process that has ended.
        QProcess ended;
        ended.start(QStringLiteral("/bin/true"));
        QVERIFY(ended.waitForStarted());
        const qint64 killedShell = ended.processId();
        QVERIFY(ended.waitForFinished());
        const auto leftover = [&](const QString& name, qint64 shell) {
            makeFolder(tmp + "/kavrelund-helper." + name, 0700);
            write(tmp + "/kavrelund-helper." + name + "/shell", QByteArray::number(shell) + "\n");
        };
        leftover(QStringLiteral("killed"), killedShell);
        leftover(QStringLiteral("running"), qint64(::getpid()));
        leftover(QStringLiteral("other"), killedShell);
        QCOMPARE(::chown(QFile::encodeName(tmp + "/kavrelund-helper.other").constData(), 1, 1), 0);
        const QStringList stay{"kavrelund-helper.other", "kavrelund-helper.running"};
        const auto helpers = [&] {
            return QDir(tmp).entryList({QStringLiteral("kavrelund-helper.*")}, QDir::AllEntries | QDir::Hidden,
                                       QDir::Name);
        };
        setEnv("TMPDIR", tmp);
        window().bpLogErrorsCheckbox()->setChecked(false);
        addRemoteSet(QStringLiteral("root"));
        QVERIFY(runToEnd());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
        const QString log = window().bpResultField()->text();
        QVERIFY2(log.contains(QLatin1String("kav-safeop was sent to 10.9.9.9: its steps walk")), qPrintable(log));
        // The far copy served the steps, which the log shows as the administrator would type them.
        QVERIFY2(log.contains("chown 'daemon':'staff' '" + m_users + "daemon'"), qPrintable(log));
        QVERIFY2(log.contains("chmod 750 '" + m_users + "daemon'"), qPrintable(log));
        QVERIFY2(!log.contains(QLatin1String("serve --token ")), qPrintable(log));
        QCOMPARE(helpers().join(' '), stay.join(' '));

        // Stopped while the helper goes over: the far shell hangs up and takes its folder with it.
        makeFolder(m_users + "daemon", 0711);
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor(
            [] { return window().bpLoginstatfield()->text().startsWith(QLatin1String("Sending kav-safeop to ")); },
            kTestWaitMs));
        QCOMPARE(helpers().size(), 3);
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QVERIFY(!window().bpsh()->isRunning());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0711")); // no step ran
        // The far shell removes its folder when the hang-up reaches it. Here the far shell runs on this computer
        // and may be killed once the grace after the hang-up is over, before its trap has run: then its folder
        // stays behind as a killed run's does, naming a shell that no longer runs, and the next run takes it away.
        for (const QString& name : helpers()) {
            if (stay.contains(name))
                continue;
            const pid_t shell = pid_t(read(tmp + "/" + name + "/shell").trimmed().toLongLong());
            QVERIFY(shell > 0);
            QVERIFY(QTest::qWaitFor([&] { return ::kill(shell, 0) != 0; }, kTestWaitMs));
        }
        QVERIFY(runToEnd(kTestWaitMs));
        QCOMPARE(helpers().join(' '), stay.join(' '));
    }
};

QTEST_MAIN(TestPermissionsLoginEnds)
#include "tst_permissionsloginends.moc"
