#include "kit/FolderLock.h"

#include "support/AsAccount.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <grp.h>
#include <sys/file.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

QByteArray contentOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
}

QByteArray ownPid()
{
    return QByteArray::number(qint64(::getpid())) + '\n';
}

// Another program holding the folder's lock as a running copy does: the shell opens the file, locks it, writes its
// process ID and becomes `sleep`, which keeps the descriptor.
class OtherHolder
{
public:
    explicit OtherHolder(const QString& lockFile)
    {
        m_process.start(QStringLiteral("/bin/sh"),
                        {QStringLiteral("-c"),
                         QStringLiteral("exec 9<>\"$1\" && flock -x 9 && echo $$ >\"$1\" && echo locked && "
                                        "exec sleep 600"),
                         QStringLiteral("sh"), lockFile});
        while (m_process.state() != QProcess::NotRunning && !m_process.canReadLine())
            m_process.waitForReadyRead(30000);
    }
    ~OtherHolder() { kill(); }
    bool locked() { return m_process.readLine() == "locked\n"; }
    qint64 pid() const { return m_process.processId(); }
    void kill()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.kill();
            m_process.waitForFinished(30000);
        }
    }

private:
    QProcess m_process;
};

// An account no one has: a second administrator starting the program from the same folder.
constexpr uid_t OtherUid = 64321;
constexpr gid_t OtherGid = 64321;

// A copy of the program started by that account, in a child process: it asks for the folder's lock, answers on a
// pipe ("held", "free", or "refused: <reason>") and keeps what it took until it is told to end. It dies with the test
// process, and the destructor (or end()) ends it whatever the test does.
class OtherAccountCopy
{
public:
    explicit OtherAccountCopy(const QString& folder)
    {
        int answer[2];
        int release[2];
        if (::pipe(answer) != 0 || ::pipe(release) != 0)
            return;
        const pid_t parent = ::getpid();
        m_pid = ::fork();
        if (m_pid == 0) {
            ::prctl(PR_SET_PDEATHSIG, SIGKILL);
            if (::getppid() != parent)
                ::_exit(3);
            ::close(answer[0]);
            ::close(release[1]);
            // A copy of its own: it holds nothing of what this process held (the lock stays with the parent's file
            // description, which the child's copy of the descriptor shares).
            kit::FolderLock::release();
            // A copy that would wait for good is ended, so the test sees it had no answer.
            ::alarm(120);
            QByteArray said = "could not change account";
            if (::setgroups(0, nullptr) == 0 && ::setresgid(OtherGid, OtherGid, OtherGid) == 0 &&
                ::setresuid(OtherUid, OtherUid, OtherUid) == 0) {
                qint64 holder = 0;
                QString reason;
                if (kit::FolderLock::acquire(folder, &holder, &reason))
                    said = "free";
                else if (!reason.isEmpty())
                    said = "refused: " + reason.toUtf8();
                else
                    said = "held by " + QByteArray::number(holder);
            }
            ::alarm(0);
            (void)!::write(answer[1], said.constData(), size_t(said.size()));
            ::close(answer[1]);
            char c;
            (void)!::read(release[0], &c, 1);
            ::_exit(0);
        }
        ::close(answer[1]);
        ::close(release[0]);
        m_release = release[1];
        char buffer[256];
        ssize_t n;
        while ((n = ::read(answer[0], buffer, sizeof buffer)) > 0)
            m_answer.append(buffer, int(n));
        ::close(answer[0]);
    }
    ~OtherAccountCopy() { end(); }
    QByteArray answer() const { return m_answer; }
    void end()
    {
        if (m_release >= 0)
            ::close(m_release);
        m_release = -1;
        // The closed pipe tells the child to end; it is reaped here.
        if (m_pid > 0) {
            int status;
            while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
            }
        }
        m_pid = -1;
    }

private:
    pid_t m_pid = -1;
    int m_release = -1;
    QByteArray m_answer;
};

} // namespace

// The lock that keeps a second copy of the program off a program folder.
class TestFolderLock : public QObject
{
    Q_OBJECT

    std::unique_ptr<QTemporaryDir> m_dir;

private slots:
    void init() { m_dir = std::make_unique<QTemporaryDir>(); }
    void cleanup()
    {
        kit::FolderLock::release();
        m_dir.reset();
    }

    void aFreeFolderIsTakenAndNamesItsHolder()
    {
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
        QCOMPARE(contentOf(kit::FolderLock::lockFile(m_dir->path())), ownPid());
        // The copy that holds it may ask again (each start of the preferences does).
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
    }

    // A running copy keeps the folder; once it ends, killed as it may be, the next start takes the folder over.
    void aRunningHolderRefusesUntilItEnds()
    {
        const QString file = kit::FolderLock::lockFile(m_dir->path());
        OtherHolder other(file);
        QVERIFY(other.locked());
        qint64 holder = -1;
        QVERIFY(!kit::FolderLock::acquire(m_dir->path(), &holder));
        QCOMPARE(holder, other.pid());
        QCOMPARE(contentOf(file), QByteArray::number(other.pid()) + '\n');
        other.kill();
        QVERIFY(kit::FolderLock::acquire(m_dir->path(), &holder));
        QCOMPARE(contentOf(file), ownPid());
    }

