#include "DistTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sched.h>
#include <sys/stat.h>
#include <unistd.h>

// The folders of a single file's distribution served side by side on several threads: the helper's lines, its exit
// status and the pupils' folders are those of a run that serves one folder after another, whatever the folders hold
// (the item standing already, no Documents folder, a link the pupil planted, a name listed twice, a folder that is
// not there); and a run stopped midway counts only folders whose copy is whole, names every folder it changed, and,
// stopped or killed outright, leaves nothing half-made, nor anything the run after it leaves behind.
class TestSideBySide : public QObject
{
    Q_OBJECT

    static constexpr uid_t FirstPupil = 54400;
    static constexpr int Pupils = 40;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static QByteArray at(const QString& entry) { return QFile::encodeName(entry); }
    QString home() const { return path(QStringLiteral("home")); }
    QString source() const { return path(QStringLiteral("src/Handout.pdf")); }

    static QByteArray handout() { return QByteArray(64 * 1024, 'h') + "end\n"; }

    // The pupils' folders, each named by its user's id and the user's own; some hold the item already, one has no
    // Documents folder, one a link planted where it should be.
    void makeHomes()
    {
        QDir(home()).removeRecursively();
        for (int p = 0; p < Pupils; ++p) {
            const uid_t uid = FirstPupil + uid_t(p);
            const QString pupil = home() + "/" + QString::number(uid);
            const QString documents = pupil + "/Documents";
            QVERIFY(QDir().mkpath(p == 9 ? pupil : documents));
            if (p == 12) {
                QVERIFY(QDir(documents).removeRecursively());
                QCOMPARE(::symlink("/etc", at(documents).constData()), 0);
            }
            if (p == 5 || p == 17)
                QVERIFY(writeFile(documents + "/Handout.pdf", "the pupil's own\n"));
            for (const QString& entry : {pupil, documents, documents + "/Handout.pdf"})
                ::lchown(at(entry).constData(), uid, uid);
        }
    }

    QStringList folderList() const
    {
        QStringList folders;
        for (int p = 0; p < Pupils; ++p)
            folders << QString::number(FirstPupil + uid_t(p));
        return folders << QString::number(FirstPupil + 3) << QStringLiteral("nobody-here")
                       << QString::number(FirstPupil + 5);
    }

    // Every entry below the home folder: its path, kind, owner, group, mode and data (a link's target).
    QStringList snapshot() const
    {
        QStringList entries;
        QDirIterator walk(home(), QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System,
                          QDirIterator::Subdirectories);
        while (walk.hasNext()) {
            const QString entry = walk.next();
            struct stat st = {};
            ::lstat(at(entry).constData(), &st);
            QByteArray data;
            if (S_ISLNK(st.st_mode)) {
                data = QFile::symLinkTarget(entry).toUtf8();
            } else if (S_ISREG(st.st_mode)) {
                QFile file(entry);
                data = file.open(QIODevice::ReadOnly)
                           ? QCryptographicHash::hash(file.readAll(), QCryptographicHash::Md5).toHex()
                           : "unread";
            }
            entries << QStringLiteral("%1 %2 %3:%4 %5 %6")
                           .arg(entry.mid(home().size()))
                           .arg(st.st_mode & S_IFMT, 0, 8)
                           .arg(st.st_uid)
                           .arg(st.st_gid)
                           .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                           .arg(QString::fromLatin1(data));
        }
        entries.sort();
        return entries;
    }

