#include "MoverPaneTestSupport.h"
#include "TestData.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTest>

using namespace moverpane;

// The Mover pane driven through the main window: its first state, the two "Choose…" buttons, "Migrate All" and
// "Stop" on trees of homes in a temporary folder, the report the interface timer builds and "Save Report…".
class TestMoverPane : public QObject
{
    Q_OBJECT

    using Picture = QMap<QByteArray, QByteArray>;

    QTemporaryDir m_app;
    QTemporaryDir m_work;
    QString m_source;
    QString m_dest;

    // Two roots: the source homes carry the pupils' user names (one in capitals), the destination homes their
    // short names. Amy's Documents hold a folder named like an exclusion and a hidden file, Bob's destination
    // file is replaced, Cal's destination keeps a file of another name; eve matches nobody, notes.txt is a file.
    void makeRoots()
    {
        removeAll(m_work.filePath("roots"));
        m_source = m_work.filePath("roots/Old");
        m_dest = m_work.filePath("roots/New");
        makeTree(m_source, {"f Amy.Adams/Documents/a.txt alpha", "f Amy.Adams/Documents/Projects/p.txt project",
                            "f Amy.Adams/Documents/Library/cache.db cache", "f Amy.Adams/Documents/.DS_Store finder",
                            "f BOB.BROWN/Documents/b.txt new b", "f Cal.Cole/Documents/c1.txt",
                            "f Cal.Cole/Documents/c2.txt", "f eve/Documents/e.txt", "f notes.txt hello"});
        makeTree(m_dest, {"d amy", "f bob/Documents/b.txt old b", "f cal/Documents/keep.txt keep"});
    }

    // Imports the pupils, stores "Library" as the exclusion list through the exclusions sheet, chooses the roots
    // and sets the pane: destination homes by short name, copy or move, Replace, verification on.
    void setUpRun(bool move)
    {
        QVERIFY(importPupils());
        w().MoverFolderExclusions()->click();
        MoverExclusionsWindow* sheet = MoverExclusionsWindow::existing();
        QVERIFY(sheet);
        sheet->TextArea1()->setPlainText("Library");
        sheet->OKButton()->click();
        QVERIFY(!MoverExclusionsWindow::existing());
        chooseRoots(m_source, m_dest);
        w().Dmatchmenu()->setListIndex(1);
        w().CMMenu()->setListIndex(move ? 1 : 0);
        w().ReplacePopup()->setListIndex(1);
        w().VerifyCheckBox()->setValue(true);
    }

    QString golden(const QString& name) const
    {
        QFile file(fixture(name));
        if (!file.open(QIODevice::ReadOnly))
            return QStringLiteral("(no fixture %1)").arg(name);
        return QString::fromUtf8(file.readAll()).replace("@SOURCE@", m_source).replace("@DEST@", m_dest);
    }

    static QStringList lockedControls()
    {
        QStringList names;
        for (const QWidget* control : w().mover().lockedWhileRunning())
            names << control->objectName();
        return names;
    }
    static bool enabled(const QString& name)
    {
        auto* control = qobject_cast<QWidget*>(w().findControl(name));
        return control && control->isEnabled();
    }

private slots:
    void init()
    {
        freshProgram(m_app);
        makeRoots();
    }
    void cleanupTestCase()
    {
        resetImport();
        resetApplication(m_app);
    }

    void theFirstStartShowsTheInitialChoices();
    void choosingTheRoots();
    void aMissingRootOrNoUsersStartsNothing_data();
    void aMissingRootOrNoUsersStartsNothing();
    void migrateThroughTheWindow_data();
    void migrateThroughTheWindow();
    void stopDuringARunAndTheLockedControls();
    void aWriteThatFailsDuringAMoveLosesNoFile();
    void preparationsThatEndWithoutARun_data();
    void preparationsThatEndWithoutARun();
    void aSecondPressWhileARunPreparesStartsNothing();
    void aRunBetweenTwoTicksKeepsItsHeader();
    void savingTheReport();
    void theBarFollowsProgressBeyond32Bits();
    void aDistrictsReportIsShownWholeAndKeepsTheReadersSelection();
    void namesInTheReportAreShownAndSavedAsWritten_data();
    void namesInTheReportAreShownAndSavedAsWritten();
    void aRestartKeepsThePathsButNotTheRoots();
};

