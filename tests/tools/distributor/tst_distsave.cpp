#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "kit/Places.h"

#include "DistStoreTestSupport.h"
#include "DistTestSupport.h"
#include "support/AsAccount.h"
#include "support/FullDisk.h"
#include "support/KilledSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace distributortool;
using namespace diststoretest;
using kit::places::Place;

// The saved distributions saved as a whole: a save killed or failing at any step, a full disk, a journal another
// account planted, the lock two installs on one folder share, a district's jobs under the usual open-file limit;
// each start reads the jobs of one whole save. What two installs on one folder save: tst_distsharedfolder.
class TestDistSave : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return distributionsFolder(); }
    // A folder with something in it at a set file's name: that file cannot be written, nor the folder removed.
    void block(const QString& name) const
    {
        QVERIFY(QDir().mkpath(folder() + u'/' + name));
        QVERIFY(writeFile(folder() + u'/' + name + "/keep", "x"));
    }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        kit::places::setOverride(Place::PreferencesFolder, m_dir->filePath(QStringLiteral("Preferences")));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    // A group folder with the sticky bit: B may write A's job files through the group but not rename them. B's save
    // fails naming the file, and every later start reads A's jobs, each once.
    void aSaveInAStickyGroupFolderFailsAndChangesNothing()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as two accounts");
        constexpr gid_t Shared = 64330;
        QVERIFY(QDir().mkpath(folder()));
        for (const QString& path : {m_dir->path(), kit::places::preferencesFolder()})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(::chown(QFile::encodeName(folder()).constData(), 0, Shared) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 03775) == 0);
        const auto readAs = [&](uid_t uid) {
            return asAccount(uid, Shared, {Shared}, [] { return settings(DistRead()).join('\n'); });
        };
        QCOMPARE(asAccount(64321, Shared, {Shared},
                           [] {
                               ::umask(002);
                               return DistWrite({makeJob(QStringLiteral("Fonts")), makeJob(QStringLiteral("Kit"))})
                                          ? QStringLiteral("saved")
                                          : Module1::alert.explanation;
                           }),
                 QStringLiteral("saved"));
        const QString before = readAs(64321);
        const QString saveOfB = asAccount(64322, Shared, {Shared}, [] {
            ::umask(002);
            QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
            jobs[0]->dName = QStringLiteral("Fonts 2024");
            jobs[1]->subfolder = QStringLiteral("/changed/");
            return DistWrite(jobs) ? QStringLiteral("saved") : Module1::alert.explanation;
        });
        QCOMPARE(saveOfB, QStringLiteral("Perhaps the permissions don't allow this file to be written in ") + folder() +
                              QStringLiteral(" (001-Kit: Operation not permitted)"));
        QCOMPARE(readAs(64322), before);
        QCOMPARE(readAs(64321), before);
        QCOMPARE(entries(folder()), (QStringList{"000-Fonts", "001-Kit"}));
    }

    // A journal another account planted in "Distributions", naming the folder's own files: root's start does not
    // carry it out, says so, and reads the jobs as they stand.
    void aJournalAnotherAccountPlantedIsNotCarriedOut()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as another account");
        QVERIFY(DistWrite({makeJob(QStringLiteral("Fonts"))}));
        for (const QString& path : {m_dir->path(), kit::places::preferencesFolder()})
            QVERIFY(::chmod(QFile::encodeName(path).constData(), 0755) == 0);
        QVERIFY(::chmod(QFile::encodeName(folder()).constData(), 0777) == 0);
        QCOMPARE(asAccount(64321, 64321, {},
                           [&] {
                               const QByteArray staged = ".000-Fonts.kav-x-1-abcdefgh.aside";
                               if (!writeFile(folder() + u'/' + staged, "copydelete=2\nDestination=file:///etc\n"))
                                   return QStringLiteral("not planted");
                               struct stat info;
                               ::stat(QFile::encodeName(folder() + u'/' + staged).constData(), &info);
                               return writeFile(folder() + "/.saved-set.complete.aside",
                                                "kavrelund saved set 2\nput " + staged.toHex() + ' ' +
                                                    QByteArray("000-Fonts").toHex() + " - " +
                                                    QByteArray::number(quint64(info.st_ino)) + '\n')
                                          ? QStringLiteral("planted")
                                          : QStringLiteral("not planted");
                           }),
                 QStringLiteral("planted"));
        QCOMPARE(settings(DistRead()), QStringList{"Fonts|0|-a|||/|1|-"});
        QCOMPARE(Module1::alert.message, QStringLiteral("An unfinished save was not carried out"));
        QVERIFY(!QFileInfo::exists(folder() + "/.saved-set.complete.aside"));
    }

    // A job whose file cannot be written fails the whole save: nothing changes, so no job saved before is lost and
    // none comes back twice. The user hears of it once, with the file named.
    void failedWriteLosesNoJob()
    {
        QVERIFY(DistWrite({makeJob(QStringLiteral("First")), makeJob(QStringLiteral("Second"))}));
        block(QStringLiteral("001-Blocked"));
        QVERIFY(!DistWrite(
            {makeJob(QStringLiteral("First")), makeJob(QStringLiteral("Blocked")), makeJob(QStringLiteral("Third"))}));
        QCOMPARE(entries(folder()), (QStringList{"000-First", "001-Blocked", "001-Second"}));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QStringLiteral("Unable to create the file."));
        QCOMPARE(Module1::alert.explanation, "Perhaps the permissions don't allow this file to be written in " +
                                                 folder() + " (001-Blocked: Is a directory)");
        QCOMPARE(Module1::alert.icon, 0);
        QVERIFY(!Module1::alert.beep);
    }

    // A job added in front moves the others to new numbers; when its own file cannot be written, the save changes
    // nothing, so that the next start reads each job once.
    void aFailedSaveLeavesNoJobTwice()
    {
        const auto first = makeJob(QStringLiteral("First"));
        const auto second = makeJob(QStringLiteral("Second"));
        QVERIFY(DistWrite({first, second}));
        block(QStringLiteral("000-Blocked"));
        QVERIFY(!DistWrite({makeJob(QStringLiteral("Blocked")), first, second}));
        QCOMPARE(entries(folder()), (QStringList{"000-Blocked", "000-First", "001-Second"}));
        QStringList names;
        for (const auto& job : DistRead())
            names.append(job->dName);
        QCOMPARE(names, (QStringList{"First", "Second"}));
    }

    // Two jobs of one name: when the second's file cannot be written, the first's new file does not replace it, so
    // the next start still finds every job as it was saved before.
    void aFailedSaveKeepsTheFileOfAJobOfTheSameName()
    {
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/000-Copy", "copydelete=0\nsubfolder=/first/\n"));
        QVERIFY(writeFile(folder() + "/001-Copy", "copydelete=0\nsubfolder=/second/\n"));
        QVERIFY(writeFile(folder() + "/002-Other", "copydelete=0\n"));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 3);
        jobs[0]->subfolder = QStringLiteral("/changed/");
        jobs[1]->dName = QStringLiteral("Renamed");
        block(QStringLiteral("001-Renamed"));
        QVERIFY(!DistWrite(jobs));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(entries(folder()), (QStringList{"000-Copy", "001-Copy", "001-Renamed", "002-Other"}));
        QStringList read;
        for (const auto& job : DistRead())
            read.append(job->dName + job->subfolder);
        QCOMPARE(read, (QStringList{"Copy/first/", "Copy/second/", "Other/"}));
    }

    // What a killed save left beside the set files is no job: the start passes over it, and a save leaves it to
    // the writer that cleans up after ended saves.
    void aKilledSavesLeftoverIsNoJob_data()
    {
        QTest::addColumn<QString>("leftover");
        QTest::newRow("a job's file") << ".001-Copy.ab12cd34.aside";
        QTest::newRow("a long name") << "." + QString(160, u'x') + ".0123456z.aside";
        QTest::newRow("naming its process") << ".001-Copy.kav-school-server-4711-ab12cd34.aside";
    }

    void aKilledSavesLeftoverIsNoJob()
    {
        QFETCH(QString, leftover);
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + "/000-Copy", "copydelete=0\n"));
        QVERIFY(writeFile(folder() + u'/' + leftover, "copydelete=1\nsubfolder=/half"));
        QStringList names;
        for (const auto& job : DistRead())
            names.append(job->dName);
        QCOMPARE(names, QStringList{"Copy"});
    }

    // A hidden file that only looks a little like one a save leaves is a foreign file, read as any other.
    void hiddenFilesThatAreNoLeftover_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("no tag") << ".001-Copy.aside";
        QTest::newRow("a short tag") << ".001-Copy.ab12cd3.aside";
        QTest::newRow("capitals in the tag") << ".001-Copy.AB12CD34.aside";
        QTest::newRow("not hidden") << "001-Copy.ab12cd34.aside";
        QTest::newRow("a dash but no process") << ".001-Copy-ab12cd34.aside";
    }

    void hiddenFilesThatAreNoLeftover()
    {
        QFETCH(QString, name);
        QVERIFY(QDir().mkpath(folder()));
        QVERIFY(writeFile(folder() + u'/' + name, "copydelete=0\n"));
        QCOMPARE(DistRead().size(), 1);
    }

    // A save made through one link holds the lock of the folder the links lead to from its first step to its last:
    // the other install's path to it finds it taken, so neither reads a save half made nor saves over one.
    void aSaveHoldsTheLockOfTheFolderItself()
    {
        const QString shared = m_dir->filePath(QStringLiteral("shared"));
        const QString other = m_dir->filePath(QStringLiteral("two/Distributions"));
        QVERIFY(QDir().mkpath(shared) && QDir().mkpath(kit::places::preferencesFolder()) &&
                QDir().mkpath(m_dir->filePath(QStringLiteral("two"))));
        QVERIFY(QFile::link(shared, folder()));
        QVERIFY(QFile::link(shared, other));
        QVERIFY(writeFile(shared + "/000-Old", "copydelete=0\n"));
        static QByteArray otherPath;
        otherPath = kit::encodeFileName(other);
        static int lockedAt;
        static int steps;
        lockedAt = steps = 0;
        kit::SetSave::setStepHook([](int step) {
            ++steps;
            const int fd = ::open(otherPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0 && errno == EWOULDBLOCK)
                lockedAt += 1;
            else
                lockedAt -= 1000 * step;
            ::close(fd);
        });
        const bool saved = DistWrite({makeJob(QStringLiteral("A")), makeJob(QStringLiteral("B"))});
        kit::SetSave::setStepHook(nullptr);
        QVERIFY(saved);
        QVERIFY(steps >= 4);
        QCOMPARE(lockedAt, steps);
        const int fd = ::open(otherPath.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(fd >= 0);
        QCOMPARE(::flock(fd, LOCK_EX | LOCK_NB), 0); // and lets it go at the end
        ::close(fd);
    }

    // On a full disk the save fails with the system's reason and every old set file stays byte for byte.
    void aFullDiskKeepsTheSavedJobs()
    {
        FullDisk disk;
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        kit::places::setOverride(Place::PreferencesFolder, disk.filePath(QStringLiteral("Preferences")));
        auto job = makeJob(QStringLiteral("Distribution 1"));
        QVERIFY(DistWrite({job, makeJob(QStringLiteral("Second"))}));
        const QByteArray before = FullDisk::bytesOf(folder() + "/000-Distribution 1");
        QVERIFY(!before.isEmpty());
        disk.fill();
        job->subfolder = QStringLiteral("/Changed/");
        QVERIFY(!DistWrite({job, makeJob(QStringLiteral("Second"))}));
        QVERIFY(Module1::alert.explanation.endsWith(QStringLiteral(": No space left on device)")));
        QCOMPARE(FullDisk::bytesOf(folder() + "/000-Distribution 1"), before);
        QCOMPARE(entries(folder()), (QStringList{"000-Distribution 1", "001-Second"}));
        kit::places::clearOverrides();
    }

    // Two jobs of one name and a disk with room for one rewritten file: the save fails with the alert, and the job
    // whose file could not be written still comes back after a restart, under its old settings.
    void aFullDiskRemovesNoJobOfTheSameName()
    {
        FullDisk disk;
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        kit::places::setOverride(Place::PreferencesFolder, disk.filePath(QStringLiteral("Preferences")));
        QVERIFY(DistWrite(
            {makeJob(QStringLiteral("Copy")), makeJob(QStringLiteral("Copy")), makeJob(QStringLiteral("Other"))}));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 3);
        // Each changed file takes two pages of the disk where the old took one; two pages are left free.
        jobs[0]->subfolder = QStringLiteral("/first/") + QString(5000, u'a');
        jobs[1]->subfolder = QStringLiteral("/second/") + QString(5000, u'b');
        QVERIFY(disk.place(QStringLiteral("spare"), QByteArray(8192, 's')));
        disk.fill();
        QVERIFY(QFile::remove(disk.filePath(QStringLiteral("spare"))));
        QVERIFY(!DistWrite(jobs));
        QVERIFY(Module1::alert.explanation.endsWith(QStringLiteral(": No space left on device)")));
        QCOMPARE(entries(folder()), (QStringList{"000-Copy", "001-Copy", "002-Other"}));
        QStringList read;
        for (const auto& job : DistRead())
            read.append(job->dName + job->subfolder.left(8));
        QCOMPARE(read, (QStringList{"Copy/", "Copy/", "Other/"}));
        kit::places::clearOverrides();
    }

    // A district's 1,100 jobs saved by a program held to the usual limit of 1,024 open files (in a child process of
    // its own): every job is saved, and saved again when one added in front moves each to a new number; the next
    // start reads each once, in its order.
    void aThousandJobsSaveUnderTheUsualOpenFileLimit()
    {
        QList<std::shared_ptr<DistributionObj>> jobs;
        for (int i = 1; i <= 1100; ++i) {
            jobs.append(makeJob(QStringLiteral("Room %1").arg(i)));
            jobs.last()->subfolder = QStringLiteral("/r%1/").arg(i);
        }
        const killedsave::End end = killedsave::runKilledAt(0, [&] {
            const rlimit usual{1024, 1024};
            if (::setrlimit(RLIMIT_NOFILE, &usual) != 0 || !DistWrite(jobs))
                ::_exit(1);
            QList<std::shared_ptr<DistributionObj>> read = DistRead();
            if (read.size() != 1100)
                ::_exit(2);
            read.prepend(makeJob(QStringLiteral("Front")));
            if (!DistWrite(read))
                ::_exit(3);
        });
        QCOMPARE(end, killedsave::End::Finished);
        jobs.prepend(makeJob(QStringLiteral("Front")));
        QCOMPARE(settings(DistRead()), settings(jobs));
        QCOMPARE(entries(folder()).size(), 1101);
    }

    // 12 saved jobs, the first removed and every other one changed, and the save killed after each of its steps in
    // turn: the next start reads exactly the 12 jobs before it or exactly the 11 after it, never some of each, and
    // the same save made again afterwards leaves exactly its own files.
    void aKilledSaveGivesTheOldJobsOrTheNew()
    {
        const auto jobsWith = [](int first, const QString& subfolder) {
            QList<std::shared_ptr<DistributionObj>> jobs;
            for (int i = first; i <= 12; ++i) {
                jobs.append(makeJob(QStringLiteral("J%1").arg(i)));
                jobs.last()->subfolder = subfolder;
            }
            return jobs;
        };
        const QStringList before = settings(jobsWith(1, QStringLiteral("/old/")));
        const QStringList after = settings(jobsWith(2, QStringLiteral("/new/")));
        const auto save = [] {
            QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
            jobs.removeFirst();
            for (const auto& job : jobs)
                job->subfolder = QStringLiteral("/new/");
            DistWrite(jobs);
        };
        int killed = 0;
        int sawOld = 0;
        int sawNew = 0;
        for (int step = 1;; ++step) {
            // A folder of its own each time, saved by an earlier run, as a fresh start would find it.
            kit::places::setOverride(Place::PreferencesFolder, m_dir->filePath(QStringLiteral("run%1").arg(step)));
            QCOMPARE(killedsave::runKilledAt(0, [&] { DistWrite(jobsWith(1, QStringLiteral("/old/"))); }),
                     killedsave::End::Finished);
            const killedsave::End end = killedsave::runKilledAt(step, save);
            QVERIFY(end != killedsave::End::Failed);
            const QStringList read = settings(DistRead());
            QVERIFY2(read == before || read == after,
                     qPrintable(QStringLiteral("killed at step %1: %2 jobs read").arg(step).arg(read.size())));
            sawOld += read == before;
            sawNew += read == after;
            QVERIFY(DistWrite(jobsWith(2, QStringLiteral("/new/"))));
            QStringList names;
            for (int i = 0; i < 11; ++i)
                names.append(setFileName(i, QStringLiteral("J%1").arg(i + 2)));
            names.sort();
            QCOMPARE(entries(folder()), names); // nothing a killed save left stays
            if (end == killedsave::End::Finished)
                break;
            ++killed;
        }
        QVERIFY(killed > 24); // every file staged, the journal, every rename and the removal
        QVERIFY(sawOld > 0 && sawNew > 0);
    }
};

QTEST_GUILESS_MAIN(TestDistSave)
#include "tst_distsave.moc"
