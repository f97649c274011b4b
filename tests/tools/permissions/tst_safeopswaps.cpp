#include "support/ForkedChild.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <stdio.h>
#include <sys/stat.h>
#include <unistd.h>

// The helper's recursive chmod and chown against a pupil who, at the moment the walk has looked at his file and is
// about to change it, renames the file aside, puts a link in its place and then swaps that link, over and over,
// with a hard link to a file of root's that root left in his home (the system lets nobody link a file he cannot
// write, but anybody may rename a link he is given). The pupil is a real process of his own account; the moment is
// the helper's gate. Whatever stands at the name when the helper acts, it is not the file the walk looked at: the
// step changes nothing there, says it could not reach the file, and fails. Root's file keeps its owner and mode.
class TestSafeopSwaps : public QObject
{
    Q_OBJECT

    static constexpr uid_t kPupil = 4000001;

    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static QByteArray bytes(const QString& path) { return QFile::encodeName(path); }

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }

    static bool writeFile(const QString& path, const QByteArray& text, mode_t mode, uid_t owner)
    {
        QFile f(path);
        return f.open(QIODevice::WriteOnly) && f.write(text) == text.size() && f.flush() &&
               ::chmod(bytes(path).constData(), mode) == 0 && ::chown(bytes(path).constData(), owner, owner) == 0;
    }

    // home/p/f1 is the pupil's file in the folder the step walks; home/stash/x a hard link to root's private
    // rootf/victim, which root put in the pupil's stash.
    void makeTree()
    {
        QDir(path(QStringLiteral("home"))).removeRecursively();
        for (const char* folder : {"home/p", "home/stash"}) {
            QVERIFY(QDir().mkpath(path(QString::fromLatin1(folder))));
            QCOMPARE(::chown(bytes(path(QString::fromLatin1(folder))).constData(), kPupil, kPupil), 0);
        }
        QVERIFY(writeFile(path(QStringLiteral("home/p/f1")), "pupil\n", 0644, kPupil));
        QCOMPARE(::link(bytes(path(QStringLiteral("rootf/victim"))).constData(),
                        bytes(path(QStringLiteral("home/stash/x"))).constData()),
                 0);
    }

    static void makeFifo(const QString& fifo) { QCOMPARE(::mkfifo(bytes(fifo).constData(), 0600), 0); }

    // Waits (at most half a minute, in case the step never comes) until the gated step has reached its gate.
    static bool arrived(const QString& fifo)
    {
        const int fd = ::open(bytes(fifo).constData(), O_RDONLY | O_NONBLOCK);
        if (fd < 0)
            return false;
        pollfd p{fd, POLLIN, 0};
        bool met = false;
        for (int i = 0; i < 1500 && !met; ++i) {
            p.revents = 0;
            met = ::poll(&p, 1, 20) > 0 && (p.revents & POLLHUP);
        }
        ::close(fd);
        return met;
    }

    static void release(const QString& fifo)
    {
        const int fd = ::open(bytes(fifo + ".go").constData(), O_WRONLY);
        if (fd >= 0) {
            (void)!::write(fd, "g", 1);
            ::close(fd);
        }
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the test takes a pupil's part beside root's");
        m_dir = std::make_unique<QTemporaryDir>();
        QCOMPARE(::chmod(bytes(m_dir->path()).constData(), 0755), 0);
        QVERIFY(QDir().mkpath(path(QStringLiteral("rootf"))));
        QCOMPARE(::chmod(bytes(path(QStringLiteral("rootf"))).constData(), 0700), 0);
        QVERIFY(writeFile(path(QStringLiteral("rootf/victim")), "root's\n", 0600, 0));
    }

    void cleanup() { m_dir.reset(); }

    void aSwappedEntryIsNeverChanged_data()
    {
        QTest::addColumn<QString>("words");
        QTest::addColumn<QString>("gate");
        QTest::addColumn<bool>("racing"); // the link swapped with the hard link over and over, else left in place
        QTest::addColumn<int>("tries");
        QTest::newRow("chmod -R, a link put in place") << "/bin/chmod -R 777" << "walk" << false << 1;
        QTest::newRow("chown -R, a link put in place") << "/usr/bin/chown -R 4000001" << "owners" << false << 1;
        QTest::newRow("chown -R -h, a link put in place") << "/usr/bin/chown -R -h 4000001" << "owners" << false << 1;
        QTest::newRow("chmod -R, link and hard link swapped") << "/bin/chmod -R 777" << "walk" << true << 40;
        QTest::newRow("chown -R, link and hard link swapped") << "/usr/bin/chown -R 4000001" << "owners" << true << 40;
        QTest::newRow("chown -R -h, link and hard link swapped")
            << "/usr/bin/chown -R -h 4000001" << "owners" << true << 40;
    }
    void aSwappedEntryIsNeverChanged()
    {
        QFETCH(QString, words);
        QFETCH(QString, gate);
        QFETCH(bool, racing);
        QFETCH(int, tries);
        const QString fifo = path(QStringLiteral("gate"));
        makeFifo(fifo);
        makeFifo(fifo + ".go");
        for (int attempt = 0; attempt < tries; ++attempt) {
            makeTree();
            // The pupil waits for his moment, takes it, says so, and then (racing) swaps until he is stopped.
            int go[2], ready[2];
            QCOMPARE(::pipe(go), 0);
            QCOMPARE(::pipe(ready), 0);
            const QByteArray home = bytes(path(QStringLiteral("home")));
            ForkedChild pupil;
            if (pupil.inChild()) {
                ::close(go[1]);
                ::close(ready[0]);
                if (::setgroups(0, nullptr) != 0 || ::setresgid(kPupil, kPupil, kPupil) != 0 ||
                    ::setresuid(kPupil, kPupil, kPupil) != 0)
                    ::_exit(2);
                pupil.bindToParent();
                char c;
                if (::read(go[0], &c, 1) != 1 || ::chdir(home.constData()) != 0 ||
                    ::rename("p/f1", "p/f1.aside") != 0 || ::symlink("../../rootf/victim", "p/f1") != 0)
                    ::_exit(3);
                (void)!::write(ready[1], "r", 1);
                while (racing)
                    ::renameat2(AT_FDCWD, "p/f1", AT_FDCWD, "stash/x", RENAME_EXCHANGE);
                ::_exit(0);
            }
            ::close(go[0]);
            ::close(ready[1]);
            QVERIFY(pupil.started());
            QProcess step;
            step.setProcessChannelMode(QProcess::MergedChannels);
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
            env.insert(QStringLiteral("KAV_SAFEOP_GATE"), gate + ":" + fifo);
            step.setProcessEnvironment(env);
            QStringList args{QStringLiteral("step"), QStringLiteral("--root"), path(QStringLiteral("home")),
                             QStringLiteral("--path"), QStringLiteral("p"), QStringLiteral("--file-as"),
                             QStringLiteral("descriptor"), QStringLiteral("--")};
            args += words.split(QLatin1Char(' '));
            step.start(helper(), args);
            QVERIFY(arrived(fifo));
            char c = 'g';
            QCOMPARE(::write(go[1], &c, 1), ssize_t(1));
            QCOMPARE(::read(ready[0], &c, 1), ssize_t(1));
            release(fifo);
            QVERIFY(step.waitForFinished(30000));
            pupil.stop();
            ::close(go[1]);
            ::close(ready[0]);
            const QString said = QString::fromUtf8(step.readAll());
            struct stat victim;
            QCOMPARE(::lstat(bytes(path(QStringLiteral("rootf/victim"))).constData(), &victim), 0);
            QCOMPARE(victim.st_mode & 07777, mode_t(0600));
            QCOMPARE(victim.st_uid, uid_t(0));
            // The pupil's own file, renamed aside before the helper acted, was not reached either.
            struct stat aside;
            QCOMPARE(::lstat(bytes(path(QStringLiteral("home/p/f1.aside"))).constData(), &aside), 0);
            QCOMPARE(aside.st_mode & 07777, mode_t(0644));
            QCOMPARE(step.exitCode(), 1);
            QVERIFY2(said.contains(QStringLiteral("cannot access '") + path(QStringLiteral("home/p/f1")) + "'"),
                     qPrintable(said));
        }
    }
};

QTEST_GUILESS_MAIN(TestSafeopSwaps)
#include "tst_safeopswaps.moc"
