/*
 * Drives the mover's shared state directly, with no window and no finished migration: a test
 * queues requests and report text in MoverModule, calls applyHandOver as a timer tick would, and
 * reads what a recording pane was told. The other tests call the button, folder, header, saving
 * and exclusion functions and compare return values, files on disk and the alert left in Module1.
 * Because MoverModule and Module1 are global, a value set by one test would reach the next, so
 * init resets them before every test function and every data row.
 */
#include "MoverTestSupport.h"
#include "tools/mover/MigrationReport.h"
#include "tools/mover/MoverActions.h"

#include <QTemporaryDir>
#include <QTest>

#include <climits>

// The Mover's shared state and what its pane computes: the hand-over that the interface timer applies, the start
// and stop of a run, the roots, the report header and its saving, and the exclusion list's texts.
class TestMoverState : public QObject
{
    Q_OBJECT

    // A pane that records what the hand-over did to it, in order.
    struct Recorder
    {
        // One entry per callback, in call order, so a comparison with this list catches a wrong
        // order and also a call too many.
        QStringList events;
        QString report;
        int bar = 0;
        // The callbacks capture this, so the recorder must stay alive and in place for as long as
        // the returned link is used.
        MoverModule::PaneLink link()
        {
            MoverModule::PaneLink l;
            // Emptying the report here makes the order of the hand-over visible: text appended
            // before this call would be lost from the report.
            l.interfaceoff = [this] {
                events << "running";
                report.clear();
            };
            l.interfaceon = [this] { events << "idle"; };
            l.appendReport = [this](const QString& text) {
                events << "text";
                report += text;
            };
            // The hand-over reads the bar through this and writes it through setProgress; a bar
            // already at the wanted value is expected to produce no "bar" event.
            l.progressValue = [this] { return bar; };
            l.setProgress = [this](int v) {
                events << QString("bar %1").arg(v);
                bar = v;
            };
            return l;
        }
    };

private slots:
    void init() { freshMover(); }

    void linesArriveInOrderAndOnce();
    void aRunBetweenTwoTicksKeepsItsHeader();
    void theEndRequestClearsStopOnce();
    void progressBeyond32Bits_data();
    void progressBeyond32Bits();
    void migrateButton_data();
    void migrateButton();
    void choosingRoots();
    void headerText_data();
    void headerText();
    void savedReportEndsItsLinesWithLineFeeds();
    void aFailedSaveIsReported();
    void exclusionTexts();
};

void TestMoverState::linesArriveInOrderAndOnce()
{
    Recorder pane;
    MoverModule::request(1);
    MoverModule::Details += "header\r";
    MoverModule::applyHandOver(pane.link());
    // A thousand separate appends between two ticks must reach the pane as a single "text" event
    // with nothing lost or reordered.
    for (int i = 0; i < 1000; ++i)
        MoverModule::Details += QString("line %1\r").arg(i);
    MoverModule::applyHandOver(pane.link());
    // Nothing is pending any more, so this tick must add no event and must not repeat the text.
    MoverModule::applyHandOver(pane.link());
    QString expected = "header\r";
    for (int i = 0; i < 1000; ++i)
        expected += QString("line %1\r").arg(i);
    QCOMPARE(pane.report, expected);
    QCOMPARE(pane.events, QStringList({"running", "text", "text"}));
    // The hand-over has to drain both the text buffer and the request queue; text left in either
    // would be applied again at the next tick.
    QCOMPARE(MoverModule::Details, QString());
    QVERIFY(MoverModule::InterfaceToggle.isEmpty());
}

// Start and end requested before the next tick: the report is emptied, the run's header and lines follow, and
// then the pane goes idle.
void TestMoverState::aRunBetweenTwoTicksKeepsItsHeader()
{
    Recorder pane;
    // Old text in the pane shows that the start request really clears it, since the final
    // comparison is for the whole report.
    pane.report = "the previous run's report";
    MoverModule::request(1);
    MoverModule::Details += "2016-03-01 10:22:33: Starting Copy Migration of\r";
    MoverModule::Details += "\r2016-03-01 10:22:34: Migration completed";
    MoverModule::request(2);
    // One tick finds a start, two pieces of text and an end. The text must go in after the
    // clearing and before the pane goes idle, which the event list below pins down.
    MoverModule::applyHandOver(pane.link());
    QCOMPARE(pane.events, QStringList({"running", "text", "idle"}));
    QCOMPARE(pane.report, QString("2016-03-01 10:22:33: Starting Copy Migration of\r\r2016-03-01 10:22:34: Migration "
                                  "completed"));
    QVERIFY(!MoverModule::busy());
}

