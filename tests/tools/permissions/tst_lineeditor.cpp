/*
 * Checks the logic behind the line editor by plain calls. showLine turns a permission line into a
 * LineView, bpPrivBehave adjusts the three privilege menus after one is picked, bpMakeCPmodArgs
 * writes them as a mode, and shownLine with storeLine carries a view back into a set. The helpers
 * above the class translate menus to and from texts such as "rwx/r-x/---", so that rows and
 * failures are readable. paneState is checked apart from these, as a table of enabled controls.
 * The tests share no state, so each can run alone.
 */
#include "PermissionsTestSupport.h"

#include "tools/permissions/LineEditor.h"
#include "tools/permissions/SetEditing.h"

#include <QTest>

using namespace permissionstool;
using namespace permissionstest;

namespace {

// Menus written as "rwx", "r-x", "-wx", "---" and "   " for no selection, owner, group and everyone joined by "/".
int item(const QString& text)
{
    // The position in this list is the index of the menu item, so it must keep the order of
    // privMenuItems() and of the same list in text().
    static const QStringList texts{"rwx", "r-x", "-wx", "---"};
    return int(texts.indexOf(text)); // anything else, "   " too, is no selection
}

PrivMenus menus(const QString& text)
{
    const QStringList parts = text.split(QLatin1Char('/'));
    return {item(parts.value(0)), item(parts.value(1)), item(parts.value(2))};
}

QString text(const PrivMenus& m)
{
    static const QStringList texts{"rwx", "r-x", "-wx", "---"};
    QStringList parts;
    for (int i : m)
        parts.append(i == NoSelection ? QStringLiteral("   ") : texts.at(i));
    return parts.join(QLatin1Char('/'));
}

} // namespace

// The line editor's privilege menus against a line's chmod arguments both ways, their coupling, the fill of the
// line controls and which of the pane's controls a selection enables.
class TestLineEditor : public QObject
{
    Q_OBJECT

private slots:
    // Each digit sets one menu: 7, 5, 3 and 0 give rwx, r-x, -wx and ---, and another digit leaves
    // its menu without a selection. The text is cut at blanks, and a field counts only by the
    // decimal digits it begins with, of which the last three are used. Where no such number is
    // found, the menus show ---, as for 000.
    void menusFromModeText_data()
    {
        QTest::addColumn<QString>("chmodArgs");
        QTest::addColumn<QString>("expected");
        QTest::addColumn<bool>("recursive");
        QTest::newRow("recursive 700") << "-R 700" << "rwx/---/---" << true;
        QTest::newRow("755") << "755" << "rwx/r-x/r-x" << false;
        QTest::newRow("733") << "-R 733" << "rwx/-wx/-wx" << true;
        QTest::newRow("other digits leave no selection") << "644" << "   /   /   " << false;
        // Missing digits count as leading zeros: 55 is read as 055, so the owner is the one
        // without access.
        QTest::newRow("two digits read as three") << "55" << "---/r-x/r-x" << false;
        QTest::newRow("a fourth digit is ignored") << "1755" << "rwx/r-x/r-x" << false;
        QTest::newRow("two blanks give an empty field") << "-R  755" << "rwx/r-x/r-x" << true;
        QTest::newRow("lower-case recursion") << "-r 700" << "rwx/---/---" << true;
        QTest::newRow("leading zero") << "0750" << "rwx/r-x/---" << false;
        // Taken as a mode, the 0 would mean 000 and hide the real one; it is skipped, and 705 is
        // read.
        QTest::newRow("a zero field is passed over") << "0 -R 705" << "rwx/---/r-x" << true;
        QTest::newRow("a number behind other text") << "-h 755x" << "rwx/r-x/r-x" << false;
        // Here 755 is the seventh field and is not reached; in the next row it is the sixth and is
        // read.
        QTest::newRow("only the first six fields count") << "a b c d e f 755" << "---/---/---" << false;
        QTest::newRow("sixth field counts") << "a b c d e 755" << "rwx/r-x/r-x" << false;
        QTest::newRow("empty") << "" << "---/---/---" << false;
        QTest::newRow("entry without a position") << "+a \"<username> allow read,write\"" << "---/---/---"
                                                  << false;
        // The position is read as if it were a mode: 2 becomes 002, so owner and group show ---,
        // and everyone has no selection, because no menu item stands for 2.
        QTest::newRow("entry with a position") << "=a# 2 \"<username> deny read\"" << "---/---/   " << false;
        QTest::newRow("negative number") << "-755" << "---/---/---" << false;
        // Only the decimal digits a field begins with: no octal, hexadecimal or exponent forms.
        QTest::newRow("octal form is no number") << "&o755" << "---/---/---" << false;
        QTest::newRow("hexadecimal form is no number") << "&h1ED 705" << "rwx/---/r-x" << false;
        QTest::newRow("exponent form reads its first digits") << "1e3" << "---/---/   " << false;
        QTest::newRow("decimal point ends the number") << "755.9" << "rwx/r-x/r-x" << false;
        // The number fits no integer type, yet its last three digits, 755, must still be found.
        QTest::newRow("a number too long for any integer") << "99999999999999999999755" << "rwx/r-x/r-x" << false;
        QTest::newRow("zeros only are passed over") << "000 705" << "rwx/---/r-x" << false;
    }

