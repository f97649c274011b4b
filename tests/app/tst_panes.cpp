/*
 * Checks the main window's tool bar, pane switch, pictures and window events against a running
 * instance of the program. The window tests begin with start(), which resets the program on the
 * shared temporary folder, emulates a system version and runs the start-up; they then drive
 * Window1 and read back its page index, checked items and colours. The picture test needs no
 * start-up and works on the picture cache alone. Outcomes that would reach the user as alerts are
 * read from Module1::alert or from the recorded dialog requests. cleanup() resets the program
 * after every test, so no window or setting carries over.
 */
#include "AppTestSupport.h"
#include "app/Menu.h"
#include "app/services/Pictures.h"
#include "kit/ui/AnchorLayout.h"

#include <QAction>
#include <QTest>
#include <QToolButton>

// The tool bar and the pane switch: every pane through the View menu and
// through the tool bar, the items by system version, the window events.
class TestPanes : public QObject
{
    Q_OBJECT
private slots:
    void cleanup() { resetApplication(m_dir); }

    void itemsBySystemVersion_data()
    {
        QTest::addColumn<QString>("version");
        QTest::addColumn<QStringList>("items");
        // These eight come first on every version, so the pane items keep their indexes whichever
        // later items are left out.
        const QStringList head{"Import", "ToolItem3", "KavrelundItem", "Distributor", "Migration", "Permissions",
                               "Archiver", "ToolItem1"};
        QTest::newRow("10.6: no Server") << "10.6.8" << head + QStringList{"WGM", "ToolItem2", "Help"};
        QTest::newRow("10.9: all twelve") << "10.9.5" << head + QStringList{"WGM", "Server", "ToolItem2", "Help"};
        QTest::newRow("10.10: no Workgroup Manager") << "10.10.5" << head + QStringList{"Server", "ToolItem2", "Help"};
    }
    void itemsBySystemVersion()
    {
        QFETCH(QString, version);
        QFETCH(QStringList, items);
        start(version);
        Window1& w = Window1::instance();
        QStringList names;
        for (int i = 0; i < w.Toolbar11()->count(); ++i)
            names << w.Toolbar11()->item(i)->objectName();
        QCOMPARE(names, items);
        // Every pane through the View menu, whatever was removed.
        const char* views[] = {"ViewDistributor", "ViewMover", "ViewPermissions", "ViewArchiver", "ViewAccounts"};
        // Page numbers in the order of views. The pane items sit at indexes 2 to 6 of the tool bar
        // in page order, so page 0 is item 2 (KavrelundItem) and page 4 is item 6 (Archiver).
        const int pages[] = {1, 2, 3, 4, 0};
        for (int i = 0; i < 5; ++i) {
            QVERIFY(Menu::runCommand(views[i]));
            QCOMPARE(w.PagePanel1()->value(), pages[i]);
            QVERIFY(w.Toolbar11()->item(2 + pages[i])->isChecked());
        }
    }

    void everyPaneThroughMenuAndToolBar()
    {
        start("10.10.5");
        Window1& w = Window1::instance();
        w.activateWindow();
        // The window must be active before colours are compared: deactivating it changes the
        // background, as activationRebuildsTheLabelMenu checks.
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // KavrelundItem comes last, so its item is already pushed when the loop ends; the click
        // after the loop relies on that.
        const struct
        {
            const char* item;
            const char* view;
            int page;
            QColor background;
        } panes[] = {{"Distributor", "ViewDistributor", 1, QColor(0xF4, 0xF4, 0xF4)},
                     {"Migration", "ViewMover", 2, QColor(0xED, 0xED, 0xED)},
                     {"Permissions", "ViewPermissions", 3, QColor(0xED, 0xED, 0xED)},
                     {"Archiver", "ViewArchiver", 4, QColor(0xF4, 0xF4, 0xF4)},
                     {"KavrelundItem", "ViewAccounts", 0, QColor(0xED, 0xED, 0xED)}};
        for (const auto& pane : panes) {
            // The tool bar: a real click on the item's button.
            QAction* item = w.Toolbar11()->itemNamed(pane.item);
            QWidget* button = w.Toolbar11()->widgetForAction(item);
            QVERIFY(button);
            QTest::mouseClick(button, Qt::LeftButton);
            QCOMPARE(w.PagePanel1()->value(), pane.page);
            QVERIFY(item->isChecked());
            QCOMPARE(w.backgroundColor(), pane.background);
            // Away through the menu and back: the colour stays as it was.
            QVERIFY(Menu::runCommand(pane.page == 0 ? "ViewMover" : "ViewAccounts"));
            QVERIFY(Menu::runCommand(pane.view));
            QCOMPARE(w.PagePanel1()->value(), pane.page);
            QCOMPARE(w.backgroundColor(), pane.background);
            // Counts over the five pane items, to show that choosing one released the others.
            int checked = 0;
            for (int i = 2; i <= 6; ++i)
                checked += w.Toolbar11()->item(i)->isChecked() ? 1 : 0;
            QCOMPARE(checked, 1);
        }
        // An already pushed toggle stays pushed.
        QTest::mouseClick(w.Toolbar11()->widgetForAction(w.Toolbar11()->KavrelundItem), Qt::LeftButton);
        QVERIFY(w.Toolbar11()->KavrelundItem->isChecked());
        // A push button index pushes nothing and shows the page.
        w.HitToolbar(0, 3);
        // Item 0 is Import, which belongs to no pane, yet the page passed with it is still shown.
        QCOMPARE(w.PagePanel1()->value(), 3);
        QVERIFY(!w.Toolbar11()->item(0)->isChecked());
    }

