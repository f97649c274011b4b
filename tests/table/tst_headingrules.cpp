/*
 * Runs headings with sample values through usertable::build() and usertable::rebuild() and
 * compares what lands in the typed arrays, the group lists, the grid model and the alert. A build
 * starts from source lines, a rebuild from the cells of a grid, and the two treat the same text
 * differently, so many cases come in pairs. The results live in the globals of UsersModule and
 * Module1, which is why the tests call freshTable() before their first build or rebuild and clear
 * the alert by hand between checks. Rows and columns count from 1 there; index 0 is a placeholder.
 */
#include "TableTestSupport.h"
#include "import/Headings.h"

#include <QTest>

namespace {

using namespace UsersModule;

// Where the value of one heading goes: a text array or a number array.
struct Target
{
    // Points at the global array instead of holding a copy, because the data rows are made before
    // the build that fills it. Each data row sets exactly one of the two pointers; at() relies on
    // that and reads integers whenever strings is null.
    QStringList* strings = nullptr;
    QList<int>* integers = nullptr;
    // Numbers are turned into text so that one "stored" column serves both kinds of array.
    // QList::value() gives an empty string or 0 for an index past the end, so a missing row shows
    // up as a failed comparison and not as an assertion.
    QString at(int r) const { return strings ? strings->value(r) : QString::number(integers->value(r)); }
};

// Builds a one-column table from one source line under a heading, delimited by a character no value holds, so
// that commas and tabs stay in the value.
void buildOne(const QString& heading, const QString& field)
{
    // Has to come before the build: everyHeading() counts the filled arrays of the whole table,
    // and a value left from the heading before would be counted too.
    freshTable();
    delimitedSource({field}, QStringLiteral("\x1f"));
    // The result of build() goes unchecked here. It is false when no row has a name, as under
    // "Middle Name" alone, yet the values are stored all the same.
    RecordedWindow window;
    usertable::build({heading}, window.link());
}

// Rebuilds a one-column table from one grid cell under a heading.
void rebuildOne(const QString& heading, const QString& cell)
{
    freshTable();
    FakeGrid grid;
    // The heading sits at index 1 behind an empty element for column 0, and the cells follow the
    // same layout. The list of rows has no such placeholder: grid.rows[0] is table row 1.
    grid.headings = QStringList{QString(), heading};
    grid.rows = {QStringList{QString(), cell}};
    RecordedWindow window;
    // A failing QVERIFY leaves only this helper. The test is marked as failed, but the calling
    // function goes on to its own comparisons.
    QVERIFY(usertable::rebuild(grid, window.link()));
}

} // namespace

// Lets Target travel through a QtTest data column, which stores its values by meta type. The macro
// has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(Target)

class TestHeadingRules : public QObject
{
    Q_OBJECT
private slots:
    // The 60 headings are the import window's 59 attribute headings and "Real Name".
    void vocabulary()
    {
        QStringList offered = importer::attributeHeadings();
        // removeAll() both takes the ignore heading out and returns how often it was there, so
        // this also checks that the window offers it exactly once.
        QVERIFY(offered.removeAll(importer::ignoreHeading()) == 1);
        QStringList ruled;
        for (const usertable::HeadingRule& rule : usertable::headingRules())
            ruled << rule.heading;
        QCOMPARE(ruled.size(), 60);
        QStringList expected = offered;
        expected << QStringLiteral("Real Name");
        // Both lists are sorted because the order of the rules is not under test. They stay lists
        // and are not made into sets, so a heading ruled twice would still fail the comparison.
        ruled.sort();
        expected.sort();
        QCOMPARE(ruled, expected);
    }

