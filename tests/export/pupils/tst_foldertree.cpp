// The folder tree worker: the tree it leaves over a table of settings and folders that exist before, the order of
// creation, failures counted and reported, links never followed, Stop per row, and how a run ends. The names it
// takes and refuses are tested in tst_foldertreenames.
#include "export/pupils/FolderTreeExport.h"

#include "PupilsTestSupport.h"
#include "kit/CoopThread.h"

#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

using namespace exportpupils;
using namespace pupilstest;

// Makes the run's end usable as a column type: ends_data puts it into the table and ends fetches
// it from there.
Q_DECLARE_METATYPE(exportpupils::FolderRunEnd)

class TestFolderTree : public QObject
{
    Q_OBJECT

private slots:
    // The umask takes part in the permission bits of every new folder: one asked for with 0777
    // gets 0755 here. Fixing it keeps the golden picture, which compares those bits, independent
    // of the shell that starts the test.
    void initTestCase() { ::umask(022); }
    void init();
    void cleanup();
    void treeSnapshot_data();
    void treeSnapshot();
    void treeMatchesGoldenPicture();
    void creationOrder();
    void foldersThatCannotBeMadeAreReported();
    void linksInTheRootAreNeverFollowed();
    void foldersSwappedForLinksDuringTheRunAreNeverFollowed_data();
    void foldersSwappedForLinksDuringTheRunAreNeverFollowed();
    void stopPerRow_data();
    void stopPerRow();
    void ends_data();
    void ends();
    void workerThread();

private:
    // The folder the export is pointed at. Expected trees and paths in the tests are relative to
    // it.
    QString root() const { return m_place->chosen(); }
    void table(int n) { m_place->table(n); }
    // Made anew by init, so no test or data row finds folders from the one before.
    std::unique_ptr<ExportPlace> m_place;
};

void TestFolderTree::init()
{
    m_place = std::make_unique<ExportPlace>();
    table(3);
}

void TestFolderTree::cleanup()
{
    // The slice and the failure injector belong to the process, not to the test. Several injectors
    // capture local variables by reference, so they have to be gone before another test makes
    // folders.
    kit::setTimeSliceMs(10);
    kit::FolderItem::setFailureInjector({});
}

