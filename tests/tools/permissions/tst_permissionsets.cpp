/*
 * Checks how permission sets and their lines are built, edited and rebased, without a window.
 * Small text commands such as "move 3 1" are turned into calls on a SetList, so that table rows
 * can state the sets before, the operations, and the names or paths and the row to select
 * afterwards. Each case builds its own list, so cases share no state and can run in any order. Row
 * 0 holds the built-in set, whose name and lines refuse edits; many cases end by checking that it
 * is unchanged.
 */
#include "PermissionsTestSupport.h"

#include "tools/permissions/SetEditing.h"

#include <QTest>

using namespace permissionstool;
using namespace permissionstest;

namespace {

// Keeps list order and repeated names, so one comparison covers which sets exist and where they
// stand.
QStringList names(const SetList& sets)
{
    QStringList list;
    for (const auto& s : sets)
        list.append(s->name);
    return list;
}

QStringList paths(const BPermissionSet& set)
{
    QStringList list;
    for (const BPermissionLine& l : set.bpLine)
        list.append(l.path);
    return list;
}

// Runs "new r", "remove r", "rename r text", "move r position" on sets; the result of the last one as a row to
// select, or -1 when it was refused.
int runSetOperation(SetList& sets, const QString& operation)
{
    // The row must be present in each command, as it is read before the verb is looked at. Text
    // that is no number would become 0, which is the built-in set's row.
    const QStringList words = operation.split(QLatin1Char(' '));
    const QString& verb = words.at(0);
    const int row = words.at(1).toInt();
    if (verb == QLatin1String("new"))
        return newSet(sets, row, Whoami, MyIP).value_or(-1);
    if (verb == QLatin1String("remove"))
        return removeSet(sets, row).value_or(-1);
    // The words after the row are joined again, so a name may hold spaces: "rename 1 Lab rooms"
    // gives "Lab rooms". With "rename 1" nothing is left to join, and the set is renamed to an
    // empty string.
    if (verb == QLatin1String("rename"))
        return renameSet(sets, row, words.mid(2).join(QLatin1Char(' '))) ? row : -1;
    // A successful move hands back the position asked for, not the one where the set landed. The
    // two differ when the position lies past the end.
    if (verb == QLatin1String("move"))
        return moveSet(sets, row, words.at(2).toInt()) ? words.at(2).toInt() : -1;
    // An unknown verb gives -2, a value that no table row expects, so a misspelt operation fails
    // instead of passing as a refusal.
    return -2;
}

// Runs "new", "delete r", "move r position" on the lines of the set at setRow.
int runLineOperation(SetList& sets, int setRow, const QString& operation)
{
    // Unlike a set operation, "new" carries no row here, so the numbers are read inside the
    // branches that need them; reading words.at(1) up front would run past the end.
    const QStringList words = operation.split(QLatin1Char(' '));
    if (words.at(0) == QLatin1String("new"))
        return newLine(sets, setRow).value_or(-1);
    if (words.at(0) == QLatin1String("delete"))
        return deleteLine(sets, setRow, words.at(1).toInt()).value_or(-1);
    if (words.at(0) == QLatin1String("move"))
        return moveLine(sets, setRow, words.at(1).toInt(), words.at(2).toInt()) ? words.at(2).toInt() : -1;
    return -2;
}

} // namespace

// The permission sets with the built-in set first, and the editing of sets and lines that the pane performs.
class TestPermissionSets : public QObject
{
    Q_OBJECT

private slots:
    // The placeholders must stay as text although a login is given: "jdoe" appears in the heading,
    // while the paths keep "<username>" and the owners "<Username>". The comparison also fixes the
    // order of the five lines.
    void builtInSetIsUserFolderDefaults()
    {
        SetList sets;
        bpBuildPermissionSets(sets, QStringLiteral("jdoe"), QStringLiteral("192.168.1.20"));
        QCOMPARE(sets.size(), 1);
        QCOMPARE(describe(*sets.first()),
                 (QStringList{"User folder defaults / jdoe / 192.168.1.20",
                              "  /Users/<username>|<Username>|staff|-R|-R 700",
                              "  /Users/<username>|<Username>|staff||755",
                              "  /Users/Shared|root|wheel|-R|-R 777",
                              "  /Users/<username>/Public|<Username>|staff|-R|-R 755",
                              "  /Users/<username>/Public/Drop Box|<Username>|staff|-R|-R 733"}));
        QVERIFY(sets.first()->log.isEmpty());
    }