    // Every heading with a value that has blanks around it: the build trims or keeps them by the heading's family,
    // the rebuild keeps a cell's text as typed; the grid model cell gets the stored value.
    void everyHeading_data()
    {
        // "field" is the source text for a build and "stored" its result; "cell" is the grid text
        // for a rebuild and "rebuiltStored" its result.
        QTest::addColumn<QString>("heading");
        QTest::addColumn<Target>("target");
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cell");
        QTest::addColumn<QString>("rebuiltStored");

        // The inner blank shows that trimming touches only the ends: "  v 1 " becomes "v 1", not
        // "v1".
        const QString field = QStringLiteral("  v 1 ");
        // Trimming belongs to the build alone. The rebuild half of the row expects " w " to stay "
        // w ", exactly as in asRead below.
        auto trimmed = [&](const char* heading, QStringList* array) {
            QTest::newRow(heading) << QString::fromLatin1(heading) << Target{array, nullptr} << field
                                   << QStringLiteral("v 1") << QStringLiteral(" w ") << QStringLiteral(" w ");
        };
        auto asRead = [&](const char* heading, QStringList* array) {
            QTest::newRow(heading) << QString::fromLatin1(heading) << Target{array, nullptr} << field << field
                                   << QStringLiteral(" w ") << QStringLiteral(" w ");
        };
        trimmed("First Name", &firstname);
        trimmed("Middle Name", &middlename);
        trimmed("Last Name", &lastname);
        trimmed("Full Name", &fullname);
        trimmed("Username", &iusername);
        // Shares its array with "Username", so the two headings overwrite each other when both are
        // in one table; repeatedHeadings() covers that.
        trimmed("Real Name", &iusername);
        trimmed("Short Name", &ishortname);
        trimmed("Generated UID", &GUID);
        trimmed("Password", &ipassword);
        // The type is matched without trimming. Neither "  v 1 " nor " crypt" with its leading
        // blank is a known type, so both fall back to "ClearText".
        QTest::newRow("Password Type") << "Password Type" << Target{&passwordtype, nullptr} << field << "ClearText"
                                       << " crypt"
                                       << "ClearText";
        asRead("Password Policy Options", &PasswordPolicyOptions);
        asRead("Expire", &LDAPExpire);
        asRead("Change", &LDAPChange);
        trimmed("Forward Address", &forwardaddress);
        asRead("Home Directory Quota", &HomeDirectoryQuota);
        asRead("Mail Attribute", &MailAttribute);
        asRead("MCX Settings", &MCXSettings);
        asRead("MCX Flags", &MCXFlags);
        // The array holds only the first group of the row. The build trims the field as a whole
        // before splitting, which gives "a"; the rebuild does not trim, so the first part of "
        // x,y" keeps its blank.
        QTest::newRow("Group(s)") << "Group(s)" << Target{&ASIPGroupI, nullptr} << " a, b ,c "
                                  << "a"
                                  << " x,y"
                                  << " x";
        // The number at the start of the text counts, after any leading blanks, and the text
        // behind it is dropped: " 20 staff" gives 20.
        QTest::newRow("Primary Group ID") << "Primary Group ID" << Target{nullptr, &iPrimaryGID} << " 20 staff"
                                          << "20"
                                          << "7 staff"
                                          << "7";
        // The build removes dashes before it reads the number, so "10-25" becomes 1025. The
        // rebuild leaves them in, so "-5" stays negative.
        QTest::newRow("User ID") << "User ID" << Target{nullptr, &uid} << "10-25"
                                 << "1025"
                                 << "-5"
                                 << "-5";
        asRead("Comment", &ASIPComment);
        asRead("Keywords separated by ,", &iKeyword);
        trimmed("Picture Path", &iPicturePath);
        asRead("Print Service User Data", &PrintServiceUserData);
        trimmed("Shell Path", &iShellPath);
        // The build trims and turns "afp<colon>", in whatever case, into "afp:"; the second
        // "<colon>" does not follow "afp" and stays. The rebuild changes neither the blanks nor
        // the tag.
        QTest::newRow("Server URL") << "Server URL" << Target{&iServerURL, nullptr} << " AFP<COLON>//srv/x<colon>1 "
                                    << "afp://srv/x<colon>1"
                                    << " afp<colon>//y"
                                    << " afp<colon>//y";
        trimmed("URL Path", &ipath);
        trimmed("NFS Path", &iNFSPath);
        // This array belongs to Module1, yet the count of filled arrays in everyHeading() expects
        // to find it through UsersModule::stringArrays() like the others.
        trimmed("Student ID", &Module1::studentID);
        trimmed("Title", &LDAPtitle);
        trimmed("Organization", &LDAPorganization);
        trimmed("Department", &LDAPdepartment);
        trimmed("Building", &LDAPbuilding);
        trimmed("Company", &LDAPcompany);
        trimmed("Phone Number", &LDAPphonenumber);
        trimmed("Mobile Number", &LDAPmobilenumber);
        trimmed("Fax Number", &LDAPfaxnumber);
        trimmed("Pager Number", &LDAPpagernumber);
        trimmed("Email Address", &LDAPemailaddress);
        trimmed("Street", &LDAPstreet);
        trimmed("City", &LDAPcity);
        trimmed("State", &LDAPstate);
        trimmed("Country", &LDAPcountry);
        trimmed("Postal Code", &LDAPpostalcode);
        trimmed("SMB Home", &LDAPSMBHome);
        trimmed("SMB Home Drive", &LDAPSMBHomeDrive);
        trimmed("SMB Profile Path", &LDAPSMBProfilePath);
        trimmed("SMB Script Path", &LDAPSMBScriptPath);
        trimmed("Weblog URI", &LDAPWeblog);
        trimmed("IM Handle", &LDAPChat);
        asRead("Services Locator", &LDAPServicesLocator);
        trimmed("URL", &LDAPURL);
        trimmed("Computer Name", &ComputerName);
        trimmed("Ethernet Address", &EthernetAddress);
        trimmed("<replacetag1>", &rtag1);
        trimmed("<replacetag2>", &rtag2);
        trimmed("<replacetag3>", &rtag3);
        trimmed("<replacetag4>", &rtag4);
        trimmed("<replacetag5>", &rtag5);
    }
    void everyHeading()
    {
        QFETCH(QString, heading);
        QFETCH(Target, target);
        QFETCH(QString, field);
        QFETCH(QString, stored);
        QFETCH(QString, cell);
        QFETCH(QString, rebuiltStored);

        // The lookup of a heading ignores case, so all three spellings have to reach the same
        // array.
        for (const QString& written : {heading, heading.toLower(), heading.toUpper()}) {
            buildOne(written, field);
            QCOMPARE(target.at(1), stored);
            // The grid model cell shows the whole group list, trimmed at its ends, while the array
            // compared above holds only the first group "a".
            QCOMPARE(Module1::ImportMatrix.at(1, 1), heading == "Group(s)" ? QString("a, b ,c") : stored);
            // The heading is kept as it was written, so "first name" is not changed to the
            // spelling of the rule.
            QCOMPARE(Module1::ImportedFields, (QStringList{QString(), written}));
            // Nothing else is stored, and element 0 stays empty.
            QCOMPARE(target.at(0), target.strings ? QString() : QString("0"));
            // Counts the arrays with a value in row 1, to catch a rule that writes to a second
            // array. passwordtype is left out because a delimited build fills it with "ClearText"
            // in each row, whatever the headings are.
            int filled = 0;
            for (QStringList* a : UsersModule::stringArrays())
                filled += a != &passwordtype && !a->value(1).isEmpty();
            // A number counts as filled when it is not 0, so the sample IDs of everyHeading_data()
            // must give something other than 0.
            for (QList<int>* a : UsersModule::integerArrays())
                filled += a->value(1) != 0;
            QCOMPARE(filled, target.strings == &passwordtype ? 0 : 1);
        }

        // Starts from a fresh table again, so the value checked next comes from the cell and not
        // from the builds in the loop.
        rebuildOne(heading, cell);
        QCOMPARE(target.at(1), rebuiltStored);
        QCOMPARE(Module1::ImportMatrix.at(1, 1), heading == "Group(s)" ? cell : rebuiltStored);
    }

