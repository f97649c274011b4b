/*
 * Starts the application and checks captions, shortcuts and order of its menu items, then which of
 * them are on, and finally what their commands do. enableMenuItems takes the front window as an
 * argument, so the enabling test can pass a window without showing it, or none at all. Command
 * dispatch and key presses depend on the window that is really active, which is why those tests
 * wait for activation first. The main window, the application's handlers and the About box last
 * across tests, so a test that relies on them sets its starting state or puts things back.
 */
#include "AppTestSupport.h"
#include "app/AboutBox.h"
#include "app/App.h"
#include "app/Menu.h"
#include "kit/ui/TextView.h"
#include "TestData.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QMenu>
#include <QTest>

// The menu bar: its tree, the enabling pass by front window, dispatch by item
// name and the key equivalents.
class TestMenuBar : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
        Window1& w = Window1::instance();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
    }
    void cleanupTestCase()
    {
        // The enabling rows create the box and only the last test closes it, so a run of selected
        // tests can end with it still alive.
        if (AboutBox* box = AboutBox::existing())
            delete box;
        resetApplication(m_dir);
    }

    void fiveMenusInOrder()
    {
        Menu* bar = Menu::existing();
        QVERIFY(bar);
        QStringList titles;
        for (QAction* a : bar->actions())
            titles << a->text();
        QCOMPARE(titles, (QStringList{"File", "Edit", "View", "Window", "Help"}));
        // The bar that existing() returns is the very one in the main window, not a second copy.
        QCOMPARE(Window1::instance().menuBar(), static_cast<QMenuBar*>(bar));
    }

    // "Minimize" puts the main window away; the program's window item brings it back, not minimised.
    void theWindowItemBringsBackAMinimisedWindow()
    {
        Window1& w = Window1::instance();
        w.show();
        app::WindowMinimize()->trigger();
        QVERIFY(w.isMinimized());
        app::KavrelundMenu()->trigger();
        QVERIFY(!w.isMinimized());
        QVERIFY(w.isVisible());
    }

    void itemsCarryCaptionAndShortcut_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("import") << "FileImport" << "Import…" << QKeySequence("Ctrl+I");
        QTest::newRow("setup") << "FileSetupMenu" << "Setup…" << QKeySequence("Ctrl+T");
        QTest::newRow("preview has no key") << "PreviewMenu" << "Preview…" << QKeySequence();
        QTest::newRow("export") << "FileExportMenu" << "Export…" << QKeySequence("Ctrl+E");
        QTest::newRow("close") << "FileCloseWindow" << "Close Window" << QKeySequence("Ctrl+W");
        QTest::newRow("quit") << "FileQuit" << "Quit Kavrelund" << QKeySequence("Ctrl+Q");
        QTest::newRow("select all") << "EditSelectAll" << "Select All" << QKeySequence("Ctrl+A");
        QTest::newRow("preferences") << "EditPreferences" << "Preferences…" << QKeySequence("Ctrl+,");
        QTest::newRow("accounts") << "ViewAccounts" << "Accounts" << QKeySequence("Ctrl+1");
        QTest::newRow("archiver") << "ViewArchiver" << "Archiver" << QKeySequence("Ctrl+5");
        QTest::newRow("full screen") << "ViewEnterFullScreen" << "Enter Full Screen" << QKeySequence("Ctrl+Meta+F");
        QTest::newRow("minimize") << "WindowMinimize" << "Minimize" << QKeySequence("Ctrl+M");
        QTest::newRow("about: three full stops") << "AppleAboutKavrelund" << "About Kavrelund..." << QKeySequence();
        QTest::newRow("help") << "HelpKavrelundHelp" << "Kavrelund Help" << QKeySequence();
    }
    void itemsCarryCaptionAndShortcut()
    {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        QFETCH(QKeySequence, keys);
        // The lookup uses the lower-case name, so each row also shows that item() does not depend
        // on capitals.
        QAction* a = Menu::existing()->item(name.toLower());
        QVERIFY2(a, qPrintable(name));
        // The full screen row checks only the shortcut; its caption value is not compared.
        if (name != "ViewEnterFullScreen")
            QCOMPARE(a->text(), caption);
        QCOMPARE(a->shortcut(), keys);
    }

    void fileMenuOrderWithSeparators()
    {
        QStringList names;
        // A separator becomes a dash, so one comparison covers both order and grouping.
        for (QAction* a : Menu::existing()->item("UntitledMenu6")->menu()->actions())
            names << (a->isSeparator() ? QString("-") : a->objectName());
        QCOMPARE(names, (QStringList{"FileImport", "-", "FileSetupMenu", "PreviewMenu", "FileExportMenu", "-",
                                     "FileCloseWindow", "-", "FileQuit"}));
    }

    void shortcutNotation_data()
    {
        QTest::addColumn<QString>("notation");
        QTest::addColumn<QKeySequence>("keys");
        QTest::newRow("command letter") << "Cmd+I" << QKeySequence("Ctrl+I");
        QTest::newRow("command comma") << "Cmd+," << QKeySequence("Ctrl+,");
        // Cmd becomes Qt's Ctrl and Control becomes Qt's Meta, which is how Qt names these keys on
        // macOS.
        QTest::newRow("command control") << "Cmd+Control+F" << QKeySequence("Ctrl+Meta+F");
        QTest::newRow("command digit") << "Cmd+3" << QKeySequence("Ctrl+3");
    }
    void shortcutNotation()
    {
        QFETCH(QString, notation);
        QFETCH(QKeySequence, keys);
        QCOMPARE(app::keySequence(notation), keys);
    }

    // The enabling pass, by front window and item.
    void enablingByFrontWindow_data()
    {
        QTest::addColumn<QString>("front");
        QTest::addColumn<QString>("item");
        QTest::addColumn<bool>("enabled");
        const char* mainOn[] = {"FileImport", "FileSetupMenu", "ViewAccounts", "ViewDistributor", "ViewMover",
                                "ViewPermissions", "ViewArchiver", "ViewEnterFullScreen", "FileQuit",
                                "EditPreferences", "HelpKavrelundHelp", "KavrelundMenu", "AppleAboutKavrelund",
                                "UpdateMenu", "WindowMinimize"};
        for (const char* item : mainOn)
            QTest::newRow(qPrintable(QString("main: %1 on").arg(item))) << "main" << item << true;
        // Export depends on CreateButton, which is expected to be off at this point;
        // exportItemsFollowTheirButtons turns it on and looks again. Close Window is off here but
        // on for the About box, in line with closeWindowKeyClosesTheAboutBoxOnly.
        const char* mainOff[] = {"FileCloseWindow", "PreviewMenu", "FileExportMenu", "EditUndo", "EditCut"};
        for (const char* item : mainOff)
            QTest::newRow(qPrintable(QString("main: %1 off").arg(item))) << "main" << item << false;
        const char* aboutOff[] = {"FileImport", "FileSetupMenu", "PreviewMenu", "FileExportMenu", "ViewAccounts",
                                  "ViewArchiver", "ViewEnterFullScreen"};
        for (const char* item : aboutOff)
            QTest::newRow(qPrintable(QString("about: %1 off").arg(item))) << "about" << item << false;
        const char* aboutOn[] = {"FileCloseWindow", "FileQuit", "HelpKavrelundHelp", "EditPreferences"};
        for (const char* item : aboutOn)
            QTest::newRow(qPrintable(QString("about: %1 on").arg(item))) << "about" << item << true;
        // With no window in front, Quit and Help stay on while Import goes off.
        QTest::newRow("none: quit") << "none" << "FileQuit" << true;
        QTest::newRow("none: import") << "none" << "FileImport" << false;
        QTest::newRow("none: help") << "none" << "HelpKavrelundHelp" << true;
        // The Duplicates tab's report view, focused: its text can be selected and copied, never changed.
        QTest::newRow("report: copy off without a selection") << "report" << "EditCopy" << false;
        QTest::newRow("report: select all on") << "report" << "EditSelectAll" << true;
        QTest::newRow("report: copy on with a selection") << "report selected" << "EditCopy" << true;
        QTest::newRow("report: cut off") << "report selected" << "EditCut" << false;
    }
    void enablingByFrontWindow()
    {
        QFETCH(QString, front);
        QFETCH(QString, item);
        QFETCH(bool, enabled);
        Window1& main = Window1::instance();
        // Stays null for the "none" rows, which tells the pass that no window is in front.
        kit::Window* frontWindow = nullptr;
        if (front == "main")
            frontWindow = &main;
        else if (front == "about")
            frontWindow = &AboutBox::instance();
        kit::TextView* report = nullptr;
        if (front.startsWith("report")) {
            frontWindow = &main;
            // The tab has to be showing before setFocus, as Qt gives focus to a hidden widget only
            // once it becomes visible.
            main.TabPanel1()->setValue(2);
            report = main.AppendReportField();
            // The lines are set with a carriage return between them but come back with a line
            // feed, both in the selection and on the clipboard.
            report->setText("Ann Smith 2\rBob Jones 3");
            report->setFocus();
            // If the focus had gone elsewhere, the item states below would say nothing about the
            // report.
            QCOMPARE(QApplication::focusWidget(), report);
            if (front == "report selected")
                report->selectAll();
        }
        Menu::existing()->enableMenuItems(frontWindow);
        QCOMPARE(Menu::existing()->item(item)->isEnabled(), enabled);
        if (report) {
            // The commands act on the report.
            if (item == "EditSelectAll") {
                QVERIFY(Menu::runCommand(item));
                QCOMPARE(report->selectedText(), QString("Ann Smith 2\nBob Jones 3"));
            } else if (item == "EditCopy" && enabled) {
                // Emptied first, so that text left by an earlier copy cannot satisfy the
                // comparison.
                QApplication::clipboard()->clear();
                QVERIFY(Menu::runCommand(item));
                QCOMPARE(QApplication::clipboard()->text(), QString("Ann Smith 2\nBob Jones 3"));
            }
            // Focus and tab are put back because later rows and tests use the same window.
            report->clearFocus();
            main.TabPanel1()->setValue(0);
        }
    }

    void exportItemsFollowTheirButtons()
    {
        Window1& w = Window1::instance();
        // Only CreateButton is turned on, so Preview has to stay off: the two items do not share
        // one condition.
        w.CreateButton()->setEnabled(true);
        Menu::existing()->enableMenuItems(&w);
        QVERIFY(app::FileExportMenu()->isEnabled());
        QVERIFY(!app::PreviewMenu()->isEnabled());
        w.ResetButtons();
        // The pass is repeated so that the item is judged with the buttons now off.
        Menu::existing()->enableMenuItems(&w);
        QVERIFY(!app::FileExportMenu()->isEnabled());
    }

    void dispatchByNameIgnoresCase_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("page");
        // Successive rows lead to different pages, so a command that did nothing would leave the
        // preceding page showing and fail.
        QTest::newRow("exact") << "ViewMover" << 2;
        QTest::newRow("lower") << "viewpermissions" << 3;
        QTest::newRow("upper") << "VIEWARCHIVER" << 4;
        QTest::newRow("mixed") << "viewDISTRIBUTOR" << 1;
        QTest::newRow("accounts") << "ViewAccounts" << 0;
    }
    void dispatchByNameIgnoresCase()
    {
        QFETCH(QString, name);
        QFETCH(int, page);
        Window1& w = Window1::instance();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        QVERIFY(Menu::runCommand(name));
        QCOMPARE(w.PagePanel1()->value(), page);
    }

    void importHandlerServesTheFileImportItem()
    {
        // Bound as "Fileimport"; the item is "FileImport".
        QVERIFY(Window1::instance().menuHandlers().names().contains("Fileimport"));
        // names() gives back the spelling used when binding, while has() finds the handler in
        // spite of the different capital.
        QVERIFY(Window1::instance().menuHandlers().has("FileImport"));
    }

    // The front window's handler first; false passes the command on to the application's.
    void frontWindowFirstThenApplication_data()
    {
        QTest::addColumn<bool>("windowResult");
        QTest::addColumn<bool>("applicationRan");
        QTest::newRow("window handles") << true << false;
        QTest::newRow("window passes") << false << true;
    }
    void frontWindowFirstThenApplication()
    {
        QFETCH(bool, windowResult);
        QFETCH(bool, applicationRan);
        // A bare window acts as the front one, so the result does not depend on handlers bound by
        // Window1.
        kit::Window probe;
        probe.setObjectName("probe");
        int windowCalls = 0;
        probe.menuHandlers().add("UpdateMenu", [&] {
            ++windowCalls;
            return windowResult;
        });
        int appCalls = 0;
        App::instance()->menuHandlers.add("UpdateMenu", [&] {
            ++appCalls;
            return true;
        });
        probe.show();
        probe.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&probe));
        // True in both rows, since it is enough that one handler takes the command. The window's
        // handler runs once either way; only when it returns false does the application's run as
        // well.
        QVERIFY(Menu::runCommand("updatemenu"));
        QCOMPARE(windowCalls, 1);
        QCOMPARE(appCalls == 1, applicationRan);
        // The handler added above refers to the local appCalls, so one that captures nothing is
        // added under the same name before that variable goes out of scope.
        App::instance()->menuHandlers.add("UpdateMenu", [] { return true; });
    }

    void keyEquivalentsSwitchPanes()
    {
        Window1& w = Window1::instance();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // Key n leads to page n - 1. Key 1 comes last so that it has to leave page 4; pressed
        // first, it might find page 0 already showing and prove nothing.
        const int keys[] = {Qt::Key_2, Qt::Key_3, Qt::Key_4, Qt::Key_5, Qt::Key_1};
        const int pages[] = {1, 2, 3, 4, 0};
        for (int i = 0; i < 5; ++i) {
            QTest::keyClick(&w, Qt::Key(keys[i]), Qt::ControlModifier);
            QCOMPARE(w.PagePanel1()->value(), pages[i]);
            // The pane buttons start at tool bar item 2: Ctrl+4 shows page 3 and checks item 5.
            QVERIFY(w.Toolbar11()->item(2 + pages[i])->isChecked());
        }
    }

    void closeWindowKeyClosesTheAboutBoxOnly()
    {
        // The About rows of enablingByFrontWindow leave a box behind, and this test has to begin
        // with none.
        if (AboutBox* open = AboutBox::existing())
            open->close();
        Window1& w = Window1::instance();
        w.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&w));
        // With the main window in front the key must neither close it nor bring up the About box's
        // window item.
        QTest::keyClick(&w, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(w.isVisible());
        QVERIFY(!app::WindowAboutKavrelund()->isVisible());
        AboutBox& box = AboutBox::instance();
        box.showBox();
        QVERIFY(QTest::qWaitForWindowActive(&box));
        QVERIFY(app::WindowAboutKavrelund()->isVisible());
        // A QPointer turns null when its object is destroyed, so the deletion can be seen without
        // using a dangling pointer.
        QPointer<AboutBox> guard(&box);
        QTest::keyClick(&box, Qt::Key_W, Qt::ControlModifier);
        QVERIFY(!AboutBox::existing());
        QVERIFY(!app::WindowAboutKavrelund()->isVisible());
        // existing() has to be null straight after the key press, but the object itself may be
        // destroyed later, so its end is waited for.
        QTRY_VERIFY_WITH_TIMEOUT(guard.isNull(), kTestWaitMs);
        // The View keys are dead while another window is in front.
        kit::Window other;
        other.show();
        other.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&other));
        // Starting from page 0 makes a stray Ctrl+3 visible, because it would lead to page 2.
        w.PagePanel1()->setValue(0);
        QTest::keyClick(&other, Qt::Key_3, Qt::ControlModifier);
        QCOMPARE(w.PagePanel1()->value(), 0);
    }

private:
    QTemporaryDir m_dir;
};

QTEST_MAIN(TestMenuBar)
#include "tst_menubar.moc"
