/*
 * Checks how the header line of a directory-service export is turned into column headings, and
 * what is said when a line matches nothing. matchHeader() reads the attribute names after the
 * fixed opening words and gives one heading per column, with "<ignore>" for a name it has no
 * heading for; headingForAttribute() does the lookup for a single name. The headings are also held
 * against attributeHeadings(), so the two lists cannot drift apart unnoticed. The tests share no
 * state and can run in any order.
 */
#include "import/HeaderMatch.h"
#include "import/Headings.h"

#include <QTest>

namespace {

// The opening words of a header line, with a blank at the end; each test row adds the number of
// attributes and then their names.
const QString Head = QStringLiteral("0x0A 0x5C 0x3A 0x2C dsRecTypeStandard:Users ");

// Puts the standard prefix before a name. The prefix has to keep this letter case to be
// recognised, while the name after it may be in any case.
QString attr(const char* name)
{
    return QStringLiteral("dsAttrTypeStandard:") + QLatin1String(name);
}

} // namespace

class TestHeaderMatch : public QObject
{
    Q_OBJECT
private slots:
    // The headings stand in column order, one for each attribute. realField is true as soon as one
    // column has a heading other than "<ignore>", so a header that is recognised but of no use can
    // be told from a useful one.
    void headerLines_data()
    {
        QTest::addColumn<QString>("header");
        QTest::addColumn<QStringList>("headings");
        QTest::addColumn<bool>("realField");
        QTest::newRow("three attributes")
            << Head + "3 " + attr("RecordName") + " " + attr("RealName") + " " + attr("UniqueID")
            << QStringList{"Short Name", "Real Name", "User ID"} << true;
        QTest::newRow("attribute name in other letter case")
            << Head + "1 dsAttrTypeStandard:recordname" << QStringList{"Short Name"} << true;
        // "SMBHome" begins "SMBHomeDrive", and "HomeDirectory" ends "NFSHomeDirectory", so a match
        // on part of a name would give the wrong heading.
        QTest::newRow("names compared whole, not as prefixes")
            << Head + "4 " + attr("SMBHome") + " " + attr("SMBHomeDrive") + " " + attr("HomeDirectory") + " " +
                   attr("NFSHomeDirectory")
            << QStringList{"SMB Home", "SMB Home Drive", "Server URL", "NFS Path"} << true;
        QTest::newRow("standard attribute outside the table")
            << Head + "2 " + attr("AuthenticationAuthority") + " " + attr("LastName")
            << QStringList{"<ignore>", "Last Name"} << true;
        // A column whose attribute is not a standard one keeps its place: the columns after it keep their headings.
        QTest::newRow("native attribute keeps the later columns in place")
            << Head + "3 " + attr("RecordName") + " dsAttrTypeNative:_writers_passwd " + attr("Comment")
            << QStringList{"Short Name", "<ignore>", "Comment"} << true;
        QTest::newRow("marker in other letter case: a word without the marker")
            << Head + "2 DSATTRTYPESTANDARD:RecordName " + attr("Password") << QStringList{"<ignore>", "Password"}
            << true;
        // Both columns are still listed, but no field could be filled from them, hence false.
        QTest::newRow("only attributes outside the table")
            << Head + "2 " + attr("AltSecurityIdentities") + " dsAttrTypeNative:x"
            << QStringList{"<ignore>", "<ignore>"} << false;
        // Repeats are not merged, since dropping one would shift the headings of the columns after
        // it.
        QTest::newRow("the same attribute twice gives two rows")
            << Head + "2 " + attr("City") + " " + attr("City") << QStringList{"City", "City"} << true;
        QTest::newRow("a comma header names no attribute") << "First Name,Last Name,Password" << QStringList{} << false;
        // Split at blanks this line has nine words, more than the opening words and the count of a
        // real header. The number of words alone must therefore not decide.
        QTest::newRow("a comma heading line of many words is no directory-service header")
            << "First Name,Last Name,Home Folder,Mail Address,Phone Number,Fax Number,Mobile Number,Pager Number"
            << QStringList{} << false;
        QTest::newRow("header with no attributes") << Head + "0" << QStringList{} << false;
        QTest::newRow("empty line") << "" << QStringList{} << false;
        // Splitting at blanks could leave an empty last word here; it must not become a second,
        // ignored column.
        QTest::newRow("a blank at the end names no column")
            << Head + "1 " + attr("FirstName") + " " << QStringList{"First Name"} << true;
    }
    void headerLines()
    {
        QFETCH(QString, header);
        QFETCH(QStringList, headings);
        QFETCH(bool, realField);
        const importer::HeaderMatch match = importer::matchHeader(header);
        QCOMPARE(match.headings, headings);
        QCOMPARE(match.realField, realField);
    }