void TestMoverPane::theFirstStartShowsTheInitialChoices()
{
    QCOMPARE(w().Smatchmenu()->currentText(), QString("Username"));
    QCOMPARE(w().Dmatchmenu()->currentText(), QString("Username"));
    QCOMPARE(w().CMMenu()->currentText(), QString("Copy"));
    QCOMPARE(w().ReplacePopup()->currentText(), QString("Replace"));
    QCOMPARE(w().SFolder()->text(), QString("Documents"));
    QCOMPARE(w().DFolder()->text(), QString("Documents"));
    QVERIFY(w().VerifyCheckBox()->value());
    QVERIFY(w().SLocText()->text().isEmpty());
    QVERIFY(w().DLocText()->text().isEmpty());
    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    QVERIFY(!w().MigrateButton()->isEnabled());
    QVERIFY(!w().SaveReportButton()->isEnabled());
    QVERIFY(!Module1::sf.isValid());
    QVERIFY(!Module1::df.isValid());
}

// The two buttons ask with their prompts and the "Select" button; both paths shown enable "Migrate All", and a
// cancelled dialog leaves the path shown but the root none, so "Migrate All" refuses to start.
void TestMoverPane::choosingTheRoots()
{
    kit::dialogs::clearRequests();
    choose(w().choosebutton(), m_source);
    QCOMPARE(w().SLocText()->text(), m_source);
    QVERIFY(!w().MigrateButton()->isEnabled());
    choose(w().Dchoosebutton(), m_dest);
    QCOMPARE(w().DLocText()->text(), m_dest);
    QVERIFY(w().MigrateButton()->isEnabled());
    QCOMPARE(Module1::sf.posixPath(), m_source);
    QCOMPARE(Module1::df.posixPath(), m_dest);

    const QList<kit::dialogs::Request> asked = kit::dialogs::requests();
    QCOMPARE(asked.size(), 2);
    QCOMPARE(asked[0].kind, kit::dialogs::Kind::SelectFolder);
    QCOMPARE(asked[0].title, QString("Select a source folder which contains home directories"));
    QCOMPARE(asked[1].title, QString("Select a destination folder which contains home directories"));
    QCOMPARE(asked[0].acceptCaption, QString("Select"));
    QCOMPARE(asked[1].acceptCaption, QString("Select"));

    choose(w().choosebutton(), QString());
    QCOMPARE(w().SLocText()->text(), m_source);
    QVERIFY(w().MigrateButton()->isEnabled());
    QVERIFY(!Module1::sf.isValid());
    QVERIFY(importPupils());
    alertsShown();
    w().MigrateButton()->click();
    QVERIFY(!MoverModule::busy());
    QCOMPARE(alertsShown(), QStringList{"One of the folders is unavailable. Operation stopped."});
    QVERIFY(!QFile::exists(m_dest + "/amy/Documents"));
}

void TestMoverPane::aMissingRootOrNoUsersStartsNothing_data()
{
    QTest::addColumn<bool>("users");
    QTest::addColumn<QString>("gone");
    QTest::addColumn<QString>("alert");
    QTest::addColumn<int>("icon");
    QTest::addColumn<int>("beeps");
    const QString unavailable = "One of the folders is unavailable. Operation stopped.";
    QTest::newRow("no users imported") << false << ""
                                       << "There are no users imported. Choose Import from the File menu."
                                       << int(kit::dialogs::Icon::Note) << 0;
    QTest::newRow("no users, a root gone too")
        << false << "Old"
        << "There are no users imported. Choose Import from the File menu." << int(kit::dialogs::Icon::Note) << 0;
    QTest::newRow("the source root gone") << true << "Old" << unavailable << int(kit::dialogs::Icon::Stop) << 1;
    QTest::newRow("the destination root gone") << true << "New" << unavailable << int(kit::dialogs::Icon::Stop) << 1;
}