    void menusFromModeText()
    {
        QFETCH(QString, chmodArgs);
        QFETCH(QString, expected);
        QFETCH(bool, recursive);
        BPermissionLine l;
        l.chmodArgs = chmodArgs;
        const LineView view = showLine(&l);
        QCOMPARE(text(view.menus), expected);
        QCOMPARE(view.recursivePermissions, recursive);
        // The text itself is shown as it stands, even where the menus cannot express it, so
        // showing a line with 644 does not alter its mode.
        QCOMPARE(view.chmodArgs, chmodArgs);
    }

    void modeTextFromMenus_data()
    {
        QTest::addColumn<QString>("shown");
        QTest::addColumn<bool>("recursive");
        QTest::addColumn<QString>("expected");
        QTest::newRow("755") << "rwx/r-x/r-x" << false << "755";
        QTest::newRow("recursive 755") << "rwx/r-x/r-x" << true << "-R 755";
        QTest::newRow("write only for everyone is 3") << "rwx/---/-wx" << false << "703";
        // A menu without a selection is written as 0. A line with 644 shows three such menus, so
        // composing from them gives 000, not 644.
        QTest::newRow("nothing selected") << "   /   /   " << false << "000";
        QTest::newRow("nothing selected, recursive") << "   /   /   " << true << "-R 000";
        QTest::newRow("one menu without a selection") << "rwx/   /r-x" << false << "705";
    }

    void modeTextFromMenus()
    {
        QFETCH(QString, shown);
        QFETCH(bool, recursive);
        QFETCH(QString, expected);
        QCOMPARE(bpMakeCPmodArgs(recursive, menus(shown)), expected);
    }

    // Every combination the menus can show comes back from the text it composes.
    void everyCompositionReadsBack()
    {
        // Four items in each of three menus, with and without -R, make 128 round trips. The loops
        // need the items numbered without gaps from ReadWrite to NoAccess. No selection is outside
        // them, because it composes as 0 and would read back as ---.
        for (int owner = ReadWrite; owner <= NoAccess; ++owner) {
            for (int group = ReadWrite; group <= NoAccess; ++group) {
                for (int everyone = ReadWrite; everyone <= NoAccess; ++everyone) {
                    for (bool recursive : {false, true}) {
                        const PrivMenus shown{owner, group, everyone};
                        BPermissionLine l;
                        l.chmodArgs = bpMakeCPmodArgs(recursive, shown);
                        const LineView view = showLine(&l);
                        QCOMPARE(text(view.menus), text(shown));
                        QCOMPARE(view.recursivePermissions, recursive);
                    }
                }
            }
        }
    }