    // The rules that do more than keep or trim a value.
    void specialValues_data()
    {
        QTest::addColumn<QString>("heading");
        QTest::addColumn<bool>("rebuild");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("stored");
        QTest::addColumn<QString>("cell");

        QTest::newRow("type crypt") << "Password Type" << false << "crypt"
                                    << "crypt"
                                    << "crypt";
        // The known types are matched without regard to case, but the value is stored in the
        // spelling it came in.
        QTest::newRow("type ENCRYPTED keeps its case") << "Password Type" << false << "ENCRYPTED"
                                                       << "ENCRYPTED"
                                                       << "ENCRYPTED";
        QTest::newRow("type Crypt in rebuild") << "Password Type" << true << "Crypt"
                                               << "Crypt"
                                               << "Crypt";
        QTest::newRow("type with a blank") << "Password Type" << false << " crypt"
                                           << "ClearText"
                                           << "ClearText";
        QTest::newRow("type empty") << "Password Type" << false << ""
                                    << "ClearText"
                                    << "ClearText";
        QTest::newRow("type md5") << "Password Type" << true << "md5"
                                  << "ClearText"
                                  << "ClearText";
        // Plain text is the one type whose spelling changes here: "clearText" is stored as
        // "ClearText", the same value an unknown type gets.
        QTest::newRow("type clearText") << "Password Type" << false << "clearText"
                                        << "ClearText"
                                        << "ClearText";
        QTest::newRow("uid leading zeros") << "User ID" << false << "007"
                                           << "7"
                                           << "7";
        QTest::newRow("uid dashes") << "User ID" << false << "1-0-2-5"
                                    << "1025"
                                    << "1025";
        // The minus sign goes with the other dashes, so a build turns "-5" into 5. The next row
        // shows the rebuild keeping it.
        QTest::newRow("uid negative in build") << "User ID" << false << "-5"
                                               << "5"
                                               << "5";
        QTest::newRow("uid negative in rebuild") << "User ID" << true << "-5"
                                                 << "-5"
                                                 << "-5";
        // With the dash left in, reading stops at it: "10-25" gives 10 here but 1025 in a build.
        QTest::newRow("uid dash inside in rebuild") << "User ID" << true << "10-25"
                                                    << "10"
                                                    << "10";
        // Text without a number stores 0, the same value as an ID that was left out, so this
        // column cannot tell the two apart. The alert tests below check which IDs are reported.
        QTest::newRow("uid text") << "User ID" << false << "abc"
                                  << "0"
                                  << "0";
        // The fraction is cut off, not rounded.
        QTest::newRow("uid fraction") << "User ID" << false << "12.9"
                                      << "12"
                                      << "12";
        // An ID outside the 32-bit range leaves the row without one (reported below) instead of wrapping.
        QTest::newRow("uid beyond 32 bits is left out") << "User ID" << false << "4294967297"
                                                        << "0"
                                                        << "0";
        // Cut down to 32 bits, 99999999999 would be 1215752191, which looks like a real ID.
        // Expecting 0 rules that out.
        QTest::newRow("uid eleven digits is left out") << "User ID" << false << "99999999999"
                                                       << "0"
                                                       << "0";
        // One below the smallest value, and it would wrap to 2147483647. It runs as a rebuild
        // because a build would drop the dash and test 2147483649 instead.
        QTest::newRow("uid below 32 bits is left out in rebuild") << "User ID" << true << "-2147483649"
                                                                  << "0"
                                                                  << "0";
        QTest::newRow("uid largest") << "User ID" << false << "2147483647"
                                     << "2147483647"
                                     << "2147483647";
        // The lower limit itself is kept. Only a rebuild can reach it: without its dash the number
        // would be 2147483648, one above the upper limit.
        QTest::newRow("uid smallest in rebuild") << "User ID" << true << "-2147483648"
                                                 << "-2147483648"
                                                 << "-2147483648";
        QTest::newRow("gid blanks first") << "Primary Group ID" << false << "  20"
                                          << "20"
                                          << "20";
        // A group ID the directory cannot keep leaves the row without one instead of wrapping onto another group.
        QTest::newRow("gid negative is left out") << "Primary Group ID" << false << "-2"
                                                  << "0"
                                                  << "0";
        QTest::newRow("gid eleven digits is left out") << "Primary Group ID" << false << "99999999999"
                                                       << "0"
                                                       << "0";
        // Fits an unsigned 32-bit number but not the signed int of the array, where it would turn
        // into -1294967296.
        QTest::newRow("gid past 31 bits is left out") << "Primary Group ID" << false << "3000000000"
                                                      << "0"
                                                      << "0";
        // 4294967376 is 2^32 + 80, so cutting it to 32 bits would put the row into group 80.
        QTest::newRow("gid wrapping onto 80 is left out in rebuild") << "Primary Group ID" << true << "4294967376"
                                                                     << "0"
                                                                     << "0";
        QTest::newRow("gid one past the limit is left out") << "Primary Group ID" << false << "2147483648"
                                                            << "0"
                                                            << "0";
        QTest::newRow("gid largest") << "Primary Group ID" << false << "2147483647"
                                     << "2147483647"
                                     << "2147483647";
        QTest::newRow("gid fraction below zero") << "Primary Group ID" << false << "-0.5"
                                                 << "0"
                                                 << "0";
        QTest::newRow("gid number then text") << "Primary Group ID" << true << "12abc"
                                              << "12"
                                              << "12";
        QTest::newRow("url lower") << "Server URL" << false << "afp<colon>//a"
                                   << "afp://a"
                                   << "afp://a";
        // Each "afp<colon>" in the value is replaced, not just the one at the start.
        QTest::newRow("url twice") << "Server URL" << false << "afp<colon>//a afp<Colon>//b"
                                   << "afp://a afp://b"
                                   << "afp://a afp://b";
        QTest::newRow("url rebuild keeps the tag") << "Server URL" << true << "afp<colon>//a "
                                                   << "afp<colon>//a "
                                                   << "afp<colon>//a ";
        // The replacement is tied to "afp"; after another scheme the tag stays as it is.
        QTest::newRow("url other colon tag stays") << "Server URL" << false << "smb<colon>//a"
                                                   << "smb<colon>//a"
                                                   << "smb<colon>//a";
        QTest::newRow("tab is white space") << "First Name" << false << "\tAnna\t"
                                            << "Anna"
                                            << "Anna";
        // The quotes come off before the heading's rule runs, so blanks inside them are trimmed
        // like others.
        QTest::newRow("quoted, blanks inside the quotes") << "First Name" << false << "\"  Anna  \""
                                                          << "Anna"
                                                          << "Anna";
        QTest::newRow("blanks only") << "Last Name" << false << "   "
                                     << ""
                                     << "";
        QTest::newRow("as read keeps its blanks") << "Comment" << false << "  a note  "
                                                  << "  a note  "
                                                  << "  a note  ";
        QTest::newRow("as read, quoted, keeps its blanks") << "Comment" << false << "\" a note \""
                                                           << " a note "
                                                           << " a note ";
        QTest::newRow("password type is not trimmed") << "Password Type" << false << " crypt "
                                                      << "ClearText"
                                                      << "ClearText";
    }
    void specialValues()
    {
        QFETCH(QString, heading);
        QFETCH(bool, rebuild);
        QFETCH(QString, value);
        QFETCH(QString, stored);
        QFETCH(QString, cell);
        if (rebuild)
            rebuildOne(heading, value);
        else
            buildOne(heading, value);
        // Reads the result through the rule's own array pointers. That "heading" leads to the
        // right array is what everyHeading() checks with its hand-written targets.
        const usertable::HeadingRule* rule = usertable::ruleFor(heading);
        QVERIFY(rule);
        QCOMPARE(rule->strings ? rule->strings->at(1) : QString::number(rule->integers->at(1)), stored);
        QCOMPARE(Module1::ImportMatrix.at(1, 1), cell);
    }

