#include "DistTestSupport.h"

#include <QDir>
#include <QFile>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <csignal>
#include <ctime>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

// The helper's copy of a teacher's item far deeper than the open-file limit, beside cp -a on a twin folder at the
// same limit: each runs as a child that holds nothing but its standard input and output and may open no more than
// the limit, as a server whose limit is set low runs them. At the limit cp -a needs for such a tree the helper makes
// the same entries with the same owners, modes and times, into an empty folder as into the pupil's own tree of the
// same depth, and exits as cp does.
class TestCopyLimit : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;
    static constexpr rlim_t Limit = 12;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    struct Child
    {
        int status = -1; // the exit status, -1 when it did not exit
        QString output;
    };

    // Runs argv as a child with only descriptors 0 to 2 open (standard input /dev/null, the output read here) and
    // the open-file limit limit; the child is ended however the test ends.
    static Child runUnderLimit(const QStringList& argv, rlim_t limit)
    {
        std::vector<QByteArray> words;
        for (const QString& word : argv)
            words.push_back(QFile::encodeName(word));
        std::vector<char*> args;
        for (QByteArray& word : words)
            args.push_back(word.data());
        args.push_back(nullptr);
        int out[2];
        if (::pipe2(out, O_CLOEXEC) != 0)
            return {};
        const pid_t pid = ::fork();
        if (pid == 0) {
            const int none = ::open("/dev/null", O_RDONLY);
            if (none < 0 || ::dup2(none, 0) < 0 || ::dup2(out[1], 1) < 0 || ::dup2(out[1], 2) < 0)
                ::_exit(126);
            ::close_range(3, ~0U, 0);
            struct rlimit low;
            ::getrlimit(RLIMIT_NOFILE, &low);
            low.rlim_cur = limit;
            if (::setrlimit(RLIMIT_NOFILE, &low) != 0)
                ::_exit(126);
            ::execv(args[0], args.data());
            ::_exit(127);
        }
        ::close(out[1]);
        Child child;
        if (pid < 0) {
            ::close(out[0]);
            return child;
        }
        bool reaped = false;
        const auto end = qScopeGuard([&] {
            if (!reaped) {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, nullptr, 0);
            }
        });
        QByteArray bytes;
        char block[4096];
        for (ssize_t got; (got = ::read(out[0], block, sizeof block)) != 0;) {
            if (got < 0 && errno == EINTR)
                continue;
            if (got < 0)
                break;
            bytes.append(block, got);
        }
        ::close(out[0]);
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
        reaped = true;
        child.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        child.output = QString::fromLocal8Bit(bytes);
        return child;
    }

    // The teacher's item Kit in folder: a chain of depth folders (every third of mode 0700), a file beside every
    // tenth folder, and at the bottom a file, a link and a second name of the file at the top; every entry with
    // times of its own, in the past.
    static void makeItem(const QString& folder, int depth)
    {
        QVERIFY(QDir().mkpath(folder));
        QByteArray at = QFile::encodeName(folder + "/Kit");
        QVERIFY(::mkdir(at.constData(), 0755) == 0);
        const QByteArray top = at;
        std::vector<QByteArray> made{at};
        for (int i = 0; i < depth; ++i) {
            if (i % 10 == 0) {
                QVERIFY(writeFile(QFile::decodeName(at + "/f"), "level " + QByteArray::number(i) + "\n"));
                QVERIFY(::chmod((at + "/f").constData(), i % 20 == 0 ? 0640 : 0604) == 0);
                made.push_back(at + "/f");
            }
            at += "/d";
            QVERIFY(::mkdir(at.constData(), i % 3 == 0 ? 0700 : 0755) == 0);
            made.push_back(at);
        }
        QVERIFY(writeFile(QFile::decodeName(at + "/bottom"), "bottom\n"));
        QVERIFY(::symlink("bottom", (at + "/to-bottom").constData()) == 0);
        QVERIFY(::link((top + "/f").constData(), (at + "/same-as-top").constData()) == 0);
        made.push_back(at + "/bottom");
        // Each entry its own times, deepest first so that making them changes no folder's time again: modified long
        // ago, read an hour ago (later than modified and within a day, so that reading it again leaves the time as
        // it is where the file system keeps access times relative).
        const long read = long(::time(nullptr)) - 3600;
        for (std::size_t k = made.size(); k-- > 0;) {
            const struct timespec times[2] = {{read + long(k), 500}, {1500000000 + long(k), 250}};
            QVERIFY(::utimensat(AT_FDCWD, made[k].constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
    }

    // The pupil's own Kit of the same depth in folder: his file at the bottom, and his own older file of the
    // teacher's top file's name.
    static void makePupilsOwn(const QString& folder, int depth)
    {
        QVERIFY(QDir().mkpath(folder));
        QByteArray at = QFile::encodeName(folder + "/Kit");
        QVERIFY(::mkdir(at.constData(), 0) == 0 && ::chmod(at.constData(), 0777) == 0);
        QVERIFY(writeFile(QFile::decodeName(at + "/f"), "the pupil's old file\n"));
        std::vector<QByteArray> made{at, at + "/f"};
        for (int i = 0; i < depth; ++i) {
            at += "/d";
            QVERIFY(::mkdir(at.constData(), 0750) == 0);
            QVERIFY(::chown(at.constData(), Pupil, Pupil) == 0);
            made.push_back(at);
        }
        QVERIFY(writeFile(QFile::decodeName(at + "/mine"), "mine\n"));
        QVERIFY(::chown((at + "/mine").constData(), Pupil, Pupil) == 0);
        made.push_back(at + "/mine");
        for (std::size_t k = made.size(); k-- > 0;) {
            const struct timespec times[2] = {{1400000000 + long(k), 0}, {1400000000 + long(k), 0}};
            QVERIFY(::utimensat(AT_FDCWD, made[k].constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
    }

    // Every entry below top (entered without following a link), each with its path from top, kind, mode, owner,
    // modification time, link count and data or target; atimes too where asked (each entry is looked at before it
    // is read).
    static void walk(const QByteArray& top, const QByteArray& relative, bool atimes, QStringList* found)
    {
        const QByteArray at = top + relative;
        struct stat st;
        if (::lstat(at.constData(), &st) != 0) {
            found->append(QFile::decodeName(relative) + " cannot be looked at");
            return;
        }
        QString line = QFile::decodeName(relative.isEmpty() ? QByteArray("/") : relative) +
                       QStringLiteral(" %1 mode %2 owner %3:%4 mtime %5.%6 links %7")
                           .arg(S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file")
                           .arg(st.st_mode & 07777, 0, 8)
                           .arg(st.st_uid)
                           .arg(st.st_gid)
                           .arg(st.st_mtim.tv_sec)
                           .arg(st.st_mtim.tv_nsec)
                           .arg(S_ISDIR(st.st_mode) ? 0 : st.st_nlink);
        if (atimes)
            line += QStringLiteral(" atime %1.%2").arg(st.st_atim.tv_sec).arg(st.st_atim.tv_nsec);
        if (S_ISLNK(st.st_mode)) {
            char target[256] = {};
            line += " -> " + QFile::decodeName(QByteArray(target, int(::readlink(at.constData(), target, 255))));
        } else if (S_ISREG(st.st_mode)) {
            line += " data " + readText(QFile::decodeName(at)).trimmed();
        }
        // The folder the copy goes into changes with every entry made in it (a staging folder among them).
        if (!relative.isEmpty())
            found->append(line);
        if (!S_ISDIR(st.st_mode))
            return;
        DIR* dir = ::opendir(at.constData());
        if (!dir) {
            found->append(QFile::decodeName(relative) + " cannot be read");
            return;
        }
        QList<QByteArray> names;
        while (const dirent* e = ::readdir(dir)) {
            const QByteArray name(e->d_name);
            if (name != "." && name != "..")
                names.append(name);
        }
        ::closedir(dir);
        std::sort(names.begin(), names.end());
        for (const QByteArray& name : names)
            walk(top, relative + "/" + name, atimes, found);
    }
    static QStringList snapshot(const QString& top, bool atimes)
    {
        QStringList found;
        walk(QFile::encodeName(top), QByteArray(), atimes, &found);
        return found;
    }

private slots:
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("the helper's distribution runs as root");
        m_dir = std::make_unique<QTemporaryDir>();
    }
    void cleanup() { m_dir.reset(); }

    void theHelperCopiesWhereCpDoes_data()
    {
        QTest::addColumn<int>("depth");
        QTest::addColumn<bool>("merge");    // the pupil has a Kit of his own, as deep, that the copy merges into
        QTest::addColumn<bool>("setOwner"); // "Set owner": beside cp -a, chown -R -h of the pupil's Kit
        QTest::newRow("200 folders deep into an empty folder") << 200 << false << false;
        QTest::newRow("200 folders deep, set owner") << 200 << false << true;
        QTest::newRow("200 folders deep merged into the pupil's own") << 200 << true << false;
        QTest::newRow("200 folders deep merged into the pupil's own, set owner") << 200 << true << true;
        QTest::newRow("20 folders deep merged into the pupil's own") << 20 << true << false;
    }
    void theHelperCopiesWhereCpDoes()
    {
        QFETCH(int, depth);
        QFETCH(bool, merge);
        QFETCH(bool, setOwner);
        const QString pupil = QString::number(Pupil);
        const QString source = path(QStringLiteral("src"));
        makeItem(source, depth);
        const QString ours = path("helper/" + pupil + "/Documents");
        const QString theirs = path("system/" + pupil + "/Documents");
        QVERIFY(QDir().mkpath(ours));
        QVERIFY(QDir().mkpath(theirs));
        if (merge) {
            makePupilsOwn(ours, depth);
            makePupilsOwn(theirs, depth);
        }
        QCOMPARE(snapshot(ours, false), snapshot(theirs, false));
        const QStringList sourceBefore = snapshot(source, true);

        QStringList helperRun{helper(), "distribute", "--parent", path(QStringLiteral("helper")), "--sub", "/Documents/",
                              "--item", "Kit", "--copy", source + "/Kit", "--cp", "/bin/cp", "--cp-option", "-a"};
        if (setOwner)
            helperRun << "--chown" << "/usr/sbin/chown";
        helperRun << "--" << pupil;
        const Child helped = runUnderLimit(helperRun, Limit);
        const Child copied = runUnderLimit({"/bin/cp", "-a", source + "/Kit", theirs + "/"}, Limit);
        QCOMPARE(copied.status, 0);
        if (setOwner) {
            const Child given = runUnderLimit({"/bin/chown", "-R", "-h", pupil, theirs + "/Kit"}, Limit);
            QCOMPARE(given.status, 0);
        }

        QVERIFY2(helped.status == copied.status, qPrintable(helped.output));
        QVERIFY2(!helped.output.contains(QLatin1String("cannot")), qPrintable(helped.output));
        // The access times count where reading the source left its own as they were (a file system mounted with
        // strictatime moves them as each copy reads it).
        const bool atimes = snapshot(source, true) == sourceBefore;
        const QStringList made = snapshot(ours, atimes);
        QCOMPARE(made, snapshot(theirs, atimes));
        // Kit, its folders, their files and the three at the bottom, and the pupil's own file.
        QCOMPARE(made.size(), 1 + depth + (depth + 9) / 10 + 3 + (merge ? 1 : 0));
    }
};

QTEST_GUILESS_MAIN(TestCopyLimit)
#include "tst_copylimit.moc"
