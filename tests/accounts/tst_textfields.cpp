// The column templates of the custom text export: every one of the 64 field tags for one row, the order in which
// they are filled, the imported password that ends a column, batch values, repeat numbering and tag text in
// values.

#include "AccountsTestSupport.h"

#include "accounts/RowTags.h"
#include "accounts/TextFields.h"

#include <QTest>

using namespace Module1;

// Checks CustomStor(), which turns one column template and one table row into the text of an
// export column. The input is shared global state: fillRow() puts known values into row 1 of the
// UsersModule arrays, and single tests then change cells or batch settings before calling. QtTest
// runs init() before each test function and each data row, so a change made by one test does not
// reach the next. The last test also passes the column on to preplace(), the later step that fills
// the per-row tags CustomStor() leaves standing.
class TestTextFields : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void everyTag_data();
    void everyTag();
    void tagOrder();
    void evaluation_data();
    void evaluation();
    void repeatNumbering_data();
    void repeatNumbering();
    void batchValuesWin();
    void tagTextInValuesStaysText();

private:
    void fillRow();
};

void TestTextFields::init()
{
    // Must come before fillRow(), which sets only the row and the password formula.
    // batchValuesWin() leaves pwfun on, for example, and the next test expects a password built
    // from the user name again.
    freshAccounts();
    fillRow();
}

// One row in which every source holds a value of its own.
void TestTextFields::fillRow()
{
    using namespace UsersModule;
    // Sizes the arrays before anything is stored at index 1. Row 1 is the row under test; index 0
    // is the scratch row.
    sizeTable(1);
    // Two groups, one with a blank in its name, so the expected "staff,class 5b" shows both the
    // comma join and that the blank inside a name survives.
    Users[1]->Groups = QStringList{"staff", "class 5b"};
    int k = 0;
    // Gives the listed arrays the distinct texts v1, v2 and so on, so a tag that reads a
    // neighbouring array yields a visibly different value. The loop has to run before the named
    // assignments below, or it would overwrite them.
    for (QStringList* array : UsersModule::stringArrays())
        (*array)[1] = QStringLiteral("v%1").arg(++k);
    firstname[1] = "Anna";
    middlename[1] = "Maria";
    lastname[1] = "Berg";
    fullname[1] = "Anna Berg";
    // Left empty on purpose: the imported user name tag then falls back to username, which
    // everyTag_data() expects as "Anna Berg".
    iusername[1] = "";
    username[1] = "Anna Berg";
    // Differs from ASIPShort, so the two short-name tags cannot be mixed up unnoticed.
    ishortname[1] = "aberg-old";
    ASIPShort[1] = "aberg,annab";
    GUID[1] = "4F1C-22";
    // Must be cleared after the loop above. Any text here would take over whole columns that hold
    // a password tag, and no formulated password would show.
    ipassword[1] = "";
    // Empty selects the default authentication text; the loop's v-number would be written out
    // instead.
    passwordtype[1] = "";
    LDAPemailaddress[1] = "anna@home.example";
    ASIPGroupI[1] = "staff";
    iPrimaryGID[1] = 20;
    uid[1] = 1234;
    Module1::studentID[1] = "S-778";
    // Gives "anna berg!staff" for this row: the user name in lower case, the literal exclamation
    // mark, then the group.
    pwformulation = "<u0>!<g0>";
}