    // The IDs left out are named in one alert at the end of the build or rebuild; IDs in range raise none.
    void outOfRangeUserIdsAreReported_data()
    {
        QTest::addColumn<bool>("rebuild");
        QTest::newRow("build") << false;
        QTest::newRow("rebuild") << true;
    }
    void outOfRangeUserIdsAreReported()
    {
        QFETCH(bool, rebuild);
        // Rows 1 and 3 are in range, the third exactly at the upper limit; the other three must be
        // reported. In the build "-2147483649" loses its dash and is read as 2147483649, which is
        // still too large. "1e999" is more than a double can hold and has to end up in the alert
        // as well.
        const QStringList ids{"1025", "99999999999", "2147483647", "-2147483649", "1e999"};
        freshTable();
        RecordedWindow window;
        if (rebuild) {
            FakeGrid grid;
            grid.headings = QStringList{QString(), "User ID"};
            for (const QString& id : ids)
                grid.rows.push_back(QStringList{QString(), id});
            QVERIFY(usertable::rebuild(grid, window.link()));
        } else {
            delimitedSource(ids, QStringLiteral("\x1f"));
            usertable::build({"User ID"}, window.link());
        }
        // mid(1, 5) skips the placeholder at index 0. The rows left out keep their place with a 0,
        // so later rows do not move up.
        QCOMPARE(UsersModule::uid.mid(1, 5), (QList<int>{1025, 0, 2147483647, 0, 0}));
        QVERIFY(Module1::alert.pending);
        QCOMPARE(Module1::alert.message, "Some User IDs were left out.");
        // The alert counts rows from 1 and quotes the text as it stood in the source. The build
        // therefore shows "-2147483649" with its dash, and both ways give the same words.
        QCOMPARE(Module1::alert.explanation,
                 "3 User IDs are outside -2147483648 to 2147483647, the range of user IDs; their rows have no User "
                 "ID: row 2 \"99999999999\", row 4 \"-2147483649\", row 5 \"1e999\".");
        // Cleared so that a pending alert after the next rebuild could only come from that
        // rebuild.
        Module1::alert = {};
        rebuildOne("User ID", "-2147483648");
        QVERIFY(!Module1::alert.pending);
    }

