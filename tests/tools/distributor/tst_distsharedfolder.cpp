#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/Places.h"

#include "DistStoreTestSupport.h"
#include "DistTestSupport.h"
#include "support/KilledSave.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

using namespace distributortool;
using namespace diststoretest;
using kit::places::Place;

namespace {

using Jobs = QList<std::shared_ptr<DistributionObj>>;

// The names of the jobs, a changed subfolder shown after the name ("B'").
QStringList namesOf(const Jobs& jobs)
{
    QStringList names;
    for (const auto& job : jobs)
        names.append(job->dName + (job->subfolder == QLatin1String("/changed/") ? QStringLiteral("'") : ""));
    return names;
}

} // namespace

// Two installs of the program, each with its own Preferences folder, whose "Distributions" are one folder through
// links, both running: each reads the jobs at its start and saves its own list at its quit. A save removes only the
// jobs its install read and the administrator removed; what the other install saved since stays, and the next start
// shows it; no start reads a job twice, whichever install saved last and wherever a save was killed.
class TestDistSharedFolder : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_first;
    QString m_second;
    QString m_shared;

    // Makes the program the install whose Preferences folder is preferences.
    static void install(const QString& preferences) { kit::places::setOverride(Place::PreferencesFolder, preferences); }
    static Jobs start(const QString& preferences)
    {
        install(preferences);
        return DistRead();
    }
    static void quit(const QString& preferences, const Jobs& jobs)
    {
        install(preferences);
        QVERIFY(DistWrite(jobs));
        QVERIFY2(!Module1::alert.pending, qPrintable(Module1::alert.explanation));
    }
    // Two installs on one folder, their own "Distributions" links to it (or the second's a link to the first's own
    // folder), the folder holding the jobs A and B, a file that holds no job, and what another's killed save left.
    void makeInstalls(const QString& run, bool bothLinked)
    {
        m_first = m_dir->filePath(run + QStringLiteral("/one/Preferences"));
        m_second = m_dir->filePath(run + QStringLiteral("/two/Preferences"));
        m_shared = bothLinked ? m_dir->filePath(run + QStringLiteral("/shared")) : m_first + "/Distributions";
        QVERIFY(QDir().mkpath(m_shared) && QDir().mkpath(m_first) && QDir().mkpath(m_second));
        if (bothLinked)
            QVERIFY(QFile::link(m_shared, m_first + "/Distributions"));
        QVERIFY(QFile::link(m_shared, m_second + "/Distributions"));
        QVERIFY(writeFile(m_shared + "/000-A", "copydelete=0\nsubfolder=/a/\n"));
        QVERIFY(writeFile(m_shared + "/001-B", "copydelete=0\nsubfolder=/b/\n"));
        QVERIFY(writeFile(m_shared + "/notes.txt", "no job here\n"));
        QVERIFY(writeFile(m_shared + "/.005-Theirs.k3j4h5g6.aside", "copydelete=2\n"));
    }

