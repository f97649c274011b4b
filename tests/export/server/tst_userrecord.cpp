// One record of the users file: which value each attribute receives from the batch settings or the row, and that
// every value stays inside its own field whatever it holds.
#include "export/server/ExportUserRecord.h"

#include "ExportTestTable.h"
#include "TestData.h"
#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/UsersModule.h"
#include "ds/DsFormat.h"
#include "export/common/ExportFormat.h"

#include <QTest>

#include <functional>
#include <vector>

using namespace exporttest;

namespace {

// The attribute positions of the users header, from 1.
namespace at {
// The values count on from 1 without gaps up to 47, so a name added or removed in the middle
// shifts every attribute behind it. Field lists count from 0, which is why the tests read
// at(attribute - 1).
enum Attr {
    RecordName = 1,
    GeneratedUID,
    AuthMethod,
    Password,
    PasswordPolicyOptions,
    UniqueID,
    PrimaryGroupID,
    Comment,
    Expire,
    Change,
    RealName,
    NFSHomeDirectory,
    HomeDirectoryQuota,
    UserShell,
    PrintServiceUserData,
    HomeDirectory,
    MailAttribute,
    MCXSettings,
    Keywords,
    Picture,
    MCXFlags,
    SMBHome,
    SMBHomeDrive,
    SMBProfilePath,
    SMBScriptPath,
    FirstName,
    LastName,
    Street,
    City,
    State,
    PostalCode,
    Country,
    WeblogURI,
    EMailAddress,
    PhoneNumber,
    MobileNumber,
    FAXNumber,
    PagerNumber,
    IMHandle,
    ServicesLocator,
    URL,
    JobTitle,
    OrganizationName,
    Department,
    Building,
    Company,
    // The closing field, number 47, repeats the short names of the first one.
    WritersPasswd
};
} // namespace at

// The fields of a record as written (still escaped).
QStringList fieldsOf(const QString& record)
{
    // The views point into the byte array declared next, so they are valid only while that array
    // lives; each is turned into a string of its own before the function returns.
    std::vector<QByteArrayView> parts;
    const QByteArray bytes = record.toUtf8();
    ds::splitStandardFields(QByteArrayView(bytes), parts);
    QStringList fields;
    for (const QByteArrayView p : parts)
        fields.append(QString::fromUtf8(p));
    return fields;
}

// Each call starts a fresh counter, so two calls give the same first ID. Tests about ID sequences
// keep one counter of their own across records. A k of 0 stands for a single account; repeated
// accounts count from 1.
QString record(int row = 1, int k = 0)
{
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    return exportusers::buildUserRecord(row, k, counter);
}

using Setup = std::function<void()>;

// The empty string element after kAutoForwardValue is the slot for an address. Tests build their
// expected text by replacing that element, which works because it occurs once as long as the state
// is not empty.
QString mailText(const QString& state)
{
    // The text the set-up window builds: elements joined by backslash, line feed and tab.
    const QStringList elements{"<?xml version=\"1.0\" encoding=\"UTF-8\"?>",
                               "<dict>",
                               "<key>kAutoForwardValue</key>",
                               "<string></string>",
                               "<key>kMailAccountState</key>",
                               "<string>" + state + "</string>",
                               "</dict>"};
    // The last element is closed with backslash and line feed but no tab, unlike the joints
    // between the elements.
    return elements.join(QStringLiteral("\\\n\t")) + QStringLiteral("\\\n");
}

} // namespace

// Makes the function type usable as a table column, so each row can carry the code that prepares
// its case. It stands outside the unnamed namespace because the macro needs global scope.
Q_DECLARE_METATYPE(Setup)

class TestUserRecord : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void emptyRecordIs46Colons();
    void valueRules_data();
    void valueRules();
    void repeatModeNumbersEachAccount();
    void userIdSequences_data();
    void userIdSequences();
    void userIdsOutOfRange_data();
    void userIdsOutOfRange();
    void importedValuesCannotAddFields_data();
    void importedValuesCannotAddFields();
    void fullRowMatchesGoldenRecords();
};

// Qt Test calls init before every test function and again before every data row. The batch
// settings and the row arrays are globals, so without this reset a value set by one row would leak
// into the next. The names and the password given here are what rows with an empty set-up expect
// to find.
void TestUserRecord::init()
{
    freshTable(2);
    setAccount(1, "Ann Smith", "ann");
    setAccount(2, "Bob Jones", "bob");
    UsersModule::firstname[1] = "Ann";
    UsersModule::lastname[1] = "Smith";
    UsersModule::ipassword[1] = "secret";
    Module1::oip = false;
}