    // The file a dead copy left (its process ID in it, or anything else) does not keep the folder.
    void aLeftLockFileIsTakenOver_data()
    {
        QTest::addColumn<QByteArray>("left");
        QTest::newRow("a dead process") << QByteArray("2147480000\n");
        QTest::newRow("this process's own ID") << ownPid();
        QTest::newRow("no number") << QByteArray("garbage\n");
        QTest::newRow("empty") << QByteArray();
    }
    void aLeftLockFileIsTakenOver()
    {
        QFETCH(QByteArray, left);
        QFile file(kit::FolderLock::lockFile(m_dir->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(left);
        file.close();
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
        QCOMPARE(contentOf(file.fileName()), ownPid());
    }

    // A program the copy started (a script, a shell) does not hold the lock: when the copy ends and the program
    // goes on, the next start is not refused.
    void programsTheHolderStartsDoNotKeepIt()
    {
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
        QProcess child;
        child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
        QVERIFY(child.waitForStarted());
        kit::FolderLock::release();
        const int fd = ::open(QFile::encodeName(kit::FolderLock::lockFile(m_dir->path())).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        child.kill();
        child.waitForFinished();
        QVERIFY(free);
    }

    // Root's copy holds the folder and its lock file is root's own (0644): another account, which may write the
    // folder but not that file, is still turned away; and when that account's copy holds the lock through the file
    // it may only read, root's copy is turned away in turn.
    void anotherAccountIsTurnedAway()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as a second account");
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
        QVERIFY(::chmod(QFile::encodeName(kit::FolderLock::lockFile(m_dir->path())).constData(), 0644) == 0);
        {
            OtherAccountCopy other(m_dir->path());
            QCOMPARE(other.answer(), "held by " + QByteArray::number(qint64(::getpid())));
        }
        kit::FolderLock::release();
        OtherAccountCopy other(m_dir->path());
        QCOMPARE(other.answer(), QByteArray("free"));
        qint64 holder = -1;
        QString reason;
        QVERIFY(!kit::FolderLock::acquire(m_dir->path(), &holder, &reason));
        QCOMPARE(reason, QString());
        other.end();
        QVERIFY(kit::FolderLock::acquire(m_dir->path(), &holder, &reason));
    }

    // A lock file the account can neither write nor read: the copy cannot tell whether another runs, so it does
    // not start, and says why.
    void aLockFileThatCannotBeOpenedTurnsTheCopyAway()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as a second account");
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 0777) == 0);
        QFile file(kit::FolderLock::lockFile(m_dir->path()));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.close();
        QVERIFY(::chmod(QFile::encodeName(file.fileName()).constData(), 0600) == 0);
        OtherAccountCopy other(m_dir->path());
        QCOMPARE(other.answer(), QByteArray("refused: Permission denied"));
    }

    // Another account that may write the folder puts something other than a file at the lock's name (a FIFO, a
    // link to a file or to a folder): a copy started by root, or by any other account, is turned away at once, with
    // the reason, and nothing at the name is changed or followed.
    void anythingButAFileAtTheLockTurnsTheCopyAway_data()
    {
        QTest::addColumn<QString>("planted");
        QTest::newRow("a FIFO") << "fifo";
        QTest::newRow("a link to root's file") << "link";
        QTest::newRow("a link to a folder") << "folder link";
    }
    void anythingButAFileAtTheLockTurnsTheCopyAway()
    {
        if (::geteuid() != 0)
            QSKIP("needs root to act as other accounts");
        QFETCH(QString, planted);
        QVERIFY(::chmod(QFile::encodeName(m_dir->path()).constData(), 01777) == 0);
        const QString lock = kit::FolderLock::lockFile(m_dir->path());
        const QString target = m_dir->filePath(QStringLiteral("root's file"));
        QFile file(target);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write("root's\n");
        file.close();
        const QString made = asAccount(OtherUid, OtherGid, {}, [&] {
            const QByteArray at = QFile::encodeName(lock);
            if (planted == QLatin1String("fifo"))
                return ::mkfifo(at.constData(), 0644) == 0 ? QStringLiteral("made") : QStringLiteral("no FIFO");
            const QString to = planted == QLatin1String("link") ? target : m_dir->path();
            return ::symlink(QFile::encodeName(to).constData(), at.constData()) == 0 ? QStringLiteral("made")
                                                                                     : QStringLiteral("no link");
        });
        QCOMPARE(made, QStringLiteral("made"));
        qint64 holder = -1;
        QString reason;
        QVERIFY(!kit::FolderLock::acquire(m_dir->path(), &holder, &reason));
        QCOMPARE(reason, QStringLiteral("Not a regular file"));
        {
            OtherAccountCopy other(m_dir->path());
            QCOMPARE(other.answer(), QByteArray("refused: Not a regular file"));
        }
        QCOMPARE(contentOf(target), QByteArray("root's\n"));
        struct stat info;
        QVERIFY(::lstat(QFile::encodeName(lock).constData(), &info) == 0);
        QVERIFY(planted == QLatin1String("fifo") ? S_ISFIFO(info.st_mode) : S_ISLNK(info.st_mode));
    }

    // Two folders are two programs' folders: taking another lets the first go.
    void anotherFolderLetsTheFirstGo()
    {
        QTemporaryDir second;
        QVERIFY(kit::FolderLock::acquire(m_dir->path()));
        QVERIFY(kit::FolderLock::acquire(second.path()));
        const int fd = ::open(QFile::encodeName(kit::FolderLock::lockFile(m_dir->path())).constData(), O_RDWR);
        QVERIFY(fd >= 0);
        const bool free = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
        ::close(fd);
        QVERIFY(free);
    }
};

QTEST_GUILESS_MAIN(TestFolderLock)
#include "tst_folderlock.moc"