void TestMoverPane::aMissingRootOrNoUsersStartsNothing()
{
    QFETCH(bool, users);
    QFETCH(QString, gone);
    QFETCH(QString, alert);
    QFETCH(int, icon);
    QFETCH(int, beeps);
    if (users)
        QVERIFY(importPupils());
    chooseRoots(m_source, m_dest);
    if (!gone.isEmpty())
        removeAll(m_work.filePath("roots/" + gone));
    const Picture before = pictureOf(m_work.filePath("roots"));
    alertsShown();
    w().MigrateButton()->click();
    QVERIFY(!MoverModule::busy());
    QList<kit::dialogs::Icon> icons;
    int beeped = 0;
    QCOMPARE(alertsShown(&icons, &beeped), QStringList{alert});
    QCOMPARE(int(icons.value(0)), icon);
    QCOMPARE(beeped, beeps);
    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    QCOMPARE(pictureOf(m_work.filePath("roots")), before);
}

void TestMoverPane::migrateThroughTheWindow_data()
{
    QTest::addColumn<bool>("move");
    QTest::addColumn<QString>("report");
    QTest::newRow("copy") << false << "report-window-copy.txt";
    QTest::newRow("move") << true << "report-window-move.txt";
}

// The whole road: the homes paired by user name on one side and short name on the other, every file of the
// migrated subfolders compared by checksum afterwards, the report against its stored text.
void TestMoverPane::migrateThroughTheWindow()
{
    QFETCH(bool, move);
    QFETCH(QString, report);
    setUpRun(move);
    const Picture sourceBefore = pictureOf(m_source);
    const Picture bobOld = pictureOf(m_dest + "/bob/Documents");
    QVERIFY(migrate());

    QCOMPARE(shown(w().fmDetailsField()->text()), shown(golden(report)));
    QCOMPARE(w().mover().report(), w().fmDetailsField()->text());

    // What arrives is the same whether copied or moved: everything but the excluded folder, hidden files too;
    // Replace put Bob's new file in place of his old one; Cal's file of another name stays.
    Picture amy;
    for (const char* rel : {"a.txt", ".DS_Store", "Projects", "Projects/p.txt"})
        amy[rel] = sourceBefore.value(QByteArray("Amy.Adams/Documents/") + rel);
    QCOMPARE(pictureOf(m_dest + "/amy/Documents"), amy);
    QCOMPARE(pictureOf(m_dest + "/bob/Documents"),
             (Picture{{"b.txt", sourceBefore.value("BOB.BROWN/Documents/b.txt")}}));
    QVERIFY(bobOld.value("b.txt") != sourceBefore.value("BOB.BROWN/Documents/b.txt"));
    QCOMPARE(pictureOf(m_dest + "/cal/Documents"),
             (Picture{{"c1.txt", sourceBefore.value("Cal.Cole/Documents/c1.txt")},
                      {"c2.txt", sourceBefore.value("Cal.Cole/Documents/c2.txt")},
                      {"keep.txt", pictureOf(m_dest + "/cal/Documents").value("keep.txt")}}));
    QVERIFY(!QFile::exists(m_dest + "/eve"));

    // A copy leaves the source as it was; a move leaves only the excluded folder in the migrated subfolders.
    Picture sourceExpected = sourceBefore;
    if (move) {
        for (auto it = sourceBefore.begin(); it != sourceBefore.end(); ++it) {
            const QByteArray& rel = it.key();
            const bool migrated = rel.startsWith("Amy.Adams/Documents/") || rel.startsWith("BOB.BROWN/Documents/") ||
                                  rel.startsWith("Cal.Cole/Documents/");
            if (migrated && !rel.startsWith("Amy.Adams/Documents/Library"))
                sourceExpected.remove(rel);
        }
    }
    QCOMPARE(pictureOf(m_source), sourceExpected);

    // Idle again: the caption, the bar, the stop request and every control a run locks.
    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    QCOMPARE(w().fmprogressbar()->value(), 0);
    QVERIFY(!Module1::cncld);
    for (const QString& name : lockedControls())
        QVERIFY2(enabled(name), qPrintable(name));
    QVERIFY(alertsShown().isEmpty());
}

