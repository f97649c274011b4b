#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "support/FullDisk.h"

#include <QCoreApplication>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QScopeGuard>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

// The helper's staged copies against cp itself: the same options copying the same item onto the same pupil's
// folder, once through the helper's staging and once by cp in that folder, leave the same files (kind, owner,
// group, mode, data, whether the time is the source's). An interrupted helper leaves no staging folder, a later
// one removes what a killed one left, and the path line names the folder the helper works in.
class TestStaging : public QObject
{
    Q_OBJECT

    static constexpr uid_t Pupil = 54321;
    static constexpr uid_t Teacher = 4321;

    std::unique_ptr<QTemporaryDir> m_dir;

    QString path(const QString& relative) const { return m_dir->filePath(relative); }
    static QString helper() { return QStringLiteral(KAV_BIN_DIR "/kav-safeop"); }

    static void own(const QString& entry, uid_t owner, mode_t mode)
    {
        QVERIFY(::lchown(QFile::encodeName(entry).constData(), owner, owner) == 0);
        QVERIFY(::chmod(QFile::encodeName(entry).constData(), mode) == 0);
    }
    static void oldTime(const QString& entry)
    {
        const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}}; // 2020-01-01
        QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(entry).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
    }

    // The teacher's item: a folder with a file, a subfolder and a file in it, all of 2020.
    void makeSource()
    {
        const QString kit = path(QStringLiteral("src/Kit"));
        QVERIFY(QDir().mkpath(kit + "/sub"));
        QVERIFY(writeFile(kit + "/Welcome.txt", "new text\n"));
        QVERIFY(writeFile(kit + "/sub/x", "x\n"));
        own(kit + "/Welcome.txt", Teacher, 0640);
        own(kit + "/sub/x", Teacher, 0600);
        own(kit + "/sub", Teacher, 0750);
        own(kit, Teacher, 0755);
        for (const char* entry : {"/Welcome.txt", "/sub/x", "/sub", ""})
            oldTime(kit + QLatin1String(entry));
    }

    // A pupil's Documents folder that already holds the item, as the pupil keeps it: their own, other modes.
    void makePupil(const QString& documents, bool existing)
    {
        QVERIFY(QDir().mkpath(documents));
        own(documents, Pupil, 0755);
        own(QFileInfo(documents).path(), Pupil, 0755);
        if (!existing)
            return;
        QVERIFY(QDir().mkpath(documents + "/Kit/sub"));
        QVERIFY(writeFile(documents + "/Kit/Welcome.txt", "the pupil's own\n"));
        QVERIFY(writeFile(documents + "/Kit/mine.txt", "mine\n"));
        own(documents + "/Kit/Welcome.txt", Pupil, 0664);
        own(documents + "/Kit/mine.txt", Pupil, 0600);
        own(documents + "/Kit/sub", Pupil, 0775);
        own(documents + "/Kit", Pupil, 0777);
    }

    // Every entry below folder: kind, owner, group, mode, whether its time is 2020's, and a file's data.
    static QStringList snapshot(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            struct stat st = {};
            ::lstat(QFile::encodeName(entry).constData(), &st);
            const QString kind = S_ISDIR(st.st_mode) ? "folder" : S_ISLNK(st.st_mode) ? "link" : "file";
            entries.append(QStringLiteral("%1 %2 %3:%4 %5 %6 %7")
                               .arg(entry.mid(folder.size()), kind)
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                               .arg(st.st_mtim.tv_sec == 1577836800 ? "of 2020" : "new")
                               .arg(S_ISREG(st.st_mode) ? readText(entry).trimmed() : QString()));
        }
        entries.sort();
        return entries;
    }

    // The record the running helper pid holds open, or an empty path.
    static QString heldRecord(qint64 pid)
    {
        const QStringList held = heldRecords(pid);
        return held.isEmpty() ? QString() : held.first();
    }
    // Every record the running helper pid holds open.
    static QStringList heldRecords(qint64 pid)
    {
        QStringList held;
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(pid);
        for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors + "/" + fd);
            if (target.startsWith(QLatin1String("/var/tmp/.kav-run-")))
                held.append(target);
        }
        return held;
    }

    // Whether the helper run reaches the gate (it opens the gate's fifo and closes it again) before it ends.
    static bool arrives(QProcess& run, const QString& gate)
    {
        const int fd = open(QFile::encodeName(gate).constData(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            return false;
        const auto closing = qScopeGuard([fd] { close(fd); });
        for (;;) {
            struct pollfd seen = {fd, POLLIN, 0};
            if (poll(&seen, 1, 10) > 0 && (seen.revents & POLLHUP))
                return true;
            if (run.waitForFinished(10))
                return false;
        }
    }
    // Lets the helper waiting at the gate go on; false when it ended instead.
    static bool answer(QProcess& run, const QString& gate)
    {
        for (;;) {
            const int go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (go >= 0) {
                const bool written = write(go, "g", 1) == 1;
                close(go);
                return written;
            }
            if (run.waitForFinished(10))
                return false;
        }
    }

    // Starts the helper's distribution of the teacher's item (-a) into the Documents of the folders given, to wait at
    // the gate of kind until the test answers on the ".go" fifo; gives the gate's fifo, which the helper opens there.
    QString startHeld(QProcess& run, const char* kind, const QStringList& folders)
    {
        const QString gate = path(QStringLiteral("gate"));
        QFile::remove(gate);
        QFile::remove(gate + ".go");
        if (mkfifo(QFile::encodeName(gate).constData(), 0600) != 0 ||
            mkfifo(QFile::encodeName(gate + ".go").constData(), 0600) != 0)
            return QString();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), QLatin1String(kind) + ":" + gate);
        run.setProcessEnvironment(environment);
        run.start(helper(), QStringList{QStringLiteral("distribute"), QStringLiteral("--parent"),
                                        path(QStringLiteral("helper")), QStringLiteral("--sub"),
                                        QStringLiteral("/Documents/"), QStringLiteral("--item"), QStringLiteral("Kit"),
                                        QStringLiteral("--copy"), path(QStringLiteral("src/Kit")),
                                        QStringLiteral("--cp"), QStringLiteral("/bin/cp"),
                                        QStringLiteral("--cp-option"), QStringLiteral("-a"), QStringLiteral("--")} +
                                folders);
        return run.waitForStarted() ? gate : QString();
    }

    // The helper's distribution of the teacher's item into the pupil's Documents, with the copy options given.
    kit::ShellResult distribute(const QStringList& options, const QStringList& more = {},
                                const QString& sub = QStringLiteral("/Documents/"))
    {
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         sub,
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp")};
        for (const QString& option : options)
            args << QStringLiteral("--cp-option") << option;
        args << more << QStringLiteral("--") << QString::number(Pupil);
        return kit::runProgram(helper(), args);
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
    void cleanup()
    {
        // Names that are no text are beyond QDir's removal.
        if (m_dir)
            kit::runProgram(QStringLiteral("/bin/rm"), {QStringLiteral("-rf"), QStringLiteral("--"), m_dir->path()});
        m_dir.reset();
    }

    // Each option whose meaning the staging changes, onto a pupil's folder that holds the item already and onto
    // one that does not.
    void theStagedCopyIsCpsCopy_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("existing");
        for (const char* options : {"-R",
                                    "-a",
                                    "-Rp",
                                    "-R --preserve=mode",
                                    "-R --preserve=ownership",
                                    "-R --preserve=timestamps",
                                    "-a --no-preserve=mode",
                                    "-a --no-preserve=ownership,timestamps",
                                    "-R --preserve",
                                    "-dR",
                                    "-R --attributes-only",
                                    "-a --attributes-only",
                                    "-Rn",
                                    "-R --no-clobber",
                                    "-Ru",
                                    "-au",
                                    "-Rb",
                                    "-R --backup=numbered",
                                    "-aS .old",
                                    "-Rf",
                                    "-R --remove-destination",
                                    "-a --remove-destination",
                                    "-Rl",
                                    "-Rlf",
                                    "-Rs",
                                    "-R --symbolic-link --force",
                                    "-R --parents",
                                    "-Rx",
                                    "-R --sparse=always",
                                    "-R --reflink=auto",
                                    "-R --copy-contents",
                                    "-RL",
                                    "-RH",
                                    "-RP",
                                    "-R --strip-trailing-slashes"}) {
            for (const bool existing : {true, false})
                QTest::newRow(qPrintable(QString::fromLatin1(options) + (existing ? ", onto the pupil's copy" : "")))
                    << QString::fromLatin1(options) << existing;
        }
    }
    void theStagedCopyIsCpsCopy()
    {
        QFETCH(QString, options);
        QFETCH(bool, existing);
        const QString pupil = QString::number(Pupil);
        const QString theirs = path("cp/" + pupil + "/Documents");
        const QString ours = path("helper/" + pupil + "/Documents");
        makePupil(theirs, existing);
        makePupil(ours, existing);
        const QStringList words = options.split(QLatin1Char(' '));
        const kit::ShellResult cp = kit::runProgram(
            QStringLiteral("/bin/sh"),
            {QStringLiteral("-c"), "cd " + kit::shellQuote(theirs) + " && /bin/cp " + options + " -- " +
                                       kit::shellQuote(path(QStringLiteral("src/Kit"))) + " . </dev/null"});
        const kit::ShellResult helped = distribute(words);
        QCOMPARE(snapshot(ours), snapshot(theirs));
        QCOMPARE(helped.exitCode == 0, cp.exitCode == 0);
        QVERIFY2(!helped.output.contains(QLatin1String(".kav-copy-")), qPrintable(helped.output));
    }

    // The teacher's item with every kind of entry: files with extended attributes of the user's and of the program
    // (the Finder label), a second name for one of them, a link, a FIFO, a file mostly hole, an empty folder and a name
    // that is no text, all of 2020.
    void makeRichSource()
    {
        const QString kit = path(QStringLiteral("src/Kit"));
        QVERIFY(QDir().mkpath(kit + "/empty"));
        QVERIFY(::setxattr(QFile::encodeName(kit + "/Welcome.txt").constData(), "user.kavrelund.label", "2", 1, 0) ==
                0);
        QVERIFY(::setxattr(QFile::encodeName(kit + "/sub/x").constData(), "user.mine", "pupil's note", 12, 0) == 0);
        QVERIFY(::link(QFile::encodeName(kit + "/sub/x").constData(),
                       QFile::encodeName(kit + "/x again").constData()) == 0);
        QVERIFY(::symlink("Welcome.txt", QFile::encodeName(kit + "/shortcut").constData()) == 0);
        QVERIFY(::mkfifo(QFile::encodeName(kit + "/pipe").constData(), 0640) == 0);
        const int cafe = ::open((QFile::encodeName(kit) + "/caf\xe9").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(cafe >= 0 && ::write(cafe, "a name\n", 7) == 7 && ::close(cafe) == 0);
        const int sparse = ::open(QFile::encodeName(kit + "/sparse.bin").constData(), O_WRONLY | O_CREAT, 0644);
        QVERIFY(sparse >= 0 && ::pwrite(sparse, "end\n", 4, 8 * 1024 * 1024) == 4 && ::close(sparse) == 0);
        for (const char* entry : {"/shortcut", "/pipe", "/caf\xe9", "/sparse.bin", "/empty"}) {
            const QByteArray at = QFile::encodeName(kit) + entry;
            QVERIFY(::lchown(at.constData(), Teacher, Teacher) == 0);
            const struct timespec times[2] = {{1577836800, 0}, {1577836800, 0}};
            QVERIFY(utimensat(AT_FDCWD, at.constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
        oldTime(kit);
    }

    // Every entry below folder by its bytes: kind, owner, group, mode, whether its time is 2020's, how many names its
    // file has, a small file's data and whether a large one keeps its holes, a link's text, and every extended
    // attribute with its value.
    static void richEntries(const QByteArray& top, const QByteArray& below, QStringList* lines)
    {
        DIR* dir = ::opendir((top + below).constData());
        if (!dir)
            return;
        QList<QByteArray> names;
        while (const dirent* entry = ::readdir(dir)) {
            if (std::strcmp(entry->d_name, ".") != 0 && std::strcmp(entry->d_name, "..") != 0)
                names.append(QByteArray(entry->d_name));
        }
        ::closedir(dir);
        for (const QByteArray& name : names) {
            const QByteArray relative = below + '/' + name;
            const QByteArray at = top + relative;
            struct stat st = {};
            ::lstat(at.constData(), &st);
            const QString kind = S_ISDIR(st.st_mode)    ? "folder"
                                 : S_ISLNK(st.st_mode)  ? "link"
                                 : S_ISFIFO(st.st_mode) ? "fifo"
                                                        : "file";
            QString line = QStringLiteral("%1 %2 %3:%4 %5 %6 names %7")
                               .arg(QString::fromLatin1(relative.toPercentEncoding("/")), kind)
                               .arg(st.st_uid)
                               .arg(st.st_gid)
                               .arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'))
                               .arg(st.st_mtim.tv_sec == 1577836800 ? "of 2020" : "new")
                               .arg(S_ISDIR(st.st_mode) ? 0 : st.st_nlink);
            if (S_ISREG(st.st_mode) && st.st_size > 65536)
                line += QStringLiteral(" %1 bytes, %2")
                            .arg(st.st_size)
                            .arg(st.st_blocks * 512 < st.st_size / 2 ? "holes kept" : "filled");
            else if (S_ISREG(st.st_mode))
                line += QLatin1Char(' ') + readText(QFile::decodeName(at)).trimmed();
            if (S_ISLNK(st.st_mode)) {
                char target[256] = {};
                line += QStringLiteral(" -> ") +
                        QLatin1String(target, int(qMax<ssize_t>(0, ::readlink(at.constData(), target, sizeof target))));
            }
            char attributes[1024];
            const ssize_t size = ::llistxattr(at.constData(), attributes, sizeof attributes);
            for (ssize_t k = 0; k < size; k += ssize_t(std::strlen(attributes + k)) + 1) {
                char value[256];
                const ssize_t got = ::lgetxattr(at.constData(), attributes + k, value, sizeof value);
                line += QStringLiteral(" %1=%2").arg(
                    QLatin1String(attributes + k),
                    QString::fromLatin1(QByteArray(value, int(qMax<ssize_t>(got, 0))).toPercentEncoding()));
            }
            lines->append(line);
            if (S_ISDIR(st.st_mode))
                richEntries(top, relative, lines);
        }
    }
    static QStringList richSnapshot(const QString& folder)
    {
        QStringList lines;
        richEntries(QFile::encodeName(folder), QByteArray(), &lines);
        lines.sort();
        return lines;
    }

    // The item is copied once by cp and every folder's copy made from that one: three pupils' folders (one holding
    // its own Kit already, which the copy merges into) against cp itself in each of three twin folders, every kind of
    // entry, over a table of options. Each folder ends as cp leaves its twin: kinds, owners, modes, data, times of
    // 2020 or not, extended attributes, files of several names, holes.
    void everyFolderGetsCpsCopy_data()
    {
        QTest::addColumn<QString>("options");
        for (const char* options :
             {"-a", "-R", "-Rp", "-dR", "-R --preserve=all", "-a --no-preserve=links", "-R --preserve=xattr",
              "-R --preserve=links", "-a --sparse=never", "-R --sparse=always", "-au", "-an", "-ab",
              "-a --remove-destination", "-a --attributes-only", "-RL"})
            QTest::newRow(options) << QString::fromLatin1(options);
    }
    void everyFolderGetsCpsCopy()
    {
        QFETCH(QString, options);
        makeRichSource();
        const QStringList pupils{QString::number(Pupil), QString::number(Pupil + 1), QString::number(Pupil + 2)};
        for (const QString& pupil : pupils) {
            makePupil(path("cp/" + pupil + "/Documents"), pupil == pupils.at(1));
            makePupil(path("helper/" + pupil + "/Documents"), pupil == pupils.at(1));
        }
        bool cpSucceeded = true;
        for (const QString& pupil : pupils) {
            const kit::ShellResult cp = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), "cd " + kit::shellQuote(path("cp/" + pupil + "/Documents")) + " && /bin/cp " +
                                           options + " -- " + kit::shellQuote(path(QStringLiteral("src/Kit"))) +
                                           " . </dev/null"});
            cpSucceeded = cpSucceeded && cp.exitCode == 0;
        }
        QStringList args{QStringLiteral("distribute"), QStringLiteral("--parent"),    path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),      QStringLiteral("/Documents/"), QStringLiteral("--item"),
                         QStringLiteral("Kit"),        QStringLiteral("--copy"),      path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),       QStringLiteral("/bin/cp")};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << QStringLiteral("--cp-option") << option;
        const kit::ShellResult helped = kit::runProgram(helper(), args << QStringLiteral("--") << pupils);
        QCOMPARE(helped.exitCode == 0, cpSucceeded);
        for (const QString& pupil : pupils)
            QCOMPARE(richSnapshot(path("helper/" + pupil + "/Documents")),
                     richSnapshot(path("cp/" + pupil + "/Documents")));
        QVERIFY2(!helped.output.contains(QLatin1String(".kav-")), qPrintable(helped.output));
    }

    // An access control list as the system keeps it in its extended attribute: the owner's, group's and others' bits
    // of mode, a named user's entry with perm, and the mask.
    static QByteArray aclOf(mode_t mode, uid_t user, quint16 perm)
    {
        QByteArray value("\x02\0\0\0", 4);
        const auto put = [&value](quint16 tag, quint16 bits, quint32 id) {
            value.append(reinterpret_cast<const char*>(&tag), 2);
            value.append(reinterpret_cast<const char*>(&bits), 2);
            value.append(reinterpret_cast<const char*>(&id), 4);
        };
        put(0x01, quint16((mode >> 6) & 7), quint32(-1));
        put(0x02, perm, quint32(user));
        put(0x04, quint16((mode >> 3) & 7), quint32(-1));
        put(0x10, 7, quint32(-1));
        put(0x20, quint16(mode & 7), quint32(-1));
        return value;
    }

    // The access control lists and the mode of every entry below folder.
    static QStringList accessRules(const QString& folder)
    {
        QStringList entries;
        QDirIterator it(folder, QDir::AllEntries | QDir::NoDotAndDotDot | QDir::System | QDir::Hidden,
                        QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString entry = it.next();
            const QByteArray at = QFile::encodeName(entry);
            struct stat st = {};
            ::lstat(at.constData(), &st);
            QString line = entry.mid(folder.size()) + QStringLiteral(" %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
            for (const char* list : {"system.posix_acl_access", "system.posix_acl_default"}) {
                char value[256];
                const ssize_t got = ::lgetxattr(at.constData(), list, value, sizeof value);
                line += QLatin1Char(' ') + (got < 0 ? QStringLiteral("none") : QString::fromLatin1(QByteArray(value, int(got)).toHex()));
            }
            entries.append(line);
        }
        entries.sort();
        return entries;
    }

    // The pupil's Documents gives whatever is made in it another user's access by its default access control list;
    // the teacher's item holds files without lists and a folder with a default list alone. Each folder's copy carries
    // the lists cp leaves in its twin with the same options: the source's exactly where they keep the source's mode,
    // what the folder's default list gives where they do not.
    void accessRulesAsCpLeavesThem_data()
    {
        QTest::addColumn<QString>("options");
        for (const char* options : {"-a", "-R", "-Rp", "-R --preserve=mode", "-R --preserve=xattr", "-a --no-preserve=mode"})
            QTest::newRow(options) << QString::fromLatin1(options);
    }
    void accessRulesAsCpLeavesThem()
    {
        QFETCH(QString, options);
        makeSource();
        const QString kit = path(QStringLiteral("src/Kit"));
        const QByteArray own = aclOf(0750, 4000003, 5);
        if (::setxattr(QFile::encodeName(kit + "/sub").constData(), "system.posix_acl_default", own.constData(),
                       size_t(own.size()), 0) != 0)
            QSKIP("the temporary folder's file system keeps no access control lists");
        const QString pupil = QString::number(Pupil);
        const QByteArray inherited = aclOf(0755, 4000002, 7);
        for (const QString& side : {QStringLiteral("cp/"), QStringLiteral("helper/")}) {
            makePupil(path(side + pupil + "/Documents"), false);
            QCOMPARE(::setxattr(QFile::encodeName(path(side + pupil + "/Documents")).constData(),
                                "system.posix_acl_default", inherited.constData(), size_t(inherited.size()), 0),
                     0);
        }
        const kit::ShellResult cp = kit::runProgram(
            QStringLiteral("/bin/sh"), {QStringLiteral("-c"), "cd " + kit::shellQuote(path("cp/" + pupil + "/Documents")) +
                                                                  " && /bin/cp " + options + " -- " +
                                                                  kit::shellQuote(kit) + " . </dev/null"});
        QCOMPARE(cp.exitCode, 0);
        const kit::ShellResult helped = distribute(options.split(QLatin1Char(' ')));
        QCOMPARE(helped.exitCode, 0);
        QCOMPARE(accessRules(path("helper/" + pupil + "/Documents")), accessRules(path("cp/" + pupil + "/Documents")));
    }

    // However many folders, cp is started once for the whole run: each folder's copy is made by the helper itself.
    // Only where the copy must share the source's own data (-l, --reflink) does cp copy in each folder.
    void cpIsStartedOnceForEveryFolder_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<int>("starts"); // of cp, for 40 folders
        QTest::newRow("-a") << "-a" << 1;
        QTest::newRow("-R") << "-R" << 1;
        QTest::newRow("-Rs") << "-Rs" << 1;
        QTest::newRow("-Rl, in each folder") << "-Rl" << 40;
        QTest::newRow("-a --reflink=always, in each folder") << "-a --reflink=always" << 40;
        QTest::newRow("-a --reflink=auto") << "-a --reflink=auto" << 1;
    }
    void cpIsStartedOnceForEveryFolder()
    {
        QFETCH(QString, options);
        QFETCH(int, starts);
        const QString cp = installStandIn(path(QString()), QStringLiteral("cp-counted"));
        const QString record = path(QStringLiteral("cp.txt"));
        qputenv("KAV_CP_RECORD", QFile::encodeName(record));
        QStringList folders;
        for (int k = 0; k < 40; ++k) {
            folders << QString::number(Pupil + k);
            makePupil(path("helper/" + folders.last() + "/Documents"), false);
        }
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"),
                         cp};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << QStringLiteral("--cp-option") << option;
        const kit::ShellResult run = kit::runProgram(helper(), args << QStringLiteral("--") << folders);
        qunsetenv("KAV_CP_RECORD");
        // On a file system that cannot share blocks, --reflink=always fails in every folder, as cp does.
        const bool reflinkRefused = options.contains(QLatin1String("=always")) && run.exitCode != 0;
        QVERIFY2(run.exitCode == 0 || reflinkRefused, qPrintable(run.output));
        QCOMPARE(readText(record).count(QLatin1Char('\n')), starts);
        for (const QString& folder : folders) {
            const QString copy = path("helper/" + folder + "/Documents/Kit/Welcome.txt");
            QCOMPARE(readText(copy), reflinkRefused ? QString() : QStringLiteral("new text\n"));
        }
    }

    // An item cp cannot copy (gone since the job was made): nothing is changed in any folder, the pupils' items
    // stay, also in "delete then copy", and every folder says so.
    void anItemCpCannotCopyChangesNoFolder()
    {
        const QStringList pupils{QString::number(Pupil), QString::number(Pupil + 1)};
        for (const QString& pupil : pupils)
            makePupil(path("helper/" + pupil + "/Documents"), true);
        const QStringList before = snapshot(path(QStringLiteral("helper")));
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         QStringLiteral("Kit"),
                         QStringLiteral("--remove"),
                         QStringLiteral("--copy"),
                         path(QStringLiteral("src/Gone")),
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp"),
                         QStringLiteral("--cp-option"),
                         QStringLiteral("-a"),
                         QStringLiteral("--")};
        const kit::ShellResult run = kit::runProgram(helper(), args << pupils);
        QCOMPARE(run.exitCode, 1);
        QCOMPARE(snapshot(path(QStringLiteral("helper"))), before);
        QVERIFY2(run.output.startsWith(QLatin1String("/bin/cp: cannot stat")), qPrintable(run.output));
        for (const QString& pupil : pupils)
            QVERIFY2(run.output.contains(path("helper/" + pupil +
                                              "/Documents/Gone: not copied: the copy did not finish, "
                                              "nothing was changed\n")),
                     qPrintable(run.output));
        QVERIFY2(run.output.endsWith(QLatin1String("pp2\nNot served whole: 2 of 2 folders\n")), qPrintable(run.output));
    }

    // A copy that cp cannot finish (the pupil's disk fills) is placed nowhere: the pupil's item stays byte for byte,
    // with its owner and mode, no staging is left, and the helper says so and fails.
    void aCopyThatFailsLeavesTheItemAsItWas_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("folderItem"); // the item is a folder holding the big file, merged into the pupil's
        QTest::newRow("a file, -a") << "-a" << false;
        QTest::newRow("a file, -R") << "-R" << false;
        QTest::newRow("a file, -a --remove-destination") << "-a --remove-destination" << false;
        QTest::newRow("a file, -ab") << "-ab" << false;
        QTest::newRow("a folder merged into the pupil's, -a") << "-a" << true;
        // Delete then copy: the item goes only once its copy is whole.
        QTest::newRow("a file, delete then copy") << "--remove -a" << false;
        QTest::newRow("a folder, delete then copy") << "--remove -a" << true;
    }
    void aCopyThatFailsLeavesTheItemAsItWas()
    {
        QFETCH(QString, options);
        QFETCH(bool, folderItem);
        FullDisk disk("2m");
        if (!disk.ready())
            QSKIP(qPrintable(disk.skipReason()));
        const QString pupil = QString::number(Pupil);
        const QString documents = disk.filePath(pupil + "/Documents");
        QVERIFY(QDir().mkpath(documents));
        own(disk.filePath(pupil), Pupil, 0755);
        own(documents, Pupil, 0755);
        const QString item = folderItem ? QStringLiteral("Big") : QStringLiteral("big.bin");
        const QString source = path("src/" + item);
        const QString bigFile = folderItem ? source + "/big.bin" : source;
        QVERIFY(QDir().mkpath(QFileInfo(bigFile).path()));
        QVERIFY(writeFile(bigFile, QByteArray(3 * 1024 * 1024, 'b')));
        if (folderItem) {
            QVERIFY(QDir().mkpath(documents + "/Big"));
            QVERIFY(writeFile(documents + "/Big/mine.txt", "the pupil's own\n"));
            own(documents + "/Big/mine.txt", Pupil, 0640);
            own(documents + "/Big", Pupil, 0750);
        } else {
            QVERIFY(writeFile(documents + "/big.bin", "nineteen bytes ok!\n"));
            own(documents + "/big.bin", Pupil, 0644);
        }
        const QStringList before = snapshot(documents);

        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         disk.path(),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         item,
                         QStringLiteral("--copy"),
                         source,
                         QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp")};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << (option == QLatin1String("--remove") ? QStringList{option} : QStringList{"--cp-option", option});
        args << QStringLiteral("--chown") << QStringLiteral("/bin/chown") << QStringLiteral("--") << pupil;
        const kit::ShellResult run = kit::runProgram(helper(), args);
        QCOMPARE(snapshot(documents), before);
        QCOMPARE(run.exitCode, 1);
        QVERIFY2(run.output.contains(documents + "/" + item +
                                     ": not copied: the copy did not finish, nothing was changed\n"),
                 qPrintable(run.output));
        QVERIFY2(run.output.endsWith(QLatin1String("pp1\nNot served whole: 1 of 1 folders\n")), qPrintable(run.output));
    }

    // -n, -i (which nobody answers) and -u where the pupil's item is not older leave a folder named like the copied
    // file as cp leaves it: quietly, and the helper succeeds where cp does; the same for a file where -l or -s would
    // make a link. Each case against cp itself on a twin folder.
    void anItemThatStaysIsPassedOverAsCpDoes_data()
    {
        QTest::addColumn<QString>("options");
        QTest::addColumn<bool>("folder"); // the pupil has a folder of the file's name, else a file
        QTest::addColumn<bool>("newer");  // the pupil's item is newer than the source
        QTest::newRow("folder, -n") << "-n" << true << false;
        QTest::newRow("folder, -an") << "-an" << true << false;
        QTest::newRow("folder, -i") << "-i" << true << false;
        QTest::newRow("folder, -a -i") << "-a -i" << true << false;
        QTest::newRow("folder, -u, newer") << "-u" << true << true;
        QTest::newRow("folder, -au, newer") << "-au" << true << true;
        QTest::newRow("folder, -u, older: cannot overwrite") << "-u" << true << false;
        QTest::newRow("folder, -a: cannot overwrite") << "-a" << true << false;
        QTest::newRow("folder, -nf") << "-nf" << true << false;
        QTest::newRow("folder, -ln") << "-ln" << true << false;
        QTest::newRow("file, -ln") << "-ln" << false << false;
        QTest::newRow("file, -sn") << "-sn" << false << false;
        QTest::newRow("file, -l: file exists") << "-l" << false << false;
    }
    void anItemThatStaysIsPassedOverAsCpDoes()
    {
        QFETCH(QString, options);
        QFETCH(bool, folder);
        QFETCH(bool, newer);
        const QString source = path(QStringLiteral("src/Welcome.txt"));
        QVERIFY(writeFile(source, "new text\n"));
        own(source, Teacher, 0644);
        oldTime(source);
        const QString pupil = QString::number(Pupil);
        const QString theirs = path("cp/" + pupil + "/Documents");
        const QString ours = path("helper/" + pupil + "/Documents");
        for (const QString& documents : {theirs, ours}) {
            makePupil(documents, false);
            const QString item = documents + "/Welcome.txt";
            if (folder) {
                QVERIFY(QDir().mkpath(item));
                QVERIFY(writeFile(item + "/mine.txt", "mine\n"));
                own(item + "/mine.txt", Pupil, 0600);
                own(item, Pupil, 0755);
            } else {
                QVERIFY(writeFile(item, "mine\n"));
                own(item, Pupil, 0600);
            }
            // 2030 or 2010 against the source's 2020.
            const struct timespec times[2] = {{newer ? 1893456000 : 1262304000, 0},
                                              {newer ? 1893456000 : 1262304000, 0}};
            QVERIFY(utimensat(AT_FDCWD, QFile::encodeName(item).constData(), times, AT_SYMLINK_NOFOLLOW) == 0);
        }
        const kit::ShellResult cp =
            kit::runProgram(QStringLiteral("/bin/sh"),
                            {QStringLiteral("-c"), "cd " + kit::shellQuote(theirs) + " && /bin/cp " + options + " -- " +
                                                       kit::shellQuote(source) + " . </dev/null"});
        QStringList args{QStringLiteral("distribute"),  QStringLiteral("--parent"),    path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),       QStringLiteral("/Documents/"), QStringLiteral("--item"),
                         QStringLiteral("Welcome.txt"), QStringLiteral("--copy"),      source,
                         QStringLiteral("--cp"),        QStringLiteral("/bin/cp")};
        for (const QString& option : options.split(QLatin1Char(' ')))
            args << QStringLiteral("--cp-option") << option;
        args << QStringLiteral("--") << pupil;
        const kit::ShellResult helped = kit::runProgram(helper(), args);
        QCOMPARE(snapshot(ours), snapshot(theirs));
        QCOMPARE(helped.exitCode == 0, cp.exitCode == 0);
        QCOMPARE(helped.output.contains(QLatin1String("cannot overwrite directory")),
                 cp.output.contains(QLatin1String("cannot overwrite directory")));
    }

    // "Set owner" gives the copy to the folder's user whatever the options keep.
    void setOwnerGivesTheCopyToTheFoldersUser_data()
    {
        QTest::addColumn<QString>("options");
        for (const char* options : {"-R", "-a", "-Rp"})
            QTest::newRow(options) << QString::fromLatin1(options);
    }
    void setOwnerGivesTheCopyToTheFoldersUser()
    {
        QFETCH(QString, options);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const kit::ShellResult run =
            distribute(options.split(QLatin1Char(' ')), {QStringLiteral("--chown"), QStringLiteral("/bin/chown")});
        QCOMPARE(run.exitCode, 0);
        for (const char* entry : {"/Kit", "/Kit/Welcome.txt", "/Kit/sub/x", "/Kit/mine.txt"})
            QCOMPARE(QFileInfo(documents + QLatin1String(entry)).ownerId(), Pupil);
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
    }

    // An option that would follow a pupil's link to a folder refuses the whole job before any folder.
    void aLinkFollowingOptionRefusesTheJob()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        const kit::ShellResult run = distribute({QStringLiteral("-R"), QStringLiteral("--keep-directory-symlink")});
        QCOMPARE(run.exitCode, 2);
        QVERIFY2(run.output.startsWith(QLatin1String("Refused: the copy option --keep-directory-symlink")),
                 qPrintable(run.output));
        QCOMPARE(snapshot(documents), before);
    }

    // Interrupted while its copy is staged (held at the moment between the copy and its placing), the helper removes
    // its staging folder and ends by the signal: the pupil's folder is as it was.
    void anInterruptedHelperRemovesItsStaging_data()
    {
        QTest::addColumn<int>("signal");
        QTest::newRow("SIGINT") << int(SIGINT);
        QTest::newRow("SIGHUP") << int(SIGHUP);
        QTest::newRow("SIGTERM") << int(SIGTERM);
    }
    void anInterruptedHelperRemovesItsStaging()
    {
        QFETCH(int, signal);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        QProcess run;
        const QString gate = startHeld(run, "copy", {QString::number(Pupil)});
        QVERIFY(!gate.isEmpty());
        // The helper has copied into its staging folder and waits at the gate; the run's one copy is in a staging
        // folder of root's own, which the helper holds open.
        const int arrived = open(QFile::encodeName(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        close(arrived);
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
        QString runsOwn;
        const QString descriptors = QStringLiteral("/proc/%1/fd").arg(run.processId());
        for (const QString& fd : QDir(descriptors).entryList(QDir::AllEntries | QDir::System | QDir::NoDotAndDotDot)) {
            const QString target = QFile::symLinkTarget(descriptors + "/" + fd);
            if (target.startsWith(QLatin1String("/var/tmp/.kav-stage-")))
                runsOwn = target;
        }
        // So is the record of the folders its run stages in.
        const QString record = heldRecord(run.processId());
        QVERIFY2(!record.isEmpty(), "the helper holds no record");
        QVERIFY2(QFileInfo::exists(runsOwn + "/Kit/Welcome.txt"), qPrintable(runsOwn));
        QCOMPARE(kill(pid_t(run.processId()), signal), 0);
        // The gate is released once the helper waits on it; a helper that the signal ended there is never released.
        int go = -1;
        while (go < 0 && !run.waitForFinished(10))
            go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY | O_NONBLOCK);
        if (go >= 0) {
            QCOMPARE(write(go, "g", 1), 1);
            close(go);
        }
        QVERIFY(run.state() == QProcess::NotRunning || run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QCOMPARE(snapshot(documents), before);
        QVERIFY(!QFileInfo::exists(record));
        QVERIFY(!QFileInfo::exists(runsOwn));
    }


    // Staging folders left by helpers no longer running (a helper killed outright) go at the next run, whichever
    // folders it serves: in every folder the dead helper's record names, and the run's one copies in root's own
    // staging place; the record goes too. One a running helper holds, one a pupil made, and names of other forms stay.
    void aLaterRunRemovesStagingsOfHelpersGone()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        const QString elsewhere = path("helper/" + QString::number(Pupil + 1) + "/Documents");
        makePupil(elsewhere, false);
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        const QString staleElsewhere = elsewhere + "/.kav-copy-0123456789abcdef";
        const QString held = documents + "/.kav-copy-00000000000000ff";
        const QString pupils = documents + "/.kav-copy-fedcba9876543210";
        const QString other = documents + "/.kav-copy-notours";
        // Names of the run's one copies no other run can have chosen.
        const QString random = QString::number(QRandomGenerator::system()->generate64() | (1ull << 63), 16);
        const QString staleCopy = "/var/tmp/.kav-stage-" + random.left(14) + "00";
        const QString heldCopy = "/var/tmp/.kav-stage-" + random.left(14) + "ff";
        const QString record = stagingRecordPath();
        const auto removeCopies = qScopeGuard([&] {
            kit::runProgram(QStringLiteral("/bin/rm"),
                            {QStringLiteral("-rf"), QStringLiteral("--"), staleCopy, heldCopy, record});
        });
        for (const QString& folder : {stale, staleElsewhere, held, pupils, other, staleCopy, heldCopy}) {
            QVERIFY(QDir().mkpath(folder + "/Kit"));
            QVERIFY(writeFile(folder + "/Kit/partial", "half\n"));
            own(folder, 0, 0700);
        }
        own(pupils, Pupil, 0700);
        // The dead helper served a folder gone since, and one that is no folder's name, as well.
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                {QString::number(Pupil + 2), QString::number(Pupil + 1),
                                                 QStringLiteral(".."), QString::number(Pupil)})));
        own(record, 0, 0600);
        const int lock = open(QFile::encodeName(held).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(lock >= 0 && flock(lock, LOCK_EX | LOCK_NB) == 0);
        const int copyLock = open(QFile::encodeName(heldCopy).constData(), O_RDONLY | O_DIRECTORY);
        QVERIFY(copyLock >= 0 && flock(copyLock, LOCK_EX | LOCK_NB) == 0);
        const kit::ShellResult run = distribute({QStringLiteral("-R")});
        close(lock);
        close(copyLock);
        QCOMPARE(run.exitCode, 0);
        waitForSweepOf(record);
        for (const QString& gone : {stale, staleElsewhere, staleCopy, record})
            QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
        for (const QString& folder : {held, pupils, other, heldCopy})
            QVERIFY2(QFileInfo::exists(folder + "/Kit/partial"), qPrintable(folder));
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
    }

    // Only a record that is root's, of its own mode, one name of its file, and that no running helper holds, leads a
    // run to sweep: one another account wrote or linked there is carried out by nobody. A record given no mode yet
    // was never whole (its helper made no staging folder after it) and goes without being read.
    void onlyARecordOfAHelperGoneIsSwept_data()
    {
        QTest::addColumn<uid_t>("owner");
        QTest::addColumn<int>("mode");
        QTest::addColumn<bool>("heldByAHelper");
        QTest::addColumn<bool>("secondName");
        QTest::addColumn<bool>("swept");
        QTest::addColumn<bool>("recordGoes");
        QTest::newRow("root's, its helper gone") << uid_t(0) << 0600 << false << false << true << true;
        QTest::newRow("held by a running helper") << uid_t(0) << 0600 << true << false << false << false;
        QTest::newRow("never whole") << uid_t(0) << 0 << false << false << false << true;
        QTest::newRow("a pupil's") << Pupil << 0600 << false << false << false << false;
        QTest::newRow("another mode") << uid_t(0) << 0644 << false << false << false << false;
        QTest::newRow("a second name of it") << uid_t(0) << 0600 << false << true << false << false;
    }
    void onlyARecordOfAHelperGoneIsSwept()
    {
        QFETCH(uid_t, owner);
        QFETCH(int, mode);
        QFETCH(bool, heldByAHelper);
        QFETCH(bool, secondName);
        QFETCH(bool, swept);
        QFETCH(bool, recordGoes);
        makePupil(path("helper/" + QString::number(Pupil) + "/Documents"), false);
        const QString elsewhere = path("helper/" + QString::number(Pupil + 1) + "/Documents");
        makePupil(elsewhere, false);
        const QString stale = elsewhere + "/.kav-copy-0123456789abcdef";
        QVERIFY(QDir().mkpath(stale + "/Kit"));
        own(stale, 0, 0700);
        const QString record = stagingRecordPath();
        const QString twin = record + "-twin";
        const auto removeRecord = qScopeGuard([&] {
            QFile::remove(record);
            QFile::remove(twin);
        });
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                {QString::number(Pupil + 1)})));
        own(record, owner, mode_t(mode));
        if (secondName)
            QCOMPARE(::link(QFile::encodeName(record).constData(), QFile::encodeName(twin).constData()), 0);
        const int lock = open(QFile::encodeName(record).constData(), O_RDONLY);
        QVERIFY(lock >= 0);
        const auto unlock = qScopeGuard([lock] { close(lock); });
        if (heldByAHelper)
            QCOMPARE(flock(lock, LOCK_EX | LOCK_NB), 0);
        const kit::ShellResult run = distribute({QStringLiteral("-R")});
        QVERIFY2(run.exitCode == 0, qPrintable(run.output));
        if (!heldByAHelper)
            waitForSweepOf(record);
        QCOMPARE(!QFileInfo::exists(stale), swept);
        QCOMPARE(!QFileInfo::exists(record), recordGoes);
    }

    // A helper killed outright while a copy is staged leaves its staging folder and its record; the next run, over
    // other folders, removes both, and the pupil's folder is as it was before. The record the helper holds while it
    // runs names the folders it serves, and is on the disk before its first staging folder.
    void aKilledHelpersStagingGoesAtTheNextRunElsewhere()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        makePupil(path("helper/" + QString::number(Pupil + 1) + "/Documents"), false);
        const QStringList before = snapshot(documents);
        // Never answered: the helper waits at the gate until it is killed.
        QProcess killed;
        const QString gate =
            startHeld(killed, "copy", {QString::number(Pupil), QStringLiteral("a name\nof two lines")});
        QVERIFY(!gate.isEmpty());
        const auto ended = qScopeGuard([&] {
            killed.kill();
            killed.waitForFinished(30000);
        });
        const int arrived = open(QFile::encodeName(gate).constData(), O_RDONLY);
        QVERIFY(arrived >= 0);
        close(arrived);
        const QString record = heldRecord(killed.processId());
        QVERIFY2(!record.isEmpty(), "the helper holds no record");
        const auto removeRecord = qScopeGuard([&] { QFile::remove(record); });
        struct stat st = {};
        QCOMPARE(::stat(QFile::encodeName(record).constData(), &st), 0);
        QCOMPARE(st.st_mode & 07777, 0600u);
        QCOMPARE(st.st_uid, 0u);
        QFile written(record);
        QVERIFY(written.open(QIODevice::ReadOnly));
        QCOMPARE(written.readAll(), stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                  {QString::number(Pupil), QStringLiteral("a name\nof two lines")}));
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-copy-*")}, QDir::Dirs | QDir::Hidden).size(), 1);
        QCOMPARE(kill(pid_t(killed.processId()), SIGKILL), 0);
        QVERIFY(killed.waitForFinished(30000));
        QStringList args{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                         QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                         QStringLiteral("Kit"), QStringLiteral("--copy"), path(QStringLiteral("src/Kit")),
                         QStringLiteral("--cp"), QStringLiteral("/bin/cp"), QStringLiteral("--cp-option"),
                         QStringLiteral("-R"), QStringLiteral("--"), QString::number(Pupil + 1)};
        const kit::ShellResult next = kit::runProgram(helper(), args);
        QVERIFY2(next.exitCode == 0, qPrintable(next.output));
        waitForSweepOf(record);
        QCOMPARE(snapshot(documents), before);
        QVERIFY(!QFileInfo::exists(record));
    }

    // A dead helper's record stays until its staging folders are gone: a run short of descriptors, at every limit,
    // either removes the staging folder or keeps the record for a later run, which removes both; what it could not
    // remove is said by its path in full, not below a folder the run serves.
    void aRecordStaysUntilItsStagingsAreGone()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        makePupil(path("helper/" + QString::number(Pupil + 1) + "/Documents"), false);
        const QString stale = documents + "/.kav-copy-0123456789abcdef";
        QVERIFY(QDir().mkpath(stale + "/Kit/sub/deeper"));
        QVERIFY(writeFile(stale + "/Kit/sub/deeper/partial", "half\n"));
        own(stale, 0, 0700);
        const QString record = stagingRecordPath();
        const auto removeRecord = qScopeGuard([&] { QFile::remove(record); });
        QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                    {QString::number(Pupil)})));
        own(record, 0, 0600);
        const QStringList run{QStringLiteral("distribute"), QStringLiteral("--parent"), path(QStringLiteral("helper")),
                              QStringLiteral("--sub"), QStringLiteral("/Documents/"), QStringLiteral("--item"),
                              QStringLiteral("Kit"), QStringLiteral("--remove"), QStringLiteral("--"),
                              QString::number(Pupil + 1)};
        for (int limit = 4; limit < 64 && QFileInfo::exists(stale); ++limit) {
            const kit::ShellResult limited = kit::runProgram(
                QStringLiteral("/bin/sh"),
                QStringList{QStringLiteral("-c"), QStringLiteral("ulimit -n \"$0\" && exec \"$@\""),
                            QString::number(limit), helper()} + run);
            const QString seen = QStringLiteral("limit %1: %2").arg(limit).arg(limited.output);
            QVERIFY2(!QFileInfo::exists(stale) || QFileInfo::exists(record), qPrintable(seen));
            for (const QString& line : limited.output.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
                if (line.contains(QLatin1String("cannot remove")) || line.contains(QLatin1String("cannot read")))
                    QVERIFY2(line.contains(stale + "/Kit"), qPrintable(seen));
            }
        }
        const kit::ShellResult later = kit::runProgram(helper(), run);
        QVERIFY2(later.exitCode == 0, qPrintable(later.output));
        waitForSweepOf(record);
        QVERIFY(!QFileInfo::exists(stale));
        QVERIFY(!QFileInfo::exists(record));
    }

    // Where root's staging place is full, the run's record goes to /tmp, and the copy is made; where /tmp cannot take
    // it either, no staging folder is made: each folder's line says that it was the record that could not be written,
    // and where, and the pupil's item stays as it was.
    void aRecordThatCannotBeWrittenInVarTmpGoesToTmp_data()
    {
        QTest::addColumn<bool>("tmpReadOnly");
        QTest::newRow("/var/tmp full") << false;
        QTest::newRow("/var/tmp full, /tmp read-only") << true;
    }
    void aRecordThatCannotBeWrittenInVarTmpGoesToTmp()
    {
        QFETCH(bool, tmpReadOnly);
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, true);
        const QStringList before = snapshot(documents);
        // With -l each folder's copy is made by cp there: only the record needs root's staging place. The test's own
        // folder stays writable inside a read-only /tmp.
        QStringList args{QStringLiteral("-m"), QStringLiteral("--propagation"), QStringLiteral("private"),
                         QStringLiteral("/bin/sh"), QStringLiteral("-c"),
                         QStringLiteral("mount -t tmpfs -o size=4k,mode=1777 tmpfs /var/tmp || exit 99; "
                                        "cat /dev/zero > /var/tmp/fill 2>/dev/null; "
                                        "if [ \"$1\" = ro ]; then mount --bind \"$2\" \"$2\" && "
                                        "mount --rbind /tmp /tmp && mount -o remount,bind,ro /tmp || exit 99; fi; "
                                        "shift 2; exec \"$@\""),
                         QStringLiteral("sh"), tmpReadOnly ? QStringLiteral("ro") : QStringLiteral("rw"),
                         m_dir->path(), helper(), QStringLiteral("distribute"), QStringLiteral("--parent"),
                         path(QStringLiteral("helper")), QStringLiteral("--sub"), QStringLiteral("/Documents/"),
                         QStringLiteral("--item"), QStringLiteral("Kit"), QStringLiteral("--remove"),
                         QStringLiteral("--copy"), path(QStringLiteral("src/Kit")), QStringLiteral("--cp"),
                         QStringLiteral("/bin/cp"), QStringLiteral("--cp-option"), QStringLiteral("-R"),
                         QStringLiteral("--cp-option"), QStringLiteral("-l"), QStringLiteral("--"),
                         QString::number(Pupil)};
        const kit::ShellResult run = kit::runProgram(QStringLiteral("/usr/bin/unshare"), args);
        if (!run.started || run.exitCode == 99 || run.output.startsWith(QLatin1String("unshare:")))
            QSKIP(qPrintable("no mount namespace with a full /var/tmp: " + run.output));
        if (!tmpReadOnly) {
            QVERIFY2(run.exitCode == 0, qPrintable(run.output));
            QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
            return;
        }
        QVERIFY2(run.exitCode == 1, qPrintable(run.output));
        QVERIFY2(run.output.contains(documents + "/: cannot copy: the record of the run's folders cannot be written in "
                                                 "/tmp: Read-only file system"),
                 qPrintable(run.output));
        QCOMPARE(snapshot(documents), before);
    }

    // A run stopped while it sweeps a dead helper's record leaves what it has not swept yet to a later run: a record
    // of the folders still to do takes the record's place, and the helper ends by the signal. The next run sweeps them.
    void aRunStoppedWhileItSweepsLeavesTheRestRecorded()
    {
        makePupil(path("helper/" + QString::number(Pupil) + "/Documents"), false);
        QStringList stale;
        for (const uid_t folder : {Pupil + 1, Pupil + 2}) {
            const QString documents = path("helper/" + QString::number(folder) + "/Documents");
            makePupil(documents, false);
            stale.append(documents + "/.kav-copy-0123456789abcdef");
        }
        QString record;
        QString rest;
        const auto removeRecords = qScopeGuard([&] {
            QFile::remove(record);
            if (!rest.isEmpty())
                QFile::remove(rest);
        });
        QProcess run;
        const auto ended = qScopeGuard([&] {
            run.kill();
            run.waitForFinished(30000);
        });
        // The helper waits before each folder of a record it sweeps, and once more when it has written the rest; the
        // records of other runs it may meet on its way pass. A dead helper's record is anyone's to sweep: where a
        // helper another test started takes it first, the folders and the record are planted again.
        QString gate;
        int ours = 0;
        for (int attempt = 0; attempt < 20 && ours == 0; ++attempt) {
            for (const QString& folder : stale) {
                QVERIFY(QDir().mkpath(folder + "/Kit"));
                own(folder, 0, 0700);
            }
            QFile::remove(record);
            record = stagingRecordPath();
            QVERIFY(writeFile(record, stagingRecordText(path(QStringLiteral("helper")), QStringLiteral("/Documents/"),
                                                        {QString::number(Pupil + 1), QString::number(Pupil + 2)})));
            own(record, 0, 0600);
            gate = startHeld(run, "sweep", {QString::number(Pupil)});
            QVERIFY(!gate.isEmpty());
            while (ours == 0 && arrives(run, gate)) {
                if (heldRecords(run.processId()).contains(record))
                    ours = 1;
                else
                    QVERIFY2(answer(run, gate), "the helper ended at the gate");
            }
        }
        QCOMPARE(ours, 1);
        QVERIFY2(answer(run, gate), "the helper ended at the gate");
        while (ours < 3) {
            QVERIFY2(arrives(run, gate), "the helper ended before it reached the gate");
            const QStringList held = heldRecords(run.processId());
            if (held.contains(record)) {
                ++ours;
                if (ours == 2)
                    QCOMPARE(kill(pid_t(run.processId()), SIGINT), 0);
                if (ours == 3) {
                    QCOMPARE(held.size(), 2);
                    rest = held.at(held.indexOf(record) == 0 ? 1 : 0);
                    QFile kept(rest);
                    QVERIFY(kept.open(QIODevice::ReadOnly));
                    QCOMPARE(kept.readAll(), stagingRecordText(path(QStringLiteral("helper")),
                                                               QStringLiteral("/Documents/"),
                                                               {QString::number(Pupil + 2)}));
                }
            }
            QVERIFY2(answer(run, gate), "the helper ended at the gate");
        }
        QVERIFY(run.waitForFinished(30000));
        QCOMPARE(run.exitStatus(), QProcess::CrashExit);
        QVERIFY(!QFileInfo::exists(stale.first()));
        QVERIFY(!QFileInfo::exists(record));
        const kit::ShellResult later = distribute({QStringLiteral("-R")});
        QVERIFY2(later.exitCode == 0, qPrintable(later.output));
        waitForSweepOf(rest);
        QVERIFY(!QFileInfo::exists(stale.last()));
        QVERIFY(!QFileInfo::exists(rest));
    }

    // A helper whose staging folders are still being made (held between making one and taking its lock: the run's one
    // copy in root's staging place, then the folder's own in the pupil's folder) while another helper starts and
    // serves the same folder, sweeping both places: neither folder is taken for one left behind, and both helpers
    // serve the folder whole.
    void aStagingFolderBeingMadeIsNotSwept()
    {
        const QString documents = path("helper/" + QString::number(Pupil) + "/Documents");
        makePupil(documents, false);
        const QString gate = path(QStringLiteral("gate"));
        QCOMPARE(mkfifo(QFile::encodeName(gate).constData(), 0600), 0);
        QCOMPARE(mkfifo(QFile::encodeName(gate + ".go").constData(), 0600), 0);
        const QStringList args{QStringLiteral("distribute"),  QStringLiteral("--parent"),
                               path(QStringLiteral("helper")), QStringLiteral("--sub"),
                               QStringLiteral("/Documents/"),  QStringLiteral("--item"),
                               QStringLiteral("Kit"),          QStringLiteral("--copy"),
                               path(QStringLiteral("src/Kit")), QStringLiteral("--cp"),
                               QStringLiteral("/bin/cp"),      QStringLiteral("--cp-option"),
                               QStringLiteral("-a"),           QStringLiteral("--"),
                               QString::number(Pupil)};
        QProcess held;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("KAV_SAFEOP_GATE"), "stage:" + gate);
        held.setProcessEnvironment(environment);
        held.setProcessChannelMode(QProcess::MergedChannels);
        held.start(helper(), args);
        QVERIFY(held.waitForStarted());
        // Until the held helper has reached its gate (at most half a minute, should it never come).
        const auto arrived = [&] {
            const int fd = open(QFile::encodeName(gate).constData(), O_RDONLY | O_NONBLOCK);
            pollfd p{fd, POLLIN, 0};
            bool met = false;
            for (int i = 0; fd >= 0 && i < 1500 && !met; ++i) {
                p.revents = 0;
                met = poll(&p, 1, 20) > 0 && (p.revents & POLLHUP);
            }
            if (fd >= 0)
                close(fd);
            return met;
        };
        const auto release = [&] {
            const int go = open(QFile::encodeName(gate + ".go").constData(), O_WRONLY);
            QVERIFY(go >= 0 && write(go, "g", 1) == 1 && close(go) == 0);
        };
        for (const char* place : {"root's staging place", "the pupil's folder"}) {
            QVERIFY2(arrived(), place);
            const kit::ShellResult other = kit::runProgram(helper(), args);
            QVERIFY2(other.exitCode == 0, qPrintable(other.output));
            release();
        }
        QVERIFY(held.waitForFinished(30000));
        const QString output = QString::fromUtf8(held.readAll());
        QVERIFY2(held.exitCode() == 0 && !output.contains(QLatin1String("cannot")), qPrintable(output));
        QCOMPARE(readText(documents + "/Kit/Welcome.txt"), QStringLiteral("new text\n"));
        QCOMPARE(QDir(documents).entryList({QStringLiteral(".kav-*")}, QDir::AllEntries | QDir::Hidden), QStringList());
    }

    // An item that is no entry of the folder ("." and ".." name the folder itself and the one above, an empty name
    // names nothing, a name with "/" reaches below or above) refuses the whole job before any folder is touched, in
    // whatever mode: in rm -R's own words where rm -R refuses it (against rm itself in a twin folder), else in a
    // line of the helper's. Nothing anywhere in the parent folder changes.
    void anItemThatIsNoEntryIsRefused_data()
    {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QStringList>("mode");
        QTest::addColumn<bool>("asRm"); // rm -R refuses it too, in the words the helper must say
        const QStringList removal{QStringLiteral("--remove")};
        const QStringList copy{QStringLiteral("--copy"),      QString(),
                               QStringLiteral("--cp"),        QStringLiteral("/bin/cp"),
                               QStringLiteral("--cp-option"), QStringLiteral("-a")};
        const QStringList owner{QStringLiteral("--chown"), QStringLiteral("/bin/chown")};
        for (const char* item : {".", "..", "", "sub/..", "sub/."}) {
            QTest::newRow(qPrintable(QStringLiteral("delete from, \"%1\"").arg(item))) << item << removal << true;
            QTest::newRow(qPrintable(QStringLiteral("delete then copy, \"%1\"").arg(item)))
                << item << removal + copy + owner << true;
            QTest::newRow(qPrintable(QStringLiteral("copy with owner, \"%1\"").arg(item)))
                << item << copy + owner << true;
        }
        QTest::newRow("delete from, ../Documents") << "../Documents" << removal << false;
        QTest::newRow("delete from, ../../54322") << "../../54322" << removal << false;
        QTest::newRow("delete from, Kit/sub") << "Kit/sub" << removal << false;
        QTest::newRow("copy with owner, ..") << ".." << copy + owner << true;
    }
    void anItemThatIsNoEntryIsRefused()
    {
        QFETCH(QString, item);
        QFETCH(QStringList, mode);
        QFETCH(bool, asRm);
        const QString pupil = QString::number(Pupil);
        const QString documents = path("helper/" + pupil + "/Documents");
        makePupil(documents, true);
        QVERIFY(QDir().mkpath(documents + "/sub/keep"));
        QVERIFY(writeFile(documents + "/sub/keep/kept.txt", "kept\n"));
        makePupil(path("helper/54322/Documents"), true);
        const QStringList before = snapshot(path("helper"));
        mode.replaceInStrings(QRegularExpression(QStringLiteral("^$")), path(QStringLiteral("src/Kit")));
        QStringList args{QStringLiteral("distribute"),
                         QStringLiteral("--parent"),
                         path(QStringLiteral("helper")),
                         QStringLiteral("--sub"),
                         QStringLiteral("/Documents/"),
                         QStringLiteral("--item"),
                         item};
        args << mode << QStringLiteral("--") << pupil << QStringLiteral("54322");
        const kit::ShellResult run = kit::runProgram(helper(), args);
        QCOMPARE(run.exitCode, 2);
        QCOMPARE(snapshot(path("helper")), before);
        if (asRm) {
            const QString twin = path(QStringLiteral("twin"));
            QVERIFY(QDir().mkpath(twin + "/sub"));
            const kit::ShellResult rm = kit::runProgram(
                QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), "cd " + kit::shellQuote(twin) + " && rm -R -- " + kit::shellQuote(item)});
            QCOMPARE(rm.exitCode, 1);
            QCOMPARE(run.output, rm.output);
        } else {
            QCOMPARE(run.output, "Refused: the item '" + item + "' is no name of an entry in the folder\n");
        }
    }

    // A sub-path typed without its leading "/" is below the folder, and the path line says so.
    void thePathLineNamesTheFolderWorkedIn()
    {
        const QString pupil = QString::number(Pupil);
        makePupil(path("helper/" + pupil + "/Documents"), false);
        const kit::ShellResult run = distribute({QStringLiteral("-R")}, {}, QStringLiteral("Documents"));
        QCOMPARE(run.exitCode, 0);
        QCOMPARE(run.output.section(QLatin1Char('\n'), 0, 0), path("helper/" + pupil + "/Documents"));
        QVERIFY(QFileInfo::exists(path("helper/" + pupil + "/Documents/Kit/Welcome.txt")));
    }
};

QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