void TestFolderTree::treeSnapshot_data()
{
    QTest::addColumn<bool>("shortNames");
    QTest::addColumn<bool>("groups");
    QTest::addColumn<QStringList>("inner");
    QTest::addColumn<QStringList>("groupInner");
    QTest::addColumn<int>("repeats");
    // What is on disk before the run: an entry that ends in "/" is a folder, any other a file with
    // the content "old".
    QTest::addColumn<QStringList>("before");
    QTest::addColumn<QStringList>("after");
    // Counts the folders that the run itself made, so those that were there before are left out.
    QTest::addColumn<int>("made");

    const QStringList none;
    QTest::newRow("user names") << false << false << none << none << 0 << none << QStringList{"Ann/", "Bob/", "Cy/"}
                                << 3;
    // "cy,cz" is a single folder name; the comma does not split it.
    QTest::newRow("short names") << true << false << none << none << 0 << none << QStringList{"as/", "bj/", "cy,cz/"}
                                 << 3;
    // Three users with two inner folders each make 9; the blank name counts for nothing. The group
    // inner name is there to be passed over, as group folders are off. The tree is compared in
    // name order, so Docs comes before Work here; the order of making is tested in creationOrder.
    QTest::newRow("inner folders in list order, blank names left out")
        << false << false << QStringList{"Work", "", "Docs"} << QStringList{"ignored"} << 0 << none
        << QStringList{"Ann/",      "Ann/Docs/", "Ann/Work/", "Bob/",    "Bob/Docs/",
                       "Bob/Work/", "Cy/",       "Cy/Docs/",  "Cy/Work/"}
        << 9;
    // The group folder with its two inner folders makes 3, and the three users with Docs make 6.
    // Cy has no group, so his folder lies beside 5A.
    QTest::newRow("group folders; a row without a group goes to the root")
        << false << true << QStringList{"Docs"} << QStringList{"Shared", "Tests"} << 0 << none
        << QStringList{"5A/",        "5A/Ann/",   "5A/Ann/Docs/", "5A/Bob/", "5A/Bob/Docs/",
                       "5A/Shared/", "5A/Tests/", "Cy/",          "Cy/Docs/"}
        << 9;
    // Group inner folders are made along with a new group folder. As 5A is there already, Shared
    // is left out and the three user folders are all that is made.
    QTest::newRow("an existing group folder gets no group inner folders")
        << false << true << none << QStringList{"Shared"} << 0 << QStringList{"5A/"}
        << QStringList{"5A/", "5A/Ann/", "5A/Bob/", "Cy/"} << 3;
    // Ann lacks only Work, which makes 1; Bob and Cy need three folders each, together 7.
    QTest::newRow("an existing user folder gets the inner folders it lacks")
        << false << false << QStringList{"Docs", "Work"} << none << 0
        << QStringList{"Ann/", "Ann/Docs/", "Ann/Docs/old"}
        << QStringList{"Ann/",      "Ann/Docs/", "Ann/Docs/old", "Ann/Work/", "Bob/",
                       "Bob/Docs/", "Bob/Work/", "Cy/",          "Cy/Docs/",  "Cy/Work/"}
        << 7;
    QTest::newRow("repeats of user names")
        << false << false << QStringList{"Docs"} << none << 2 << none
        << QStringList{"Ann1/", "Ann1/Docs/", "Ann2/", "Ann2/Docs/", "Bob1/", "Bob1/Docs/",
                       "Bob2/", "Bob2/Docs/", "Cy1/",  "Cy1/Docs/",  "Cy2/",  "Cy2/Docs/"}
        << 12;
    // All three repeats of a row lead to the same name, so the second and third find the folder
    // and its Docs in place: 3 times 2 folders are made, not 18.
    QTest::newRow("repeats of short names without a placeholder name one folder")
        << true << false << QStringList{"Docs"} << none << 3 << none
        << QStringList{"as/", "as/Docs/", "bj/", "bj/Docs/", "cy,cz/", "cy,cz/Docs/"} << 6;
    QTest::newRow("group folders off: groups ignored")
        << true << false << none << QStringList{"Shared"} << 0 << none << QStringList{"as/", "bj/", "cy,cz/"} << 3;
}

void TestFolderTree::treeSnapshot()
{
    QFETCH(bool, shortNames);
    QFETCH(bool, groups);
    QFETCH(QStringList, inner);
    QFETCH(QStringList, groupInner);
    QFETCH(int, repeats);
    QFETCH(QStringList, before);
    QFETCH(QStringList, after);
    QFETCH(int, made);

    for (const QString& entry : before) {
        if (entry.endsWith('/'))
            QVERIFY(QDir(root()).mkpath(entry));
        else
            QVERIFY(writeFile(root() + "/" + entry, "old"));
    }
    // Added to the user names alone. The short names never carry it, which the row on repeats of
    // short names depends on.
    const QString placeholder = repeats ? "<r>" : "";
    // Columns in order: user name, group, short name.
    setRow(1, "Ann" + placeholder, "5A", "as");
    setRow(2, "Bob" + placeholder, "5A", "bj");
    setRow(3, "Cy" + placeholder, "", "cy,cz");
    Module1::urpt = repeats;
    Module1::CFUseShortName = shortNames;
    Module1::egf = groups;
    Module1::CFInside = namesList(inner);
    Module1::CFGInside = namesList(groupInner);

    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Finished);
    QCOMPARE(tree(root()), after);
    QCOMPARE(result.made, made);
    QVERIFY(!Module1::alert.pending);
    QVERIFY(Module1::progress.doAReport);
    QVERIFY(Module1::progress.clse);
    // Finding the file in the tree says nothing of its content, so this makes sure it was not
    // written anew.
    if (before.contains("Ann/Docs/old"))
        QCOMPARE(readFile(root() + "/Ann/Docs/old"), "old");
}

