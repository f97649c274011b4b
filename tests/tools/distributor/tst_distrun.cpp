#include "tools/distributor/DistributionObj.h"

#include "kit/Places.h"

#include "DistRunSupport.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

using kit::places::Place;

// A distribution run from start to end: the script through a stand-in sudo (reached through the tool-path table)
// in a real terminal session, on a temporary tree of users' folders.
class TestDistRun : public QObject, private DistRunFixture
{
    Q_OBJECT

private slots:
    void init() { setUp(); }

    void cleanup() { tearDown(); }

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