void TestUserRecord::emptyRecordIs46Colons()
{
    // Every source empty; an imported password of a type the file does not take gives no password either.
    freshTable(1);
    // The table is made anew first, which drops the names and password from init, so that a
    // password of an unaccepted type is the one source with a value.
    UsersModule::ipassword[1] = "x";
    UsersModule::passwordtype[1] = "encrypted";
    // 47 empty fields need 46 separators. The IDs are empty as well, since an ID of 0 is not
    // written as a number.
    QCOMPARE(record(), QString(46, u':'));
}

void TestUserRecord::valueRules_data()
{
    using namespace Module1;
    using namespace UsersModule;
    // The set-up runs after init and before the record is built. The attribute is a position from
    // the list above, and the expected text is the field as written, escapes included.
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<int>("attribute");
    QTest::addColumn<QString>("expected");

    QTest::newRow("auth method always empty") << Setup([] {}) << int(at::AuthMethod) << "";
    QTest::newRow("imported clear text password") << Setup([] {}) << int(at::Password) << "secret";
    // The type decides whether an imported password is passed on: CRYPT lets it through unchanged,
    // while encrypted in the next row leaves the field empty.
    QTest::newRow("imported crypt password")
        << Setup([] { passwordtype[1] = "CRYPT"; }) << int(at::Password) << "secret";
    QTest::newRow("imported encrypted password left out")
        << Setup([] { passwordtype[1] = "encrypted"; }) << int(at::Password) << "";
    // A colon ends a field and a backslash starts an escape, so both get a backslash in front:
    // a:b\c is written as a\:b\\c.
    QTest::newRow("imported password with colon")
        << Setup([] { ipassword[1] = "a:b\\c"; }) << int(at::Password) << "a\\:b\\\\c";
    // A batch group ID other than 0 wins over the row's, so 20 beats 31. At 0 the row's ID is
    // used, and if that is 0 too the field stays empty.
    QTest::newRow("gid from batch") << Setup([] {
        GID = 20;
        iPrimaryGID[1] = 31;
    }) << int(at::PrimaryGroupID) << "20";
    QTest::newRow("gid from row") << Setup([] { iPrimaryGID[1] = 31; }) << int(at::PrimaryGroupID) << "31";
    QTest::newRow("gid 0 left empty") << Setup([] {}) << int(at::PrimaryGroupID) << "";
    // A comma separates the values of an attribute. A comment is a single value, so its comma is
    // escaped; compare the keywords further down, where commas stay separators.
    QTest::newRow("batch comment comma") << Setup([] { CommentBatch = "Class 5, Room 2"; }) << int(at::Comment)
                                         << "Class 5\\, Room 2";
    // A comma that is already escaped is left alone and only the bare one gets a backslash: a\,b,c
    // becomes a\,b\,c. Escaping twice would put a literal backslash into the comment.
    QTest::newRow("comment escaped once")
        << Setup([] { ASIPComment[1] = "a\\,b,c"; }) << int(at::Comment) << "a\\,b\\,c";
    QTest::newRow("comment colon") << Setup([] { ASIPComment[1] = "Room: 12"; }) << int(at::Comment) << "Room\\: 12";
    QTest::newRow("batch comment wins") << Setup([] {
        CommentBatch = "batch";
        ASIPComment[1] = "row";
    }) << int(at::Comment) << "batch";
    // Tags in a batch text are filled in per account: the igroup tag takes ASIPGroupI of the row,
    // which turns the text into Class 5A.
    QTest::newRow("batch comment group tag") << Setup([] {
        CommentBatch = "Class <igroup>";
        ASIPGroupI[1] = "5A";
    }) << int(at::Comment) << "Class 5A";
    // The tag for a colon yields an escaped colon, so it cannot end the field. The line feed below
    // likewise gets a backslash, while a tab goes in bare.
    QTest::newRow("colon tag") << Setup([] { CommentBatch = "a<colon>b"; }) << int(at::Comment) << "a\\:b";
    QTest::newRow("line feed tag") << Setup([] { CommentBatch = "a<linefeed>b"; }) << int(at::Comment) << "a\\\nb";
    QTest::newRow("tab tag") << Setup([] { CommentBatch = "a<tab>b"; }) << int(at::Comment) << "a\tb";
    QTest::newRow("real name comma") << Setup([] { username[1] = "Smith, Ann"; }) << int(at::RealName)
                                     << "Smith\\, Ann";
    // With DORURHomeShortname set, the part of the short names before the first comma is added to
    // the base path.
    QTest::newRow("nfs home first short name") << Setup([] {
        XSharepoint = "/Users/";
        ASIPShort[1] = "ann,asmith";
        DORURHomeShortname = true;
    }) << int(at::NFSHomeDirectory) << "/Users/ann";
    // The first short name goes in as it stands, escaped, or filled when it holds a tag.
    QTest::newRow("nfs home short name with a colon") << Setup([] {
        XSharepoint = "/Users/";
        ASIPShort[1] = "a:nn";
        DORURHomeShortname = true;
    }) << int(at::NFSHomeDirectory) << "/Users/a\\:nn";
    // The list is cut at its comma before the tag is filled, so asmith plays no part and the
    // inserted colon is escaped like a typed one.
    QTest::newRow("nfs home short name with a tag") << Setup([] {
        XSharepoint = "/Users/";
        ASIPShort[1] = "ann<colon>x,asmith";
        DORURHomeShortname = true;
    }) << int(at::NFSHomeDirectory) << "/Users/ann\\:x";
    // Without the short name option a single account gets the base path alone; repeated accounts
    // behave differently, as the repeat test shows.
    QTest::newRow("nfs home without name")
        << Setup([] { XSharepoint = "/Users/"; }) << int(at::NFSHomeDirectory) << "/Users/";
    QTest::newRow("nfs home from row") << Setup([] { iNFSPath[1] = "/Network/"; }) << int(at::NFSHomeDirectory)
                                       << "/Network/";
    // The batch quota takes precedence over the one from the row.
    QTest::newRow("quota batch") << Setup([] {
        DORURDiskQuota = "104857600";
        HomeDirectoryQuota[1] = "5";
    }) << int(at::HomeDirectoryQuota)
                                 << "104857600";
    QTest::newRow("shell row") << Setup([] { iShellPath[1] = "/bin/bash"; }) << int(at::UserShell) << "/bin/bash";
    QTest::newRow("server url from row") << Setup([] { iServerURL[1] = "afp://srv/Users"; }) << int(at::HomeDirectory)
                                         << "afp\\://srv/Users";
    QTest::newRow("server url with a tag")
        << Setup([] { iServerURL[1] = "a<colon>b"; }) << int(at::HomeDirectory) << "a\\:b";
    // The address and the path are wrapped into a home_dir element. The afp prefix is added here,
    // with its colon escaped, and the first short name follows the path.
    QTest::newRow("afp home") << Setup([] {
        AFPURL = "srv.school";
        DORURPath = "Users/";
        DORURHomeShortname = true;
    }) << int(at::HomeDirectory)
                              << "<home_dir><url>afp\\://srv.school</url><path>Users/ann</path></home_dir>";
    // The order of precedence is reversed for this path: the row's ipath replaces the batch path,
    // although the batch usually wins.
    QTest::newRow("afp home row path wins") << Setup([] {
        AFPURL = "srv";
        DORURPath = "Users/";
        ipath[1] = "Pupils/";
    }) << int(at::HomeDirectory) << "<home_dir><url>afp\\://srv</url><path>Pupils/</path></home_dir>";
    // Angle brackets in the path become entities, so a path that contains a closing tag remains
    // text inside its element.
    QTest::newRow("afp home path cannot close the element") << Setup([] {
        AFPURL = "srv";
        ipath[1] = "</path><x>";
    }) << int(at::HomeDirectory) << "<home_dir><url>afp\\://srv</url><path>&lt;/path&gt;&lt;x&gt;</path></home_dir>";
    // With the state Off the row's own attribute is written in place of the batch text.
    QTest::newRow("mail none row value") << Setup([] {
        ASIPMADm = mailText("Off");
        MailAttribute[1] = "own";
    }) << int(at::MailAttribute) << "own";
    QTest::newRow("mail none row value with a tag") << Setup([] {
        ASIPMADm = mailText("Off");
        MailAttribute[1] = "x<colon>y";
    }) << int(at::MailAttribute) << "x\\:y";
    // With mail switched on, the batch text is kept and the row's forward address fills its empty
    // string element.
    QTest::newRow("mail forward address") << Setup([] {
        ASIPMADm = mailText("Forward");
        forwardaddress[1] = "ann@home.org";
    }) << int(at::MailAttribute) << mailText("Forward").replace("<string></string>", "<string>ann@home.org</string>");
    // DORURUseEmailasForward puts the e-mail address ahead of the forward address. The next row
    // shows that an empty e-mail address falls back to the forward address.
    QTest::newRow("mail email as forward") << Setup([] {
        ASIPMADm = mailText("Enabled");
        DORURUseEmailasForward = true;
        LDAPemailaddress[1] = "ann@school.org";
        forwardaddress[1] = "ann@home.org";
    }) << int(at::MailAttribute) << mailText("Enabled").replace("<string></string>", "<string>ann@school.org</string>");
    QTest::newRow("mail empty email falls back") << Setup([] {
        ASIPMADm = mailText("Enabled");
        DORURUseEmailasForward = true;
        forwardaddress[1] = "ann@home.org";
    }) << int(at::MailAttribute) << mailText("Enabled").replace("<string></string>", "<string>ann@home.org</string>");
    // Without any address the slot stays empty and the batch text goes in as it is, already
    // carrying its own escapes.
    QTest::newRow("mail without address unchanged")
        << Setup([] { ASIPMADm = mailText("Enabled"); }) << int(at::MailAttribute) << mailText("Enabled");
    // The address is data inside XML, so its brackets become entities and it can neither close the
    // string element nor add a key.
    QTest::newRow("mail address cannot add keys")
        << Setup([] {
               ASIPMADm = mailText("Forward");
               forwardaddress[1] = "</string><key>x</key>";
           })
        << int(at::MailAttribute)
        << mailText("Forward").replace("<string></string>", "<string>&lt;/string&gt;&lt;key&gt;x&lt;/key&gt;</string>");
    // Commas stay bare here because keywords are a list: this text holds two values. A colon
    // inside a value is still escaped, as the row after next shows.
    QTest::newRow("keywords several values")
        << Setup([] { DORURKeywords = "pupil,2011"; }) << int(at::Keywords) << "pupil,2011";
    QTest::newRow("keywords row") << Setup([] { iKeyword[1] = "staff"; }) << int(at::Keywords) << "staff";
    QTest::newRow("keywords one value with a colon")
        << Setup([] { iKeyword[1] = "room:12"; }) << int(at::Keywords) << "room\\:12";
    // Empty values count: a,,b, is a list of four whose second and last are empty, and none may be
    // dropped.
    QTest::newRow("keywords empty values kept") << Setup([] { iKeyword[1] = "a,,b,"; }) << int(at::Keywords) << "a,,b,";
    // The escaped comma belongs to its value, so this is again a list of four: empty, a\,b, empty,
    // empty.
    QTest::newRow("keywords empty values kept, escaped")
        << Setup([] { iKeyword[1] = ",a\\,b,,"; }) << int(at::Keywords) << ",a\\,b,,";
    QTest::newRow("picture batch") << Setup([] { DORURPicturePath = "/p.png"; }) << int(at::Picture) << "/p.png";
    // In the C++ literal each backslash is already doubled. The path itself is \\srv\home, and
    // each of its backslashes is doubled once more in the record.
    QTest::newRow("smb home batch") << Setup([] { WinPath = "\\\\srv\\home"; }) << int(at::SMBHome)
                                    << "\\\\\\\\srv\\\\home";
    // Backslashes from the row count as data and are doubled, unlike the comment above, where a
    // backslash before a comma is taken as an escape.
    QTest::newRow("smb home row keeps its backslashes")
        << Setup([] { LDAPSMBHome[1] = "\\\\srv\\ann"; }) << int(at::SMBHome) << "\\\\\\\\srv\\\\ann";
    // A batch drive letter gets its colon added, and the colon is then escaped. With no letter the
    // field stays empty instead of holding a lone colon, and a row value that brings its own colon
    // does not get a second one.
    QTest::newRow("drive letter") << Setup([] { WinHD = "H"; }) << int(at::SMBHomeDrive) << "H\\:";
    QTest::newRow("drive empty") << Setup([] {}) << int(at::SMBHomeDrive) << "";
    QTest::newRow("drive row") << Setup([] { LDAPSMBHomeDrive[1] = "K:"; }) << int(at::SMBHomeDrive) << "K\\:";
    // The sname tag becomes the account's short name, and the colon and backslashes of the path
    // are escaped.
    QTest::newRow("profile path") << Setup([] { WinProfilePath = "C:\\Users\\<sname>"; }) << int(at::SMBProfilePath)
                                  << "C\\:\\\\Users\\\\ann";
    QTest::newRow("login script") << Setup([] { WinLoginScript = "C:\\s.bat"; }) << int(at::SMBScriptPath)
                                  << "C\\:\\\\s.bat";
    QTest::newRow("first name upper") << Setup([] { casechange = "uppercase"; }) << int(at::FirstName) << "ANN";
    // The mixed spelling LowerCase works too, so the setting is compared without regard to case.
    QTest::newRow("last name lower") << Setup([] { casechange = "LowerCase"; }) << int(at::LastName) << "smith";
    // A letter after a hyphen starts a new word, hence Anne-Marie and not Anne-marie.
    QTest::newRow("title case") << Setup([] {
        firstname[1] = "anne-marie";
        casechange = "titlecase";
    }) << int(at::FirstName) << "Anne-Marie";
    QTest::newRow("case none") << Setup([] { casechange = "none"; }) << int(at::FirstName) << "Ann";
    QTest::newRow("case empty") << Setup([] {}) << int(at::LastName) << "Smith";
    QTest::newRow("street comma") << Setup([] { LDAPstreet[1] = "1 High St, Flat 2"; }) << int(at::Street)
                                  << "1 High St\\, Flat 2";
    QTest::newRow("company comma") << Setup([] { LDAPcompany[1] = "A, B"; }) << int(at::Company) << "A\\, B";
    QTest::newRow("weblog plain colons") << Setup([] { DORURWeblog = "http://blog/<sname>"; }) << int(at::WeblogURI)
                                         << "http\\://blog/ann";
    QTest::newRow("weblog comma") << Setup([] { LDAPWeblog[1] = "http://blog/a,b"; }) << int(at::WeblogURI)
                                  << "http\\://blog/a\\,b";
    // Colons that arrive escaped are not escaped again, so this address comes out the same as one
    // typed with plain colons.
    QTest::newRow("weblog escaped colons")
        << Setup([] { LDAPWeblog[1] = "http\\://blog"; }) << int(at::WeblogURI) << "http\\://blog";
    // The comma separates two addresses and stays bare, whereas in the weblog address above it is
    // part of one value.
    QTest::newRow("batch email two values")
        << Setup([] { DORUREmail = "a@x.org,b@x.org"; }) << int(at::EMailAddress) << "a@x.org,b@x.org";
    // One batch chat name is enough to ignore the row's chat value. Each entry is service, escaped
    // colon and name; the comma between entries stays bare because each is a value of its own.
    QTest::newRow("chat aim and icq") << Setup([] {
        DORURChatAIM = "ann1";
        DORURChatICQ = "123";
        LDAPChat[1] = "ignored";
    }) << int(at::IMHandle) << "AIM\\:ann1,ICQ\\:123";
    // The services come in a fixed order, which is not the order in which set-up code happens to
    // assign them.
    QTest::newRow("chat all five") << Setup([] {
        DORURChatAIM = "a";
        DORURChatJabber = "j";
        DORURChatMSN = "m";
        DORURChatICQ = "i";
        DORURChatYahoo = "y";
    }) << int(at::IMHandle) << "AIM\\:a,JABBER\\:j,MSN\\:m,ICQ\\:i,Yahoo\\:y";
    QTest::newRow("chat from row") << Setup([] { LDAPChat[1] = "AIM:ann"; }) << int(at::IMHandle) << "AIM\\:ann";
    QTest::newRow("phone with colon") << Setup([] { LDAPphonenumber[1] = "ext:12"; }) << int(at::PhoneNumber)
                                      << "ext\\:12";
    QTest::newRow("two short names") << Setup([] { ASIPShort[1] = "ann,asmith"; }) << int(at::RecordName)
                                     << "ann,asmith";
    // An empty first short name keeps its place; dropping it would turn the second name into the
    // first.
    QTest::newRow("an empty first short name is kept")
        << Setup([] { ASIPShort[1] = ",ann"; }) << int(at::RecordName) << ",ann";
    QTest::newRow("closing short names") << Setup([] { ASIPShort[1] = "ann,asmith"; }) << int(at::WritersPasswd)
                                         << "ann,asmith";
    // Text brought in by a tag is escaped as data: the comma in A:B,C does not start a second
    // value and the colon does not end the field.
    QTest::newRow("org tag value is data") << Setup([] {
        CommentBatch = "<org>";
        LDAPorganization[1] = "A:B,C";
    }) << int(at::Comment) << "A\\:B\\,C";
}

