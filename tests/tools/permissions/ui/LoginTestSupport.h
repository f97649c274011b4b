#pragma once

#include "PaneTestSupport.h"

#include "kit/Places.h"
#include "tools/permissions/ui/XPrivPWBox.h"

#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

// Runs on another computer through the window: ssh a stand-in reached through the tool-path table, on the real
// pseudo-terminal, sudo a stand-in, and the login sheet answered as a test says.
namespace permissionslogintest {

using namespace permissionspanetest;

inline const QString Address = QStringLiteral("10.9.9.9");

inline QStringList lines(const QString& path)
{
    QString text = QString::fromUtf8(read(path));
    if (text == QLatin1String("<unreadable>"))
        return {};
    return text.split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// What each login test starts from: the program started with the stand-ins for ssh and sudo, their records, the
// login sheets it showed and the lines it typed.
class LoginFixture
{
protected:
    QTemporaryDir m_dir;
    QString m_users;
    QString m_sshRecord;
    QString m_sudoRecord;
    QStringList m_labels; // the labels of the login sheets shown, in order
    QStringList m_typed;  // every line the run typed into its shell, in order

    void setEnv(const char* name, const QString& value)
    {
        if (value.isEmpty())
            qunsetenv(name);
        else
            qputenv(name, value.toUtf8());
    }

    // The login sheet answers with each of answers in turn ("<cancel>" presses Cancel).
    void stageSheets(const QStringList& answers)
    {
        for (const QString& answer : answers) {
            kit::dialogs::stageWindow(QStringLiteral("XPrivPWBox"), [this, answer](kit::Window* w) {
                auto* sheet = static_cast<XPrivPWBox*>(w);
                m_labels.append(sheet->StaticText1()->text());
                QVERIFY(sheet->EditField1()->echoMode() == QLineEdit::Password);
                if (answer == QLatin1String("<cancel>")) {
                    sheet->PushButton2()->click();
                } else {
                    QTest::keyClicks(sheet->EditField1(), answer);
                    sheet->PushButton1()->click();
                }
            });
        }
    }

    int addRemoteSet(const QString& user)
    {
        return addSet(permissionstest::set(QStringLiteral("Remote"), {m_users + "<username>|<Username>|staff||750"},
                                           user, Address));
    }

    // The program started afresh with the stand-ins; the caller skips first when not root.
    void setUp()
    {
        startProgram(m_dir);
        kit::places::setToolOverride(QStringLiteral("ssh"), standIn("ssh"));
        kit::places::setToolOverride(QStringLiteral("sudo"), standIn("sudo"));
        m_users = m_dir.filePath(QStringLiteral("Users")) + QLatin1Char('/');
        QDir(m_users).removeRecursively();
        makeFolder(m_users + "daemon", 0711);
        m_sshRecord = m_dir.filePath(QStringLiteral("ssh-record"));
        m_sudoRecord = m_dir.filePath(QStringLiteral("sudo-record"));
        QFile::remove(m_sshRecord);
        QFile::remove(m_sudoRecord);
        QFile::remove(m_dir.filePath(QStringLiteral("sudo-cache")));
        setEnv("KAV_SSH_RECORD", m_sshRecord);
        setEnv("KAV_SUDO_RECORD", m_sudoRecord);
        setEnv("KAV_SUDO_CACHE", m_dir.filePath(QStringLiteral("sudo-cache")));
        setEnv("KAV_SUDO_PASSWORD", QStringLiteral("secret"));
        m_labels.clear();
        m_typed.clear();
        // The time-out is the test's to give: it fires when a test says so, never because the machine is slow.
        window().bpTimer1()->setPeriod(24 * 3600 * 1000);
        PermissionsPane& p = pane();
        p.link.writeLine = [this, write = p.link.writeLine](const QString& line) {
            m_typed.append(line);
            return write(line);
        };
    }
    void tearDown()
    {
        for (const char* name : {"KAV_SSH_MODE", "KAV_SSH_HOSTKEY", "KAV_SSH_PASSWORD", "KAV_SSH_LASTLOGIN",
                                 "KAV_SSH_RECORD", "KAV_SSH_ARGS", "KAV_SUDO_RECORD", "KAV_SUDO_CACHE",
                                 "KAV_SUDO_PASSWORD", "KAV_SUDO_HANG", "TMPDIR"})
            qunsetenv(name);
        resetApplication(m_dir);
    }
};

} // namespace permissionslogintest
