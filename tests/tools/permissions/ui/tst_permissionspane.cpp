/*
 * Drives the permissions window through its own widgets and checks after each step that the
 * controls and the sets held in pane().BPSet agree. Each test gets a program started on m_dir;
 * ownSet() then adds a set whose lines are given as text, choose() and simulated clicks act on it,
 * and selectedLine() reads back what reached the data. Dialogs are answered by staging: the answer
 * has to be queued before the click or call that opens the dialog. The tests share one temporary
 * folder, so cleanup() removes the saved preferences before the next start.
 */
#include "PaneTestSupport.h"

#include "accounts/Module1.h"
#include "kit/Places.h"
#include "kit/ui/AnchorLayout.h"
#include "tools/permissions/SetFiles.h"
#include "tools/permissions/ui/ArgsConstructionWindow.h"
#include "tools/permissions/ui/XPrivPWBox.h"

#include <QLineEdit>

using namespace permissionspanetest;

namespace {

// The text of the last of the four menu items, the one that composes as digit 0.
const QString NoAccess = QStringLiteral("No Access (---)");

// Owner, group and everyone in that order, as the menus are numbered from 1. A menu with no item
// to show gives an empty string, as the 644 row below expects.
QStringList menuTexts()
{
    QStringList texts;
    for (int i = 1; i <= 3; ++i)
        texts.append(window().bpPrivMenu(i)->currentText());
    return texts;
}

// A user's own set with the given lines, selected, and its first line selected.
void ownSet(const QStringList& lines)
{
    // Each line is written path|owner|group|chown arguments|chmod arguments, so
    // "/srv/a|root|wheel||553" has no chown arguments and mode 553. The set takes the window's own
    // user and address.
    addSet(permissionstest::set(QStringLiteral("Mine"), lines, window().whoami, window().myIP));
}

// Returns a reference into the pane's data, not a copy, so it shows what a control has really
// written. The rows of the two lists serve directly as indexes, so both lists need a selection:
// selected() gives -1 when there is none. Call it again after lines or sets are added or removed
// rather than keeping the reference.
BPermissionLine& selectedLine()
{
    PermissionsPane& p = pane();
    return p.BPSet[selected(window().bpPermissionSetList())]->bpLine[selected(window().bpPSetList())];
}

// The user picks item in a pop-up menu.
void choose(kit::PopupMenu* menu, int item)
{
    // Sets the index without opening the pop-up, so the tests rely on the menu acting on the
    // change of index.
    menu->setCurrentIndex(item);
}

// Each state is the control's object name with "+" for enabled or "-" for disabled. A failed
// comparison thus names the control, and filter("+") leaves just the enabled ones. Beside the
// editor of a line the list covers the buttons that add and delete lines, rebase the paths and
// remove the set.
QStringList lineControlStates()
{
    Window1& w = window();
    QStringList states;
    for (QWidget* c : std::initializer_list<QWidget*>{
             w.bpOwnerField(), w.bpGroupField(), w.bpOwnerMenu(), w.bpGroupMenu(), w.bpPrivMenu(1), w.bpPrivMenu(2),
             w.bpPrivMenu(3), w.bpROCheckBox(), w.bpRPCheckBox(), w.bpChownArgField(), w.bpChmodArgField(),
             w.ACLArgsButton(), w.bpNewButton(), w.bpDeleteButton(), w.bpbasepathbutton(), w.bpRSetButton()})
        states.append(c->objectName() + (c->isEnabled() ? "+" : "-"));
    return states;
}

// The built-in set is exactly as the window built it.
void builtInUnchanged()
{
    // The defaults are built afresh for the same user and address and compared as text. A failing
    // QCOMPARE returns from this helper only, not from the test that called it, which is why the
    // callers have it as their last step.
    QCOMPARE(permissionstest::describe(*pane().BPSet.first()),
             permissionstest::describe(*permissionstool::userFolderDefaults(window().whoami, window().myIP)));
}

} // namespace

// The Permissions pane through the window: its own control classes, the sets list with the built-in set kept
// fixed, the line editor's controls against its lines, the access-control entry builder, the login sheet, the
// script export and the sets surviving a restart.
class TestPermissionsPane : public QObject
{
    Q_OBJECT

    QTemporaryDir m_dir;

private slots:
    void init() { startProgram(m_dir); }
    void cleanup()
    {
        // m_dir lives as long as the test object, so sets saved by one test would otherwise still
        // be there when the next one starts.
        QDir(kit::places::preferencesFolder()).removeRecursively();
        resetApplication(m_dir);
    }

    // ---- The pane's own control classes ----------------------------------------------------------------------

