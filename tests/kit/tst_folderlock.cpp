#include "kit/FolderLock.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/file.h>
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
