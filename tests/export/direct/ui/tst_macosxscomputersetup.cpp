// The computers set-up window driven as the administrator drives it from the main window's "Setup…": its
// controls, what it shows when it opens, what OK, Cancel and the close box store, the settings it shares with the
// users set-up window, and the Export tab's buttons after OK.
#include "../../../app/AppTestSupport.h"
#include "../../../kit/ControlTableProbe.h"
#include "accounts/UsersModule.h"
#include "export/direct/ui/MacOSXSComputerSetup.h"
#include "export/server/ui/MacOSXSSetup.h"
#include "kit/ui/AnchorLayout.h"

#include <QTest>

namespace {

using controltable::classOf;
using controltable::textOf;

// Gathers the three stored values the window edits, so that one comparison covers them all and one
// data column can carry a whole set. The rows fill it by position, as in {true, "Labs", "Cart 1"},
// so the order of the fields matters to them and to settings().
struct Settings
{
    bool exportGroups = false;
    QString name;
    QString comment;
    // Compares field by field with exact strings, so " Labs " and "Labs" count as different. The
    // rows about kept and dropped blanks depend on this.
    bool operator==(const Settings&) const = default;
};

// Reads the module's variables afresh at every call, so it has to be called after the window is
// answered to see what OK stored.
Settings settings()
{
    return {Module1::DORURExportGroups, Module1::ComputerListNaming, Module1::CommentBatch};
}

// Writes the variables directly, without a window, so the tests of opening and cancelling do not
// depend on OK working.
void setSettings(const Settings& s)
{
    Module1::DORURExportGroups = s.exportGroups;
    Module1::ComputerListNaming = s.name;
    Module1::CommentBatch = s.comment;
}

} // namespace

// Lets Settings travel through QVariant, which addColumn and QFETCH use. The macro must stand at
// global scope, outside the anonymous namespace above.
Q_DECLARE_METATYPE(Settings)

class TestMacOSXSComputerSetup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this before each test function and again before each data row, so no row sees
    // what an earlier one stored.
    void init()
    {
        resetApplication(m_dir);
        app::initModuleState();
        app::startUp();
        // Index 1 is the computers kind and index 0 the users kind. The choice decides which
        // window SetupButton opens, so setup() relies on it.
        Window1::instance().ExportSelPopup()->setListIndex(1);
    }
    void cleanup()
    {
        // Tests that use open() leave their window up, so it is removed here. After setup()
        // existing() is null, and deleting null does nothing.
        delete MacOSXSComputerSetup::existing();
        delete MacOSXSSetup::existing();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        resetApplication(m_dir);
    }

    void controlTable_data();
    void controlTable();
    void frame();
    void placedOverTheMainWindow();
    void opensOnTheSettings_data();
    void opensOnTheSettings();
    void okStoresWhatIsTyped_data();
    void okStoresWhatIsTyped();
    void nothingStoredWithoutOk_data();
    void nothingStoredWithoutOk();
    void sharedWithTheUsersSetup();
    void okSetsTheExportButtons_data();
    void okSetsTheExportButtons();

private:
    // "Setup…" with the computers kind chosen; the staged action answers the window.
    static void setup(std::function<void(MacOSXSComputerSetup&)> answer)
    {
        // Staging has to come before the click, because the window is opened and answered while
        // click() runs. The cast relies on the staged name matching the class.
        kit::dialogs::stageWindow("MacOSXSComputerSetup",
                                  [answer](kit::Window* w) { answer(*static_cast<MacOSXSComputerSetup*>(w)); });
        Window1::instance().SetupButton()->click();
        // A failed check here, or inside a staged action, returns from that function alone: the
        // failure is recorded, but the calling test carries on with its next line.
        QVERIFY(!MacOSXSComputerSetup::existing());
        // Deferred deletions normally wait for an event loop. Flushing them here destroys the
        // answered window before the test goes on to open another.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
    // Shows the window without the main window or a staged answer, for tests that just inspect it.
    // It stays open until cleanup() deletes it.
    static MacOSXSComputerSetup& open()
    {
        MacOSXSComputerSetup& w = MacOSXSComputerSetup::instance();
        w.show();
        return w;
    }

    QTemporaryDir m_dir;
};

