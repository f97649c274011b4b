/*
 * Fills the row tables of UsersModule with a few made-up accounts, runs the short-name check over
 * them and compares what it leaves behind: the short names, the numbers in ansn, the report or log
 * text and the returned flag. Most tests enter through checkShortNames; two groups call the
 * pairwise method and DupResolve directly to pin down their own rules. The tables and the settings
 * in Module1 are shared and outlast a test, so each test calls freshDupTable first and sets
 * formulas, imported names, clock or event pump after it. A returned true means that conflicts
 * were reported, a blank halted the check or it was cancelled; false means that the names can go
 * on.
 */
#include "duplicates/InternalChecks.h"

#include "DupTestSupport.h"

#include <QTest>

#include <algorithm>

using IntList = QList<int>;

// The short-name check: its frame, the sorted method, the pairwise method and the resolution of one conflict.
class TestDupShortNames : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the private slots in the order they are declared. A slot ending in _data is not
    // a test of its own: it supplies the rows for the slot of the same name, which then runs once
    // for each row.
    void sorted_data();
    void sorted();
    void pairwise_data();
    void pairwise();
    void reformulated_data();
    void reformulated();
    void resolve_data();
    void resolve();
    void resolveDisabledChangesNothing();
    void sortedCancelInSecondPass();
    void pairwiseCancelAfterFifteenTicks();
    void pairwiseNoPollWithinFifteenTicks();
    void frameChoosesTheMethod();
    void reportEntriesAreExact();
    void shortNameOfAnotherRowsUserNameInAnyOrder_data();
    void shortNameOfAnotherRowsUserNameInAnyOrder();
};

namespace {

// This text and the log heading hold no line break, so they can be compared with the raw report;
// the longer heading below writes each carriage return as "|" and has to be compared through
// shown().
const QString Clean = QStringLiteral("No short name duplicates to report.");
const QString LogHeading = QStringLiteral("The following shortnames had conflicts and were appended with numbers:");
// This is the wording for one account a row, which offers to append numbers. While a repeat tag is
// in force the check writes a different heading, so this constant does not fit such a table.
const QString Heading = QStringLiteral(
    "Duplicate short names were found and/or conflicts between short names and usernames of different users were "
    "found. Either change the short name formulation to avoid the conflict, append numbers to duplicates, or remove "
    "the duplicative entries from your source text file. ||Note: Append number for duplicates doesn't work for "
    "repeating usernames.||Below are the duplicates that were found:");

// Sets the formulation inputs of row k from "First Last" (the short names stay as given).
void people(const QStringList& names)
{
    // The tables count rows from 1 and the list from 0. The first word becomes the first name and
    // the rest the last name: "John Smith" gives John and Smith, from which the formula <f1><l0>
    // builds jsmith.
    for (int k = 1; k <= names.size(); ++k) {
        UsersModule::firstname[k] = names[k - 1].section(' ', 0, 0);
        UsersModule::lastname[k] = names[k - 1].section(' ', 1);
    }
}

} // namespace

