#include "MoverTestSupport.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/ThreadM.h"

#include <QTemporaryDir>
#include <QTest>

#include <QProcess>

#include <fcntl.h>
#include <sys/socket.h>
#include <sys/xattr.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

// Entries that are not plain files, and a verification that tells the truth: a sparse file keeps its holes, a
// named pipe is made anew, a socket is left out with a line of its own; a folder that cannot be listed, or a
// transfer that failed, is never reported verified.
class TestMoverSpecial : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HomePair h;

    static constexpr qint64 kSparseSize = qint64(64) << 20;

    // A 64 MiB file holding 4 KiB of data at its start and in its middle; false where the file system keeps no holes.
    static bool makeSparse(const QByteArray& path)
    {
        const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL, 0640);
        if (fd < 0 || ::ftruncate(fd, kSparseSize) != 0)
            return false;
        const QByteArray block(4096, 'x');
        ::pwrite(fd, block.constData(), size_t(block.size()), 0);
        ::pwrite(fd, block.constData(), size_t(block.size()), kSparseSize / 2);
        ::close(fd);
        struct stat st;
        return ::stat(path.constData(), &st) == 0 && qint64(st.st_blocks) * 512 < (qint64(1) << 20);
    }

    static qint64 allocated(const QByteArray& path)
    {
        struct stat st;
        return ::lstat(path.constData(), &st) == 0 ? qint64(st.st_blocks) * 512 : -1;
    }

    static bool makeSocket(const QByteArray& path)
    {
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        if (size_t(path.size()) >= sizeof address.sun_path)
            return false;
        std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
        const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const bool bound = fd >= 0 && ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        if (fd >= 0)
            ::close(fd);
        return bound;
    }

    // Every extended attribute of the user's namespace of each entry below root, as "path name=value", sorted.
    static QStringList userAttributes(const QString& root)
    {
        QStringList found;
        const auto picture = pictureOf(root);
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            const QByteArray path = bytesOf(root) + '/' + it.key();
            char names[4096];
            const ssize_t n = ::llistxattr(path.constData(), names, sizeof names);
            for (ssize_t at = 0; at < n; at += ssize_t(std::strlen(names + at)) + 1) {
                if (std::strncmp(names + at, "user.", 5) != 0)
                    continue;
                char value[256];
                const ssize_t got = ::lgetxattr(path.constData(), names + at, value, sizeof value);
                found << QString::fromUtf8(it.key() + ' ' + (names + at) + '=' +
                                           QByteArray(value, int(qMax<ssize_t>(got, 0))));
            }
        }
        found.sort();
        return found;
    }

    // An access control list as the system keeps it in its extended attribute: the owner's, group's and others' bits
    // of mode, a named user's entry with perm, and the mask.
    static QByteArray aclOf(mode_t mode, uid_t user, quint16 perm)
    {
        QByteArray value;
        const auto put = [&value](quint16 tag, quint16 bits, quint32 id) {
            value.append(reinterpret_cast<const char*>(&tag), 2);
            value.append(reinterpret_cast<const char*>(&bits), 2);
            value.append(reinterpret_cast<const char*>(&id), 4);
        };
        const quint32 version = 2, none = quint32(-1);
        value.append(reinterpret_cast<const char*>(&version), 4);
        put(0x01, quint16((mode >> 6) & 7), none); // the owner
        put(0x02, perm, quint32(user));           // the named user
        put(0x04, quint16((mode >> 3) & 7), none); // the owning group
        put(0x10, 7, none);                        // the mask
        put(0x20, quint16(mode & 7), none);        // others
        return value;
    }

    // The access control lists and the mode of each entry below root, as "path access=<hex> default=<hex> mode".
    static QStringList accessRules(const QString& root)
    {
        QStringList found;
        const auto picture = pictureOf(root);
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            const QByteArray path = bytesOf(root) + '/' + it.key();
            QString line = QString::fromUtf8(it.key());
            for (const char* name : {"system.posix_acl_access", "system.posix_acl_default"}) {
                char value[512];
                const ssize_t got = ::lgetxattr(path.constData(), name, value, sizeof value);
                line += QStringLiteral(" %1=%2").arg(QString::fromLatin1(name + 17),
                                                     got < 0 ? QStringLiteral("none")
                                                             : QString::fromLatin1(QByteArray(value, int(got)).toHex()));
            }
            struct stat st;
            ::lstat(path.constData(), &st);
            found << line + QStringLiteral(" %1").arg(st.st_mode & 07777, 4, 8, QLatin1Char('0'));
        }
        found.sort();
        return found;
    }

    static QList<QVariantList> modes()
    {
        // copy or move, Add or Replace, across devices
        return {{false, false, false}, {false, true, false}, {true, false, true}, {true, true, true}};
    }

