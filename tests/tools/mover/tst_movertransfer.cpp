/*
 * Builds small real folder trees in a temporary directory, runs one pair of homes through a
 * ThreadM, and compares three results: the report block that comes back, the lists of failures
 * kept in the worker, and pictures of the trees taken before and after. Tests that transfer a pair
 * first call freshHomes, since they share one temporary directory, and then set the worker's
 * public fields before the transfer reads them. Path splitting, file counting, CopyAnything and
 * number texts are checked by direct calls without a pair.
 */
#include "MoverTestSupport.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/ThreadM.h"
#include "tools/mover/TreeCopy.h"

#include "support/AsAccount.h"

#include <QTemporaryDir>
#include <QTest>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

// One pair of home folders: moving and copying their subfolders with Add and Replace, verification, the pair's
// report block, the subfolder texts, exclusions and the file count.
class TestMoverTransfer : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HomePair h;

    void freshHomes(const QStringList& source, const QStringList& dest) { h.fresh(m_dir.path(), source, dest); }

    // Lists paths that carry the marker of working items; a finished transfer must leave none
    // behind.
    static QStringList leftovers(const QMap<QByteArray, QByteArray>& picture)
    {
        QStringList found;
        for (auto it = picture.begin(); it != picture.end(); ++it) {
            // The whole relative path is searched, so a file inside a marked folder is listed too.
            if (it.key().contains(".kavrelund-"))
                found.append(QString::fromUtf8(it.key()));
        }
        return found;
    }

private slots:
    void init()
    {
        freshMover();
        // A single empty entry excludes nothing, so tests that say nothing about exclusions
        // transfer everything.
        MoverModule::FolderExcArray = {QString()};
    }

    void modes_data();
    void modes();
    void pathAdditions_data();
    void pathAdditions();
    void leadingSlashNamesTheHomesOwnFolder();
    void missingDestinationIsMadeEvenWithoutSource();
    void madeDestinationBelongsToTheFolderItIsMadeIn_data();
    void madeDestinationBelongsToTheFolderItIsMadeIn();
    void exclusionsAreTopLevelAndIgnoreCase();
    void notWriteableDestinationChangesNothing();
    void fileCounts_data();
    void fileCounts();
    void copyVerificationNamesBothCounts();
    void copyAnything_data();
    void copyAnything();
    void countTexts_data();
    void countTexts();
};

// The same source and destination homes in every mode: what each holds afterwards, and the pair's line.
void TestMoverTransfer::modes_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("replace");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("across");
    QTest::addColumn<QStringList>("destHolds"); // relative path = origin: s (source), d (destination before)
    QTest::addColumn<QStringList>("sourceKeeps");
    QTest::addColumn<QString>("line");

    const QStringList all{"a.txt", ".hidden", "Projects", "Projects/p1.txt", "Projects/sub", "Projects/sub/p2.txt",
                          "link"};
    // Copy with Add merges into a folder that is already there: Projects keeps its old.txt and
    // gains p1.txt and sub, while the existing a.txt is left alone.
    const QStringList copyAdd{"a.txt=d",
                              ".hidden=s",
                              "Projects=d",
                              "Projects/old.txt=d",
                              "Projects/p1.txt=s",
                              "Projects/sub=s",
                              "Projects/sub/p2.txt=s",
                              "link=s",
                              "keep.txt=d"};
    // Replace swaps Projects as a whole, so old.txt disappears; keep.txt stays because the source
    // has nothing of that name.
    const QStringList replaced{
        "a.txt=s", ".hidden=s", "Projects=s", "Projects/p1.txt=s", "Projects/sub=s", "Projects/sub/p2.txt=s",
        "link=s",  "keep.txt=d"};
    // Unlike a copy, a move with Add does not merge folders. Projects exists at the destination,
    // so it stays there untouched and p1.txt does not arrive.
    const QStringList moveAdd{"a.txt=d", ".hidden=s", "Projects=d", "Projects/old.txt=d", "link=s", "keep.txt=d"};
    // The two items whose names were taken, a.txt and Projects with all its contents, remain in
    // the source.
    const QStringList moveAddKeeps{"a.txt", "Projects", "Projects/p1.txt", "Projects/sub", "Projects/sub/p2.txt"};
    // Neither the expected trees nor the expected text depends on the device, so a move between
    // devices must end exactly like one within a device. The loops give 16 rows, four modes in
    // four settings.
    for (const bool across : {false, true}) {
        for (const bool verify : {false, true}) {
            const char* dev = across ? "two devices" : "one device";
            const char* ver = verify ? "verified" : "unverified";
            // The 6 are a.txt, link, keep.txt, old.txt, p1.txt and p2.txt; the 4 are the source's
            // a.txt, link, p1.txt and p2.txt. The file .hidden is in neither count.
            QTest::addRow("copy add, %s, %s", ver, dev)
                << false << false << verify << across << copyAdd << all
                << QString("Copying... ") +
                       (verify ? "Verifying... Failed: destination (6) and source (4) are different file counts" : "");
            // One less than with Add at the destination, because old.txt went with the replaced
            // Projects folder.
            QTest::addRow("copy replace, %s, %s", ver, dev)
                << false << true << verify << across << replaced << all
                << QString("Copying... ") +
                       (verify ? "Verifying... Failed: destination (5) and source (4) are different file counts" : "");
            // The 2 items are a.txt and Projects: a folder that could not be moved counts once,
            // whatever it holds. The verification text of a move carries no numbers.
            QTest::addRow("move add, %s, %s", ver, dev)
                << true << false << verify << across << moveAdd << moveAddKeeps
                << QString("Moving... Failed: 2 items could not be moved (File exists). ") +
                       (verify ? "Verifying... Failed: destination and source are different file counts" : "");
            // The destination ends with 5 counted files because of keep.txt, yet the move passes,
            // with nothing left in the source.
            QTest::addRow("move replace, %s, %s", ver, dev)
                << true << true << verify << across << replaced << QStringList()
                << QString("Moving... ") + (verify ? "Verifying... Successful!" : "");
        }
    }
}

