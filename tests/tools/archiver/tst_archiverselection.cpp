/*
 * Checks the rules behind the Archiver pane without a window: which folders are listed and
 * checked, which label a menu item means, which folder a drop stands for, and when archiving may
 * start. The tests call plain functions on rows and pane states, and several take their cases from
 * a _data slot that Qt Test runs first. Helpers at the top feed in names through a NameSource and
 * turn checks into strings of 1 and 0, while literalChecks works out the same checks a second way
 * for comparison on random input. One test goes through the user table instead, which is global
 * state that it sets up and resets itself.
 */
#include "ArchiverTestSupport.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "tools/archiver/ArchiverPaneState.h"
#include "tools/archiver/ArchiverSelection.h"

#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using namespace archivertool;

// The menus test keeps std::optional<int> in a data column, and addColumn and QFETCH handle column
// types through Qt's metatype system. The macro has to stand outside any namespace.
Q_DECLARE_METATYPE(std::optional<int>)

namespace {

// The position of a text is the index that checkUncheck takes, while literalChecks takes the text
// itself, so the order here must match the menu: 2 is "usernames" and 5 is "those not in short
// names".
const QStringList kSelectItems = {
    "all", "none", "usernames", "short names", "those not in usernames", "those not in short names"};
// Positions here are menu indexes, not label numbers: Red is item 2 but label 6.
const QStringList kFilterItems = {"any", "None", "Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"};

// zipCheckUncheck worked out literally on menu texts: the names joined with carriage returns, searched for a
// carriage return, the row's name and a carriage return, ignoring case; the label test compares the filter's text
// with the row's Label cell.
QList<bool> literalChecks(const QList<FolderRow>& rows, const QString& selection, const QString& filter,
                          const QStringList& userNames, const QStringList& shortNames)
{
    const auto same = [](const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; };
    const auto labelTest = [&](const FolderRow& row) {
        // "Any" lets each row through whatever its label; any other text has to equal the row's
        // Label cell.
        return same(filter, "Any") || same(filter, labelCell(row.label));
    };
    QList<bool> checks;
    for (const FolderRow& row : rows) {
        // Tested before the label filter is looked at, so "none" clears a row even when its label
        // matches.
        if (same(selection, "None")) {
            checks.append(false);
            continue;
        }
        // Has to be settled before the name search below, which would otherwise treat "all" as a
        // choice of user names. The label filter still applies: "all" with Red checks the red rows
        // alone.
        if (same(selection, "all")) {
            checks.append(labelTest(row));
            continue;
        }
        // The word "short" occurs in both short-name items, so one test picks the list for the
        // plain and the "not in" form.
        const QStringList& names = selection.contains("short", Qt::CaseInsensitive) ? shortNames : userNames;
        // The carriage returns at both ends let the first and last names match as whole names too.
        // With smith and "gu,guest" the list is "\rsmith\rgu,guest\r": it holds "\rsmith\r", but
        // neither "\rJSmith\r" nor "\rguest\r".
        const QString list = "\r" + names.join("\r") + "\r";
        const bool found = list.contains("\r" + row.name + "\r", Qt::CaseInsensitive);
        const bool inverted = selection.contains("not", Qt::CaseInsensitive);
        // Only the name test is inverted; the label must match in either case. For "those not in
        // usernames" with Red, guest passes the name test but is green, so it stays unchecked.
        checks.append((inverted ? !found : found) && labelTest(row));
    }
    return checks;
}

// Builds a NameSource that answers from fixed lists and whose formulation always succeeds. If a
// flag is passed, either formulation sets it to true; the lambdas keep the pointer, so the flag
// must outlive the source.
NameSource fixedNames(const QStringList& userNames, const QStringList& shortNames, bool* formulated = nullptr)
{
    NameSource source;
    source.formulateUserNames = [formulated] { return formulated ? (*formulated = true) : true; };
    // This is a copy, so a test that later replaces formulateUserNames leaves the short-name step
    // succeeding.
    source.formulateShortNames = source.formulateUserNames;
    source.userNames = [userNames] { return userNames; };
    source.shortNames = [shortNames] { return shortNames; };
    return source;
}

// One digit for each row, in row order, so a failed comparison shows at once which row differs.
QString checksText(const QList<bool>& checks)
{
    QString text;
    for (bool c : checks)
        text += c ? u'1' : u'0';
    return text;
}

// JSmith (Red), mlee (None), smith (Red), guest (Green).
QList<FolderRow> sampleRows()
{
    return {{"JSmith", 6, false}, {"mlee", 0, false}, {"smith", 6, false}, {"guest", 2, false}};
}

} // namespace