void TestDupShortNames::sorted_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<bool>("append");
    QTest::addColumn<QStringList>("expected");
    // Expected ansn of each row. In the sorted method only the row that gets renamed takes a
    // number and the earlier one stays at 0, unlike DupResolve, which raises the number of both
    // rows.
    QTest::addColumn<IntList>("numbers");
    QTest::addColumn<bool>("result");
    QTest::addColumn<int>("entries"); // report entries after the heading, -1: the conflict report is a message

    // Both short names equal a user name, but the one of their own row. Only the user name of a
    // different row counts as a conflict.
    QTest::newRow("own user name is no conflict")
        << QStringList{"amy", "bob"} << QStringList{"amy", "bob"} << false << QStringList{"amy", "bob"}
        << IntList{0, 0} << false << 0;
    // Names are compared without regard to case, so Smith and smith collide. The later row keeps
    // its own spelling and only gains the number.
    QTest::newRow("case variants numbered") << QStringList{"u1", "u2"} << QStringList{"Smith", "smith"} << true
                                            << QStringList{"Smith", "smith1"} << IntList{0, 1} << false << 0;
    // The numbers go on counting along a run of equal names: the second row gets 1 and the third
    // 2, so neither has to be numbered again against the other.
    QTest::newRow("three numbered in one pass")
        << QStringList{"u1", "u2", "u3"} << QStringList{"asmith", "asmith", "asmith"} << true
        << QStringList{"asmith", "asmith1", "asmith2"} << IntList{0, 1, 2} << false << 0;
    // Two neighbours with equal short names give two entries, one naming the later short name
    // alone and one naming it together with its user name. Three equal names make two such pairs,
    // hence 4.
    QTest::newRow("three reported") << QStringList{"u1", "u2", "u3"} << QStringList{"asmith", "asmith", "asmith"}
                                    << false << QStringList{"asmith", "asmith", "asmith"} << IntList{0, 0, 0} << true
                                    << 4;
    // Digits that a name arrives with belong to the name. Row 2 becomes asmith1, which now
    // collides with row 3; row 3 takes the number 1 behind its whole name and becomes asmith11,
    // not asmith2.
    QTest::newRow("imported digits kept")
        << QStringList{"u1", "u2", "u3"} << QStringList{"asmith", "asmith", "asmith1"} << true
        << QStringList{"asmith", "asmith1", "asmith11"} << IntList{0, 1, 1} << false << 0;
    QTest::newRow("next row's user name reported")
        << QStringList{"x", "bob"} << QStringList{"bob", "bobby"} << false << QStringList{"bob", "bobby"}
        << IntList{0, 0} << true << 2;
    // Numbering the later short name cannot settle a short name equal to the next row's user name; it is reported
    // instead of being numbered pass after pass.
    QTest::newRow("next row's user name stops numbering")
        << QStringList{"x", "bob"} << QStringList{"bob", "bobby"} << true << QStringList{"bob", "bobby"}
        << IntList{0, 0} << true << 2;
    // A short name equal to the user name of a row that does not follow it in short-name order, on either side.
    QTest::newRow("user name of a row further on")
        << QStringList{"x", "y", "bob"} << QStringList{"bob", "boba", "bobb"} << false
        << QStringList{"bob", "boba", "bobb"} << IntList{0, 0, 0} << true << 2;
    // The short name boba sorts between bob and bobb, so the row whose user name is bob is not the
    // next neighbour of the short name bob. The conflict still has to be found, and it is reported
    // although numbering is ticked.
    QTest::newRow("user name of a row further on stops numbering")
        << QStringList{"x", "y", "bob"} << QStringList{"bob", "boba", "bobb"} << true
        << QStringList{"bob", "boba", "bobb"} << IntList{0, 0, 0} << true << 2;
    // Here the user name alice belongs to row 1, whose short name a sorts before the short name
    // alice of row 2. The search must therefore look back as well as ahead.
    QTest::newRow("user name of the row before")
        << QStringList{"alice", "bob"} << QStringList{"a", "alice"} << false << QStringList{"a", "alice"}
        << IntList{0, 0} << true << 2;
    // The equal short names are each other's entries; the user name gets one against the first of them.
    QTest::newRow("user name against a run of equal short names")
        << QStringList{"x", "y", "bob"} << QStringList{"bob", "bob", "a"} << false
        << QStringList{"bob", "bob", "a"} << IntList{0, 0, 0} << true << 4;
    // Numbering is ticked, yet the table comes back unchanged: a blank stops the check before a
    // conflict is looked for, and the result is true.
    QTest::newRow("blank halts") << QStringList{"u1", "u2"} << QStringList{"a", ""} << true
                                 << QStringList{"a", ""} << IntList{0, 0} << true << -1;
    // With one row or none there is nobody to conflict with. The check must pass with the clean
    // message and not reach for a neighbour that does not exist.
    QTest::newRow("one row") << QStringList{"u1"} << QStringList{"a"} << false << QStringList{"a"} << IntList{0}
                             << false << 0;
    QTest::newRow("empty table") << QStringList{} << QStringList{} << true << QStringList{} << IntList{} << false << 0;
}

