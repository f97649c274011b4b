/*
 * Checks the main window against the layout table: which controls exist, where they are, how they
 * look, how they stack and follow a resize, and which events reach a handler. One setup builds
 * everything. It installs an event trace, starts the application so that the open events are
 * recorded, then creates a second window by hand that nearly all checks use. That window, the
 * trace and the application state are shared by all test functions, so a function that changes a
 * page, a size or a list's contents may affect the ones after it. Row-driven checks run once per
 * table row and name the control when they fail.
 */
#include "../AppTestSupport.h"
#include "LayoutProbe.h"
#include "LayoutTable.h"
#include "kit/ui/AnchorLayout.h"
#include "app/layout/LayoutBuilder.h"
#include "kit/ui/Application.h"

#include <QFontDatabase>
#include <QHeaderView>
#include <QPointer>
#include <QSet>
#include <QTest>

#include <algorithm>

// Lets a LayoutRow be stored in a QVariant, which is how QtTest carries the "row" column from
// addColumn to QFETCH.
Q_DECLARE_METATYPE(LayoutRow)

namespace {

// One recorded event. The pointer turns null when its control is destroyed, so a new object at the
// same address is not mistaken for the old one; the name is copied at the time of the event and
// stays readable afterwards.
struct Traced
{
    QPointer<QObject> control;
    QString name;
    QString event;
};

} // namespace

// QtTest runs the private slots in the order they are declared here. The check of the opening page
// stands early for that reason, before the slots that turn pages on the same window.
class TestWindow1Layout : public QObject
{
    Q_OBJECT
private slots:
    void initTestCase();
    // The window goes before the application state is reset. If the setup stopped before creating
    // it, the pointer is still null and the delete does nothing.
    void cleanupTestCase()
    {
        delete m_window;
        resetApplication(m_dir);
    }

    void theWindowSettings();
    void opensOnTheFirstPageAndTabs();
    void theTableCoversEveryControl();
    void controlsAsTabled_data() { tableData(); }
    void controlsAsTabled();
    void controlsFollowTheAnchors_data() { tableData(); }
    void controlsFollowTheAnchors();
    void creationOrderIsStackingOrder();
    void openEventsRunOnceEveryControlExists();
    void controlsOnHiddenPagesExist();
    void keyboardOrderFollowsTheTables_data();
    void keyboardOrderFollowsTheTables();
    void listsStripeEverySecondRowFromTheFirst();
    void typingStopsAtTheCharacterLimit_data();
    void typingStopsAtTheCharacterLimit();
    void fontsMapToSansAndMonospace();
    void returnPressesTheDefaultButtonOfTheShownPageOnly();
    void eventsReachTheirHandlers_data();
    void eventsReachTheirHandlers();

private:
    static void tableData();
    QList<Traced> tracedFor(const QObject* c) const;
    QTemporaryDir m_dir;
    // A main window as its creation leaves it, before any open event and
    // before the preferences fill it.
    Window1* m_window = nullptr;
    // Grows during the whole run and is never cleared, so a check that raises an event must
    // compare with a count taken beforehand.
    QList<Traced> m_trace;
    // Returned to the event trace for each event: true lets the bound handler run, false only
    // records the event.
    bool m_runHandlers = true;
    // Number of tabled controls found when the first open event arrives; -1 until then.
    int m_controlsAtFirstOpen = -1;
};

// The order matters. The trace must be in place before startUp, or the open events would be
// missed, and handlers must be switched off before any test raises events. The window created at
// the end goes through Layout and CreateControls only, which leaves it without open events.
void TestWindow1Layout::initTestCase()
{
    resetApplication(m_dir);
    layout::setEventTrace([this](const QObject* c, const QString& event) {
        // Counts only at the first open event: setting the counter to 0 closes this branch for all
        // later ones. At that moment each row is looked up in the starting window, so a control
        // created too late lowers the count.
        if (event == QLatin1String("Open") && m_controlsAtFirstOpen < 0) {
            m_controlsAtFirstOpen = 0;
            for (const LayoutRow& row : layoutTable()) {
                if (findRow(*Window1::existing(), row))
                    ++m_controlsAtFirstOpen;
            }
        }
        m_trace.append({const_cast<QObject*>(c), nameOf(c), event});
        return m_runHandlers;
    });
    app::initModuleState();
    app::startUp();
    QVERIFY(Window1::existing());
    // From here on the bound handlers are only recorded, so that raising
    // events here never runs a tool.
    m_runHandlers = false;
    m_window = new Window1();
    m_window->Layout();
    m_window->CreateControls();
}