    // Every attribute of the table gives its heading, and every heading but "Real Name" is one the import window
    // offers.
    void wholeTable()
    {
        const QList<std::pair<const char*, const char*>> table = {
            {"RecordName", "Short Name"},
            {"GeneratedUID", "Generated UID"},
            {"AuthMethod", "Password Type"},
            {"Password", "Password"},
            {"PasswordPolicyOptions", "Password Policy Options"},
            {"UniqueID", "User ID"},
            {"PrimaryGroupID", "Primary Group ID"},
            {"Comment", "Comment"},
            {"Expire", "Expire"},
            {"Change", "Change"},
            {"RealName", "Real Name"},
            {"NFSHomeDirectory", "NFS Path"},
            {"HomeDirectoryQuota", "Home Directory Quota"},
            {"UserShell", "Shell Path"},
            {"PrintServiceUserData", "Print Service User Data"},
            {"HomeDirectory", "Server URL"},
            {"MailAttribute", "Mail Attribute"},
            {"MCXSettings", "MCX Settings"},
            {"Keywords", "Keywords separated by ,"},
            {"Picture", "Picture Path"},
            {"MCXFlags", "MCX Flags"},
            {"SMBHome", "SMB Home"},
            {"SMBHomeDrive", "SMB Home Drive"},
            {"SMBProfilePath", "SMB Profile Path"},
            {"SMBScriptPath", "SMB Script Path"},
            {"FirstName", "First Name"},
            {"MiddleName", "Middle Name"},
            {"LastName", "Last Name"},
            {"Street", "Street"},
            {"City", "City"},
            {"State", "State"},
            {"PostalCode", "Postal Code"},
            {"Country", "Country"},
            {"WeblogURI", "Weblog URI"},
            {"EMailAddress", "Email Address"},
            {"PhoneNumber", "Phone Number"},
            {"MobileNumber", "Mobile Number"},
            {"FAXNumber", "Fax Number"},
            {"PagerNumber", "Pager Number"},
            {"IMHandle", "IM Handle"},
            {"ServicesLocator", "Services Locator"},
            {"URL", "URL"},
            {"JobTitle", "Title"},
            {"OrganizationName", "Organization"},
            {"Department", "Department"},
            {"Building", "Building"},
            {"Company", "Company"},
        };
        // Guards the test's own table: a pair lost while editing would otherwise just go
        // unchecked.
        QCOMPARE(table.size(), 47);
        for (const auto& [name, heading] : table) {
            QCOMPARE(importer::headingForAttribute(attr(name)), QString::fromLatin1(heading));
            // "Real Name" is left out because the import window does not offer it. For the others
            // a spelling that differs from the offered list fails here, and the message shows
            // which heading it was.
            if (QLatin1String(heading) != QLatin1String("Real Name"))
                QVERIFY2(importer::attributeHeadings().contains(QString::fromLatin1(heading)), heading);
        }
    }

    // The alert quotes the first line it could not match, a short line whole and a long one cut short, so that a
    // line of 10,000 characters does not make an alert taller than the screen.
    void theAlertQuotesTheLine()
    {
        // At 37 characters this line is well below the cut, so it has to appear complete between
        // its quotes.
        const QString sheet = QStringLiteral("First Name;Last Name;Class;Student ID");
        QVERIFY(importer::noMatchExplanation(sheet).contains("\"" + sheet + "\""));
        const QString longLine = QString(10000, u'x');
        const QString said = importer::noMatchExplanation(longLine);
        // The limit covers the whole explanation, the fixed wording included, and a failure prints
        // the actual length.
        QVERIFY2(said.size() < 1000, qPrintable(QString::number(said.size())));
        // The cut comes after 200 characters, and an ellipsis inside the closing quote shows that
        // the line went on.
        QVERIFY(said.contains("\"" + QString(200, u'x') + QChar(0x2026) + "\""));
    }
};

QTEST_GUILESS_MAIN(TestHeaderMatch)
#include "tst_headermatch.moc"