void TestMoverTransfer::modes()
{
    QFETCH(bool, move);
    QFETCH(bool, replace);
    QFETCH(bool, verify);
    QFETCH(bool, across);
    QFETCH(QStringList, destHolds);
    QFETCH(QStringList, sourceKeeps);
    QFETCH(QString, line);

    // The two a.txt files differ in content, so the pictures can tell whether the source's or the
    // destination's survived.
    freshHomes({"f Documents/a.txt new a", "f Documents/.hidden", "f Documents/Projects/p1.txt",
                "f Documents/Projects/sub/p2.txt", "l Documents/link a.txt"},
               {"f Documents/a.txt old a", "f Documents/keep.txt", "f Documents/Projects/old.txt"});
    // Both pictures must be taken before the transfer, since a move empties the source and Replace
    // overwrites the destination.
    const auto sourceBefore = pictureOf(h.src + "/Documents");
    const auto destBefore = pictureOf(h.dst + "/Documents");

    // Declared before the worker that uses it, so it is destroyed after it.
    FaultyFileSystem fs;
    ThreadM t;
    setUpWorker(t, fs, m_dir.path(), move, replace, verify, across);
    const QString block = h.transfer(t);

    const QString srcPath = h.src + "/Documents";
    const QString dstPath = h.dst + "/Documents";
    QCOMPARE(shown(block),
             shown("Matched contents of\r" + srcPath + "\rto \r" + dstPath + "\r" + line + "\r--------------------\r"));

    QMap<QByteArray, QByteArray> expected;
    for (const QString& entry : destHolds) {
        // An entry such as "a.txt=s" splits into the path "a.txt" and the origin s, and the
        // expected state of that path is then taken from the source's earlier picture.
        const QByteArray rel = entry.section('=', 0, 0).toUtf8();
        expected[rel] = (entry.endsWith("=s") ? sourceBefore : destBefore).value(rel);
    }
    // Comparing whole maps catches an item too many as well as one that is missing or changed.
    QCOMPARE(pictureOf(dstPath), expected);
    QMap<QByteArray, QByteArray> kept;
    for (const QString& rel : sourceKeeps)
        kept[rel.toUtf8()] = sourceBefore.value(rel.toUtf8());
    QCOMPARE(pictureOf(srcPath), kept);
    // The search covers the entire temporary directory, so working items left beside the homes
    // would be found too.
    QCOMPARE(leftovers(pictureOf(m_dir.path())), QStringList());
    // These lists start with an empty entry, so a size above 1 means that something was recorded.
    QCOMPARE(t.repverify.size() > 1, block.contains("Failed: destination"));
    // A transfer that failed for another reason than a destination that cannot be written is listed with its
    // reason, never as a write failure.
    QCOMPARE(t.reptransfer.size() > 1, block.contains("could not be"));
    // Only the empty first entry may be here: every destination in these rows can be written, even
    // where the move failed.
    QCOMPARE(t.repwriteable.size(), 1);
}

