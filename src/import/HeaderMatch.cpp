/*
 * Turns the attribute words of a header line into column headings. matchHeader splits the line and
 * decides whether it is a directory-service header at all; headingForAttribute then looks up one
 * word at a time in a hash built once from the Attributes table. An unknown word becomes the
 * ignore heading instead of being dropped, so that headings and columns stay in step. The two
 * message functions supply the text for a line that yields nothing usable.
 */
#include "import/HeaderMatch.h"

#include "import/Headings.h"

#include <QHash>

namespace importer {

namespace {

struct Attribute
{
    const char* name; // after "dsAttrTypeStandard:"
    const char* heading;
};

// Table order is the order of preference; the names are all different, so the first equal row is the only one.
constexpr Attribute Attributes[] = {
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

// Built on the first call and constant afterwards. The keys are whole words in folded case, such
// as "dsattrtypestandard:recordname" for "Short Name". insert replaces an equal key, so if a name
// were entered twice the later row would win; keep the names different.
const QHash<QString, QString>& headingTable()
{
    static const QHash<QString, QString> table = [] {
        QHash<QString, QString> t;
        for (const Attribute& a : Attributes)
            t.insert((QStringLiteral("dsAttrTypeStandard:") + QLatin1String(a.name)).toCaseFolded(),
                     QString::fromLatin1(a.heading));
        return t;
    }();
    return table;
}

} // namespace

namespace {

// The view ends before the array's closing null, so the terminator is not part of the search.
bool holdsAttributeMarker(const QString& word)
{
    return word.contains(QStringView(StandardAttributeMarker), Qt::CaseSensitive);
}

} // namespace

QString headingForAttribute(const QString& word)
{
    // The marker is compared with its letter case and the whole word without.
    // "dsAttrTypeStandard:CITY" gives "City", whereas "dsattrtypestandard:City" is turned away
    // here although its folded form is a key.
    if (!holdsAttributeMarker(word))
        return ignoreHeading();
    // The word must equal a key from start to end: "xdsAttrTypeStandard:City" passes the marker
    // test and still ends as the ignore heading.
    return headingTable().value(word.toCaseFolded(), ignoreHeading());
}

// Works in two passes, because a word without the marker means different things by context: beside
// a marked word it is a column to skip, while in a line without any marked word it must give no
// heading.
HeaderMatch matchHeader(const QString& headerLine)
{
    HeaderMatch match;
    const QStringList words = headerLine.split(u' ');
    bool directoryHeader = false;
    // Index 6 is the seventh word. The attribute count at index 5 is not read; the number of
    // headings follows from the words themselves.
    for (qsizetype i = 6; i < words.size() && !directoryHeader; ++i)
        directoryHeader = holdsAttributeMarker(words.at(i));
    if (!directoryHeader)
        return match;
    for (qsizetype i = 6; i < words.size(); ++i) {
        if (words.at(i).isEmpty())
            continue;
        // The ignore heading is added too, since a heading's position is its column. RecordName, a
        // native attribute and City give "Short Name", the ignore heading and "City"; without the
        // middle one "City" would land on column 2.
        match.headings.append(headingForAttribute(words.at(i)));
        // Can stay false for a true directory header, when its standard attributes are all outside
        // the table. A caller therefore has to test realField and not just whether headings is
        // empty.
        if (match.headings.last() != ignoreHeading())
            match.realField = true;
    }
    return match;
}

QString noMatchMessage()
{
    return QStringLiteral("The first line is not a header that can be matched.");
}

QString noMatchExplanation(const QString& firstLine)
{
    constexpr qsizetype Shown = 200;
    // A line of exactly 200 characters is shown whole; one of 250 becomes 200 and the ellipsis.
    // The text is joined with + and not filled in through arg, so a percent sign in the file's
    // line stays as it is.
    const QString line = firstLine.size() > Shown ? firstLine.left(Shown) + QChar(0x2026) : firstLine;
    // The file's line stands after the first line break, so that an alert never reads a tag in it as markup.
    return QStringLiteral("\"Match importing fields to header\" reads only the header line of a directory-service "
                          "import file, whose attribute names begin with \"dsAttrTypeStandard:\" (such as "
                          "dsAttrTypeStandard:RecordName).\n\nThe first line here is \"") +
           line +
           QStringLiteral("\", and no attribute name in it is one that the import knows.\n\nThe importing fields "
                          "were left as they were. Drag the fields from \"Available Fields:\" to \"Importing "
                          "Fields:\" in the order of the file's columns, or import a directory-service import "
                          "file.");
}

} // namespace importer