// Runs one table through the whole check with the more orderly box unticked and no list among the
// short names, which leads to the sorted method. The outcome is then judged by one of three
// branches: halted, reported or clean.
void TestDupShortNames::sorted()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, shorts);
    QFETCH(bool, append);
    freshDupTable(users, shorts);
    dupcheck::OptionValues values;
    values.appendNumbers = append;
    const bool result = dupcheck::checkShortNames(dupcheck::optionsOf(values));
    QTEST(rowsOf(UsersModule::ASIPShort), "expected");
    QTEST(rowsOf(UsersModule::ansn), "numbers");
    QTEST(result, "result");
    QFETCH(int, entries);
    // The halt has to be told apart first, because it also returns true but writes its own message
    // in place of the conflict heading.
    if (entries < 0) {
        // The halt names the row of the blank short name and marks it.
        QVERIFY2(Module1::dupinfo.startsWith(QStringLiteral(
                     "Duplicate checking halted because at least one blank was encountered in Short Names.\r\r")),
                 qPrintable(shown(Module1::dupinfo)));
        QVERIFY2(Module1::dupinfo.endsWith(QStringLiteral("\r\rRow 2: Short Name: \"\" (Fullname: %1)")
                                               .arg(UsersModule::fullname[2])),
                 qPrintable(shown(Module1::dupinfo)));
        QCOMPARE(values.markedRows, QList<int>{2});
    } else if (result) {
        QVERIFY2(shown(Module1::dupinfo).startsWith(Heading), qPrintable(shown(Module1::dupinfo)));
        QCOMPARE(int(shown(Module1::dupinfo).mid(Heading.size()).count("||Short Name: ")), entries);
        // What the user is shown must be the same text that stays in dupinfo, not a shortened or
        // earlier state of it.
        QCOMPARE(shown(values.shownReport), shown(Module1::dupinfo));
    } else {
        QCOMPARE(Module1::dupinfo, Clean);
        QCOMPARE(values.reportsShown, 0);
    }
    // Whatever happens to the short names, the check must leave the user names as they were.
    QCOMPARE(rowsOf(UsersModule::username), users);
}