void TestMoverTransfer::pathAdditions_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QStringList>("levels");
    QTest::newRow("one level") << "Documents" << QStringList{"Documents"};
    // The text is split at slashes and empty parts are dropped, so leading, trailing and doubled
    // slashes add no level.
    QTest::newRow("trailing slash") << "Documents/Work/" << QStringList{"Documents", "Work"};
    QTest::newRow("only a slash") << "/" << QStringList();
    QTest::newRow("empty") << "" << QStringList();
    QTest::newRow("leading slash") << "/Documents" << QStringList{"Documents"};
    QTest::newRow("doubled slash") << "Documents//Work" << QStringList{"Documents", "Work"};
    QTest::newRow("colon is a letter") << "Work:Old" << QStringList{"Work:Old"};
}

void TestMoverTransfer::pathAdditions()
{
    QFETCH(QString, text);
    QFETCH(QStringList, levels);
    ThreadM t;
    t.sfolder = text;
    t.dfolder = text;
    // Reads sfolder and dfolder and fills fsa and fda. The same text goes into both, so the two
    // sides must follow the same rule.
    t.ExtractPathAdditions();
    QCOMPARE(t.fsa, levels);
    QCOMPARE(t.fda, levels);
}

// A text that begins with "/" still names each home's own folder, never one folder beside the homes that every
// pair would share.
void TestMoverTransfer::leadingSlashNamesTheHomesOwnFolder()
{
    freshHomes({"f Documents/mine.txt"}, {});
    // A decoy of the same name one level above the home: if the leading slash led out of the home,
    // the transfer would pick this folder up.
    makeTree(m_dir.path() + "/src", {"f Documents/shared.txt"});
    const auto shared = pictureOf(m_dir.path() + "/src/Documents");
    ThreadM t;
    t.sfolder = "/Documents";
    t.dfolder = "/Documents/";
    // Selects a move, so a wrong source would show as files missing from the shared folder, not
    // just as extra copies.
    t.cmMenu = 1;
    t.ReplacePopup = 1;
    const QString block = h.transfer(t);
    QVERIFY(block.startsWith("Matched contents of\r" + h.src + "/Documents\r"));
    QVERIFY(QFile::exists(h.dst + "/Documents/mine.txt"));
    QCOMPARE(pictureOf(m_dir.path() + "/src/Documents"), shared);
    // The destination side gets the same check: nothing may be made beside the homes.
    QVERIFY(!QFile::exists(m_dir.path() + "/dst/Documents"));
}

void TestMoverTransfer::missingDestinationIsMadeEvenWithoutSource()
{
    freshHomes({}, {});
    ThreadM t;
    t.sfolder = "Documents";
    t.dfolder = "Documents/From old server";
    // With no source folder there is nothing to report, so the block is empty, but both levels of
    // the destination are still created.
    QCOMPARE(h.transfer(t), QString());
    QVERIFY(QFileInfo(h.dst + "/Documents/From old server").isDir());
    // Neither list gets an entry: a missing source counts as no write failure and no verification
    // failure.
    QCOMPARE(t.repwriteable, QStringList{QString()});
    QCOMPARE(t.repverify, QStringList{QString()});
}

// A destination subfolder the pair makes in a pupil's home belongs to the folder it is made in, as that folder's
// owner and group have it (the pupil's home, or his Documents), with the mode a new folder takes: the pupil writes
// into it, as into the folder it lies in. A home of root's own gets a folder of root's own.
void TestMoverTransfer::madeDestinationBelongsToTheFolderItIsMadeIn_data()
{
    QTest::addColumn<QString>("dfolder");
    QTest::addColumn<bool>("documentsThere");
    QTest::addColumn<uint>("homeOwner");
    // Ownership is set by number, which needs no account of that number on the machine.
    QTest::newRow("Documents in the pupil's home") << "Documents" << false << 4000001u;
    QTest::newRow("Documents/New, both made") << "Documents/New" << false << 4000001u;
    QTest::newRow("Documents/New in his Documents") << "Documents/New" << true << 4000001u;
    QTest::newRow("a home of root's") << "Documents/New" << false << 0u;
}