    void coupling_data()
    {
        // The picked menu, 1 for owner, 2 for group, 3 for everyone, keeps its item. The menus
        // after it lose what it does not grant, and the menus before it gain what it does.
        QTest::addColumn<QString>("before"); // the menus with the new item already picked
        QTest::addColumn<int>("which");
        QTest::addColumn<QString>("after");
        QTest::addColumn<QString>("composed");
        // Owner picked.
        QTest::newRow("owner r-x narrows the others") << "r-x/-wx/-wx" << 1 << "r-x/r-x/r-x" << "555";
        QTest::newRow("owner -wx keeps no access") << "-wx/---/rwx" << 1 << "-wx/---/-wx" << "303";
        QTest::newRow("owner r-x fills no selection") << "r-x/   /   " << 1 << "r-x/r-x/r-x" << "555";
        QTest::newRow("owner none closes the others") << "---/rwx/r-x" << 1 << "---/---/---" << "000";
        // rwx sets no limit, so menus without a selection are not filled either, and they compose
        // as 0.
        QTest::newRow("owner rwx changes nothing") << "rwx/   /   " << 1 << "rwx/   /   " << "700";
        // Group picked.
        QTest::newRow("group rwx opens the owner") << "r-x/rwx/-wx" << 2 << "rwx/rwx/-wx" << "773";
        // The owner has write and now needs read as well, which only rwx offers; everyone falls
        // from rwx to r-x. The digits are then 7, 5 and 5.
        QTest::newRow("group r-x against owner -wx") << "-wx/r-x/rwx" << 2 << "rwx/r-x/r-x" << "755";
        QTest::newRow("group r-x fills an owner without access") << "---/r-x/---" << 2 << "r-x/r-x/---" << "550";
        QTest::newRow("group r-x keeps owner rwx") << "rwx/r-x/   " << 2 << "rwx/r-x/r-x" << "755";
        QTest::newRow("group -wx against owner r-x") << "r-x/-wx/r-x" << 2 << "rwx/-wx/-wx" << "733";
        QTest::newRow("group -wx fills no selection") << "   /-wx/   " << 2 << "-wx/-wx/-wx" << "333";
        QTest::newRow("group none closes everyone") << "r-x/---/rwx" << 2 << "r-x/---/---" << "500";
        // Everyone picked.
        QTest::newRow("everyone rwx opens all") << "---/r-x/rwx" << 3 << "rwx/rwx/rwx" << "777";
        QTest::newRow("everyone r-x against -wx") << "-wx/---/r-x" << 3 << "rwx/r-x/r-x" << "755";
        // The owner's r-x joined with -wx makes rwx, while the group, which had no selection,
        // takes -wx as it is: 733.
        QTest::newRow("everyone -wx against r-x") << "r-x/   /-wx" << 3 << "rwx/-wx/-wx" << "733";
        QTest::newRow("everyone r-x keeps rwx") << "rwx/r-x/r-x" << 3 << "rwx/r-x/r-x" << "755";
        QTest::newRow("everyone none changes nothing") << "r-x/-wx/---" << 3 << "r-x/-wx/---" << "530";
    }

    void coupling()
    {
        QFETCH(QString, before);
        QFETCH(int, which);
        QFETCH(QString, after);
        QFETCH(QString, composed);
        // The pick must already be in m, because bpPrivBehave changes the other menus in place
        // around it; the mode is composed only afterwards, from the coupled menus.
        PrivMenus m = menus(before);
        bpPrivBehave(m, which);
        QCOMPARE(text(m), after);
        QCOMPARE(bpMakeCPmodArgs(false, m), composed);
    }