    void theControlClassesStartAsTheWindowMakesThem()
    {
        Window1& w = window();
        for (int i = 1; i <= 3; ++i) {
            kit::PopupMenu* menu = w.bpPrivMenu(i);
            QCOMPARE(kit::controlIndex(menu), i);
            QVERIFY(!menu->isEnabled());
            QCOMPARE(menu->currentIndex(), 0);
            QCOMPARE(menu->currentText(), QStringLiteral("Read & Write (rwx)"));
            // The order of the items matters to the other tests, which pick by number: 0 is rwx
            // (7), 1 is r-x (5), 2 is -wx (3) and 3 is no access (0).
            QCOMPARE(menu->count(), 4);
            QCOMPARE(menu->itemText(2), QStringLiteral("Write only (-wx)"));
        }
        // Mode 0 is the timer at rest; it must not be counting before a run has begun.
        QCOMPARE(w.bpTimer1()->mode(), 0);
        QCOMPARE(w.bpTimer1()->period(), 10000);
        QCOMPARE(w.bpsh()->mode, 2);
        QCOMPARE(w.bpsh()->timeout, 0);
        QVERIFY(!w.bpsh()->isRunning());
        // The menus follow the window's right edge and keep their heights.
        const QRect before = w.bpPrivMenu(2)->geometry();
        w.resize(w.width() + 60, w.height());
        // Has the layout place the controls now, so the check doesn't depend on when a resize
        // event is handled. A pure shift by 60 means that the menu moved with the right edge and
        // kept its width as well as its height.
        kit::AnchorLayout::of(w.content())->sync();
        QCOMPARE(w.bpPrivMenu(2)->geometry(), before.translated(60, 0));
    }

    void eachPrivilegeMenuActsWithItsIndex_data()
    {
        // Owner r-x, group r-x, everyone -wx: "Read && Write" picked in each menu shows its index by its rule.
        QTest::addColumn<int>("menu");
        QTest::addColumn<QString>("chmod");
        // The starting mode 553 is owner 5, group 5, everyone 3. Picking 7 for the owner replaces
        // the first digit alone.
        QTest::newRow("owner: the others stay") << 1 << "753";
        // Group 7 raises the owner from 5 to 7, while everyone keeps 3: 773.
        QTest::newRow("group: the owner follows") << 2 << "773";
        QTest::newRow("everyone: all three") << 3 << "777";
    }
    void eachPrivilegeMenuActsWithItsIndex()
    {
        QFETCH(int, menu);
        QFETCH(QString, chmod);
        ownSet({"/srv/a|root|wheel||553"});
        choose(window().bpPrivMenu(menu), 0);
        // The field and the stored line are checked separately, since a menu could update one
        // without the other.
        QCOMPARE(window().bpChmodArgField()->text(), chmod);
        QCOMPARE(selectedLine().chmodArgs, chmod);
    }

    // ---- The sets list -----------------------------------------------------------------------------------------

    void theBuiltInSetIsShownButNotEdited()
    {
        Window1& w = window();
        QCOMPARE(column1(w.bpPermissionSetList()), QStringList{"User folder defaults"});
        // The program starts with no set selected, so the tests on the built-in set click its row
        // first.
        QCOMPARE(selected(w.bpPermissionSetList()), -1);
        clickRow(w.bpPermissionSetList(), 0);
        QCOMPARE(column1(w.bpPSetList()),
                 (QStringList{"/Users/<username>", "/Users/<username>", "/Users/Shared", "/Users/<username>/Public",
                              "/Users/<username>/Public/Drop Box"}));
        QCOMPARE(selected(w.bpPSetList()), 0);
        QCOMPARE(w.bpOwnerField()->text(), QStringLiteral("<Username>"));
        QCOMPARE(w.bpChmodArgField()->text(), QStringLiteral("-R 700"));
        QVERIFY(w.bpROCheckBox()->isChecked() && w.bpRPCheckBox()->isChecked());
        // Mode 700 with -R in front: the -R goes to the check box and the digits 7, 0, 0 to the
        // three menus.
        QCOMPARE(menuTexts(), (QStringList{"Read & Write (rwx)", NoAccess, NoAccess}));
        QCOMPARE(w.bpRuserBox()->text(), w.whoami);
        // Kept from before any locking, to compare with the state after the pane has been locked
        // and given back.
        const QStringList locked = lineControlStates();
        QCOMPARE(locked.filter("+"), QStringList());
        // The built-in set can be run as it stands; what is locked is changing it.
        QVERIFY(w.bpSetAllButton()->isEnabled());
        QCOMPARE(w.bpPSetList()->editTriggers(), QAbstractItemView::NoEditTriggers);
        QVERIFY(!w.bpPSetList()->isDragReorderRows());
        QVERIFY(!(w.bpPermissionSetList()->item(0, 1)->flags() & Qt::ItemIsEditable));
        // Renaming, moving or removing it is refused.
        QVERIFY(w.bpPermissionSetList()->dragReorderRowsHandler(0, -1));
        // click() on a disabled button does nothing, so the unchanged count shows that the button
        // really was off.
        w.bpRSetButton()->click();
        QCOMPARE(pane().BPSet.size(), 1);
        // After a run has locked and given back the pane, it is still not editable.
        pane().bpinterfaceon(false);
        QCOMPARE(lineControlStates().filter("+"), QStringList());
        pane().bpinterfaceon(true);
        // Giving the pane back must restore the state that fits the selected set, not switch every
        // control on.
        QCOMPARE(lineControlStates(), locked);
        QVERIFY(w.bpPermissionSetList()->isEnabled());
        builtInUnchanged();
    }

