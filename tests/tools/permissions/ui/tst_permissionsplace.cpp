#include "PaneTestSupport.h"

#include "accounts/Module1.h"
#include "kit/Places.h"
#include "TestData.h"

#include <unistd.h>

using namespace permissionspanetest;

// Where a run goes, through the window: a set for the user logged in here, addressed to this computer however its
// address is written, runs here, with no ssh at all; another user is a login over ssh, this computer or not. The
// stand-in ssh refuses every connection, as a computer without remote login does.
class TestPermissionsPlace : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_users;
    QStringList m_typed; // every line the run typed into its shell, in order

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("Setting owners needs root.");
        startProgram(m_dir);
        kit::places::setToolOverride(QStringLiteral("ssh"), standIn("ssh"));
        qputenv("KAV_SSH_MODE", "refuse");
        m_users = m_dir.filePath(QStringLiteral("Users")) + QLatin1Char('/');
        QDir(m_users).removeRecursively();
        makeFolder(m_users + "daemon", 0711);
        m_typed.clear();
        PermissionsPane& p = pane();
        p.link.writeLine = [this, write = p.link.writeLine](const QString& line) {
            m_typed.append(line);
            return write(line);
        };
    }
    void cleanup()
    {
        qunsetenv("KAV_SSH_MODE");
        resetApplication(m_dir);
    }

    void anAddressOfThisComputerRunsHere_data()
    {
        QTest::addColumn<QString>("user");    // "<me>": the user logged in here
        QTest::addColumn<QString>("address"); // "<host>": this computer's host name
        QTest::addColumn<bool>("local");
        QTest::newRow("127.0.0.1") << "<me>"
                                   << "127.0.0.1" << true;
        QTest::newRow("127.0.1.1") << "<me>"
                                   << "127.0.1.1" << true;
        QTest::newRow("::1") << "<me>"
                             << "::1" << true;
        QTest::newRow("localhost") << "<me>"
                                   << "localhost" << true;
        QTest::newRow("host name") << "<me>"
                                   << "<host>" << true;
        QTest::newRow("another user at localhost") << "daemon"
                                                   << "localhost" << false;
        QTest::newRow("another computer") << "<me>"
                                          << "10.9.9.9" << false;
    }
    void anAddressOfThisComputerRunsHere()
    {
        QFETCH(QString, user);
        QFETCH(QString, address);
        QFETCH(bool, local);
        char host[256] = {};
        QVERIFY(::gethostname(host, sizeof host - 1) == 0);
        if (user == QLatin1String("<me>"))
            user = window().whoami;
        address.replace(QLatin1String("<host>"), QString::fromLocal8Bit(host));
        Module1::alert = {};
        addSet(permissionstest::set(QStringLiteral("Here"), {m_users + "<username>|<Username>|staff||750"}, user,
                                    address));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        const QString started = window().bpLoginstatfield()->text();
        QVERIFY(QTest::qWaitFor([] { return window().bpSetAllButton()->text() == QLatin1String("Set All"); }, 20000));
        bool sshTyped = false;
        for (const QString& line : m_typed)
            sshTyped = sshTyped || line.contains(QLatin1String("ssh"));
        QCOMPARE(sshTyped, !local);
        if (local) {
            QCOMPARE(started, QStringLiteral("User is current user on this computer."));
            QCOMPARE(Module1::alert.message, QString());
            QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0750"));
        } else {
            QCOMPARE(started, "Logging in as " + user + "@" + address);
            const QString said = Module1::alert.message + " " + Module1::alert.explanation;
            QVERIFY2(said.contains(QLatin1String("Connection refused")), qPrintable(said));
            QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("root:root 0711"));
        }
    }
};

QTEST_MAIN(TestPermissionsPlace)
#include "tst_permissionsplace.moc"