// Returns the events of one control in the order they happened. Comparing the size before and
// after an action shows what that action raised.
QList<Traced> TestWindow1Layout::tracedFor(const QObject* c) const
{
    QList<Traced> list;
    for (const Traced& t : m_trace) {
        if (t.control == c)
            list.append(t);
    }
    return list;
}

// Adds one data row per tabled control, tagged with its row name, for the two checks that go
// through the whole table.
void TestWindow1Layout::tableData()
{
    QTest::addColumn<LayoutRow>("row");
    for (const LayoutRow& row : layoutTable())
        QTest::newRow(qPrintable(rowName(row))) << row;
}

// The title bar must offer minimising but neither closing nor maximising. For the size, 700 by 400
// is requested and 855 by 558 must remain, after the event loop has had a chance to apply any late
// resize.
void TestWindow1Layout::theWindowSettings()
{
    Window1& w = *m_window;
    QCOMPARE(w.windowTitle(), QString("Kavrelund 4"));
    QCOMPARE(w.contentSize(), QSize(855, 558));
    QVERIFY(!(w.windowFlags() & Qt::WindowCloseButtonHint));
    QVERIFY(!(w.windowFlags() & Qt::WindowMaximizeButtonHint));
    QVERIFY(w.windowFlags() & Qt::WindowMinimizeButtonHint);
    QCOMPARE(w.backgroundColor(), QColor(0xE7, 0xE7, 0xE7));
    // The window cannot be made smaller than its size at creation.
    w.setContentSize(700, 400);
    QCoreApplication::processEvents();
    QCOMPARE(w.contentSize(), QSize(855, 558));
    QVERIFY(w.isVisible());
}

void TestWindow1Layout::opensOnTheFirstPageAndTabs()
{
    Window1& w = *m_window;
    QCOMPARE(w.PagePanel1()->currentIndex(), 0);
    QCOMPARE(w.TabPanel1()->currentIndex(), 0);
    QCOMPARE(w.TabPanel2()->currentIndex(), 0);
    QCOMPARE(w.ExportTabPanel()->currentIndex(), 0);
    QVERIFY(w.Grid1()->isVisible());
    QVERIFY(!w.AppendReportField()->isVisible());
    // The interface timer runs from creation on; the other two wait.
    QVERIFY(w.ATimer()->mode() == 2);
    QVERIFY(w.bpTimer1()->mode() == 0 && w.zipTimer()->mode() == 0);
    QVERIFY(w.Toolbar11()->isVisible());
}

// Compares two sets of names, one from the table and one from the window's own control list. A
// control added to the window therefore needs a row in the table, and the total of 222 must be
// changed here and in the open event check.
void TestWindow1Layout::theTableCoversEveryControl()
{
    QSet<QString> tabled;
    for (const LayoutRow& row : layoutTable()) {
        // A name that appears twice would vanish unnoticed in the set, so duplicates are caught
        // while it is being filled.
        QVERIFY2(!tabled.contains(rowName(row)), qPrintable(rowName(row)));
        tabled.insert(rowName(row));
    }
    QSet<QString> listed;
    for (const auto& entry : Window1::controlList()) {
        const QString name = QString::fromLatin1(entry.name);
        if (entry.firstIndex < 0)
            listed.insert(name);
        // Spells out an indexed entry as one name per index, so a range of 0 to 2 gives name(0),
        // name(1) and name(2). For an entry without an index the condition is false at once and
        // nothing is added twice.
        for (int i = entry.firstIndex; entry.firstIndex >= 0 && i <= entry.lastIndex; ++i)
            listed.insert(QStringLiteral("%1(%2)").arg(name).arg(i));
    }
    QCOMPARE(tabled.size(), 222);
    // The difference is taken both ways: the first finds controls that have no row, the second
    // rows that have no control.
    QCOMPARE(listed - tabled, QSet<QString>());
    QCOMPARE(tabled - listed, QSet<QString>());
}