private slots:
    void cleanupTestCase() { removeAll(m_dir.path()); }
    void init()
    {
        freshMover();
        MoverModule::FolderExcArray = {QString()};
    }

    // A pupil's file and folder carry a type and creator, the program's own label and a user attribute of their own:
    // the copy keeps all of them, as cp -a keeps them on a twin tree, whether it copies, replaces or moves to
    // another device.
    void extendedAttributesArriveAsCpKeepsThem_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("across");
        QTest::newRow("copy, add") << false << false << false;
        QTest::newRow("copy, replace") << false << true << false;
        QTest::newRow("move to another device, add") << true << false << true;
    }
    void extendedAttributesArriveAsCpKeepsThem()
    {
        QFETCH(bool, move);
        QFETCH(bool, replace);
        QFETCH(bool, across);
        h.fresh(m_dir.path(), {"f Documents/report.txt text", "f Documents/Work/inner.txt inner"},
                {"f Documents/report.txt old"});
        for (const QString entry : {"report.txt", "Work", "Work/inner.txt"}) {
            const QByteArray path = bytesOf(h.src + "/Documents/" + entry);
            for (const char* name :
                 {"user.kavrelund.type", "user.kavrelund.creator", "user.kavrelund.label", "user.mine"}) {
                const QByteArray value = QByteArray(name).mid(5) + " of " + entry.toUtf8();
                if (::lsetxattr(path.constData(), name, value.constData(), size_t(value.size()), 0) != 0)
                    QSKIP("the temporary folder's file system keeps no extended attributes");
            }
        }
        const QString twin = m_dir.path() + "/byCp";
        removeAll(twin);
        QDir().mkpath(twin);
        for (const QString entry : {"report.txt", "Work"}) {
            QProcess cp;
            cp.start("cp", {"-a", h.src + "/Documents/" + entry, twin + "/"});
            QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
        }
        const QStringList byCp = userAttributes(twin);
        QCOMPARE(byCp.size(), 12);
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), move, replace, true, across);
        const QString block = h.transfer(t);
        QVERIFY2(block.contains("Successful!") || !replace, qPrintable(shown(block)));
        QStringList copied = userAttributes(h.dst + "/Documents");
        if (!replace) // the destination's own report.txt stays in Add: only the copied folder is compared
            copied.removeIf([](const QString& line) { return line.startsWith("report.txt "); });
        QStringList expected = byCp;
        if (!replace)
            expected.removeIf([](const QString& line) { return line.startsWith("report.txt "); });
        QCOMPARE(copied, expected);
    }

    // The destination Documents gives whatever is made in it a user's access by its default access control list; the
    // pupil's private file has no list, his folder only a default one, another file a list of its own. What arrives
    // carries the source's lists exactly, none where the source has none, and the mode the source has, as cp -a gives
    // them on a twin tree under a folder with the same default list: the other user cannot read the private file.
    void accessRulesArriveAsCpGivesThem_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("across");
        QTest::newRow("copy, add") << false << false << false;
        QTest::newRow("copy, replace") << false << true << false;
        QTest::newRow("move to another device, add") << true << false << true;
        QTest::newRow("move to another device, replace") << true << true << true;
    }
    void accessRulesArriveAsCpGivesThem()
    {
        QFETCH(bool, move);
        QFETCH(bool, replace);
        QFETCH(bool, across);
        h.fresh(m_dir.path(),
                {"f Documents/plain private", "f Documents/withacl/inner.txt inner", "f Documents/shared.txt shared"},
                {replace ? "f Documents/plain old" : "d Documents"});
        const QString twin = m_dir.path() + "/byCp";
        removeAll(twin);
        QDir().mkpath(twin);
        const QByteArray inherited = aclOf(0755, 4000002, 7);
        for (const QString& folder : {h.dst + "/Documents", twin}) {
            if (::setxattr(bytesOf(folder).constData(), "system.posix_acl_default", inherited.constData(),
                           size_t(inherited.size()), 0) != 0)
                QSKIP("the temporary folder's file system keeps no access control lists");
        }
        const QString docs = h.src + "/Documents/";
        QCOMPARE(::chmod(bytesOf(docs + "plain").constData(), 0640), 0);
        const QByteArray folderDefault = aclOf(0750, 4000003, 5);
        QCOMPARE(::setxattr(bytesOf(docs + "withacl").constData(), "system.posix_acl_default",
                            folderDefault.constData(), size_t(folderDefault.size()), 0),
                 0);
        const QByteArray own = aclOf(0640, 4000004, 6);
        QCOMPARE(::setxattr(bytesOf(docs + "shared.txt").constData(), "system.posix_acl_access", own.constData(),
                            size_t(own.size()), 0),
                 0);
        for (const QString entry : {"plain", "withacl", "shared.txt"}) {
            QProcess cp;
            cp.start("cp", {"-a", docs + entry, twin + "/"});
            QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
        }
        const QStringList byCp = accessRules(twin);
        QVERIFY2(byCp.filter(QStringLiteral("plain access=none default=none 0640")).size() == 1,
                 qPrintable(byCp.join('\n')));
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), move, replace, true, across);
        const QString block = h.transfer(t);
        QVERIFY2(block.contains("Successful!"), qPrintable(shown(block)));
        QCOMPARE(accessRules(h.dst + "/Documents"), byCp);
    }

    // A link copied takes the source link's owner and group and its times, as cp -a gives them, and never gives them
    // to what the link names.
    void linkTakesItsOwnerAndTimes()
    {
        for (const QVariantList& m : modes()) {
            const bool move = m[0].toBool(), replace = m[1].toBool(), across = m[2].toBool();
            h.fresh(m_dir.path(), {"f Documents/a.txt", "l Documents/toA a.txt", "l Documents/Sub/up ../a.txt"},
                    {replace ? "f Documents/toA old" : "d Documents"});
            const QString twin = m_dir.path() + "/byCp";
            removeAll(twin);
            QDir().mkpath(twin);
            const struct timespec times[2] = {{1000000000, 123}, {1100000000, 456}};
            for (const char* link : {"toA", "Sub/up"}) {
                const QByteArray at = bytesOf(h.src + "/Documents/" + QLatin1String(link));
                QCOMPARE(::lchown(at.constData(), 4000001, 4000005), 0);
                QCOMPARE(::utimensat(AT_FDCWD, at.constData(), times, AT_SYMLINK_NOFOLLOW), 0);
            }
            for (const QString entry : {"toA", "Sub"}) {
                QProcess cp;
                cp.start("cp", {"-a", h.src + "/Documents/" + entry, twin + "/"});
                QVERIFY(cp.waitForFinished() && cp.exitCode() == 0);
            }
            FaultyFileSystem fs;
            ThreadM t;
            setUpWorker(t, fs, m_dir.path(), move, replace, true, across);
            const QString block = h.transfer(t);
            QVERIFY2(block.contains("Successful!"), qPrintable(shown(block)));
            for (const char* link : {"toA", "Sub/up"}) {
                struct stat ours, theirs;
                QCOMPARE(::lstat(bytesOf(h.dst + "/Documents/" + QLatin1String(link)).constData(), &ours), 0);
                QCOMPARE(::lstat(bytesOf(twin + "/" + QLatin1String(link)).constData(), &theirs), 0);
                QVERIFY(S_ISLNK(ours.st_mode));
                QCOMPARE(ours.st_uid, theirs.st_uid);
                QCOMPARE(ours.st_gid, theirs.st_gid);
                QCOMPARE(ours.st_uid, uid_t(4000001));
                QCOMPARE(ours.st_mtim.tv_sec, theirs.st_mtim.tv_sec);
                QCOMPARE(ours.st_mtim.tv_nsec, theirs.st_mtim.tv_nsec);
                QCOMPARE(ours.st_mtim.tv_nsec, long(456));
            }
            // What the links name kept its own owner.
            QCOMPARE(QFileInfo(h.dst + "/Documents/a.txt").ownerId(), uint(::geteuid()));
        }
    }

    void sparseFileStaysSparse_data()
    {
        QTest::addColumn<bool>("move");
        QTest::addColumn<bool>("replace");
        QTest::addColumn<bool>("across");
        QTest::newRow("copy, add") << false << false << false;
        QTest::newRow("copy, replace") << false << true << false;
        QTest::newRow("move to another device, add") << true << false << true;
        QTest::newRow("move to another device, replace") << true << true << true;
    }
    void sparseFileStaysSparse()
    {
        QFETCH(bool, move);
        QFETCH(bool, replace);
        QFETCH(bool, across);
        h.fresh(m_dir.path(), {"d Documents"}, {replace ? "f Documents/disk.img old" : "d Documents"});
        const QByteArray source = bytesOf(h.src + "/Documents/disk.img");
        if (!makeSparse(source))
            QSKIP("the temporary folder's file system keeps no holes");
        const QByteArray sum = pictureOf(bytesOf(h.src + "/Documents")).value("disk.img");
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), move, replace, true, across);
        QVERIFY2(h.transfer(t).contains("Successful!"), qPrintable(shown(MoverModule::Details)));
        const QByteArray copy = bytesOf(h.dst + "/Documents/disk.img");
        QCOMPARE(pictureOf(bytesOf(h.dst + "/Documents")).value("disk.img"), sum);
        QCOMPARE(QFileInfo(QFile::decodeName(copy)).size(), kSparseSize);
        QVERIFY2(allocated(copy) < (qint64(1) << 20), qPrintable(QString::number(allocated(copy))));
    }

    void sparseFileIntoAnEmptyFolder()
    {
        h.fresh(m_dir.path(), {"d Documents"}, {});
        if (!makeSparse(bytesOf(h.src + "/Documents/disk.img")))
            QSKIP("the temporary folder's file system keeps no holes");
        // A file that ends in a hole keeps its length.
        const int fd = ::open(bytesOf(h.src + "/Documents/disk.img").constData(), O_WRONLY);
        QCOMPARE(::ftruncate(fd, kSparseSize + 12345), 0);
        ::close(fd);
        ThreadM t;
        t.sfolder = t.dfolder = "Documents";
        t.VerifyCheckBox = true;
        QVERIFY2(h.transfer(t).contains("Copying... Verifying... Successful!"),
                 qPrintable(shown(MoverModule::Details)));
        const QByteArray copy = bytesOf(h.dst + "/Documents/disk.img");
        QCOMPARE(QFileInfo(QFile::decodeName(copy)).size(), kSparseSize + 12345);
        QVERIFY(allocated(copy) < (qint64(1) << 20));
        QCOMPARE(pictureOf(h.dst + "/Documents"), pictureOf(h.src + "/Documents"));
    }

    void namedPipeIsMade()
    {
        for (const QVariantList& m : modes()) {
            const bool move = m[0].toBool(), replace = m[1].toBool(), across = m[2].toBool();
            h.fresh(m_dir.path(), {"f Documents/a.txt"}, {"d Documents"});
            QCOMPARE(::mkfifo(bytesOf(h.src + "/Documents/pipe").constData(), 0600), 0);
            QCOMPARE(::chmod(bytesOf(h.src + "/Documents/pipe").constData(), 0620), 0);
            FaultyFileSystem fs;
            ThreadM t;
            setUpWorker(t, fs, m_dir.path(), move, replace, true, across);
            const QString block = h.transfer(t);
            QVERIFY2(block.contains("Verifying... Successful!") && !block.contains("could not be"),
                     qPrintable(shown(block)));
            struct stat st;
            QCOMPARE(::lstat(bytesOf(h.dst + "/Documents/pipe").constData(), &st), 0);
            QVERIFY(S_ISFIFO(st.st_mode));
            QCOMPARE(int(st.st_mode & 07777), 0620);
            QCOMPARE(QFile::exists(h.src + "/Documents/pipe"), !move);
        }
    }

    void socketIsLeftOutWithALine()
    {
        h.fresh(m_dir.path(), {"f Documents/a.txt"}, {"d Documents"});
        const QByteArray socket = bytesOf(h.src + "/Documents/s");
        if (!makeSocket(socket))
            QSKIP("the temporary folder's path is too long for a socket");
        for (const bool replace : {false, true}) {
            ThreadM t;
            t.sfolder = t.dfolder = "Documents";
            t.ReplacePopup = replace ? 1 : 0;
            const QString block = h.transfer(t);
            QVERIFY2(block.contains("\rLeft out: " + h.src + "/Documents/s is a socket") &&
                         !block.contains("could not be"),
                     qPrintable(shown(block)));
            QVERIFY(QFile::exists(h.dst + "/Documents/a.txt"));
            QVERIFY(!QFileInfo::exists(h.dst + "/Documents/s"));
            QCOMPARE(t.reptransfer.size(), 1);
        }
        // A move to another device cannot take it: the entry holding it stays whole, and the report says why.
        h.fresh(m_dir.path(), {"f Documents/Sub/a.txt"}, {"d Documents"});
        QVERIFY(makeSocket(bytesOf(h.src + "/Documents/Sub/s")));
        FaultyFileSystem fs;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), true, false, false, true);
        const QString block = h.transfer(t);
        QVERIFY2(block.contains("is a socket, which cannot be moved to another device"), qPrintable(shown(block)));
        QVERIFY(QFile::exists(h.src + "/Documents/Sub/a.txt"));
        QVERIFY(!QFileInfo::exists(h.dst + "/Documents/Sub"));
    }

    // A folder that cannot be listed leaves a count that means nothing: the verification fails and names it.
    void unreadableFolderFailsTheVerification()
    {
        h.fresh(m_dir.path(), {"f Documents/locked/a.txt", "f Documents/locked/b.txt"}, {"d Documents"});
        FaultyFileSystem fs;
        fs.rules.append({"list", "/src/pupil01/Documents/locked", EACCES});
        const QString r = Module1::VerifyFolders(bytesOf(h.src + "/Documents"), bytesOf(h.dst + "/Documents"), fs);
        QCOMPARE(r, "Failed: " + h.src + "/Documents/locked could not be read (Permission denied)");
        // The move's check: the files stay behind a folder the run cannot list.
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), true, false, true, true);
        const QString block = h.transfer(t);
        QVERIFY2(!block.contains("Successful!"), qPrintable(shown(block)));
        QVERIFY2(block.contains("Verifying... Failed: " + h.src + "/Documents/locked could not be read"),
                 qPrintable(shown(block)));
        QCOMPARE(t.repverify.value(1), "Documents to " + h.dst + "/Documents");
    }

    // Replace onto a full disk keeps the old item: the counts match, but the pair is not verified.
    void failedTransferIsNeverVerified()
    {
        h.fresh(m_dir.path(), {"f Documents/a.txt"}, {"f Documents/a.txt old"});
        FaultyFileSystem fs;
        fs.spaceLeft = 100;
        ThreadM t;
        setUpWorker(t, fs, m_dir.path(), false, true, true, false);
        const QString block = h.transfer(t);
        QVERIFY2(block.contains("Copying... Failed: 1 item could not be copied (No space left on device). "
                                "Verifying... Failed: not every item was transferred\r"),
                 qPrintable(shown(block)));
        QCOMPARE(contentsOf(bytesOf(h.dst + "/Documents/a.txt")), QByteArray("old"));
        QCOMPARE(t.repverify.value(1), "Documents to " + h.dst + "/Documents");
        QCOMPARE(t.reptransfer.value(1), h.dst + "/Documents (No space left on device)");
        QCOMPARE(t.repwriteable.size(), 1);
        QCOMPARE(movertool::tail(t.repwriteable.mid(1), t.reptransfer.mid(1), t.repverify.mid(1), {}, {}),
                 "\rTransfer Failures: Items could not be moved or copied into:\r" + h.dst +
                     "/Documents (No space left on device)\r"
                     "\rVerification Failures: Source and destination file counts do not match:\rDocuments to " +
                     h.dst + "/Documents\r");
    }
};

QTEST_GUILESS_MAIN(TestMoverSpecial)
#include "tst_moverspecial.moc"
