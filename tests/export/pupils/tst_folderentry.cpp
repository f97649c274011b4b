// The folders export entry and its preview: which names are formulated and checked for each naming choice, where
// each stop ends the run and whether the append report follows, the root folder's test, and the preview list.
#include "export/pupils/FolderTreeExport.h"

#include "EntryRecorder.h"
#include "PupilsTestSupport.h"
#include "kit/CoopThread.h"

#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

using namespace exportpupils;
using namespace pupilstest;

using Rows = std::vector<QStringList>;

// Each test fills the user table, lets an EntryRecorder stand in for the sheet, the checks, the
// folder dialog and the preview list, and calls ExportFolders or PreviewFolders with the
// recorder's link. The result is then read from three places: the recorder's log and rows, the
// progress and alert state in Module1, and the folders on disk. A real export goes on in a worker
// thread, which has to end before the disk is looked at.
class TestFolderEntry : public QObject
{
    Q_OBJECT

private slots:
    void init();
    // Puts back the slice that previewStopKeepsTheRowsBefore sets to 0. It stands here because a
    // failed check returns from the test at once, while cleanup still runs.
    void cleanup() { kit::setTimeSliceMs(10); }
    void steps_data();
    void steps();
    void directoryCheckStartsWithoutShortNameNumbers();
    void rootFolder_data();
    void rootFolder();
    void previewRows_data();
    void previewRows();
    void previewStopKeepsTheRowsBefore();

private:
    // Held by pointer so that init can give every test and data row a new directory; replacing it
    // deletes the old one with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestFolderEntry::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    // Sets the table up for two rows before they are filled. Rows count from 1.
    freshTable(2);
    setRow(1, "Ann Smith", "5A", "asmith");
    setRow(2, "Bob Jones", "5B", "bjones");
}

void TestFolderEntry::steps_data()
{
    QTest::addColumn<bool>("shortNames");
    QTest::addColumn<bool>("preview");
    // Names the step that stops the run; "" lets all steps pass.
    QTest::addColumn<QString>("stopAt");
    QTest::addColumn<QStringList>("log");
    // Compared when no worker starts. A started worker closes the sheet itself at its end, so the
    // flag would depend on how far it has come.
    QTest::addColumn<bool>("closeAsked");
    QTest::addColumn<bool>("workerStarted");

    const QString names = "Checking for name duplicates internally...";
    const QString shorts = "Checking for short name duplicates internally...";
    const QStringList head{"sheet", "Concatenation (Assembling Names)"};
    const QStringList headShort = head + QStringList{"ConcatenationShort (Assembling Short Names)"};
    const QStringList userChecks{"DupCheck (" + names + ")", "DupNetInfo (" + shorts + ")"};
    const QStringList shortChecks{"DupCheckShort (" + shorts + ")", "DupNetInfo (" + shorts + ")"};
    const QStringList dialog{"folder dialog:  | "};
    const QStringList preview{"preview: 2 rows"};
    const QStringList report{"DoAppendReport"};

    QTest::newRow("user names, export") << false << false << "" << head + userChecks + dialog + report << false << true;
    // With short names the full names are assembled first and the short ones after them, so both
    // assembling steps are logged.
    QTest::newRow("short names, export") << true << false << "" << headShort + shortChecks + dialog + report << false
                                         << true;
    QTest::newRow("user names, preview") << false << true << "" << head + userChecks + preview + report << true
                                         << false;
    QTest::newRow("short names, preview")
        << true << true << "" << headShort + shortChecks + preview + report << true << false;
    // The stop comes at the first assembling step, so the short one is never reached although
    // short names are chosen.
    QTest::newRow("Stop while user names are assembled") << true << false << "Concatenation" << head << false << false;
    QTest::newRow("Stop while short names are assembled")
        << true << false << "ConcatenationShort" << headShort << false << false;
    // mid(0, 1) keeps the first check and drops the directory check, which is not made after a
    // conflict. Compare the next row, where the same stop among short names is still followed by
    // the report.
    QTest::newRow("user names in conflict: no report")
        << false << false << "DupCheck" << head + userChecks.mid(0, 1) << false << false;
    QTest::newRow("short names in conflict: the report follows")
        << true << false << "DupCheckShort" << headShort + shortChecks.mid(0, 1) + report << false << false;
    // Of the five stops this is the one that also asks the sheet to close.
    QTest::newRow("conflict with the directory: the sheet closes, the report follows")
        << false << false << "DupNetInfo" << head + userChecks + report << true << false;
}