void TestWindow1Layout::controlsAsTabled()
{
    QFETCH(LayoutRow, row);
    Window1& w = *m_window;
    QObject* c = findRow(w, row);
    QVERIFY(c);
    QCOMPARE(className(c), row.className);
    QCOMPARE(describeParent(w, c), row.parent);
    QCOMPARE(describeText(c), row.text);
    QCOMPARE(describeState(c), row.state);
    // Both sides go through sortedEvents, so the order of the events within a row does not matter.
    QCOMPARE(sortedEvents(c->property(layout::kEventsProperty).toStringList().join("; ")), sortedEvents(row.events));
    // A row with an empty rectangle describes something without a place in the window, so the
    // geometry checks are skipped.
    if (row.rect.isNull())
        return;
    auto* widget = qobject_cast<QWidget*>(c);
    QVERIFY(widget);
    // Brings the control's page and tab to the front first, because its position is only
    // meaningful once it is laid out there.
    reveal(widget);
    QCOMPARE(windowRect(w, widget), row.rect);
    if (!widget->isHidden())
        QVERIFY(widget->isVisible());
}

// Enlarges the window by 100 by 50 pixels and compares each control with the rectangle worked out
// from its anchors. The table's own rectangle is the starting point, so a wrong rectangle fails
// here as well.
void TestWindow1Layout::controlsFollowTheAnchors()
{
    QFETCH(LayoutRow, row);
    if (row.rect.isNull())
        return;
    Window1& w = *m_window;
    auto* widget = qobject_cast<QWidget*>(findRow(w, row));
    QVERIFY(widget);
    // QCOMPARE and QVERIFY leave the function when they fail, so the original size is restored by
    // a destructor. Otherwise one failure would leave the window enlarged for all rows after it.
    struct Restore
    {
        Window1& w;
        ~Restore() { w.setContentSize(855, 558); }
    } restore{w};
    w.setContentSize(955, 608);
    QCoreApplication::processEvents();
    QCOMPARE(w.contentSize(), QSize(955, 608));
    reveal(widget);
    // The two arguments are the growth of the window, 955 - 855 and 608 - 558. The centred sample
    // moves by half of the width gained, which is the extra 50 below.
    QRect expected = movedByAnchors(row.rect, row.anchors, 100, 50);
    // The short-name sample stays centred in the window while it resizes.
    if (row.name == QLatin1String("snlabel") || row.name == QLatin1String("ShortNameCenter"))
        expected.translate(50, 0);
    QCOMPARE(windowRect(w, widget), expected);
}

void TestWindow1Layout::creationOrderIsStackingOrder()
{
    Window1& w = *m_window;
    QStringList expected;
    for (const LayoutRow& row : layoutTable()) {
        // Rows whose parent is the window itself are left out, as the anchor layout of the content
        // area does not hold them.
        if (row.parent != QLatin1String("window"))
            expected.append(rowName(row));
    }
    QStringList placed;
    for (const QWidget* c : kit::AnchorLayout::of(w.content())->controls())
        placed.append(nameOf(c));
    QCOMPARE(placed, expected);
    // Among the controls of one container, the later lies above.
    for (const QWidget* c : kit::AnchorLayout::of(w.content())->controls()) {
        QStringList siblings;
        // Qt keeps child widgets in this list from bottom to top. Widgets without a name, or with
        // a name starting with qt_, are internal to Qt or to a control and have no row to compare
        // with.
        for (const QObject* o : c->parentWidget()->children()) {
            if (o->isWidgetType() && !o->objectName().isEmpty() && !o->objectName().startsWith("qt_"))
                siblings.append(nameOf(o));
        }
        QStringList tabledSiblings;
        for (const QString& name : expected) {
            if (siblings.contains(name))
                tabledSiblings.append(name);
        }
        QCOMPARE(siblings, tabledSiblings);
    }
}

// Expects one open event for each row that binds Open, in table order, over the entire trace. A
// repeated event would fail, and so would one raised by the window that the setup created by hand.
// The second check proves that all controls already existed when the first handler ran.
void TestWindow1Layout::openEventsRunOnceEveryControlExists()
{
    QStringList expected;
    for (const LayoutRow& row : layoutTable()) {
        if (sortedEvents(row.events).contains("Open"))
            expected.append(rowName(row));
    }
    QStringList opened;
    for (const Traced& t : m_trace) {
        if (t.event == QLatin1String("Open"))
            opened.append(t.name);
    }
    QCOMPARE(opened, expected);
    QCOMPARE(m_controlsAtFirstOpen, 222);
}