void TestUserRecord::valueRules()
{
    QFETCH(Setup, setup);
    QFETCH(int, attribute);
    QFETCH(QString, expected);
    setup();
    const QString r = record();
    const QStringList fields = fieldsOf(r);
    // The count is checked first: with a field too many or too few, the position below would point
    // at the wrong attribute or past the end.
    QCOMPARE(fields.size(), exportcommon::UsersFieldCount);
    QCOMPARE(fields.at(attribute - 1), expected);
}

void TestUserRecord::repeatModeNumbersEachAccount()
{
    // From here on each row stands for three accounts, numbered by k from 1 to 3.
    Module1::urpt = 3;
    Module1::fd = 1;
    Module1::XSharepoint = "/Users/";
    Module1::DORURHomeShortname = false;
    // The r tag marks where the account number goes. It stands only in the first short name, so
    // "second" must come out the same for each account.
    setAccount(1, "Ann<r>", "ann<r>,second");
    // The imported password is cleared so that a generated one takes its place.
    UsersModule::ipassword[1].clear();
    for (int k = 1; k <= 3; ++k) {
        // The number is padded to two digits: k = 1 gives 01, so the names become ann01 and Ann01.
        const QString n = QStringLiteral("%1").arg(k, 2, 10, QChar(u'0'));
        const QStringList fields = fieldsOf(record(1, k));
        QCOMPARE(fields.at(at::RecordName - 1), "ann" + n + ",second");
        QCOMPARE(fields.at(at::RealName - 1), "Ann" + n);
        // With the short name option off, repeated accounts add the numbered long name to the
        // path, so that each gets a folder of its own.
        QCOMPARE(fields.at(at::NFSHomeDirectory - 1), "/Users/Ann" + n);
        QCOMPARE(fields.at(at::WritersPasswd - 1), "ann" + n + ",second");
        // The password is made from the name after its number has been filled in, which is what
        // makes it differ between accounts.
        QCOMPARE(fields.at(at::Password - 1), Module1::makepassword("Ann" + n, 1));
    }
    // Passwords differ from account to account.
    QVERIFY(fieldsOf(record(1, 1)).at(at::Password - 1) != fieldsOf(record(1, 2)).at(at::Password - 1));
}

