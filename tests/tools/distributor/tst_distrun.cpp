#include "tools/distributor/DistributionObj.h"

#include "kit/Places.h"

#include "DistTestSupport.h"
#include "support/FullDisk.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <pwd.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kit::places::Place;

namespace {

// What the pane would have shown of a run, and the answers it gives.
struct PaneProbe
{
    const DistributionObj* shownJob = nullptr;
    QString logArea = QStringLiteral("(untouched)");
    QList<QPair<int, int>> bars;
    int idle = 0;
    QStringList prompts;
    QString answer;
    std::function<void()> onEvents; // runs in every wait pass, as a user's clicks would

    DistLink link()
    {
        DistLink l;
        l.isShown = [this](const DistributionObj& job) { return &job == shownJob; };
        l.setLogText = [this](const QString& text) { logArea = text; };
        l.appendLogText = [this](const QString& text) { logArea += text; };
        l.setProgress = [this](int maximum, int value) { bars.append({maximum, value}); };
        l.enableInterface = [this] {
            ++idle;
            if (shownJob)
                logArea = shownJob->Log;
        };
        l.askPassword = [this](const DistributionObj& job) {
            prompts.append(job.dName);
            return answer;
        };
        l.doEvents = [this] {
            QCoreApplication::processEvents();
            if (onEvents)
                onEvents();
        };
        return l;
    }
};

bool alive(qint64 pid)
{
    if (pid <= 0 || ::kill(pid_t(pid), 0) != 0)
        return false;
    const QByteArray stat = [&] {
        QFile file(QStringLiteral("/proc/%1/stat").arg(pid));
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }();
    return stat.mid(stat.lastIndexOf(')') + 2, 1) != "Z";
}

} // namespace

// A distribution run from start to end: the script through a stand-in sudo (reached through the tool-path table)
// in a real terminal session, on a temporary tree of users' folders.
class TestDistRun : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_home;
    QString m_source;
    QString m_temporary;
    QString m_sudoRecord;
    QString m_chownRecord;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    DistributionObj job(int copydelete = 0, const QString& subfolder = QStringLiteral("/Documents/")) const
    {
        DistributionObj j;
        j.dName = QStringLiteral("Welcome");
        j.sourceFolder = kit::FolderItem(m_source);
        j.destinationFolder = kit::FolderItem(m_home);
        j.copydelete = copydelete;
        j.subfolder = subfolder;
        return j;
    }

    QString header() const
    {
        return "Copying " + m_source + "\rto the following folders:\r\r";
    }

    // The script files of runs still on disk.
    QStringList scriptFolders() const
    {
        return QDir(m_temporary).entryList({QStringLiteral("distribution-*")}, QDir::Dirs | QDir::Hidden);
    }

    // The owner and group of an entry, "uid:gid", as stat gives them.
    static QString ownerOf(const QString& entry)
    {
        struct stat st = {};
        if (::lstat(QFile::encodeName(entry).constData(), &st) != 0)
            return QStringLiteral("missing");
        return QStringLiteral("%1:%2").arg(st.st_uid).arg(st.st_gid);
    }

    // The id of an account every Debian system has.
    static uint uidOf(const char* user)
    {
        const passwd* account = ::getpwnam(user);
        return account ? account->pw_uid : uint(-1);
    }

    QStringList landed() const
    {
        QStringList users;
        for (const QString& user : QDir(m_home).entryList(QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot))
            if (QFile::exists(m_home + "/" + user + "/Documents/Welcome.txt"))
                users.append(user);
        users.sort();
        return users;
    }

