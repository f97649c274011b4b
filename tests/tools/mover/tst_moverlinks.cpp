/*
 * Builds small source and destination homes on disk, runs a real ThreadM transfer between them,
 * and compares pictures of the trees taken before and after. The text block a transfer returns is
 * checked too, since a refused or partly failed transfer shows there. MoverModule's state is
 * shared between tests, so it is reset before each of them; the homes must then be built before
 * anything is planted in them, and the "before" picture taken last, just ahead of the transfer.
 */
#include "MoverTestSupport.h"
#include "tools/mover/ThreadM.h"

#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

// Links planted by a user, names the system cannot show as text, and folders that overlap: nothing outside the
// user's folders is read, changed or deleted, and nothing inside them is lost.
class TestMoverLinks : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;
    HomePair h;
    QString m_outside; // a staff share that no transfer may touch

    void fresh(const QStringList& source, const QStringList& dest)
    {
        h.fresh(m_dir.path(), source, dest);
        m_outside = m_dir.path() + "/share";
        // The share has its own Documents folder, so a home that is a link to the share would
        // offer a subfolder to transfer if the link were followed.
        makeTree(m_outside, {"f secret.txt", "f sub/more.txt", "f Documents/inside.txt"});
    }

    // Runs one transfer with verifying on and returns its text block. The worker lives only for
    // this call, so its list of write failures is copied to m_writeFailures first.
    QString run(bool move, bool replace, const QString& sfolder = "Documents", const QString& dfolder = "Documents")
    {
        ThreadM t;
        t.sfolder = sfolder;
        t.dfolder = dfolder;
        t.cmMenu = move ? 1 : 0;
        t.ReplacePopup = replace ? 1 : 0;
        t.VerifyCheckBox = true;
        const QString block = h.transfer(t);
        // Element 0 is dropped, so the size of what remains is the number of failures.
        m_writeFailures = t.repwriteable.mid(1);
        return block;
    }
    QStringList m_writeFailures;

private slots:
    void cleanupTestCase() { removeAll(m_dir.path()); }
    // Qt Test calls this before each data row as well as each plain test, so exclusions and
    // results left by one row do not reach the next.
    void init()
    {
        freshMover();
        MoverModule::FolderExcArray = {QString()};
    }

    void plantedLinks_data();
    void plantedLinks();
    void replaceDeletesALinkNotItsTarget();
    void namesThatAreNotText_data();
    void namesThatAreNotText();
    void sameFolderOnBothSidesLosesNothing_data();
    void sameFolderOnBothSidesLosesNothing();
    void aFolderIsNeverCopiedIntoItself();
    void realSecondDevice();
};

// Each user-made link sits where the Mover looks for a folder; none may lead the transfer outside the homes.
void TestMoverLinks::plantedLinks_data()
{
    QTest::addColumn<QStringList>("source");
    QTest::addColumn<QStringList>("dest");
    QTest::addColumn<bool>("blockWritten");
    QTest::addColumn<bool>("notWriteable");
    // The share's path is set only in fresh(), after this table is built, so the rows carry a
    // placeholder.
    const QString share = "@SHARE@";
    QTest::newRow("source subfolder is a link")
        << QStringList{"l Documents " + share} << QStringList{"d Documents"} << false << false;
    // The data equals the first row's; the difference is the tag, which makes the test ask for
    // Documents/Work, so the link is a level above the folder wanted. The test picks cases by how
    // tags begin, so renaming a row changes what it tests.
    QTest::newRow("a level of the source subfolder is a link")
        << QStringList{"l Documents " + share} << QStringList{"d Documents"} << false << false;
    QTest::newRow("destination subfolder is a link")
        << QStringList{"f Documents/a.txt"} << QStringList{"l Documents " + share} << true << true;
    // Nothing listed here can replace the home itself; the test body does that by the tag.
    QTest::newRow("source home is a link") << QStringList{} << QStringList{} << false << false;
    QTest::newRow("destination home is a link") << QStringList{"f Documents/a.txt"} << QStringList{} << true << true;
}