void TestTextFields::everyTag_data()
{
    using namespace UsersModule;
    // The data come before init(): the expected values are read from the filled row.
    freshAccounts();
    fillRow();
    QTest::addColumn<QString>("tag");
    QTest::addColumn<QString>("value");

    // For tags that write an array cell unchanged. The expected text is read from the array
    // itself, so adding an array to stringArrays(), which shifts the v-numbers, needs no change
    // here.
    const auto plain = [](const char* tag, const QStringList& array) {
        QTest::newRow(tag) << QString::fromLatin1(tag) << array[1];
    };
    plain("<First Name>", firstname);
    plain("<Middle Name>", middlename);
    plain("<Last Name>", lastname);
    plain("<Full Name>", fullname);
    // Spelled-out rows like this one cover tags whose text is computed, comes from a fallback or
    // is not a plain cell of a string array. Here iusername is empty, so username is expected.
    QTest::newRow("<Imported Username>") << "<Imported Username>"
                                         << "Anna Berg";
    QTest::newRow("<Kavrelund Username>") << "<Kavrelund Username>"
                                          << "Anna Berg";
    plain("<Imported Short Name>", ishortname);
    // The whole comma-separated list is written, not just its first name.
    QTest::newRow("<Kavrelund Short Name>") << "<Kavrelund Short Name>"
                                            << "aberg,annab";
    plain("<Generated UID>", GUID);
    QTest::newRow("<Imported Password>") << "<Imported Password>"
                                         << "anna berg!staff";
    QTest::newRow("<Kavrelund Password>") << "<Kavrelund Password>"
                                          << "anna berg!staff";
    // The doubled backslash is C++ escaping; the exported text holds one backslash before the
    // colon.
    QTest::newRow("<Password Type>") << "<Password Type>"
                                     << "dsAuthMethodStandard\\:dsAuthClearText";
    plain("<Password Policy Options>", PasswordPolicyOptions);
    plain("<Expire>", LDAPExpire);
    plain("<Change>", LDAPChange);
    plain("<Imported Server URL>", iServerURL);
    plain("<Imported URL Path>", ipath);
    plain("<Imported NFS Path>", iNFSPath);
    plain("<Forward Address>", forwardaddress);
    plain("<Mail Attribute>", MailAttribute);
    plain("<MCX Settings>", MCXSettings);
    plain("<MCX Flags>", MCXFlags);
    plain("<Print Service User Data>", PrintServiceUserData);
    plain("<Imported Group>", ASIPGroupI);
    // Comes from the Groups list of the user object rather than from ASIPGroupI, which holds
    // "staff" alone.
    QTest::newRow("<Group(s)>") << "<Group(s)>"
                                << "staff,class 5b";
    QTest::newRow("<Primary Group ID>") << "<Primary Group ID>"
                                        << "20";
    QTest::newRow("<Imported User ID>") << "<Imported User ID>"
                                        << "1234";
    // This is the userID argument that everyTag() passes, not the stored uid of 1234 that the tag
    // before it writes.
    QTest::newRow("<Kavrelund User ID>") << "<Kavrelund User ID>"
                                         << "5001";
    plain("<Comment>", ASIPComment);
    plain("<Keywords separated by ,>", iKeyword);
    plain("<Picture Path>", iPicturePath);
    plain("<Shell Path>", iShellPath);
    plain("<Home Directory Quota>", HomeDirectoryQuota);
    QTest::newRow("<Student ID>") << "<Student ID>"
                                  << "S-778";
    plain("<Title>", LDAPtitle);
    plain("<Organization>", LDAPorganization);
    plain("<Department>", LDAPdepartment);
    plain("<Building>", LDAPbuilding);
    plain("<Company>", LDAPcompany);
    plain("<Phone Number>", LDAPphonenumber);
    plain("<Mobile Number>", LDAPmobilenumber);
    plain("<Fax Number>", LDAPfaxnumber);
    plain("<Pager Number>", LDAPpagernumber);
    // fillRow() sets no DORUREmail, so the stored address is expected. With a batch domain set,
    // the address is built from the short name instead, as batchValuesWin() shows.
    QTest::newRow("<Email Address>") << "<Email Address>"
                                     << "anna@home.example";
    plain("<Street>", LDAPstreet);
    plain("<City>", LDAPcity);
    plain("<State>", LDAPstate);
    plain("<Country>", LDAPcountry);
    plain("<Postal Code>", LDAPpostalcode);
    plain("<SMB Home>", LDAPSMBHome);
    plain("<SMB Home Drive>", LDAPSMBHomeDrive);
    plain("<SMB Profile Path>", LDAPSMBProfilePath);
    plain("<SMB Script Path>", LDAPSMBScriptPath);
    plain("<Weblog URI>", LDAPWeblog);
    plain("<IM Handle>", LDAPChat);
    plain("<Services Locator>", LDAPServicesLocator);
    plain("<Homepage>", LDAPURL);
    plain("<Computer Name>", ComputerName);
    plain("<Ethernet Address>", EthernetAddress);
    plain("<replacetag1>", rtag1);
    plain("<replacetag2>", rtag2);
    plain("<replacetag3>", rtag3);
    plain("<replacetag4>", rtag4);
    // A tag added to ExportFieldTags() needs a row in this table by hand: everyTag() checks that
    // its own tag is in the list, not that the list is covered.
    plain("<replacetag5>", rtag5);
}