    // Primary Group IDs left out are named in the same alert as the User IDs, or in one of their own.
    void outOfRangeGroupIdsAreReported()
    {
        freshTable();
        RecordedWindow window;
        FakeGrid grid;
        grid.headings = QStringList{QString(), "Primary Group ID", "User ID"};
        grid.rows.push_back(QStringList{QString(), "20", "1025"});
        // -5 is a valid User ID but not a valid group ID, whose range starts at 0.
        grid.rows.push_back(QStringList{QString(), "-5", "1026"});
        grid.rows.push_back(QStringList{QString(), "4294967376", "1027"});
        QVERIFY(usertable::rebuild(grid, window.link()));
        QCOMPARE(UsersModule::iPrimaryGID.mid(1, 3), (QList<int>{20, 0, 0}));
        // Only group IDs were left out, so the message names them alone; the User IDs 1025 to 1027
        // are all in range.
        QCOMPARE(Module1::alert.message, "Some Primary Group IDs were left out.");
        QCOMPARE(Module1::alert.explanation,
                 "2 Primary Group IDs are outside 0 to 2147483647, the range of group IDs; their rows have no Primary "
                 "Group ID: row 2 \"-5\", row 3 \"4294967376\".");
        Module1::alert = {};
        // Row 1, column 2 of the same grid: the User ID "1025" becomes one that is out of range,
        // while the two bad group IDs stay.
        grid.rows[0][2] = QStringLiteral("99999999999");
        QVERIFY(usertable::rebuild(grid, window.link()));
        QCOMPARE(Module1::alert.message, "Some User IDs were left out.");
        // The explanation puts the User IDs first although their column stands to the right of the
        // group column, and the wording changes to the singular for a single ID.
        QCOMPARE(Module1::alert.explanation,
                 "1 User ID is outside -2147483648 to 2147483647, the range of user IDs; its row has no User ID: row 1 "
                 "\"99999999999\". 2 Primary Group IDs are outside 0 to 2147483647, the range of group IDs; their rows "
                 "have no Primary Group ID: row 2 \"-5\", row 3 \"4294967376\".");
    }