void TestMoverTransfer::madeDestinationBelongsToTheFolderItIsMadeIn()
{
    QFETCH(QString, dfolder);
    QFETCH(bool, documentsThere);
    QFETCH(uint, homeOwner);
    // Only root may give a folder to another owner, so without it the setup could not be built.
    if (::geteuid() != 0)
        QSKIP("giving folders away needs root");
    freshHomes({"f Documents/essay.txt essay"}, documentsThere ? QStringList{"d Documents"} : QStringList{});
    // QTemporaryDir makes its folder for its owner alone; without search permission on the way
    // down, the pupil could not reach his home in the write check at the end.
    QCOMPARE(::chmod(bytesOf(m_dir.path()).constData(), 0755), 0);
    for (const QString& folder : {h.root + "/dst", h.dst})
        QCOMPARE(::chmod(bytesOf(folder).constData(), 0755), 0);
    QCOMPARE(::chown(bytesOf(h.dst).constData(), homeOwner, homeOwner), 0);
    // The home's 0700 differs from what a new folder gets under a common umask, such as 0755, so a
    // mode copied from the home would be noticed.
    QCOMPARE(::chmod(bytesOf(h.dst).constData(), 0700), 0);
    // His Documents keeps a group of its own, which a folder made in it takes.
    if (documentsThere)
        QCOMPARE(::chown(bytesOf(h.dst + "/Documents").constData(), homeOwner, 4000007), 0);
    // The umask can only be read by setting it, so it is replaced for a moment and put back at
    // once.
    const mode_t mask = ::umask(022);
    ::umask(mask);
    ThreadM t;
    t.sfolder = "Documents";
    t.dfolder = dfolder;
    QVERIFY(h.transfer(t).contains("Copying... "));
    QString made = h.dst;
    // Checks every level on the way down: for "Documents/New" first Documents, then New inside it,
    // so an intermediate folder left with root would fail here.
    for (const QString& level : dfolder.split('/')) {
        const bool there = documentsThere && level == "Documents";
        made += '/' + level;
        struct stat st;
        // lstat does not follow links, so the item itself is examined.
        QCOMPARE(::lstat(bytesOf(made).constData(), &st), 0);
        QCOMPARE(st.st_uid, uid_t(homeOwner));
        QCOMPARE(st.st_gid, gid_t(documentsThere ? 4000007 : homeOwner));
        // Only folders made by the transfer are held to this mode; a Documents from the setup
        // keeps its own. With a umask of 022 the result is 0755, and the mask 07777 also catches
        // stray set-id or sticky bits.
        if (!there)
            QCOMPARE(st.st_mode & 07777, mode_t(0777 & ~mask));
    }
    QVERIFY(QFile::exists(made + "/essay.txt"));
    // Root may write anywhere, so for a home of root's own this attempt would prove nothing.
    if (homeOwner != 0) {
        const QByteArray inside = bytesOf(made + "/his own.txt");
        QCOMPARE(asAccount(homeOwner, homeOwner, {}, [&] {
                     // O_EXCL demands that the file is new. On failure the system's error text is
                     // returned, so the failed comparison shows the reason.
                     const int fd = ::open(inside.constData(), O_WRONLY | O_CREAT | O_EXCL, 0600);
                     return fd >= 0 && ::close(fd) == 0 ? QStringLiteral("written") : QString::fromLatin1(strerror(errno));
                 }),
                 QStringLiteral("written"));
    }
}

void TestMoverTransfer::exclusionsAreTopLevelAndIgnoreCase()
{
    freshHomes(
        {"f Work/Library/prefs.plist", "f Work/Nested/n.txt", "f Work/Keep/library/deep.txt", "f Work/notes.txt"}, {});
    // "library" must match the top-level Library despite its case but not Keep/library, the empty
    // entry must match nothing, and "Nested " with its trailing space must not match Nested.
    MoverModule::FolderExcArray = {"library", "", "Nested "};
    ThreadM t;
    t.sfolder = t.dfolder = "Work";
    t.cmMenu = 1;
    t.VerifyCheckBox = true;
    const QString block = h.transfer(t);
    const auto dest = pictureOf(h.dst + "/Work");
    QVERIFY(!dest.contains("Library"));
    QVERIFY(dest.contains("Nested/n.txt"));
    QVERIFY(dest.contains("Keep/library/deep.txt"));
    QVERIFY(dest.contains("notes.txt"));
    // The excluded visible file stays behind, so the move's count check fails.
    QVERIFY(QFile::exists(h.src + "/Work/Library/prefs.plist"));
    QVERIFY(block.contains("Verifying... Failed: destination and source are different file counts\r"));
    // Index 0 is the empty first entry; the failure itself is recorded as the source text followed
    // by the full destination path.
    QCOMPARE(t.repverify.value(1), "Work to " + h.dst + "/Work");
}

