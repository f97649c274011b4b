/*
 * Checks window placement first as arithmetic on fixed rectangles, then with real windows on the
 * screen. The table-driven slots call the placement functions directly and compare exact points.
 * The shown windows are compared within a slack taken from the main window's frame, except where a
 * position set by code must be kept exactly. The last slot needs a state with no main window,
 * which holds because the windows of the slot before it are destroyed when that slot returns.
 */
#include "kit/ui/Application.h"
#include "kit/ui/Placement.h"
#include "kit/ui/Window.h"
#include "support/FrameSlack.h"

#include <QMenuBar>
#include <QScreen>
#include <QTest>
#include <QToolBar>

// Where windows open that their own code does not place: sheets below the main window's menu bar and tool bar,
// other windows centred on the main window, always on the screen.
class TestPlacement : public QObject
{
    Q_OBJECT
private slots:
    void rules_data()
    {
        QTest::addColumn<QString>("rule");
        QTest::addColumn<QRect>("frame");
        QTest::addColumn<int>("contentTop");
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QPoint>("expected");
        const QRect main(100, 50, 855, 660);
        // The horizontal place is 100 + (855 - 351) / 2 = 352; the top is the content top, 150,
        // whatever the sheet's height.
        QTest::newRow("sheet below the bars, centred") << "sheet" << main << 150 << QSize(351, 116) << QPoint(352, 150);
        // A sheet wider than the window sticks out equally on both sides: 100 + (855 - 1055) / 2 =
        // 0.
        QTest::newRow("sheet wider than the window") << "sheet" << main << 150 << QSize(1055, 200) << QPoint(0, 150);
        // Centred on the whole frame, bars included: 100 + (855 - 375) / 2 = 340 across and 50 +
        // (660 - 208) / 2 = 276 down.
        QTest::newRow("window centred") << "centred" << main << 150 << QSize(375, 208) << QPoint(340, 276);
        // Centring alone would give a top of 50 + (660 - 900) / 2 = -70, so the content top of 150
        // takes over.
        QTest::newRow("tall window: top at the content, not above it")
            << "centred" << main << 150 << QSize(788, 900) << QPoint(133, 150);
        QTest::newRow("odd widths round down")
            << "centred" << QRect(0, 0, 101, 101) << 0 << QSize(50, 50) << QPoint(25, 25);
    }
    void rules()
    {
        QFETCH(QString, rule);
        QFETCH(QRect, frame);
        QFETCH(int, contentTop);
        QFETCH(QSize, own);
        QFETCH(QPoint, expected);
        const QPoint at = rule == QLatin1String("sheet") ? kit::placement::sheetOver(frame, contentTop, own)
                                                         : kit::placement::centredOn(frame, contentTop, own);
        QCOMPARE(at, expected);
    }

    void keptOnTheScreen_data()
    {
        QTest::addColumn<QPoint>("at");
        QTest::addColumn<QSize>("own");
        QTest::addColumn<QPoint>("expected");
        QTest::newRow("inside stays") << QPoint(100, 100) << QSize(200, 200) << QPoint(100, 100);
        // The furthest corner that still fits is 1280 - 200 = 1080 across and 24 + 1000 - 200 =
        // 824 down.
        QTest::newRow("past the right and bottom") << QPoint(1200, 900) << QSize(200, 200) << QPoint(1080, 824);
        QTest::newRow("before the left and top") << QPoint(-50, -10) << QSize(200, 200) << QPoint(0, 24);
        // When the window cannot fit, the left and top edges win over the right and bottom ones,
        // so its upper left corner stays reachable.
        QTest::newRow("larger than the screen: its corner on it")
            << QPoint(-50, 300) << QSize(2000, 1500) << QPoint(0, 24);
    }
    void keptOnTheScreen()
    {
        QFETCH(QPoint, at);
        QFETCH(QSize, own);
        QFETCH(QPoint, expected);
        // The area starts at 24, not 0, so a result that ignored the area's origin would fail.
        QCOMPARE(kit::placement::keptOn(QRect(0, 24, 1280, 1000), at, own), expected);
    }

    // Real windows, shown: the rule runs once, before the window reaches the screen, and only where the window's
    // own code gave it no place.
    void windowsOpenOverTheMainWindow()
    {
        kit::Window main;
        main.setMenuBar(new QMenuBar(&main));
        main.menuBar()->addMenu(QStringLiteral("File"));
        main.addToolBar(QStringLiteral("bar"))->addAction(QStringLiteral("Item"));
        main.setContentSize(855, 558);
        main.move(60, 40);
        main.show();
        QVERIFY(QTest::qWaitForWindowExposed(&main));
        // Taken in screen coordinates so that it can be compared with the frames of the other
        // windows.
        const int contentTop = main.centralWidget()->mapToGlobal(QPoint(0, 0)).y();
        QVERIFY(contentTop > main.geometry().top());
        QCOMPARE(kit::placement::mainWindow(), &main);

        kit::Window plain;
        plain.setContentSize(375, 208);
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        const FrameSlack slack = frameSlack(main);
        QVERIFY(within(plain.frameGeometry().center().x(), main.frameGeometry().center().x(), 2 * slack.side));
        QVERIFY(within(plain.frameGeometry().center().y(), main.frameGeometry().center().y(), slack.top));

        // A child of main, so it is freed even if a failed check returns early; the delete at the
        // end of the slot takes it down before main.
        auto* sheet = new kit::Window(&main);
        // Window flags are set before show() because changing them hides a widget that is already
        // visible.
        sheet->setWindowFlags(Qt::Sheet);
        sheet->setContentSize(374, 207);
        sheet->show();
        QVERIFY(QTest::qWaitForWindowExposed(sheet));
        QVERIFY(within(sheet->frameGeometry().top(), contentTop, slack.top));
        QVERIFY(sheet->geometry().top() >= contentTop);
        QVERIFY(within(sheet->frameGeometry().center().x(), main.frameGeometry().center().x(), 2 * slack.side));

        kit::Window placed;
        placed.setContentSize(200, 100);
        // A move before the first show counts as the window's own placing, which the rule must
        // leave alone.
        placed.move(7, 9);
        placed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&placed));
        QCOMPARE(placed.pos(), QPoint(7, 9));

        // Shown again after the user moved it, a window stays where it was put.
        plain.hide();
        plain.move(30, 31);
        plain.show();
        QCOMPARE(plain.pos(), QPoint(30, 31));

        // The main window itself is left where it is.
        QCOMPARE(main.pos(), QPoint(60, 40));
        delete sheet;
    }

    // With no main window on the screen a window is left where the desktop puts it.
    void noMainWindowNoPlace()
    {
        kit::Window plain;
        plain.setContentSize(100, 100);
        QVERIFY(!kit::placement::mainWindow());
        plain.show();
        QVERIFY(QTest::qWaitForWindowExposed(&plain));
        // Qt sets WA_Moved when a widget is moved explicitly, so a clear flag shows that no
        // placement was applied.
        QVERIFY(!plain.testAttribute(Qt::WA_Moved));
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestPlacement test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_placement.moc"