void TestMoverState::theEndRequestClearsStopOnce()
{
    Recorder pane;
    Module1::cncld = true;
    MoverModule::fmprogressmax = 10;
    MoverModule::fmprogressbar = 7;
    // The bar matches the module's 7 of 10 beforehand, so the later "bar 0" can only come from
    // applying the end of the run.
    pane.bar = 7;
    MoverModule::request(2);
    MoverModule::applyHandOver(pane.link());
    QVERIFY(!Module1::cncld);
    QCOMPARE(pane.bar, 0);
    // Another tool's stop, set after the end was applied, stays set.
    Module1::cncld = true;
    MoverModule::applyHandOver(pane.link());
    QVERIFY(Module1::cncld);
    // Both ticks together give one "idle" and one "bar 0": the second tick found no request and a
    // bar already at 0.
    QCOMPARE(pane.events, QStringList({"idle", "bar 0"}));
}

void TestMoverState::progressBeyond32Bits_data()
{
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<qint64>("value");
    QTest::addColumn<int>("barMaximum");
    QTest::addColumn<int>("barValue");
    QTest::newRow("small run") << qint64(600) << qint64(300) << 600 << 300;
    QTest::newRow("the last pair of a small run") << qint64(600) << qint64(600) << 600 << 600;
    // The first factor is widened before multiplying, since 50,000 * 50,000 is 2,500,000,000 and
    // INT_MAX is 2,147,483,647; in plain int the product would overflow.
    const qint64 big = qint64(50000) * 50000;
    // The maximum is capped at INT_MAX and the value scaled by the same ratio: 1,250,000,000 of
    // 2,500,000,000 becomes about 1,073,741,823.
    QTest::newRow("50,000 items by 50,000 users, half way") << big << big / 2 << INT_MAX << INT_MAX / 2;
    QTest::newRow("50,000 by 50,000 at the end") << big << big << INT_MAX << INT_MAX;
    // A zero maximum is the case where scaling by a ratio would divide by zero; both results must
    // be 0.
    QTest::newRow("nothing to do") << qint64(0) << qint64(0) << 0 << 0;
}

void TestMoverState::progressBeyond32Bits()
{
    QFETCH(qint64, maximum);
    QFETCH(qint64, value);
    QFETCH(int, barMaximum);
    QFETCH(int, barValue);
    MoverModule::fmprogressmax = maximum;
    MoverModule::fmprogressbar = value;
    QCOMPARE(MoverModule::barMaximum(), barMaximum);
    // Scaling a large value may round either way, so a difference of one is accepted; the maximum
    // above must match exactly.
    QVERIFY(qAbs(MoverModule::barValue() - barValue) <= 1);
}

void TestMoverState::migrateButton_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<bool>("hasusers");
    QTest::addColumn<QString>("roots"); // "both", "no source", "destination gone"
    QTest::addColumn<bool>("busy");
    QTest::addColumn<movertool::MigrateOutcome>("outcome");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<int>("icon");
    QTest::addColumn<bool>("beep");
    using O = movertool::MigrateOutcome;
    // Differs from the last row in its caption: with a run in progress "Stop" raises the stop
    // flag, while "Migrate All" only answers Busy.
    QTest::newRow("stop") << "Stop" << true << "both" << true << O::StopRequested << "" << 0 << false;
    // Both roots exist here, so the missing users alone must cause the refusal.
    QTest::newRow("no users, even with both roots")
        << "Migrate All" << false << "both" << false << O::NoUsers
        << "There are no users imported. Choose Import from the File menu." << 2 << false;
    QTest::newRow("source root not chosen") << "Migrate All" << true << "no source" << false << O::FolderUnavailable
                                            << "One of the folders is unavailable. Operation stopped." << 0 << true;
    QTest::newRow("destination root gone")
        << "Migrate All" << true << "destination gone" << false << O::FolderUnavailable
        << "One of the folders is unavailable. Operation stopped." << 0 << true;
    QTest::newRow("a run is still preparing") << "Migrate All" << true << "both" << true << O::Busy << "" << 0 << false;
}