void TestDupShortNames::pairwise_data()
{
    QTest::addColumn<QStringList>("users");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<QStringList>("report"); // the conflict report's entries after the heading, CR as "|"

    QTest::newRow("case ignored") << QStringList{"u1", "u2"} << QStringList{"jsmith", "JSmith"}
                                  << QStringList{"||Short Name: jsmith or Username: u1 (Full Name: P1)| conflicts "
                                                 "with Short Name JSmith (Full Name: P2)"};
    // Parts are compared between rows, not within one, so js,js passes. The short name u1x also
    // shows that a name must match in full: it merely begins with the user name u1.
    QTest::newRow("same part twice in one row") << QStringList{"u1", "u2"} << QStringList{"js,js", "u1x"}
                                                << QStringList{};
    // The user name of the earlier row is compared with each part of the later row. The entry
    // names the earlier row by short name and user name together, although only ann matched.
    QTest::newRow("earlier user name against later part")
        << QStringList{"ann", "bo"} << QStringList{"a1", "x,ann"}
        << QStringList{"||Short Name: a1 or Username: ann (Full Name: P1)| conflicts with Short Name ann (Full Name: "
                       "P2)"};
    // The mirror case: the user name of the later row equals the second part of the earlier one.
    // This entry names just the matching part and the user name.
    QTest::newRow("later user name against earlier part")
        << QStringList{"bo", "ann"} << QStringList{"x,ann", "a1"}
        << QStringList{"||Short Name: ann (Full Name: P1)| conflicts with Username: ann (Full Name: P2)"};
    // Row 2's short name x equals row 1's user name and would be a conflict, but a row with a
    // blank short name is passed over as the earlier row, and its user name with it.
    QTest::newRow("empty earlier row skipped with its user name")
        << QStringList{"x", "y"} << QStringList{"", "x"} << QStringList{};
    // A trailing comma makes a second, empty part. Two empty parts count as equal names, which is
    // why the entry shows nothing after "Short Name:".
    QTest::newRow("empty parts conflict") << QStringList{"u1", "u2"} << QStringList{"a,", "b,"}
                                          << QStringList{"||Short Name:  or Username: u1 (Full Name: P1)| conflicts "
                                                         "with Short Name  (Full Name: P2)"};
    // The user name kim is compared again for each part of its row, so one clash with row 2 is
    // reported twice, once beside k1 and once beside k2.
    QTest::newRow("one entry per part of the earlier row")
        << QStringList{"kim", "z"} << QStringList{"k1,k2", "kim"}
        << QStringList{"||Short Name: k1 or Username: kim (Full Name: P1)| conflicts with Short Name kim (Full Name: "
                       "P2)",
                       "||Short Name: k2 or Username: kim (Full Name: P1)| conflicts with Short Name kim (Full Name: "
                       "P2)"};
    QTest::newRow("one entry per equal pair of parts")
        << QStringList{"u1", "u2"} << QStringList{"a,b", "b,a"}
        << QStringList{"||Short Name: a or Username: u1 (Full Name: P1)| conflicts with Short Name a (Full Name: P2)",
                       "||Short Name: b or Username: u1 (Full Name: P1)| conflicts with Short Name b (Full Name: P2)"};
}

// Calls the pairwise method without the surrounding check, which would stop at the blank short
// name in one of the rows. The method relies on its caller to have put the heading into dupinfo.
void TestDupShortNames::pairwise()
{
    QFETCH(QStringList, users);
    QFETCH(QStringList, shorts);
    QFETCH(QStringList, report);
    freshDupTable(users, shorts);
    dupcheck::OptionValues values;
    values.moreOrderly = true;
    // The method itself, after the heading the check's frame writes: the frame halts on a blank short name before
    // any method runs, and the method's own rule for one is kept for the callers that choose it.
    Module1::dupinfo = QString(Heading).replace(u'|', u'\r');
    const bool result = dupcheck::pairwiseShortNameMethod(dupcheck::optionsOf(values));
    QCOMPARE(result, !report.isEmpty());
    // The method adds its entries behind the heading or, when it finds none, replaces the heading
    // by the clean message. Comparing the whole text also catches an entry too many.
    QCOMPARE(shown(Module1::dupinfo), report.isEmpty() ? Clean : Heading + report.join(QString()));
    QCOMPARE(rowsOf(UsersModule::ASIPShort), shorts);
}

