#pragma once

#include "tools/distributor/DistScript.h"
#include "tools/permissions/PermissionCommands.h"
#include "tools/permissions/PermissionScript.h"

#include "kit/Places.h"
#include "kit/Shell.h"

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

// The harness of root's steps in a user's folder against a user who swaps a folder on the way for a link to a
// system folder (a stand-in under the test's own folder, which must never change): the user's tree, the racer,
// the gates a held step stops at, and the steps themselves. Each test class of the race derives from it and calls
// setUp() and tearDown() from its init() and cleanup().
class RootSafetyFixture
{
protected:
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

    void setUp()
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

    void tearDown()
    {
        stopRacer();
        kit::places::clearOverrides();
        qunsetenv("KAV_SAFEOP_GATE");
        qunsetenv("KAV_TOOL_GATE");
        qunsetenv("TMPDIR");
        m_dir.reset();
    }
};