void TestMoverLinks::plantedLinks()
{
    QFETCH(QStringList, source);
    QFETCH(QStringList, dest);
    QFETCH(bool, blockWritten);
    QFETCH(bool, notWriteable);
    for (const bool move : {false, true}) {
        fresh({}, {});
        // This edits the fetched list in place, so the second pass finds no placeholder left. That
        // works because m_outside is the same path in both passes.
        QStringList s = source.replaceInStrings("@SHARE@", m_outside);
        QStringList d = dest.replaceInStrings("@SHARE@", m_outside);
        makeTree(h.src, s);
        makeTree(h.dst, d);
        const QString tag = QTest::currentDataTag();
        if (tag.startsWith("source home")) {
            // symlink() fails when its name already exists, so the real home has to go first.
            QDir(h.src).removeRecursively();
            ::symlink(bytesOf(m_outside).constData(), bytesOf(h.src).constData());
        } else if (tag.startsWith("destination home")) {
            QDir(h.dst).removeRecursively();
            ::symlink(bytesOf(m_outside).constData(), bytesOf(h.dst).constData());
        }
        const auto shareBefore = pictureOf(m_outside);
        const QString block = run(move, true, tag.startsWith("a level") ? "Documents/Work" : "Documents");
        QCOMPARE(pictureOf(m_outside), shareBefore);
        // A link on the source side leaves the block empty, while one on the destination side
        // gives a block with the failure text and one write failure.
        QCOMPARE(!block.isEmpty(), blockWritten);
        QCOMPARE(block.contains("Failed: The desination folder is not writeable."), notWriteable);
        QCOMPARE(m_writeFailures.size(), notWriteable ? 1 : 0);
        // This holds for a move too: when the destination is refused, the source file must stay.
        if (blockWritten)
            QVERIFY(QFile::exists(h.src + "/Documents/a.txt"));
    }
}

void TestMoverLinks::replaceDeletesALinkNotItsTarget()
{
    fresh({"f Documents/Work/report.txt"}, {});
    // The link is "work" and the source folder "Work": they match only when case is ignored, which
    // is enough for Replace to delete the link.
    makeTree(h.dst, {"l Documents/work " + m_outside});
    const auto shareBefore = pictureOf(m_outside);
    for (const bool move : {false, true}) {
        // The copy pass left the source whole, so only the destination is put back: the copied
        // Work goes and the link is planted again.
        if (move) {
            QDir(h.dst + "/Documents/Work").removeRecursively();
            makeTree(h.dst, {"l Documents/work " + m_outside});
        }
        run(move, true);
        QCOMPARE(pictureOf(m_outside), shareBefore);
        QVERIFY(!QFileInfo(h.dst + "/Documents/work").isSymLink());
        QVERIFY(QFile::exists(h.dst + "/Documents/Work/report.txt"));
    }
}

// A name written in another encoding than UTF-8 (here Latin-1 "café") moves and copies like any other.
void TestMoverLinks::namesThatAreNotText_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("across");
    QTest::newRow("copy") << false << false;
    QTest::newRow("move") << true << false;
    QTest::newRow("move to another device") << true << true;
}

void TestMoverLinks::namesThatAreNotText()
{
    QFETCH(bool, move);
    QFETCH(bool, across);
    fresh({"d Documents"}, {});
    // The byte E9 alone is not valid UTF-8, so the path is joined as bytes and handed to POSIX
    // calls, with no trip through QString.
    const QByteArray odd = bytesOf(h.src + "/Documents/") + QByteArray("caf\xe9");
    ::mkdir(odd.constData(), 0755);
    // Creates an empty file; the temporary QFile closes it at the end of the statement.
    QFile(QFile::decodeName(bytesOf(h.src + "/Documents/x"))).open(QIODevice::WriteOnly);
    const QByteArray file = odd + QByteArray("/r\xe9sum\xe9.txt");
    FILE* f = ::fopen(file.constData(), "w");
    ::fputs("cv", f);
    ::fclose(f);
    const auto before = pictureOf(bytesOf(h.src + "/Documents"));

    // Declared before the worker, so it is destroyed after it.
    FaultyFileSystem fs;
    ThreadM t;
    setUpWorker(t, fs, m_dir.path(), move, true, true, across);
    QVERIFY2(h.transfer(t).contains("Successful!"), qPrintable(shown(MoverModule::Details)));
    QCOMPARE(pictureOf(bytesOf(h.dst + "/Documents")), before);
    // After a move nothing may remain in the source, after a copy everything must; the picture is
    // empty exactly when move is true.
    QCOMPARE(pictureOf(bytesOf(h.src + "/Documents")).isEmpty(), move);
}

