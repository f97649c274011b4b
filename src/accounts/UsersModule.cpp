/*
 * Holds the user table as parallel arrays and keeps them the same length, so that one row number
 * is valid in all of them. The two list functions name the per-row arrays, and the start state,
 * the reset, the resize and the consistency check all loop over those lists. A build resets the
 * table to element 0, then sizes it for its rows; the records are appended one at a time with a
 * yield after each, and a shared reset counter tells an interrupted build that a newer one has
 * begun.
 */
#include "accounts/UsersModule.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"

#include <vector>

namespace UsersModule {

QStringList firstname;
QStringList middlename;
QStringList lastname;
QStringList fullname;
QStringList iusername;
QStringList username;
QStringList ishortname;
QStringList ASIPShort;
QStringList GUID;
QStringList ipassword;
QStringList passwordtype;
QStringList PasswordPolicyOptions;
QStringList LDAPExpire;
QStringList LDAPChange;
QList<int> uid;
QList<int> iPrimaryGID;
QStringList ASIPGroupI;
QStringList iNFSPath;
QStringList iServerURL;
QStringList ipath;
QStringList HomeDirectoryQuota;
QStringList iShellPath;
QStringList iPicturePath;
QStringList PrintServiceUserData;
QStringList forwardaddress;
QStringList MailAttribute;
QStringList MCXSettings;
QStringList MCXFlags;
QStringList ASIPComment;
QStringList iKeyword;
QStringList LDAPServicesLocator;
QStringList LDAPSMBHome;
QStringList LDAPSMBHomeDrive;
QStringList LDAPSMBProfilePath;
QStringList LDAPSMBScriptPath;
QStringList LDAPtitle;
QStringList LDAPorganization;
QStringList LDAPdepartment;
QStringList LDAPbuilding;
QStringList LDAPcompany;
QStringList LDAPphonenumber;
QStringList LDAPmobilenumber;
QStringList LDAPfaxnumber;
QStringList LDAPpagernumber;
QStringList LDAPemailaddress;
QStringList LDAPstreet;
QStringList LDAPcity;
QStringList LDAPstate;
QStringList LDAPpostalcode;
QStringList LDAPcountry;
QStringList LDAPWeblog;
QStringList LDAPChat;
QStringList LDAPURL;
QStringList ComputerName;
QStringList EthernetAddress;
QStringList rtag1;
QStringList rtag2;
QStringList rtag3;
QStringList rtag4;
QStringList rtag5;
QList<int> anrn;
QList<int> ansn;
QStringList password;
QStringList iGid;
QStringList iinternetalias;
QStringList MOSXGroups;
QList<int> MOSXGIDs;

// A per-row text array has to be listed here to be reset, sized and checked with the rest. Its
// position is the number tableInStep reports: "string array 9" is Module1::studentID.
QList<QStringList*> stringArrays()
{
    return {&firstname,
            &middlename,
            &lastname,
            &fullname,
            &iusername,
            &username,
            &ishortname,
            &ASIPShort,
            &GUID,
            &Module1::studentID,
            &ipassword,
            &passwordtype,
            &PasswordPolicyOptions,
            &LDAPExpire,
            &LDAPChange,
            &ASIPGroupI,
            &iNFSPath,
            &iServerURL,
            &ipath,
            &HomeDirectoryQuota,
            &iShellPath,
            &iPicturePath,
            &PrintServiceUserData,
            &forwardaddress,
            &MailAttribute,
            &MCXSettings,
            &MCXFlags,
            &ASIPComment,
            &iKeyword,
            &LDAPServicesLocator,
            &LDAPSMBHome,
            &LDAPSMBHomeDrive,
            &LDAPSMBProfilePath,
            &LDAPSMBScriptPath,
            &LDAPtitle,
            &LDAPorganization,
            &LDAPdepartment,
            &LDAPbuilding,
            &LDAPcompany,
            &LDAPphonenumber,
            &LDAPmobilenumber,
            &LDAPfaxnumber,
            &LDAPpagernumber,
            &LDAPemailaddress,
            &LDAPstreet,
            &LDAPcity,
            &LDAPstate,
            &LDAPpostalcode,
            &LDAPcountry,
            &LDAPWeblog,
            &LDAPChat,
            &LDAPURL,
            &ComputerName,
            &EthernetAddress,
            &rtag1,
            &rtag2,
            &rtag3,
            &rtag4,
            &rtag5,
            &password,
            &iGid,
            &iinternetalias};
}

QList<QList<int>*> integerArrays()
{
    return {&uid, &iPrimaryGID, &anrn, &ansn};
}

QString firstShortName(int row)
{
    // cell returns a copy, so the cut below leaves the table as it is; a row outside the array
    // gives an empty text. "anna,abe" has its comma at 4 and gives "anna".
    QString first = cell(ASIPShort, row);
    const qsizetype comma = first.indexOf(u',');
    if (comma >= 0)
        first.truncate(comma);
    return first;
}

bool tableInStep(QString* why)
{
    // One more than the row count, for element 0: 3 users need 4 elements, and an empty table
    // still needs 1.
    const qsizetype want = qsizetype(Module1::numofusers) + 1;
    auto fail = [why](const QString& text) {
        if (why)
            *why = text;
        return false;
    };
    const QList<QStringList*> strings = stringArrays();
    for (int i = 0; i < strings.size(); ++i)
        if (strings[i]->size() != want)
            return fail(QStringLiteral("string array %1 has %2 elements").arg(i).arg(strings[i]->size()));
    const QList<QList<int>*> integers = integerArrays();
    for (int i = 0; i < integers.size(); ++i)
        if (integers[i]->size() != want)
            return fail(QStringLiteral("integer array %1 has %2 elements").arg(i).arg(integers[i]->size()));
    if (Module1::Users.size() != want)
        return fail(QStringLiteral("Users has %1 elements").arg(Module1::Users.size()));
    // The size check above makes these indexes valid. Element 0 is left out, so the scratch row
    // may lack a record.
    for (qsizetype k = 1; k < want; ++k)
        if (!Module1::Users[k])
            return fail(QStringLiteral("row %1 has no record").arg(k));
    return true;
}

void init()
{
    // The single element is a null string, which RedimImport takes as a sign that the array holds
    // nothing yet.
    for (QStringList* array : stringArrays())
        *array = QStringList{QString()};
    for (QList<int>* array : integerArrays())
        *array = QList<int>{0};
    MOSXGroups.clear();
    MOSXGIDs.clear();
}

} // namespace UsersModule