void TestWindow1Layout::controlsOnHiddenPagesExist()
{
    Window1& w = *m_window;
    w.PagePanel1()->setCurrentIndex(0);
    w.TabPanel1()->setCurrentIndex(0);
    QVERIFY(!w.DistStartButton()->isVisible());
    // Asks whether the button would show if its page did. Together with the line before, this
    // tells a control on a hidden page from one that is hidden itself.
    QVERIFY(w.DistStartButton()->isVisibleTo(w.PagePanel1()->widget(1)));
    QVERIFY(!w.MasterKeyField()->isVisible());
    QVERIFY(!w.StaticText1()->isHidden() && w.StaticText1()->isVisible());
    w.PagePanel1()->setCurrentIndex(4);
    QVERIFY(!w.StaticText1()->isVisible());
    QVERIFY(!w.TabPanel1()->isVisible());
    // Coming back shows the tab that was current.
    w.PagePanel1()->setCurrentIndex(0);
    // Picks the third tab, leaves the page and returns without touching the tabs again. The report
    // field on that tab must then be visible, and the first tab is restored for the tests that
    // follow.
    w.TabPanel1()->setCurrentIndex(2);
    w.PagePanel1()->setCurrentIndex(1);
    w.PagePanel1()->setCurrentIndex(0);
    QVERIFY(w.AppendReportField()->isVisible());
    w.TabPanel1()->setCurrentIndex(0);
}

// Each list holds the expected stops of one page or tab. They are written out by hand because
// keyboard order need not follow the table: DistListbox is the last row of its run but the first
// stop on the Distributor.
void TestWindow1Layout::keyboardOrderFollowsTheTables_data()
{
    QTest::addColumn<QStringList>("order");
    QTest::newRow("Data") << QStringList{"Grid1", "RemoveRowButton"};
    QTest::newRow("Duplicates") << QStringList{"AppendReportField", "InternalDupCheckBox", "MoreOrderlyCheckbox",
                                               "DupNumberBox", "NIDupPopup"};
    QTest::newRow("Export") << QStringList{"CreateButton",   "previewbutton",        "SetupButton",
                                           "ExportSelPopup", "ExportToServerButton", "PreVWindowListBox"};
    QTest::newRow("user name") << QStringList{
        "constructionfield", "ucmenu",          "ucmenu3",  "ucmenu2", "OverwriteUsernameBox",
        "RemoveHyphenBox",   "StripAccentsBox", "CaseMenu", "fdbox"};
    QTest::newRow("short name") << QStringList{
        "constructionfields",    "ucmenus2",         "ucmenus3",         "ucmenus",
        "OverwriteShortnameBox", "RemoveHyphenBoxS", "StripAccentsBoxS", "LowerCaseBox"};
    QTest::newRow("passwords") << QStringList{
        "PresetNamefield", "pwconstructionfield", "MasterKeyField", "MasterKeyConfirmField",
        "UserNameField",   "ResultField",         "typemenu",       "LCBox",
        "oipbox",          "PasswordFromMenu",    "GenerateButton"};
    QTest::newRow("Distributor") << QStringList{
        "DistListbox",   "cpArgsField",     "subfolderbox", "PopupMenu1",      "copydelete(2)",
        "copydelete(1)", "copydelete(0)",   "within(3)",    "within(2)",       "within(1)",
        "within(0)",     "DistStartButton", "cpPopup",      "DistLogTextArea", "DistSetOwnerCheckbox"};
    QTest::newRow("Mover") << QStringList{
        "SLocText",     "SFolder",          "DFolder",        "DLocText",      "Smatchmenu",
        "choosebutton", "MigrateButton",    "Dmatchmenu",     "Dchoosebutton", "fmDetailsField",
        "CMMenu",       "SaveReportButton", "VerifyCheckBox", "ReplacePopup",  "MoverFolderExclusions"};
}