void TestMoverState::migrateButton()
{
    QFETCH(QString, caption);
    QFETCH(bool, hasusers);
    QFETCH(QString, roots);
    QFETCH(bool, busy);
    QFETCH(movertool::MigrateOutcome, outcome);
    QFETCH(QString, alert);
    QFETCH(int, icon);
    QFETCH(bool, beep);
    QTemporaryDir dir;
    QDir().mkpath(dir.path() + "/a");
    QDir().mkpath(dir.path() + "/b");
    Module1::hasusers = hasusers;
    Module1::sf = roots == "no source" ? kit::FolderItem() : kit::FolderItem(dir.path() + "/a");
    // The folder "gone" is never created, so this item has a path with nothing behind it, while
    // "no source" above is an item without a path. Both must end as FolderUnavailable.
    Module1::df = kit::FolderItem(dir.path() + (roots == "destination gone" ? "/gone" : "/b"));
    // A request that no tick has applied yet counts as busy, so no real run has to be started for
    // these rows.
    if (busy)
        MoverModule::request(2);
    // Default settings and an empty link are enough because no row gets as far as starting a run.
    QCOMPARE(movertool::migrateButtonAction(caption, movertool::Settings(), movertool::RunLink()), outcome);
    QCOMPARE(Module1::alert.pending, !alert.isEmpty());
    QCOMPARE(Module1::alert.message, alert);
    if (!alert.isEmpty()) {
        QCOMPARE(Module1::alert.icon, icon);
        QCOMPARE(Module1::alert.beep, beep);
    }
    // The stop flag may be raised by the "Stop" caption alone; every refusal must leave it down.
    QCOMPARE(Module1::cncld, outcome == movertool::MigrateOutcome::StopRequested);
}

void TestMoverState::choosingRoots()
{
    QTemporaryDir dir;
    kit::FolderItem root;
    // The chosen folder is stored in root through the reference, and the path to display comes
    // back as the result.
    QString shown = movertool::rootChosen(kit::FolderItem(dir.path()), root, QString());
    QCOMPARE(shown, dir.path());
    QCOMPARE(root.posixPath(), dir.path());
    // The button needs both texts, so one chosen root is not enough.
    QVERIFY(!movertool::migrateEnabled(shown, QString()));
    QVERIFY(movertool::migrateEnabled(shown, "/Volumes/New/Users"));
    // A cancelled dialog leaves the root none but the old path shown.
    shown = movertool::rootChosen(kit::FolderItem(), root, shown);
    QCOMPARE(shown, dir.path());
    // Text and root can now disagree: migrateEnabled sees only the text, and the missing root is
    // noticed when the button is pressed, as FolderUnavailable.
    QVERIFY(!root.isValid());
    QCOMPARE(movertool::sourcePrompt, QString("Select a source folder which contains home directories"));
    QCOMPARE(movertool::destinationPrompt, QString("Select a destination folder which contains home directories"));
    QCOMPARE(movertool::chooseButtonCaption, QString("Select"));
}

void TestMoverState::headerText_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<bool>("sourceShort");
    QTest::addColumn<bool>("destShort");
    QTest::addColumn<QString>("header");
    // Each side picks its placeholder by its own flag: sourceShort false gives <Username>,
    // destShort true gives <Short Name>.
    QTest::newRow("copy, user names to short names")
        << false << false << true
        << "2016-03-01 10:22:33: Starting Copy Migration of\r/Volumes/Old/Users/<Username>/Documents\rto\r"
           "/Volumes/New/Users/<Short Name>/Documents.\r\r--------------------\r";
    QTest::newRow("move, short names to user names")
        << true << true << false
        << "2016-03-01 10:22:33: Starting Move Migration of\r/Volumes/Old/Users/<Short Name>/Documents\rto\r"
           "/Volumes/New/Users/<Username>/Documents.\r\r--------------------\r";
}