    // Picking a menu, or ticking "Copy permissions…", replaces an access-control entry with a mode.
    void composingReplacesAnEntry()
    {
        // The entry holds no number, so the menus show ---. Composing takes only the flag and the
        // menus, never the old text, so ticking the box alone turns the entry into -R 000.
        BPermissionLine l;
        l.chmodArgs = QStringLiteral("+a \"<username> allow read\"");
        LineView view = showLine(&l);
        QCOMPARE(text(view.menus), QStringLiteral("---/---/---"));
        QCOMPARE(bpMakeCPmodArgs(true, view.menus), QStringLiteral("-R 000"));
        view.menus[0] = ReadWrite;
        bpPrivBehave(view.menus, OwnerMenu);
        QCOMPARE(bpMakeCPmodArgs(false, view.menus), QStringLiteral("700"));
    }

    void showingALine_data()
    {
        QTest::addColumn<QString>("line");
        QTest::addColumn<bool>("recursiveOwner");
        QTest::newRow("recursive owner") << "/Users/<username>|<Username>|staff|-R|-R 700" << true;
        QTest::newRow("lower-case recursion") << "/a|root|wheel|-r|700" << true;
        QTest::newRow("recursion among other options") << "/a|root|wheel|-h -R|700" << true;
        QTest::newRow("no recursion") << "/Users/<username>|<Username>|staff||755" << false;
    }

    void showingALine()
    {
        QFETCH(QString, line);
        QFETCH(bool, recursiveOwner);
        const BPermissionLine l = permissionstest::line(line);
        const LineView view = showLine(&l);
        QCOMPARE(view.owner, l.owner);
        QCOMPARE(view.group, l.group);
        QCOMPARE(view.chownArgs, l.chownArgs);
        QCOMPARE(view.recursiveOwner, recursiveOwner);
        // A line that is shown and written back untouched must keep all five fields: a lower-case
        // -r ticks the box but is not rewritten as -R. The path is handed in beside the view.
        QCOMPARE(describe(shownLine(l.path, view)), describe(l));
    }

    void aNewLineAndNoLine()
    {
        // A default-constructed line still counts as a line, with the group staff and menus at
        // ---. A null pointer means no line and gives an empty view, whose menus have no
        // selection.
        const BPermissionLine fresh;
        const LineView view = showLine(&fresh);
        QCOMPARE(view.group, QStringLiteral("staff"));
        QCOMPARE(text(view.menus), QStringLiteral("---/---/---"));
        QVERIFY(!view.recursiveOwner && !view.recursivePermissions);
        QVERIFY(view.chmodArgs.isEmpty());

        const LineView none = showLine(nullptr);
        QCOMPARE(none, LineView());
        QCOMPARE(text(none.menus), QStringLiteral("   /   /   "));
        QVERIFY(none.group.isEmpty());
    }

    // Choosing "root" in the owner pick-list puts it into the owner field, and the write-back stores it with the
    // other four controls' values into the same line.
    void choosingAnOwnerStoresTheWholeLine()
    {
        SetList sets = withBuiltIn({set("Lab", {"/Users/<username>|<Username>|staff|-R|-R 700"})});
        LineView view = showLine(&sets.at(1)->bpLine.at(0));
        view.owner = ownerPickItems().at(1);
        view.chownArgs = chownArgsForBox(false);
        QVERIFY(storeLine(sets, 1, 0, shownLine(QStringLiteral("/Users/<username>/Sites"), view)));
        QCOMPARE(describe(sets.at(1)->bpLine.at(0)), QStringLiteral("/Users/<username>/Sites|root|staff||-R 700"));
        verifyBuiltInUnchanged(sets);
    }

    void menuAndPickListTexts()
    {
        // In Qt widget texts "&&" shows as one &, since a single & marks a shortcut letter.
        QCOMPARE(privMenuItems(), (QStringList{"Read && Write (rwx)", "Read only (r-x)", "Write only (-wx)",
                                               "No Access (---)"}));
        QCOMPARE(ownerPickItems(), (QStringList{"<Username>", "root"}));
        QCOMPARE(groupPickItems(), (QStringList{"staff", "wheel"}));
        QCOMPARE(chownArgsForBox(true), QStringLiteral("-R"));
        QCOMPARE(chownArgsForBox(false), QString());
    }