void TestMoverTransfer::notWriteableDestinationChangesNothing()
{
    freshHomes({"f Documents/a.txt"}, {"f Documents/b.txt"});
    const auto before = pictureOf(m_dir.path());
    FaultyFileSystem fs;
    // The refusal is simulated for this one path, since real permissions would not stop root.
    fs.notWriteablePart = bytesOf(h.dst + "/Documents");
    ThreadM t;
    t.link.fs = &fs;
    t.sfolder = t.dfolder = "Documents";
    t.cmMenu = 1;
    t.ReplacePopup = 1;
    // Verification is switched on, yet the expected block has no "Verifying...": the pair ends at
    // the write check, before any item is touched.
    t.VerifyCheckBox = true;
    QCOMPARE(shown(h.transfer(t)), shown("Matched contents of\r" + h.src + "/Documents\rto \r" + h.dst +
                                         "/Documents\rFailed: The desination folder is not writeable.\r"
                                         "--------------------\r"));
    // The picture covers both homes, so a partial move or a leftover working item would be seen.
    QCOMPARE(pictureOf(m_dir.path()), before);
    QCOMPARE(t.repwriteable, QStringList({QString(), h.dst + "/Documents"}));
}

void TestMoverTransfer::fileCounts_data()
{
    QTest::addColumn<QStringList>("tree");
    QTest::addColumn<qint64>("count");
    QTest::newRow("empty folder") << QStringList{"d x"} << qint64(0);
    QTest::newRow("only folders") << QStringList{"d x/a/b", "d x/c"} << qint64(0);
    // Being hidden excludes only the file itself: .DS_Store is left out and a.txt gives 1, while
    // in the next row the files within .cache count in full.
    QTest::newRow("hidden files never count") << QStringList{"f x/.DS_Store", "f x/a.txt"} << qint64(1);
    QTest::newRow("files in hidden folders count") << QStringList{"f x/.cache/a", "f x/.cache/b"} << qint64(2);
    QTest::newRow("a link counts as a file") << QStringList{"f x/a", "l x/b a"} << qint64(2);
    // The link leads back to the folder containing x, so following it would walk x again and
    // again. It counts as one file, which with a makes 2.
    QTest::newRow("a link to the top is not walked") << QStringList{"f x/a", "l x/up .."} << qint64(2);
    QTest::newRow("a link to / is not walked") << QStringList{"l x/root /"} << qint64(1);
}

void TestMoverTransfer::fileCounts()
{
    QFETCH(QStringList, tree);
    QFETCH(qint64, count);
    QTemporaryDir dir;
    makeTree(dir.path(), tree);
    QCOMPARE(mFileAdditions::getFileCount(bytesOf(dir.path() + "/x")), count);
    // An empty path and a missing folder both count as 0 and not as an error, so a caller cannot
    // tell them from an empty folder.
    QCOMPARE(mFileAdditions::getFileCount(QByteArray()), qint64(0));
    QCOMPARE(mFileAdditions::getFileCount(bytesOf(dir.path() + "/missing")), qint64(0));
}

void TestMoverTransfer::copyAnything_data()
{
    QTest::addColumn<QStringList>("tree"); // "src/..." is copied, "dst/..." was there before
    QTest::addColumn<QString>("item");
    QTest::addColumn<QString>("target");
    QTest::addColumn<bool>("join");
    QTest::addColumn<QStringList>("dstHolds");
    // The folder dst is always made, so CopyAnything finds the parent of its target in place.
    const QStringList source{"f src/a.txt A", "f src/Projects/p1.txt", "f src/Projects/sub/p2.txt", "d dst"};
    QTest::newRow("a file, under the target's name")
        << source << "a.txt" << "b.txt" << false << QStringList{"b.txt"};
    QTest::newRow("a folder with everything in it")
        << source << "Projects" << "Projects" << false
        << QStringList{"Projects", "Projects/p1.txt", "Projects/sub", "Projects/sub/p2.txt"};
    // With join, the existing p1.txt and old.txt stay and only sub with p2.txt is added.
    QTest::newRow("a folder joined with the one there, whose files stay")
        << source + QStringList{"f dst/Projects/p1.txt old", "f dst/Projects/old.txt"} << "Projects" << "Projects"
        << true << QStringList{"Projects", "Projects/old.txt", "Projects/p1.txt", "Projects/sub", "Projects/sub/p2.txt"};
}