// Each row's tag is the object name that controlTable() looks up, so a tag must match the control
// exactly. Rectangles are measured from the window's content even for controls inside the group
// box: ListNameField at (40, 92) lies within the box at (20, 47).
void TestMacOSXSComputerSetup::controlTable_data()
{
    QTest::addColumn<QString>("cls");
    QTest::addColumn<QString>("container");
    QTest::addColumn<QRect>("rect");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("points"); // 0: the system font's own size
    QTest::addColumn<bool>("enabled");
    QTest::newRow("ComputerListExportCheckbox")
        << "CheckBox"
        << "window" << QRect(20, 14, 479, 20) << "Export Computer Groups" << 0 << true;
    // Disabled at launch because the check box starts unticked. The controls inside it still say
    // true, since the column holds a control's state relative to its parent.
    QTest::newRow("ListsGroupBox") << "GroupBox"
                                   << "window" << QRect(20, 47, 479, 121) << "" << 0 << false;
    QTest::newRow("StaticText1") << "Label"
                                 << "ListsGroupBox" << QRect(40, 67, 317, 20) << "Computer Group Name:" << 0 << true;
    QTest::newRow("ListNameField") << "TextField"
                                   << "ListsGroupBox" << QRect(40, 92, 442, 22) << "" << 0 << true;
    QTest::newRow("StaticText35") << "Label"
                                  << "ListsGroupBox" << QRect(40, 123, 400, 34)
                                  << "Computer Group Names use imported groups and any other explicit groups above "
                                     "separated by commas."
                                  << 11 << true;
    QTest::newRow("StaticText16") << "Label"
                                  << "window" << QRect(20, 185, 104, 20) << "Comment:" << 0 << true;
    QTest::newRow("CommentField") << "TextArea"
                                  << "window" << QRect(20, 210, 479, 62) << "" << 0 << true;
    QTest::newRow("StaticText17") << "Label"
                                  << "window" << QRect(20, 275, 319, 20) << "If blank, uses imported comments if any"
                                  << 11 << true;
    QTest::newRow("CancelButton") << "PushButton"
                                  << "window" << QRect(327, 307, 80, 20) << "Cancel" << 0 << true;
    QTest::newRow("OKButton") << "PushButton"
                              << "window" << QRect(419, 307, 80, 20) << "OK" << 0 << true;
}

void TestMacOSXSComputerSetup::controlTable()
{
    QFETCH(QString, cls);
    QFETCH(QString, container);
    QFETCH(QRect, rect);
    QFETCH(QString, text);
    QFETCH(int, points);
    QFETCH(bool, enabled);
    MacOSXSComputerSetup& w = open();
    auto* c = qobject_cast<QWidget*>(w.findControl(QString::fromLatin1(QTest::currentDataTag())));
    QVERIFY(c);
    QCOMPARE(classOf(c), cls);
    QCOMPARE(c->parentWidget() == w.content() ? QString("window") : c->parentWidget()->objectName(), container);
    QCOMPARE(kit::AnchorLayout::of(w.content())->contentRect(c), rect);
    QCOMPARE(textOf(c), text);
    // isEnabledTo() leaves out the parent's own state. Plain isEnabled() would give false for
    // ListNameField here, just because its group box is disabled.
    QCOMPARE(c->isEnabledTo(c->parentWidget()), enabled);
    if (points > 0)
        QCOMPARE(c->font().pixelSize(), points);
}