// A whole tree with group folders and their inner folders, repeats, and folders that were there before: every
// folder with its permission bits and attributes, and a file that was there before kept as it was.
void TestFolderTree::treeMatchesGoldenPicture()
{
    table(4);
    // Two group folders exist before the run, 5B empty and 5A with part of Ann's first repeat, so
    // neither gets Shared; 5C is new and does.
    QVERIFY(QDir(root()).mkpath("5B"));
    QVERIFY(QDir(root()).mkpath("5A/Ann1/Docs"));
    QVERIFY(writeFile(root() + "/5A/Ann1/Docs/essay", "the pupil's work"));
    setRow(1, "Ann<r>", "5A");
    setRow(2, "Bob<r>", "5C");
    setRow(3, "Cy<r>", "");
    setRow(4, "Dee<r>", "5B");
    Module1::urpt = 2;
    Module1::egf = true;
    Module1::CFInside = namesList({"Docs", "Work"});
    Module1::CFGInside = namesList({"Shared"});

    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Finished);
    // Ann needs 4 (Work in Ann1, then Ann2 with two inner folders), Bob 8 (5C, its Shared and two
    // repeats of three), Cy 6 and Dee 6.
    QCOMPARE(result.made, 24);
    QVERIFY(!Module1::alert.pending);
    QVERIFY(matchesGoldenPicture(root(), "picture-folders"));
}

// Rows in table order, repeats ascending, and within a repeat the group folder with its inner folders, the user
// folder, then its inner folders; each folder costs one create.
void TestFolderTree::creationOrder()
{
    table(2);
    setRow(1, "a<r>", "G");
    setRow(2, "b<r>", "G");
    Module1::urpt = 2;
    Module1::egf = true;
    Module1::CFInside = namesList({"x", "y"});
    Module1::CFGInside = namesList({"s"});
    QStringList created;
    // Used as a recorder: it notes the path of each create and returns false, so nothing is made
    // to fail.
    kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
        if (op == "create")
            created << QDir(root()).relativeFilePath(path);
        return false;
    });
    RunFolderTree();
    // G and G/s stand once at the head of the list. The later repeats and row 2 find the group
    // folder in place and do not try to make it again.
    QCOMPARE(created, (QStringList{"G", "G/s", "G/a1", "G/a1/x", "G/a1/y", "G/a2", "G/a2/x", "G/a2/y", "G/b1", "G/b1/x",
                                   "G/b1/y", "G/b2", "G/b2/x", "G/b2/y"}));
}

void TestFolderTree::foldersThatCannotBeMadeAreReported()
{
    setRow(1, "Ann", "5A");
    setRow(2, "Bob", "5B");
    setRow(3, "Cy", "5A");
    Module1::egf = true;
    Module1::CFInside = namesList({"Docs"});
    // Returning true makes the create fail. One failure hits a user folder inside a good group,
    // the other a whole group folder.
    kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
        return op == "create" && (path == root() + "/5A/Ann" || path == root() + "/5B");
    });
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Finished);
    // Nothing is tried below a folder that failed: Ann gets no Docs, and Bob, whose group folder
    // is missing, is not put into the root instead. Cy, in the same group as Ann, is not affected.
    QCOMPARE(tree(root()), (QStringList{"5A/", "5A/Cy/", "5A/Cy/Docs/"}));
    // Just the two folders that failed are counted, not the ones that would have lain inside them.
    QCOMPARE(result.issues.failedCount(), 2);
    QCOMPARE(Module1::alert.message, "Some folders were not made.");
    QCOMPARE(Module1::alert.explanation,
             QStringLiteral("2 folders could not be made: \"%1/5A/Ann\" (Permission denied), \"%1/5B\" "
                            "(Permission denied).")
                 .arg(root()));
    QCOMPARE(Module1::alert.icon, 1);
    // Failed folders do not change the end of the run: it is Finished, and the report is asked for
    // beside the alert.
    QVERIFY(Module1::progress.doAReport);
}

void TestFolderTree::linksInTheRootAreNeverFollowed()
{
    const QString outside = m_place->outside();
    // The two links stand at different levels: 5A would be Ann's group folder, Bob the user folder
    // itself.
    QVERIFY(QFile::link(outside, root() + "/5A"));
    QVERIFY(QFile::link(outside, root() + "/Bob"));
    setRow(1, "Ann", "5A");
    setRow(2, "Bob", "");
    setRow(3, "Cy", "");
    Module1::egf = true;
    Module1::CFInside = namesList({"Docs"});
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(tree(outside), QStringList{});
    // An "@" marks a link. Both are left as they were, neither replaced nor removed, and Cy's row
    // after them is carried out in full.
    QCOMPARE(tree(root()), (QStringList{"5A@", "Bob@", "Cy/", "Cy/Docs/"}));
    QVERIFY(result.issues.rowRefused(1));
    QVERIFY(result.issues.rowRefused(2));
}

