#include "AppTestSupport.h"
#include "app/services/ProgressBox.h"

#include "app/Menu.h"
#include "support/FrameSlack.h"

#include <QApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QTimer>
#include <QCloseEvent>
#include <QWindow>

// The progress sheet: the row-to-bar scaler, its timer's tick and Stop.
class TestProgressBox : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanupTestCase()
    {
        closeSheet();
        resetApplication(m_dir);
    }
    void init() { closeSheet(); }

    // The value written per row, and how often the field changes.
    void scalerCountsTensOfRows_data()
    {
        QTest::addColumn<int>("rows");
        QTest::addColumn<int>("startTenth");
        QTest::addColumn<int>("max");
        QTest::addColumn<QList<int>>("values"); // after rows 1..rows
        QTest::addColumn<int>("writes");
        QTest::newRow("5 rows: max 0, nothing written") << 5 << 0 << 0 << QList<int>{0, 0, 0, 0, 0} << 0;
        QList<int> v25;
        for (int r = 1; r <= 25; ++r)
            v25 << r / 10;
        QTest::newRow("25 rows") << 25 << 0 << 2 << v25 << 2;
        QList<int> v30;
        for (int r = 1; r <= 30; ++r)
            v30 << r / 10;
        QTest::newRow("30 rows") << 30 << 0 << 3 << v30 << 3;
        QTest::newRow("after a run that ended at tenth 5") << 3 << 5 << 0 << QList<int>{0, 0, 0} << 1;
    }
    void scalerCountsTensOfRows()
    {
        QFETCH(int, rows);
        QFETCH(int, startTenth);
        QFETCH(int, max);
        QFETCH(QList<int>, values);
        QFETCH(int, writes);
        Module1::pbvalue = startTenth;
        ProgressBox::instance();
        Module1::progress.val = -7; // so that the first write shows
        Module1::progress.max = int(rows / 10.0);
        QCOMPARE(Module1::progress.max, max);
        int changes = 0;
        int last = Module1::progress.val;
        for (int r = 1; r <= rows; ++r) {
            Module1::pbscaler(r);
            if (Module1::progress.val != last) {
                ++changes;
                last = Module1::progress.val;
            }
            QCOMPARE(Module1::pbvalue, values[r - 1]);
        }
        QCOMPARE(changes, writes);
    }

    void sameRowTwiceWritesOnce()
    {
        Module1::pbvalue = 0;
        Module1::progress.val = 0;
        Module1::pbscaler(10);
        QCOMPARE(Module1::progress.val, 1);
        Module1::progress.val = 99;
        Module1::pbscaler(10);
        QCOMPARE(Module1::progress.val, 99);
    }

    // One tick with report and close requests and the check box.
    void tickCombinations_data()
    {
        QTest::addColumn<bool>("report");
        QTest::addColumn<bool>("close");
        QTest::addColumn<bool>("ticked");
        QTest::addColumn<bool>("reportShown");
        QTest::addColumn<bool>("barApplied");
        QTest::newRow("nothing") << false << false << true << false << true;
        QTest::newRow("report, ticked") << true << false << true << true << true;
        QTest::newRow("report, unticked") << true << false << false << false << true;
        QTest::newRow("close alone") << false << true << true << false << false;
        QTest::newRow("report and close, ticked") << true << true << true << true << false;
        QTest::newRow("report and close, unticked") << true << true << false << false << false;
    }
    void tickCombinations()
    {
        QFETCH(bool, report);
        QFETCH(bool, close);
        QFETCH(bool, ticked);
        QFETCH(bool, reportShown);
        QFETCH(bool, barApplied);
        Window1& w = Window1::instance();
        w.AppendReportField()->setText("before");
        w.DupNumberBox()->setValue(ticked);
        Module1::appendreport = "appended";
        ProgressBox& sheet = ProgressBox::instance();
        QPointer<ProgressBox> guard(&sheet);
        sheet.ShowWithin(&w);
        Module1::progress.max = 40;
        Module1::progress.val = 12;
        Module1::progress.message = "Assembling Names";
        Module1::progress.doAReport = report;
        Module1::progress.clse = close;
        sheet.Timer1_Action();
        QCOMPARE(w.AppendReportField()->text(), reportShown ? QString("appended") : QString("before"));
        QVERIFY(!Module1::progress.doAReport);
        QCOMPARE(ProgressBox::existing() == nullptr, close);
        if (!close) {
            QCOMPARE(sheet.ProgressBar1()->maximum(), barApplied ? 40 : 100);
            QCOMPARE(sheet.ProgressBar1()->value(), 12);
            QCOMPARE(sheet.folderfield()->text(), QString("Assembling Names"));
        }
    }

    void firstTickMakesTheBarIndeterminate()
    {
        ProgressBox& sheet = ProgressBox::instance();
        QCOMPARE(sheet.ProgressBar1()->maximum(), 100);
        sheet.Timer1_Action();
        QCOMPARE(sheet.ProgressBar1()->maximum(), 0);
    }

    // A value of -1 is a step without measurable progress: the bar is busy (no range) whatever the maximum, and
    // a later counted step gets its range and value back.
    void busyBar_data()
    {
        QTest::addColumn<int>("max");
        QTest::addColumn<int>("val");
        QTest::addColumn<bool>("busy");
        QTest::newRow("-1 with maximum 0") << 0 << -1 << true;
        QTest::newRow("-1 with a maximum left by the writing") << 40 << -1 << true;
        QTest::newRow("counted rows") << 40 << 12 << false;
    }
    void busyBar()
    {
        QFETCH(int, max);
        QFETCH(int, val);
        QFETCH(bool, busy);
        ProgressBox& sheet = ProgressBox::instance();
        sheet.ShowWithin(&Window1::instance());
        Module1::progress.max = max;
        Module1::progress.val = val;
        sheet.Timer1_Action();
        kit::ProgressBar* bar = sheet.ProgressBar1();
        QCOMPARE(bar->minimum() == 0 && bar->maximum() == 0, busy);
        QCOMPARE(bar->value(), val);
        Module1::progress.max = 40;
        Module1::progress.val = 12;
        sheet.Timer1_Action();
        QCOMPARE(bar->maximum(), 40);
        QCOMPARE(bar->value(), 12);
    }

    void messageDifferingOnlyInCaseIsNotApplied()
    {
        ProgressBox& sheet = ProgressBox::instance();
        Module1::progress.message = "Ready to save file...";
        sheet.Timer1_Action();
        Module1::progress.message = "READY TO SAVE FILE...";
        sheet.Timer1_Action();
        QCOMPARE(sheet.folderfield()->text(), QString("Ready to save file..."));
    }

    void stopAndEscapeRaiseTheCancelRequest_data()
    {
        QTest::addColumn<bool>("escape");
        QTest::newRow("Stop clicked") << false;
        QTest::newRow("Escape typed") << true;
    }
    void stopAndEscapeRaiseTheCancelRequest()
    {
        QFETCH(bool, escape);
        Window1& w = Window1::instance();
        ProgressBox& sheet = ProgressBox::instance();
        sheet.ShowWithin(&w);
        QVERIFY(QTest::qWaitForWindowExposed(&sheet));
        QVERIFY(!Module1::cncld);
        if (escape) {
            sheet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTest::keyClick(&sheet, Qt::Key_Escape);
        } else {
            QTest::mouseClick(sheet.PushButton1(), Qt::LeftButton);
        }
        QVERIFY(Module1::cncld);
        QVERIFY(!sheet.PushButton1()->isEnabled());
        // The sheet stays open until the running step answers.
        sheet.Timer1_Action();
        QVERIFY(ProgressBox::existing());
        QVERIFY(sheet.isVisible());
        // Its own close box does not close it either.
        sheet.close();
        QVERIFY(ProgressBox::existing());
        Module1::progress.clse = true;
        sheet.Timer1_Action();
        QVERIFY(!ProgressBox::existing());
        QVERIFY(!Module1::cncld);
        // The next sheet starts afresh.
        ProgressBox& next = ProgressBox::instance();
        QVERIFY(next.PushButton1()->isEnabled());
        QVERIFY(!Module1::progress.clse);
    }

    void closeRequestWithNoSheetDoesNotReachTheNextOne()
    {
        // A worker that ends while no sheet is open writes only the fields.
        Module1::progress.clse = true;
        QVERIFY(!ProgressBox::existing());
        ProgressBox& sheet = ProgressBox::instance();
        sheet.Timer1_Action();
        QVERIFY(ProgressBox::existing());
    }

    // Quit typed into the sheet, the window that holds the keyboard while it is open: the running work is asked
    // to stop, the program saves and ends, and the sheet closes with it, whether or not the work answers.
    // Every way to quit works while the sheet is up: the keys in the sheet and in the main window, File > Quit by
    // the mouse in the main window's menu bar, and the main window's close box. Each asks the work to stop first,
    // then saves and quits. The routes go through the window system, as a person's keys and clicks do.
    void quitWithTheSheetOpen_data()
    {
        QTest::addColumn<QString>("route");
        QTest::addColumn<bool>("workAnswers");
        for (const char* route : {"Ctrl+Q in the sheet", "Ctrl+Q in the main window", "File > Quit by the mouse",
                                  "the main window's close box"}) {
            QTest::newRow(qPrintable(QStringLiteral("%1, work that stops when asked").arg(QLatin1String(route))))
                << QString::fromLatin1(route) << true;
            QTest::newRow(qPrintable(QStringLiteral("%1, a step that failed with the sheet up").arg(QLatin1String(route))))
                << QString::fromLatin1(route) << false;
        }
    }
    void quitWithTheSheetOpen()
    {
        QFETCH(QString, route);
        QFETCH(bool, workAnswers);
        const QString plist = m_dir.filePath("Preferences/Kavrelund Preferences.plist");
        QFile::remove(plist);
        Window1& w = Window1::instance();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ProgressBox& sheet = ProgressBox::instance();
        QPointer<ProgressBox> watched(&sheet);
        sheet.ShowWithin(&w);
        Module1::progress.max = 0;
        bool stopSeen = false;
        // A step polling the cancel request between rows, as the exports do.
        QTimer step;
        step.setInterval(5);
        connect(&step, &QTimer::timeout, [&] {
            if (Module1::cncld) {
                stopSeen = true;
                if (workAnswers)
                    Module1::progress.clse = true;
            }
        });
        step.start();
        QWindow* main = w.windowHandle();
        if (route == QLatin1String("Ctrl+Q in the sheet")) {
            sheet.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&sheet));
            QTest::keyClick(sheet.windowHandle(), Qt::Key_Q, Qt::ControlModifier);
        } else if (route == QLatin1String("Ctrl+Q in the main window")) {
            w.activateWindow();
            QVERIFY(QTest::qWaitForWindowActive(&w));
            QTest::keyClick(main, Qt::Key_Q, Qt::ControlModifier);
        } else if (route == QLatin1String("File > Quit by the mouse")) {
            QMenuBar* bar = w.menuBar();
            QAction* file = bar->actions().value(0);
            QVERIFY(file && file->menu());
            QCOMPARE(file->text(), QStringLiteral("File"));
            QTest::mouseClick(main, Qt::LeftButton, {}, bar->mapTo(&w, bar->actionGeometry(file).center()));
            QMenu* menu = file->menu();
            QTRY_VERIFY(menu->isVisible());
            QAction* quit = Menu::instance()->item(QStringLiteral("FileQuit"));
            QVERIFY(quit && quit->isEnabled());
            // Nothing but Quit can be chosen while the work runs.
            QVERIFY(!app::FileImport()->isEnabled());
            QVERIFY(!app::EditPreferences()->isEnabled());
            QTest::mouseClick(menu->windowHandle(), Qt::LeftButton, {}, menu->actionGeometry(quit).center());
        } else {
            // What the window system sends when the close box is clicked.
            QCloseEvent close;
            QCoreApplication::sendEvent(main, &close);
        }
        QTRY_VERIFY(stopSeen);
        QTRY_VERIFY(!Window1::existing() || Window1::existing()->hasClosed());
        QVERIFY(!watched || watched->hasClosed());
        QVERIFY(QFileInfo::exists(plist));
        // A step still running once the windows are gone sees the stop request and ends, rather than running on.
        QVERIFY(Module1::cncld);
        // Bring the program back for the next test.
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }

    // While the sheet is up the main window's controls and tool bar take no click, key or drop; its menu bar
    // still opens. Each goes through the window system, as a person's clicks do.
    void theSheetBlocksTheWindowButNotItsMenuBar()
    {
        Window1& w = Window1::instance();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        ProgressBox& sheet = ProgressBox::instance();
        sheet.ShowWithin(&w);
        QWindow* main = w.windowHandle();
        // The sheet hangs below the menu bar and tool bar, centred across the window.
        const QWidget* content = w.centralWidget();
        const FrameSlack slack = frameSlack(w);
        QVERIFY(within(sheet.frameGeometry().top(), content->mapToGlobal(QPoint(0, 0)).y(), slack.top));
        QVERIFY(within(sheet.frameGeometry().center().x(), w.frameGeometry().center().x(), 2 * slack.side));
        // A click on the Distributor's tool bar item does not change the pane.
        const int pane = w.PagePanel1()->value();
        QAction* distributor = w.Toolbar11()->Distributor;
        QWidget* item = w.Toolbar11()->widgetForAction(distributor);
        QVERIFY(item);
        QTest::mouseClick(main, Qt::LeftButton, {}, item->mapTo(&w, item->rect().center()));
        QCOMPARE(w.PagePanel1()->value(), pane);
        // Keys typed into the window's fields go nowhere.
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QTest::keyClick(main, Qt::Key_Tab);
        for (const char c : {'t', 'y', 'p', 'e', 'd'})
            QTest::keyClick(main, c);
        if (auto* field = qobject_cast<QLineEdit*>(QApplication::focusWidget()))
            QVERIFY(!field->text().contains(QLatin1String("typed")));
        QVERIFY(!Module1::cncld);
        // The menu bar opens.
        QMenuBar* bar = w.menuBar();
        QAction* file = bar->actions().value(0);
        QTest::mouseClick(main, Qt::LeftButton, {}, bar->mapTo(&w, bar->actionGeometry(file).center()));
        QTRY_VERIFY(file->menu()->isVisible());
        QVERIFY(!app::FileImport()->isEnabled());
        // Once the sheet has closed the menu left open offers its items again, and the window takes clicks again.
        Module1::progress.clse = true;
        sheet.Timer1_Action();
        QVERIFY(!ProgressBox::existing());
        QVERIFY(app::FileImport()->isEnabled());
        file->menu()->close();
        QTest::mouseClick(main, Qt::LeftButton, {}, item->mapTo(&w, item->rect().center()));
        QVERIFY(w.PagePanel1()->value() != pane);
        emit w.Toolbar11()->itemClicked(w.Toolbar11()->KavrelundItem);
    }

    // The sheet's own close box asks the work to stop, as Stop does; the sheet stays until the work answers.
    void theCloseBoxStopsTheWork()
    {
        Window1& w = Window1::instance();
        ProgressBox& sheet = ProgressBox::instance();
        sheet.ShowWithin(&w);
        QVERIFY(!Module1::cncld);
        QVERIFY(!sheet.close());
        QVERIFY(Module1::cncld);
        QVERIFY(!sheet.PushButton1()->isEnabled());
        QVERIFY(ProgressBox::existing());
        Module1::progress.clse = true;
        sheet.Timer1_Action();
        QVERIFY(!ProgressBox::existing());
    }

private:
    static void closeSheet()
    {
        if (ProgressBox* open = ProgressBox::existing()) {
            Module1::progress.clse = true;
            open->Timer1_Action();
        }
    }
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestProgressBox)
#include "tst_progressbox.moc"