// Follows Qt's focus chain from each listed control to the next listed one and skips everything
// between, such as labels and inner widgets. The last control of a list is checked only as a
// target, not for where it leads.
void TestWindow1Layout::keyboardOrderFollowsTheTables()
{
    QFETCH(QStringList, order);
    Window1& w = *m_window;
    QHash<QString, QWidget*> byName;
    for (QWidget* c : kit::AnchorLayout::of(w.content())->controls())
        byName.insert(nameOf(c), c);
    // Each control's next stop among the listed ones is the one listed after it.
    for (int i = 0; i + 1 < order.size(); ++i) {
        QWidget* from = byName.value(order[i]);
        QVERIFY2(from, qPrintable(order[i]));
        QWidget* next = from->nextInFocusChain();
        // The chain is a ring, so the walk ends at the starting control if no other listed one
        // turns up. The comparison after it then fails instead of looping for ever.
        while (next != from && !order.contains(nameOf(next)))
            next = next->nextInFocusChain();
        QCOMPARE(nameOf(next), order[i + 1]);
    }
}

// Paints four rows and reads one pixel from each: rows 0 and 2 must have the stripe colour, rows 1
// and 3 the plain base colour.
void TestWindow1Layout::listsStripeEverySecondRowFromTheFirst()
{
    Window1& w = *m_window;
    kit::Listbox* list = w.zipListbox();
    reveal(list);
    list->setRowCount(4);
    for (int r = 0; r < 4; ++r)
        list->setItem(r, 0, new QTableWidgetItem(QStringLiteral("user%1").arg(r)));
    // A selected row is painted in the highlight colour, which would hide the stripe.
    list->clearSelection();
    const QImage image = list->viewport()->grab().toImage();
    // Samples the second column, which has no items, 20 pixels from its left edge and at half the
    // row height, so that no text or grid line is hit.
    const int x = list->columnViewportPosition(1) + 20;
    for (int r = 0; r < 4; ++r) {
        const int y = list->rowViewportPosition(r) + list->rowHeight(r) / 2;
        const QColor expected = r % 2 == 0 ? kit::Listbox::stripeColor() : list->palette().color(QPalette::Base);
        QCOMPARE(image.pixelColor(x, y), expected);
    }
    // The first width comes from widths=150 in the table row; the second column must fill the rest
    // of the visible area exactly.
    QCOMPARE(list->columnWidth(0), 150);
    QCOMPARE(list->columnWidth(0) + list->columnWidth(1), list->viewport()->width());
    list->setRowCount(0);
}

// A limit of 0 stands for a field without one.
void TestWindow1Layout::typingStopsAtTheCharacterLimit_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<int>("limit");
    QTest::newRow("user-name formula") << "constructionfield" << 30;
    QTest::newRow("password formula") << "pwconstructionfield" << 30;
    QTest::newRow("short-name formula") << "constructionfields" << 0;
    QTest::newRow("preset name") << "PresetNamefield" << 0;
}

// With a limit of 30, typing 35 letters leaves 30, while a text of 40 set by code stays whole.
// Typing one more leaves it at 40 and Backspace takes it to 39. Without a limit the same steps
// give 35, 41 and 40.
void TestWindow1Layout::typingStopsAtTheCharacterLimit()
{
    QFETCH(QString, field);
    QFETCH(int, limit);
    Window1& w = *m_window;
    auto* f = w.control<kit::TextField>(field);
    // A disabled field ignores typed keys, and PresetNamefield starts out disabled, so the field
    // is enabled for the test and put back at the end.
    const bool wasEnabled = f->isEnabled();
    f->setEnabled(true);
    reveal(f);
    f->setText(QString());
    QTest::keyClicks(f, QString(35, 'a'));
    QCOMPARE(f->text().size(), limit > 0 ? limit : 35);
    // Text that code sets is kept whole, and the user may shorten it but not
    // lengthen it.
    const QString stored = QString(40, 'x');
    f->setText(stored);
    QCOMPARE(f->text(), stored);
    QTest::keyClick(f, Qt::Key_End);
    QTest::keyClicks(f, QStringLiteral("b"));
    QCOMPARE(f->text().size(), limit > 0 ? 40 : 41);
    QTest::keyClick(f, Qt::Key_Backspace);
    QCOMPARE(f->text().size(), limit > 0 ? 39 : 40);
    f->setText(QString());
    f->setEnabled(wasEnabled);
}