void TestTextFields::everyTag()
{
    QFETCH(QString, tag);
    QFETCH(QString, value);
    // The comparison is case-sensitive, so a tag misspelled in the data table fails here and not
    // as a puzzling value mismatch.
    QVERIFY(ExportFieldTags().contains(tag));
    // With an empty expected value, a tag that was merely deleted would look the same as one that
    // was filled.
    QVERIFY(!value.isEmpty());
    // Arguments in order: column index, table row, repeat number, user ID, template. The brackets
    // reveal any blank added or lost around the value.
    QCOMPARE(CustomStor(3, 1, 0, 5001, "[" + tag + "]"), "[" + value + "]");
    // Found without regard to case; the value keeps its own.
    QCOMPARE(CustomStor(3, 1, 0, 5001, tag.toLower() + "|" + tag.toUpper()), value + "|" + value);
    // The column index changes nothing.
    QCOMPARE(CustomStor(-7, 1, 0, 5001, tag), value);
}

void TestTextFields::tagOrder()
{
    const QStringList& tags = ExportFieldTags();
    // The size and the spot checks at both ends and in between catch a tag that was added, dropped
    // or moved. The rows of everyTag_data() follow the same order.
    QCOMPARE(tags.size(), 64);
    QCOMPARE(tags.first(), "<First Name>");
    QCOMPARE(tags.at(9), "<Imported Password>");
    QCOMPARE(tags.at(43), "<Email Address>");
    QCOMPARE(tags.last(), "<replacetag5>");

    // Tags are filled one after another in this order, and a value inserted for one is data: neither a later tag
    // nor an earlier one in it is filled.
    UsersModule::firstname[1] = "<Last Name>";
    UsersModule::lastname[1] = "<First Name>";
    // If inserted text were scanned again, the result would be "<First Name>", because the
    // last-name tag comes later in the list. The next check covers the opposite direction.
    QCOMPARE(CustomStor(0, 1, 0, 0, "<First Name>"), "<Last Name>");
    QCOMPARE(CustomStor(0, 1, 0, 0, "<Last Name>"), "<First Name>");
}