void TestMoverTransfer::copyAnything()
{
    QFETCH(QStringList, tree);
    QFETCH(QString, item);
    QFETCH(QString, target);
    QFETCH(bool, join);
    QFETCH(QStringList, dstHolds);
    QTemporaryDir dir;
    makeTree(dir.path(), tree);
    const auto before = pictureOf(dir.path() + "/dst");
    const auto source = pictureOf(dir.path() + "/src");
    // The callback answers whether to stop; a constant false lets the copy run to its end.
    movertool::TreeCopy copy(movertool::FileSystem::real(), [] { return false; });
    QVERIFY(ThreadM::CopyAnything(copy, bytesOf(dir.path() + "/src/" + item), bytesOf(dir.path() + "/dst/" + target),
                                  join));
    const auto after = pictureOf(dir.path() + "/dst");
    QStringList held;
    for (auto it = after.begin(); it != after.end(); ++it)
        held << QString::fromUtf8(it.key());
    // The keys of a QMap come out sorted, so the expected lists must be written in byte order,
    // such as old.txt before p1.txt before sub.
    QCOMPARE(held, dstHolds);
    // A file that was there keeps its contents; everything new is the source's.
    for (auto it = after.begin(); it != after.end(); ++it) {
        // Turns a destination path back into its source path: for the target b.txt the item a.txt,
        // and for "Projects/sub/p2.txt" the part after "Projects" is appended to the item's name.
        const QByteArray from = it.key() == target.toUtf8() ? item.toUtf8()
                                                             : item.toUtf8() + it.key().mid(target.toUtf8().size());
        // An item that was there before must be unchanged, including a joined folder itself;
        // anything else must equal its source.
        QCOMPARE(it.value(), before.contains(it.key()) ? before.value(it.key()) : source.value(from));
    }
}

// Copy with Add into a destination that already held two files reports both counts.
void TestMoverTransfer::copyVerificationNamesBothCounts()
{
    QStringList source;
    for (int i = 0; i < 10; ++i)
        source << QString("f Documents/f%1.txt").arg(i);
    freshHomes(source, {"f Documents/x.txt", "f Documents/y.txt"});
    ThreadM t;
    t.sfolder = t.dfolder = "Documents";
    // The mode and replace fields keep their initial values, which give a copy with Add: 10 copied
    // files and the 2 already there make 12.
    t.VerifyCheckBox = true;
    QVERIFY(h.transfer(t).contains("Copying... Verifying... Failed: destination (12) and source (10) are different "
                                   "file counts\r"));
    QCOMPARE(t.repverify, QStringList({QString(), "Documents to " + h.dst + "/Documents"}));
    // Comparing a folder with itself gives equal counts and so shows the success text, which the
    // pair above cannot produce.
    QCOMPARE(Module1::VerifyFolders(bytesOf(h.src + "/Documents"), bytesOf(h.src + "/Documents")),
             QString("Successful!"));
}

void TestMoverTransfer::countTexts_data()
{
    QTest::addColumn<qint64>("n");
    QTest::addColumn<QString>("text");
    QTest::newRow("zero") << qint64(0) << "0";
    QTest::newRow("three digits") << qint64(999) << "999";
    // The first length that needs a separator; the row before it shows that three digits get none.
    QTest::newRow("four digits") << qint64(1234) << "1,234";
    QTest::newRow("millions") << qint64(1236000) << "1,236,000";
    // 5,000,000,000 exceeds even an unsigned 32-bit number, so a narrowing anywhere on the way to
    // the text would change the digits.
    QTest::newRow("beyond 32 bits") << qint64(5000000000) << "5,000,000,000";
}

void TestMoverTransfer::countTexts()
{
    QFETCH(qint64, n);
    QFETCH(QString, text);
    QCOMPARE(movertool::countText(n), text);
}

QTEST_GUILESS_MAIN(TestMoverTransfer)
#include "tst_movertransfer.moc"