// Stop pressed while Bob's pair is being copied, from the moment the pane shows the run: the controls of a run
// locked, the others not, the bar's maximum the root's items times the users; changes made then do not reach the
// run; Bob's pair finishes, Cal's never starts, and the pane is idle again with the stop request cleared.
void TestMoverPane::stopDuringARunAndTheLockedControls()
{
    QCOMPARE(lockedControls(), QStringList({"Smatchmenu", "Dmatchmenu", "choosebutton", "Dchoosebutton", "CMMenu",
                                            "SFolder", "DFolder", "SaveReportButton"}));
    setUpRun(false);
    FaultyFileSystem fs;
    bool stopped = false;
    QStringList wronglyEnabled;
    QStringList wronglyLocked;
    int maximum = -1;
    fs.onStep = [&](const QByteArray& op, const QByteArray& path) {
        if (stopped || op != "createTarget" || !path.contains("/bob/"))
            return;
        stopped = true;
        // The run goes on only as the main window's timer shows it.
        while (w().MigrateButton()->text() != QLatin1String("Stop"))
            kit::YieldToNextThread();
        for (const QString& name : lockedControls()) {
            if (enabled(name))
                wronglyEnabled << name;
        }
        for (const char* name : {"ReplacePopup", "VerifyCheckBox", "MoverFolderExclusions", "MigrateButton"}) {
            if (!enabled(name))
                wronglyLocked << name;
        }
        maximum = w().fmprogressbar()->maximum();
        w().VerifyCheckBox()->setValue(false);
        w().ReplacePopup()->setListIndex(0);
        MoverModule::FolderExclusions = QStringLiteral("c1.txt");
        w().MigrateButton()->click();
    };
    linkRuns(&fs);
    QVERIFY(migrate());
    QVERIFY(stopped);
    QCOMPARE(wronglyEnabled, QStringList());
    QCOMPARE(wronglyLocked, QStringList());
    QCOMPARE(maximum, 5 * 4);

    const QString report = w().fmDetailsField()->text();
    QVERIFY2(report.endsWith("--------------------\r\r2016-03-01 10:22:33: Migration cancelled"),
             qPrintable(shown(report)));
    QVERIFY(report.contains(m_dest + "/bob/Documents\rCopying... Verifying... Successful!\r"));
    QVERIFY(!report.contains("not matched"));
    QVERIFY(!report.contains("Cal.Cole"));
    QCOMPARE(pictureOf(m_dest + "/bob/Documents").keys(), QList<QByteArray>{"b.txt"});
    QCOMPARE(pictureOf(m_dest + "/cal/Documents").keys(), QList<QByteArray>{"keep.txt"});

    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    QCOMPARE(w().fmprogressbar()->value(), 0);
    QVERIFY(!Module1::cncld);
    for (const QString& name : lockedControls())
        QVERIFY2(enabled(name), qPrintable(name));
    // The stop request is cleared once: one that another tool sets later stays set.
    Module1::cncld = true;
    int ticks = 0;
    const QMetaObject::Connection counting = connect(w().ATimer(), &kit::Timer::action, this, [&ticks] { ++ticks; });
    QVERIFY(QTest::qWaitFor([&ticks] { return ticks >= 2; }, 10000));
    disconnect(counting);
    QVERIFY(Module1::cncld);
    Module1::cncld = false;
}