// Compares with the desktop's own fixed and default fonts instead of fixed family names, so the
// result does not depend on which fonts are installed. The size and weight at the end match the
// state in the DistAddButton row.
void TestWindow1Layout::fontsMapToSansAndMonospace()
{
    Window1& w = *m_window;
    const QString fixed = QFontDatabase::systemFont(QFontDatabase::FixedFont).family();
    for (QWidget* c : QList<QWidget*>{w.DistLogTextArea(), w.fmDetailsField(), w.bpResultField(), w.zipLogTextArea(),
                                      w.AppendReportField()}) {
        QCOMPARE(c->font().family(), fixed);
        QVERIFY2(QFontInfo(c->font()).fixedPitch(), qPrintable(c->objectName()));
    }
    // "Geneva" and the system font are the desktop's sans font.
    for (QWidget* c : QList<QWidget*>{w.DistAddButton(), w.Grid1(), w.StaticText13(), w.NOULabel()}) {
        QCOMPARE(c->font().family(), QApplication::font().family());
        QVERIFY2(!QFontInfo(c->font()).fixedPitch(), qPrintable(c->objectName()));
    }
    QCOMPARE(w.DistAddButton()->font().pixelSize(), 14);
    QVERIFY(w.DistAddButton()->font().bold());
}

void TestWindow1Layout::returnPressesTheDefaultButtonOfTheShownPageOnly()
{
    Window1& w = *m_window;
    // Start is disabled in a new window. Enabling it gives the checks below their meaning, since a
    // disabled button could not be pressed by mistake either.
    w.DistStartButton()->setEnabled(true);
    // Counts how often a button has raised Action in the whole trace so far. The totals taken next
    // are the baseline, so only presses caused by the keys below make a difference.
    auto presses = [&](QObject* button) {
        int n = 0;
        for (const Traced& t : tracedFor(button))
            n += t.event == QLatin1String("Action");
        return n;
    };
    const int generate0 = presses(w.GenerateButton());
    const int start0 = presses(w.DistStartButton());

    // Return in the one-off user name field creates a password there and
    // never starts a distribution.
    reveal(w.UserNameField());
    w.UserNameField()->setFocus();
    QTest::keyClick(w.UserNameField(), Qt::Key_Return);
    QCOMPARE(presses(w.GenerateButton()), generate0 + 1);
    QCOMPARE(presses(w.DistStartButton()), start0);

    // A tab without a default button: Return presses nothing.
    w.TabPanel2()->setCurrentIndex(0);
    QTest::keyClick(w.constructionfield(), Qt::Key_Return);
    QCOMPARE(presses(w.GenerateButton()), generate0 + 1);
    QCOMPARE(presses(w.DistStartButton()), start0);

    // On the Distributor's page Return starts, while Start is enabled.
    reveal(w.subfolderbox());
    // Enter on the number pad must act like Return, so it is sent here with the keypad modifier.
    QTest::keyClick(w.subfolderbox(), Qt::Key_Enter, Qt::KeypadModifier);
    QCOMPARE(presses(w.DistStartButton()), start0 + 1);
    // Repeats the key with the button disabled and expects the count to stay. This also puts the
    // button back in its starting state.
    w.DistStartButton()->setEnabled(false);
    QTest::keyClick(w.subfolderbox(), Qt::Key_Return);
    QCOMPARE(presses(w.DistStartButton()), start0 + 1);
    QCOMPARE(presses(w.GenerateButton()), generate0 + 1);
    w.PagePanel1()->setCurrentIndex(0);
}

void TestWindow1Layout::eventsReachTheirHandlers_data()
{
    // Every control whose kind raises an event of its own, bound or not.
    const QStringList kinds = {"PushButton", "BevelButton", "CheckBox", "RadioButton", "PopupMenu", "TextField",
                               "TextArea",   "Listbox",     "GridBox",  "Timer",    "Shell",       "Toolbar1"};
    QTest::addColumn<LayoutRow>("row");
    for (const LayoutRow& row : layoutTable()) {
        if (kinds.contains(row.className))
            QTest::newRow(qPrintable(rowName(row))) << row;
    }
}

