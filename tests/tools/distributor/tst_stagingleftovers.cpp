#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "StagingFolders.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// What becomes of the staging folders of a helper interrupted or killed: an interrupted helper removes its own; a
// killed one leaves them with the record of the folders its run served, and a later run removes them where the record
// says, once, then the record; what a run cannot sweep, or a run stopped while it sweeps, stays recorded for the next.
class TestStagingLeftovers : public StagingFolders
{
    Q_OBJECT

private slots:

    // Interrupted while its copy is staged (held at the moment between the copy and its placing), the helper removes
    // its staging folder and ends by the signal: the pupil's folder is as it was.
    void anInterruptedHelperRemovesItsStaging_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void anInterruptedHelperRemovesItsStaging()
    {
        QFETCH(int, signal);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        QProcess run;
        const QString gate = startHeld(run, "copy", {QString::number(Pupil)});
        QVERIFY(!gate.isEmpty());
        // The helper has copied into its staging folder and waits at the gate; the run's one copy is in a staging
        // folder of root's own, which the helper holds open.
        const int arrived = open(QFile::encodeName(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        close(arrived);
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
        QString runsOwn;
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(run.processId());
        for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors + "/" + fd);
            if (target.startsWith(QLatin1String("/var/tmp/.kav-stage-")))
                runsOwn = target;
        }
        // So is the record of the folders its run stages in.
        const QString record = heldRecord(run.processId());
        QVERIFY2(!record.isEmpty(), "the helper holds no record");
        QVERIFY2(QFileInfo::exists(runsOwn + "/Kit/Welcome.txt"), qPrintable(runsOwn));
        QCOMPARE(kill(pid_t(run.processId()), signal), 0);
        // The gate is released once the helper waits on it; a helper that the signal ended there is never released.
        int go = -1;
        while (go < 0 && !run.waitForFinished(10))
            go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY | O_NONBLOCK);
        if (go >= 0) {
            QCOMPARE(write(go, "g", 1), 1);
            close(go);
        }
        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(documents), before);
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(runsOwn));
    }


    // Staging folders left by helpers no longer running (a helper killed outright) go at the next run, whichever
    // folders it serves: in every folder the dead helper's record names, and the run's one copies in root's own
    // staging place; the record goes too. One a running helper holds, one a pupil made, and names of other forms stay.
    void aLaterRunRemovesStagingsOfHelpersGone()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        const QString elsewhere = path("helper/" + QString::number(Pupil + 1) + "/Documents");
        makePupil(elsewhere, false);
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        const QString staleElsewhere = elsewhere + "/.kav-copy-0123456789abcdef";
        const QString held = documents + "/.kav-copy-00000000000000ff";
        const QString pupils = documents + "/.kav-copy-fedcba9876543210";
        const QString other = documents + "/.kav-copy-notours";
        // Names of the run's one copies no other run can have chosen.
        const QString random = QString::number(QRandomGenerator::system()->generate64() | (1ull << 63), 16);
        const QString staleCopy = "/var/tmp/.kav-stage-" + random.left(14) + "00";
        const QString heldCopy = "/var/tmp/.kav-stage-" + random.left(14) + "ff";
        const QString record = stagingRecordPath();
        const auto removeCopies = qScopeGuard([&] {
            kit::runProgram(QStringLiteral("/bin/rm"),
                            {QStringLiteral("-rf"), QStringLiteral("--"), staleCopy, heldCopy, record});
        });
        for (const QString& folder : {stale, staleElsewhere, held, pupils, other, staleCopy, heldCopy}) {
            QVERIFY(QDir().mkpath(folder + "/Kit"));
            QVERIFY(writeFile(folder + "/Kit/partial", "half\n"));
            own(folder, 0, 0700);
        }
        own(pupils, Pupil, 0700);
        // The dead helper served a folder gone since, and one that is no folder's name, as well.
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                {QString::number(Pupil + 2), QString::number(Pupil + 1),
                                                 QStringLiteral(".."), QString::number(Pupil)})));
        own(record, 0, 0600);
        const int lock = open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0);
        const int copyLock = open(QFile::encodeName(heldCopy).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(copyLock >= 0 && flock(copyLock, LOCK_EX | LOCK_NB) == 0);
        const kit::ShellResult run = distribute({QStringLiteral("-R")});
        close(lock);
        close(copyLock);
        QCOMPARE(run.exitCode, 0);
        waitForSweepOf(record);
        for (const QString& gone : {stale, staleElsewhere, staleCopy, record})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString& folder : {held, pupils, other, heldCopy})
            QVERIFY2(QFileInfo::exists(folder + "/Kit/partial"), qPrintable(folder));
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
    }

    // Only a record that is root's, of its own mode, one name of its file, and that no running helper holds, leads a
    // run to sweep: one another account wrote or linked there is carried out by nobody. A record given no mode yet
    // was never whole (its helper made no staging folder after it) and goes without being read.
    void onlyARecordOfAHelperGoneIsSwept_data()
    {
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("heldByAHelper");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<bool>("swept");
        QTest::addColumn<bool>("recordGoes");
        QTest::newRow("root's, its helper gone") << uid_t(0) << 0600 << false << false << true << true;
        QTest::newRow("held by a running helper") << uid_t(0) << 0600 << true << false << false << false;
        QTest::newRow("never whole") << uid_t(0) << 0 << false << false << false << true;
        QTest::newRow("a pupil's") << Pupil << 0600 << false << false << false << false;
        QTest::newRow("another mode") << uid_t(0) << 0644 << false << false << false << false;
        QTest::newRow("a second name of it") << uid_t(0) << 0600 << false << true << false << false;
    }
    void onlyARecordOfAHelperGoneIsSwept()
    {
        QFETCH(uid_t, owner);
        QFETCH(int, mode);
        QFETCH(bool, heldByAHelper);
        QFETCH(bool, secondName);
        QFETCH(bool, swept);
        QFETCH(bool, recordGoes);
        makePupil(path("helper/" + QString::number(Pupil) + "/Documents"), false);
        const QString elsewhere = path("helper/" + QString::number(Pupil + 1) + "/Documents");
        makePupil(elsewhere, false);
        const QString stale = elsewhere + "/.kav-copy-0123456789abcdef";
        QVERIFY(QDir().mkpath(stale + "/Kit"));
        own(stale, 0, 0700);
        const QString record = stagingRecordPath();
        const QString twin = record + "-twin";
        const auto removeRecord = qScopeGuard([&] {
            QFile::remove(record);
            QFile::remove(twin);
        });
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                {QString::number(Pupil + 1)})));
        own(record, owner, mode_t(mode));
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(record).constData(), QFile::encodeName(twin).constData()), 0);
        const int lock = open(QFile::encodeName(record).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        const auto unlock = qScopeGuard([lock] { close(lock); });
        if (heldByAHelper)
            QCOMPARE(flock(lock, LOCK_EX | LOCK_NB), 0);
        const kit::ShellResult run = distribute({QStringLiteral("-R")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        if (!heldByAHelper)
            waitForSweepOf(record);
        QCOMPARE(!QFileInfo::exists(stale), swept);
        QCOMPARE(!QFileInfo::exists(record), recordGoes);
    }

    // A helper killed outright while a copy is staged leaves its staging folder and its record; the next run, over
    // other folders, removes both, and the pupil's folder is as it was before. The record the helper holds while it
    // runs names the folders it serves, and is on the disk before its first staging folder.
    void aKilledHelpersStagingGoesAtTheNextRunElsewhere()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        makePupil(path("helper/" + QString::number(Pupil + 1) + "/Documents"), false);
        const QStringList before = snapshot(documents);
        // Never answered: the helper waits at the gate until it is killed.
        QProcess killed;
        const QString gate =
            startHeld(killed, "copy", {QString::number(Pupil), QStringLiteral("a name\nof two lines")});
        QVERIFY(!gate.isEmpty());
        const auto ended = qScopeGuard([&] {
            killed.kill();
            killed.waitForFinished(30000);
        });
        const int arrived = open(QFile::encodeName(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        close(arrived);
        const QString record = heldRecord(killed.processId());
        QVERIFY2(!record.isEmpty(), "the helper holds no record");
        const auto removeRecord = qScopeGuard([&] { QFile::remove(record); });
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(record).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(st.st_uid, 0u);
        QFile written(record);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                  {QString::number(Pupil), QStringLiteral("a name\nof two lines")}));
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
        QCOMPARE(kill(pid_t(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(30000));
        QStringList args{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                         QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                         QStringLiteral("Kit"), QStringLiteral("--copy"), path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"), QStringLiteral("/bin/cp"), QStringLiteral("--cp-option"),
                         QStringLiteral("-R"), QStringLiteral("--"), QString::number(Pupil + 1)};
        const kit::ShellResult next = kit::runProgram(helper(), args);
        QVERIFY2(next.exitCode == 0, qPrintable(next.output));
        waitForSweepOf(record);
        QCOMPARE(snapshot(documents), before);
        QVERIFY(!QFileInfo::exists(record));
    }

    // A dead helper's record stays until its staging folders are gone: a run short of descriptors, at every limit,
    // either removes the staging folder or keeps the record for a later run, which removes both; what it could not
    // remove is said by its path in full, not below a folder the run serves.
    void aRecordStaysUntilItsStagingsAreGone()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        makePupil(path("helper/" + QString::number(Pupil + 1) + "/Documents"), false);
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        QVERIFY(QDir().mkpath(stale + "/Kit/sub/deeper"));
        QVERIFY(writeFile(stale + "/Kit/sub/deeper/partial", "half\n"));
        own(stale, 0, 0700);
        const QString record = stagingRecordPath();
        const auto removeRecord = qScopeGuard([&] { QFile::remove(record); });
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                    {QString::number(Pupil)})));
        own(record, 0, 0600);
        const QStringList run{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                              QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                              QStringLiteral("Kit"), QStringLiteral("--remove"), QStringLiteral("--"),
                              QString::number(Pupil + 1)};
        for (int limit = 4; limit < 64 && QFileInfo::exists(stale); ++limit) {
            const kit::ShellResult limited = kit::runProgram(
                QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -n \"$0\" && exec \"$@\""),
                            QString::number(limit), helper()} + run);
            const QString seen = QStringLiteral("limit %1: %2").arg(limit).arg(limited.output);
            QVERIFY2(!QFileInfo::exists(stale) || QFileInfo::exists(record), qPrintable(seen));
            for (const QString& line : limited.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line.contains(QLatin1String("cannot remove")) || line.contains(QLatin1String("cannot read")))
                    QVERIFY2(line.contains(stale + "/Kit"), qPrintable(seen));
            }
        }
        const kit::ShellResult later = kit::runProgram(helper(), run);
        QVERIFY2(later.exitCode == 0, qPrintable(later.output));
        waitForSweepOf(record);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(!QFileInfo::exists(record));
    }

    // Where root's staging place is full, the run's record goes to /tmp, and the copy is made; where /tmp cannot take
    // it either, no staging folder is made: each folder's line says that it was the record that could not be written,
    // and where, and the pupil's item stays as it was.
    void aRecordThatCannotBeWrittenInVarTmpGoesToTmp_data()
    {
        QTest::addColumn<bool>("tmpReadOnly");
        QTest::newRow("/var/tmp full") << false;
        QTest::newRow("/var/tmp full, /tmp read-only") << true;
    }
    void aRecordThatCannotBeWrittenInVarTmpGoesToTmp()
    {
        QFETCH(bool, tmpReadOnly);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        // With -l each folder's copy is made by cp there: only the record needs root's staging place. The test's own
        // folder stays writable inside a read-only /tmp.
        QStringList args{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                         QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=4k,mode=1777 tmpfs /var/tmp || exit 99; "
                                        "cat /dev/zero > /var/tmp/fill 2>/dev/null; "
                                        "if [ \"$1\" = ro ]; then mount --bind \"$2\" \"$2\" && "
                                        "mount --rbind /tmp /tmp && mount -o remount,bind,ro /tmp || exit 99; fi; "
                                        "shift 2; exec \"$@\""),
                         QStringLiteral("sh"), tmpReadOnly ? QStringLiteral("ro") : QStringLiteral("rw"),
                         m_dir->path(), helper(), QStringLiteral("distribute"), QStringLiteral("--parent"),
                         path(QStringLiteral("helper")), QStringLiteral("--sub"), QStringLiteral("/Documents/"),
                         QStringLiteral("--item"), QStringLiteral("Kit"), QStringLiteral("--remove"),
                         QStringLiteral("--copy"), path(QStringLiteral("src/Kit")), QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp"), QStringLiteral("--cp-option"), QStringLiteral("-R"),
                         QStringLiteral("--cp-option"), QStringLiteral("-l"), QStringLiteral("--"),
                         QString::number(Pupil)};
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/usr/bin/unshare"), args);
        if (!run.started || run.exitCode == 99 || run.output.startsWith(QLatin1String("unshare:")))
            QSKIP(qPrintable("no mount namespace with a full /var/tmp: " + run.output));
        if (!tmpReadOnly) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));
            QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
            return;
        }
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(documents + "/: cannot copy: the record of the run's folders cannot be written in "
                                                 "/tmp: Read-only file system"),
                 qPrintable(run.output));
        QCOMPARE(snapshot(documents), before);
    }

    // A run stopped while it sweeps a dead helper's record leaves what it has not swept yet to a later run: a record
    // of the folders still to do takes the record's place, and the helper ends by the signal. The next run sweeps them.
    void aRunStoppedWhileItSweepsLeavesTheRestRecorded()
    {
        makePupil(path("helper/" + QString::number(Pupil) + "/Documents"), false);
        QStringList stale;
        for (const uid_t folder : {Pupil + 1, Pupil + 2}) {
            const QString documents = path("helper/" + QString::number(folder) + "/Documents");
            makePupil(documents, false);
            stale.append(documents + "/.kav-copy-0123456789abcdef");
        }
        QString record;
        QString rest;
        const auto removeRecords = qScopeGuard([&] {
            QFile::remove(record);
            if (!rest.isEmpty())
                QFile::remove(rest);
        });
        QProcess run;
        const auto ended = qScopeGuard([&] {
            run.kill();
            run.waitForFinished(30000);
        });
        // The helper waits before each folder of a record it sweeps, and once more when it has written the rest; the
        // records of other runs it may meet on its way pass. A dead helper's record is anyone's to sweep: where a
        // helper another test started takes it first, the folders and the record are planted again.
        QString gate;
        int ours = 0;
        for (int attempt = 0; attempt < 20 && ours == 0; ++attempt) {
            for (const QString& folder : stale) {
                QVERIFY(QDir().mkpath(folder + "/Kit"));
                own(folder, 0, 0700);
            }
            QFile::remove(record);
            record = stagingRecordPath();
            QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                        {QString::number(Pupil + 1), QString::number(Pupil + 2)})));
            own(record, 0, 0600);
            gate = startHeld(run, "sweep", {QString::number(Pupil)});
            QVERIFY(!gate.isEmpty());
            while (ours == 0 && arrivesAtGate(run, gate)) {
                if (heldStagingRecords(run.processId()).contains(record))
                    ours = 1;
                else
                    QVERIFY2(answerGate(run, gate), "the helper ended at the gate");
            }
        }
        QCOMPARE(ours, 1);
        QVERIFY2(answerGate(run, gate), "the helper ended at the gate");
        while (ours < 3) {
            QVERIFY2(arrivesAtGate(run, gate), "the helper ended before it reached the gate");
            const QStringList held = heldStagingRecords(run.processId());
            if (held.contains(record)) {
                ++ours;
                if (ours == 2)
                    QCOMPARE(kill(pid_t(run.processId()), SIGINT), 0);
                if (ours == 3) {
                    QCOMPARE(held.size(), 2);
                    rest = held.at(held.indexOf(record) == 0 ? 1 : 0);
                    QFile kept(rest);
                    QVERIFY(kept.open(QIODevice::ReadOnly));
                    QCOMPARE(kept.readAll(), stagingRecordText(path(QStringLiteral("helper")),
                                                               QStringLiteral("/Documents/"),
                                                               {QString::number(Pupil + 2)}));
                }
            }
            QVERIFY2(answerGate(run, gate), "the helper ended at the gate");
        }
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(stale.first()));
        QVERIFY(!QFileInfo::exists(record));
        const kit::ShellResult later = distribute({QStringLiteral("-R")});
        QVERIFY2(later.exitCode == 0, qPrintable(later.output));
        waitForSweepOf(rest);
        QVERIFY(!QFileInfo::exists(stale.last()));
        QVERIFY(!QFileInfo::exists(rest));
    }

    // A helper whose staging folders are still being made (held between making one and taking its lock: the run's one
    // copy in root's staging place, then the folder's own in the pupil's folder) while another helper starts and
    // serves the same folder, sweeping both places: neither folder is taken for one left behind, and both helpers
    // serve the folder whole.
    void aStagingFolderBeingMadeIsNotSwept()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(gate + ".go").constData(), 0600), 0);
        const QStringList args{QStringLiteral("distribute"),  QStringLiteral("--parent"),
                               path(QStringLiteral("helper")), QStringLiteral("--sub"),
                               QStringLiteral("/Documents/"),  QStringLiteral("--item"),
                               QStringLiteral("Kit"),          QStringLiteral("--copy"),
                               path(QStringLiteral("src/Kit")), QStringLiteral("--cp"),
                               QStringLiteral("/bin/cp"),      QStringLiteral("--cp-option"),
                               QStringLiteral("-a"),           QStringLiteral("--"),
                               QString::number(Pupil)};
        QProcess held;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "stage:" + gate);
        held.setProcessEnvironment(environment);
        held.setProcessChannelMode(QProcess::MergedChannels);
        held.start(helper(), args);
        QVERIFY(held.waitForStarted());
        // Until the held helper has reached its gate (at most half a minute, should it never come).
        const auto arrived = [&] {
            const int fd = open(QFile::encodeName(gate).constData(), O_RDONLY | O_NONBLOCK);
            pollfd p{fd, POLLIN, 0};
            bool met = false;
            for (int i = 0; fd >= 0 && i < 1500 && !met; ++i) {
                p.revents = 0;
                met = poll(&p, 1, 20) > 0 && (p.revents & POLLHUP);
            }
            if (fd >= 0)
                close(fd);
            return met;
        };
        const auto release = [&] {
            const int go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY);
            QVERIFY(go >= 0 && write(go, "g", 1) == 1 && close(go) == 0);
        };
        for (const char* place : {"root's staging place", "the pupil's folder"}) {
            QVERIFY2(arrived(), place);
            const kit::ShellResult other = kit::runProgram(helper(), args);
            QVERIFY2(other.exitCode == 0, qPrintable(other.output));
            release();
        }
        QVERIFY(held.waitForFinished(30000));
        const QString output = QString::fromUtf8(held.readAll());
        QVERIFY2(held.exitCode() == 0 && !output.contains(QLatin1String("cannot")), qPrintable(output));
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // Where the helper cannot empty its own staging folders (too few descriptors for the item's depth), what it could
    // not remove is named by its whole path, in root's staging place or in the pupil's folder, never by a path that
    // starts inside the staging folder; a run with descriptors enough then leaves no staging folder behind.
    void whatTheHelperCannotRemoveOfItsOwnIsNamedByItsPath()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        QVERIFY(QDir().mkpath(path(QStringLiteral("src/Deep/a/b/c/d"))));
        QVERIFY(writeFile(path(QStringLiteral("src/Deep/a/b/c/d/f")), "deep\n"));
        const QStringList run{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                              QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                              QStringLiteral("Deep"), QStringLiteral("--remove"), QStringLiteral("--copy"),
                              path(QStringLiteral("src/Deep")), QStringLiteral("--cp"), QStringLiteral("/bin/cp"),
                              QStringLiteral("--cp-option"), QStringLiteral("-a"), QStringLiteral("--"),
                              QString::number(Pupil)};
        int named = 0;
        for (int limit = 4; limit <= 12; ++limit) {
            const kit::ShellResult limited = kit::runProgram(
                QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -n \"$0\" && exec \"$@\""),
                            QString::number(limit), helper()} + run);
            for (const QString& line : limited.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (!line.contains(QLatin1String("cannot remove")) && !line.contains(QLatin1String("cannot read")))
                    continue;
                ++named;
                QVERIFY2(line.contains(QLatin1String("/var/tmp/.kav-stage-")) ||
                             line.contains(documents + "/.kav-copy-"),
                         qPrintable(QStringLiteral("limit %1: %2").arg(limit).arg(line)));
            }
        }
        QVERIFY2(named > 0, "no limit left a staging folder part removed");
        const kit::ShellResult later = kit::runProgram(helper(), run);
        QVERIFY2(later.exitCode == 0, qPrintable(later.output));
        QVERIFY(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).isEmpty());
        QCOMPARE(readText(documents + "/Deep/a/b/c/d/f"), QStringLiteral("deep\n"));
    }
};

QTEST_GUILESS_MAIN(TestStagingLeftovers)
#include "tst_stagingleftovers.moc"
