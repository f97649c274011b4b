#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <linux/fs.h>
#include <poll.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

// Helpers that meet the same dead helper's record one after the other: only one that took the record while it still
// stood at its name reads it, so the folders a sweep before it left are recorded once, by that sweep, not again. In a
// mount namespace of the test's own, over staging places of its own.
class TestStagingRecordRace : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;

    std::unique_ptr<QTemporaryDir> m_dir;
    bool m_private = false;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    // A pupil's Documents folder, the pupil's own, and where stale, a staging folder that a killed helper left in it.
    void makePupil(uid_t pupil, const QString& stale)
    {
        const QString documents = path("helper/" + QString::number(pupil) + "/Documents");
        QVERIFY(QDir().mkpath(documents));
        for (const QString& folder : {documents, QFileInfo(documents).path()})
            QVERIFY(::chown(QFile::encodeName(folder).constData(), pupil, pupil) == 0);
        if (stale.isEmpty())
            return;
        QVERIFY(QDir().mkpath(documents + "/" + stale + "/Kit"));
        QVERIFY(writeFile(documents + "/" + stale + "/Kit/partial", "half\n"));
        QVERIFY(::chmod(QFile::encodeName(documents + "/" + stale).constData(), 0700) == 0);
    }
    QString staleIn(uid_t pupil) const
    {
        return path("helper/" + QString::number(pupil) + "/Documents/.kav-copy-0123456789abcdef");
    }

    // Sets or clears the immutable flag of the file at path; false where its file system has none.
    static bool immutable(const QString& file, bool set)
    {
        const int fd = ::open(QFile::encodeName(file).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        flags = set ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
        done = done && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        ::close(fd);
        return done;
    }

    // Every record in root's staging places that names this test's folders, and the folders each names.
    QMap<QString, QStringList> recordsOfOurs() const
    {
        QMap<QString, QStringList> found;
        for (const char* place : {"/var/tmp", "/tmp"}) {
            const QStringList names =
                QDir(QLatin1String(place)).entryList({QStringLiteral(".kav-run-*")}, QDir::Files | QDir::Hidden);
            for (const QString& name : names) {
                QFile file(QLatin1String(place) + "/" + name);
                if (!file.open(QIODevice::ReadOnly))
                    continue;
                QList<QByteArray> parts = file.readAll().split('\0');
                if (parts.size() < 3 || QFile::decodeName(parts[0].mid(parts[0].indexOf('\n') + 1)) !=
                                            path(QStringLiteral("helper")))
                    continue;
                QStringList folders;
                for (qsizetype i = 2; i + 1 < parts.size(); ++i)
                    folders.append(QString::fromLatin1(parts[i]));
                found.insert(file.fileName(), folders);
            }
        }
        return found;
    }

    QStringList removal() const
    {
        return {QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                QStringLiteral("--sub"),      QStringLiteral("/Documents/"), QStringLiteral("--item"),
                QStringLiteral("Kit"),        QStringLiteral("--remove"),    QStringLiteral("--"),
                QString::number(Pupil)};
    }

private slots:
    void initTestCase()
    {
        std::signal(SIGPIPE, SIG_IGN);
        // Root's staging place of this test's own, so that the record of a staging folder that cannot go, which
        // any helper sweeps, is met by no helper another test started (each would say it could not remove it). /tmp
        // stays as it is: the test's folders and the helper itself may be there, and the records this test writes
        // all go to /var/tmp.
        m_private = ::geteuid() == 0 && ::unshare(CLONE_NEWNS) == 0 &&
                    ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0 &&
                    ::mount("tmpfs", "/var/tmp", "tmpfs", 0, "mode=1777") == 0;
    }
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("pupils' folders of other owners need root");
        if (!m_private)
            QSKIP("no mount namespace of the test's own");
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup()
    {
        if (m_dir)
            kit::runProgram(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()});
        m_dir.reset();
    }

    // A dead helper's record of two folders, one of whose staging folders cannot be removed. A helper that has the
    // record open but not yet locked when another sweeps it (the other removes one staging folder, and a record of
    // the folder left takes the record's place) then finds the record gone from its name: it reads nothing of it,
    // and the folder left stays named by one record alone.
    void aRecordSweptMeanwhileIsNotRecordedAgain()
    {
        makePupil(Pupil, QString());
        const QString stuck = staleIn(Pupil + 1);
        const auto removable = qScopeGuard([&] {
            immutable(stuck + "/Kit/partial", false);
            for (const QString& record : recordsOfOurs().keys())
                QFile::remove(record);
        });
        QProcess held;
        const auto ended = qScopeGuard([&] {
            held.kill();
            held.waitForFinished(30000);
        });
        makePupil(Pupil + 1, QStringLiteral(".kav-copy-0123456789abcdef"));
        makePupil(Pupil + 2, QStringLiteral(".kav-copy-0123456789abcdef"));
        if (!immutable(stuck + "/Kit/partial", true))
            QSKIP("the test's folder has no immutable files");
        const QString record = stagingRecordPath();
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                    {QString::number(Pupil + 1), QString::number(Pupil + 2)})));
        QVERIFY(::chmod(QFile::encodeName(record).constData(), 0600) == 0);
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(gate + ".go").constData(), 0600), 0);
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "record:" + gate);
        held.setProcessEnvironment(environment);
        held.start(helper(), removal());
        QVERIFY(held.waitForStarted());
        QVERIFY2(arrivesAtGate(held, gate), "the helper ended before it reached the gate");
        QCOMPARE(heldStagingRecords(held.processId()), QStringList{record});
        // Another helper sweeps the record meanwhile, and leaves a record of the folder it could not finish.
        const kit::ShellResult other = kit::runProgram(helper(), removal());
        QVERIFY2(other.started, qPrintable(other.output));
        QVERIFY(!QFileInfo::exists(staleIn(Pupil + 2)));
        QVERIFY(!QFileInfo::exists(record));
        QMap<QString, QStringList> records = recordsOfOurs();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first(), QStringList{QString::number(Pupil + 1)});
        // The helper that had the record open goes on.
        QVERIFY2(answerGate(held, gate), "the helper ended at the gate");
        QVERIFY(held.state() == QProcess::NotRunning || held.waitForFinished(30000));
        QCOMPARE(held.exitStatus(), QProcess::NormalExit);
        records = recordsOfOurs();
        QCOMPARE(records.size(), 1);
        QCOMPARE(records.first(), QStringList{QString::number(Pupil + 1)});
        QVERIFY(QFileInfo::exists(stuck));
    }
};

QTEST_GUILESS_MAIN(TestStagingRecordRace)
#include "tst_stagingrecordrace.moc"