void TestMacOSXSComputerSetup::frame()
{
    MacOSXSComputerSetup& w = open();
    QCOMPARE(w.windowTitle(), QString("OS X Computers Export Setup"));
    QCOMPARE(w.contentSize(), QSize(519, 346));
    // Equal minimum and maximum sizes mean that the window cannot be resized.
    QCOMPARE(w.content()->minimumSize(), w.content()->maximumSize());
    QVERIFY(w.windowFlags().testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(w.OKButton()->isDefaultButton());
    QVERIFY(w.CancelButton()->isCancelButton());
    QVERIFY(w.CommentField()->tabChangesFocus());
    QVERIFY(w.StaticText35()->wordWrap());
    QCOMPARE(&MacOSXSComputerSetup::instance(), &w);
}

void TestMacOSXSComputerSetup::placedOverTheMainWindow()
{
    Window1& main = Window1::instance();
    main.show();
    // The half widths are 900 / 2 = 450 and 519 / 2 = 259.5, so centring ends on half a pixel,
    // 291.5, and the test pins which way it is rounded. The tops of the two windows simply
    // coincide.
    main.setGeometry(101, 80, 900, 600);
    setup([&main](MacOSXSComputerSetup& w) {
        const QRect at = w.geometry();
        QCOMPARE(at.top(), main.geometry().top());
        QCOMPARE(at.left(), 292); // 101 + 450 - 259.5, rounded to the nearest pixel
        w.CancelButton()->click();
    });
}

void TestMacOSXSComputerSetup::opensOnTheSettings_data()
{
    QTest::addColumn<Settings>("stored");
    // The blanks around the name show that opening does not trim it, and the filled name that an
    // unticked box does not hide it.
    QTest::newRow("unticked: the name is shown, disabled") << Settings{false, " Labs ", "Cart 1"};
    // A carriage return is the stored form of a line break, and the field must give it back
    // unchanged.
    QTest::newRow("ticked: the group box is enabled") << Settings{true, "", "line 1\rline 2"};
}

void TestMacOSXSComputerSetup::opensOnTheSettings()
{
    QFETCH(Settings, stored);
    setSettings(stored);
    setup([stored](MacOSXSComputerSetup& w) {
        QCOMPARE(w.ComputerListExportCheckbox()->isChecked(), stored.exportGroups);
        QCOMPARE(w.ListsGroupBox()->isEnabled(), stored.exportGroups);
        // Here isEnabled() is the right question, unlike in controlTable(): it takes in the group
        // box, so the field and both labels must follow the box.
        QCOMPARE(w.ListNameField()->isEnabled(), stored.exportGroups);
        QCOMPARE(w.StaticText1()->isEnabled(), stored.exportGroups);
        QCOMPARE(w.StaticText35()->isEnabled(), stored.exportGroups);
        QCOMPARE(w.ListNameField()->text(), stored.name);
        QCOMPARE(w.CommentField()->text(), stored.comment);
        // The group box follows the box at every click, and keeps the name.
        w.ComputerListExportCheckbox()->click();
        // From an unticked start the first click enables the group and the second disables it
        // again; from a ticked start it goes the other way round.
        QCOMPARE(w.ListsGroupBox()->isEnabled(), !stored.exportGroups);
        w.ComputerListExportCheckbox()->click();
        QCOMPARE(w.ListsGroupBox()->isEnabled(), stored.exportGroups);
        QCOMPARE(w.ListNameField()->text(), stored.name);
        w.CancelButton()->click();
    });
}

void TestMacOSXSComputerSetup::okStoresWhatIsTyped_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("comment"); // typed, a line feed for Return
    QTest::addColumn<Settings>("stored");
    QTest::newRow("name with blanks, kept") << true << "  Labs 5 "
                                            << "Cart" << Settings{true, "  Labs 5 ", "Cart"};
    // Unticking governs whether groups are exported, not whether the name is kept, so the typed
    // "Labs" must still reach the settings.
    QTest::newRow("unticked after typing: the name is stored all the same") << false << "Labs"
                                                                            << "" << Settings{false, "Labs", ""};
    QTest::newRow("ticked without a name") << true << ""
                                           << "" << Settings{true, "", ""};
    // Unlike the name, the comment loses its outer blanks when stored, so three blanks leave an
    // empty string.
    QTest::newRow("a comment of blanks is empty") << true << "L"
                                                  << "   " << Settings{true, "L", ""};
    QTest::newRow("a line break inside the comment stays")
        << false << ""
        << "  first\nsecond  " << Settings{false, "", "first\rsecond"};
}

void TestMacOSXSComputerSetup::okStoresWhatIsTyped()
{
    QFETCH(bool, tick);
    QFETCH(QString, name);
    QFETCH(QString, comment);
    QFETCH(Settings, stored);
    // The locals are captured by reference, which holds because the window is answered before
    // setup() returns.
    setup([&](MacOSXSComputerSetup& w) {
        // The name is typed with the box ticked, then the box is set as the row says.
        w.ComputerListExportCheckbox()->click();
        // A disabled field ignores keys. The box starts unticked after init(), so the click above
        // enables the field first, and a row with tick false clicks once more afterwards.
        QTest::keyClicks(w.ListNameField(), name);
        if (!tick)
            w.ComputerListExportCheckbox()->click();
        // Splitting an empty comment still yields one empty line, so the loop runs once and types
        // nothing. "  first\nsecond  " yields two lines with one Return between them.
        const QStringList lines = comment.split(u'\n');
        for (qsizetype i = 0; i < lines.size(); ++i) {
            if (i > 0)
                QTest::keyClick(w.CommentField(), Qt::Key_Return);
            QTest::keyClicks(w.CommentField(), lines[i]);
        }
        w.OKButton()->click();
    });
    QCOMPARE(settings(), stored);
}