void TestFolderEntry::steps()
{
    QFETCH(bool, shortNames);
    QFETCH(bool, preview);
    QFETCH(QString, stopAt);
    QFETCH(QStringList, log);
    QFETCH(bool, closeAsked);
    QFETCH(bool, workerStarted);

    EntryRecorder recorder;
    // The assembling steps answer whether they went well, the three checks whether they stop the
    // run, so the comparison is turned round between the two kinds.
    recorder.concatenationOk = stopAt != "Concatenation";
    recorder.concatenationShortOk = stopAt != "ConcatenationShort";
    recorder.dupCheckStops = stopAt == "DupCheck";
    recorder.dupCheckShortStops = stopAt == "DupCheckShort";
    recorder.dupNetInfoStops = stopAt == "DupNetInfo";
    recorder.folder = m_dir->path();
    Module1::CFUseShortName = shortNames;
    Module1::DupNumberBox.value = true;
    // The entry's effect is seen through the last worker: if the pointer has changed after the
    // call, a worker was started.
    Threader* before = lastFolderTreeWorker();

    Module1::ExportFolders(preview, recorder.link());
    QCOMPARE(recorder.log, log);
    QCOMPARE(lastFolderTreeWorker() != before, workerStarted);
    if (workerStarted) {
        QVERIFY(ended(lastFolderTreeWorker()));
        // The folder names show which table column was used: "Ann Smith" is the user name of row 1
        // and "asmith" its short name.
        const QString a = shortNames ? "asmith/" : "Ann Smith/";
        const QString b = shortNames ? "bjones/" : "Bob Jones/";
        QCOMPARE(tree(m_dir->path()), (QStringList{a, b}));
    } else {
        QCOMPARE(Module1::progress.clse, closeAsked);
        QCOMPARE(tree(m_dir->path()), QStringList{});
    }

    // Without "Append number for duplicates" the report is never refreshed by the entry.
    recorder.log.clear();
    // A second run with the same stops still set in the recorder. The log was cleared first, as
    // the report entry of the first run would otherwise be found.
    Module1::DupNumberBox.value = false;
    Module1::ExportFolders(true, recorder.link());
    QVERIFY(!recorder.log.contains("DoAppendReport"));
}

void TestFolderEntry::directoryCheckStartsWithoutShortNameNumbers()
{
    Module1::CFUseShortName = true;
    // Left over from an earlier run, one entry per row and entry 0, which belongs to no row.
    UsersModule::anrn = {4, 4, 4};
    EntryRecorder recorder;
    QList<int> seenByCheck;
    // Plays a check that gives row 1 the number 2 and lets the run go on by returning false.
    exportcommon::preparationSteps().dupCheckShort = [] {
        UsersModule::ansn[1] = 2;
        return false;
    };
    exportcommon::preparationSteps().dupNetInfo = [&] {
        seenByCheck = UsersModule::ansn;
        return false;
    };
    Module1::ExportFolders(true, recorder.link());
    // The 2 set by the short name check is gone when the directory check looks, so the numbers are
    // cleared between the two.
    QCOMPARE(seenByCheck, (QList<int>{0, 0, 0}));
    // Clearing begins at row 1: entry 0 keeps its 4.
    QCOMPARE(UsersModule::anrn, (QList<int>{4, 0, 0}));
}

void TestFolderEntry::rootFolder_data()
{
    QTest::addColumn<QString>("answer"); // "" cancelled; relative names lie in the test's folder
    QTest::addColumn<bool>("started");
    // A relative name like the answer; the test puts the directory in front of it. "" means that
    // no alert is raised.
    QTest::addColumn<QString>("alert");
    QTest::newRow("cancelled") << "" << false << "";
    QTest::newRow("a writeable folder") << "root" << true << "";
    QTest::newRow("a folder that is gone") << "gone" << false << "gone";
    QTest::newRow("a file") << "file" << false << "file";
}

void TestFolderEntry::rootFolder()
{
    QFETCH(QString, answer);
    QFETCH(bool, started);
    QFETCH(QString, alert);
    QVERIFY(QDir(m_dir->path()).mkdir("root"));
    QVERIFY(writeFile(m_dir->filePath("file"), "x"));
    // A root from an earlier run, there to show that the dialog's answer replaces it.
    Module1::fim = kit::FolderItem("/the/last/root");
    EntryRecorder recorder;
    recorder.folder = answer.isEmpty() ? QString() : m_dir->filePath(answer);
    Threader* before = lastFolderTreeWorker();

    Module1::ExportFolders(false, recorder.link());
    QCOMPARE(lastFolderTreeWorker() != before, started);
    // Holds for all rows, so cancelling leaves an empty root and not the earlier one.
    QCOMPARE(Module1::fim.path(), recorder.folder);
    if (started) {
        QVERIFY(ended(lastFolderTreeWorker()));
        QCOMPARE(tree(m_dir->filePath("root")), (QStringList{"Ann Smith/", "Bob Jones/"}));
        return;
    }
    // Cancelling and a refused folder both close the sheet without a worker; the alert is what
    // tells them apart.
    QVERIFY(Module1::progress.clse);
    if (alert.isEmpty()) {
        QVERIFY(!Module1::alert.pending);
        return;
    }
    QCOMPARE(Module1::alert.message, "The folder \"" + m_dir->filePath(alert) + "\" does not appear to be writeable.");
    QCOMPARE(Module1::alert.explanation, "");
    QCOMPARE(Module1::alert.icon, 0);
    QVERIFY(!Module1::alert.beep);
    QCOMPARE(tree(m_dir->filePath("root")), QStringList{});
}

