// A users file read back by the import and exported again gives the directory the same values: a table whose
// values hold a backslash, a comma, a colon and a line break (each at a value's start, inside it, twice and at its
// end) is written by the users export, read through the delimited reader, the header match, the table build and
// the formulation, and written again; the directory's reader sees both files alike, attribute by attribute.
#include "ExportTestTable.h"
#include "TestData.h"
#include "accounts/Module1.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameAssembly.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"
#include "export/server/ExportThread.h"
#include "import/HandOver.h"
#include "import/HeaderMatch.h"
#include "import/SourceFile.h"
#include "table/DirectoryFields.h"
#include "table/TableBuild.h"

#include <QTemporaryDir>
#include <QTest>

using namespace exporttest;

namespace {

// A value holding c at its start, inside it, twice in a row and at its end.
QString hostile(const QString& c, const QString& word)
{
    return c + word + c + QStringLiteral("mid") + c + c + QStringLiteral("end") + c;
}

// Every table value of row r that the users export writes, holding c.
void fillRow(int r, const QString& c)
{
    using namespace UsersModule;
    const auto v = [&c](const char* word) { return hostile(c, QString::fromLatin1(word)); };
    // The first short name is the account's name and keeps the characters short names may hold. The aliases hold
    // backslashes only: a record name holding a comma, a colon or a line break is refused by the export.
    const auto alias = [r](const char* word) {
        return hostile(QStringLiteral("\\"), QString::fromLatin1(word) + QString::number(r));
    };
    ASIPShort[r] = QStringLiteral("user%1,").arg(r) + usertable::listText({alias("alias"), QString(), alias("other")});
    username[r] = v("Real");
    GUID[r] = v("guid");
    ipassword[r] = v("pw");
    passwordtype[r] = QStringLiteral("ClearText");
    PasswordPolicyOptions[r] = v("policy");
    uid[r] = 1000 + r;
    iPrimaryGID[r] = 20;
    ASIPComment[r] = v("comment");
    LDAPExpire[r] = v("expire");
    LDAPChange[r] = v("change");
    iNFSPath[r] = v("/nfs");
    HomeDirectoryQuota[r] = v("quota");
    iShellPath[r] = v("/bin/sh");
    PrintServiceUserData[r] = v("print");
    iServerURL[r] = QStringLiteral("afp://server/") + v("home");
    MailAttribute[r] = v("mail");
    MCXSettings[r] = v("mcx");
    iKeyword[r] = usertable::listText({v("k1"), QString(), v("k2"), QString()});
    iPicturePath[r] = v("picture");
    MCXFlags[r] = v("flags");
    LDAPSMBHome[r] = v("smb");
    LDAPSMBHomeDrive[r] = v("H");
    LDAPSMBProfilePath[r] = v("profile");
    LDAPSMBScriptPath[r] = v("script");
    firstname[r] = v("First");
    lastname[r] = v("Last");
    for (QStringList* a : {&LDAPstreet, &LDAPcity, &LDAPstate, &LDAPpostalcode, &LDAPcountry, &LDAPphonenumber,
                           &LDAPmobilenumber, &LDAPfaxnumber, &LDAPpagernumber, &LDAPServicesLocator, &LDAPURL,
                           &LDAPtitle, &LDAPorganization, &LDAPdepartment, &LDAPbuilding, &LDAPcompany})
        (*a)[r] = v("contact");
    LDAPWeblog[r] = QStringLiteral("http://") + v("blog");
    LDAPemailaddress[r] = usertable::listText({v("a@b"), v("c@d")});
    LDAPChat[r] = usertable::listText({QStringLiteral("AIM:") + v("chat"), QStringLiteral("JABBER:") + v("j")});
}

ds::ParsedFile parsed(const QByteArray& file)
{
    ds::ParsedFile f;
    ds::FileError error;
    if (!ds::parseDirectoryFile(file, &f, &error))
        qWarning("%s", qPrintable(error.text()));
    return f;
}

} // namespace

class TestUsersRoundTrip : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void readBackAndExportedAgain();
};