void TestMacOSXSComputerSetup::nothingStoredWithoutOk_data()
{
    QTest::addColumn<bool>("closeBox");
    QTest::newRow("Cancel") << false;
    QTest::newRow("the close box") << true;
}

void TestMacOSXSComputerSetup::nothingStoredWithoutOk()
{
    QFETCH(bool, closeBox);
    // All three values differ from what the action enters: the tick is removed, "Labs" becomes
    // "Other" and "Cart 1" becomes "changed". A leak of any one of them would show.
    const Settings before{true, "Labs", "Cart 1"};
    setSettings(before);
    Window1& main = Window1::instance();
    main.CreateButton()->setEnabled(false);
    setup([closeBox](MacOSXSComputerSetup& w) {
        w.ComputerListExportCheckbox()->click();
        w.ListNameField()->setText("Other");
        w.CommentField()->setText("changed");
        if (closeBox)
            w.close();
        else
            w.CancelButton()->click();
    });
    QCOMPARE(settings(), before);
    QVERIFY(!main.CreateButton()->isEnabled());
    // The next opening is a fresh window on the old values.
    setup([before](MacOSXSComputerSetup& w) {
        // The extra parentheses are needed because the preprocessor does not treat braces as
        // grouping and would split the macro's arguments at the commas.
        QCOMPARE((Settings{w.ComputerListExportCheckbox()->isChecked(), w.ListNameField()->text(),
                           w.CommentField()->text()}),
                 before);
        w.CancelButton()->click();
    });
}

// Goes from the computers window to the users window and back, changing the tick and the comment
// in each, so sharing is checked in both directions.
void TestMacOSXSComputerSetup::sharedWithTheUsersSetup()
{
    setup([](MacOSXSComputerSetup& w) {
        w.ComputerListExportCheckbox()->click();
        // The outer blanks are dropped by OK, so the users window is expected to show "Class of
        // 2027".
        w.CommentField()->setText(" Class of 2027 ");
        w.OKButton()->click();
    });
    Window1& main = Window1::instance();
    main.ExportSelPopup()->setListIndex(0);
    kit::dialogs::stageWindow("MacOSXSSetup", [](kit::Window* window) {
        auto* users = static_cast<MacOSXSSetup*>(window);
        QVERIFY(users->GroupExportCheckbox()->isChecked());
        QCOMPARE(users->CommentField()->text(), QString("Class of 2027"));
        users->GroupExportCheckbox()->setChecked(false);
        users->CommentField()->setText("Staff");
        users->OKButton()->click();
    });
    // Clicked directly because setup() stages and expects the computers window. For the same
    // reason the pop-up returns to index 1 before setup() is used again.
    main.SetupButton()->click();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    main.ExportSelPopup()->setListIndex(1);
    setup([](MacOSXSComputerSetup& w) {
        QVERIFY(!w.ComputerListExportCheckbox()->isChecked());
        QCOMPARE(w.CommentField()->text(), QString("Staff"));
        w.CancelButton()->click();
    });
}

void TestMacOSXSComputerSetup::okSetsTheExportButtons_data()
{
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("exportAfter");
    QTest::newRow("rows: all three enabled") << 3 << true;
    // "Send to Server…" never stays on without "Export…".
    QTest::newRow("no rows: all three disabled") << 0 << false;
}

void TestMacOSXSComputerSetup::okSetsTheExportButtons()
{
    QFETCH(int, rows);
    QFETCH(bool, exportAfter);
    // The table's size and the count of users are separate values, so both are set to the same
    // number of rows.
    Module1::RedimImport(rows);
    Module1::numofusers = rows;
    Window1& main = Window1::instance();
    // The buttons start in the opposite state to the one expected: with 3 rows they begin
    // disabled, with 0 rows enabled. OK must therefore change each of them for the test to pass.
    // The casts give the list a single element type.
    for (QWidget* b : {static_cast<QWidget*>(main.CreateButton()), static_cast<QWidget*>(main.previewbutton()),
                       static_cast<QWidget*>(main.ExportToServerButton())})
        b->setEnabled(!exportAfter);
    // OK is pressed with nothing edited, so the buttons must be updated even when the settings
    // stay the same.
    setup([](MacOSXSComputerSetup& w) { w.OKButton()->click(); });
    QCOMPARE(main.CreateButton()->isEnabled(), exportAfter);
    QCOMPARE(main.previewbutton()->isEnabled(), exportAfter);
    QCOMPARE(main.ExportToServerButton()->isEnabled(), exportAfter);
}

QTEST_MAIN(TestMacOSXSComputerSetup)
#include "tst_macosxscomputersetup.moc"