void TestUserRecord::userIdSequences_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("repeats");
    QTest::addColumn<QStringList>("ids");
    // A start other than 0 counts up from there and ignores imported IDs: the first row has 501
    // but is given 1025.
    QTest::newRow("counted single") << 1025.0 << 0 << QStringList{"1025", "1026"};
    // Counting runs on across rows: two rows with two accounts each take 1025 to 1028 without a
    // gap.
    QTest::newRow("counted repeat") << 1025.0 << 2 << QStringList{"1025", "1026", "1027", "1028"};
    // A start of 0 means that the row's own ID is used. The second row has none, so its field is
    // empty; in repeat mode each account of a row gets that same ID.
    QTest::newRow("imported") << 0.0 << 0 << QStringList{"501", ""};
    QTest::newRow("imported repeat") << 0.0 << 2 << QStringList{"501", "501", "", ""};
    QTest::newRow("fraction dropped") << 1025.7 << 0 << QStringList{"1025", "1026"};
}

void TestUserRecord::userIdSequences()
{
    QFETCH(double, start);
    QFETCH(int, repeats);
    QFETCH(QStringList, ids);
    Module1::UIDStart = start;
    Module1::urpt = repeats;
    UsersModule::uid[1] = 501;
    // One counter serves all records of the run, and it is started after UIDStart has been set. A
    // new counter per record would give out the first ID again and again.
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    QStringList written;
    for (int row = 1; row <= 2; ++row) {
        // Without repeats the loop runs once with k = 0; with two repeats it runs for k = 1 and k
        // = 2, the convention buildUserRecord expects.
        for (int k = repeats ? 1 : 0; k <= repeats; ++k)
            written.append(fieldsOf(exportusers::buildUserRecord(row, k, counter)).at(at::UniqueID - 1));
    }
    QCOMPARE(written, ids);
}