// A write that fails half-way through one of Cal's files while moving: that file stays whole at its source, no
// part of it is left at the destination, and every other file is either still at its source or complete at the
// destination. The report says what was not moved, and the verification catches it too.
void TestMoverPane::aWriteThatFailsDuringAMoveLosesNoFile()
{
    setUpRun(true);
    FaultyFileSystem fs;
    fs.acrossDevices = true; // the move copies, as between two volumes
    fs.sourceSide = bytesOf(m_source);
    fs.halfWayPart = "Cal.Cole/Documents/c2.txt";
    fs.halfWayBytes = 1000;
    fs.chunk = 500;
    linkRuns(&fs);
    const Picture before = pictureOf(m_source);
    const Picture calBefore = pictureOf(m_dest + "/cal/Documents");
    QVERIFY(migrate());

    const Picture sourceAfter = pictureOf(m_source);
    for (const QString& home : {QString("Amy.Adams"), QString("BOB.BROWN"), QString("Cal.Cole")}) {
        const QString dest = home == "Amy.Adams" ? "amy" : home == "BOB.BROWN" ? "bob" : "cal";
        const QByteArray prefix = bytesOf(home + "/Documents/");
        const Picture arrived = pictureOf(m_dest + "/" + dest + "/Documents");
        for (auto it = before.begin(); it != before.end(); ++it) {
            if (!it.key().startsWith(prefix) || it.value() == "d")
                continue;
            const QByteArray rel = it.key().mid(prefix.size());
            const bool atSource = sourceAfter.value(it.key()) == it.value();
            const bool atDest = arrived.value(rel) == it.value();
            QVERIFY2(atSource != atDest, it.key().constData());
        }
    }
    QCOMPARE(sourceAfter.value("Cal.Cole/Documents/c2.txt"), before.value("Cal.Cole/Documents/c2.txt"));
    QCOMPARE(pictureOf(m_dest + "/cal/Documents").value("keep.txt"), calBefore.value("keep.txt"));
    QVERIFY(!pictureOf(m_dest + "/cal/Documents").contains("c2.txt"));
    const QString report = w().fmDetailsField()->text();
    QVERIFY2(report.contains(m_dest + "/cal/Documents\rMoving... Failed: 1 item could not be moved ("),
             qPrintable(shown(report)));
    QVERIFY(report.contains("Documents to " + m_dest + "/cal/Documents\r"));
    // A pair that was not moved whole leaves the migration unfinished.
    QVERIFY(report.endsWith(": Migration incomplete"));
}

void TestMoverPane::preparationsThatEndWithoutARun_data()
{
    QTest::addColumn<QString>("users");
    QTest::addColumn<bool>("formulationCancelled");
    QTest::newRow("duplicate user names") << "pupils-duplicate.txt" << false;
    QTest::newRow("the formulation cancelled") << "pupils.txt" << true;
}

// A run that ends while it prepares (the duplicate checks stop it, or its formulation is cancelled) sends the pane
// nothing: no header appears, the pane stays idle and no file is touched. The duplicate checks
// show their conflicts on the Accounts pane.
void TestMoverPane::preparationsThatEndWithoutARun()
{
    QFETCH(QString, users);
    QFETCH(bool, formulationCancelled);
    QVERIFY(importUsers(fixture(users), {"Username", "Short Name", "First Name", "Last Name"}));
    chooseRoots(m_source, m_dest);
    if (formulationCancelled)
        w().mover().runLink.Concatenation = [] { return false; };
    w().AppendReportField()->setText(QString());
    const Picture before = pictureOf(m_work.filePath("roots"));
    QVERIFY(migrate());
    QCOMPARE(w().fmDetailsField()->text(), QString());
    QCOMPARE(pictureOf(m_work.filePath("roots")), before);
    QVERIFY(alertsShown().isEmpty());
    if (!formulationCancelled) {
        QCOMPARE(w().TabPanel1()->value(), 2);
        QVERIFY2(w().AppendReportField()->text().contains("AMY.ADAMS", Qt::CaseInsensitive),
                 qPrintable(shown(w().AppendReportField()->text())));
    }
}

// While a run prepares (its names formulated and checked) the pane still reads "Migrate All" and its controls are
// open: pressed again it starts no second run, and choices changed then reach neither the run nor its header.
void TestMoverPane::aSecondPressWhileARunPreparesStartsNothing()
{
    setUpRun(false);
    int formulations = 0;
    const std::function<bool()> formulate = w().mover().runLink.Concatenation;
    w().mover().runLink.Concatenation = [&formulations, formulate] {
        ++formulations;
        return formulate();
    };
    w().MigrateButton()->click();
    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    w().CMMenu()->setListIndex(1);
    w().DFolder()->setText("Elsewhere");
    w().Smatchmenu()->setListIndex(1);
    w().MigrateButton()->click();
    QVERIFY(idle());
    QVERIFY(!QFile::exists(m_dest + "/amy/Elsewhere"));
    QCOMPARE(formulations, 1);
    QCOMPARE(w().fmDetailsField()->text().count(": Starting Copy Migration of"), 1);
    QCOMPARE(w().fmDetailsField()->text(), golden("report-window-copy.txt"));
}