void TestFolderTree::foldersSwappedForLinksDuringTheRunAreNeverFollowed_data()
{
    // The swap is timed by the folder being made, not by a clock, so it falls at the same point in
    // every run.
    QTest::addColumn<QString>("swapped"); // the folder swapped, relative to the root ("" for the root itself)
    QTest::addColumn<QString>("when");    // while the run makes this folder, relative to the root
    QTest::newRow("the root, before a user folder") << ""
                                                    << "Bob";
    QTest::newRow("a group folder, before its inner folders") << "5A"
                                                              << "5A/Shared";
    QTest::newRow("a group folder, before a user folder") << "5A"
                                                          << "5A/Ann";
    QTest::newRow("a user folder, before its inner folders") << "5A/Ann"
                                                             << "5A/Ann/Docs";
}

// The folders a run makes folders in are the ones it made or checked, held open: one swapped for a link while the
// run works in it is never followed.
void TestFolderTree::foldersSwappedForLinksDuringTheRunAreNeverFollowed()
{
    QFETCH(QString, swapped);
    QFETCH(QString, when);
    const QString outside = m_place->outside();
    setRow(1, "Ann", "5A");
    setRow(2, "Bob", "");
    setRow(3, "Cy", "5A");
    Module1::egf = true;
    Module1::CFInside = namesList({"Docs", "Work"});
    Module1::CFGInside = namesList({"Shared"});
    const QString folder = swapped.isEmpty() ? root() : root() + "/" + swapped;
    // Limits the swap to the first matching create, and shows afterwards that it took place.
    bool done = false;
    // The injector is asked before the folder is made, so the swap comes between the run's check
    // of the outer folder and the create inside it. It then returns false to let the create go on.
    kit::FolderItem::setFailureInjector([&](const QString& op, const QString& path) {
        if (!done && op == QLatin1String("create") && path == root() + "/" + when) {
            done = swapForLink(folder, outside);
        }
        return false;
    });
    RunFolderTree();
    // Without this the test would also pass if the chosen folder was never reached and nothing was
    // swapped.
    QVERIFY(done);
    // The one thing asked of the run is that nothing appears behind the link. How it ends is left
    // open.
    QCOMPARE(tree(outside), QStringList{});
}

void TestFolderTree::stopPerRow_data()
{
    QTest::addColumn<int>("repeats");
    // The stopper waits until this path exists and then sets the stop. "" means that the stop is
    // set before the run begins.
    QTest::addColumn<QString>("seen");
    QTest::addColumn<QStringList>("kept");
    QTest::newRow("before the first row") << 0 << "" << QStringList{};
    // u2/Docs is the last folder of row 2, so rows 1 and 2 are whole and row 3 is not begun.
    QTest::newRow("after row 2") << 0 << "u2/Docs" << QStringList{"u1/", "u1/Docs/", "u2/", "u2/Docs/"};
    // The stop comes when u1-1 has just been made and three folders of row 1 are still to come.
    // They are made all the same, as Stop is heeded between rows and not between repeats.
    QTest::newRow("at the first repeat of row 1: the row is finished")
        << 2 << "u1-1" << QStringList{"u1-1/", "u1-1/Docs/", "u1-2/", "u1-2/Docs/"};
}