void TestFolderEntry::previewRows_data()
{
    QTest::addColumn<bool>("shortNames");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QString>("heading");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("failAt"); // the table row at which the preview fails; 0: none

    // Without repeats the placeholder is not replaced, so the list shows "Ann<r>" as it stands in
    // the table.
    QTest::newRow("user names") << false << 0 << "Real Name/Username" << QStringList{"Ann<r>", "Bob<r>"}
                                << "Previewing 2 user folders" << 0;
    // A cell with several short names takes one line of the list: "a,b" is not split.
    QTest::newRow("short names, several in one")
        << true << 0 << "Short Name" << QStringList{"a,b", "bj"} << "Previewing 2 user folders" << 0;
    // Each row is listed with all its repeats before the next: <r> becomes 1, 2, 3 for Ann, then
    // for Bob, six lines in all.
    QTest::newRow("two rows, three repeats")
        << false << 3 << "Real Name/Username" << QStringList{"Ann1", "Ann2", "Ann3", "Bob1", "Bob2", "Bob3"}
        << "Previewing 3 X 2 user folders" << 0;
    QTest::newRow("a failure at the second row: the first row's folders stay listed")
        << false << 3 << "Real Name/Username" << QStringList{"Ann1", "Ann2", "Ann3"} << "Previewing 3 X 2 user folders"
        << 2;
}

void TestFolderEntry::previewRows()
{
    QFETCH(bool, shortNames);
    QFETCH(int, repeats);
    QFETCH(QString, heading);
    QFETCH(QStringList, names);
    QFETCH(QString, message);
    QFETCH(int, failAt);
    setRow(1, "Ann<r>", "5A", "a,b");
    setRow(2, "Bob<r>", "5A", "bj");
    Module1::urpt = repeats;
    Module1::CFUseShortName = shortNames;
    Module1::egf = true; // group and inner folders never show
    Module1::CFInside = namesList({"Docs"});
    Module1::CFGInside = namesList({"Shared"});
    EntryRecorder recorder;
    // A line that must be gone afterwards, as a preview replaces the list and does not add to it.
    recorder.rows = Rows{QStringList{"from an earlier preview"}};
    // Rows count from 1, so a failAt of 0 never matches and nothing is thrown.
    setPreviewFaultInjector([failAt](int row) {
        if (row == failAt)
            throw std::runtime_error("no memory for the list");
    });
    // The injector outlives the test, and a failed check returns early, so a scope guard removes
    // it on every way out.
    const auto clear = qScopeGuard([] { setPreviewFaultInjector({}); });

    Module1::PreviewFolders(recorder.link());
    QCOMPARE(recorder.headings, QStringList{heading});
    Rows expected;
    for (const QString& name : names)
        expected.push_back(QStringList{name});
    QCOMPARE(recorder.rows, expected);
    QCOMPARE(Module1::progress.message, message);
    // A failure raises the alert and holds back the report, but the message set at the start stays
    // and the sheet closes as usual.
    QCOMPARE(Module1::progress.doAReport, failAt == 0);
    QCOMPARE(Module1::alert.pending, failAt != 0);
    QVERIFY(Module1::progress.clse);
    QVERIFY(!Module1::progress.Rfresh);
}

void TestFolderEntry::previewStopKeepsTheRowsBefore()
{
    freshTable(25);
    for (int row = 1; row <= 25; ++row)
        setRow(row, QStringLiteral("u%1").arg(row));
    // Exactly ten rows are expected, so the stopper has to get its turn between row 10 and row 11;
    // hence a slice of 0 in place of the usual 10.
    kit::setTimeSliceMs(0);
    // The bar reaches its first tenth at row 10; Stop then comes before row 11.
    kit::Thread stopper([] {
        // The threads take turns, so the waiting loop has to yield or the preview would not move
        // on.
        while (Module1::progress.val < 1)
            kit::YieldToNextThread();
        Module1::cncld = true;
    });
    // Started before the preview, which runs on the test's own thread and does not return until it
    // has ended.
    stopper.Start();
    EntryRecorder recorder;
    Module1::PreviewFolders(recorder.link());
    QCOMPARE(int(recorder.rows.size()), 10);
    QCOMPARE(recorder.rows.back(), QStringList{"u10"});
    // One step of the bar stands for ten rows: 25 rows give 2, and the five left over add none.
    QCOMPARE(Module1::progress.max, 2);
    QVERIFY(Module1::progress.clse);
    // A stopped preview closes the sheet but asks for no report.
    QVERIFY(!Module1::progress.doAReport);
    stopper.killAndWait();
}

// Dialogs, sheet and list are played by the recorder, so no GUI application is needed.
QTEST_GUILESS_MAIN(TestFolderEntry)
#include "tst_folderentry.moc"