void TestUsersRoundTrip::init()
{
    // Rows 1 to 4: one character each. Row 5: what an export takes one backslash away from (a comment's "\,", a
    // URL's and a chat handle's "\:") and backslashes right before a list's commas.
    const QStringList characters{QStringLiteral("\\"), QStringLiteral(","), QStringLiteral(":"),
                                 QStringLiteral("\\\n")};
    freshTable(5);
    for (int r = 1; r <= 4; ++r)
        fillRow(r, characters.at(r - 1));
    fillRow(5, QStringLiteral("\\,"));
    UsersModule::ASIPComment[5] = QStringLiteral("a\\\\,b\\,c");
    UsersModule::LDAPWeblog[5] = QStringLiteral("http\\\\://x");
    UsersModule::LDAPChat[5] = QStringLiteral("AIM\\\\:a\\,b");
    UsersModule::iKeyword[5] = QStringLiteral("k\\\\,\\\\\\,v\\");
    Module1::UIDStart = 0;
    Module1::GID = 0;
    Module1::DORURExportGroups = false;
    Module1::alert = {};
}

void TestUsersRoundTrip::readBackAndExportedAgain()
{
    QTemporaryDir dir;
    const QString first = dir.filePath("users.txt");
    const QString second = dir.filePath("again.txt");
    Module1::fim = kit::FolderItem(first);
    QCOMPARE(Module1::RunUsersExport(), Module1::UsersExportEnd::Finished);
    const ds::ParsedFile before = parsed(readFile(first));
    QCOMPARE(before.records.size(), 5);
    // The first file holds the table's values (the stored line break a plain one).
    QCOMPARE(before.values(0, "dsAttrTypeStandard:RealName"), QStringList{"\\Real\\mid\\\\end\\"});
    QCOMPARE(before.values(3, "dsAttrTypeStandard:RealName"), QStringList{"\nReal\nmid\n\nend\n"});
    QCOMPARE(before.values(1, "dsAttrTypeStandard:Keywords"), QStringList({",k1,mid,,end,", "", ",k2,mid,,end,", ""}));
    QCOMPARE(before.values(4, "dsAttrTypeStandard:Comment"), QStringList{"a\\,b,c"});

    // Read back as the import reads a chosen file, matched from its header and built into a fresh table.
    const importer::DelimitedSource source = importer::readDelimitedSource(first, kit::Encoding::UTF8);
    QVERIFY(source.hints.directoryFile);
    freshTable(0);
    Module1::UIDStart = 0;
    Module1::GID = 0;
    Module1::DORURExportGroups = false;
    // The short names' characters as the program starts with them.
    Module1::legalsnchars = QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz1234567890-_.");
    importer::handOverDelimited(source.hints, source.rows);
    const importer::HeaderMatch match = importer::matchHeader(Module1::tline.at(1));
    QVERIFY(match.realField);
    QVERIFY(usertable::build(match.headings, usertable::WindowLink()));
    QCOMPARE(Module1::numofusers, 5);
    QVERIFY(Module1::Concatenation());
    QVERIFY(Module1::ConcatenationShort());
    // The grid shows the value, not its escapes.
    QCOMPARE(UsersModule::iusername[2], QStringLiteral(",Real,mid,,end,"));

    Module1::fim = kit::FolderItem(second);
    QCOMPARE(Module1::RunUsersExport(), Module1::UsersExportEnd::Finished);
    const ds::ParsedFile after = parsed(readFile(second));
    QCOMPARE(after.records.size(), before.records.size());
    QCOMPARE(after.attributes, before.attributes);
    for (qsizetype r = 0; r < before.records.size(); ++r) {
        for (const QString& attribute : before.attributes) {
            const QStringList was = before.values(r, attribute);
            const QStringList is = after.values(r, attribute);
            QVERIFY2(is == was, qPrintable(QStringLiteral("record %1, %2: %3 became %4")
                                               .arg(r + 1)
                                               .arg(attribute, was.join(u'|'), is.join(u'|'))));
        }
    }
}

QTEST_GUILESS_MAIN(TestUsersRoundTrip)
#include "tst_usersroundtrip.moc"
