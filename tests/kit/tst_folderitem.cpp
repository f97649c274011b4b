/*
 * Exercises FolderItem on real files, folders and symbolic links inside a temporary folder. The
 * tests prepare their trees with Qt and POSIX calls, act through FolderItem and then look at the
 * disk again, often through a fresh item, so that an answer remembered by the first object cannot
 * hide an error. An operation that fails returns false and leaves an errno value on the item it
 * was called on, which is why the tests keep named, non-const items. Links count as entries of
 * their own, and several tests keep files outside the tree to prove that no walk went through a
 * link. Refusals that file modes cannot produce for root come from a process-wide failure
 * injector, which is cleared after each test.
 */
#include "kit/FolderItem.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>

#include <csignal>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

using kit::FolderItem;

class TestFolderItem : public QObject
{
    Q_OBJECT

private:
    // Work inside HOME (a folder of the test's own), on the same volume as the user's trash.
    QString makeTemp()
    {
        // QTemporaryDir replaces the X's with random characters and removes the folder with its
        // contents when it is destroyed. A second call within one test would therefore delete the
        // first folder.
        m_temp.reset(new QTemporaryDir(QDir::homePath() + QStringLiteral("/folderitem-XXXXXX")));
        return m_temp->path();
    }

    // A failed check in here returns from the helper alone: the failure is recorded, but the
    // calling test goes on.
    static void writeFile(const QString& path, const QByteArray& data)
    {
        QFile file(path);
        QVERIFY2(file.open(QIODevice::WriteOnly), qPrintable(path));
        file.write(data);
    }

    static QByteArray readFile(const QString& path)
    {
        QFile file(path);
        // The marker differs from the contents the tests write, so a missing file cannot pass for
        // an empty one.
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<unreadable>");
    }

    static void makeLink(const QString& target, const QString& link)
    {
        // symlink() stores the target text as given and does not look at it, so relative and
        // missing targets can be made as well.
        QVERIFY2(::symlink(QFile::encodeName(target).constData(), QFile::encodeName(link).constData()) == 0,
                 qPrintable(link));
    }

    // The target text a link holds, as stored; empty for anything but a link.
    static QString linkTarget(const FolderItem& link)
    {
        QByteArray target(0x10000, '\0');
        // readlink() does not follow the link and adds no terminating zero; its result is the
        // length, to which the buffer is cut. It fails with -1 for anything but a link.
        const ssize_t n = ::readlink(QFile::encodeName(link.path()).constData(), target.data(), size_t(target.size()));
        return n < 0 ? QString() : QFile::decodeName(target.left(n));
    }

    // The folder of the running test: made by makeTemp() and deleted in cleanup().
    std::unique_ptr<QTemporaryDir> m_temp;

private slots:
    void cleanup()
    {
        // Qt Test calls cleanup() after each test function and data row, also after a failed
        // check. The injector is static and its lambdas capture locals of the test by reference,
        // so it must not outlive that test.
        FolderItem::setFailureInjector({});
        m_temp.reset();
    }

    // The answers come from the text of the path, so these entries need not exist. One suffix is
    // cut at most ("archive.tar.gz" gives "archive.tar"), a leading dot does not begin a suffix,
    // and trailing slashes and dot segments are resolved first: "/home/a/./b/../c.csv" becomes
    // "/home/a/c.csv".
    void names_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("bare");
        QTest::addColumn<QString>("parent");