    void groupPartOfTheOwner_data()
    {
        QTest::addColumn<QString>("group");
        QTest::addColumn<QString>("expected");
        QTest::newRow("staff") << "staff" << ":staff";
        QTest::newRow("empty") << "" << "";
        // Only an empty text means no group; a blank is not trimmed away and still gets its colon.
        QTest::newRow("blank is a group") << " " << ": ";
    }

    void groupPartOfTheOwner()
    {
        QFETCH(QString, group);
        QFETCH(QString, expected);
        QCOMPARE(bpConvG(group), expected);
    }

    void paneStates_data()
    {
        // Set row 0 is the built-in set, and -1 means nothing is selected. Editing needs an own
        // set and no run. Deleting also needs a selected line and at least two lines, so a set's
        // last line stays. The set-all button needs only that there are lines, so it stays enabled
        // for the built-in set and during a run.
        QTest::addColumn<int>("setRow");
        QTest::addColumn<int>("lineRow");
        QTest::addColumn<int>("lineCount");
        QTest::addColumn<bool>("running");
        // lineControls, deleteLine, removeSet, basePath, editable paths and dragging, setAll, set list
        QTest::addColumn<QString>("expected");
        QTest::newRow("built-in set, line selected") << 0 << 0 << 5 << false << "line- del- rset- base- edit- all+ list+";
        QTest::newRow("after a run of the built-in set") << 0 << 2 << 5 << false
                                                         << "line- del- rset- base- edit- all+ list+";
        QTest::newRow("own set, no line") << 1 << -1 << 0 << false << "line+ del- rset+ base+ edit+ all- list+";
        QTest::newRow("own set, one line") << 1 << 0 << 1 << false << "line+ del- rset+ base+ edit+ all+ list+";
        QTest::newRow("own set, two lines") << 1 << 1 << 2 << false << "line+ del+ rset+ base+ edit+ all+ list+";
        QTest::newRow("own set, lines but none selected") << 2 << -1 << 3 << false
                                                          << "line+ del- rset+ base+ edit+ all+ list+";
        QTest::newRow("no set selected") << -1 << -1 << 0 << false << "line- del- rset- base- edit- all- list+";
        QTest::newRow("a run of an own set") << 1 << 1 << 2 << true << "line- del- rset- base- edit- all+ list-";
        QTest::newRow("a run of the built-in set") << 0 << 1 << 5 << true << "line- del- rset- base- edit- all+ list-";
    }

    void paneStates()
    {
        QFETCH(int, setRow);
        QFETCH(int, lineRow);
        QFETCH(int, lineCount);
        QFETCH(bool, running);
        QFETCH(QString, expected);
        const PaneState s = paneState(setRow, lineRow, lineCount, running);
        const auto flag = [](const char* name, bool on) { return QString::fromLatin1(name) + (on ? "+" : "-"); };
        // Both values share the one "edit" mark in the expected text, so they must agree before
        // either can stand for the pair.
        QVERIFY(s.pathCellsEditable == s.lineDragging);
        const QString got = QStringList{flag("line", s.lineControls), flag("del", s.deleteLineButton),
                                        flag("rset", s.removeSetButton), flag("base", s.basePathButton),
                                        flag("edit", s.pathCellsEditable), flag("all", s.setAllButton),
                                        flag("list", s.setList)}
                                .join(QLatin1Char(' '));
        QCOMPARE(got, expected);
        // The set level, the line list and the Details options are locked together, only during a run.
        for (bool level : {s.userField, s.addressField, s.newSetButton, s.saveScriptButton, s.logErrorsBox,
                           s.lineList})
            QCOMPARE(level, !running);
    }
};

// This main creates only a QCoreApplication, so no test here may construct a widget. The moc
// output is included below because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestLineEditor)
#include "tst_lineeditor.moc"