void TestDupShortNames::reformulated_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<QStringList>("people");
    QTest::addColumn<QStringList>("imported");
    QTest::addColumn<QStringList>("shorts");
    QTest::addColumn<QStringList>("expected");
    // Each conflict raises the earlier row's number and gives the same number to the later row.
    // Three times jsmith: rows 1 and 2 both get 1, then rows 1 and 3 both get 2, which leaves 2,
    // 1, 2.
    QTest::addColumn<IntList>("numbers");

    QTest::newRow("consecutive numbers against one earlier row")
        << "<f1><l0>" << QStringList{"John Smith", "Jane Smith", "Jim Smith"} << QStringList{"", "", ""}
        << QStringList{"jsmith", "jsmith", "jsmith"} << QStringList{"jsmith", "jsmith1", "jsmith2"}
        << IntList{2, 1, 2};
    // The later name is built anew from the formula and not just extended: the <f#> tag now takes
    // two letters of Jane, and the number follows, giving jasmith1 instead of jsmith1.
    QTest::newRow("lengthening first-name tag")
        << "<f#><l0>" << QStringList{"John Smith", "Jane Smith"} << QStringList{"", ""}
        << QStringList{"jsmith", "jsmith"} << QStringList{"jsmith", "jasmith1"} << IntList{1, 1};
    // Numbered against row 1, row 3 meets the kept imported jsmith1 of row 2 and is numbered to jsmith1 again; the
    // comparison runs once more and gives it 2, so no two rows keep one short name.
    QTest::newRow("renumbering settles")
        << "<f1><l0>" << QStringList{"John Smith", "Joe Smith", "Jim Smith"} << QStringList{"", "jsmith1", ""}
        << QStringList{"jsmith", "jsmith1", "jsmith"} << QStringList{"jsmith", "jsmith1", "jsmith2"}
        << IntList{1, 2, 2};
}

