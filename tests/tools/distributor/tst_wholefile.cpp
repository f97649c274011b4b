#include "kit/Shell.h"

#include "DistTestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

// A single file distributed by the helper: each folder's copy is made whole with no name in the pupil's folder and
// linked in, with no staging folder. It ends as cp's copy of the same file with the same options ends in a twin
// folder (kind, owner, group, mode, time, data, holes, extended attributes and access control lists); a helper
// killed outright while it holds a copy leaves the pupil's folder as it was; an entry already standing at the item's
// name is dealt with as the staged copy deals with it, never written through.
class TestWholeFile : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54322;
    static constexpr uid_t Teacher = 4322;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }
    static QByteArray at(const QString& entry) { return QFile::encodeName(entry); }

    // The teacher's handout: 0640, of 2020, with a note of its own, and a hole of 1 MiB before its last words.
    void makeSource()
    {
        const QString file = path(QStringLiteral("src/Handout.pdf"));
        QVERIFY(QDir().mkpath(path(QStringLiteral("src"))));
        const int fd = ::open(at(file).constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
        QVERIFY(fd >= 0);
        QCOMPARE(::pwrite(fd, "head\n", 5, 0), ssize_t(5));
        QCOMPARE(::pwrite(fd, "tail\n", 5, 2 * 1024 * 1024), ssize_t(5));
        ::close(fd);
        QCOMPARE(::setxattr(at(file).constData(), "user.note", "kept", 4, 0), 0);
        QCOMPARE(::chown(at(file).constData(), Teacher, Teacher), 0);
        QCOMPARE(::chmod(at(file).constData(), 0640), 0);
        const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}}; // 2020-01-01
        QCOMPARE(::utimensat(AT_FDCWD, at(file).constData(), times, 0), 0);
    }

    // A pupil's Documents folder, the pupil's own.
    QString makePupil(const QString& side)
    {
        const QString documents = path(side + "/" + QString::number(Pupil) + "/Documents");
        [&] { QVERIFY(QDir().mkpath(documents)); }();
        for (const QString& folder : {documents, QFileInfo(documents).path()}) {
            ::chown(at(folder).constData(), Pupil, Pupil);
            ::chmod(at(folder).constData(), 0755);
        }
        return documents;
    }

    // A default access control list giving user 4000002 what perm says, in the system's own form.
    static QByteArray defaultList(quint16 perm)
    {
        QByteArray value("\x02\0\0\0", 4);
        const auto put = [&value](quint16 tag, quint16 bits, quint32 id) {
            value.append(reinterpret_cast<const char*>(&tag), 2);
            value.append(reinterpret_cast<const char*>(&bits), 2);
            value.append(reinterpret_cast<const char*>(&id), 4);
        };
        put(0x01, 7, quint32(-1));
        put(0x02, perm, 4000002);
        put(0x04, 5, quint32(-1));
        put(0x10, 7, quint32(-1));
        put(0x20, 5, quint32(-1));
        return value;
    }

    // Every entry of folder: name, kind, owner, group, mode, whether its time is 2020's, its data's digest, whether it
    // is as sparse as the source, its note and its access control list.
    static QStringList snapshot(const QString& folder)
    {
        QStringList entries;
        for (const QString& name :
             QDir(folder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden)) {
            const QByteArray entry = at(folder + "/" + name);
            struct stat st = {};
            ::lstat(entry.constData(), &st);
            char note[64] = {};
            const ssize_t noted = ::lgetxattr(entry.constData(), "user.note", note, sizeof note - 1);
            char list[256];
            const ssize_t listed = ::lgetxattr(entry.constData(), "system.posix_acl_access", list, sizeof list);
            QFile file(QString::fromLocal8Bit(entry));
            const QByteArray data =
                S_ISREG(st.st_mode) && file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
            entries.append(
                QStringLiteral("%1 %2 %3:%4 %5 %6 %7 %8 note=%9 list=%10")
                    .arg(name, S_ISDIR(st.st_mode)   ? "folder"
                               : S_ISLNK(st.st_mode) ? "link"
                                                     : "file")
                    .arg(st.st_uid)
                    .arg(st.st_gid)
                    .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                    .arg(st.st_mtim.tv_sec == 1577836800 ? "of 2020" : "new")
                    .arg(QString::fromLatin1(QCryptographicHash::hash(data, QCryptographicHash::Md5).toHex()))
                    .arg(st.st_blocks * 512 < st.st_size ? "sparse" : "dense")
                    .arg(noted < 0 ? QStringLiteral("none") : QString::fromLatin1(note))
                    .arg(listed < 0 ? QStringLiteral("none")
                                    : QString::fromLatin1(QByteArray(list, int(listed)).toHex())));
        }
        return entries;
    }

    QStringList distributeWords(const QStringList& options, bool remove) const
    {
        QStringList args{
            QStringLiteral("distribute"),  QStringLiteral("--parent"),    path(QStringLiteral("helper")),
            QStringLiteral("--sub"),       QStringLiteral("/Documents/"), QStringLiteral("--item"),
            QStringLiteral("Handout.pdf"), QStringLiteral("--copy"),      path(QStringLiteral("src/Handout.pdf")),
            QStringLiteral("--cp"),        QStringLiteral("/bin/cp")};
        if (remove)
            args << QStringLiteral("--remove");
        for (const QString& option : options)
            args << QStringLiteral("--cp-option") << option;
        return args << QStringLiteral("--") << QString::number(Pupil);
    }