    QStringList words(const QString& mode) const
    {
        QStringList args{QStringLiteral("distribute"), QStringLiteral("--parent"), home(),
                         QStringLiteral("--sub"),      QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),     QStringLiteral("Handout.pdf")};
        if (mode != QLatin1String("delete only"))
            args << QStringLiteral("--copy") << source() << QStringLiteral("--cp") << QStringLiteral("/bin/cp")
                 << QStringLiteral("--cp-option") << QStringLiteral("-a");
        if (mode.startsWith(QLatin1String("delete")))
            args << QStringLiteral("--remove");
        if (mode.contains(QLatin1String("owner")))
            args << QStringLiteral("--chown") << QStringLiteral("/usr/sbin/chown");
        return args << QStringLiteral("--folders-from-input") << QStringLiteral("--");
    }

    struct Run
    {
        int status = -1;
        QByteArray output;
    };

    // A run over the folder list; oneByOne asks for one folder after another (the test seam, set to a step the run
    // never takes, serves the folders in turn and waits nowhere).
    Run distribute(const QString& mode, bool oneByOne) const
    {
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KAV_SAFEOP_GATE"));
        if (oneByOne)
            environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), QStringLiteral("no-such-step:/nonexistent"));
        run.setProcessEnvironment(environment);
        run.start(helper(), words(mode));
        if (!run.waitForStarted())
            return {};
        QByteArray list;
        for (const QString& folder : folderList())
            list += at(folder) + '\0';
        run.write(list);
        run.closeWriteChannel();
        run.waitForFinished(120000);
        return {run.exitStatus() == QProcess::NormalExit ? run.exitCode() : -1, run.readAllStandardOutput()};
    }

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("pupils' folders of other owners need root");
        cpu_set_t cores;
        CPU_ZERO(&cores);
        if (::sched_getaffinity(0, sizeof cores, &cores) != 0 || CPU_COUNT(&cores) < 2)
            QSKIP("one core serves one folder at a time");
        m_dir = std::make_unique<QTemporaryDir>();
        QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
        QVERIFY(writeFile(source(), handout()));
    }
    void cleanup() { m_dir.reset(); }

    void theRunReadsAsOneFolderAfterAnother_data()
    {
        QTest::addColumn<QString>("mode");
        for (const char* mode : {"copy", "delete then copy", "copy, set owner", "delete then copy, set owner",
                                 "delete only"})
            QTest::newRow(mode) << QString::fromLatin1(mode);
    }
    void theRunReadsAsOneFolderAfterAnother()
    {
        QFETCH(QString, mode);
        makeHomes();
        const Run inTurn = distribute(mode, true);
        const QStringList servedInTurn = snapshot();
        makeHomes();
        const Run beside = distribute(mode, false);
        QCOMPARE(beside.status, inTurn.status);
        QCOMPARE(QString::fromUtf8(beside.output), QString::fromUtf8(inTurn.output));
        QCOMPARE(snapshot(), servedInTurn);
        // The run did what it was asked: the list's every folder named, and counted, in its turn.
        QVERIFY(beside.output.contains(at(home()) + "/54402/Documents/\npp3\n"));
        QVERIFY(beside.output.contains("pp" + QByteArray::number(folderList().size()) + "\n"));
        if (mode != QLatin1String("delete only"))
            QCOMPARE(readText(home() + "/54430/Documents/Handout.pdf").toUtf8(), handout());
    }

    // Stopped (or killed outright) while many folders are served: the progress lines count folders one after another,
    // each with a whole copy; every folder with a copy is named (stopped); no folder holds anything but the whole
    // copy; and the run after it leaves every folder with the whole copy and nothing else.
    void aStoppedRunCountsOnlyWholeFolders_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("stopped") << int(SIGTERM);
        QTest::newRow("killed") << int(SIGKILL);
    }
    void aStoppedRunCountsOnlyWholeFolders()
    {
        QFETCH(int, signal);
        constexpr int Many = 3000;
        QStringList folders;
        for (int p = 0; p < Many; ++p) {
            folders << QStringLiteral("pupil%1").arg(p, 4, 10, QLatin1Char('0'));
            QVERIFY(QDir().mkpath(home() + "/" + folders.last() + "/Documents"));
        }
        QByteArray list;
        for (const QString& folder : folders)
            list += at(folder) + '\0';
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.remove(QStringLiteral("KAV_SAFEOP_GATE"));
        run.setProcessEnvironment(environment);
        run.start(helper(), words(QStringLiteral("copy")));
        QVERIFY(run.waitForStarted());
        const auto ended = qScopeGuard([&] {
            run.kill();
            run.waitForFinished(30000);
        });
        run.write(list);
        run.closeWriteChannel();
        QByteArray output;
        while (!output.contains("\npp") && run.state() == QProcess::Running) {
            run.waitForReadyRead(1000);
            output += run.readAllStandardOutput();
        }
        ::kill(pid_t(run.processId()), signal);
        QVERIFY(run.waitForFinished(60000));
        output += run.readAllStandardOutput();
        // Finished before the signal reached it, or ended by it.
        QVERIFY(run.exitStatus() == QProcess::CrashExit || run.exitCode() == 0);

        // Killed outright, its last line may have been cut short.
        if (!output.endsWith('\n'))
            output.truncate(output.lastIndexOf('\n') + 1);
        int named = 0;   // folders whose path line came, in the list's order
        int counted = 0; // the last progress line's count
        for (const QByteArray& line : output.split('\n')) {
            if (line.isEmpty())
                continue;
            if (line.startsWith("pp")) {
                QCOMPARE(line, "pp" + QByteArray::number(counted + 1));
                QCOMPARE(named, counted + 1);
                ++counted;
            } else {
                QVERIFY2(named < Many, line.constData());
                QCOMPARE(line, at(home() + "/" + folders.at(named) + "/Documents/"));
                ++named;
            }
        }
        QVERIFY(counted > 0);
        qInfo("ended after %d of %d folders counted, %d named", counted, Many, named);
        for (int p = 0; p < Many; ++p) {
            const QString documents = home() + "/" + folders.at(p) + "/Documents";
            const QStringList held =
                QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System);
            if (p < counted)
                QCOMPARE(held, QStringList{QStringLiteral("Handout.pdf")});
            if (p >= named && signal != SIGKILL)
                QCOMPARE(held, QStringList());
            QVERIFY2(held.isEmpty() || held == QStringList{QStringLiteral("Handout.pdf")}, qPrintable(documents));
            if (!held.isEmpty())
                QCOMPARE(readText(documents + "/Handout.pdf").toUtf8(), handout());
        }

        QProcess again;
        again.setProcessEnvironment(environment);
        again.start(helper(), words(QStringLiteral("copy")));
        QVERIFY(again.waitForStarted());
        again.write(list);
        again.closeWriteChannel();
        QVERIFY(again.waitForFinished(120000));
        QCOMPARE(again.exitCode(), 0);
        for (int p = 0; p < Many; ++p) {
            const QString documents = home() + "/" + folders.at(p) + "/Documents";
            QCOMPARE(QDir(documents).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden | QDir::System),
                     QStringList{QStringLiteral("Handout.pdf")});
            QCOMPARE(readText(documents + "/Handout.pdf").toUtf8(), handout());
        }
    }

    // Stopped one folder after another, while the copy waits to be placed: the folder under way has no progress
    // line (its copy never took the item's place), and its item stays as it was.
    void aStoppedRunInTurnCountsNoFolderCutShort()
    {
        const QStringList folders{QStringLiteral("pupil0"), QStringLiteral("pupil1")};
        for (const QString& folder : folders) {
            QVERIFY(QDir().mkpath(home() + "/" + folder + "/Documents"));
            QVERIFY(writeFile(home() + "/" + folder + "/Documents/Handout.pdf", "the pupil's own\n"));
        }
        const QStringList before = snapshot();
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(at(gate).constData(), 0600), 0);
        QCOMPARE(::mkfifo(at(gate + ".go").constData(), 0600), 0);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "copy:" + gate);
        run.setProcessEnvironment(environment);
        run.start(helper(), words(QStringLiteral("delete then copy")));
        QVERIFY(run.waitForStarted());
        const auto ended = qScopeGuard([&] {
            run.kill();
            run.waitForFinished(30000);
        });
        run.write(at(folders.at(0)) + '\0' + at(folders.at(1)) + '\0');
        QVERIFY(run.waitForBytesWritten(30000));
        run.closeWriteChannel();
        // The first folder's copy is whole and waits at the gate to be placed.
        const int arrived = ::open(at(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        ::close(arrived);
        QCOMPARE(::kill(pid_t(run.processId()), SIGTERM), 0);
        const int go = ::open(at(gate + ".go").constData(), O_WRONLY);
        QVERIFY(go >= 0);
        QCOMPARE(::write(go, "g", 1), 1);
        ::close(go);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        const QByteArray output = run.readAllStandardOutput();
        QCOMPARE(output, at(home() + "/pupil0/Documents/") + '\n');
        QCOMPARE(snapshot(), before);
    }
};

QTEST_GUILESS_MAIN(TestSideBySide)
#include "tst_sidebyside.moc"