void TestFolderTree::stopPerRow()
{
    QFETCH(int, repeats);
    QFETCH(QString, seen);
    QFETCH(QStringList, kept);
    table(4);
    for (int row = 1; row <= 4; ++row)
        setRow(row, repeats ? QStringLiteral("u%1-<r>").arg(row) : QStringLiteral("u%1").arg(row));
    Module1::urpt = repeats;
    Module1::CFInside = namesList({"Docs"});
    // Lets the stopper take its turn soon after the awaited folder appears; with a longer slice
    // the run could be rows further on.
    kit::setTimeSliceMs(0);
    Module1::cncld = seen.isEmpty();
    kit::Thread stopper([&] {
        // The loop yields on every pass, since the run cannot make the awaited folder while the
        // stopper holds the turn.
        while (!seen.isEmpty() && !QFileInfo::exists(root() + "/" + seen))
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    stopper.Start();
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, FolderRunEnd::Cancelled);
    QCOMPARE(tree(root()), kept);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.doAReport);
    // A stopped run says what it made.
    QCOMPARE(Module1::alert.message, QStringLiteral("The folders export was stopped."));
    // The root was empty at the start, so the number of folders kept is also the number made; none
    // gives "0 folders were made". The path is filled in last, so a "%1" in it could not be taken
    // for a place marker.
    QCOMPARE(Module1::alert.explanation,
             QStringLiteral("%1 %2 in “%3” before the stop; nothing was made for the rows after it.")
                 .arg(kept.size())
                 .arg(kept.size() == 1 ? QStringLiteral("folder was made") : QStringLiteral("folders were made"))
                 .arg(root()));
    stopper.killAndWait();
}

void TestFolderTree::ends_data()
{
    QTest::addColumn<bool>("target");
    QTest::addColumn<int>("rows");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<FolderRunEnd>("end");
    // One step of the bar for every ten rows. Repeats do not count: 25 rows give 2 with and
    // without 3 repeats.
    QTest::addColumn<int>("max");
    QTest::addColumn<QString>("message");
    QTest::addColumn<bool>("report");
    // Without a root the run ends before it sets the message or the bar, and asks for no report,
    // although the table has three rows.
    QTest::newRow("no root") << false << 3 << 0 << FolderRunEnd::NoTarget << 0 << "" << false;
    // An empty table is a normal end, with its message and its report.
    QTest::newRow("no rows") << true << 0 << 0 << FolderRunEnd::Finished << 0 << "Creating 0 user folders" << true;
    QTest::newRow("25 rows") << true << 25 << 0 << FolderRunEnd::Finished << 2 << "Creating 25 user folders" << true;
    QTest::newRow("25 rows, 3 repeats") << true << 25 << 3 << FolderRunEnd::Finished << 2
                                        << "Creating 3 X 25 user folders" << true;
}

void TestFolderTree::ends()
{
    QFETCH(bool, target);
    QFETCH(int, rows);
    QFETCH(int, repeats);
    QFETCH(FolderRunEnd, end);
    QFETCH(int, max);
    QFETCH(QString, message);
    QFETCH(bool, report);
    table(rows);
    for (int row = 1; row <= rows; ++row)
        setRow(row, QStringLiteral("u%1<r>").arg(row));
    // Each name carries the placeholder, also in the cases with 0 repeats, where a row still gives
    // one folder.
    Module1::urpt = repeats;
    if (!target)
        Module1::fim = kit::FolderItem();
    const FolderRunResult result = RunFolderTree();
    QCOMPARE(result.end, end);
    QCOMPARE(Module1::progress.max, max);
    QCOMPARE(Module1::progress.message, message);
    QCOMPARE(Module1::progress.doAReport, report);
    // The sheet is closed at every end, also when there was no root to work in.
    QVERIFY(Module1::progress.clse);
    // 0 repeats count as one folder per row, so 25 rows make 25 folders, and with 3 repeats 75.
    const int folders = target ? rows * qMax(1, repeats) : 0;
    QCOMPARE(result.made, folders);
    QCOMPARE(tree(root()).size(), folders);
}

void TestFolderTree::workerThread()
{
    setRow(1, "a");
    setRow(2, "b");
    setRow(3, "c");
    Threader* worker = StartFolderTree();
    // The worker handed back is also the one remembered as the last, which the tests of the
    // folders entry rely on to find it.
    QCOMPARE(worker, lastFolderTreeWorker());
    // Set up before the test gives up its turn in wait(), so the signal is not missed.
    QSignalSpy finished(worker, &kit::Thread::finished);
    // Runs the event loop until the signal comes, for 5 seconds at most. The result and the tree
    // are read after it, when the worker no longer changes them.
    QVERIFY(finished.wait(5000));
    QCOMPARE(worker->result().end, FolderRunEnd::Finished);
    QCOMPARE(tree(root()), (QStringList{"a/", "b/", "c/"}));
}

// Runs the tests under a QCoreApplication, whose event loop workerThread needs for its wait.
QTEST_GUILESS_MAIN(TestFolderTree)
#include "tst_foldertree.moc"