void TestMoverState::headerText()
{
    QFETCH(bool, move);
    QFETCH(bool, sourceShort);
    QFETCH(bool, destShort);
    QFETCH(QString, header);
    // The values are matched to the fields by position, and the last three are all bool, so
    // swapping two of them would still compile.
    movertool::ReportSettings s{
        "/Volumes/Old/Users", "/Volumes/New/Users", "Documents", "Documents", move, sourceShort, destShort};
    QCOMPARE(shown(movertool::header(s, QDateTime(QDate(2016, 3, 1), QTime(10, 22, 33)))), shown(header));
}

void TestMoverState::savedReportEndsItsLinesWithLineFeeds()
{
    QTemporaryDir dir;
    const QString path = dir.filePath(movertool::reportFileName);
    QFile old(path);
    old.open(QIODevice::WriteOnly);
    old.write("an older, longer report that must not show through at the end");
    old.close();
    const QString text = "2016-03-01 10:22:33: Starting Copy Migration of\r/Volumes/Old/Users/<Username>/Dokumente "
                         "\u00e9\r\r2016-03-01 10:22:34: Migration completed";
    QVERIFY(movertool::saveReportAction(kit::FolderItem(path), text));
    QFile saved(path);
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // Every carriage return becomes a line feed, the empty line survives as two in a row, "é" is
    // written as the UTF-8 bytes C3 A9, and one line feed is added because the text ends without a
    // line end.
    QCOMPARE(saved.readAll(), QByteArray("2016-03-01 10:22:33: Starting Copy Migration of\n/Volumes/Old/Users/<Username>/"
                                          "Dokumente \xC3\xA9\n\n2016-03-01 10:22:34: Migration completed\n"));
    QVERIFY(!Module1::alert.pending);
    saved.close();
    // A report whose last line has its line end already gets no second one.
    QVERIFY(movertool::saveReportAction(kit::FolderItem(path), "one\rtwo\r"));
    QVERIFY(saved.open(QIODevice::ReadOnly));
    // This text is shorter than the one saved just before, so the exact match also shows that the
    // file is cut to its new length.
    QCOMPARE(saved.readAll(), QByteArray("one\ntwo\n"));
}

void TestMoverState::aFailedSaveIsReported()
{
    QTemporaryDir dir;
    // The parent folder does not exist, so creating the file fails even for root, which a test
    // based on permissions could not ensure.
    const kit::FolderItem target(dir.filePath("no such folder/Migration Report.txt"));
    QVERIFY(!movertool::saveReportAction(target, "report"));
    QVERIFY(Module1::alert.pending);
    QCOMPARE(Module1::alert.message, QString("Unable to create the file."));
    // The explanation must name the folder, not the file; what follows the folder is left open.
    QVERIFY(Module1::alert.explanation.startsWith("Perhaps the permissions don't allow this file to be written in " +
                                                  dir.filePath("no such folder")));
}

void TestMoverState::exclusionTexts()
{
    QCOMPARE(movertool::commonHomeFolderItems(),
             QString("Desktop\rDocuments\rDownloads\rLibrary\rMovies\rMusic\rPictures\rPublic\rSites"));
    // A line feed, a CR LF pair and the paragraph separator U+2029 each turn into one carriage
    // return. The blank line and the space after "Cache" are kept as typed.
    QCOMPARE(movertool::exclusionsFromTextArea("Library\nCache \n\nTemp\r\nx\u2029y"),
             QString("Library\rCache \r\rTemp\rx\ry"));
    const QString stored = "Library\rCache \r\rTemp";
    // Showing a stored list and reading it back must change nothing, or the list would alter
    // merely by being displayed.
    QCOMPARE(movertool::exclusionsFromTextArea(movertool::exclusionsForTextArea(stored)), stored);
    QCOMPARE(movertool::exclusionsLabel, QString("Exclude these files or folders"));
    QCOMPARE(movertool::commonItemsCaption, QString("Common home folder items"));
}

QTEST_GUILESS_MAIN(TestMoverState)
#include "tst_moverstate.moc"