// A run that starts and ends between two ticks of the interface timer still shows its header before its lines.
void TestMoverPane::aRunBetweenTwoTicksKeepsItsHeader()
{
    setUpRun(false);
    kit::Timer* timer = w().ATimer();
    timer->setMode(0);
    w().MigrateButton()->click();
    QVERIFY(QTest::qWaitFor([] { return MoverModule::InterfaceToggle.size() == 2; }, 30000));
    QCOMPARE(w().MigrateButton()->text(), QString("Migrate All"));
    timer->setMode(2);
    QVERIFY(idle());
    QCOMPARE(shown(w().fmDetailsField()->text()), shown(golden("report-window-copy.txt")));
    QVERIFY(w().SaveReportButton()->isEnabled());
}

// The saved file holds the report exactly, carriage returns and all; Cancel writes nothing; a file that cannot be
// written is reported and an old file of that name is left as it was.
void TestMoverPane::savingTheReport()
{
    setUpRun(false);
    QVERIFY(migrate());
    QVERIFY(w().SaveReportButton()->isEnabled());
    alertsShown();

    kit::dialogs::stageSaveFile(QString());
    w().SaveReportButton()->click();
    QVERIFY(QDir(m_work.path()).entryList({"*.txt"}).isEmpty());
    const QList<kit::dialogs::Request> asked = kit::dialogs::requests();
    QCOMPARE(asked.size(), 1);
    QCOMPARE(asked[0].kind, kit::dialogs::Kind::SaveFile);
    QCOMPARE(asked[0].detail, QString("Migration Report.txt"));
    QCOMPARE(asked[0].fileTypes, QString("text"));
    kit::dialogs::clearRequests();

    const QString saved = m_work.filePath("Migration Report.txt");
    QFile old(saved);
    QVERIFY(old.open(QIODevice::WriteOnly));
    old.write("an older report");
    old.close();
    kit::dialogs::stageSaveFile(saved);
    w().SaveReportButton()->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    // The pane's lines, each ended by a line feed as this system's text files end them.
    const QByteArray bytes = file.readAll();
    QCOMPARE(bytes, golden("report-window-copy-saved.txt").toUtf8());
    QVERIFY(!bytes.contains('\r'));
    QVERIFY(alertsShown().isEmpty());

    // A target whose folder has gone, and one taken by a folder: both reported, the folder left as it was.
    const QString taken = m_work.filePath("taken.txt");
    QDir().mkpath(taken + "/inside");
    for (const QString& target : {m_work.filePath("gone/Migration Report.txt"), taken}) {
        kit::dialogs::stageSaveFile(target);
        w().SaveReportButton()->click();
        QCOMPARE(alertsShown(), QStringList{"Unable to create the file."});
    }
    QVERIFY(!QFile::exists(m_work.filePath("gone")));
    QCOMPARE(QDir(taken).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList{"inside"});
}