    void setsAreAddedCopiedRemovedAndRenamed()
    {
        Window1& w = window();
        kit::Listbox* sets = w.bpPermissionSetList();
        clickRow(sets, 0);
        // The new set is a copy of the selected one, and its number is its place in the list: with
        // one set present the copy is "Permissions Set 2".
        w.bpNsetButton()->click();
        QCOMPARE(column1(sets), (QStringList{"User folder defaults", "Permissions Set 2"}));
        QCOMPARE(selected(sets), 1);
        QCOMPARE(pane().BPSet.at(1)->bpLine, pane().BPSet.at(0)->bpLine);
        QVERIFY(w.bpRSetButton()->isEnabled() && w.bpbasepathbutton()->isEnabled());
        QVERIFY(w.bpOwnerField()->isEnabled());
        QVERIFY(w.bpPSetList()->isDragReorderRows());

        // The copy is independent: editing it leaves the built-in set alone.
        w.bpOwnerField()->setText(QStringLiteral("teacher"));
        QCOMPARE(pane().BPSet.at(1)->bpLine.at(0).owner, QStringLiteral("teacher"));
        // The copy just made, at row 1, is selected now, so the third set carries "teacher" too.
        // Had the built-in set been the source, the owner would be "<Username>".
        w.bpNsetButton()->click();
        QCOMPARE(column1(sets).last(), QStringLiteral("Permissions Set 3"));
        QCOMPARE(pane().BPSet.at(2)->bpLine.at(0).owner, QStringLiteral("teacher"));

        // Renamed in place.
        clickRow(sets, 1);
        // The name is in column 1. The double click opens the cell's editor, which is then found
        // as a child of the list.
        QTest::mouseDClick(sets->viewport(), Qt::LeftButton, {}, sets->visualRect(sets->model()->index(1, 1)).center());
        auto* editor = sets->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("Lab rooms"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents(); // the editor hands its text over once it has closed
        QCOMPARE(pane().BPSet.at(1)->name, QStringLiteral("Lab rooms"));

        // Removing the set at row 1 selects the built-in set; names repeat once a set has gone.
        w.bpRSetButton()->click();
        QCOMPARE(column1(sets), (QStringList{"User folder defaults", "Permissions Set 3"}));
        QCOMPARE(selected(sets), 0);
        // The selection is back on the built-in set, so the button that removes a set must be off
        // again.
        QVERIFY(!w.bpRSetButton()->isEnabled());
        // Two sets are left, so the next is number 3 although a "Permissions Set 3" already
        // exists. Names are therefore not unique, and nothing may look a set up by its name.
        w.bpNsetButton()->click();
        QCOMPARE(column1(sets), (QStringList{"User folder defaults", "Permissions Set 3", "Permissions Set 3"}));
        // Removing the last row selects the one above it.
        w.bpRSetButton()->click();
        QCOMPARE(selected(sets), 1);
        builtInUnchanged();
    }

    // A set with no user or address still gives a usable copy: the blanks are filled with the
    // window's own user and address.
    void aSetWithoutUserOrAddressIsCopiedWithThisLogin()
    {
        addSet(permissionstest::set(QStringLiteral("Bare"), {}, QString(), QString()));
        QCOMPARE(window().bpPSetList()->rowCount(), 0);
        QVERIFY(!window().bpSetAllButton()->isEnabled());
        window().bpNsetButton()->click();
        QCOMPARE(pane().BPSet.last()->user, window().whoami);
        QCOMPARE(pane().BPSet.last()->ip, window().myIP);
        // Index 1 is "Bare" itself. Copying fills in the copy and leaves the source blank.
        QVERIFY(pane().BPSet.at(1)->user.isEmpty());
    }

    void setsAreMovedBehindTheBuiltInOneOnly()
    {
        // The built-in set is at 0, so A, B and C land at 1, 2 and 3, and row 3 below is C.
        for (const char* name : {"A", "B", "C"})
            addSet(permissionstest::set(QString::fromLatin1(name)));
        kit::Listbox* sets = window().bpPermissionSetList();
        clickRow(sets, 3);
        QVERIFY(sets->dragReorderRowsHandler(0, -1)); // before the built-in set: refused
        // The handler returns true to refuse a move and false when it goes ahead. The refused try
        // left C selected, so this one takes it from row 3 to row 1 and pushes A and B down.
        QVERIFY(!sets->dragReorderRowsHandler(1, -1));
        QStringList names;
        // Read from the pane's data, not from the list, so that a move which changed only the rows
        // on show would be caught.
        for (const auto& set : pane().BPSet)
            names.append(set->name);
        QCOMPARE(names, (QStringList{"User folder defaults", "C", "A", "B"}));
    }

    // Each set keeps its own log: selecting another set empties the field, and coming back fills
    // it again. The text is compared whole, with the \r between its lines.
    void theLogOfASetComesBackWithoutColours()
    {
        ownSet({"/srv/a|root|wheel||700"});
        // A run locks the pane, writes its log and gives the pane back; the same frame is put
        // around the text here.
        pane().bpinterfaceon(false);
        window().bpResultField()->setText(QStringLiteral("a log\rline two"));
        pane().bpinterfaceon(true);
        clickRow(window().bpPermissionSetList(), 0);
        QVERIFY(window().bpResultField()->text().isEmpty());
        clickRow(window().bpPermissionSetList(), 1);
        QCOMPARE(window().bpResultField()->text(), QStringLiteral("a log\rline two"));
    }

    void theSetsSurviveARestart()
    {
        Window1& w = window();
        clickRow(w.bpPermissionSetList(), 0);
        w.bpNsetButton()->click();
        clickRow(w.bpPSetList(), 2);
        // The text holds quotes, a hash, an equals sign and angle brackets, all of which have to
        // come through saving and loading unchanged.
        w.bpChmodArgField()->setPlainText(QStringLiteral("=a# 1 \"<username> allow read\""));
        w.bpRuserBox()->setText(QStringLiteral("teacher"));
        // Saves the sets to disk; the start that follows on the same folder has to find them
        // there.
        pane().bpWrite();
        startProgram(m_dir);
        // window() is called anew from here on, because w was taken before the restart and stands
        // for the earlier window.
        QCOMPARE(column1(window().bpPermissionSetList()), (QStringList{"User folder defaults", "Permissions Set 2"}));
        QCOMPARE(pane().BPSet.at(1)->user, QStringLiteral("teacher"));
        QCOMPARE(pane().BPSet.at(1)->bpLine.at(2).chmodArgs, QStringLiteral("=a# 1 \"<username> allow read\""));
        QCOMPARE(selected(window().bpPermissionSetList()), -1);
        builtInUnchanged();
    }

    // ---- The line editor ---------------------------------------------------------------------------------------

    void theModeTextAndTheMenusShowEachOther_data()
    {
        // Each row gives the mode text, what the menus and the -R box must show for it, then one
        // pick (menu number, item number) and the text composed after it.
        QTest::addColumn<QString>("chmod");
        QTest::addColumn<QStringList>("menus");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<int>("pickMenu");
        QTest::addColumn<int>("pickItem");
        QTest::addColumn<QString>("composed");
        const QString rwx = QStringLiteral("Read & Write (rwx)");
        const QString rx = QStringLiteral("Read only (r-x)");
        const QString wx = QStringLiteral("Write only (-wx)");
        // Everyone gets r-x, which lifts the group from none to r-x as well. The owner's 7 already
        // covers it, and -R is kept: -R 755.
        QTest::newRow("-R 700") << "-R 700" << QStringList{rwx, NoAccess, NoAccess} << true << 3 << 1 << "-R 755";
        // Taking everything from the group takes it from everyone too: 755 becomes 700.
        QTest::newRow("755") << "755" << QStringList{rwx, rx, rx} << false << 2 << 3 << "700";
        // The menus have items for 7, 5, 3 and 0 only, so 6 and 4 leave them blank. Blank menus
        // compose as 0, hence 700 once the owner is picked.
        QTest::newRow("644: nothing to show") << "644" << QStringList{"", "", ""} << false << 1 << 0 << "700";
        // Two digits are read as 055, so the owner shows no access. Picking -wx for the owner
        // makes the other two 3 as well, since r-x doesn't fit within it: 333.
        QTest::newRow("55") << "55" << QStringList{NoAccess, rx, rx} << false << 1 << 2 << "333";
        // The leading 1 isn't shown in a menu and is lost when the mode is composed anew. Everyone
        // becomes 3, the group's 5 follows to 3 and the owner's 7 stays: 773.
        QTest::newRow("1755") << "1755" << QStringList{rwx, rx, rx} << false << 3 << 2 << "773";
        // The owner drops from 7 to 5. The -wx of the other two no longer fits and turns into r-x:
        // 555.
        QTest::newRow("owner -wx narrows") << "733" << QStringList{rwx, wx, wx} << false << 1 << 1 << "555";
        // An access-control entry has no digits, so all three menus show no access. Picking r-x
        // for the group raises the owner to 5, leaves everyone at 0 and replaces the whole entry
        // with 550.
        QTest::newRow("an entry") << "+a \"jdoe allow read\"" << QStringList{NoAccess, NoAccess, NoAccess} << false << 2
                                  << 1 << "550";
    }
    void theModeTextAndTheMenusShowEachOther()
    {
        QFETCH(QString, chmod);
        QFETCH(QStringList, menus);
        QFETCH(bool, recursive);
        QFETCH(int, pickMenu);
        QFETCH(int, pickItem);
        QFETCH(QString, composed);
        ownSet({"/srv/a|root|wheel||" + chmod, "/srv/b|root|wheel||"});
        QCOMPARE(menuTexts(), menus);
        QCOMPARE(window().bpRPCheckBox()->isChecked(), recursive);
        QCOMPARE(selectedLine().chmodArgs, chmod); // showing writes nothing back
        choose(window().bpPrivMenu(pickMenu), pickItem);
        QCOMPARE(window().bpChmodArgField()->text(), composed);
        QCOMPARE(selectedLine().chmodArgs, composed);
    }

    void theFieldsAndBoxesWriteTheLine()
    {
        Window1& w = window();
        ownSet({"/srv/a|<Username>|staff||", "/srv/b|root|wheel|-R|-R 755"});
        choose(w.bpOwnerMenu(), 1);
        QCOMPARE(w.bpOwnerField()->text(), QStringLiteral("root"));
        // The menu only fills the field and then goes back to showing nothing, so the same name
        // can be picked again later.
        QCOMPARE(w.bpOwnerMenu()->currentIndex(), -1);
        choose(w.bpGroupMenu(), 1);
        QCOMPARE(permissionstest::describe(selectedLine()), QStringLiteral("/srv/a|root|wheel||"));
        // Typing "-R" ticks nothing until the line is shown again; the box replaces what was typed.
        QTest::keyClicks(w.bpChownArgField(), QStringLiteral("-R -v"));
        QVERIFY(!w.bpROCheckBox()->isChecked());
        // Leaving the line and coming back shows it again, and that is when the box is set from
        // the text.
        clickRow(w.bpPSetList(), 1);
        clickRow(w.bpPSetList(), 0);
        QVERIFY(w.bpROCheckBox()->isChecked());
        w.bpROCheckBox()->click();
        // Unticking clears the whole argument text, so the typed -v goes along with the -R.
        QCOMPARE(selectedLine().chownArgs, QString());
        w.bpROCheckBox()->click();
        QCOMPARE(selectedLine().chownArgs, QStringLiteral("-R"));
        // Ticking "Copy permissions…" composes from the menus, replacing whatever the field held.
        w.bpChmodArgField()->setPlainText(QStringLiteral("+a \"x allow read\""));
        w.bpRPCheckBox()->click();
        // The line has no mode, so the menus all show no access and compose as 000; the box adds
        // the -R in front.
        QCOMPARE(selectedLine().chmodArgs, QStringLiteral("-R 000"));
        // The path cell edited in place.
        kit::Listbox* lines = w.bpPSetList();
        QTest::mouseDClick(lines->viewport(), Qt::LeftButton, {},
                           lines->visualRect(lines->model()->index(0, 1)).center());
        auto* editor = lines->findChild<QLineEdit*>();
        QVERIFY(editor);
        editor->selectAll();
        QTest::keyClicks(editor, QStringLiteral("/srv/c"));
        QTest::keyClick(editor, Qt::Key_Return);
        QCoreApplication::processEvents();
        QCOMPARE(permissionstest::describe(selectedLine()), QStringLiteral("/srv/c|root|wheel|-R|-R 000"));
        // The other line was on show in between, so this would catch an edit written to the wrong
        // line.
        QCOMPARE(permissionstest::describe(pane().BPSet.last()->bpLine.at(1)),
                 QStringLiteral("/srv/b|root|wheel|-R|-R 755"));
    }

    void linesAreAddedRemovedAndRebased()
    {
        Window1& w = window();
        ownSet({"/Users/<username>|<Username>|staff|-R|-R 700", "/Users/Shared|root|wheel||777",
                "/Users/<username>/Public/Drop Box|<Username>|staff||733"});
        w.bpNewButton()->click();
        QCOMPARE(column1(w.bpPSetList()).last(), QStringLiteral("/"));
        // A new line goes to the end and is selected: index 3 after the three given.
        QCOMPARE(selected(w.bpPSetList()), 3);
        QCOMPARE(w.bpGroupField()->text(), QStringLiteral("staff"));
        QCOMPARE(menuTexts(), (QStringList{NoAccess, NoAccess, NoAccess}));
        // The menus show no access for an empty mode, but showing it must not write 000 into the
        // line.
        QVERIFY(selectedLine().chmodArgs.isEmpty());
        // Removing the last line selects the new last one; a middle one the line that moves up.
        w.bpDeleteButton()->click();
        QCOMPARE(selected(w.bpPSetList()), 2);
        clickRow(w.bpPSetList(), 1);
        // Staged before the click, because the chooser opened by the button takes its answer from
        // here.
        kit::dialogs::stageFolder(QStringLiteral("/Volumes/Homes"));
        w.bpbasepathbutton()->click();
        const kit::dialogs::Request asked = kit::dialogs::requests().last();
        QCOMPARE(asked.prompt, QStringLiteral("Choose a directory which contains home folders."));
        QCOMPARE(asked.acceptCaption, QStringLiteral("Select"));
        // The part in front of "<username>" is replaced in each line that has it, not just in the
        // selected one: "/Users/<username>/Public/Drop Box" gets "/Volumes/Homes" for "/Users".
        // "/Users/Shared" has no "<username>" and stays.
        QCOMPARE(column1(w.bpPSetList()), (QStringList{"/Volumes/Homes/<username>", "/Users/Shared",
                                                       "/Volumes/Homes/<username>/Public/Drop Box"}));
        QCOMPARE(pane().BPSet.last()->bpLine.at(2).path, QStringLiteral("/Volumes/Homes/<username>/Public/Drop Box"));
        // Rebasing keeps the selection, which the next click on the delete button depends on.
        QCOMPARE(selected(w.bpPSetList()), 1);
        w.bpDeleteButton()->click();
        QCOMPARE(column1(w.bpPSetList()),
                 (QStringList{"/Volumes/Homes/<username>", "/Volumes/Homes/<username>/Public/Drop Box"}));
        // Row 1 of three was removed, so the former row 2 is now row 1 and selected.
        QCOMPARE(selected(w.bpPSetList()), 1);
        w.bpDeleteButton()->click();
        QVERIFY(!w.bpDeleteButton()->isEnabled()); // one line stays
        w.bpDeleteButton()->click();
        QCOMPARE(pane().BPSet.last()->bpLine.size(), 1);
        // Cancelling the chooser changes nothing.
        kit::dialogs::stageFolder(QString());
        // The empty folder name staged above stands for a cancelled chooser.
        w.bpbasepathbutton()->click();
        QCOMPARE(column1(w.bpPSetList()), QStringList{"/Volumes/Homes/<username>"});
    }

    // ---- The access-control entry builder ---------------------------------------------------------------------

    void theBuilderComposesFromItsClicks()
    {
        // One sheet through every step: each is the next click (a button's name, or "order N" for the position
        // menu) and the text it leaves in argsField.
        const struct
        {
            // The rights come out in a fixed order, not in the order of the clicks: write and then
            // read gives "read,write", and delete_child goes in front of a chown that was clicked
            // earlier.
            const char* click;
            // Compared after every click, so each row builds on the one above it and rows can't be
            // reordered freely. A second click on the minus or user name button takes its part out
            // again, while position 0 in the menu removes the "# 2".
            const char* text;
        } steps[] = {
            {"PlusButton", "+a \" \""},
            {"UsernameButton", "+a \"<username> \""},
            {"AllowButton", "+a \"<username> allow \""},
            {"writeButton", "+a \"<username> allow write\""},
            {"readButton", "+a \"<username> allow read,write\""},
            {"order 2", "+a# 2 \"<username> allow read,write\""},
            {"DenyButton", "+a# 2 \"<username> deny read,write\""},
            {"MinusButton", "-a# 2 \"<username> deny read,write\""},
            {"MinusButton", "# 2 \"<username> deny read,write\""},
            {"order 0", " \"<username> deny read,write\""},
            {"DenyButton", " \"<username> deny read,write\""}, // a pressed sticky button stays pressed
            {"chownButton", " \"<username> deny read,write,chown\""},
            {"delete_childButton", " \"<username> deny read,write,delete_child,chown\""},
            {"UsernameButton", " \" deny read,write,delete_child,chown\""},
        };
        ownSet({"/srv/a|root|wheel||"});
        window().ACLArgsButton()->click();
        ArgsConstructionWindow* sheet = ArgsConstructionWindow::existing();
        QVERIFY(sheet);
        // The line has no chmod arguments, so the sheet has nothing to read and starts empty.
        QVERIFY(sheet->argsField()->text().isEmpty());
        for (const auto& step : steps) {
            const QString click = QString::fromLatin1(step.click);
            // "order 2" has its number from the seventh character on, so mid(6) gives "2", the
            // index to set.
            if (click.startsWith(QLatin1String("order ")))
                sheet->OrderMenu()->setCurrentIndex(click.mid(6).toInt());
            else
                QTest::mouseClick(sheet->control<kit::BevelButton>(click), Qt::LeftButton);
            QCOMPARE(sheet->argsField()->text(), QString::fromUtf8(step.text));
        }
        // Allow and deny exclude each other: pressing deny released allow earlier on. Plus was
        // released by minus in the same way, and minus by its own second click.
        QVERIFY(sheet->DenyButton()->isChecked() && !sheet->AllowButton()->isChecked());
        QVERIFY(!sheet->PlusButton()->isChecked() && !sheet->MinusButton()->isChecked());
        QTest::mouseClick(sheet->OKButton(), Qt::LeftButton);
        const QString entry = QStringLiteral(" \" deny read,write,delete_child,chown\"");
        QCOMPARE(window().bpChmodArgField()->text(), entry);
        // OK writes to the field and through it to the line. The text goes over just as composed,
        // here without a sign in front and without a user name.
        QCOMPARE(selectedLine().chmodArgs, entry);
        QVERIFY(!ArgsConstructionWindow::existing());
    }

    void theBuilderReadsTheLinesEntry()
    {
        ownSet({"/srv/a|root|wheel||=a# 1 \"<username> allow delete_child,readattr\""});
        window().ACLArgsButton()->click();
        ArgsConstructionWindow* sheet = ArgsConstructionWindow::existing();
        QVERIFY(sheet);
        QStringList down;
        for (auto* b : sheet->content()->findChildren<kit::BevelButton*>()) {
            if (b->isChecked())
                down.append(b->objectName());
        }
        // The buttons come in the order of the widget tree, so they are sorted before comparing.
        // Upper case sorts before lower case, which puts "delete_childButton" after
        // "UsernameButton".
        down.sort();
        QCOMPARE(down, (QStringList{"AllowButton", "EqualsButton", "UsernameButton", "delete_childButton",
                                    "readattrButton"}));
        QCOMPARE(sheet->OrderMenu()->currentIndex(), 1);
        QCOMPARE(sheet->argsField()->text(), QStringLiteral("=a# 1 \"<username> allow delete_child,readattr\""));
        // Clicked last, yet execute lands in front of delete_child: buttons set from the line's
        // text compose like clicked ones.
        QTest::mouseClick(sheet->executeButton(), Qt::LeftButton);
        QCOMPARE(sheet->argsField()->text(),
                 QStringLiteral("=a# 1 \"<username> allow execute,delete_child,readattr\""));
        // Cancel keeps the line as it was; the next opening starts afresh from the line's text.
        QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
        QCOMPARE(selectedLine().chmodArgs, QStringLiteral("=a# 1 \"<username> allow delete_child,readattr\""));
        window().bpChmodArgField()->setPlainText(QStringLiteral("-R 755"));
        window().ACLArgsButton()->click();
        // Opening the sheet again calls for a new lookup; the earlier pointer belongs to the sheet
        // that was cancelled.
        sheet = ArgsConstructionWindow::existing();
        QVERIFY(sheet);
        // "-R 755" is a mode and not an entry, so no button may be down, nor any left over from
        // the sheet before.
        for (auto* b : sheet->content()->findChildren<kit::BevelButton*>())
            QVERIFY2(!b->isChecked(), qPrintable(b->objectName()));
        // Typed text goes back as typed.
        sheet->argsField()->setPlainText(QStringLiteral("+a \"staff allow list\""));
        // No button stands for "staff", so this also shows that OK hands over the field's text
        // rather than composing it again from the buttons.
        QTest::mouseClick(sheet->OKButton(), Qt::LeftButton);
        QCOMPARE(selectedLine().chmodArgs, QStringLiteral("+a \"staff allow list\""));
    }

    void theBuilderHasItsControlsWhereTheTableSays()
    {
        ownSet({"/srv/a|root|wheel||"});
        window().ACLArgsButton()->click();
        ArgsConstructionWindow* sheet = ArgsConstructionWindow::existing();
        QVERIFY(sheet);
        QCOMPARE(sheet->contentSize(), QSize(428, 447));
        const QList<QWidget*> made = kit::AnchorLayout::of(sheet->content())->controls();
        // All the controls are counted, while the table below checks the place and caption of a
        // selection of them.
        QCOMPARE(made.size(), 35);
        const struct
        {
            const char* name;
            QRect rect;
            const char* caption;
        } rows[] = {
            {"argsField", {20, 300, 388, 100}, ""},         {"CancelButton", {236, 412, 80, 20}, "Cancel"},
            {"OKButton", {328, 412, 80, 20}, "OK"},         {"UsernameButton", {169, 22, 100, 22}, "<username>"},
            {"EqualsButton", {78, 22, 30, 22}, "=a"},       {"OrderMenu", {120, 24, 40, 20}, ""},
            {"DenyButton", {348, 22, 60, 22}, "deny"},      {"writeextattrButton", {298, 187, 110, 22}, "writeextattr"},
            {"Label3", {20, 64, 100, 20}, "Non-directory"}, {"only_inheritButton", {159, 261, 110, 22}, "only_inherit"},
            {"Label4", {20, 213, 100, 20}, "Inheritance"}};
        for (const auto& row : rows) {
            QWidget* c = sheet->content()->findChild<QWidget*>(QString::fromLatin1(row.name));
            QVERIFY2(c, row.name);
            // The rectangle comes from the layout in the content's own coordinates, the same ones
            // in which the table is written.
            QCOMPARE(kit::AnchorLayout::of(sheet->content())->contentRect(c), row.rect);
            // Captions are compared for buttons and labels only; the empty ones given for the text
            // field and the position menu are not looked at.
            if (auto* b = qobject_cast<QAbstractButton*>(c))
                QCOMPARE(b->text(), QString::fromUtf8(row.caption));
            if (auto* l = qobject_cast<QLabel*>(c))
                QCOMPARE(l->text(), QString::fromUtf8(row.caption));
        }
        // The controls are listed in the order they were made, so the first and the last pin down
        // both ends of that order.
        QCOMPARE(made.first()->objectName(), QStringLiteral("argsField"));
        QCOMPARE(made.last()->objectName(), QStringLiteral("Label4"));
        QCOMPARE(sheet->OrderMenu()->count(), 10);
        QVERIFY(sheet->OKButton()->isDefaultButton() && sheet->CancelButton()->isCancelButton());
        QTest::mouseClick(sheet->CancelButton(), Qt::LeftButton);
    }

    // ---- The login sheet ---------------------------------------------------------------------------------------

    void theLoginSheetKeepsThePasswordAsTyped()
    {
        // Starts out filled, so that the check after the call can tell a new answer from one left
        // untouched.
        QString answer = QStringLiteral("old");
        QString shownLabel;
        // The function is kept until a sheet of this name opens, and then works it in the user's
        // place. It has to be staged before ask(), which returns once the sheet has been answered.
        kit::dialogs::stageWindow(QStringLiteral("XPrivPWBox"), [&](kit::Window* w) {
            auto* sheet = static_cast<XPrivPWBox*>(w);
            shownLabel = sheet->StaticText1()->text();
            QCOMPARE(sheet->contentSize(), QSize(316, 127));
            QCOMPARE(sheet->windowTitle(), QStringLiteral("Password"));
            QVERIFY(sheet->PushButton1()->isDefaultButton() && sheet->PushButton2()->isCancelButton());
            QTest::keyClicks(sheet->EditField1(), QStringLiteral(" two words "));
            // Return presses the default button, so this takes the same way as clicking it.
            QTest::keyClick(sheet->EditField1(), Qt::Key_Return);
        });
        XPrivPWBox::ask(&window(), QStringLiteral("Password incorrect, please try again."), answer);
        // The spaces at both ends must survive: a password is never trimmed.
        QCOMPARE(answer, QStringLiteral(" two words "));
        QCOMPARE(shownLabel, QStringLiteral("Password incorrect, please try again."));
        // A fresh sheet each time: Cancel after typing leaves nothing.
        kit::dialogs::stageWindow(QStringLiteral("XPrivPWBox"), [&](kit::Window* w) {
            auto* sheet = static_cast<XPrivPWBox*>(w);
            QVERIFY(sheet->EditField1()->text().isEmpty());
            QTest::keyClicks(sheet->EditField1(), QStringLiteral("typed"));
            sheet->PushButton2()->click();
        });
        XPrivPWBox::ask(&window(), QStringLiteral("Password:"), answer);
        // The variable still held " two words " before this call, so an empty one shows that
        // Cancel clears it instead of leaving the last password in place.
        QVERIFY(answer.isEmpty());
    }

    // ---- "Save as Shell Script…" ---------------------------------------------------------------------------------

    void theSelectedSetIsSavedAsAScript()
    {
        clickRow(window().bpPermissionSetList(), 0);
        // The saved script names the helper by its path; the golden script has it where an installed copy lies.
        kit::places::setToolOverride(QStringLiteral("kav-safeop"),
                                     QStringLiteral("/opt/Kavrelund/Kavrelund.app/Contents/MacOS/kav-safeop"));
        const QString path = m_dir.filePath(QStringLiteral("defaults.sh"));
        // A longer life for this text would show in the comparison below: saving has to replace
        // the file's contents, not add to them.
        write(path, "an older file\n");
        kit::dialogs::stageSaveFile(path);
        window().bpSaveAsSSButton()->click();
        // The suggested name is the set's name without its spaces, plus ".sh": "User folder
        // defaults" becomes "Userfolderdefaults.sh".
        QCOMPARE(kit::dialogs::requests().last().detail, QStringLiteral("Userfolderdefaults.sh"));
        QCOMPARE(read(path), read(QStringLiteral(KAV_TEST_DATA_DIR "/permissions/scripts/Userfolderdefaults.sh")));
        // The pane remembers the path of the file it wrote.
        QCOMPARE(pane().bpf, path);
        // A folder that is not there: the alert with the system's reason, and nothing else.
        kit::dialogs::stageSaveFile(m_dir.filePath(QStringLiteral("missing/x.sh")));
        window().bpSaveAsSSButton()->click();
        QCOMPARE(Module1::alert.message, QStringLiteral("Unable to create the file."));
        // The alert names the folder first and then, in brackets, the full path with the system's
        // own reason.
        QCOMPARE(Module1::alert.explanation,
                 QStringLiteral("Perhaps the permissions don't allow this file to be written in ") +
                     m_dir.filePath(QStringLiteral("missing")) + QStringLiteral(" (The file “") +
                     m_dir.filePath(QStringLiteral("missing/x.sh")) +
                     QStringLiteral("” could not be created: No such file or directory.)"));
        // Cancelled: nothing at all.
        Module1::alert = {};
        kit::dialogs::stageSaveFile(QString());
        window().bpSaveAsSSButton()->click();
        // The alert was cleared just before, so the message from the failed save can't be mistaken
        // for a new one.
        QVERIFY(Module1::alert.message.isEmpty());
    }
};

// The class with Q_OBJECT is defined in this .cpp and not in a header, so its moc output has to be
// included here, after the class.
QTEST_MAIN(TestPermissionsPane)
#include "tst_permissionspane.moc"