void TestTextFields::evaluation_data()
{
    QTest::addColumn<QString>("columnTemplate");
    QTest::addColumn<QString>("importedPassword");
    QTest::addColumn<QString>("passwordType");
    QTest::addColumn<int>("userID");
    QTest::addColumn<QString>("result");

    // The marker vanishes from the text, which lets a template stand for a column that is present
    // but empty.
    QTest::newRow("empty marker") << "<empty>"
                                  << ""
                                  << "" << 1 << "";
    QTest::newRow("empty marker twice, any case") << "<empty><EMPTY>"
                                                  << ""
                                                  << "" << 1 << "";
    QTest::newRow("empty marker among text") << "a<Empty>b"
                                             << ""
                                             << "" << 1 << "ab";
    QTest::newRow("literal text") << "Pupils 2024, room 5"
                                  << ""
                                  << "" << 1 << "Pupils 2024, room 5";
    QTest::newRow("one tag twice") << "<First Name>/<first name>"
                                   << ""
                                   << "" << 1 << "Anna/Anna";
    // Per-row tags such as <tab> pass through untouched, since preplace() fills them afterwards.
    // Only the first name is replaced here.
    QTest::newRow("per-row tags left for the caller") << "<igroup><tab><First Name><colon>"
                                                      << ""
                                                      << "" << 1 << "<igroup><tab>Anna<colon>";
    QTest::newRow("unknown tag") << "<Nickname>"
                                 << ""
                                 << "" << 1 << "<Nickname>";
    // A stored password replaces the complete column: the "x", the first name before the tag and
    // the last name after it are all dropped.
    QTest::newRow("imported password ends the column") << "x <First Name> <Imported Password> <Last Name>"
                                                       << "Imp0rt"
                                                       << "" << 1 << "Imp0rt";
    // Neither the leading blank is trimmed nor the <tab> text interpreted, because either would
    // change the password.
    QTest::newRow("imported password kept as stored") << "<Imported Password>"
                                                      << " Imp 0rt<tab>"
                                                      << "" << 1 << " Imp 0rt<tab>";
    // Without a stored password nothing is cut off. Both password tags get the formulated text and
    // the surroundings stay.
    QTest::newRow("without imported password: formulated") << "x <First Name> <Imported Password>|<Kavrelund Password>"
                                                           << ""
                                                           << "" << 1 << "x Anna anna berg!staff|anna berg!staff";
    QTest::newRow("imported password wins the formulated tag") << "<Kavrelund Password>"
                                                               << "Imp0rt"
                                                               << "" << 1 << "Imp0rt";
    // This type writes nothing, while the two rows below come out as stored and an empty type
    // gives the default text seen in everyTag_data().
    QTest::newRow("password type crypt") << "[<Password Type>]"
                                         << ""
                                         << "crypt" << 1 << "[]";
    QTest::newRow("password type clear text") << "<Password Type>"
                                              << ""
                                              << "ClearText" << 1 << "ClearText";
    QTest::newRow("password type encrypted") << "<Password Type>"
                                             << ""
                                             << "encrypted" << 1 << "encrypted";
    // Zero stands for "no ID" and must not appear as "0". The next row shows that negative numbers
    // are still written.
    QTest::newRow("user ID 0 writes nothing") << "[<Kavrelund User ID>]"
                                              << ""
                                              << "" << 0 << "[]";
    QTest::newRow("negative user ID") << "<Kavrelund User ID>"
                                      << ""
                                      << "" << -12 << "-12";
    QTest::newRow("largest user ID") << "<Kavrelund User ID>"
                                     << ""
                                     << "" << 2147483647 << "2147483647";
}

void TestTextFields::evaluation()
{
    QFETCH(QString, columnTemplate);
    QFETCH(QString, importedPassword);
    QFETCH(QString, passwordType);
    QFETCH(int, userID);
    // Set here and not in the data function, because init() runs between the two and fillRow()
    // clears both cells.
    UsersModule::ipassword[1] = importedPassword;
    UsersModule::passwordtype[1] = passwordType;
    QTEST(CustomStor(0, 1, 0, userID, columnTemplate), "result");
}

void TestTextFields::repeatNumbering_data()
{
    QTest::addColumn<QString>("columnTemplate");
    QTest::addColumn<bool>("importedName");
    QTest::addColumn<int>("repeat");
    QTest::addColumn<QString>("result");

    // With the settings made in repeatNumbering(), the <r> placeholder in "Anna<r>" becomes the
    // repeat number with a leading zero: 2 gives 02.
    QTest::newRow("user name numbered") << "<Kavrelund Username>" << false << 2 << "Anna02";
    QTest::newRow("imported user name column, none imported") << "<Imported Username>" << false << 2 << "Anna02";
    // An imported name is copied as it is, so even its <r> stays in the text.
    QTest::newRow("imported user name column, imported") << "<Imported Username>" << true << 2 << "Anna<r>";
    // The number goes into each name of the list, not just the first.
    QTest::newRow("short names numbered") << "<Kavrelund Short Name>" << false << 3 << "anna03,a03";
    // The user name is numbered before the password is derived from it: "Anna<r>" becomes "Anna02"
    // and then "anna02".
    QTest::newRow("password from numbered user name") << "<Kavrelund Password>" << false << 2 << "anna02";
    QTest::newRow("e-mail from the numbered first short name")
        << "<Email Address>" << false << 2 << "anna02@school.example";
    QTest::newRow("groups never numbered") << "<Group(s)>" << false << 2 << "staff,class 5b";
    // Repeat 0 means the row is no repeat, so the placeholder remains in both columns.
    QTest::newRow("repeat 0 leaves names unnumbered")
        << "<Kavrelund Username>|<Kavrelund Short Name>" << false << 0 << "Anna<r>|anna<r>,a<r>";
}

