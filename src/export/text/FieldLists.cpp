/*
 * Holds constant tables of export tags and directory attribute names and turns them into Qt
 * strings for the rest of the text export. The two lists are converted on first use and then
 * shared as function-local statics, so callers get references to the same objects each time.
 * Matching goes through a hash built once from the pair table, with case folding applied both to
 * its keys and to the text looked up. The lists and the pair table are separate arrays tied
 * together only by spelling, so a tag or attribute renamed in one has to be renamed in the other.
 */
#include "export/text/FieldLists.h"

#include <QHash>

#include <array>
#include <utility>

namespace textexport {

namespace {

// Copies n Latin-1 C strings into a list, keeping their order. The caller must pass an array with
// at least n valid, null-terminated entries, since nothing here checks the pointers.
QStringList words(const char* const* list, size_t n)
{
    QStringList out;
    // The cast is there because Qt containers count in the signed qsizetype while std::size gives
    // an unsigned size_t.
    out.reserve(qsizetype(n));
    for (size_t i = 0; i < n; ++i)
        out.append(QString::fromLatin1(list[i]));
    return out;
}

// The order is what callers of ExportFieldRows see, and EditorTagMenu drops the entry at index 0
// by position, so "<empty>" has to stay first. A new tag also needs a pair in kMatches if it is to
// have an attribute; without one it simply matches nothing.
constexpr const char* kRows[] = {"<empty>",
                                 "<First Name>",
                                 "<Middle Name>",
                                 "<Last Name>",
                                 "<Full Name>",
                                 "<Imported Username>",
                                 "<Kavrelund Username>",
                                 "<Imported Short Name>",
                                 "<Kavrelund Short Name>",
                                 "<Generated UID>",
                                 "<Imported Password>",
                                 "<Kavrelund Password>",
                                 "<Password Type>",
                                 "<Password Policy Options>",
                                 "<Expire>",
                                 "<Change>",
                                 "<Imported Server URL>",
                                 "<Imported URL Path>",
                                 "<Imported NFS Path>",
                                 "<Home Directory Quota>",
                                 "<Forward Address>",
                                 "<Mail Attribute>",
                                 "<MCX Settings>",
                                 "<MCX Flags>",
                                 "<Print Service User Data>",
                                 "<Imported Group>",
                                 "<Group(s)>",
                                 "<Primary Group ID>",
                                 "<Imported User ID>",
                                 "<Kavrelund User ID>",
                                 "<Comment>",
                                 "<Keywords separated by ,>",
                                 "<Shell Path>",
                                 "<Picture Path>",
                                 "<Student ID>",
                                 "<Title>",
                                 "<Organization>",
                                 "<Department>",
                                 "<Building>",
                                 "<Company>",
                                 "<Phone Number>",
                                 "<Mobile Number>",
                                 "<Fax Number>",
                                 "<Pager Number>",
                                 "<Email Address>",
                                 "<Street>",
                                 "<City>",
                                 "<State>",
                                 "<Country>",
                                 "<Postal Code>",
                                 "<SMB Home>",
                                 "<SMB Home Drive>",
                                 "<SMB Profile Path>",
                                 "<SMB Script Path>",
                                 "<Weblog URI>",
                                 "<IM Handle>",
                                 "<Services Locator>",
                                 "<Homepage>",
                                 "<Computer Name>",
                                 "<Ethernet Address>",
                                 "<replacetag1>",
                                 "<replacetag2>",
                                 "<replacetag3>",
                                 "<replacetag4>",
                                 "<replacetag5>"};

// These spellings are repeated as the second members of kMatches, and nothing checks at compile
// time that the two agree. The order here is independent of the pair table, which finds attributes
// by text and not by position.
constexpr const char* kAttributes[] = {"RecordName",
                                       "GeneratedUID",
                                       "AuthMethod",
                                       "Password",
                                       "PasswordPolicyOptions",
                                       "UniqueID",
                                       "PrimaryGroupID",
                                       "Comment",
                                       "Expire",
                                       "Change",
                                       "RealName",
                                       "NFSHomeDirectory",
                                       "UserShell",
                                       "PrintServiceUserData",
                                       "HomeDirectory",
                                       "HomeDirectoryQuota",
                                       "MailAttribute",
                                       "MCXSettings",
                                       "Keywords",
                                       "Picture",
                                       "MCXFlags",
                                       "SMBHome",
                                       "SMBHomeDrive",
                                       "SMBProfilePath",
                                       "SMBScriptPath",
                                       "FirstName",
                                       "LastName",
                                       "Street",
                                       "City",
                                       "State",
                                       "PostalCode",
                                       "Country",
                                       "WeblogURI",
                                       "EMailAddress",
                                       "PhoneNumber",
                                       "MobileNumber",
                                       "FAXNumber",
                                       "PagerNumber",
                                       "IMHandle",
                                       "ServicesLocator",
                                       "URL",
                                       "JobTitle",
                                       "OrganizationName",
                                       "Department",
                                       "Building",
                                       "Company"};

// The match table: tag, attribute ("" for a tag the directory keeps no attribute of).
constexpr std::pair<const char*, const char*> kMatches[] = {
    {"<First Name>", "FirstName"},
    {"<Last Name>", "LastName"},
    {"<Full Name>", "RealName"},
    {"<Imported Username>", "RealName"},
    {"<Kavrelund Username>", "RealName"},
    {"<Imported Short Name>", "RecordName"},
    {"<Kavrelund Short Name>", "RecordName"},
    {"<Generated UID>", "GeneratedUID"},
    {"<Imported Password>", "Password"},
    {"<Kavrelund Password>", "Password"},
    {"<Password Type>", "AuthMethod"},
    {"<Password Policy Options>", "PasswordPolicyOptions"},
    {"<Expire>", "Expire"},
    {"<Change>", "Change"},
    {"<Imported Server URL>", "HomeDirectory"},
    {"<Imported URL Path>", "HomeDirectory"},
    {"<Imported NFS Path>", "NFSHomeDirectory"},
    {"<Home Directory Quota>", "HomeDirectoryQuota"},
    {"<Forward Address>", ""},
    {"<Mail Attribute>", "MailAttribute"},
    {"<MCX Settings>", "MCXSettings"},
    {"<MCX Flags>", "MCXFlags"},
    {"<Print Service User Data>", "PrintServiceUserData"},
    {"<Imported Group>", ""},
    {"<Group(s)>", ""},
    {"<Primary Group ID>", "PrimaryGroupID"},
    {"<Imported User ID>", "UniqueID"},
    {"<Kavrelund User ID>", "UniqueID"},
    {"<Comment>", "Comment"},
    {"<Keywords separated by ,>", "Keywords"},
    {"<Shell Path>", "UserShell"},
    {"<Picture Path>", "Picture"},
    {"<Student ID>", ""},
    {"<Title>", "JobTitle"},
    {"<Organization>", "OrganizationName"},
    {"<Department>", "Department"},
    {"<Building>", "Building"},
    {"<Company>", "Company"},
    {"<Phone Number>", "PhoneNumber"},
    {"<Mobile Number>", "MobileNumber"},
    {"<Fax Number>", "FAXNumber"},
    {"<Pager Number>", "PagerNumber"},
    {"<Email Address>", "EMailAddress"},
    {"<Street>", "Street"},
    {"<City>", "City"},
    {"<State>", "State"},
    {"<Country>", "Country"},
    {"<Postal Code>", "PostalCode"},
    {"<SMB Home>", "SMBHome"},
    {"<SMB Home Drive>", "SMBHomeDrive"},
    {"<SMB Profile Path>", "SMBProfilePath"},
    {"<SMB Script Path>", "SMBScriptPath"},
    {"<Weblog URI>", "WeblogURI"},
    {"<IM Handle>", "IMHandle"},
    {"<Services Locator>", "ServicesLocator"},
    {"<Homepage>", "URL"},
};

// The table keyed by the tag in lower case; the first entry of a tag decides.
const QHash<QString, QString>& matchIndex()
{
    // Built on the first call and only read afterwards. C++ runs the initializer of a local static
    // exactly once, even when several threads arrive together, so the lookup needs no lock of its
    // own.
    static const QHash<QString, QString> index = [] {
        QHash<QString, QString> h;
        for (const auto& [tag, attribute] : kMatches) {
            // The key must be folded the same way as the text in MatchedAttribute, or lookups
            // would miss: "<SMB Home>" is stored as "<smb home>".
            const QString key = QString::fromLatin1(tag).toCaseFolded();
            // QHash::insert replaces the value of a key that is already present, so without this
            // test the last pair of a repeated tag would win instead of the first.
            if (!h.contains(key))
                h.insert(key, QString::fromLatin1(attribute));
        }
        return h;
    }();
    return index;
}

} // namespace

// The returned reference stays valid between calls because the list is a static; the same holds
// for DirectoryAttributeNames.
const QStringList& ExportFieldRows()
{
    // std::size takes the count from the array itself, so adding or removing a row needs no
    // separate number kept in step.
    static const QStringList rows = words(kRows, std::size(kRows));
    return rows;
}

QStringList EditorTagMenu()
{
    // Skips index 0 and copies the remaining 64 of the 65 rows into a new list, leaving the shared
    // one untouched.
    return ExportFieldRows().mid(1);
}

const QStringList& DirectoryAttributeNames()
{
    static const QStringList names = words(kAttributes, std::size(kAttributes));
    return names;
}

QString MatchedAttribute(const QString& columnText)
{
    // QHash::value returns a default-constructed QString for an unknown key, so a tag missing from
    // kMatches, such as "<Middle Name>", and one paired with "", such as "<Student ID>", both come
    // back empty. The whole text must match: "<CITY>" folds to "<city>" and gives "City", while
    // "<City>, <State>" or a tag with a space before it is no key and gives an empty string.
    return matchIndex().value(columnText.toCaseFolded());
}

// Result k belongs to column k, so unmatched columns keep their place as empty strings and
// repeated attributes are not merged. For "<Full Name>", "<empty>", "<Imported Username>" the
// result is "RealName", "", "RealName". An empty input gives an empty list.
QStringList MatchedAttributes(const QStringList& columns)
{
    QStringList rows;
    rows.reserve(columns.size());
    for (const QString& column : columns)
        rows.append(MatchedAttribute(column));
    return rows;
}

} // namespace textexport