    // A row's group list: the parts keep their inner blanks, empty parts are entries, several "Group(s)" columns
    // add to one list.
    void groups_data()
    {
        // "fields" has one entry for each "Group(s)" column of a single row, "groups" is the list
        // they add up to, and "cells" is the grid model text of each column.
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QString>("first");
        QTest::addColumn<QStringList>("cells");

        QTest::newRow("one group") << QStringList{"5a"} << QStringList{"5a"} << "5a" << QStringList{"5a"};
        QTest::newRow("blanks") << QStringList{" a, b ,c "} << QStringList{"a", " b ", "c"} << "a"
                                << QStringList{"a, b ,c"};
        // An empty field still gives a list with one empty entry, not an empty list.
        QTest::newRow("empty field") << QStringList{""} << QStringList{""} << "" << QStringList{""};
        QTest::newRow("two commas") << QStringList{"a,,b"} << QStringList{"a", "", "b"} << "a" << QStringList{"a,,b"};
        QTest::newRow("only commas") << QStringList{",,"} << QStringList{"", "", ""} << "" << QStringList{",,"};
        // The cell of a later column shows the whole list up to that point: "a,b" in the first,
        // then "a,b,c" in the second. The blank before "c" goes because each field is trimmed
        // before it is split.
        QTest::newRow("two columns") << QStringList{"a,b", " c"} << QStringList{"a", "b", "c"} << "a"
                                     << QStringList{"a,b", "a,b,c"};
        // The empty entry of the first column stays in the list, so joining "" and "c" gives ",c"
        // in the second cell.
        QTest::newRow("empty first column")
            << QStringList{"", "c"} << QStringList{"", "c"} << "" << QStringList{"", ",c"};
    }
    void groups()
    {
        QFETCH(QStringList, fields);
        QFETCH(QStringList, groups);
        QFETCH(QString, first);
        QFETCH(QStringList, cells);
        freshTable();
        // The fields are joined by TAB because the values themselves contain commas.
        delimitedSource({fields.join('\t')}, QStringLiteral("\t"));
        QStringList headings;
        for (int k = 0; k < fields.size(); ++k)
            headings << QStringLiteral("Group(s)");
        RecordedWindow window;
        usertable::build(headings, window.link());
        QCOMPARE(Module1::Users[1]->Groups, groups);
        QCOMPARE(UsersModule::ASIPGroupI[1], first);
        for (int k = 0; k < cells.size(); ++k)
            QCOMPARE(Module1::ImportMatrix.at(1, k + 1), cells[k]);

        // The grid shows the last column's cell, and a rebuild from it gives the same list.
        FakeGrid grid = drawnGrid();
        // Two "Group(s)" columns are drawn as one. No group is lost, because the last cell already
        // holds the whole list; drawing the first cell would drop "c" from "a,b,c".
        QCOMPARE(grid.headings, (QStringList{QString(), "Group(s)"}));
        QVERIFY(usertable::rebuild(grid, window.link()));
        QCOMPARE(Module1::Users[1]->Groups, groups);
        QCOMPARE(UsersModule::ASIPGroupI[1], groups.first());
    }