        QTest::newRow("file") << "/home/a/report.txt"
                              << "report.txt"
                              << "report"
                              << "/home/a";
        QTest::newRow("two suffixes") << "/srv/archive.tar.gz"
                                      << "archive.tar.gz"
                                      << "archive.tar"
                                      << "/srv";
        QTest::newRow("dot file") << "/home/a/.profile"
                                  << ".profile"
                                  << ".profile"
                                  << "/home/a";
        QTest::newRow("no suffix") << "/home/a/Students"
                                   << "Students"
                                   << "Students"
                                   << "/home/a";
        QTest::newRow("trailing slash") << "/home/a/Students/"
                                        << "Students"
                                        << "Students"
                                        << "/home/a";
        QTest::newRow("dot segments") << "/home/a/./b/../c.csv"
                                      << "c.csv"
                                      << "c"
                                      << "/home/a";
        QTest::newRow("top level") << "/etc"
                                   << "etc"
                                   << "etc"
                                   << "/";
        QTest::newRow("blanks") << "/x/Class 7 b.txt"
                                << "Class 7 b.txt"
                                << "Class 7 b"
                                << "/x";
    }

    void names()
    {
        QFETCH(QString, path);
        QFETCH(QString, name);
        QFETCH(QString, bare);
        QFETCH(QString, parent);
        const FolderItem item(path);
        QCOMPARE(item.name(), name);
        QCOMPARE(item.nameWithoutExtension(), bare);
        QCOMPARE(item.parent().path(), parent);
        QCOMPARE(item.posixPath(), item.path());
        // Going up and down again has to give an equal item, also for paths that were written with
        // a trailing slash or dot segments.
        QCOMPARE(item.parent().child(name), item);
    }

    void rootAndEmpty()
    {
        // An empty path gives an invalid item and does not stand for the current folder. The
        // parent of the root and a child with an empty name are invalid in the same way.
        QVERIFY(!FolderItem(QString()).isValid());
        QVERIFY(!FolderItem(QString()).exists());
        QVERIFY(!FolderItem("/").parent().isValid());
        QCOMPARE(FolderItem("/").name(), QString());
        // The root already ends in a slash, so no second one may be put between it and the child's
        // name.
        QCOMPARE(FolderItem("/").child("etc").path(), QStringLiteral("/etc"));
        QVERIFY(!FolderItem("/etc").child(QString()).isValid());
        // A relative path is made absolute against the current folder.
        QVERIFY(FolderItem("relative/x").path().startsWith(QDir::currentPath() + QLatin1Char('/')));
    }

    // The entry itself is asked, never what a link points to.
    void kindsOfEntries()
    {
        const QString root = makeTemp();
        writeFile(root + "/file", "12345");
        QDir(root).mkdir("folder");
        makeLink(root + "/folder", root + "/linkToFolder");
        makeLink(root + "/missing", root + "/dangling");

        const FolderItem dir(root);
        QVERIFY(dir.child("file").exists());
        QVERIFY(!dir.child("file").isFolder());
        QCOMPARE(dir.child("file").length(), qint64(5));
        QVERIFY(dir.child("folder").isFolder());
        QCOMPARE(dir.child("folder").length(), qint64(0));
        QVERIFY(dir.child("linkToFolder").isSymlink());
        QVERIFY(!dir.child("linkToFolder").isFolder());
        // Both sides are resolved, because the path of the temporary folder may itself lead
        // through links.
        QCOMPARE(dir.child("linkToFolder").resolved(), dir.child("folder").resolved());
        // The link itself is there, so the entry exists although its target does not; resolved()
        // has nothing to lead to and is invalid.
        QVERIFY(dir.child("dangling").exists());
        QVERIFY(dir.child("dangling").isSymlink());
        QCOMPARE(linkTarget(dir.child("dangling")), root + "/missing");
        QVERIFY(!dir.child("dangling").resolved().isValid());
        QVERIFY(!dir.child("missing").exists());
        QVERIFY(!dir.child("missing").modificationDate().isValid());
    }

    // A folder named through a link (an administrator's link to a shared place) is listed through it; its
    // entries are answered as lstat() sees them, and the copy and remove walks below it never enter a link.
    void aFolderNamedThroughALinkIsListedThroughIt()
    {
        const QString root = makeTemp();
        QDir(root).mkpath("shared/Year 9");
        writeFile(root + "/shared/Year 7", "7");
        QDir(root).mkpath("outside");
        writeFile(root + "/outside/precious", "keep me");
        makeLink(root + "/outside", root + "/shared/toOutside");
        makeLink(root + "/shared", root + "/Presets");
        makeLink(root + "/Presets", root + "/linkToLink");

        const FolderItem presets(root + "/Presets");
        QVERIFY(presets.isSymlink());
        // Three entries: "Year 7", "Year 9" and the inner link. The next check reaches the same
        // folder through two links in a row.
        QCOMPARE(presets.count(), 3);
        QCOMPARE(FolderItem(root + "/linkToLink").count(), 3);
        QStringList listed;
        for (const FolderItem& child : presets.children())
            listed << child.path();
        // The children keep the path by which the folder was named, through Presets, and are not
        // rewritten to the shared folder behind it.
        const QStringList expected = {root + "/Presets/Year 7", root + "/Presets/Year 9", root + "/Presets/toOutside"};
        QCOMPARE(listed, expected);
        // item() counts from 1, so item 2 is the list's entry 1.
        QCOMPARE(presets.item(2).path(), expected.at(1));
        QVERIFY(presets.item(2).isFolder());
        QCOMPARE(presets.item(1).length(), qint64(1));
        // The link inside is a link, never a folder, so a walk that descends into folders stays in the tree.
        QVERIFY(presets.item(3).isSymlink());
        QVERIFY(!presets.item(3).isFolder());

        // Copying the shared folder copies the inner link as a link; removing the copy leaves the target whole.
        QDir(root).mkdir("dest");
        // Named by its real path, so the folder and its contents are copied. Further down the same
        // folder is named through its link, and there the link itself is copied.
        FolderItem shared(root + "/shared");
        QVERIFY2(shared.copyTo(FolderItem(root + "/dest")), qPrintable(shared.lastErrorMessage()));
        QVERIFY(FolderItem(root + "/dest/shared/toOutside").isSymlink());
        QCOMPARE(linkTarget(FolderItem(root + "/dest/shared/toOutside")), root + "/outside");
        FolderItem copy(root + "/dest/shared");
        QVERIFY2(copy.removeTree(), qPrintable(copy.lastErrorMessage()));
        // If removeTree() had gone through the copied link, this file would be gone.
        QCOMPARE(readFile(root + "/outside/precious"), QByteArray("keep me"));
        // Copying the link itself copies the link, not the folder it names.
        FolderItem link(root + "/Presets");
        QVERIFY(link.copyTo(FolderItem(root + "/dest/PresetsCopy")));
        QVERIFY(FolderItem(root + "/dest/PresetsCopy").isSymlink());

        // A link to a file, a dangling link and a file list nothing.
        makeLink(root + "/shared/Year 7", root + "/toFile");
        makeLink(root + "/nowhere", root + "/dangling");
        // These three are no folders, not even through a link, so they count as empty.
        QCOMPARE(FolderItem(root + "/toFile").count(), 0);
        QCOMPARE(FolderItem(root + "/dangling").children().size(), 0);
        QCOMPARE(FolderItem(root + "/shared/Year 7").count(), 0);
    }

    void modificationDateInWholeSeconds()
    {
        const QString root = makeTemp();
        writeFile(root + "/f", "x");
        // The first entry is the access time, the second the modification time. Its fraction is
        // close to a full second, so rounding would give 1400000124; the expected 1400000123 shows
        // that the fraction is cut off.
        const timespec times[2] = {{1400000000, 0}, {1400000123, 987654321}};
        QCOMPARE(::utimensat(AT_FDCWD, QFile::encodeName(root + "/f").constData(), times, 0), 0);
        QCOMPARE(FolderItem(root + "/f").modificationDate(), QDateTime::fromSecsSinceEpoch(1400000123));
    }

    void folderOrderIsByteOrder()
    {
        const QString root = makeTemp();
        // Created out of order; hidden entries count, folders and links are entries like any other.
        for (const char* name : {"b", "\xc3\x84rger", "a.txt", "10", "B", ".hidden", "9"})
            writeFile(root + "/" + QString::fromUtf8(name), "x");
        QDir(root).mkdir("Zfolder");
        makeLink("nowhere", root + "/_link");

        // Sorted by the UTF-8 bytes without regard to language or number value: "10" comes before
        // "9" because '1' is below '9', capitals and the underscore come before small letters, and
        // the name starting with byte C3 comes last.
        const QStringList expected = {
            ".hidden", "10", "9", "B", "Zfolder", "_link", "a.txt", "b", QString::fromUtf8("\xc3\x84rger")};
        const FolderItem dir(root);
        QCOMPARE(dir.count(), expected.size());
        QStringList byIndex;
        // Listing by index and listing with children() have to agree, and indexes run from 1 to
        // count(), here 9.
        for (int i = 1; i <= dir.count(); ++i)
            byIndex << dir.item(i).name();
        QCOMPARE(byIndex, expected);
        QStringList listed;
        for (const FolderItem& child : dir.children())
            listed << child.name();
        QCOMPARE(listed, expected);
        // Both neighbours of the valid range, 0 and 10, give an invalid item.
        QVERIFY(!dir.item(0).isValid());
        QVERIFY(!dir.item(int(expected.size()) + 1).isValid());
        QCOMPARE(dir.child("b").count(), 0);
    }

    void createAndRemove()
    {
        const QString root = makeTemp();
        FolderItem folder(root + "/new");
        QVERIFY(folder.createAsFolder());
        QVERIFY(folder.isFolder());
        // Creating a folder that is already there counts as success; a plain file at that name,
        // tested at the end, gives EEXIST.
        QVERIFY(folder.createAsFolder());
        writeFile(root + "/new/inside", "x");
        // remove() does not take contents along: a folder with an entry is refused with ENOTEMPTY
        // and can be removed once that entry is gone.
        QVERIFY(!folder.remove());
        QCOMPARE(folder.lastError(), ENOTEMPTY);
        QVERIFY(!folder.lastErrorMessage().isEmpty());
        QVERIFY(FolderItem(root + "/new/inside").remove());
        QVERIFY(folder.remove());
        // A success sets the error left by the earlier refusal back to 0.
        QCOMPARE(folder.lastError(), 0);
        QVERIFY(!folder.exists());

        // Missing parents are not created on the way, so the call fails with ENOENT.
        FolderItem deep(root + "/no/such/parent");
        QVERIFY(!deep.createAsFolder());
        QCOMPARE(deep.lastError(), ENOENT);
        writeFile(root + "/plain", "x");
        FolderItem plain(root + "/plain");
        QVERIFY(!plain.createAsFolder());
        QCOMPARE(plain.lastError(), EEXIST);
    }

    void createFileNeverReplacesAnEntry_data()
    {
        QTest::addColumn<QString>("existing"); // what stands at the name before the call
        QTest::newRow("nothing") << "";
        QTest::newRow("a file") << "file";
        QTest::newRow("a folder") << "folder";
        QTest::newRow("a link to a file outside") << "link";
        QTest::newRow("a dangling link") << "dangling";
    }

    // createFile() may succeed only where nothing stands at the name. In the other rows it has to
    // fail with EEXIST and leave the entry, and whatever a link points to, as it was.
    void createFileNeverReplacesAnEntry()
    {
        QFETCH(QString, existing);
        const QString root = makeTemp();
        const QString path = root + "/pupil";
        const QString outside = root + "/outside";
        if (existing == "file")
            writeFile(path, "old");
        else if (existing == "folder")
            QDir(root).mkdir("pupil");
        else if (existing == "link") {
            writeFile(outside, "old");
            makeLink(outside, path);
        } else if (existing == "dangling")
            makeLink(outside, path);
        // Hidden entries are listed too, so a helper file left behind under a dot name would show
        // up as a difference.
        const QStringList before = QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);

        FolderItem item(path);
        // The mixed carriage return and line feed have to reach the file unchanged, with no line
        // end conversion.
        const bool made = item.createFile("new\rtext\n");
        QCOMPARE(made, existing.isEmpty());
        QCOMPARE(QDir(root).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
                 made ? QStringList{"pupil"} : before);
        if (made) {
            QCOMPARE(readFile(path), "new\rtext\n");
            QCOMPARE(item.lastError(), 0);
            return;
        }
        QCOMPARE(item.lastError(), EEXIST);
        if (existing == "file")
            QCOMPARE(readFile(path), "old");
        if (existing == "link")
            QCOMPARE(readFile(outside), "old");
        // The outside file may exist only in the row that made it. Had the call followed the
        // dangling link, the file would have been created there.
        QVERIFY(!QFileInfo::exists(outside) || existing == "link");
    }

    void createFileFailures()
    {
        const QString root = makeTemp();
        FolderItem missingParent(root + "/no/file");
        QVERIFY(!missingParent.createFile("x"));
        QCOMPARE(missingParent.lastError(), ENOENT);
        QVERIFY(!FolderItem().createFile("x"));

        // A file that cannot be written whole (here the size limit of the process stops it after 4 bytes): the
        // part written is removed again.
        rlimit saved{};
        QCOMPARE(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // A write beyond the size limit raises SIGXFSZ, which ends the process by default. When it
        // is ignored, the write fails with EFBIG instead, and that is the error expected below.
        const auto oldHandler = ::signal(SIGXFSZ, SIG_IGN);
        rlimit small = saved;
        // Just the soft limit is lowered; the hard limit stays, so an unprivileged process may
        // raise the soft one again.
        small.rlim_cur = 4;
        QCOMPARE(::setrlimit(RLIMIT_FSIZE, &small), 0);
        FolderItem cut(root + "/cut");
        // The result is kept for later, so that the limit and the signal handler are put back
        // before a failed check can leave the function. Until then each file this process writes
        // is held to 4 bytes.
        const bool written = cut.createFile("123456789");
        ::setrlimit(RLIMIT_FSIZE, &saved);
        ::signal(SIGXFSZ, oldHandler);
        QVERIFY(!written);
        QCOMPARE(cut.lastError(), EFBIG);
        QVERIFY(!cut.exists());

        // Returning true refuses the operation, which then fails with EACCES. The injector is
        // asked with the name of the operation and the path, so just this one entry is refused.
        FolderItem::setFailureInjector(
            [&](const QString& op, const QString& path) { return op == "create" && path == root + "/refused"; });
        FolderItem refused(root + "/refused");
        QVERIFY(!refused.createFile("x"));
        QCOMPARE(refused.lastError(), EACCES);
        QVERIFY(!refused.exists());
    }

    void writeableFolders()
    {
        const QString root = makeTemp();
        writeFile(root + "/plain", "x");
        QDir(root).mkdir("folder");
        makeLink(root + "/folder", root + "/link");
        QVERIFY(FolderItem(root + "/folder").isWriteable());
        // A link to a folder is judged by the folder it leads to, while a plain file is not
        // writeable in this sense even though its owner could write to it.
        QVERIFY(FolderItem(root + "/link").isWriteable());
        QVERIFY(!FolderItem(root + "/plain").isWriteable());
        QVERIFY(!FolderItem(root + "/missing").isWriteable());
        QVERIFY(!FolderItem().isWriteable());
        // Root is not held back by mode bits, so the check on a read-only folder makes sense for
        // other users only.
        if (::geteuid() != 0) {
            QVERIFY(QFile::setPermissions(root + "/folder", QFile::ReadOwner | QFile::ExeOwner));
            QVERIFY(!FolderItem(root + "/folder").isWriteable());
        }
    }

    void macCodesRoundTrip()
    {
        const QString root = makeTemp();
        writeFile(root + "/f", "x");
        FolderItem item(root + "/f");
        QCOMPARE(item.macType(), "");
        QCOMPARE(item.macCreator(), "");
        // The codes are read back through fresh items, so they have to come from the entry on disk
        // and not from the object that set them.
        QVERIFY2(item.setMacTypeAndCreator("Ppil", "Tpwr"), qPrintable(item.lastErrorMessage()));
        QCOMPARE(FolderItem(root + "/f").macType(), "Ppil");
        QCOMPARE(FolderItem(root + "/f").macCreator(), "Tpwr");
        // An empty code clears that one and leaves the other alone: the type stays "Ppil" while
        // the creator becomes empty.
        QVERIFY(item.setMacTypeAndCreator("Ppil", ""));
        QCOMPARE(item.macType(), "Ppil");
        QCOMPARE(item.macCreator(), "");
        QVERIFY(!FolderItem(root + "/missing").setMacTypeAndCreator("Ppil", "LDpl"));
        QCOMPARE(FolderItem(root + "/missing").macType(), "");
    }

    // A tree holding links that point out of it: the links go, their targets stay untouched.
    void removeTreeNeverLeavesTheTree()
    {
        const QString root = makeTemp();
        QDir(root).mkpath("outside/keep");
        writeFile(root + "/outside/keep/precious", "keep me");
        writeFile(root + "/outside/file", "keep me too");
        QDir(root).mkpath("tree/sub/deeper");
        writeFile(root + "/tree/top.txt", "x");
        writeFile(root + "/tree/sub/.hidden", "x");
        writeFile(root + "/tree/sub/deeper/f", "x");
        // Points to a folder outside by an absolute path. A walk that took the link for a folder
        // would delete the files behind it.
        makeLink(root + "/outside", root + "/tree/sub/toOutsideFolder");
        makeLink("../../outside/file", root + "/tree/sub/deeper/toOutsideFile");
        makeLink(root + "/nowhere", root + "/tree/dangling");

        FolderItem tree(root + "/tree");
        QVERIFY2(tree.removeTree(), qPrintable(tree.lastErrorMessage()));
        QVERIFY(!tree.exists());
        QCOMPARE(readFile(root + "/outside/keep/precious"), QByteArray("keep me"));
        QCOMPARE(readFile(root + "/outside/file"), QByteArray("keep me too"));
        // The entries "keep" and "file" are both still there.
        QCOMPARE(FolderItem(root + "/outside").count(), 2);
    }

    void removeTreeOfALinkRemovesOnlyTheLink()
    {
        const QString root = makeTemp();
        QDir(root).mkdir("target");
        writeFile(root + "/target/f", "x");
        makeLink(root + "/target", root + "/link");
        FolderItem link(root + "/link");
        // Called on a link, the removal takes away the link and does not descend into its target,
        // whose one file is still counted below.
        QVERIFY(link.removeTree());
        QVERIFY(!link.exists());
        QCOMPARE(FolderItem(root + "/target").count(), 1);
        // removeTree() also works on a plain file, where it removes that single entry.
        QVERIFY(FolderItem(root + "/target/f").removeTree());
        QVERIFY(!FolderItem(root + "/target/f").exists());
    }

    void copyTree()
    {
        const QString root = makeTemp();
        QDir(root).mkpath("src/sub/empty");
        writeFile(root + "/src/a.txt", "alpha");
        writeFile(root + "/src/sub/tool", QByteArray(200000, 'z'));
        // An unusual mode, so a copy that got the default permissions for new files would be
        // noticed.
        QVERIFY(::chmod(QFile::encodeName(root + "/src/sub/tool").constData(), 0751) == 0);
        // A relative target has to be copied as text. Rewriting it to an absolute path would tie
        // the copy to the source tree.
        makeLink("../a.txt", root + "/src/sub/rel");
        makeLink(root + "/nowhere", root + "/src/dangling");
        QDir(root).mkdir("dest");

        FolderItem src(root + "/src");
        // The target is an existing folder, so the copy goes inside it under its own name, as
        // dest/src.
        QVERIFY2(src.copyTo(FolderItem(root + "/dest")), qPrintable(src.lastErrorMessage()));
        const FolderItem copy(root + "/dest/src");
        QCOMPARE(readFile(copy.path() + "/a.txt"), QByteArray("alpha"));
        QCOMPARE(readFile(copy.path() + "/sub/tool"), QByteArray(200000, 'z'));
        struct stat st;
        QCOMPARE(::stat(QFile::encodeName(copy.path() + "/sub/tool").constData(), &st), 0);
        // The mask drops the file type bits from st_mode and leaves the permissions to compare.
        QCOMPARE(int(st.st_mode & 07777), 0751);
        QVERIFY(copy.child("sub").child("empty").isFolder());
        QVERIFY(copy.child("sub").child("rel").isSymlink());
        QCOMPARE(linkTarget(copy.child("sub").child("rel")), QStringLiteral("../a.txt"));
        QCOMPARE(linkTarget(copy.child("dangling")), root + "/nowhere");
        // The source is unchanged: a.txt, sub and the dangling link.
        QCOMPARE(src.count(), 3);

        // A named target that does not exist yet is the new name; an existing one is refused.
        FolderItem file(root + "/src/a.txt");
        QVERIFY(file.copyTo(FolderItem(root + "/b.txt")));
        QCOMPARE(readFile(root + "/b.txt"), QByteArray("alpha"));
        // The target is now an existing file and not a folder, so the copy is refused instead of
        // writing over it.
        QVERIFY(!file.copyTo(FolderItem(root + "/b.txt")));
        QCOMPARE(file.lastError(), EEXIST);

        // A folder copied into its own subfolder would keep meeting its own copy. It is refused
        // with EINVAL before anything is created there, as the last check shows.
        QVERIFY(!src.copyTo(FolderItem(root + "/src/sub")));
        QCOMPARE(src.lastError(), EINVAL);
        QVERIFY(!FolderItem(root + "/src/sub/src").exists());
    }

    void moveTo()
    {
        const QString root = makeTemp();
        QDir(root).mkpath("into");
        writeFile(root + "/f.txt", "data");
        FolderItem file(root + "/f.txt");
        // Moving into an existing folder keeps the name. After a success the item itself follows
        // to the new path, so the same object can be moved again.
        QVERIFY(file.moveTo(FolderItem(root + "/into")));
        QCOMPARE(file.path(), root + "/into/f.txt");
        QCOMPARE(readFile(root + "/into/f.txt"), QByteArray("data"));
        // A target that does not exist yet is taken as the new full name, so this both moves and
        // renames the file.
        QVERIFY(file.moveTo(FolderItem(root + "/renamed.txt")));
        QCOMPARE(file.path(), root + "/renamed.txt");
        QVERIFY(!FolderItem(root + "/into/f.txt").exists());

        writeFile(root + "/other", "x");
        // A refused move leaves both files alone, and the item still names its old place.
        QVERIFY(!file.moveTo(FolderItem(root + "/other")));
        QCOMPARE(file.lastError(), EEXIST);
        QCOMPARE(readFile(root + "/other"), QByteArray("x"));
        QCOMPARE(file.path(), root + "/renamed.txt");

        FolderItem gone(root + "/gone");
        QVERIFY(!gone.moveTo(FolderItem(root + "/into")));
        QCOMPARE(gone.lastError(), ENOENT);
    }

    void moveToTrash()
    {
        const QString root = makeTemp();
        // A name of this run's own, so that the item keeps it in the trash and nothing else there is touched.
        const QString name = QFileInfo(root).fileName() + ".log";
        // The trash of the desktop standard: the item itself lies in "files", and a record with
        // the suffix .trashinfo lies in "info".
        const QString trash = QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation) + "/Trash";
        writeFile(root + "/" + name, "x");
        FolderItem file(root + "/" + name);
        QVERIFY2(file.moveToTrash(), qPrintable(file.lastErrorMessage()));
        QVERIFY(!file.exists());
        QCOMPARE(readFile(trash + "/files/" + name), QByteArray("x"));
        // The trash lies outside the temporary folder, so cleanup() does not reach it; the test
        // removes the record and the item itself.
        QVERIFY(QFile::remove(trash + "/info/" + name + ".trashinfo"));
        QVERIFY(QFile::remove(trash + "/files/" + name));
        FolderItem missing(root + "/never");
        QVERIFY(!missing.moveToTrash());
        QCOMPARE(missing.lastError(), ENOENT);
    }

    void labelsRoundTrip()
    {
        const QString root = makeTemp();
        writeFile(root + "/f", "x");
        QDir(root).mkdir("d");
        // Labels have to work on files and on folders alike.
        for (const QString& path : {root + "/f", root + "/d"}) {
            FolderItem item(path);
            QCOMPARE(item.finderLabel(), 0);
            // Counting down from 7 makes each step replace a label already set, and the last step,
            // 0, takes the label off.
            for (int label = 7; label >= 0; --label) {
                QVERIFY2(item.setFinderLabel(label), qPrintable(item.lastErrorMessage()));
                QCOMPARE(FolderItem(path).finderLabel(), label);
            }
            // Taking the label off an entry that has none has to succeed as well.
            QVERIFY(item.setFinderLabel(0));
            QVERIFY(item.setFinderLabel(3));
            // Valid labels are 0 to 7. The values on either side are refused with EINVAL, and the
            // label 3 set before them stays.
            QVERIFY(!item.setFinderLabel(8));
            QCOMPARE(item.lastError(), EINVAL);
            QVERIFY(!item.setFinderLabel(-1));
            QCOMPARE(item.finderLabel(), 3);
        }
        // An entry that does not exist reads as having no label.
        QCOMPARE(FolderItem(root + "/missing").finderLabel(), 0);
    }

    // Each row names an operation and the one path at which it is refused. For "remove" and "copy"
    // that path lies two levels down, so the refusal has to travel up to the item on which the
    // call was made.
    void injectedFailures_data()
    {
        QTest::addColumn<QString>("op");
        QTest::addColumn<QString>("refusedEntry");
        QTest::newRow("create") << "create"
                                << "new";
        QTest::newRow("remove") << "remove"
                                << "tree/sub/f2";
        QTest::newRow("move") << "move"
                              << "tree";
        QTest::newRow("copy") << "copy"
                              << "tree/sub/f2";
        QTest::newRow("trash") << "trash"
                               << "tree";
        QTest::newRow("label") << "label"
                               << "tree/f1";
        QTest::newRow("codes") << "codes"
                               << "tree/f1";
    }

    // CI runs as root, which no mode bit stops: refusals come from the injector.
    void injectedFailures()
    {
        QFETCH(QString, op);
        QFETCH(QString, refusedEntry);
        const QString root = makeTemp();
        QDir(root).mkpath("tree/sub");
        writeFile(root + "/tree/f1", "1");
        writeFile(root + "/tree/sub/f2", "2");
        const QString refused = root + "/" + refusedEntry;
        QStringList asked;
        // Notes the operations it is asked about and refuses the single pair given by the row; the
        // other steps of the same call go ahead normally.
        FolderItem::setFailureInjector([&](const QString& o, const QString& path) {
            asked << o;
            return o == op && path == refused;
        });

        FolderItem tree(root + "/tree");
        FolderItem item(refused);
        // Starts as true, so an operation name that matches no branch below fails the check
        // instead of passing unnoticed.
        bool ok = true;
        if (op == "create")
            ok = item.createAsFolder();
        else if (op == "remove")
            ok = tree.removeTree();
        else if (op == "move")
            ok = tree.moveTo(FolderItem(root + "/moved"));
        else if (op == "copy")
            ok = tree.copyTo(FolderItem(root + "/copied"));
        else if (op == "trash")
            ok = tree.moveToTrash();
        else if (op == "label")
            ok = item.setFinderLabel(2);
        else if (op == "codes")
            ok = item.setMacTypeAndCreator("Ppil", "LDpl");
        QVERIFY(!ok);
        // Shows that the injector was really asked about this operation, so the failure does not
        // come from some other cause.
        QVERIFY(asked.contains(op));
        // The error is kept on the item whose method was called: the tree for the operations on
        // the whole tree, the entry itself for the other three.
        const FolderItem& failed = (op == "create" || op == "label" || op == "codes") ? item : tree;
        QCOMPARE(failed.lastError(), EACCES);
        QVERIFY(!failed.lastErrorMessage().isEmpty());

        // What was refused is still there; a tree removal removed what it could around it.
        QVERIFY(FolderItem(refused).exists() == (op != "create"));
        // Removing a tree does not stop at the refused sub/f2: its sibling branch f1 is gone all
        // the same. In the other rows f1 is still there.
        QCOMPARE(FolderItem(root + "/tree/f1").exists(), op != "remove");
        QCOMPARE(FolderItem(root + "/tree/f1").finderLabel(), 0);
        QCOMPARE(FolderItem(root + "/tree/f1").macCreator(), "");
        // The caller asked for the whole tree, so the message has to name the entry inside it that
        // was refused.
        if (op == "remove")
            QVERIFY(failed.lastErrorMessage().contains(refused));

        // Dropped before the last removal, which the "remove" row would otherwise refuse again.
        // That it then succeeds shows that the refusal left the tree in a usable state.
        FolderItem::setFailureInjector({});
        QVERIFY(FolderItem(root + "/tree").removeTree());
    }
};

// File operations need no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestFolderItem)
#include "tst_folderitem.moc"
