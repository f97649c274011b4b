/*
 * Runs the preferences window against an in-memory updater whose flag stands in for the stored
 * setting. Layout and placement are read from a window that is created but not run. The behaviour
 * tests go through openWith, which stages an action, runs the window modally and checks that it is
 * gone, after which the test reads the flag in m_updater. Every test begins with a reset
 * application, a cleared flag and an existing main window, so none depends on what another stored.
 */
#include "../../app/AppTestSupport.h"
#include "kit/ui/Application.h"
#include "prefs/ui/PrefModule.h"
#include "prefs/ui/PrefWindow.h"
#include "prefs/ui/WidgetStates.h"

#include <QTest>

// The "Preferences" window and its one setting, the updater's automatic check.
class TestPrefWindow : public QObject
{
    Q_OBJECT

    struct FakeUpdater : prefs::Updater
    {
        bool automatic = false;
        bool automaticallyChecksForUpdates() const override { return automatic; }
        void setAutomaticallyChecksForUpdates(bool on) override { automatic = on; }
        void checkForUpdatesInBackground() override {}
    };

    QTemporaryDir m_dir;
    FakeUpdater m_updater;

    // Opens the window modally; action plays the person, who ends it as they choose.
    static void openWith(std::function<void(PrefWindow&)> action)
    {
        // The action has to be staged before ShowModal, which does not return until the window is
        // ended; an action that leaves it open would hang the test. The cast relies on the staged
        // name belonging to a PrefWindow. A failing QVERIFY in here returns from this helper
        // alone, and the calling test runs on.
        kit::dialogs::stageWindow("PrefWindow", [action](kit::Window* w) { action(*static_cast<PrefWindow*>(w)); });
        PrefWindow& window = PrefWindow::instance();
        window.ShowModal();
        // Closed by any means, the window is gone for the next opening.
        QVERIFY(!PrefWindow::existing());
    }

    static void press(PrefWindow& w, Qt::Key key)
    {
        QApplication::setActiveWindow(&w);
        QTest::keyClick(&w, key);
    }

private slots:
    void init()
    {
        resetApplication(m_dir);
        // Assigning a new value clears the flag but keeps the object's address, so the pointer
        // handed over on the next line stays good for the whole test.
        m_updater = FakeUpdater();
        PrefModule::setUpdaterOverride(&m_updater);
        Window1::instance();
    }
    void cleanup()
    {
        // Tests that call instance() without running the window leave it alive, as does one that
        // fails halfway; the next test would otherwise meet that old window with its old position
        // and tick.
        if (PrefWindow* w = PrefWindow::existing())
            delete w;
        PrefModule::setUpdaterOverride(nullptr);
        resetApplication(m_dir);
    }

    void frameAndControls()
    {
        PrefWindow& w = PrefWindow::instance();
        QCOMPARE(w.windowTitle(), QString("Preferences"));
        QCOMPARE(w.contentSize(), QSize(361, 90));
        QCOMPARE(w.PushButton1()->text(), QString("OK"));
        // The buttons count from the right edge: 261 + 80 = 341 leaves 20 of the 361 wide content,
        // and Cancel ends at 169 + 80 = 249, 12 before OK.
        QCOMPARE(w.PushButton1()->geometry(), QRect(261, 51, 80, 20));
        QCOMPARE(w.PushButton2()->text(), QString("Cancel"));
        QCOMPARE(w.PushButton2()->geometry(), QRect(169, 51, 80, 20));
        QCOMPARE(w.UpdateCheckBox()->text(), QString("Automatically check for updates"));
        QCOMPARE(w.UpdateCheckBox()->geometry(), QRect(20, 14, 229, 17));
    }

    void placement_data()
    {
        QTest::addColumn<QRect>("main");
        QTest::addColumn<QPoint>("at");
        // Centred across the main window with the tops level: 0 + (855 - 361) / 2 = 247. The main
        // window's height plays no part.
        QTest::newRow("at the left edge") << QRect(0, 102, 855, 558) << QPoint(247, 102);
        QTest::newRow("wider") << QRect(100, 200, 1000, 700) << QPoint(419, 200);
        // 10 + (856 - 361) / 2 = 257.5, which becomes 257.
        QTest::newRow("the fraction is dropped") << QRect(10, 120, 856, 600) << QPoint(257, 120);
    }
    void placement()
    {
        QFETCH(QRect, main);
        QFETCH(QPoint, at);
        QCOMPARE(PrefWindow::placement(main, 361), at);
    }

    void opensOverTheMainWindow()
    {
        prefs::ui::WindowView main(Window1::instance());
        // The main window is moved before the first instance() call, because the new window is
        // expected to have its place as soon as it exists, without being shown.
        main.setLeft(0);
        main.setTop(130);
        main.setWidth(855);
        PrefWindow& w = PrefWindow::instance();
        prefs::ui::WindowView own(w);
        QCOMPARE(own.left(), 247);
        QCOMPARE(own.top(), 130);
    }

    void okStoresTheTickAndCancelDoesNot()
    {
        openWith([](PrefWindow& w) {
            QVERIFY(!w.UpdateCheckBox()->value());
            QVERIFY(w.UpdateCheckBox()->isEnabled());
            w.UpdateCheckBox()->setValue(true);
            w.PushButton1()->click();
        });
        QVERIFY(m_updater.automatic);
        openWith([](PrefWindow& w) {
            QVERIFY(w.UpdateCheckBox()->value()); // a fresh window shows the updater's flag
            // The flag is true by now, so unticking before Cancel makes a wrongly stored value
            // visible; the same holds for the close button below.
            w.UpdateCheckBox()->setValue(false);
            w.PushButton2()->click();
        });
        QVERIFY(m_updater.automatic);
        openWith([](PrefWindow& w) {
            w.UpdateCheckBox()->setValue(false);
            w.close(); // the close button stores nothing
        });
        QVERIFY(m_updater.automatic);
    }

    void returnIsOkAndEscapeIsCancel()
    {
        openWith([](PrefWindow& w) {
            // Return must store a change and Escape must drop one, so each opening first sets the
            // tick opposite to the updater's flag.
            w.UpdateCheckBox()->setValue(true);
            press(w, Qt::Key_Return);
            QVERIFY(!w.isVisible());
        });
        QVERIFY(m_updater.automatic);
        openWith([](PrefWindow& w) {
            w.UpdateCheckBox()->setValue(false);
            press(w, Qt::Key_Escape);
            QVERIFY(!w.isVisible());
        });
        QVERIFY(m_updater.automatic);
    }

    void withoutAnUpdaterThereIsNothingToSwitch()
    {
        PrefModule::setUpdaterOverride(nullptr);
        QVERIFY(!PrefModule::updater()); // this system loads no update framework
        openWith([](PrefWindow& w) {
            QVERIFY(!w.UpdateCheckBox()->value());
            QVERIFY(!w.UpdateCheckBox()->isEnabled());
            // OK has no updater to write to here and must still end the window.
            w.PushButton1()->click();
        });
        QVERIFY(!PrefWindow::existing());
    }
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    // Windows close again and again during one run; by default Qt would take the last one closing
    // as a request to quit.
    app.setQuitOnLastWindowClosed(false);
    TestPrefWindow test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_prefwindow.moc"