// Both roots the same folder and both subfolder texts the same: every entry is its own destination item, and
// Replace must not delete it.
void TestMoverLinks::sameFolderOnBothSidesLosesNothing_data()
{
    QTest::addColumn<bool>("move");
    QTest::newRow("copy") << false;
    QTest::newRow("move") << true;
}

void TestMoverLinks::sameFolderOnBothSidesLosesNothing()
{
    QFETCH(bool, move);
    // a.txt and A.TXT differ only in case, so with Replace each could be taken for the other's old
    // copy and deleted.
    fresh({"f Documents/a.txt", "f Documents/Sub/b.txt", "f Documents/A.TXT upper"}, {});
    const auto before = pictureOf(h.src);
    h.dst = h.src;
    run(move, true);
    QCOMPARE(pictureOf(h.src), before);
}

// The destination subfolder lies inside an entry of the source subfolder: that entry is not transferred.
void TestMoverLinks::aFolderIsNeverCopiedIntoItself()
{
    fresh({"f Documents/a.txt", "f Notes/n.txt"}, {});
    h.dst = h.src;
    // The source entries here are Documents and Notes. Notes arrives as Documents/Backup/Notes,
    // but Documents holds the destination itself, so it is the one item counted as failed.
    const QString block = run(false, false, "", "Documents/Backup");
    QVERIFY(QFile::exists(h.src + "/Documents/Backup/Notes/n.txt"));
    QVERIFY(!QFile::exists(h.src + "/Documents/Backup/Documents"));
    QVERIFY2(block.contains("Failed: 1 item could not be copied (Invalid argument). "), qPrintable(shown(block)));
}

// A move between two real devices, when this machine has a memory file system beside the disk.
void TestMoverLinks::realSecondDevice()
{
    QTemporaryDir other(QStringLiteral("/dev/shm/kavrelund-mover-XXXXXX"));
    struct stat a, b;
    // The order matters: a and b are filled by the two stat() calls before their device numbers
    // are compared, and equal numbers mean a move would stay on one device.
    if (!other.isValid() || ::stat(bytesOf(other.path()).constData(), &a) != 0 ||
        ::stat(bytesOf(m_dir.path()).constData(), &b) != 0 || a.st_dev == b.st_dev)
        QSKIP("no second device here");
    fresh({"f Documents/a.txt", "f Documents/Sub/b.txt", "l Documents/l a.txt"}, {"f Documents/a.txt old"});
    const auto before = pictureOf(h.src + "/Documents");
    // Only the destination is moved to the other device, so its old a.txt has to be made again
    // there for Replace to meet.
    h.dst = other.path() + "/pupil01";
    makeTree(h.dst, {"f Documents/a.txt old"});
    const QString block = run(true, true);
    QVERIFY2(block.contains("Moving... Verifying... Successful!"), qPrintable(shown(block)));
    // The source picture was taken before the move, so the link l must arrive as it was, and a.txt
    // with the new content.
    QCOMPARE(pictureOf(h.dst + "/Documents"), before);
    QCOMPARE(pictureOf(h.src + "/Documents"), (QMap<QByteArray, QByteArray>()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The .moc include below is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestMoverLinks)
#include "tst_moverlinks.moc"