private slots:
    void init()
    {
        m_dir = std::make_unique<QTemporaryDir>();
        m_home = path(QStringLiteral("home"));
        // The users' folders are named like accounts this system has, so that the owner step gives real owners.
        for (const char* user : {"bin", "daemon", "nobody", ".admin"})
            QVERIFY(QDir().mkpath(m_home + "/" + QLatin1String(user) + "/Documents"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
        m_source = path(QStringLiteral("src/Welcome.txt"));
        QVERIFY(writeFile(m_source, "Welcome to the school server.\n"));
        m_temporary = path(QStringLiteral("support/Kavrelund"));
        kit::places::setOverride(Place::TemporaryFolder, m_temporary);

        QVERIFY(QDir().mkpath(path(QStringLiteral("bin"))));
        kit::places::setToolOverride(QStringLiteral("sudo"), installStandIn(path(QStringLiteral("bin")), "sudo"));
        // The script names a chown, which the helper never starts: a stand-in records any start.
        kit::places::setToolOverride(QStringLiteral("chown"), installStandIn(path(QStringLiteral("bin")), "chown"));
        kit::places::setToolOverride(QStringLiteral("kav-safeop"), QStringLiteral(KAV_BIN_DIR "/kav-safeop"));
        m_sudoRecord = path(QStringLiteral("sudo.txt"));
        m_chownRecord = path(QStringLiteral("chown.txt"));
        qputenv("USER", "tester");
        qputenv("KAV_SUDO_MODE", "ask");
        qputenv("KAV_SUDO_PASSWORD", "right one");
        qputenv("KAV_SUDO_RECORD", m_sudoRecord.toLocal8Bit());
        qputenv("KAV_CHOWN_RECORD", m_chownRecord.toLocal8Bit());
        qunsetenv("KAV_SUDO_SPLIT");
        qunsetenv("KAV_SUDO_OWN_PROMPT");
        qunsetenv("KAV_CP_GATE");
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    // The road: sudo asks, the right password goes to its prompt, the item lands in every visible user's folder and
    // is given to that user, the pane follows the progress and the log, and the run ends on the end marker.
    void completedRun()
    {
        if (::geteuid() != 0)
            QSKIP("giving items to users needs root");
        DistributionObj j = job();
        j.SetOwner = true;
        PaneProbe pane;
        pane.shownJob = &j;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());

        QCOMPARE(landed(), (QStringList{"bin", "daemon", "nobody"}));
        QCOMPARE(pane.prompts, QStringList{"Welcome"});
        QCOMPARE(logWithoutEcho(j.Log), header() + m_home + "/bin/Documents/\n" + m_home + "/daemon/Documents/\n" +
                                            m_home + "/nobody/Documents/\n\rComplete");
        QVERIFY(!j.Log.contains(QLatin1String("right one")));
        QCOMPARE(pane.logArea, j.Log);
        QCOMPARE(pane.bars.first(), qMakePair(3, 0));
        QVERIFY(pane.bars.contains(qMakePair(3, 3)));
        QCOMPARE(pane.bars.last(), qMakePair(500, 0));
        QCOMPARE(pane.idle, 1);
        QCOMPARE(j.state, 4);
        QCOMPARE(j.sri, 3);
        QCOMPARE(j.pmax, 3);
        QVERIFY(j.pw.isEmpty());

        // sudo ran the script from a private file, which is gone now.
        const QStringList record = readText(m_sudoRecord).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
        QCOMPARE(record.at(0), QStringLiteral("answer [right one]"));
        QVERIFY2(record.at(1).endsWith(QLatin1String("/Kavrelund Distribution Script]")), qPrintable(record.at(1)));
        QVERIFY2(QRegularExpression(QStringLiteral("^modes 700 \\S+ 700 \\S+$")).match(record.at(2)).hasMatch(),
                 qPrintable(record.at(2)));
        QVERIFY(scriptFolders().isEmpty());
        // Each copy is its folder's user's, its group the copy's own; the helper gave them itself.
        for (const char* user : {"bin", "daemon", "nobody"})
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt"),
                     QStringLiteral("%1:0").arg(uidOf(user)));
        QVERIFY2(!QFile::exists(m_chownRecord), qPrintable(readText(m_chownRecord)));
    }

    // The owner step is chown -R -h -- FOLDER ITEM, carried out by the helper with no chown started: a folder named
    // by a number gives that user id, and a name no user has fails that folder in chown's words, the copy placed
    // and left the copy's owner's, and the run ends "Failed"; the other folders get their owners all the same.
    void ownersGivenWithoutChown_data()
    {
        QTest::addColumn<QString>("folder"); // one more user's folder
        QTest::addColumn<QString>("owner");  // its copy's owner and group afterwards
        QTest::addColumn<QString>("said");   // what the log says of it; empty: nothing
        QTest::newRow("accounts only") << QString() << QString() << QString();
        QTest::newRow("a number") << "54322" << "54322:0" << QString();
        QTest::newRow("no such user") << "Carol Smith" << "0:0" << "chown: invalid user: 'Carol Smith'";
        QTest::newRow("no such group") << "bin:staff-nowhere" << "0:0"
                                       << "chown: invalid group: 'bin:staff-nowhere'";
    }
    void ownersGivenWithoutChown()
    {
        QFETCH(QString, folder);
        QFETCH(QString, owner);
        QFETCH(QString, said);
        if (::geteuid() != 0)
            QSKIP("giving items to users needs root");
        if (!folder.isEmpty())
            QVERIFY(QDir().mkpath(m_home + "/" + folder + "/Documents"));
        DistributionObj j = job();
        j.SetOwner = true;
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        for (const char* user : {"bin", "daemon", "nobody"})
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt"),
                     QStringLiteral("%1:0").arg(uidOf(user)));
        if (!folder.isEmpty())
            QCOMPARE(ownerOf(m_home + "/" + folder + "/Documents/Welcome.txt"), owner);
        if (said.isEmpty()) {
            QVERIFY2(j.Log.endsWith(QLatin1String("/Documents/\n\rComplete")), qPrintable(j.Log));
        } else {
            QVERIFY2(j.Log.contains(m_home + "/" + folder + "/Documents/\n" + said + "\n"), qPrintable(j.Log));
            QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 1 of 4 folders\n\rFailed: not every folder "
                                                  "was served whole.")),
                     qPrintable(j.Log));
        }
        // No chown was started, however many folders.
        QVERIFY2(!QFile::exists(m_chownRecord), qPrintable(readText(m_chownRecord)));
    }

    // Where sudo asks in words of its own (an authentication module's prompt), its question is still answered,
    // since the terminal waits for a password.
    void ownPromptOfSudoAnswered()
    {
        qputenv("KAV_SUDO_OWN_PROMPT", "1");
        DistributionObj j = job();
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        qunsetenv("KAV_SUDO_OWN_PROMPT");
        QCOMPARE(pane.prompts.size(), 1);
        // The session's words before the script's own (the sudo line, its question) are not the log's.
        QVERIFY2(j.Log.startsWith(header() + m_home), qPrintable(j.Log));
        QVERIFY2(!j.Log.contains(QLatin1String("[sudo] password for tester: ")), qPrintable(j.Log));
        QVERIFY2(j.Log.endsWith(QLatin1String("\rComplete")), qPrintable(j.Log));
        QCOMPARE(landed(), (QStringList{"bin", "daemon", "nobody"}));
    }

    void refusedPasswords_data()
    {
        QTest::addColumn<QString>("answer");
        QTest::newRow("wrong password") << "guess";
        QTest::newRow("Cancel in the prompt") << "";
    }

    // A refused password ends the run at once: nothing is copied, sudo is not asked again, and the session
    // (with sudo still asking) is hung up.
    void refusedPasswords()
    {
        QFETCH(QString, answer);
        DistributionObj j = job();
        PaneProbe pane;
        pane.shownJob = &j;
        pane.answer = answer;
        j.Run(pane.link());
        QVERIFY(landed().isEmpty());
        QCOMPARE(pane.prompts.size(), 1);
        QVERIFY2(j.Log.endsWith(QLatin1String("\rPassword was not accepted.")), qPrintable(j.Log));
        QCOMPARE(readText(m_sudoRecord), "answer [" + answer + "]\n");
        QCOMPARE(pane.bars.last(), qMakePair(500, 0));
        QCOMPARE(j.state, 4);
        QVERIFY(scriptFolders().isEmpty());
    }

    // When sudo asks nothing the run goes straight on; the whole output, end marker included, may come in the
    // very first read.
    void noPasswordAsked()
    {
        qputenv("KAV_SUDO_MODE", "none");
        DistributionObj j = job();
        PaneProbe pane;
        j.Run(pane.link());
        QVERIFY(pane.prompts.isEmpty());
        QCOMPARE(landed(), (QStringList{"bin", "daemon", "nobody"}));
        QVERIFY(j.Log.endsWith(QLatin1String("/nobody/Documents/\n\rComplete")));
        // Not the job the pane shows: only the progress bar's first setting, which every run makes.
        QCOMPARE(pane.logArea, QStringLiteral("(untouched)"));
        QCOMPARE(pane.bars, (QList<QPair<int, int>>{{3, 0}}));
        QCOMPARE(pane.idle, 0);
    }

    void endMarkerSplitAcrossReads()
    {
        qputenv("KAV_SUDO_MODE", "none");
        qputenv("KAV_SUDO_SPLIT", "1");
        DistributionObj j = job();
        PaneProbe pane;
        j.Run(pane.link());
        QVERIFY2(j.Log.endsWith(QLatin1String("/nobody/Documents/\n\rComplete")), qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("Fini")));
    }

    // sudo ending without running the script ends the job with the reason instead of waiting for ever: sudo's own
    // words, the shell's complaint when there is no sudo, or, when neither said a word, that sudo ended first.
    void sudoRefusesOutright_data()
    {
        QTest::addColumn<QByteArray>("mode");
        QTest::addColumn<QString>("sudo");
        QTest::addColumn<QString>("words");
        QTest::newRow("not in sudoers") << QByteArray("refuse") << QString()
                                        << "tester is not in the sudoers file.  This incident will be reported.\n";
        QTest::newRow("silent") << QByteArray("mute") << QString() << "\rsudo ended before the script started.";
        // %1: the test's folder.
        QTest::newRow("no sudo") << QByteArray("ask") << QString("%1/missing/sudo")
                                 << QString("bash: %1/missing/sudo: No such file or directory\n");
    }

    void sudoRefusesOutright()
    {
        QFETCH(QByteArray, mode);
        QFETCH(QString, sudo);
        QFETCH(QString, words);
        qputenv("KAV_SUDO_MODE", mode);
        if (!sudo.isEmpty())
            kit::places::setToolOverride(QStringLiteral("sudo"), sudo.arg(m_dir->path()));
        words = words.arg(m_dir->path());
        DistributionObj j = job();
        PaneProbe pane;
        pane.shownJob = &j;
        j.Run(pane.link());
        QVERIFY(pane.prompts.isEmpty());
        QVERIFY(landed().isEmpty());
        QVERIFY2(j.Log.endsWith(words), qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("Complete")));
        QCOMPARE(logWithoutEcho(j.Log), header() + words);
        QCOMPARE(j.state, 4);
        QCOMPARE(pane.idle, 1);
        QVERIFY(scriptFolders().isEmpty());
    }

    // "Password" in the output (here in the echoed command line) is no prompt: nothing is asked, nothing typed.
    void passwordOnlyToAPendingPrompt()
    {
        qputenv("KAV_SUDO_MODE", "none");
        m_temporary = path(QStringLiteral("Password folder"));
        kit::places::setOverride(Place::TemporaryFolder, m_temporary);
        DistributionObj j = job();
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        QVERIFY2(!j.Log.contains(QLatin1String("Password folder")), qPrintable(j.Log)); // the sudo line's echo
        QVERIFY(pane.prompts.isEmpty());
        QVERIFY(j.Log.endsWith(QLatin1String("\rComplete")));
        QVERIFY(!j.Log.contains(QLatin1String("right one")));
    }

    // Stop in the middle of a copy interrupts the script, hangs the session up and ends the copy; the job is idle
    // and holds nothing of the run.
    void stopMidCopy()
    {
        const QString pidFile = path(QStringLiteral("cp.pid"));
        qputenv("KAV_CP_PID", pidFile.toLocal8Bit());
        kit::places::setToolOverride(QStringLiteral("cp"), installStandIn(path(QStringLiteral("bin")), "cp-slow"));
        DistributionObj j = job();
        PaneProbe pane;
        pane.shownJob = &j;
        pane.answer = QStringLiteral("right one");
        qint64 copy = 0;
        pane.onEvents = [&] {
            if (!copy && QFile::exists(pidFile) && !readText(pidFile).isEmpty()) {
                copy = readText(pidFile).trimmed().toLongLong();
                j.canceling = true;
            }
        };
        j.Run(pane.link());
        QVERIFY(copy > 0);
        QTRY_VERIFY(!alive(copy));
        QVERIFY2(j.Log.endsWith(QLatin1String("Canceled")), qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("Complete")));
        // Stopped while the item was being copied for the folders: the log says none was served whole.
        QVERIFY2(j.Log.contains("\rThe run was cut off after 0 of 3 folders: no folder was served whole; not served, "
                                "or not whole: " + m_home + "/bin/Documents/ to " + m_home +
                                "/nobody/Documents/ (3 folders)."),
                 qPrintable(j.Log));
        QCOMPARE(j.state, 4);
        QVERIFY(!j.canceling);
        QVERIFY(j.l.isEmpty());
        QVERIFY(j.LogFolder.isEmpty());
        QVERIFY(j.shscript.isEmpty());
        QVERIFY(j.pw.isEmpty());
        QCOMPARE(j.pmax, 0);
        QCOMPARE(j.sri, 0);
        QCOMPARE(pane.bars.last(), qMakePair(500, 0));
        QCOMPARE(pane.idle, 1);
        QCOMPARE(pane.logArea, j.Log);
        QVERIFY(scriptFolders().isEmpty());
    }

    // A user's link never leads root out of the user's folder: not a linked sub-path, not a linked item, not a
    // link inside an existing item copied onto. The other users get the item and its owner.
    void linksInUsersFoldersNotFollowed()
    {
        if (::geteuid() != 0)
            QSKIP("giving items to users needs root");
        const QString outside = path(QStringLiteral("outside"));
        QVERIFY(QDir().mkpath(outside + "/kept"));
        QVERIFY(writeFile(outside + "/target.txt", "keep me\n"));
        QVERIFY(QDir(m_home + "/daemon/Documents").removeRecursively());
        QVERIFY(QFile::link(outside, m_home + "/daemon/Documents"));
        QVERIFY(QFile::link(outside + "/kept", m_home + "/bin/Documents/Kit"));
        QVERIFY(QDir().mkpath(m_home + "/nobody/Documents/Kit"));
        QVERIFY(QFile::link(outside + "/target.txt", m_home + "/nobody/Documents/Kit/readme.txt"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/Kit"))));
        QVERIFY(writeFile(path(QStringLiteral("src/Kit/readme.txt")), "new\n"));
        QVERIFY(QDir().mkpath(m_home + "/sys/Documents"));
        const QStringList outsideOwners{ownerOf(outside), ownerOf(outside + "/kept"), ownerOf(outside + "/target.txt")};

        DistributionObj j = job();
        j.sourceFolder = kit::FolderItem(path(QStringLiteral("src/Kit")));
        j.SetOwner = true;
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        // Two folders are not served whole, so the run does not end "Complete".
        QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 2 of 4 folders\n\rFailed: not every folder was "
                                              "served whole.")),
                 qPrintable(j.Log));
        // daemon's linked sub-path is skipped; bin's linked item is not a folder the copy can merge into; in
        // nobody's item the planted link is replaced by the copy's file, not written through.
        QCOMPARE(j.Log.count(QLatin1String("Skipped: a symbolic link in the path")), 1);
        QVERIFY2(j.Log.contains(m_home + "/bin/Documents/Kit: cannot overwrite non-directory with directory"),
                 qPrintable(j.Log));
        QCOMPARE(readText(outside + "/target.txt"), QStringLiteral("keep me\n"));
        QCOMPARE(QDir(outside).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), (QStringList{"kept", "target.txt"}));
        QVERIFY(QDir(outside + "/kept").isEmpty());
        QVERIFY(!QFileInfo(m_home + "/nobody/Documents/Kit/readme.txt").isSymLink());
        QCOMPARE(readText(m_home + "/nobody/Documents/Kit/readme.txt"), QStringLiteral("new\n"));
        QCOMPARE(readText(m_home + "/sys/Documents/Kit/readme.txt"), QStringLiteral("new\n"));
        // The copies placed are their users'; bin's link, and whatever the links lead to, keep their owners.
        for (const char* user : {"nobody", "sys"}) {
            const QString owner = QStringLiteral("%1:0").arg(uidOf(user));
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Kit"), owner);
            QCOMPARE(ownerOf(m_home + "/" + QLatin1String(user) + "/Documents/Kit/readme.txt"), owner);
        }
        QCOMPARE(ownerOf(m_home + "/bin/Documents/Kit"), QStringLiteral("0:0"));
        QCOMPARE((QStringList{ownerOf(outside), ownerOf(outside + "/kept"), ownerOf(outside + "/target.txt")}),
                 outsideOwners);
        QVERIFY2(!QFile::exists(m_chownRecord), qPrintable(readText(m_chownRecord)));
    }

    // The item does not fit on the users' disk: no user's file is replaced by root's half-written copy, each keeps
    // its data, owner and mode, and the run ends with its failure, never "Complete".
    void aCopyThatFailsFailsTheRun()
    {
        FullDisk disk("2m");
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        m_home = disk.filePath(QStringLiteral("home"));
        for (const char* user : {"bin", "daemon"}) {
            const QString documents = m_home + "/" + QLatin1String(user) + "/Documents";
            QVERIFY(QDir().mkpath(documents));
            QVERIFY(writeFile(documents + "/Welcome.txt", "nineteen bytes ok!\n"));
            QVERIFY(::chmod(QFile::encodeName(documents + "/Welcome.txt").constData(), 0644) == 0);
        }
        QVERIFY(writeFile(m_source, QByteArray(3 * 1024 * 1024, 'w')));
        DistributionObj j = job();
        j.SetOwner = true;
        PaneProbe pane;
        pane.shownJob = &j;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        QVERIFY2(j.Log.endsWith(QLatin1String("\nNot served whole: 2 of 2 folders\n\rFailed: not every folder was "
                                              "served whole.")),
                 qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("Complete")));
        QCOMPARE(pane.logArea, j.Log);
        for (const char* user : {"bin", "daemon"}) {
            const QString file = m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt";
            QCOMPARE(readText(file), QStringLiteral("nineteen bytes ok!\n"));
            struct stat st = {};
            QVERIFY(::stat(QFile::encodeName(file).constData(), &st) == 0);
            QCOMPARE(st.st_mode & 07777, mode_t(0644));
            // Nothing was given away that was not placed.
            QCOMPARE(st.st_uid, uid_t(0));
            QCOMPARE(QDir(QFileInfo(file).path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                     QStringList{"Welcome.txt"});
        }
        QVERIFY(!QFile::exists(m_chownRecord));
        QCOMPARE(j.state, 4);
    }

    void deleteFrom()
    {
        for (const char* user : {"bin", "daemon"})
            QVERIFY(writeFile(m_home + "/" + QLatin1String(user) + "/Documents/Welcome.txt", "old\n"));
        DistributionObj j = job(2);
        PaneProbe pane;
        pane.answer = QStringLiteral("right one");
        j.Run(pane.link());
        QVERIFY(j.Log.startsWith("Deleting " + m_source + "\rfrom the following folders:\r\r"));
        QVERIFY(j.Log.endsWith(QLatin1String("\rComplete")));
        QVERIFY(landed().isEmpty());
        QVERIFY(QFile::exists(m_source));
    }

    // Endings before any shell: each leaves its message, the pane idle and no script file.
    void endingsBeforeTheShell()
    {
        DistributionObj none = job();
        none.destinationFolder = kit::FolderItem(path(QStringLiteral("src")));
        PaneProbe pane;
        pane.shownJob = &none;
        none.Run(pane.link());
        QCOMPARE(none.Log, header() + "No destination folders found");
        QCOMPARE(pane.logArea, none.Log);
        QCOMPARE(pane.idle, 1);
        QVERIFY(!QFile::exists(m_sudoRecord));

        // A copy option that names a target of its own refuses the job before sudo is asked.
        DistributionObj target = job();
        target.cpoptions = QStringLiteral("-a -T");
        pane.shownJob = &target;
        target.Run(pane.link());
        QCOMPARE(target.Log, header() + "The copy option -T cannot be used: each copy goes into the folder the "
                                        "distribution names. Nothing was changed.");
        QCOMPARE(pane.logArea, target.Log);
        QCOMPARE(target.state, 4);
        QVERIFY(!QFile::exists(m_sudoRecord));
        QVERIFY(landed().isEmpty());

        // So does a job that links and gives the copies away, read from a saved set that holds both.
        DistributionObj linking = job();
        linking.cpoptions = QStringLiteral("-al");
        linking.SetOwner = true;
        pane.shownJob = &linking;
        linking.Run(pane.link());
        QCOMPARE(linking.Log, header() + "The copy option -al cannot be used together with \"Set owner to destination "
                                         "user folder name\": with it every user's copy is the source's own file, "
                                         "which would be taken from its owner and given to each user in turn. Nothing "
                                         "was changed.");
        QCOMPARE(linking.state, 4);
        QVERIFY(!QFile::exists(m_sudoRecord));
        QVERIFY(landed().isEmpty());

        QVERIFY(writeFile(path(QStringLiteral("support-file")), "a file where the folder would be\n"));
        kit::places::setOverride(Place::TemporaryFolder, path(QStringLiteral("support-file/Kavrelund")));
        DistributionObj noFolder = job();
        pane.shownJob = &noFolder;
        noFolder.Run(pane.link());
        QCOMPARE(noFolder.Log, header() + "Missing Application Support folder in user directory.");
        QCOMPARE(pane.logArea, noFolder.Log);
        QCOMPARE(noFolder.state, 4);
        QVERIFY(!QFile::exists(m_sudoRecord));
    }

    // A second job started while the first waits for its script runs to its end inside the first one's wait; the
    // first's log and progress stay as they were meanwhile, then it catches up and completes too. The first
    // script's copy waits at a gate until the second starts, so the first is surely still running then, however
    // fast its output comes: the second starts once the copy is seen waiting there (the gate's fifo has a reader).
    void jobStartedDuringAnotherRun()
    {
        qputenv("KAV_SUDO_MODE", "none");
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        qputenv("KAV_CP_GATE", gate.toLocal8Bit());
        kit::places::setToolOverride(QStringLiteral("cp"), installStandIn(path(QStringLiteral("bin")), "cp-gated"));
        DistributionObj first = job();
        DistributionObj second = job(0, QStringLiteral("/"));
        second.dName = QStringLiteral("Second");
        PaneProbe firstPane;
        PaneProbe secondPane;
        bool secondDone = false;
        firstPane.onEvents = [&] {
            const int waiting = secondDone ? -1 : ::open(QFile::encodeName(gate).constData(), O_WRONLY | O_NONBLOCK);
            if (waiting >= 0) {
                secondDone = true;
                // Closing the fifo lets the first copy past its gate; the second job's copy passes no gate.
                ::close(waiting);
                qunsetenv("KAV_CP_GATE");
                const QString logBefore = first.Log;
                const int progressBefore = first.sri;
                QCOMPARE(first.state, 0);
                second.Run(secondPane.link());
                QCOMPARE(second.state, 4);
                QCOMPARE(first.state, 0);
                QCOMPARE(first.Log, logBefore);
                QCOMPARE(first.sri, progressBefore);
            }
        };
        first.Run(firstPane.link());
        qunsetenv("KAV_CP_GATE");
        QVERIFY(secondDone);
        QVERIFY2(first.Log.endsWith(QLatin1String("\rComplete")), qPrintable(first.Log));
        QVERIFY2(second.Log.endsWith(QLatin1String("\rComplete")), qPrintable(second.Log));
        QCOMPARE(first.sri, 3);
        QCOMPARE(landed(), (QStringList{"bin", "daemon", "nobody"}));
        QVERIFY(QFile::exists(m_home + "/daemon/Welcome.txt"));
        QVERIFY(scriptFolders().isEmpty());
    }

    // Users' folders whose names imitate the script's own lines: each is served, the run ends "Complete" only at
    // its real end, and no name runs anything.
    void hostileNames_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("the end marker") << "a---Finished---";
        QTest::newRow("a line feed, then the end marker") << "b\n---Finished---";
        QTest::newRow("a fake password prompt") << "c\nPassword: ";
        QTest::newRow("a fake progress line") << "d\npp99";
        QTest::newRow("a line feed") << "e\nf";
        QTest::newRow("a carriage return and Complete") << "g\rComplete";
        QTest::newRow("a command") << "$(touch ran)`touch ran`";
    }
    void hostileNames()
    {
        QFETCH(QString, name);
        qputenv("KAV_SUDO_MODE", "none");
        QVERIFY(QDir().mkpath(m_home + "/" + name + "/Documents"));
        DistributionObj j = job();
        PaneProbe pane;
        j.Run(pane.link());
        QVERIFY2(j.Log.endsWith(QLatin1String("\rComplete")), qPrintable(j.Log));
        // No name makes a line of its own: "Complete" stands on a line of its own at the end only.
        QVERIFY2(!j.Log.chopped(9).contains(QLatin1String("\rComplete")), qPrintable(j.Log));
        QVERIFY(!j.Log.contains(QLatin1String("\npp")) && !j.Log.contains(QLatin1String("\nPassword")));
        QCOMPARE(j.sri, 4);
        QVERIFY(QFile::exists(m_home + "/" + name + "/Documents/Welcome.txt"));
        QCOMPARE(landed().size(), 4);
        QVERIFY(!QFile::exists(QStringLiteral("ran")) && !QFile::exists(m_home + "/ran"));
    }
};

QTEST_GUILESS_MAIN(TestDistRun)
#include "tst_distrun.moc"