    // The list already holds a set when the built-in one is added, which must go in front of it:
    // the other cases rely on row 0 being the built-in set.
    void builtInSetStaysFirst()
    {
        SetList sets{set("Read before")};
        bpBuildPermissionSets(sets, Whoami, MyIP);
        QCOMPARE(names(sets), (QStringList{"User folder defaults", "Read before"}));
    }

    // A fresh line is not blank throughout: its path is "/" and its group "staff", while the other
    // three values are empty.
    void newLinesAndSetsStartEmpty()
    {
        QCOMPARE(describe(BPermissionLine()), QStringLiteral("/||staff||"));
        const BPermissionSet fresh;
        QVERIFY(fresh.bpLine.isEmpty() && fresh.name.isEmpty() && fresh.user.isEmpty() && fresh.ip.isEmpty());
        QCOMPARE(fresh.logScrollPos, 0);
    }

    void setOperations_data()
    {
        QTest::addColumn<QStringList>("own");        // the sets after the built-in one
        QTest::addColumn<QStringList>("operations"); // run in order
        QTest::addColumn<QStringList>("expected");   // names of all sets afterwards
        QTest::addColumn<int>("selected");           // what the last operation selects, -1 refused

        // The built-in set takes row 0, so the first name in "own" is at row 1 and the row numbers
        // in the operations match positions in that column counted from 1.
        const QString ufd = BuiltInSetName;
        QTest::newRow("new from the built-in set") << QStringList{} << QStringList{"new 0"}
                                                   << QStringList{ufd, "Permissions Set 2"} << 1;
        QTest::newRow("new from an own set") << QStringList{"Lab"} << QStringList{"new 1"}
                                             << QStringList{ufd, "Lab", "Permissions Set 3"} << 2;
        // The number in a new name is the size of the list with the new set counted, not the next
        // unused number. Here three sets become two after the removal, so the new one is number 3
        // again. Names may therefore repeat, and a set has to be identified by its row.
        QTest::newRow("new after a removal repeats a name")
            << QStringList{"Permissions Set 2", "Permissions Set 3"} << QStringList{"remove 1", "new 1"}
            << QStringList{ufd, "Permissions Set 3", "Permissions Set 3"} << 2;
        QTest::newRow("new with no set selected") << QStringList{"Lab"} << QStringList{"new -1"}
                                                  << QStringList{ufd, "Lab"} << -1;
        // Removing a set selects the row above it: 3 gives 2 here, and 1 gives 0 below, even
        // though another set has moved up into row 1.
        QTest::newRow("remove the last set selects the one above")
            << QStringList{"A", "B", "C"} << QStringList{"remove 3"} << QStringList{ufd, "A", "B"} << 2;
        QTest::newRow("remove row 1 selects the built-in set")
            << QStringList{"A", "B"} << QStringList{"remove 1"} << QStringList{ufd, "B"} << 0;
        QTest::newRow("remove the built-in set") << QStringList{"A"} << QStringList{"remove 0"}
                                                 << QStringList{ufd, "A"} << -1;
        QTest::newRow("remove with no set selected") << QStringList{"A"} << QStringList{"remove -1"}
                                                     << QStringList{ufd, "A"} << -1;
        QTest::newRow("rename an own set") << QStringList{"A"} << QStringList{"rename 1 Lab rooms"}
                                           << QStringList{ufd, "Lab rooms"} << 1;
        QTest::newRow("rename to nothing") << QStringList{"A"} << QStringList{"rename 1"} << QStringList{ufd, ""}
                                           << 1;
        QTest::newRow("rename the built-in set") << QStringList{"A"} << QStringList{"rename 0 Mine"}
                                                 << QStringList{ufd, "A"} << -1;
        QTest::newRow("move set 3 to position 1") << QStringList{"A", "B", "C"} << QStringList{"move 3 1"}
                                                  << QStringList{ufd, "C", "A", "B"} << 1;
        // The position is the row the set has after the move. Were it read as "insert before row
        // 3", the result would be B, A, C.
        QTest::newRow("move set 1 to the end") << QStringList{"A", "B", "C"} << QStringList{"move 1 3"}
                                               << QStringList{ufd, "B", "C", "A"} << 3;
        // With three sets the last row is 2, and that is where A ends up. The 9 is the requested
        // position handed back by runSetOperation.
        QTest::newRow("move past the end stops at the end") << QStringList{"A", "B"} << QStringList{"move 1 9"}
                                                            << QStringList{ufd, "B", "A"} << 9;
        // Position 0 is refused rather than adjusted to 1, since a set placed there would push the
        // built-in one off the first row.
        QTest::newRow("move to the top") << QStringList{"A", "B"} << QStringList{"move 2 0"}
                                         << QStringList{ufd, "A", "B"} << -1;
        QTest::newRow("move the built-in set") << QStringList{"A", "B"} << QStringList{"move 0 2"}
                                               << QStringList{ufd, "A", "B"} << -1;
    }