void TestTextFields::repeatNumbering()
{
    QFETCH(QString, columnTemplate);
    QFETCH(bool, importedName);
    QFETCH(int, repeat);
    // These settings have to follow init(). They control how the number is written, so the
    // expected texts in the data table depend on them.
    urpt = 3;
    fd = 1;
    UsersModule::username[1] = "Anna<r>";
    // Holds the same text as username, placeholder included, so the result tells which of the two
    // was used by whether it was numbered.
    UsersModule::iusername[1] = importedName ? "Anna<r>" : "";
    UsersModule::ASIPShort[1] = "anna<r>,a<r>";
    DORUREmail = "school.example";
    pwformulation = "<u0>";
    QTEST(CustomStor(0, 1, repeat, 0, columnTemplate), "result");
}

void TestTextFields::batchValuesWin()
{
    // Competes with the row's own primary group ID of 20. The other settings below likewise
    // compete with values that fillRow() stored.
    GID = 77;
    CommentBatch = "batch comment";
    DORURKeywords = "k1,k2";
    DORURPicturePath = "/pics/p.png";
    XShell = "/bin/zsh";
    DORUREmail = "school.example";
    QCOMPARE(CustomStor(0, 1, 0, 0, "<Primary Group ID>|<Comment>|<Keywords separated by ,>"),
             "77|batch comment|k1,k2");
    QCOMPARE(CustomStor(0, 1, 0, 0, "<Picture Path>|<Shell Path>|<Email Address>"),
             "/pics/p.png|/bin/zsh|aberg@school.example");
    // The batch group ID goes for every row, the scratch row too.
    QCOMPARE(CustomStor(0, 0, 0, 0, "<Primary Group ID>"), "77");

    // Passwords based on short names take the whole short-name text.
    pwfun = true;
    // pwfun makes <u0> read the short names instead of the user name. The list is not cut at its
    // comma, hence "aberg,annab" before the exclamation mark.
    QCOMPARE(CustomStor(0, 1, 0, 0, "<Kavrelund Password>"), "aberg,annab!staff");
}

void TestTextFields::tagTextInValuesStaysText()
{
    // Values are data: the caller's per-row replacement fills the template's own tags, never tag text that a
    // value brought in.
    UsersModule::firstname[1] = "A<tab>B";
    UsersModule::lastname[1] = "x<colon>";
    // Guarded output is meant for preplace(): it keeps tag text from values apart from the tags
    // the template wrote itself.
    const QString column = CustomStor(0, 1, 0, 0, "<First Name><tab><Last Name><colon>", ValueTags::Guarded);
    // The template's own <tab> becomes a tab character and its own <colon> a backslash and colon,
    // while the same tags inside the two names stay as text.
    QCOMPARE(preplace(column, 1, 0, true), "A<tab>B\tx<colon>\\:");
    // Without guarding, the tag from the name and the tag from the template look alike in the
    // result, so a later replacement could not tell them apart.
    QCOMPARE(CustomStor(0, 1, 0, 0, "<First Name><tab>"), "A<tab>B<tab>");

    // The same for a password derived from a name that holds tag text.
    UsersModule::username[1] = "N<tab>";
    const QString password = CustomStor(0, 1, 0, 0, "<Kavrelund Password>", ValueTags::Guarded);
    // The name is put in lower case on its way into the password, and its tag text still survives
    // both steps.
    QCOMPARE(preplace(password, 1, 0, false), "n<tab>!staff");
    UsersModule::ipassword[1] = "P<colon>w";
    // An imported password skips the rest of the template, so this checks that the shortcut guards
    // its text as well.
    QCOMPARE(preplace(CustomStor(0, 1, 0, 0, "<Imported Password>", ValueTags::Guarded), 1, 0, true), "P<colon>w");
}

// Runs the tests under a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in a .cpp file.
QTEST_GUILESS_MAIN(TestTextFields)
#include "tst_textfields.moc"