// What the Archiver pane's handlers compute: the folder list, drops, the label menus by index, the selection, Start.
class TestArchiverSelection : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this after each test function and each data row, so a failure injector set in
    // one case cannot reach the next.
    void cleanup() { kit::FolderItem::setFailureInjector({}); }

    // The formulated user names jsmith and mlee and the short names smith and "gu,guest" against the folders
    // JSmith, mlee, smith and guest: a folder matches a whole name, ignoring case.
    void selection_data()
    {
        QTest::addColumn<int>("select");
        QTest::addColumn<int>("filter");
        QTest::addColumn<QString>("checks");
        QTest::newRow("all, any") << 0 << 0 << "1111";
        QTest::newRow("all, Red") << 0 << 2 << "1010";
        QTest::newRow("all, None") << 0 << 1 << "0100";
        QTest::newRow("all, Green") << 0 << 5 << "0001";
        QTest::newRow("all, Orange") << 0 << 3 << "0000";
        // The columns combine as an AND: the user names give 1100 and Red gives 1010, so the
        // "usernames, Red" row below expects 1000.
        QTest::newRow("usernames, any") << 2 << 0 << "1100";
        QTest::newRow("usernames, Red") << 2 << 2 << "1000";
        QTest::newRow("not in usernames, any") << 4 << 0 << "0011";
        QTest::newRow("not in usernames, Red") << 4 << 2 << "0010";
        QTest::newRow("short names, any") << 3 << 0 << "0010";
        // JSmith is not matched by smith, nor guest by "gu,guest", because a name counts only as a
        // whole. Only the third row is found, and inverting 0010 gives 1101.
        QTest::newRow("not in short names, any") << 5 << 0 << "1101";
        QTest::newRow("not in short names, Green") << 5 << 5 << "0001";
    }
    void selection()
    {
        QFETCH(int, select);
        QFETCH(int, filter);
        QFETCH(QString, checks);
        bool formulated = false;
        const CheckResult result = checkUncheck(sampleRows(), select, filter,
                                                fixedNames({"jsmith", "mlee"}, {"smith", "gu,guest"}, &formulated));
        QVERIFY(result.applied);
        QVERIFY(result.labelFilterEnabled);
        QVERIFY(!result.startDisabled);
        QCOMPARE(checksText(result.checks), checks);
        // Items 0 and 1 need no names, so formulation must run only from item 2 on.
        QCOMPARE(formulated, select >= 2);
    }

    // "none" clears every row, disables the label filter and Start, and formulates nothing.
    void selectNone()
    {
        bool formulated = false;
        // The filter is Red, which would match two of the sample rows, yet none may end up
        // checked.
        const CheckResult result = checkUncheck(sampleRows(), 1, 2, fixedNames({"jsmith"}, {}, &formulated));
        QVERIFY(result.applied);
        QVERIFY(!result.labelFilterEnabled);
        QVERIFY(result.startDisabled);
        QCOMPARE(checksText(result.checks), QStringLiteral("0000"));
        QVERIFY(!formulated);
    }

    // A cancelled formulation changes no check; the label filter is enabled already.
    void cancelledFormulation()
    {
        NameSource names = fixedNames({"jsmith"}, {"smith"});
        // Returning false stands for the cancel. Item 4 is "those not in usernames", so this is
        // the step it depends on.
        names.formulateUserNames = [] { return false; };
        const CheckResult result = checkUncheck(sampleRows(), 4, 0, names);
        QVERIFY(!result.applied);
        QVERIFY(result.labelFilterEnabled);
        QVERIFY(result.checks.isEmpty());
    }

    // The selection by a set of names gives the checks of the literal search in the joined list, on many random
    // rows, names and labels, for every item of both menus.
    void selectionDifferential()
    {
        // These pieces strain case-insensitive comparison: ß beside ss, the Kelvin sign U+212A,
        // which folds to k, and é both as one character and as a letter with a combining accent. A
        // set lookup that folds or normalizes differently from QString::contains would show up
        // here.
        const QStringList pieces = {"a", "A", "b", "ä", "Ä", "ß", "ss", "k", "\u212A", "é", "E\u0301", "-", " "};
        // The fixed seed gives the same sequence on each run, so a failure can be repeated.
        QRandomGenerator random(31);
        const auto name = [&] {
            QString n;
            // The bound is drawn once, when the loop starts, so a name has one to three pieces and
            // is never empty.
            for (int i = 1 + random.bounded(3); i > 0; --i)
                n += pieces.at(random.bounded(int(pieces.size())));
            return n;
        };
        // Each round draws 0 to 5 rows, user names and short names, so empty lists come up too.
        // With 6 selections and 9 filters that is 54 comparisons a round, 16200 in all.
        for (int round = 0; round < 300; ++round) {
            QList<FolderRow> rows;
            // Labels run from -1 to 8, one step beyond the valid 0 to 7 on each side. The earlier
            // check is random as well, though literalChecks never reads it, so the result must not
            // depend on it.
            for (int i = random.bounded(6); i > 0; --i)
                rows.append({name(), random.bounded(10) - 1, random.bounded(2) == 1});
            QStringList userNames, shortNames;
            for (int i = random.bounded(6); i > 0; --i)
                userNames.append(name());
            for (int i = random.bounded(6); i > 0; --i)
                shortNames.append(name());
            for (int select = 0; select < int(kSelectItems.size()); ++select) {
                for (int filter = 0; filter < int(kFilterItems.size()); ++filter) {
                    const CheckResult result = checkUncheck(rows, select, filter, fixedNames(userNames, shortNames));
                    QCOMPARE(result.checks,
                             literalChecks(rows, kSelectItems[select], kFilterItems[filter], userNames, shortNames));
                }
            }
        }
    }

    // The user table's names are rows 1 to numofusers: a name left in the scratch row 0 checks no folder.
    void scratchRowLeftOut()
    {
        // The tables are static and shared by the whole process, so the test starts from a fresh
        // state and resets it at the end.
        UsersModule::init();
        Module1::oiu = false;
        Module1::numofusers = 1;
        // Row 0 holds guest in both tables, and with numofusers at 1 only row 1, mlee, counts as a
        // user.
        UsersModule::iusername = {"guest", "mlee"};
        UsersModule::username = {"guest", ""};
        const QList<FolderRow> rows = {{"guest", 0, false}, {"mlee", 0, false}};
        // No NameSource is passed, so the default one is used, which works on these tables. Were
        // row 0 read as well, guest would be checked and the result would be 11.
        QCOMPARE(checksText(checkUncheck(rows, 2, 0).checks), QStringLiteral("01"));
        // Shows that the call itself filled row 1 of username from iusername.
        QCOMPARE(UsersModule::username.at(1), QStringLiteral("mlee"));
        QCOMPARE(checksText(checkUncheck(rows, 4, 0).checks), QStringLiteral("10"));
        Module1::numofusers = 0;
        UsersModule::init();
    }

    void menus_data()
    {
        QTest::addColumn<int>("index");
        QTest::addColumn<int>("toSet");
        QTest::addColumn<std::optional<int>>("filter");
        // Indexes without a label give -1 and an empty optional. None differs from them: it is a
        // real label, number 0, that can be both set and filtered by.
        QTest::newRow("first item") << 0 << -1 << std::optional<int>();
        QTest::newRow("None") << 1 << 0 << std::optional<int>(0);
        QTest::newRow("Red") << 2 << 6 << std::optional<int>(6);
        QTest::newRow("Orange") << 3 << 7 << std::optional<int>(7);
        QTest::newRow("Yellow") << 4 << 5 << std::optional<int>(5);
        QTest::newRow("Green") << 5 << 2 << std::optional<int>(2);
        QTest::newRow("Blue") << 6 << 4 << std::optional<int>(4);
        QTest::newRow("Purple") << 7 << 3 << std::optional<int>(3);
        QTest::newRow("Gray") << 8 << 1 << std::optional<int>(1);
        QTest::newRow("past the end") << 9 << -1 << std::optional<int>();
        QTest::newRow("no selection") << -1 << -1 << std::optional<int>();
    }
    // Each label item means its label, the same in both menus, and its name is the Label cell of that label.
    void menus()
    {
        QFETCH(int, index);
        QFETCH(int, toSet);
        QFETCH(std::optional<int>, filter);
        QCOMPARE(labelToSet(index), toSet);
        QCOMPARE(labelFilter(index), filter);
        // Outside 1 to 8 there is no label to name: item 0 is "any", and the list has no items -1
        // or 9.
        if (index >= 1 && index <= 8)
            QCOMPARE(labelCell(toSet), kFilterItems.at(index));
    }

    void labelCells_data()
    {
        QTest::addColumn<int>("label");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<quint32>("colour");
        // The u suffix matters, because Qt Test requires a value's type to match its column
        // exactly, here quint32.
        QTest::newRow("none") << 0 << "None" << 0xFFFFFFu;
        QTest::newRow("gray") << 1 << "Gray" << 0xBDBDBDu;
        QTest::newRow("green") << 2 << "Green" << 0xCAE481u;
        QTest::newRow("purple") << 3 << "Purple" << 0xCDA0DEu;
        QTest::newRow("blue") << 4 << "Blue" << 0x94C7FEu;
        QTest::newRow("yellow") << 5 << "Yellow" << 0xF6ED87u;
        QTest::newRow("red") << 6 << "Red" << 0xFF8E85u;
        QTest::newRow("orange") << 7 << "Orange" << 0xFAC370u;
        QTest::newRow("above") << 8 << "" << 0u;
        QTest::newRow("below") << -1 << "" << 0u;
    }
    void labelCells()
    {
        QFETCH(int, label);
        QFETCH(QString, cell);
        QFETCH(quint32, colour);
        QCOMPARE(labelCell(label), cell);
        QCOMPARE(labelColour(label), colour);
        // Label 0 has a name and a colour but no bar; -1 and 8 lie outside the labels altogether.
        QCOMPARE(hasLabelBar(label), label >= 1 && label <= 7);
    }

    // The visible folders of a source, links to folders under their folders' names, with their labels, sorted by
    // name ignoring case; files, hidden folders and links to anything else are left out.
    void sourceFolders()
    {
        QTemporaryDir temp;
        const QString source = temp.path() + "/Users";
        for (const char* folder : {"carol", "alice", "Bob", ".hidden", "alice2"})
            QVERIFY(QDir().mkpath(source + "/" + folder));
        // The target lies outside the source, so it can get into the list only through the link.
        QVERIFY(QDir().mkpath(temp.path() + "/elsewhere/target"));
        ArchiverTest::writeFile(source + "/file.txt", "x");
        ArchiverTest::makeLink(temp.path() + "/elsewhere/target", source + "/link-to-folder");
        ArchiverTest::makeLink(source + "/file.txt", source + "/link-to-file");
        ArchiverTest::makeLink(temp.path() + "/nowhere", source + "/dangling");
        QVERIFY(kit::FolderItem(source + "/alice").setFinderLabel(2));
        // The label is put on the target and not on the link, so the 5 expected below shows that
        // the row describes the folder the link leads to.
        QVERIFY(kit::FolderItem(temp.path() + "/elsewhere/target").setFinderLabel(5));

        const QList<FolderRow> rows = listSourceFolders(kit::FolderItem(source));
        QStringList names;
        QList<int> labels;
        for (const FolderRow& row : rows) {
            names.append(row.name);
            labels.append(row.label);
            QVERIFY(!row.checked);
        }
        // Bob stands between alice2 and carol because case is ignored; a case-sensitive sort would
        // put it first. The link appears as "target", not as "link-to-folder".
        QCOMPARE(names, QStringList({"alice", "alice2", "Bob", "carol", "target"}));
        QCOMPARE(labels, QList<int>({2, 0, 0, 0, 5}));
    }

    void drops_data()
    {
        QTest::addColumn<QString>("dropped");
        QTest::addColumn<QString>("folder");
        // Both columns are paths below the temporary folder, which the test puts in front.
        QTest::newRow("a folder") << "/Users/bob"
                                  << "/Users/bob";
        QTest::newRow("a file") << "/Users/bob/a.txt"
                                << "/Users/bob";
        QTest::newRow("a link to a folder") << "/link"
                                            << "/Users/bob";
        QTest::newRow("a link to a file") << "/Users/bob/link"
                                          << "/Users/bob";
    }
    // A dropped file stands for the folder that holds it.
    void drops()
    {
        QFETCH(QString, dropped);
        QFETCH(QString, folder);
        QTemporaryDir temp;
        ArchiverTest::writeFile(temp.path() + "/Users/bob/a.txt", "x");
        ArchiverTest::makeLink(temp.path() + "/Users/bob", temp.path() + "/link");
        ArchiverTest::makeLink(temp.path() + "/Users/bob/a.txt", temp.path() + "/Users/bob/link");
        // Links are followed first: /link gives the real /Users/bob, and the link to a.txt gives
        // the folder that holds a.txt.
        QCOMPARE(folderForDrop(kit::FolderItem(temp.path() + dropped)).path(), temp.path() + folder);
    }

    void startButton_data()
    {
        QTest::addColumn<bool>("destination");
        QTest::addColumn<QString>("checks");
        QTest::addColumn<bool>("enabled");
        QTest::newRow("one row checked") << true << "010" << true;
        QTest::newRow("no row checked") << true << "000" << false;
        QTest::newRow("no rows") << true << "" << false;
        QTest::newRow("no destination") << false << "111" << false;
    }
    // The source folder is never set, yet one case expects true: startEnabled goes by the
    // destination and the checked rows.
    void startButton()
    {
        QFETCH(bool, destination);
        QFETCH(QString, checks);
        QFETCH(bool, enabled);
        PaneState state;
        if (destination)
            state.destinationFolder = kit::FolderItem("/tmp");
        for (QChar c : checks)
            state.rows.append({"x", 0, c == u'1'});
        QCOMPARE(startEnabled(state), enabled);
    }

    // Start needs both folders, while Stop works without either. The action is stored as an int,
    // which spares the enum a metatype declaration.
    void startStop_data()
    {
        QTest::addColumn<QString>("caption");
        QTest::addColumn<bool>("source");
        QTest::addColumn<bool>("destination");
        QTest::addColumn<int>("action");
        QTest::newRow("start") << "Start" << true << true << int(StartStop::Start);
        QTest::newRow("start without a source") << "Start" << false << true << int(StartStop::Nothing);
        QTest::newRow("start without a destination") << "start" << true << false << int(StartStop::Nothing);
        QTest::newRow("stop") << "Stop" << true << true << int(StartStop::Stop);
        QTest::newRow("stop in capitals") << "STOP" << false << false << int(StartStop::Stop);
        QTest::newRow("another caption") << "Go" << true << true << int(StartStop::Nothing);
    }
    void startStop()
    {
        QFETCH(QString, caption);
        QFETCH(bool, source);
        QFETCH(bool, destination);
        QFETCH(int, action);
        PaneState state;
        if (source)
            state.sourceFolder = kit::FolderItem("/Users");
        if (destination)
            state.destinationFolder = kit::FolderItem("/tmp");
        // No rows are added to the state, so Start is expected here without any checked folder;
        // that condition belongs to startEnabled.
        QCOMPARE(int(startStopAction(caption, state)), action);
        // The caption alone tells whether archiving runs: a button that reads Stop, in any case,
        // means that it does.
        QCOMPARE(isRunning(caption), action == int(StartStop::Stop));
    }
};

// Runs the tests under a QCoreApplication, so no display is needed. The .moc include below is
// required because a class with Q_OBJECT is defined in this source file.
QTEST_GUILESS_MAIN(TestArchiverSelection)
#include "tst_archiverselection.moc"