    void setOperations()
    {
        QFETCH(QStringList, own);
        QFETCH(QStringList, operations);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);

        SetList saved;
        for (const QString& name : own)
            saved.append(set(name));
        SetList sets = withBuiltIn(saved);
        // Starts at a value that no row expects, so a row with an empty list of operations would
        // fail. Later results overwrite earlier ones; a refusal in the middle shows only through
        // the names.
        int result = -2;
        for (const QString& operation : operations)
            result = runSetOperation(sets, operation);
        QCOMPARE(names(sets), expected);
        QCOMPARE(result, selected);
        verifyBuiltInUnchanged(sets);
    }

    void aNewSetIsAnIndependentCopy()
    {
        auto source = set("Lab", {"/Users/<username>|<Username>|staff|-R|-R 700", "/Lab|root||-R|755"}, "teacher",
                          "10.1.1.9");
        // Gives the source a log, so that the empty log checked in the copy proves that it was
        // left behind.
        source->log = QStringLiteral("earlier run");
        SetList sets = withBuiltIn({source});
        QCOMPARE(newSet(sets, 1, Whoami, MyIP), std::optional<int>(2));

        BPermissionSet& copy = *sets.at(2);
        // The first entry of describe holds the name, user and address. It is skipped because the
        // copy has a new name; user and address are compared separately below.
        QCOMPARE(describe(copy).mid(1), describe(*source).mid(1));
        QCOMPARE(copy.user, QStringLiteral("teacher"));
        QCOMPARE(copy.ip, QStringLiteral("10.1.1.9"));
        QVERIFY(copy.log.isEmpty());

        copy.bpLine[0].owner = QStringLiteral("changed");
        QVERIFY(storeLine(sets, 2, 1, line("/Other|x|y|z|w")));
        QCOMPARE(source->bpLine.at(0).owner, QStringLiteral("<Username>"));
        QCOMPARE(describe(source->bpLine.at(1)), QStringLiteral("/Lab|root||-R|755"));
    }

    void aCopyOfASetWithoutLoginGetsThisLoginAndComputer()
    {
        auto source = set("Empty", {}, QString(), QString());
        SetList sets = withBuiltIn({source});
        QCOMPARE(newSet(sets, 1, QStringLiteral("jdoe"), QStringLiteral("192.168.1.20")), std::optional<int>(2));
        QCOMPARE(sets.at(2)->user, QStringLiteral("jdoe"));
        QCOMPARE(sets.at(2)->ip, QStringLiteral("192.168.1.20"));
        QVERIFY(source->user.isEmpty() && source->ip.isEmpty());
    }

    void theBuiltInSetsCopyIsAnOrdinarySet()
    {
        SetList sets = withBuiltIn();
        const int copy = newSet(sets, 0, Whoami, MyIP).value();
        QCOMPARE(describe(*sets.at(copy)).mid(1), describe(*sets.first()).mid(1));
        QVERIFY(renameSet(sets, copy, QStringLiteral("Mine")));
        QVERIFY(newLine(sets, copy).has_value());
        QVERIFY(storeLine(sets, copy, 0, line("/Users/<username>|root|wheel||700")));
        // The copy has the five default lines in rows 0 to 4, so row 5 is the line added by
        // newLine above. Without that call there would be no such row to move.
        QVERIFY(moveLine(sets, copy, 5, 0));
        QVERIFY(removeSet(sets, copy).has_value());
        verifyBuiltInUnchanged(sets);
    }

    // The user, address and log stay writable for every selected set, the built-in set included.
    void userAddressAndLogAreStoredIntoTheSelectedSet()
    {
        SetList sets = withBuiltIn({set("Lab")});
        for (int row : {0, 1}) {
            QVERIFY(storeUser(sets, row, QStringLiteral("root")));
            QVERIFY(storeIp(sets, row, QStringLiteral("10.9.9.9")));
            QVERIFY(storeLog(sets, row, QStringLiteral("log of ") + QString::number(row)));
            QCOMPARE(sets.at(row)->user, QStringLiteral("root"));
            QCOMPARE(sets.at(row)->ip, QStringLiteral("10.9.9.9"));
            QCOMPARE(sets.at(row)->log, QStringLiteral("log of ") + QString::number(row));
        }
        // The user and address of the built-in set have just been changed, so the heading is left
        // out and the lines alone are compared with a newly made default set.
        QCOMPARE(describe(*sets.first()).mid(1), describe(*userFolderDefaults(Whoami, MyIP)).mid(1));
        QVERIFY(!storeUser(sets, -1, QStringLiteral("x")));
        QVERIFY(!storeIp(sets, 2, QStringLiteral("x")));
        QVERIFY(!storeLog(sets, -1, QStringLiteral("x")));
    }

    void lineOperations_data()
    {
        QTest::addColumn<int>("setRow");
        QTest::addColumn<QStringList>("paths"); // the lines of set 1 before
        QTest::addColumn<QString>("operation");
        QTest::addColumn<QStringList>("expected"); // the paths of the set at setRow afterwards
        QTest::addColumn<int>("selected");         // the line row to select, -1 refused

        const QStringList three{"/a", "/b", "/c"};
        QTest::newRow("new line") << 1 << three << "new" << QStringList{"/a", "/b", "/c", "/"} << 3;
        QTest::newRow("new line in an empty set") << 1 << QStringList{} << "new" << QStringList{"/"} << 0;
        // Deleting a line keeps the same row selected, which now holds the next line, "/c". When
        // the last line goes, as in the next row, the selection steps back from 2 to 1. Removing a
        // set behaves differently and selects the row above.
        QTest::newRow("delete a middle line") << 1 << three << "delete 1" << QStringList{"/a", "/c"} << 1;
        QTest::newRow("delete the last line") << 1 << three << "delete 2" << QStringList{"/a", "/b"} << 1;
        QTest::newRow("delete the first line") << 1 << three << "delete 0" << QStringList{"/b", "/c"} << 0;
        // A set that has lines keeps at least one: the deletion is refused, although the row is
        // valid and the set may be edited.
        QTest::newRow("a set with one line keeps it") << 1 << QStringList{"/a"} << "delete 0" << QStringList{"/a"}
                                                      << -1;
        QTest::newRow("delete with no line selected") << 1 << three << "delete -1" << three << -1;
        QTest::newRow("drag row 0 to the end") << 1 << three << "move 0 2" << QStringList{"/b", "/c", "/a"} << 2;
        QTest::newRow("drag the last row to the top") << 1 << three << "move 2 0" << QStringList{"/c", "/a", "/b"}
                                                      << 0;
        QTest::newRow("drag a row that is not there") << 1 << three << "move 3 0" << three << -1;
        QTest::newRow("no set selected") << -1 << three << "new" << QStringList{} << -1;

        const QStringList builtIn = paths(*userFolderDefaults(Whoami, MyIP));
        QTest::newRow("new line in the built-in set") << 0 << three << "new" << builtIn << -1;
        QTest::newRow("delete in the built-in set") << 0 << three << "delete 2" << builtIn << -1;
        // Rows 0 and 4 both exist among the five default lines, so the refusal comes from the set
        // being built in and not from a bad row.
        QTest::newRow("drag in the built-in set") << 0 << three << "move 0 4" << builtIn << -1;
    }

    void lineOperations()
    {
        QFETCH(int, setRow);
        // This declares a local variable named paths, which hides the helper function of that
        // name. The call further down therefore needs the leading "::".
        QFETCH(QStringList, paths);
        QFETCH(QString, operation);
        QFETCH(QStringList, expected);
        QFETCH(int, selected);

        QStringList lines;
        for (const QString& path : paths)
            lines.append(path + QStringLiteral("|root|wheel|-R|700"));
        SetList sets = withBuiltIn({set("Lab", lines)});
        QCOMPARE(runLineOperation(sets, setRow, operation), selected);
        // With row -1 there is no set whose paths could be compared, so the refused result above
        // and the unchanged built-in set are what that row checks.
        if (BPermissionSet* shown = setAt(sets, setRow))
            QCOMPARE(::paths(*shown), expected);
        verifyBuiltInUnchanged(sets);
    }

    // The existing line has other values in all five places, which shows that a new line takes the
    // defaults and does not copy its neighbour.
    void aNewLineHasTheConstructionValues()
    {
        SetList sets = withBuiltIn({set("Lab", {"/a|root|wheel|-R|700"})});
        QCOMPARE(newLine(sets, 1), std::optional<int>(1));
        QCOMPARE(describe(sets.at(1)->bpLine.at(1)), QStringLiteral("/||staff||"));
    }

    void storingTheControlsWritesAllFiveValues()
    {
        SetList sets = withBuiltIn({set("Lab", {"/a|root|wheel|-R|700", "/b|x|y||755"})});
        QVERIFY(storeLine(sets, 1, 1, line("/Users/<username>|<Username>|staff|-R|-R 733")));
        QCOMPARE(describe(sets.at(1)->bpLine.at(1)), QStringLiteral("/Users/<username>|<Username>|staff|-R|-R 733"));
        QCOMPARE(describe(sets.at(1)->bpLine.at(0)), QStringLiteral("/a|root|wheel|-R|700"));
    }

    void storingChangesNoLineWithoutASelectionOrInTheBuiltInSet_data()
    {
        QTest::addColumn<int>("setRow");
        QTest::addColumn<int>("lineRow");
        QTest::newRow("no set") << -1 << 0;
        QTest::newRow("no line") << 1 << -1;
        QTest::newRow("line past the end") << 1 << 1;
        QTest::newRow("set past the end") << 2 << 0;
        QTest::newRow("built-in set") << 0 << 0;
    }

    void storingChangesNoLineWithoutASelectionOrInTheBuiltInSet()
    {
        QFETCH(int, setRow);
        QFETCH(int, lineRow);
        SetList sets = withBuiltIn({set("Lab", {"/a|root|wheel|-R|700"})});
        QVERIFY(!storeLine(sets, setRow, lineRow, line("/x|x|x|x|x")));
        QCOMPARE(describe(sets.at(1)->bpLine.at(0)), QStringLiteral("/a|root|wheel|-R|700"));
        verifyBuiltInUnchanged(sets);
    }

    void rebasedPath_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("expected");
        // What stands before the marker is replaced by this base and a slash, so the base itself
        // is given without a slash at its end.
        const QString b = QStringLiteral("/Volumes/Homes");
        QTest::newRow("user folder") << "/Users/<username>" << b + "/<username>";
        QTest::newRow("drop box") << "/Users/<username>/Public/Drop Box" << b + "/<username>/Public/Drop Box";
        QTest::newRow("no marker") << "/Users/Shared" << "/Users/Shared";
        // The marker is found whatever its capitals, and is written back in lower case.
        QTest::newRow("marker in capitals") << "/Users/<Username>/Public" << b + "/<username>/Public";
        // The path behaves as if cut at each marker, into "/a/", "/x/" and "/y", with the second
        // piece alone kept after the new base. The result ends in "/x/", and the second marker and
        // "/y" are dropped.
        QTest::newRow("marker twice keeps the text between") << "/a/<username>/x/<username>/y" << b + "/<username>/x/";
        QTest::newRow("marker at the start") << "<username>/Sites" << b + "/<username>/Sites";
        QTest::newRow("marker after a name prefix") << "/Users/pupil<username>" << b + "/<username>";
        QTest::newRow("empty path") << "" << "";
    }

    void rebasedPath()
    {
        QFETCH(QString, path);
        QFETCH(QString, expected);
        // The namespace is spelled out because this method has the same name and would otherwise
        // hide the function being tested.
        QCOMPARE(permissionstool::rebasedPath(path, QStringLiteral("/Volumes/Homes")), expected);
    }

    void rebasingChangesOnlyOwnSets()
    {
        SetList sets = withBuiltIn();
        const int copy = newSet(sets, 0, Whoami, MyIP).value();
        QVERIFY(!rebaseLines(sets, 0, QStringLiteral("/home")));
        QVERIFY(rebaseLines(sets, copy, QStringLiteral("/home")));
        // "/Users/Shared" has no marker and stays where it is, while the other four lines move to
        // the new base. The first two remain equal because they had the same path before.
        QCOMPARE(paths(*sets.at(copy)), (QStringList{"/home/<username>", "/home/<username>", "/Users/Shared",
                                                     "/home/<username>/Public", "/home/<username>/Public/Drop Box"}));
        verifyBuiltInUnchanged(sets);
    }
};

// Runs the cases with a core application, so no display is needed. The .moc include after it is
// required because a class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestPermissionSets)
#include "tst_permissionsets.moc"