// Makes each control's natural event happen (a click, a new choice, a new
// text, a timer tick) and checks that it reaches the handler the table binds,
// and no handler where the table binds none.
void TestWindow1Layout::eventsReachTheirHandlers()
{
    QFETCH(LayoutRow, row);
    Window1& w = *m_window;
    QObject* c = findRow(w, row);
    QVERIFY(c);
    QString event;
    // The trace already holds events from earlier tests, so only entries from this position on are
    // looked at.
    const int before = int(tracedFor(c).size());
    // Many controls start out disabled and would not react to a click. They stay enabled
    // afterwards, which is one reason for this test to run last.
    if (auto* widget = qobject_cast<QWidget*>(c))
        widget->setEnabled(true);
    // Radio buttons need their own branch ahead of the general button one. Qt refuses to uncheck
    // the chosen button of an exclusive group, so exclusivity is lifted for a moment; then even
    // copydelete(0), chosen from the start, changes state when it is checked.
    if (auto* r = qobject_cast<kit::RadioButton*>(c)) {
        event = "Action";
        r->setChecked(false);
        r->setAutoExclusive(false);
        r->setChecked(false);
        r->setAutoExclusive(true);
        r->setChecked(true);
    } else if (auto* button = qobject_cast<QAbstractButton*>(c)) {
        event = "Action";
        button->click();
    } else if (auto* popup = qobject_cast<kit::PopupMenu*>(c)) {
        event = "Change";
        // Moves to the next entry and wraps after the last. A menu at index -1 goes to entry 0,
        // and one with four entries goes from 3 back to 0. At least two entries are needed for the
        // choice to change in every case.
        popup->setCurrentIndex((popup->currentIndex() + 1) % popup->count());
    } else if (auto* field = qobject_cast<kit::TextField*>(c)) {
        event = "TextChange";
        field->setText(field->text() + "x");
    } else if (auto* area = qobject_cast<kit::TextArea*>(c)) {
        event = "TextChange";
        area->setPlainText(area->toPlainText() + "x");
    } else if (auto* list = qobject_cast<kit::Listbox*>(c)) {
        event = "Change";
        // An empty list has nothing to select, so a column and a row are added where needed.
        // Clearing the selection first makes selecting row 0 a real change.
        if (list->columnCount() == 0)
            list->setColumnCount(1);
        if (list->rowCount() == 0)
            list->setRowCount(1);
        list->clearSelection();
        list->selectRow(0);
    } else if (auto* grid = qobject_cast<kit::GridBox*>(c)) {
        event = "Change";
        if (grid->columnCount() == 0)
            grid->setColumnCount(1);
        if (grid->rowCount() == 0)
            grid->addRow({QString()});
        grid->clearSelection();
        grid->selectRow(0);
    } else if (auto* timer = qobject_cast<kit::Timer*>(c)) {
        // Emits the signal directly, so the test need not wait for the timer to run.
        event = "Action";
        emit timer->action();
    } else if (auto* shell = qobject_cast<kit::Shell*>(c)) {
        event = "DataAvailable";
        emit shell->dataAvailable();
    } else if (auto* bar = qobject_cast<Toolbar1*>(c)) {
        event = "Action";
        bar->item(0)->trigger();
    } else {
        // Reached when a class is added to the kinds in the data function without a branch here
        // that raises its event.
        QFAIL("no event to raise for this kind");
    }
    QStringList reached;
    const QList<Traced> traced = tracedFor(c);
    for (int i = before; i < traced.size(); ++i) {
        // Paint events may arrive at any time while the event is being raised and say nothing
        // about it, so they are left out.
        if (traced[i].event != QLatin1String("CellBackgroundPaint") &&
            traced[i].event != QLatin1String("CellTextPaint") && traced[i].event != QLatin1String("Paint"))
            reached.append(traced[i].event);
    }
    // At most one event is expected, so a handler reached twice by a single change fails too. A
    // control that does not bind the event must produce none.
    const QStringList expected = sortedEvents(row.events).contains(event) ? QStringList{event} : QStringList{};
    QCOMPARE(reached, expected);
}

// Written out because the window needs a kit::Application, which the usual QtTest main macros
// would not create. Closing or hiding the last window must not end the application while tests are
// still running.
int main(int argc, char** argv)
{
    kit::Application app(argc, argv);
    app.setQuitOnLastWindowClosed(false);
    TestWindow1Layout test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_window1layout.moc"