private slots:
    void initTestCase() { std::signal(SIGPIPE, SIG_IGN); }
    void init()
    {
        if (::geteuid() != 0)
            QSKIP("pupils' folders of other owners need root");
        m_dir = std::make_unique<QTemporaryDir>();
        makeSource();
    }
    void cleanup() { m_dir.reset(); }

    // The copy against cp's in a twin folder, with options that keep all, some or none of the source's attributes,
    // into a folder whose default list each new file inherits and into one without.
    void theCopyIsCpsCopy_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("inheriting");
        for (const char* options : {"-a", "-p", "-R", "--preserve=xattr", "-a --no-preserve=mode"}) {
            QTest::addRow("%s", options) << QString::fromLatin1(options) << false;
            QTest::addRow("%s, a default list on the folder", options) << QString::fromLatin1(options) << true;
        }
    }
    void theCopyIsCpsCopy()
    {
        QFETCH(QString, options);
        QFETCH(bool, inheriting);
        const QString twin = makePupil(QStringLiteral("cp"));
        const QString documents = makePupil(QStringLiteral("helper"));
        if (inheriting) {
            const QByteArray list = defaultList(6);
            for (const QString& folder : {twin, documents}) {
                if (::setxattr(at(folder).constData(), "system.posix_acl_default", list.constData(),
                               size_t(list.size()), 0) != 0)
                    QSKIP("the temporary folder's file system keeps no access control lists");
            }
        }
        const kit::ShellResult cp =
            kit::runProgram(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), "cd " + kit::shellQuote(twin) + " && /bin/cp " + options + " -- " +
                                                       kit::shellQuote(path("src/Handout.pdf")) + " . </dev/null"});
        QCOMPARE(cp.exitCode, 0);
        const kit::ShellResult run = kit::runProgram(helper(), distributeWords(options.split(QLatin1Char(' ')), false));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        QCOMPARE(snapshot(documents), snapshot(twin));
    }

    // Killed outright (no handler runs) while it holds a whole copy not yet placed: the pupil's folder is as it was,
    // no staging folder and no half-made file in it, whether the item was new there or was to replace the pupil's.
    void aKilledHelperLeavesThePupilsFolderAsItWas_data()
    {
        QTest::addColumn<bool>("remove");
        QTest::newRow("copy into a folder without the item") << false;
        QTest::newRow("delete then copy over the pupil's file") << true;
    }
    void aKilledHelperLeavesThePupilsFolderAsItWas()
    {
        QFETCH(bool, remove);
        const QString documents = makePupil(QStringLiteral("helper"));
        if (remove) {
            QVERIFY(writeFile(documents + "/Handout.pdf", "the pupil's own\n"));
            QCOMPARE(::chown(at(documents + "/Handout.pdf").constData(), Pupil, Pupil), 0);
        }
        const QStringList before = snapshot(documents);
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(::mkfifo(at(gate).constData(), 0600), 0);
        QCOMPARE(::mkfifo(at(gate + ".go").constData(), 0600), 0);
        QProcess run;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "copy:" + gate);
        run.setProcessEnvironment(environment);
        run.start(helper(), distributeWords({QStringLiteral("-a")}, remove));
        QVERIFY(run.waitForStarted());
        const auto ended = qScopeGuard([&] {
            run.kill();
            run.waitForFinished(30000);
        });
        // The helper has made the copy whole and waits at the gate, before it places it.
        const int arrived = ::open(at(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        ::close(arrived);
        QCOMPARE(snapshot(documents), before);
        QCOMPARE(::kill(pid_t(run.processId()), SIGKILL), 0);
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(documents), before);
    }

    // What already stands at the item's name, the item only copied: the pupil's file is replaced by the whole copy
    // (cp's owner and mode), a link the pupil planted is replaced and what it leads to is left alone, a folder of
    // the name stays and the helper says so as cp does.
    void anEntryAtTheNameIsNeverWrittenThrough_data()
    {
        QTest::addColumn<QString>("standing");
        QTest::addColumn<int>("status");
        QTest::addColumn<QString>("after");
        QTest::newRow("the pupil's file") << "file" << 0 << "Handout.pdf file 4322:4322 0640 of 2020";
        QTest::newRow("a link to a file of root's") << "link" << 0 << "Handout.pdf file 4322:4322 0640 of 2020";
        QTest::newRow("a folder") << "folder" << 1 << "Handout.pdf folder 54322:54322 0755 new";
    }
    void anEntryAtTheNameIsNeverWrittenThrough()
    {
        QFETCH(QString, standing);
        QFETCH(int, status);
        QFETCH(QString, after);
        const QString documents = makePupil(QStringLiteral("helper"));
        const QString item = documents + "/Handout.pdf";
        const QString roots = path(QStringLiteral("root's.conf"));
        QVERIFY(writeFile(roots, "root's own\n"));
        if (standing == QLatin1String("file")) {
            QVERIFY(writeFile(item, "the pupil's own\n"));
        } else if (standing == QLatin1String("link")) {
            QCOMPARE(::symlink(at(roots).constData(), at(item).constData()), 0);
        } else {
            QVERIFY(QDir().mkpath(item));
            QCOMPARE(::chmod(at(item).constData(), 0755), 0);
        }
        ::lchown(at(item).constData(), Pupil, Pupil);
        const kit::ShellResult run = kit::runProgram(helper(), distributeWords({QStringLiteral("-a")}, false));
        QVERIFY2(run.exitCode == status, qPrintable(run.output));
        const QStringList now = snapshot(documents);
        QCOMPARE(now.size(), 1);
        QVERIFY2(now.first().startsWith(after), qPrintable(now.first()));
        if (standing == QLatin1String("folder"))
            QVERIFY2(run.output.contains(item + ": cannot overwrite directory with non-directory"),
                     qPrintable(run.output));
        else
            QCOMPARE(QFileInfo(item).size(), 2 * 1024 * 1024 + 5);
        QCOMPARE(readText(roots), QStringLiteral("root's own\n"));
    }

    // A staging folder a helper killed outright left in the pupil's folder (while it copied a folder there) goes at
    // the next run that brings a single file, as at any other, by the killed helper's record; one a running helper
    // holds stays.
    void aSingleFileRunRemovesStagingsOfHelpersGone()
    {
        const QString documents = makePupil(QStringLiteral("helper"));
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        const QString held = documents + "/.kav-copy-00000000000000ff";
        for (const QString& folder : {stale, held}) {
            QVERIFY(QDir().mkpath(folder + "/Kit"));
            QVERIFY(writeFile(folder + "/Kit/partial", "half\n"));
            QCOMPARE(::chmod(at(folder).constData(), 0700), 0);
        }
        const QString record = stagingRecordPath();
        const auto removeRecord = qScopeGuard([&] { QFile::remove(record); });
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                    {QString::number(Pupil)})));
        QCOMPARE(::chmod(at(record).constData(), 0600), 0);
        const int lock = ::open(at(held).constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        QVERIFY(lock >= 0 && ::flock(lock, LOCK_EX | LOCK_NB) == 0);
        const auto unlock = qScopeGuard([lock] { ::close(lock); });
        const kit::ShellResult run = kit::runProgram(helper(), distributeWords({QStringLiteral("-a")}, false));
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        waitForSweepOf(record);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(QFileInfo::exists(held + "/Kit/partial"));
        QCOMPARE(QFileInfo(documents + "/Handout.pdf").size(), 2 * 1024 * 1024 + 5);
    }
};

QTEST_GUILESS_MAIN(TestWholeFile)
#include "tst_wholefile.moc"
