// Values of the roster are data in the users export: the administrator's settings are templates whose per-row tags
// are filled once, for the account (a value one of those tags inserts is searched by the tags after it, in their
// order), but a value of the table (imported, or made by the formulation) is written as it stands, whatever tag text
// it holds; only the import's marker of an escaped colon stands for a colon. The preview shows what the file
// receives.
#include "export/server/ExportPreview.h"
#include "export/server/ExportUserRecord.h"

#include "ExportTestTable.h"
#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "ds/DsImport.h"
#include "export/common/ExportFormat.h"

#include <QTest>

#include <functional>

using namespace exporttest;

namespace {

using Setup = std::function<void()>;

// The values of one attribute of row 1's record as the directory's reader takes them.
QStringList directoryValues(const QString& attribute)
{
    exportusers::UidCounter counter = exportusers::UidCounter::start();
    const QString record = exportusers::buildUserRecord(1, 0, counter);
    const QByteArray file = (exportcommon::usersHeader() + u'\n' + record + u'\n').toUtf8();
    ds::ParsedFile parsed;
    ds::FileError error;
    if (!ds::parseDirectoryFile(file, &parsed, &error)) {
        qWarning("%s", qPrintable(error.text()));
        return {QStringLiteral("(refused)")};
    }
    return parsed.values(0, QStringLiteral("dsAttrTypeStandard:") + attribute);
}

} // namespace

Q_DECLARE_METATYPE(Setup)

class TestRosterValues : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void valuesAreData_data();
    void valuesAreData();
};

void TestRosterValues::init()
{
    freshTable(1);
    setAccount(1, "Ann Smith", "asmith", {"5A"});
    UsersModule::firstname[1] = "Ann";
    UsersModule::lastname[1] = "Smith";
    UsersModule::ipassword[1] = "secret";
    Module1::oip = false;
}

void TestRosterValues::valuesAreData_data()
{
    using namespace Module1;
    using namespace UsersModule;
    QTest::addColumn<Setup>("setup");
    QTest::addColumn<QString>("attribute");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<int>("column"); // the preview's column that shows the value; -1 for none
    QTest::addColumn<QString>("shown");

    // The roster's own values.
    QTest::newRow("imported password with <tab>")
        << Setup([] { ipassword[1] = "ab<tab>cd"; }) << "Password" << QStringList{"ab<tab>cd"} << 4 << "ab<tab>cd";
    QTest::newRow("imported password with <uname>")
        << Setup([] { ipassword[1] = "p<uname>q"; }) << "Password" << QStringList{"p<uname>q"} << 4 << "p<uname>q";
    QTest::newRow("imported password with the import's colon marker")
        << Setup([] { ipassword[1] = "x<colon>y<COLON>"; }) << "Password" << QStringList{"x:y:"} << 4 << "x:y:";
    QTest::newRow("imported password with <linefeed>") << Setup([] { ipassword[1] = "a<linefeed>b"; })
                                                       << "Password" << QStringList{"a<linefeed>b"} << 4
                                                       << "a<linefeed>b";
    QTest::newRow("first name with <tab>")
        << Setup([] { firstname[1] = "Tab<tab>by"; }) << "FirstName" << QStringList{"Tab<tab>by"} << -1 << "";
    QTest::newRow("last name with <uname>")
        << Setup([] { lastname[1] = "Col<uname>on"; }) << "LastName" << QStringList{"Col<uname>on"} << -1 << "";
    QTest::newRow("comment with <igroup>") << Setup([] { ASIPComment[1] = "<igroup> desk"; }) << "Comment"
                                           << QStringList{"<igroup> desk"} << 5 << "<igroup> desk";
    QTest::newRow("keywords with tags") << Setup([] { iKeyword[1] = "k<sname>,<tab>"; }) << "Keywords"
                                        << QStringList{"k<sname>", "<tab>"} << 6 << "k<sname>,<tab>";
    QTest::newRow("weblog with <org>") << Setup([] {
        LDAPWeblog[1] = "http://x/<org>";
        LDAPorganization[1] = "Org";
    }) << "WeblogURI" << QStringList{"http://x/<org>"} << -1 << "";
    QTest::newRow("e-mail with <replacetag1>") << Setup([] {
        LDAPemailaddress[1] = "a<replacetag1>@b";
        rtag1[1] = "X";
    }) << "EMailAddress" << QStringList{"a<replacetag1>@b"} << -1 << "";
    // The names the formulation made are written as the table holds them.
    QTest::newRow("user name with <uname>")
        << Setup([] { username[1] = "Ann <uname>"; }) << "RealName" << QStringList{"Ann <uname>"} << 2 << "Ann <uname>";
    QTest::newRow("short names with tags") << Setup([] { ASIPShort[1] = "asmith,a<dept>"; }) << "RecordName"
                                           << QStringList{"asmith", "a<dept>"} << 1 << "asmith,a<dept>";
    QTest::newRow("short name with the colon marker") << Setup([] { ASIPShort[1] = "asmith,a<colon>b"; })
                                                      << "RecordName" << QStringList{"asmith", "a:b"} << 1
                                                      << "asmith,a:b";

    // The administrator's settings are filled, and the values they insert stay data.
    QTest::newRow("batch comment with <igroup>") << Setup([] { CommentBatch = "Class <igroup><colon>"; }) << "Comment"
                                                 << QStringList{"Class 5A:"} << 5 << "Class 5A:";
    // A value a per-row tag inserted is searched by the later tags of the replacement, and its character tags stay
    // text.
    QTest::newRow("a value inserted by the batch comment") << Setup([] {
        CommentBatch = "<org>!";
        LDAPorganization[1] = "x<uname><tab>";
    }) << "Comment" << QStringList{"xAnn Smith<tab>!"} << 5 << "xAnn Smith<tab>!";
    QTest::newRow("the colon marker in an inserted value") << Setup([] {
        DORURKeywords = "<dept>,k";
        LDAPdepartment[1] = "a<colon>b";
    }) << "Keywords" << QStringList{"a:b", "k"} << 6 << "a:b,k";
    QTest::newRow("batch shell with <sname>")
        << Setup([] { XShell = "/bin/<sname>"; }) << "UserShell" << QStringList{"/bin/asmith"} << -1 << "";
    QTest::newRow("formulated password with a per-row tag") << Setup([] {
        ipassword[1].clear();
        pwformulation = "<igroup>-x";
        ASIPGroupI[1] = "G<uname>";
    }) << "Password" << QStringList{"GAnn Smith-x"} << 4 << "GAnn Smith-x";
}

void TestRosterValues::valuesAreData()
{
    QFETCH(Setup, setup);
    QFETCH(QString, attribute);
    QFETCH(QStringList, expected);
    QFETCH(int, column);
    QFETCH(QString, shown);
    setup();
    QCOMPARE(directoryValues(attribute), expected);
    if (column >= 0) {
        const std::vector<QStringList> rows = exportusers::preview::previewRows();
        QCOMPARE(rows.size(), std::size_t(1));
        QCOMPARE(rows[0].value(column), shown);
    }
}

QTEST_GUILESS_MAIN(TestRosterValues)
#include "tst_rostervalues.moc"