void TestUserRecord::userIdsOutOfRange_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<int>("rows");
    QTest::addColumn<bool>("inRange");
    QTest::newRow("imported ids") << 0.0 << 2 << true;
    // What counts is the last ID given out, not the start: 2147483646 with two users ends at
    // 2147483647, which still fits. One higher and the second user would need 2147483648.
    QTest::newRow("last id at the edge") << 2147483646.0 << 2 << true;
    QTest::newRow("counting past the edge") << 2147483647.0 << 2 << false;
    QTest::newRow("start above the signed range") << 3000000000.0 << 1 << false;
}

void TestUserRecord::userIdsOutOfRange()
{
    QFETCH(double, start);
    QFETCH(int, rows);
    QFETCH(bool, inRange);
    Module1::UIDStart = start;
    Module1::numofusers = rows;
    QString why;
    QCOMPARE(exportusers::userIdsInRange(&why), inRange);
    // The reason is filled exactly when the check fails, so an empty text and a positive result
    // must go together.
    QCOMPARE(why.isEmpty(), inRange);
}

void TestUserRecord::importedValuesCannotAddFields_data()
{
    QTest::addColumn<Setup>("setup");
    // Password is field 4. Unescaped, this text would put x there, leave field 5 empty and place 0
    // in fields 6 and 7, the user ID and the primary group ID.
    QTest::newRow("password sets ids") << Setup([] { UsersModule::ipassword[1] = "x::0:0:::"; });
    QTest::newRow("guid") << Setup([] { UsersModule::GUID[1] = "a:b:c"; });
    QTest::newRow("short name tail") << Setup([] { UsersModule::ASIPShort[1] = "bob,x:0:0"; });
    QTest::newRow("comment colons") << Setup([] { UsersModule::ASIPComment[1] = "Room: 5:6"; });
    // A backslash at the end of a value would escape the separator behind it and merge two fields,
    // so it has to be doubled.
    QTest::newRow("backslash in phone") << Setup([] { UsersModule::LDAPphonenumber[1] = "12\\"; });
    // A bare line feed would end the record in the middle and make the rest look like the next
    // one.
    QTest::newRow("line feed in name") << Setup([] { UsersModule::lastname[1] = "a\nb"; });
    QTest::newRow("chat handle") << Setup([] { Module1::DORURChatAIM = "a:b,c"; });
    QTest::newRow("drive letter") << Setup([] { Module1::WinHD = "H:\\"; });
    QTest::newRow("url") << Setup([] { UsersModule::LDAPURL[1] = "http://x:80/"; });
    QTest::newRow("org inserted by tag") << Setup([] {
        Module1::DORURKeywords = "<org>";
        UsersModule::LDAPorganization[1] = "x:y";
    });
}