// Exercises numbering where a row without an imported short name is formulated again with its new
// number. The formula, the people's names and the imported names must therefore be in place before
// the check runs.
void TestDupShortNames::reformulated()
{
    QFETCH(QStringList, shorts);
    freshDupTable(QStringList{"u1", "u2", "u3"}.mid(0, shorts.size()), shorts);
    QFETCH(QString, formula);
    Module1::ConcFormatS = formula;
    Module1::xlc = true;
    // From here on the fetched list hides the helper function of the same name, so the helper has
    // to be called as ::people.
    QFETCH(QStringList, people);
    ::people(people);
    QFETCH(QStringList, imported);
    for (int k = 1; k <= imported.size(); ++k)
        UsersModule::ishortname[k] = imported[k - 1];
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    values.moreOrderly = true;
    // False means that no conflict was left after the numbering. The clean message in dupinfo and
    // the heading in the log have to agree with that.
    QVERIFY(!dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QTEST(rowsOf(UsersModule::ASIPShort), "expected");
    QTEST(rowsOf(UsersModule::ansn), "numbers");
    QCOMPARE(Module1::dupinfo, Clean);
    QVERIFY(Module1::appendreport.startsWith(LogHeading));
    QVERIFY(Module1::appendreport.endsWith(QStringLiteral("\r\r")));
}

void TestDupShortNames::resolve_data()
{
    QTest::addColumn<QString>("earlier");
    QTest::addColumn<int>("earlierNumber");
    QTest::addColumn<QString>("later");
    QTest::addColumn<int>("laterNumber");
    QTest::addColumn<QString>("importedLater");
    // Counts the parts of the later row's list from 1 and tells which of them gets the number.
    QTest::addColumn<int>("part");
    QTest::addColumn<QString>("expected");

    // An imported short name keeps its capital although xlc is set; only the number is added to
    // it.
    QTest::newRow("imported kept, no lower case") << "Smith" << 0 << "Smith" << 0 << "Smith" << 1 << "Smith1";
    QTest::newRow("part of a list") << "jsmith" << 0 << "smith,jsmith" << 0 << "smith,jsmith" << 2
                                    << "smith,jsmith1";
    // The later part already ends in the number it was given before. That digit is replaced and
    // not extended, so smith1 with the new number 2 becomes smith2, not smith12.
    QTest::newRow("previous number in a part") << "smith1" << 1 << "smith1,js" << 1 << "smith1,js" << 1
                                               << "smith2,js";
    // The text smith also occurs inside johnsmith. The number must land on the second part and
    // leave the first alone, which a plain search for the text would get wrong.
    QTest::newRow("text also inside an earlier part") << "smith" << 0 << "johnsmith,smith" << 0
                                                      << "johnsmith,smith" << 2 << "johnsmith,smith1";
    // Part 2 of c,,d is empty and offers no text to number, so the number goes to the end of the
    // whole list: c,,d1.
    QTest::newRow("empty part numbers the imported list") << "a,,b" << 0 << "c,,d" << 0 << "c,,d" << 2 << "c,,d1";
}

// Resolves a single conflict between rows 1 and 2 without any check around it. The numbers and the
// imported name must be set beforehand, because the new short name is derived from them.
void TestDupShortNames::resolve()
{
    QFETCH(QString, earlier);
    QFETCH(QString, later);
    freshDupTable({"u1", "u2"}, {earlier, later}, {"Ann", "Bo"});
    QFETCH(int, earlierNumber);
    QFETCH(int, laterNumber);
    UsersModule::ansn[1] = earlierNumber;
    UsersModule::ansn[2] = laterNumber;
    QFETCH(QString, importedLater);
    UsersModule::ishortname[2] = importedLater;
    Module1::xlc = true;
    QFETCH(int, part);
    Module1::DupResolve(true, 1, 2, part);
    QFETCH(QString, expected);
    QCOMPARE(UsersModule::ASIPShort[2], expected);
    QCOMPARE(UsersModule::ASIPShort[1], earlier);
    // Both rows end with the earlier row's old number plus one, so a third row meeting row 1 would
    // get the next free number. In the row with previous numbers, 1 becomes 2 for both.
    QCOMPARE(UsersModule::ansn[1], earlierNumber + 1);
    QCOMPARE(UsersModule::ansn[2], earlierNumber + 1);
    QCOMPARE(shown(Module1::appendreport),
             QStringLiteral("||Short Name: %1 or Username: u1 (Fullname: Ann)| conflicted with Short Name (Fullname: "
                            "Bo)| Resolved by changing second Short Name to %2")
                 .arg(earlier, expected));
}

// With the first argument false the call must be without effect: no name, no number and no log
// entry may change, even for two equal names.
void TestDupShortNames::resolveDisabledChangesNothing()
{
    freshDupTable({"u1", "u2"}, {"a", "a"});
    Module1::DupResolve(false, 1, 2, 1);
    QCOMPARE(rowsOf(UsersModule::ASIPShort), (QStringList{"a", "a"}));
    QCOMPARE(rowsOf(UsersModule::ansn), (IntList{0, 0}));
    QVERIFY(Module1::appendreport.isEmpty());
}

// Events are let run once per pass, so the second pump falls into the second pass. By then the
// first pass has renamed row 2 to a1, and cancelling does not take that back.
void TestDupShortNames::sortedCancelInSecondPass()
{
    freshDupTable({"u1", "u2", "u3"}, {"a", "a", "b"});
    int pumps = 0;
    Module1::setEventPump([&pumps] {
        if (++pumps == 2)
            Module1::cncld = true;
    });
    dupcheck::OptionValues values;
    values.appendNumbers = true;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(pumps, 2);
    QCOMPARE(rowsOf(UsersModule::ASIPShort), (QStringList{"a", "a1", "b"}));
    QVERIFY(Module1::progress.clse);
    QCOMPARE(values.reportsShown, 0);
    // The cancelled check shows no report and leaves the log at its heading, although one name was
    // changed; the status text says that nothing has been exported or previewed.
    QCOMPARE(Module1::appendreport, LogHeading);
    QCOMPARE(Module1::dupinfo, QStringLiteral("No export or preview done yet."));
}

// The list a,b sends the table to the pairwise method without the box being ticked. Rows 1 and 4
// share the part a, so a comparison made before the poll would have left an entry behind the
// heading.
void TestDupShortNames::pairwiseCancelAfterFifteenTicks()
{
    freshDupTable({"u1", "u2", "u3", "u4"}, {"a,b", "c", "d", "a"});
    qint64 now = 0;
    Module1::setTickSource([&now] { return now += 20; }); // every reading is 20 ticks later: the first row polls
    int pumps = 0;
    Module1::setEventPump([&pumps] {
        ++pumps;
        Module1::cncld = true;
    });
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(pumps, 1);
    QVERIFY(Module1::progress.clse);
    QCOMPARE(values.reportsShown, 0);
    QCOMPARE(shown(Module1::dupinfo), Heading); // no row had been compared yet: the poll comes first
}

// The clock stands still, so the time since the last poll stays at 0. The pending cancel goes
// unnoticed, and the check runs to its end and reports the part a shared by rows 1 and 3.
void TestDupShortNames::pairwiseNoPollWithinFifteenTicks()
{
    freshDupTable({"u1", "u2", "u3"}, {"a,b", "c", "a"});
    Module1::setTickSource([] { return qint64(100); });
    int pumps = 0;
    Module1::setEventPump([&pumps] { ++pumps; });
    Module1::cncld = true; // never looked at: no poll runs
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(pumps, 0);
    QCOMPARE(values.reportsShown, 1);
}

// Follows the decisions taken before a method runs: a blank halts, a list or the ticked box
// selects the pairwise method, and a repeat tag switches numbering off.
void TestDupShortNames::frameChoosesTheMethod()
{
    // A blank short name halts the check whichever method it would run: an account without a name is no account.
    const QStringList users{"x", "y"};
    const QStringList shorts{"bob", ""};
    freshDupTable(users, shorts);
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));

    freshDupTable(users, shorts);
    values.moreOrderly = true;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));

    // A list anywhere in the table chooses the pairwise method, which compares its parts ("bob" is row 2's).
    freshDupTable(users, {"bob,b1", "bob"});
    values.moreOrderly = false;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    // The wording "or Username: x" directly after the short name is the pairwise method's form of
    // an entry. The sorted method would compare bob,b1 as one name and find no clash with bob.
    QVERIFY2(Module1::dupinfo.contains("Short Name: bob or Username: x"), qPrintable(shown(Module1::dupinfo)));

    // With the box ticked but a repeat tag in force, nothing is numbered: the accounts are reported.
    freshDupTable({"u1", "u2"}, {"a", "a"});
    Module1::urpt = 2;
    values.appendNumbers = true;
    values.moreOrderly = true;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(rowsOf(UsersModule::ASIPShort), (QStringList{"a", "a"}));
}