private slots:
    void init()
    {
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    // Both installs start; the first adds C and D, the second puts Z in the place of A; each quits, in both orders.
    // Each install's save stands: the second's Z in A's place, and the first's C and D, which the second never saw;
    // every start after, through either folder, reads that, each job once; what holds no job stays.
    void eachInstallsSaveStands_data()
    {
        QTest::addColumn<bool>("bothLinked");
        QTest::addColumn<bool>("secondSavesLast");
        QTest::newRow("both linked, the second saves last") << true << true;
        QTest::newRow("both linked, the first saves last") << true << false;
        QTest::newRow("one a link to the other, the second saves last") << false << true;
        QTest::newRow("one a link to the other, the first saves last") << false << false;
    }

    void eachInstallsSaveStands()
    {
        QFETCH(bool, bothLinked);
        QFETCH(bool, secondSavesLast);
        makeInstalls(QStringLiteral("run"), bothLinked);
        Jobs firstJobs = start(m_first);
        Jobs secondJobs = start(m_second);
        QCOMPARE(namesOf(firstJobs), (QStringList{"A", "B"}));
        firstJobs.append(makeJob(QStringLiteral("C")));
        firstJobs.append(makeJob(QStringLiteral("D")));
        secondJobs.first() = makeJob(QStringLiteral("Z"));
        if (secondSavesLast) {
            quit(m_first, firstJobs);
            quit(m_second, secondJobs);
        } else {
            quit(m_second, secondJobs);
            quit(m_first, firstJobs);
        }
        for (const QString& preferences : {m_first, m_second})
            QCOMPARE(namesOf(start(preferences)), (QStringList{"Z", "B", "C", "D"}));
        QVERIFY(entries(m_shared).contains(QStringLiteral("notes.txt")));
        QVERIFY(entries(m_shared).contains(QStringLiteral(".005-Theirs.k3j4h5g6.aside")));
    }

    // The second install puts Z in front, which moves A and B to new numbers; the first, which read A and B before,
    // leaves its list as it was, changes B, removes B or adds C, and saves, before or after the second. No start
    // reads a job twice: a job the first left as it was goes where the second put it, a change of the first replaces
    // it there, a removal removes it there.
    void aJobTheOtherInstallMovedIsReadOnce_data()
    {
        QTest::addColumn<QString>("change");
        QTest::addColumn<bool>("secondSavesLast");
        QTest::addColumn<QStringList>("read");
        for (const bool last : {false, true}) {
            const char* order = last ? ", the second saves last" : ", the first saves last";
            QTest::addRow("left as it was%s", order) << "none" << last << QStringList{"Z", "A", "B"};
            QTest::addRow("B changed%s", order) << "change" << last << QStringList{"Z", "A", "B'"};
            QTest::addRow("B removed%s", order) << "remove" << last << QStringList{"Z", "A"};
            QTest::addRow("C added%s", order) << "add" << last << QStringList{"Z", "A", "B", "C"};
        }
    }

    void aJobTheOtherInstallMovedIsReadOnce()
    {
        QFETCH(QString, change);
        QFETCH(bool, secondSavesLast);
        QFETCH(QStringList, read);
        makeInstalls(QStringLiteral("run"), true);
        Jobs firstJobs = start(m_first);
        Jobs secondJobs = start(m_second);
        secondJobs.prepend(makeJob(QStringLiteral("Z")));
        if (change == QLatin1String("change"))
            firstJobs[1]->subfolder = QStringLiteral("/changed/");
        else if (change == QLatin1String("remove"))
            firstJobs.removeAt(1);
        else if (change == QLatin1String("add"))
            firstJobs.append(makeJob(QStringLiteral("C")));
        if (secondSavesLast) {
            quit(m_first, firstJobs);
            quit(m_second, secondJobs);
        } else {
            quit(m_second, secondJobs);
            quit(m_first, firstJobs);
        }
        for (const QString& preferences : {m_first, m_second})
            QCOMPARE(namesOf(start(preferences)), read);
    }

    // Two jobs of one name, X into /a/ and X into /b/. The second install removes the first X, which moves the other
    // to its number; the first install, which read both, changes the first X and saves after the second. The X the
    // second moved keeps its file, and the first's change goes beside it: neither is lost.
    void twoJobsOfOneNameKeepTheirFiles()
    {
        makeInstalls(QStringLiteral("run"), true);
        QVERIFY(QFile::remove(m_shared + "/000-A") && QFile::remove(m_shared + "/001-B"));
        QVERIFY(writeFile(m_shared + "/000-X", "copydelete=0\nsubfolder=/a/\n"));
        QVERIFY(writeFile(m_shared + "/001-X", "copydelete=0\nsubfolder=/b/\n"));
        Jobs firstJobs = start(m_first);
        Jobs secondJobs = start(m_second);
        QCOMPARE(firstJobs.size(), 2);
        secondJobs.removeFirst();
        firstJobs[0]->subfolder = QStringLiteral("/changed/");
        quit(m_second, secondJobs);
        quit(m_first, firstJobs);
        QStringList read;
        for (const auto& job : start(m_first))
            read.append(job->dName + job->subfolder);
        QCOMPARE(read, (QStringList{"X/b/", "X/changed/"}));
    }

    // The second install's save (Z put in front, moving A and B) killed after each of its steps in turn, then the
    // first install's save (C added); and the first's save killed at each step after the second's whole save. Each
    // start reads the jobs of whole saves, each once: Z is there exactly when the second's save counted, C exactly
    // when the first's did.
    void aKilledSaveOfEitherInstallLeavesNoJobTwice_data()
    {
        QTest::addColumn<bool>("secondKilled");
        QTest::newRow("the second's save killed") << true;
        QTest::newRow("the first's save killed") << false;
    }

    void aKilledSaveOfEitherInstallLeavesNoJobTwice()
    {
        QFETCH(bool, secondKilled);
        int killed = 0;
        for (int step = 1;; ++step) {
            makeInstalls(QStringLiteral("run%1").arg(step), true);
            Jobs firstJobs = start(m_first);
            Jobs secondJobs = start(m_second);
            secondJobs.prepend(makeJob(QStringLiteral("Z")));
            firstJobs.append(makeJob(QStringLiteral("C")));
            const auto killedAt = [&](const QString& preferences, const Jobs& jobs) {
                return killedsave::runKilledAt(step, [&] {
                    install(preferences);
                    DistWrite(jobs);
                });
            };
            killedsave::End end;
            if (secondKilled) {
                end = killedAt(m_second, secondJobs);
                quit(m_first, firstJobs);
            } else {
                quit(m_second, secondJobs);
                end = killedAt(m_first, firstJobs);
            }
            QVERIFY(end != killedsave::End::Failed);
            const QStringList read = namesOf(start(m_first));
            const QList<QStringList> whole = secondKilled ? QList<QStringList>{{"A", "B", "C"}, {"Z", "A", "B", "C"}}
                                                          : QList<QStringList>{{"Z", "A", "B"}, {"Z", "A", "B", "C"}};
            QVERIFY2(whole.contains(read),
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read.join(QLatin1Char(' ')))));
            QCOMPARE(namesOf(start(m_second)), read);
            if (end == killedsave::End::Finished) {
                QCOMPARE(read, whole.last());
                break;
            }
            ++killed;
        }
        QVERIFY(killed >= 4);
    }
};

QTEST_GUILESS_MAIN(TestDistSharedFolder)
#include "tst_distsharedfolder.moc"