void TestUserRecord::importedValuesCannotAddFields()
{
    QFETCH(Setup, setup);
    // Known IDs are set so that the decoded fields can be checked against them; a shifted field
    // would show another value there.
    Module1::UIDStart = 1025;
    Module1::GID = 20;
    setup();
    const QString r = record();
    QCOMPARE(exportcommon::fieldCount(r), exportcommon::UsersFieldCount);
    // The directory tool reads the record with the IDs the export gave it.
    const QByteArray file = (exportcommon::usersHeader() + u'\n' + r + u'\n').toUtf8();
    ds::Header header;
    QString error;
    const qsizetype lineEnd = file.indexOf('\n');
    // The header is parsed for its delimiters as well, since the escape check below asks them
    // which bytes may follow a backslash.
    QVERIFY(ds::parseHeader(QString::fromUtf8(file.left(lineEnd)), &header, &error));
    const QStringList fields = fieldsOf(r);
    // The decoded field must be a list of exactly one value, so an additional value fails just
    // like a wrong ID.
    QCOMPARE(ds::decodeField(fields.at(at::UniqueID - 1).toUtf8()), QStringList{"1025"});
    QCOMPARE(ds::decodeField(fields.at(at::PrimaryGroupID - 1).toUtf8()), QStringList{"20"});
    for (const QString& f : fields) {
        const QByteArray bytes = f.toUtf8();
        for (qsizetype i = 0; i < bytes.size(); ++i) {
            // Each backslash needs a partner inside the same field. A lone one at the end would
            // reach over the separator into the next field.
            if (bytes[i] == '\\') {
                QVERIFY2(i + 1 < bytes.size() && ds::canFollowEscape(bytes[i + 1], header.delimiters),
                         qPrintable("broken escape in " + f));
                // Steps over the escaped byte. In a doubled backslash the second one would
                // otherwise be taken for the start of another escape.
                ++i;
            }
        }
    }
}

