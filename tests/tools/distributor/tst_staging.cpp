#include "kit/Shell.h"

#include "DistTestSupport.h"
#include "StagingFolders.h"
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
// group, mode, data, whether the time is the source's), access rules and all. How the job itself fares (cp started,
// copies that fail, items that stay, refused options) is tried in tst_stagingjobs; what becomes of the staging
// folders a helper interrupted or killed leaves, in tst_stagingleftovers.
class TestStaging : public StagingFolders
{
    Q_OBJECT


private slots:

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

};

QTEST_GUILESS_MAIN(TestStaging)
#include "tst_staging.moc"