// The interface timer applies each request once and scales a run's 64-bit progress into the bar: 50,000 source
// homes times 50,000 users does not fit the bar's own range.
void TestMoverPane::theBarFollowsProgressBeyond32Bits()
{
    // Each step waits for the timer's next tick to show it.
    auto shows = [](const std::function<bool()>& seen) { return QTest::qWaitFor(seen, kTestWaitMs); };
    kit::ProgressBar* bar = w().fmprogressbar();
    MoverModule::fmprogressmax = std::int64_t(50'000) * 50'000;
    MoverModule::fmprogressbar = 0;
    MoverModule::Details = "header\r";
    MoverModule::request(1);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Stop"); }));
    QCOMPARE(bar->maximum(), INT_MAX);
    QCOMPARE(w().fmDetailsField()->text(), QString("header\r"));
    QVERIFY(MoverModule::InterfaceToggle.isEmpty());
    MoverModule::fmprogressbar = MoverModule::fmprogressmax / 2;
    MoverModule::Details = "line\r";
    QVERIFY(shows([bar] { return qAbs(bar->value() - INT_MAX / 2) <= 1; }));
    // Applied once: the header stays where it is, the report grows.
    QCOMPARE(w().fmDetailsField()->text(), QString("header\rline\r"));
    MoverModule::fmprogressbar = MoverModule::fmprogressmax;
    QVERIFY(shows([bar] { return bar->value() == INT_MAX; }));
    Module1::cncld = true;
    MoverModule::request(2);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Migrate All"); }));
    QCOMPARE(bar->value(), 0);
    QCOMPARE(MoverModule::fmprogressbar, std::int64_t(0));
    QVERIFY(!Module1::cncld);
    QCOMPARE(w().fmDetailsField()->text(), QString("header\rline\r"));
}

// A run over 20,000 homes reports 120,000 lines: the hand-over shows every one in its place (a line the worker had
// only begun at a tick is finished at the next), the area follows the end, its text is selected and copied whole,
// and what the administrator selected while the run goes on stays selected as lines come. The report is kept one
// byte a character. "Migrate All" puts the insertion point at the end of the last report, nothing selected.
void TestMoverPane::aDistrictsReportIsShownWholeAndKeepsTheReadersSelection()
{
    auto shows = [](const std::function<bool()>& seen) { return QTest::qWaitFor(seen, kTestWaitMs); };
    kit::TextView* area = w().fmDetailsField();
    const QString header = QStringLiteral("2016-03-01 10:22:33: Starting Copy Migration of\r\r--------------------\r");
    MoverModule::Details = header;
    MoverModule::request(1);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Stop"); }));
    QCOMPARE(area->text(), header);
    area->selectAll();

    QString first, second;
    constexpr int homes = 20'000;
    for (int n = 1; n <= homes; ++n) {
        QString& part = n <= homes / 2 ? first : second;
        part += QStringLiteral("Matched contents of\r/Old/PUPIL%1/Documents\rto \r/New/pupil%1/Documents\rCopying... ")
                    .arg(n, 5, 10, QLatin1Char('0'));
        if (n == homes / 2)
            break;
        part += QStringLiteral("Successful!\r--------------------\r");
    }
    second = QStringLiteral("Successful!\r--------------------\r");
    for (int n = homes / 2 + 1; n <= homes; ++n)
        second += QStringLiteral("Matched contents of\r/Old/PUPIL%1/Documents\rto \r/New/pupil%1/Documents\r"
                                 "Copying... Successful!\r--------------------\r")
                      .arg(n, 5, 10, QLatin1Char('0'));
    second += QStringLiteral("\r2016-03-01 10:22:34: Migration completed");
    for (const QString& part : {first, second}) {
        const qsizetype before = w().mover().report().size();
        MoverModule::Details = part;
        QVERIFY(shows([before] { return w().mover().report().size() > before; }));
        QCOMPARE(area->selectedText(), QString(header).replace(u'\r', u'\n'));
    }
    const QString whole = header + first + second;
    QCOMPARE(w().mover().report(), whole);
    QVERIFY(w().mover().report().isLatin1());
    QCOMPARE(area->text(), whole);
    QCOMPARE(area->lineCount(), 3 + 6 * homes + 2);
    QCOMPARE(area->line(3 + 6 * (homes / 2 - 1) + 4), QStringLiteral("Copying... Successful!"));
    QCOMPARE(area->line(3 + 6 * (homes - 1) + 3), QStringLiteral("/New/pupil20000/Documents"));
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    QVERIFY(area->firstVisibleLine() > area->lineCount() - 30);
    area->selectAll();
    QTest::keySequence(area, QKeySequence::Copy);
    QCOMPARE(QApplication::clipboard()->text(), QString(whole).replace(u'\r', u'\n'));
    MoverModule::request(2);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Migrate All"); }));

    setUpRun(false);
    area->verticalScrollBar()->setValue(0);
    area->selectAll();
    w().MigrateButton()->click();
    QVERIFY(!area->hasSelection());
    QCOMPARE(area->verticalScrollBar()->value(), area->verticalScrollBar()->maximum());
    QVERIFY(idle());
    QCOMPARE(shown(area->text()), shown(golden("report-window-copy.txt")));
}

void TestMoverPane::namesInTheReportAreShownAndSavedAsWritten_data()
{
    QTest::addColumn<QString>("lines");
    QTest::newRow("a tab") << QStringLiteral("/Old/amy\tadams/Documents\r");
    QTest::newRow("a line feed in a name") << QStringLiteral("/Old/amy\nadams/Documents\r");
    QTest::newRow("a line feed after the line end") << QStringLiteral("/Old/amy\r\nadams/Documents\r");
    QTest::newRow("beyond Latin-1") << QString::fromUtf16(u"/Old/\u0141ukasz \u00c5sa/Documents\r");
    QTest::newRow("a byte that is no text, as the report shows it") << QStringLiteral("/Old/amy\\xFF/Documents\r");
    QTest::newRow("10,000 characters") << QStringLiteral("/Old/") + QString(10'000, u'x') + QStringLiteral("\r");
}

// A name's characters reach the report area and the saved report as the run wrote them, whatever they are: the
// area shows the lines a text area would show, the report keeps every character, and the file ends each line with
// a line feed as before.
void TestMoverPane::namesInTheReportAreShownAndSavedAsWritten()
{
    QFETCH(QString, lines);
    auto shows = [](const std::function<bool()>& seen) { return QTest::qWaitFor(seen, kTestWaitMs); };
    const QString header = QStringLiteral("2016-03-01 10:22:33: Starting Copy Migration of\r");
    const QString end = QStringLiteral("Copying... Successful!\r--------------------\r\r2016-03-01 10:22:34: Migration "
                                       "completed");
    MoverModule::Details = header;
    MoverModule::request(1);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Stop"); }));
    MoverModule::Details = lines + end;
    MoverModule::request(2);
    QVERIFY(shows([] { return w().MigrateButton()->text() == QLatin1String("Migrate All"); }));

    const QString whole = header + lines + end;
    QCOMPARE(w().mover().report(), whole);
    kit::TextArea area;
    area.setText(whole);
    QCOMPARE(w().fmDetailsField()->text(), area.text());
    const QStringList shownLines = area.text().split(u'\r');
    QCOMPARE(w().fmDetailsField()->lineCount(), int(shownLines.size()));
    for (int n = 0; n < shownLines.size(); ++n)
        QCOMPARE(w().fmDetailsField()->line(n), shownLines.at(n));

    const QString saved = m_work.filePath("Migration Report.txt");
    kit::dialogs::stageSaveFile(saved);
    w().SaveReportButton()->click();
    QFile file(saved);
    QVERIFY(file.open(QIODevice::ReadOnly));
    QString expected = whole;
    expected.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    // The saved report ends its last line too.
    expected += u'\n';
    QCOMPARE(QString::fromUtf8(file.readAll()), expected);
}

// The paths shown survive the program's quit, the roots do not: "Migrate All" waits for a "Choose…" and refuses
// to start until both roots are chosen again.
void TestMoverPane::aRestartKeepsThePathsButNotTheRoots()
{
    chooseRoots(m_source, m_dest);
    quitAndStartAgain(m_app);
    QCOMPARE(w().SLocText()->text(), m_source);
    QCOMPARE(w().DLocText()->text(), m_dest);
    QVERIFY(!Module1::sf.isValid());
    QVERIFY(!Module1::df.isValid());
    QVERIFY(!w().MigrateButton()->isEnabled());

    QVERIFY(importPupils());
    choose(w().choosebutton(), m_source);
    QVERIFY(w().MigrateButton()->isEnabled());
    alertsShown();
    w().MigrateButton()->click();
    QVERIFY(!MoverModule::busy());
    QCOMPARE(alertsShown(), QStringList{"One of the folders is unavailable. Operation stopped."});
    choose(w().Dchoosebutton(), m_dest);
    linkRuns();
    QVERIFY(migrate());
    QVERIFY(w().fmDetailsField()->text().endsWith(": Migration completed"));
}

QTEST_MAIN(TestMoverPane)
#include "tst_moverpane.moc"