void TestUserRecord::fullRowMatchesGoldenRecords()
{
    using namespace UsersModule;
    // One row with nearly all sources filled and with accents, commas, colons and backslashes
    // among the values, so that the whole record is compared at once, including attributes the
    // value rules above leave out.
    freshTable(1);
    setAccount(1, "Zoë O'Brien, Jr", "zobrien,zoe", {"Class 5A"});
    firstname[1] = "Zoë";
    lastname[1] = "O'Brien";
    GUID[1] = "5A3C1F2E-0000-4000-8000-000000000001";
    ipassword[1] = "pa:ss\\w,rd";
    PasswordPolicyOptions[1] = "<dict/>";
    uid[1] = 2001;
    iPrimaryGID[1] = 20;
    ASIPComment[1] = "Room: 12, east";
    LDAPExpire[1] = "2030-01-01";
    iNFSPath[1] = "/Network/Servers/srv/Users/";
    HomeDirectoryQuota[1] = "1048576";
    iShellPath[1] = "/bin/zsh";
    iServerURL[1] = "afp://srv.school/Users";
    iKeyword[1] = "pupil,2011";
    iPicturePath[1] = "/Library/User Pictures/dog.tif";
    LDAPSMBHome[1] = "\\\\srv\\zobrien";
    LDAPSMBHomeDrive[1] = "H:";
    LDAPstreet[1] = "1 High Street, Flat 2";
    LDAPcity[1] = "Kavrelund";
    LDAPpostalcode[1] = "KV1 2AB";
    LDAPWeblog[1] = "http://blogs.school/zobrien";
    LDAPemailaddress[1] = "zoe@school.org";
    LDAPphonenumber[1] = "+44 1234 567890";
    LDAPChat[1] = "AIM:zoe5a";
    LDAPURL[1] = "http://school.org/~zobrien";
    LDAPtitle[1] = "Pupil";
    LDAPorganization[1] = "Kavrelund School";
    LDAPdepartment[1] = "Year 5, Class A";
    Module1::casechange = "none";
    Module1::CommentBatch.clear();

    // Built before the repeat settings below change the shared globals, so this record is a single
    // account with the imported ID 2001.
    QString single = record(1, 0) + u'\n';
    Module1::urpt = 2;
    Module1::fd = 0;
    // The names now carry the r tag, and the start of 3000 replaces the imported ID: the two
    // accounts get 3000 and 3001.
    username[1] = "Zoë O'Brien <r>";
    ASIPShort[1] = "zobrien<r>";
    Module1::UIDStart = 3000;
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    QString repeat;
    for (int k = 1; k <= 2; ++k)
        repeat += exportusers::buildUserRecord(1, k, counter) + u'\n';

    const QString dir = QStringLiteral(KAV_TEST_DATA_DIR "/export/server/export/");
    // With this variable set, the run first rewrites the expected files from the current output,
    // so the comparison below then matches. Changes have to be judged by looking at the rewritten
    // files.
    if (qEnvironmentVariableIsSet("KAV_WRITE_GOLDEN")) {
        // Both files live only inside this block. Leaving it closes them and flushes their
        // contents before they are read again below.
        QFile a(dir + "record-full-single.txt"), b(dir + "record-full-repeat.txt");
        QVERIFY(a.open(QIODevice::WriteOnly) && b.open(QIODevice::WriteOnly));
        a.write(single.toUtf8());
        b.write(repeat.toUtf8());
    }
    QCOMPARE(QString::fromUtf8(readFile(dir + "record-full-single.txt")), single);
    QCOMPARE(QString::fromUtf8(readFile(dir + "record-full-repeat.txt")), repeat);
}

QTEST_GUILESS_MAIN(TestUserRecord)
#include "tst_userrecord.moc"
