/*
 * Checks the main window as the application builds it: its controls, its size, its import commands
 * and the places where further windows open. The application is started once and the tests share
 * that window, so a change one test makes to it is still there for the next, and Qt Test runs them
 * in the order of their declaration. Controls are reached both by name, from the window's own
 * list, and through typed accessors. Windows raised by a command are observed through the recorded
 * requests or through a staged callback that closes them.
 */
#include "AppTestSupport.h"
#include "export/text/ui/SampleImport.h"
#include "kit/ui/Application.h"
#include "kit/ui/Dialogs.h"
#include "tools/distributor/ui/DistributorPane.h"
#include "tools/permissions/ui/PermissionsPane.h"
#include "support/FrameSlack.h"

#include <QScreen>
#include <QTest>

#include <algorithm>

class TestWindow1 : public QObject
{
    Q_OBJECT
private slots:
    // This runs once before all the tests, not before each, which is why they can compare one
    // window and one trace.
    void initTestCase()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
    }
    void cleanupTestCase() { resetApplication(m_dir); }

    void theAccessorReturnsOneInstance()
    {
        Window1& a = Window1::instance();
        Window1& b = Window1::instance();
        QCOMPARE(&a, &b);
        // The calls to instance() above must not have built another window. The count is taken
        // before the next test, which constructs a second Window1 itself.
        QCOMPARE(startupTrace().count("Window1:create"), 1);
        QCOMPARE(startupTrace().count("Window1:open"), 1);
    }

    void initialProperties()
    {
        // A fresh window, before anything changes its properties.
        Window1 w;
        QCOMPARE(w.whoami, QString("root"));
        QVERIFY(w.myIP.isEmpty());
        // The list starts with one empty string in it and is not an empty list.
        QCOMPARE(w.permissions().bpsharray, QStringList{QString()});
        QVERIFY(w.distributor().DistributionObject.isEmpty());
        QVERIFY(w.permissions().BPSet.isEmpty());
    }

    void everyControlIsReachableByNameWithItsClass()
    {
        Window1& w = Window1::instance();
        int checked = 0;
        for (const auto& entry : Window1::controlList()) {
            const QString name = QString::fromLatin1(entry.name);
            // A negative firstIndex marks a single control. The loop below then runs exactly once,
            // with -1, and looks the control up without an index.
            const bool isArray = entry.firstIndex >= 0;
            for (int index = isArray ? entry.firstIndex : -1; index <= (isArray ? entry.lastIndex : -1); ++index) {
                QObject* c = isArray ? w.findControl(name, index) : w.findControl(name);
                QVERIFY2(c, qPrintable(name));
                // The class name from Qt may carry a namespace; only the part after the last "::"
                // is compared.
                const QString cls = QString::fromLatin1(c->metaObject()->className()).section("::", -1);
                QCOMPARE(cls, QString::fromLatin1(entry.className));
                ++checked;
            }
        }
        QCOMPARE(Window1::controlList().size(), 215);
        // Three of the 215 entries are control arrays. Each counts once in the list but by its
        // members here, 3, 4 and 3, so 212 + 10 = 222 controls are checked.
        QCOMPARE(checked, 215 - 3 + 3 + 4 + 3);
    }

    void controlArraysHaveExactlyTheirMembers()
    {
        Window1& w = Window1::instance();
        // An index outside an array throws instead of returning null. bpPrivMenu runs from 1 to 3,
        // so 0 is already outside, while within starts at 0.
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.bpPrivMenu(0));
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.bpPrivMenu(4));
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.copydelete(3));
        QVERIFY_THROWS_EXCEPTION(kit::NilObjectException, w.within(4));
        QSet<QObject*> distinct;
        for (int i = 0; i <= 3; ++i)
            distinct.insert(w.within(i));
        // Four different pointers show that no two indexes lead to the same control.
        QCOMPARE(distinct.size(), 4);
        // A member carries the name of its array without the index, so the name alone does not
        // tell the members apart.
        QCOMPARE(w.bpPrivMenu(1)->objectName(), QString("bpPrivMenu"));
    }

    void typedAccessorsReturnTheirControls()
    {
        Window1& w = Window1::instance();
        QCOMPARE(w.CreateButton(), w.CreateButton());
        QCOMPARE(w.CreateButton()->objectName(), QString("CreateButton"));
        QCOMPARE(w.TabPanel1()->count(), 4);
        QCOMPARE(w.TabPanel1()->tabText(0), QString("Data"));
        QCOMPARE(w.PagePanel1()->count(), 5);
        QCOMPARE(w.PagePanel1()->value(), 0);
        QCOMPARE(w.ATimer()->objectName(), QString("ATimer"));
    }

    void theWindowHasItsContentSize()
    {
        Window1& w = Window1::instance();
        QCOMPARE(w.contentSize(), QSize(855, 558));
        QCOMPARE(w.backgroundColor(), QColor(0xE7, 0xE7, 0xE7));
    }

    void theToolBarsImportItemStartsTheImport()
    {
        Window1& w = Window1::instance();
        // Requests pile up for the whole process, so older ones are cleared before first() is used
        // below.
        kit::dialogs::clearRequests();
        w.Toolbar11()->itemNamed("Import")->trigger();
        // Unattended, the source sheet is shown and closed unanswered.
        const auto asked = kit::dialogs::requests();
        QVERIFY(!asked.isEmpty());
        QCOMPARE(asked.first().kind, kit::dialogs::Kind::Window);
        QCOMPARE(asked.first().title, QString("ImportChoices"));

        // The File menu's command, matched without regard to case, does the same.
        kit::dialogs::clearRequests();
        // It returns false: the command then passes on, and nothing else serves it.
        QCOMPARE(w.menuHandlers().call("fileimport"), std::optional<bool>(false));
        QCOMPARE(kit::dialogs::requests().first().title, QString("ImportChoices"));
    }

    // Import Choices hangs below the main window's menu bar and tool bar, and Sample Export opens centred on the
    // main window, wherever the main window stands.
    void windowsWithoutAPlaceOpenOverTheMainWindow()
    {
        Window1& w = Window1::instance();
        w.show();
        QVERIFY(QTest::qWaitForWindowExposed(&w));
        w.move(40, 30);
        // The window system may carry out a move later, so the position is polled before the frame
        // is measured.
        QTRY_COMPARE(w.pos(), QPoint(40, 30));
        const QRect main = w.frameGeometry();
        // The top of the central widget, in screen coordinates, lies below the menu bar and the
        // tool bar.
        const int contentTop = w.centralWidget()->mapToGlobal(QPoint(0, 0)).y();

        QRect choices;
        // The callback has to be staged before the trigger. It measures the sheet while it is open
        // and then closes it, so that the command can finish.
        kit::dialogs::stageWindow(QStringLiteral("ImportChoices"), [&](kit::Window* sheet) {
            choices = sheet->frameGeometry();
            sheet->close();
        });
        w.Toolbar11()->itemNamed("Import")->trigger();
        // A rectangle that is still null means the callback never ran.
        QVERIFY(!choices.isNull());
        const FrameSlack slack = frameSlack(w);
        QVERIFY(within(choices.top(), contentTop, slack.top));
        QVERIFY(within(choices.center().x(), main.center().x(), 2 * slack.side));

        SampleImport& sample = SampleImport::instance();
        QVERIFY(QTest::qWaitForWindowExposed(&sample));
        const QRect at = sample.frameGeometry();
        sample.close();
        // Centred on the main window as far as the screen allows: this screen is narrower than the two.
        const QRect screen = w.screen()->availableGeometry();
        // QRect::right() is left + width - 1, hence the + 1. On a screen from 0 to 799 with a
        // window 700 wide, the left edge may lie between 0 and 100: a main centre at 440 gives 90,
        // one at 500 gives 150 and is held at 100.
        const int left = std::clamp(main.center().x() - at.width() / 2, screen.left(), screen.right() + 1 - at.width());
        QVERIFY2(within(at.left(), left, 2 * slack.side),
                 qPrintable(QStringLiteral("left %1, expected %2").arg(at.left()).arg(left)));
        QVERIFY(within(at.center().y(), main.center().y(), slack.top));
        QVERIFY(screen.contains(at.topLeft()));
    }

private:
    QTemporaryDir m_dir;
};

int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestWindow1 test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window1.moc"
