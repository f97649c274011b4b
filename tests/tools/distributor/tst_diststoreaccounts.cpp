#include "tools/distributor/DistStore.h"

#include "accounts/Module1.h"
#include "kit/FileName.h"
#include "kit/Places.h"
#include "support/AsAccount.h"
#include "support/KilledSave.h"
#include "support/SavedItemFiles.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>
#include <unistd.h>

using namespace distributortool;
using namespace saveditems;
using kit::places::Place;

namespace {

QByteArray encoded(const QString& path)
{
    return kit::encodeFileName(path);
}

// The saved jobs, one "name subfolder" each.
QString jobsRead()
{
    QStringList read;
    for (const auto& job : DistRead())
        read.append(job->dName + u' ' + job->subfolder);
    return read.join(u'|');
}

QString asAlice(const std::function<QString()>& work)
{
    return asAccount(Alice, Staff, {Staff}, [&] {
        ::umask(002);
        return work();
    });
}

QByteArray jobFile(const QByteArray& subfolder)
{
    return "copydelete=0\ncpoptions=-a\nsubfolder=" + subfolder + "\nwithin=1\nsetOwner=False\n";
}

} // namespace

// The saved jobs where other accounts may write: a colleague's link or killed save, a colleague's files that a save
// takes over, and what the administrator put there by hand.
class TestDistStoreAccounts : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

    QString folder() const { return distributionsFolder(); }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as other accounts");
        Module1::init();
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(::chmod(encoded(m_dir->path()).constData(), 0755) == 0);
        kit::places::setOverride(Place::PreferencesFolder, m_dir->filePath(QStringLiteral("Preferences")));
        QVERIFY(QDir().mkpath(folder()));
    }

    void cleanup()
    {
        kit::places::clearOverrides();
        m_dir.reset();
    }

    // Another account that may write "Preferences" swaps "Distributions" for a link to a system folder: the start
    // reads nothing there and a save writes and removes nothing there, saying whose link it is.
    void anotherAccountsLinkAtTheDistributionsFolderIsNotFollowed()
    {
        const QString preferences = kit::places::preferencesFolder();
        QVERIFY(::chmod(encoded(preferences).constData(), 0777) == 0);
        QVERIFY(writeBytes(encoded(folder() + "/000-Fonts"), jobFile("/Library/Fonts/")));
        const QString system = m_dir->filePath(QStringLiteral("etc"));
        QVERIFY(QDir().mkpath(system));
        QVERIFY(writeBytes(encoded(system + "/000-important.conf"), "copydelete=2\nkeep=me\n"));
        QCOMPARE(asAlice([&] {
                     return QFile::rename(folder(), preferences + "/Distributions.old") && QFile::link(system, folder())
                                ? "swapped"
                                : "not swapped";
                 }),
                 QStringLiteral("swapped"));
        QCOMPARE(jobsRead(), QString());
        QCOMPARE(Module1::alert.message, QStringLiteral("The saved distributions were not read"));
        QVERIFY2(Module1::alert.explanation.contains("another account (user ID 64321)"),
                 qPrintable(Module1::alert.explanation));
        Module1::alert.pending = false;
        auto job = std::make_shared<DistributionObj>();
        job->dName = QStringLiteral("New");
        QVERIFY(!DistWrite({job}));
        QCOMPARE(Module1::alert.message, QStringLiteral("The distributions were not saved"));
        QCOMPARE(entriesOf(encoded(system)), QStringList{"000-important.conf"});
        QCOMPARE(bytesOf(encoded(system + "/000-important.conf")), QByteArray("copydelete=2\nkeep=me\n"));
    }

    // Jobs of a colleague's in a group-shared folder, Bob's save of them (each changed, under new numbers) killed
    // after each of its steps in turn: root's start reads the jobs before it or those after it, never both (no job
    // that runs twice), and root's save leaves each job once.
    void aColleaguesKilledSaveGivesTheJobsOnce()
    {
        const QString before = QStringLiteral("Lab 0 /alice/|Lab 1 /alice/|Lab 2 /alice/");
        const QString after = QStringLiteral("Lab 0 /bob/|Lab 1 /bob/|Lab 2 /bob/");
        int setAside = 0;
        for (int step = 1;; ++step) {
            kit::places::setOverride(Place::PreferencesFolder,
                                     m_dir->filePath(QStringLiteral("%1/Preferences").arg(step)));
            QVERIFY(QDir().mkpath(folder()));
            QVERIFY(::chown(encoded(folder()).constData(), 0, Staff) == 0);
            QVERIFY(::chmod(encoded(folder()).constData(), 02775) == 0);
            QCOMPARE(asAlice([&] {
                         for (int i = 0; i < 3; ++i) {
                             if (!writeBytes(encoded(folder() + QStringLiteral("/05%1-Lab %1").arg(i)),
                                             jobFile("/alice/"), 0664))
                                 return QStringLiteral("not written");
                         }
                         return QStringLiteral("written");
                     }),
                     QStringLiteral("written"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                becomeAccount(Bob);
                const auto jobs = DistRead();
                for (const auto& job : jobs)
                    job->subfolder = QStringLiteral("/bob/");
                DistWrite(jobs);
            });
            QVERIFY(end != killedsave::End::Failed);
            const QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
            QStringList read;
            for (const auto& job : jobs)
                read.append(job->dName + u' ' + job->subfolder);
            QVERIFY2(read.join(u'|') == before || read.join(u'|') == after,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read.join(u'|'))));
            if (Module1::alert.pending) {
                QVERIFY2(Module1::alert.explanation.contains("it belongs to another account (user ID 64322)"),
                         qPrintable(Module1::alert.explanation));
                ++setAside;
            }
            Module1::alert.pending = false;
            QVERIFY(DistWrite(jobs));
            QCOMPARE(asAlice(jobsRead), read.join(u'|'));
            QCOMPARE(entriesOf(encoded(folder()), true), (QStringList{"000-Lab 0", "001-Lab 1", "002-Lab 2"}));
            if (end == killedsave::End::Finished)
                break;
        }
        QVERIFY(setAside >= 6);
    }

    // Root starts on six jobs Alice saved, puts a new one in front (so that every job moves to a new number and its
    // file, still Alice's, takes over her old one) and saves, killed after each step of the save in turn; then root,
    // or Alice, starts: each reads the six jobs before that save or the seven after it, never a job twice.
    void rootsKilledSaveOverAnotherAccountsJobs_data()
    {
        QTest::addColumn<bool>("readerIsRoot");
        QTest::newRow("root starts") << true;
        QTest::newRow("Alice starts") << false;
    }
    void rootsKilledSaveOverAnotherAccountsJobs()
    {
        QFETCH(bool, readerIsRoot);
        QStringList before;
        for (int i = 1; i <= 6; ++i)
            before.append(QStringLiteral("S%1 /s%1/").arg(i));
        const QString after = (QStringList{"New /new/"} + before).join(u'|');
        for (int step = 1;; ++step) {
            kit::places::setOverride(Place::PreferencesFolder,
                                     m_dir->filePath(QStringLiteral("%1/Preferences").arg(step)));
            QVERIFY(QDir().mkpath(folder()));
            QVERIFY(::chown(encoded(folder()).constData(), Alice, Staff) == 0);
            QCOMPARE(asAlice([&] {
                         for (int i = 1; i <= 6; ++i) {
                             if (!writeBytes(encoded(folder() + QStringLiteral("/00%1-S%2").arg(i - 1).arg(i)),
                                             jobFile(QStringLiteral("/s%1/").arg(i).toUtf8())))
                                 return QStringLiteral("not written");
                         }
                         return QStringLiteral("written");
                     }),
                     QStringLiteral("written"));
            const killedsave::End end = killedsave::runKilledAt(step, [&] {
                auto jobs = DistRead();
                auto added = std::make_shared<DistributionObj>();
                added->dName = QStringLiteral("New");
                added->subfolder = QStringLiteral("/new/");
                jobs.insert(0, added);
                DistWrite(jobs);
            });
            QVERIFY(end != killedsave::End::Failed);
            const QString read = readerIsRoot ? jobsRead() : asAlice(jobsRead);
            QVERIFY2(read == before.join(u'|') || read == after,
                     qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(read)));
            if (readerIsRoot)
                QVERIFY2(!Module1::alert.pending,
                         qPrintable(QStringLiteral("killed at step %1: %2").arg(step).arg(Module1::alert.explanation)));
            Module1::alert.pending = false;
            if (end == killedsave::End::Finished)
                break;
        }
    }

    // Alice's jobs in a group-writable folder; the first removed, root saves: the job under its new number keeps
    // Alice's file's owner, group and mode, and Alice's own save goes through afterwards.
    void aJobUnderANewNumberKeepsItsOwnerAndMode()
    {
        QVERIFY(::chown(encoded(folder()).constData(), 0, Staff) == 0);
        QVERIFY(::chmod(encoded(folder()).constData(), 02775) == 0);
        QCOMPARE(asAlice([&] {
                     return writeBytes(encoded(folder() + "/000-Fonts"), jobFile("/fonts/"), 0664) &&
                                    writeBytes(encoded(folder() + "/001-Kit"), jobFile("/kit/"), 0664)
                                ? "written"
                                : "not written";
                 }),
                 QStringLiteral("written"));
        QList<std::shared_ptr<DistributionObj>> jobs = DistRead();
        QCOMPARE(jobs.size(), 2);
        jobs.removeFirst();
        QVERIFY(DistWrite(jobs));
        QCOMPARE(entriesOf(encoded(folder())), QStringList{"000-Kit"});
        QCOMPARE(ownerAndMode(encoded(folder() + "/000-Kit")), QStringLiteral("64321:64330 0664"));
        QCOMPARE(asAlice([] {
                     const auto again = DistRead();
                     again.first()->subfolder = QStringLiteral("/kit 2/");
                     return DistWrite(again) ? QStringLiteral("saved") : Module1::alert.explanation;
                 }),
                 QStringLiteral("saved"));
        QCOMPARE(jobsRead(), QStringLiteral("Kit /kit 2/"));
    }

    // What the administrator put in the folder by hand comes back as it was while the job is unchanged: a job file
    // in Latin-1 keeps its bytes, and a link of root's at a job's name stays a link, its file untouched.
    void aJobAsItWasReadIsSavedAsItStands()
    {
        const QByteArray latin1 = jobFile("/caf\xE9/");
        QVERIFY(writeBytes(QFile::encodeName(folder()) + "/000-caf\xE9", latin1));
        const QString shared = m_dir->filePath(QStringLiteral("shared.job"));
        QVERIFY(writeBytes(encoded(shared), jobFile("/shared/")));
        QVERIFY(QFile::link(shared, folder() + "/001-Shared"));
        const auto jobs = DistRead();
        QCOMPARE(jobs.size(), 2);
        QVERIFY(DistWrite(jobs));
        QVERIFY(DistWrite(jobs));
        QCOMPARE(bytesOf(QFile::encodeName(folder()) + "/000-caf\xE9"), latin1);
        QVERIFY(QFileInfo(folder() + "/001-Shared").isSymLink());
        QCOMPARE(bytesOf(encoded(shared)), jobFile("/shared/"));
        QCOMPARE(entriesOf(encoded(folder())), (QStringList{"000-caf\\xe9", "001-Shared"}));
        QVERIFY(::unlink(QFile::encodeName(folder()) + "/000-caf\xE9") ==
                0); // a name the temporary folder cannot remove
    }
};

QTEST_GUILESS_MAIN(TestDistStoreAccounts)
#include "tst_diststoreaccounts.moc"
