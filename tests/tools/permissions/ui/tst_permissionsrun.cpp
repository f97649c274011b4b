#include "PaneTestSupport.h"

#include "accounts/Module1.h"
#include "kit/Places.h"
#include "tools/permissions/ui/XPrivPWBox.h"
#include "TestData.h"

#include <QFileInfo>
#include <QTextBlock>
#include <QTextCursor>

#include <unistd.h>

using namespace permissionspanetest;

namespace {

// The text of Details in red bold, and the text in any other form.
struct Marked
{
    QString red;
    QString plain;
};

Marked marked(kit::TextArea* details)
{
    Marked m;
    bool red = false;
    for (QTextBlock block = details->document()->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            red = fragment.charFormat().foreground().color() == QColor(255, 0, 0) &&
                  fragment.charFormat().fontWeight() == QFont::Bold;
            (red ? m.red : m.plain) += fragment.text();
        }
        (red ? m.red : m.plain) += QLatin1Char('\n');
    }
    return m;
}

} // namespace

// Permission runs through the window, on this computer: Set All on a set, the shell conversation on a real
// pseudo-terminal with the system's own chown and chmod, on a temporary tree of users' folders.
class TestPermissionsRun : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    QString m_users;

    // A set that runs here, as the built-in set does: this login, this computer.
    std::shared_ptr<BPermissionSet> localSet(const QString& name, const QStringList& lines)
    {
        return permissionstest::set(name, lines, window().whoami, window().myIP);
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("Setting owners needs root.");
        startProgram(m_dir);
        m_users = m_dir.filePath(QStringLiteral("Users")) + QLatin1Char('/');
        QDir(m_users).removeRecursively();
        QDir().mkpath(m_users);
    }
    void cleanup() { resetApplication(m_dir); }

    void aLocalRunSetsOwnersAndModesAndLeavesLinksAlone()
    {
        // Users' folders named like users of this system, and what a listing must pass over.
        for (const char* user : {"daemon", "bin", "sys", "nobody"}) {
            makeFolder(m_users + user + "/Public", 0711);
            write(m_users + user + "/notes.txt", "homework\n");
        }
        for (const char* other : {"Shared", "Temporary", "has blank", ".hidden"})
            makeFolder(m_users + other, 0711);
        makeFolder(m_users + "nosuchuser1/Public", 0711);
        // bin has put a link in place of its Public folder, to a folder that is not the user's.
        const QString victim = m_dir.filePath(QStringLiteral("victim"));
        QDir(victim).removeRecursively();
        makeFolder(victim, 0700);
        write(victim + "/secret.txt", "root's\n");
        QDir(m_users + "bin/Public").removeRecursively();
        QVERIFY(QFile::link(victim, m_users + "bin/Public"));
        const Node victimBefore = nodeOf(victim);
        const Node secretBefore = nodeOf(victim + "/secret.txt");

        addSet(localSet(
            "Homes", {m_users + "<username>|<Username>|staff|-R|-R 700", m_users + "<username>|<Username>|staff||755",
                      m_users + "<username>/Public|<Username>|staff|-R|-R 755", m_users + "Shared|root|staff||1777"}));
        QVERIFY(runToEnd());

        for (const char* user : {"daemon", "sys", "nobody"}) {
            QCOMPARE(describe(nodeOf(m_users + user)), QStringLiteral("%1:staff 0755").arg(user));
            QCOMPARE(describe(nodeOf(m_users + user + "/notes.txt")), QStringLiteral("%1:staff 0700").arg(user));
            QCOMPARE(describe(nodeOf(m_users + user + "/Public")), QStringLiteral("%1:staff 0755").arg(user));
        }
        QCOMPARE(describe(nodeOf(m_users + "bin")), QStringLiteral("bin:staff 0755"));
        QCOMPARE(describe(nodeOf(victim)), describe(victimBefore));
        QCOMPARE(describe(nodeOf(victim + "/secret.txt")), describe(secretBefore));
        QVERIFY(QFileInfo(m_users + "bin/Public").isSymLink());
        QCOMPARE(describe(nodeOf(m_users + "Shared")), QStringLiteral("root:staff 1777"));
        for (const char* other : {"Temporary", "has blank", ".hidden"})
            QCOMPARE(describe(nodeOf(m_users + other)), QStringLiteral("root:root 0711"));
        // A folder whose name is no user keeps its owner and says so; its mode is still set.
        QCOMPARE(describe(nodeOf(m_users + "nosuchuser1")), QStringLiteral("root:root 0755"));

        // "Only Log Errors": Details holds the failures alone, each in red bold.
        const Marked log = marked(window().bpResultField());
        QCOMPARE(log.red.count("chown: invalid user: 'nosuchuser1:staff'"), 3);
        QCOMPARE(log.red.count("bin/Public: not changed, a symbolic link is on its way or it is no folder or file: "
                                 "Operation not permitted"), 2);
        QCOMPARE(log.red.count("Operation not permitted"), 2);
        // Besides them only the names that get no steps, each named once, and each failing step above its failure as
        // the administrator would type it.
        for (const QString& line : log.plain.split(QLatin1Char('\n'), Qt::SkipEmptyParts))
            QVERIFY2(line.trimmed().isEmpty() || line.endsWith(QLatin1String(": skipped, not a plain folder name")) ||
                         line.startsWith(QLatin1String("chown ")) || line.startsWith(QLatin1String("chmod ")),
                     qPrintable(log.plain));
        QCOMPARE(log.plain.count("chown -R 'nosuchuser1':'staff' '" + m_users + "nosuchuser1'\n"), 1);
        // The log belongs to the set that ran.
        QCOMPARE(pane().BPSet.last()->log, window().bpResultField()->text());
        QCOMPARE(window().bpLoginstatfield()->text(), permissionstool::Conversation::IdleStatus);
    }

    void theToolBarsRefillLeavesARunningPaneLocked()
    {
        makeFolder(m_users + "daemon", 0700);
        addSet(localSet("Homes", {m_users + "<username>|<Username>|staff||755"}));
        QTest::mouseClick(window().bpSetAllButton(), Qt::LeftButton);
        QCOMPARE(window().bpSetAllButton()->text(), QStringLiteral("Stop"));
        QTest::mouseClick(window().Toolbar11()->widgetForAction(window().Toolbar11()->itemNamed("Permissions")),
                          Qt::LeftButton);
        for (QWidget* c : std::initializer_list<QWidget*>{window().bpOwnerField(), window().bpRSetButton(),
                                                          window().bpPermissionSetList(), window().bpNewButton()})
            QVERIFY2(!c->isEnabled(), qPrintable(c->objectName()));
        QVERIFY(QTest::qWaitFor([] { return window().bpSetAllButton()->text() == QLatin1String("Set All"); }, 20000));
        QVERIFY(window().bpOwnerField()->isEnabled());
    }

    void aMacFormEntryIsSentAsComposedAndReportedAsFailed()
    {
        makeFolder(m_users + "lab", 0750);
        const QString entry = QStringLiteral("+a \"admin allow read,write\"");
        addSet(localSet("Entries", {m_users + "lab|root|root||" + entry}));
        window().bpLogErrorsCheckbox()->setChecked(false);
        QVERIFY(runToEnd());

        // Each step as the administrator would type it, its failure beneath it; none of the helper's wiring.
        const QString transcript = window().bpResultField()->text();
        const Marked log = marked(window().bpResultField());
        QCOMPARE(log.red.count("chmod: invalid mode: '+a'"), 1);
        QVERIFY2(log.plain.startsWith("chown 'root':'root' '" + m_users + "lab'\nchmod " + entry + " '" + m_users +
                                      "lab'\n"),
                 qPrintable(log.plain));
        for (const char* wiring : {"--root", "--path", "--file-as", "kav-safeop", "printf", "bash-"})
            QVERIFY2(!transcript.contains(QLatin1String(wiring)), qPrintable(transcript));
        QCOMPARE(describe(nodeOf(m_users + "lab")), QStringLiteral("root:root 0750"));
    }

    void theRunStopsAtTheHundredthFailureInARow()
    {
        // 60 folders of no user, each line failing twice: the 100th failure in a row stops the run.
        for (int i = 1; i <= 60; ++i)
            makeFolder(m_users + QStringLiteral("pupil%1").arg(i, 2, 10, QLatin1Char('0')), 0700);
        addSet(localSet("Failing", {m_users + "<username>|<Username>|staff||+a \"x allow read\""}));
        QVERIFY2(runToEnd(kTestWaitMs), qPrintable(window().bpResultField()->text().right(1200)));

        const Marked log = marked(window().bpResultField());
        QCOMPARE(log.red.count("chown: invalid user") + log.red.count("chmod: invalid mode"), 100);
        QCOMPARE(log.red.count("chown: invalid user: 'pupil50:staff'"), 1);
        QCOMPARE(log.red.count("pupil51"), 0);
        QCOMPARE(Module1::alert.message,
                 QStringLiteral("Over 100 consecutive errors were encountered. Stopping execution"));
        QCOMPARE(Module1::alert.explanation,
                 QStringLiteral("See log details. This user may not have appropriate permissions to set permissions."));
        QVERIFY(Module1::alert.beep);
        QCOMPARE(window().bpLoginstatfield()->text(), permissionstool::Conversation::StoppedStatus);
        QCOMPARE(pane().BPerrcount, 0);
        QCOMPARE(pane().bpsharray, QStringList{QString()});
    }

    void aLastCommandThatFailsIsReported()
    {
        makeFolder(m_users + "lab", 0750);
        addSet(localSet("Last", {m_users + "lab|root|root||755", m_users + "missing|root|root||755"}));
        QVERIFY(runToEnd());
        const Marked log = marked(window().bpResultField());
        // A path that is not there gets the tools' own reason, in red, for both steps.
        const QString reason = "cannot access '" + m_users + "missing': No such file or directory";
        QCOMPARE(log.red.count(reason), 2);
        // The chmod of the last line is the run's last command: its output is looked at all the same.
        QVERIFY2(log.red.contains("/bin/chmod: " + reason) || log.red.contains("chmod: " + reason),
                 qPrintable(log.red));
    }

    void anotherToolsCancelNeitherEndsTheRunNorIsSwallowed()
    {
        makeFolder(m_users + "daemon", 0700);
        addSet(localSet("Homes", {m_users + "<username>|<Username>|staff||755"}));
        Module1::cncld = true; // a Stop meant for an export or the Mover
        QVERIFY(runToEnd());
        QCOMPARE(describe(nodeOf(m_users + "daemon")), QStringLiteral("daemon:staff 0755"));
        QVERIFY(Module1::cncld);
        Module1::cncld = false;
    }

    void noUsableFolderSendsNothing()
    {
        makeFolder(m_users + "has blank", 0700);
        addSet(localSet("Empty", {m_users + "<username>|<Username>|staff||700"}));
        QVERIFY(runToEnd());
        QCOMPARE(Module1::alert.message, QStringLiteral("No valid folders were found to set permissions."));
        QCOMPARE(Module1::alert.explanation, QStringLiteral("Folders with spaces cannot have owners set."));
        QCOMPARE(describe(nodeOf(m_users + "has blank")), QStringLiteral("root:root 0700"));
    }
};

QTEST_MAIN(TestPermissionsRun)
#include "tst_permissionsrun.moc"