namespace Module1 {

namespace {
quint64 redimResets = 0;
} // namespace

void RedimReset()
{
    ++redimResets;
    for (QStringList* array : UsersModule::stringArrays())
        array->resize(1);
    for (QList<int>* array : UsersModule::integerArrays())
        array->resize(1, 0);
    // Module1::numofusers is not changed here, so tableInStep fails after a reset until the count
    // matches the table again.
    Users.resize(1);
}

void RedimImport(int n)
{
    // 3 rows give 4 elements; a negative count gives 1, and then no record is appended.
    const qsizetype size = qsizetype(n < 0 ? 0 : n) + 1;
    // A source fills a handful of the text arrays; the others stay empty. Every array that holds nothing yet takes
    // the same list of empty elements, shared, and gets a list of its own only when something writes to it (the
    // list's copy on write), so that the arrays no one fills cost no memory of their own.
    QStringList blank;
    for (QStringList* array : UsersModule::stringArrays()) {
        // A longer array, or a lone element that is not null, has content to keep. A non-null
        // empty string counts as content too.
        if (array->size() > 1 || (array->size() == 1 && !array->at(0).isNull())) {
            array->reserve(size);
            array->resize(size);
            continue;
        }
        // Built once, when the first array without content turns up; the later ones share it.
        if (blank.size() != size) {
            blank.reserve(size);
            blank.resize(size);
        }
        *array = blank;
    }
    for (QList<int>* array : UsersModule::integerArrays())
        array->resize(size, 0);
    // Taken before the first yield, so that a reset during any of the yields shows as a
    // difference.
    const quint64 sizing = redimResets;
    // The arrays are set to a size but Users is appended to, hence the reset beforehand: sizing
    // for 3 rows on top of 3 existing ones would leave 7 elements in Users instead of 4.
    Users.reserve(Users.size() + size - 1);
    // The new records live side by side in one block; each element owns a share of it, so that one element can
    // still be given a record of its own, and the block goes when the last of its records does.
    const auto block = std::make_shared<std::vector<UClass>>(size_t(size - 1));
    for (qsizetype k = 1; k < size && redimResets == sizing; ++k) {
        // The pointer refers to one record but shares ownership of the whole block. The vector
        // must never be resized, since that could move the records. Row 1 takes block element 0.
        Users.append(std::shared_ptr<UClass>(block, &(*block)[size_t(k - 1)]));
        // Code run from here sees the arrays at full length while Users is still growing. The loop
        // condition checks the counter again before the next append.
        YieldPoint();
    }
}

quint64 RedimCount()
{
    return redimResets;
}

} // namespace Module1