    // Columns under the same heading: the array holds the rightmost column's values, each grid model column its
    // own; "Username" and "Real Name" share one array.
    void repeatedHeadings_data()
    {
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<QString>("stored");
        // The second heading differs in case only and still counts as the same one, so the right
        // column overwrites the value of the left.
        QTest::newRow("two First Name") << QStringList{"First Name", "first name"} << "right";
        QTest::newRow("Username then Real Name") << QStringList{"Username", "Real Name"} << "right";
        QTest::newRow("Real Name then Username") << QStringList{"Real Name", "Username"} << "right";
    }
    void repeatedHeadings()
    {
        QFETCH(QStringList, headings);
        QFETCH(QString, stored);
        freshTable();
        delimitedSource({"left,right"});
        RecordedWindow window;
        QVERIFY(usertable::build(headings, window.link()));
        // Looking up the first heading is enough, since both headings of each data row lead to the
        // same array.
        QCOMPARE(usertable::ruleFor(headings[0])->strings->at(1), stored);
        QCOMPARE(Module1::ImportMatrix.at(1, 1), QString("left"));
        QCOMPARE(Module1::ImportMatrix.at(1, 2), QString("right"));
    }

    // A heading no rule knows: nothing stored, its grid model cells empty, its column kept.
    void unknownHeading()
    {
        freshTable();
        delimitedSource({"Anna,secret"});
        RecordedWindow window;
        // True because "First Name" gives the row a name; the unknown column does not make the
        // build fail.
        QVERIFY(usertable::build({"First Name", "Nickname"}, window.link()));
        QCOMPARE(Module1::icols, 2);
        QCOMPARE(Module1::ImportedFields, (QStringList{QString(), "First Name", "Nickname"}));
        QCOMPARE(Module1::ImportMatrix.at(1, 2), QString());
        // The dump covers the arrays, the group lists and the grid model, so the value must not
        // have reached any of them.
        QVERIFY(!tableDump().join('\n').contains("secret"));
        QVERIFY(!usertable::ruleFor("Nickname"));
        // "Group" has no rule of its own, yet a rebuild accepts it as a group column, as the next
        // test shows.
        QVERIFY(!usertable::ruleFor("Group"));
    }

    // The group column of a folder import is carried by a rebuild as a group list.
    void folderGroupColumnInRebuild()
    {
        freshTable();
        FakeGrid grid;
        grid.headings = QStringList{QString(), "Username", "Group"};
        grid.rows = {QStringList{QString(), "anna", "5a"}, QStringList{QString(), "ben", "6b"}};
        RecordedWindow window;
        QVERIFY(usertable::rebuild(grid, window.link()));
        // The folder's single group becomes the first group of the row, and the record's list
        // checked next has it as its only entry.
        QCOMPARE(UsersModule::ASIPGroupI, (QStringList{QString(), "5a", "6b"}));
        QCOMPARE(Module1::Users[2]->Groups, QStringList{"6b"});
        QCOMPARE(Module1::ImportMatrix.at(2, 2), QString("6b"));
    }
};

// Runs the tests with a QCoreApplication and no GUI; RecordedWindow and FakeGrid stand in for the
// window and the grid.
QTEST_GUILESS_MAIN(TestHeadingRules)
#include "tst_headingrules.moc"