    void picturesAreReadOnceAndRetriedWhileMissing()
    {
        QTemporaryDir resources;
        kit::places::setOverride(kit::places::Place::ResourcesFolder, resources.path());
        // Pictures read earlier in the run would otherwise hide that the folder is empty.
        apppictures::clearCache();
        QVERIFY(apppictures::importicon().isNull());
        QImage image(8, 8, QImage::Format_ARGB32);
        image.fill(Qt::red);
        QVERIFY(image.save(resources.filePath("importicon.png"), "PNG"));
        // Missing before: the next call reads the file.
        QVERIFY(!apppictures::importicon().isNull());
        // Read once: removing the file later changes nothing.
        QFile::remove(resources.filePath("importicon.png"));
        QVERIFY(!apppictures::importicon().isNull());
        // No file of this name was ever put in the folder, so finding one picture does not affect
        // another.
        QVERIFY(apppictures::Helpicon().isNull());
        apppictures::clearCache();
        kit::places::clearOverrides();
    }

    void quitIsRefusedWhileTheArchiverRuns()
    {
        start("10.10.5");
        Window1& w = Window1::instance();
        // No archive job is started: the button's text alone makes the close count as refused.
        w.zipStartButton()->setText("STOP");
        QVERIFY(!w.close());
        QCOMPARE(w.PagePanel1()->value(), 4);
        QVERIFY(w.Toolbar11()->Archiver->isChecked());
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, QString("Archiver is working"));
        QCOMPARE(Module1::alert.icon, 2);
        QVERIFY(!Module1::alert.beep);
        QVERIFY(!QFileInfo::exists(kit::places::preferencesFolder() + "/Kavrelund Preferences"));
        w.zipStartButton()->setText("Start");
    }

    void closingShowsAWriterFailureBeforeTheEnd()
    {
        start("10.10.5");
        Window1& w = Window1::instance();
        kit::dialogs::clearRequests();
        // Emptied first, so that the last request after the close can only come from the alert
        // raised below.
        Module1::alert = Module1::AlertSlot();
        // A writer that fails reports through the slot; the close shows it.
        Module1::Alert("Could not save", "disk full", 0, false);
        QVERIFY(w.close());
        const auto requests = kit::dialogs::requests();
        QVERIFY(!requests.isEmpty());
        QCOMPARE(requests.last().prompt, QString("Could not save"));
    }

    void resizingKeepsTheSampleCentred_data()
    {
        QTest::addColumn<int>("width");
        QTest::addColumn<int>("left");
        // Half of the added width goes to the left edge, rounded down: 1000 adds 145, so 303 + 72
        // = 375; 1001 adds 146, so 303 + 73 = 376.
        QTest::newRow("laid-out width") << 855 << 303;
        QTest::newRow("1000") << 1000 << 375;
        QTest::newRow("odd 1001") << 1001 << 376;
    }
    void resizingKeepsTheSampleCentred()
    {
        QFETCH(int, width);
        QFETCH(int, left);
        start("10.10.5");
        Window1& w = Window1::instance();
        w.setContentSize(width, 558);
        // Lets pending resize and layout events run before the rectangles are read.
        QCoreApplication::processEvents();
        auto* anchors = kit::AnchorLayout::of(w.content());
        QCOMPARE(anchors->contentRect(w.snlabel()).left(), left);
        QCOMPARE(anchors->contentRect(w.ShortNameCenter()).left(), left);
    }


    void activationRebuildsTheLabelMenu()
    {
        start("10.10.5");
        Window1& w = Window1::instance();
        w.zipSetLabelMenu()->clear();
        // Nine placeholder rows make index 4 valid before the rebuild. The rebuilt menu also has
        // nine rows, so the kept index 4 then means "Yellow".
        for (int i = 0; i < 9; ++i)
            w.zipSetLabelMenu()->addRow(QString::number(i));
        w.zipSetLabelMenu()->setListIndex(4);
        w.Event_Activate();
        QStringList rows;
        for (int i = 0; i < w.zipSetLabelMenu()->count(); ++i)
            rows << w.zipSetLabelMenu()->itemText(i);
        QCOMPARE(rows, (QStringList{"Don't Change", "None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple",
                                    "Gray"}));
        QCOMPARE(w.zipSetLabelMenu()->listIndex(), 4);
        // Set to a colour other than the expected one, so that the change on deactivation shows.
        w.setBackgroundColor(QColor(0xF4, 0xF4, 0xF4));
        w.Event_Deactivate();
        QCOMPARE(w.backgroundColor(), QColor(0xE7, 0xE7, 0xE7));
    }

private:
    // A plain private method, not a slot, so Qt Test does not run it as a test. The version is set
    // before the module state and the start-up, so that anything they choose by version follows
    // it.
    void start(const QString& version)
    {
        resetApplication(m_dir);
        kit::setEmulatedVersion(version);
        app::initModuleState();
        app::startUp();
    }
    // One folder for the whole class, reused by each reset and deleted with the test object.
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestPanes)
#include "tst_panes.moc"