// Fixes the order and wording of the entries for the sorted method. The first two stem from Bo's
// user name bob, the last two from the equal short names of Bo and Cy.
void TestDupShortNames::reportEntriesAreExact()
{
    freshDupTable({"x", "bob", "y"}, {"bob", "bobby", "bobby"}, {"Ann", "Bo", "Cy"});
    dupcheck::OptionValues values;
    QVERIFY(dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(shown(Module1::dupinfo),
             Heading + "||Short Name: bob (Full Name: Ann)| conflicts with Username: bob"
                 + "||Short Name: bob (Full Name: Ann)| conflicts with Short Name bobby or Username: bob (Full Name: Bo)"
                 + "||Short Name: bobby (Full Name: Bo)| conflicts with Short Name bobby (Full Name: Cy)"
                 + "||Short Name: bobby (Full Name: Bo)| conflicts with Short Name bobby or Username: y (Full Name: Cy)");

    // Kim and kim are equal when case is ignored, so the row that comes first in the table keeps
    // its name and the later one becomes Kim1. The log closes with two line breaks.
    freshDupTable({"x", "y", "z"}, {"kim", "Kim", "ann"}, {"Ann", "Bo", "Cy"});
    values.appendNumbers = true;
    QVERIFY(!dupcheck::checkShortNames(dupcheck::optionsOf(values)));
    QCOMPARE(shown(Module1::appendreport),
             LogHeading + "||Short Name: kim or Username: x (Fullname: Ann)| conflicted with Short Name (Fullname: "
                          "Bo)| Resolved by changing second Short Name to Kim1||");
}

void TestDupShortNames::shortNameOfAnotherRowsUserNameInAnyOrder_data()
{
    QTest::addColumn<QList<int>>("order");
    QTest::addColumn<bool>("pairwise");
    QTest::addColumn<bool>("append");
    // Every order of three rows: one whose short name is alice, one whose user name is alice, and one whose short
    // name amy sorts between the two.
    QList<int> order{0, 1, 2};
    // next_permutation visits the orders in ascending sequence and returns false when it wraps
    // round. Starting from 0, 1, 2 it yields six orders, which with the two flags make 24 rows.
    do {
        QString name;
        for (const int k : order)
            name += QString::number(k);
        for (const bool pairwise : {false, true})
            for (const bool append : {false, true})
                QTest::addRow("%s %s %s", qPrintable(name), pairwise ? "pairwise" : "sorted",
                              append ? "numbering" : "reporting")
                    << order << pairwise << append;
    } while (std::next_permutation(order.begin(), order.end()));
}

// Person bob has the short name alice, which is the user name of another person. Whether that is
// noticed must not depend on which of the two rows comes first or on amy lying between their short
// names.
void TestDupShortNames::shortNameOfAnotherRowsUserNameInAnyOrder()
{
    QFETCH(QList<int>, order);
    QFETCH(bool, pairwise);
    QFETCH(bool, append);
    const QStringList users{"bob", "alice", "x"};
    const QStringList shorts{"alice", "zed", "amy"};
    QStringList u, sn, full;
    for (const int k : order) {
        u << users[k];
        sn << shorts[k];
        full << "Person " + users[k];
    }
    freshDupTable(u, sn, full);
    // Imported short names, kept as they stand, so that a number is appended to them as they are.
    for (int r = 1; r <= 3; ++r)
        UsersModule::ishortname[r] = UsersModule::ASIPShort[r];
    dupcheck::OptionValues values;
    values.moreOrderly = pairwise;
    values.appendNumbers = append;
    const bool result = dupcheck::checkShortNames(dupcheck::optionsOf(values));
    // Only the pairwise method can settle this conflict by numbering. It renames the row that
    // bears the short name alice, even where that row is the earlier one, since a new number on
    // the other row would not help.
    if (append && pairwise) {
        // The short name that is another row's user name takes a number.
        QVERIFY2(!result, qPrintable(shown(Module1::dupinfo)));
        QVERIFY(rowsOf(UsersModule::ASIPShort).contains("alice1"));
        QVERIFY2(shown(Module1::appendreport).contains("Resolved by changing second Short Name to alice1"),
                 qPrintable(shown(Module1::appendreport)));
    } else {
        QVERIFY(result);
        QCOMPARE(rowsOf(UsersModule::ASIPShort), sn);
        // The entry names the short name's row first, or (the pairwise method, the user name's row earlier) the
        // user name's row.
        const QString report = shown(Module1::dupinfo);
        QVERIFY2(report.contains("Short Name: alice (Full Name: Person bob)| conflicts with Username: alice")
                     || report.contains("or Username: alice (Full Name: Person alice)| conflicts with Short Name alice "
                                        "(Full Name: Person bob)"),
                 qPrintable(report));
    }
    // Whatever the outcome, no short name that goes on is another row's user name.
    if (!result) {
        // A row may share a short name with its own user name, hence the exemption for equal
        // indexes. The branches above leave only the numbered pairwise rows to get here.
        for (int a = 1; a <= 3; ++a)
            for (int b = 1; b <= 3; ++b)
                QVERIFY(a == b || !dupcheck::sameName(UsersModule::ASIPShort[a], UsersModule::username[b]));
    }
}

// Builds a main function with a core application and no GUI, which is enough because the options
// are plain values here. The include after it is needed as the Q_OBJECT class is declared in this
// source file and not in a header.
QTEST_GUILESS_MAIN(TestDupShortNames)
#include "tst_dupshortnames.moc"
