/*
 * Turns a column template into the text of one user row by replacing field tags such as "<City>"
 * with values from the user table. CustomStor goes through the tag table in order and lets
 * fieldValue work out each tag that occurs, from the row's arrays, a batch setting or the
 * formulation functions. Values go in guarded, so a later tag search cannot read them as tags, and
 * the marks are released at the end unless the caller asks to keep them. The ExportField functions
 * give access to the same table by position, for callers that need a single field without a
 * template.
 */
#include "accounts/TextFields.h"

#include "accounts/Module1.h"
#include "accounts/PasswordDerivation.h"
#include "accounts/TagText.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"

#include <array>

namespace Module1 {

namespace {

using UsersModule::cell;

// Tags whose value is more than the row's element of one array.
enum class Special {
    // The value is the row's element of the tag's source array, the same for every copy of the
    // row.
    None,
    ImportedUsername,
    KavrelundUsername,
    KavrelundShortName,
    ImportedPassword,
    KavrelundPassword,
    PasswordType,
    Groups,
    PrimaryGroupID,
    ImportedUserID,
    KavrelundUserID,
    Comment,
    Keywords,
    PicturePath,
    ShellPath,
    StudentID,
    EmailAddress,
};

// source must be set when special is None, because fieldValue dereferences it then; the other tags
// leave it null.
struct FieldTag
{
    QStringView name;
    const QStringList* source; // the plain tags' array
    Special special;
};

using namespace UsersModule;

// A tag's position here is its number in the ExportField functions and in searchForms, and also
// the order in which CustomStor replaces tags. Moving an entry changes all of these together. The
// entries point to the arrays, so each call reads their current contents.
const std::array<FieldTag, 64> fieldTags{{
    {u"<First Name>", &firstname, Special::None},
    {u"<Middle Name>", &middlename, Special::None},
    {u"<Last Name>", &lastname, Special::None},
    {u"<Full Name>", &fullname, Special::None},
    {u"<Imported Username>", nullptr, Special::ImportedUsername},
    {u"<Kavrelund Username>", nullptr, Special::KavrelundUsername},
    {u"<Imported Short Name>", &ishortname, Special::None},
    {u"<Kavrelund Short Name>", nullptr, Special::KavrelundShortName},
    {u"<Generated UID>", &GUID, Special::None},
    {u"<Imported Password>", nullptr, Special::ImportedPassword},
    {u"<Kavrelund Password>", nullptr, Special::KavrelundPassword},
    {u"<Password Type>", nullptr, Special::PasswordType},
    {u"<Password Policy Options>", &PasswordPolicyOptions, Special::None},
    {u"<Expire>", &LDAPExpire, Special::None},
    {u"<Change>", &LDAPChange, Special::None},
    {u"<Imported Server URL>", &iServerURL, Special::None},
    {u"<Imported URL Path>", &ipath, Special::None},
    {u"<Imported NFS Path>", &iNFSPath, Special::None},
    {u"<Forward Address>", &forwardaddress, Special::None},
    {u"<Mail Attribute>", &MailAttribute, Special::None},
    {u"<MCX Settings>", &MCXSettings, Special::None},
    {u"<MCX Flags>", &MCXFlags, Special::None},
    {u"<Print Service User Data>", &PrintServiceUserData, Special::None},
    {u"<Imported Group>", &ASIPGroupI, Special::None},
    {u"<Group(s)>", nullptr, Special::Groups},
    {u"<Primary Group ID>", nullptr, Special::PrimaryGroupID},
    {u"<Imported User ID>", nullptr, Special::ImportedUserID},
    {u"<Kavrelund User ID>", nullptr, Special::KavrelundUserID},
    {u"<Comment>", nullptr, Special::Comment},
    {u"<Keywords separated by ,>", nullptr, Special::Keywords},
    {u"<Picture Path>", nullptr, Special::PicturePath},
    {u"<Shell Path>", nullptr, Special::ShellPath},
    {u"<Home Directory Quota>", &HomeDirectoryQuota, Special::None},
    {u"<Student ID>", nullptr, Special::StudentID},
    {u"<Title>", &LDAPtitle, Special::None},
    {u"<Organization>", &LDAPorganization, Special::None},
    {u"<Department>", &LDAPdepartment, Special::None},
    {u"<Building>", &LDAPbuilding, Special::None},
    {u"<Company>", &LDAPcompany, Special::None},
    {u"<Phone Number>", &LDAPphonenumber, Special::None},
    {u"<Mobile Number>", &LDAPmobilenumber, Special::None},
    {u"<Fax Number>", &LDAPfaxnumber, Special::None},
    {u"<Pager Number>", &LDAPpagernumber, Special::None},
    {u"<Email Address>", nullptr, Special::EmailAddress},
    {u"<Street>", &LDAPstreet, Special::None},
    {u"<City>", &LDAPcity, Special::None},
    {u"<State>", &LDAPstate, Special::None},
    {u"<Country>", &LDAPcountry, Special::None},
    {u"<Postal Code>", &LDAPpostalcode, Special::None},
    {u"<SMB Home>", &LDAPSMBHome, Special::None},
    {u"<SMB Home Drive>", &LDAPSMBHomeDrive, Special::None},
    {u"<SMB Profile Path>", &LDAPSMBProfilePath, Special::None},
    {u"<SMB Script Path>", &LDAPSMBScriptPath, Special::None},
    {u"<Weblog URI>", &LDAPWeblog, Special::None},
    {u"<IM Handle>", &LDAPChat, Special::None},
    {u"<Services Locator>", &LDAPServicesLocator, Special::None},
    {u"<Homepage>", &LDAPURL, Special::None},
    {u"<Computer Name>", &ComputerName, Special::None},
    {u"<Ethernet Address>", &EthernetAddress, Special::None},
    {u"<replacetag1>", &rtag1, Special::None},
    {u"<replacetag2>", &rtag2, Special::None},
    {u"<replacetag3>", &rtag3, Special::None},
    {u"<replacetag4>", &rtag4, Special::None},
    {u"<replacetag5>", &rtag5, Special::None},
}};

// The tags in lower case, as the case-blind search takes them.
const QList<QString>& searchForms()
{
    // Built once, on the first call, in table order, so forms[k] belongs to fieldTags[k]. The
    // search folds only the text, which is why the tags have to be lower case already.
    static const QList<QString> forms = [] {
        QList<QString> out;
        for (const FieldTag& t : fieldTags)
            out.append(t.name.toString().toLower());
        return out;
    }();
    return forms;
}

// A number written with the pattern "##########": decimal digits, no grouping, nothing for 0.
QString patternNumber(int value)
{
    return tags::uidWhole(value);
}

QString batchOr(const QString& batch, const QStringList& rowValues, int row)
{
    // A batch setting that is not empty wins over the row's own value, for every row.
    return batch.isEmpty() ? cell(rowValues, row) : batch;
}

// The row's formulated password for the copy: derived from its user name, or from its short names while
// passwords are based on short names, numbered for the copy first.
QString formulatedPassword(int row, int repeat, ValueTags out)
{
    // The base follows pwfun: the row's ASIPShort when it is set, its username otherwise.
    QString base = pwfun ? cell(ASIPShort, row) : cell(username, row);
    if (repeat != 0)
        base = DisplayRepeat(base, repeat);
    // out is handed on, so the password comes back already guarded when that is asked for.
    return makepassword(base, row, out);
}

// The value of a tag: guarded when the text it goes into is searched for tags afterwards, else bare.
QString fieldValue(const FieldTag& tag, int row, int repeat, int userID, ValueTags out)
{
    QString value;
    switch (tag.special) {
    case Special::None:
        value = cell(*tag.source, row);
        break;
    case Special::ImportedUsername:
        // A row with an imported user name shows its username as stored, without a copy number;
        // other rows have it numbered for the copy.
        value = cell(iusername, row).isEmpty() ? DisplayRepeat(cell(username, row), repeat) : cell(username, row);
        break;
    case Special::KavrelundUsername:
        value = DisplayRepeat(cell(username, row), repeat);
        break;
    case Special::KavrelundShortName:
        value = DisplayRepeat(cell(ASIPShort, row), repeat);
        break;
    case Special::ImportedPassword: // only for a row without one: the imported password ends the evaluation
    case Special::KavrelundPassword:
        // Returns at once instead of reaching the guard at the end: guarding a second time would
        // turn the marks already in the password into U+FFFD.
        return formulatedPassword(row, repeat, out);
    case Special::PasswordType: {
        const QString type = cell(passwordtype, row);
        // A "crypt" row gives an empty text, and a row without a type gets the clear-text method.
        // The doubled backslash in that literal stands for a single one before the colon.
        if (type == u"crypt")
            value = QString();
        else if (type.isEmpty())
            value = QStringLiteral("dsAuthMethodStandard\\:dsAuthClearText");
        else
            value = type;
        break;
    }
    case Special::Groups: {
        // A row outside Users and a row whose entry is null both give an empty text.
        const auto& record = row >= 0 && row < Users.size() ? Users.at(row) : nullptr;
        value = record ? record->Groups.join(u',') : QString();
        break;
    }
    case Special::PrimaryGroupID:
        // A GID other than 0 applies to every row: with GID 20 a row whose own group is 501 shows
        // "20", with GID 0 it shows "501". When both are 0 the text is empty.
        value = patternNumber(GID != 0 ? GID : cell(iPrimaryGID, row));
        break;
    case Special::ImportedUserID:
        value = patternNumber(cell(uid, row));
        break;
    case Special::KavrelundUserID:
        // The ID comes from the caller, not from the table, and 0 gives an empty text.
        value = patternNumber(userID);
        break;
    case Special::Comment:
        value = batchOr(CommentBatch, ASIPComment, row);
        break;
    case Special::Keywords:
        value = batchOr(DORURKeywords, iKeyword, row);
        break;
    case Special::PicturePath:
        value = batchOr(DORURPicturePath, iPicturePath, row);
        break;
    case Special::ShellPath:
        value = batchOr(XShell, iShellPath, row);
        break;
    case Special::StudentID:
        value = cell(studentID, row);
        break;
    // With DORUREmail set, the address is built from the row's first short name, "@" and that
    // setting, and the row's LDAPemailaddress is ignored.
    case Special::EmailAddress:
        // The short name is numbered for the copy like the short-name column, so that a repeated account's
        // address does not keep the "<r>" placeholder.
        value = DORUREmail.isEmpty() ? cell(LDAPemailaddress, row)
                                     : DisplayRepeat(firstShortName(row), repeat) + u'@' + DORUREmail;
        break;
    }
    // The one place where values not made by makepassword are guarded, so a new case only has to
    // set value and leave the switch.
    return out == ValueTags::Guarded ? GuardTags(value) : value;
}

} // namespace

const QStringList& ExportFieldTags()
{
    // Gives the tags in their original spelling; the index of a name in this list is the tag
    // number the two functions below take.
    static const QStringList names = [] {
        QStringList out;
        for (const FieldTag& t : fieldTags)
            out.append(t.name.toString());
        return out;
    }();
    return names;
}

QString ExportFieldValue(int tag, int row, int repeat, int userID)
{
    if (tag < 0 || tag >= qsizetype(fieldTags.size()))
        return {};
    // The value stands alone and is not searched for tags here, so it is asked for without marks.
    return fieldValue(fieldTags[size_t(tag)], row, repeat, userID, ValueTags::Released);
}

const QStringList* ExportFieldArray(int tag)
{
    if (tag < 0 || tag >= qsizetype(fieldTags.size()))
        return nullptr;
    const FieldTag& t = fieldTags[size_t(tag)];
    // Hands out the live array, not a copy. A null result means the value has to be worked out per
    // row with ExportFieldValue, or that the number is out of range.
    return t.special == Special::None ? t.source : nullptr;
}

QString CustomStor(int column, int row, int repeat, int userID, const QString& columnTemplate, ValueTags out)
{
    QString text = columnTemplate;
    // Done before the test for "<", so a template that is just "<empty>" leaves at once with an
    // empty text.
    tags::replaceCi(text, u"<empty>", u"");
    if (!text.contains(u'<'))
        return text;

    const QList<QString>& forms = searchForms();
    tags::WorkText work(text);
    // Tags that are not in the table stay in the text as they are. Because values are inserted
    // guarded, a first name typed as "<City>" is not replaced when the turn of that tag comes.
    for (qsizetype k = 0; k < qsizetype(fieldTags.size()); ++k) {
        const FieldTag& tag = fieldTags[k];
        // Most tags do not occur in a template; testing first avoids working out values, passwords
        // among them, that no one needs.
        if (!work.contains(forms[k], false))
            continue;
        // An imported password becomes the whole result: "<First Name>-<Imported Password>" gives
        // the password alone, dropping the literal text and whatever was replaced before. For a
        // row without one, the tag takes the formulated password below.
        if (tag.special == Special::ImportedPassword && !cell(ipassword, row).isEmpty())
            return out == ValueTags::Guarded ? GuardTags(cell(ipassword, row)) : cell(ipassword, row);
        // Guarded whatever out says, since the remaining rounds still search this text.
        work.replace(forms[k], fieldValue(tag, row, repeat, userID, ValueTags::Guarded), false);
    }
    // With Guarded the marks stay in for the per-row replacement that follows, which releases them
    // at its end.
    return out == ValueTags::Guarded ? work.take() : ReleaseTags(work.take());
}

} // namespace Module1
