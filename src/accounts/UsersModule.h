#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The user table: one array per attribute, element k of every array describing the person of row k. Rows are 1 to
// Module1::numofusers; element 0 is the scratch row, which belongs to no imported person. Module1::studentID and
// Module1::Users are the table's other two arrays. An "i" prefix marks a value taken over as imported, beside
// which the system may put a formulated value or a batch setting.
namespace UsersModule {

// Names and identity.
extern QStringList firstname;
extern QStringList middlename;
extern QStringList lastname;
extern QStringList fullname;
extern QStringList iusername;
extern QStringList username; // the formulated user name
extern QStringList ishortname;
extern QStringList ASIPShort; // the formulated short name(s), separated by ","
extern QStringList GUID;

// Password and IDs.
extern QStringList ipassword;
extern QStringList passwordtype;
extern QStringList PasswordPolicyOptions;
extern QStringList LDAPExpire;
extern QStringList LDAPChange;
extern QList<int> uid; // 0 = none
extern QList<int> iPrimaryGID;
extern QStringList ASIPGroupI; // the first (or only) group

// Home, login and management.
extern QStringList iNFSPath;
extern QStringList iServerURL;
extern QStringList ipath;
extern QStringList HomeDirectoryQuota;
extern QStringList iShellPath;
extern QStringList iPicturePath;
extern QStringList PrintServiceUserData;
extern QStringList forwardaddress;
extern QStringList MailAttribute;
extern QStringList MCXSettings;
extern QStringList MCXFlags;
extern QStringList ASIPComment;
extern QStringList iKeyword;
extern QStringList LDAPServicesLocator;
extern QStringList LDAPSMBHome;
extern QStringList LDAPSMBHomeDrive;
extern QStringList LDAPSMBProfilePath;
extern QStringList LDAPSMBScriptPath;

// Contact and organisation.
extern QStringList LDAPtitle;
extern QStringList LDAPorganization;
extern QStringList LDAPdepartment;
extern QStringList LDAPbuilding;
extern QStringList LDAPcompany;
extern QStringList LDAPphonenumber;
extern QStringList LDAPmobilenumber;
extern QStringList LDAPfaxnumber;
extern QStringList LDAPpagernumber;
extern QStringList LDAPemailaddress;
extern QStringList LDAPstreet;
extern QStringList LDAPcity;
extern QStringList LDAPstate;
extern QStringList LDAPpostalcode;
extern QStringList LDAPcountry;
extern QStringList LDAPWeblog;
extern QStringList LDAPChat;
extern QStringList LDAPURL;

// Computers, free values and duplicate numbers.
extern QStringList ComputerName;
extern QStringList EthernetAddress;
extern QStringList rtag1;
extern QStringList rtag2;
extern QStringList rtag3;
extern QStringList rtag4;
extern QStringList rtag5;
extern QList<int> anrn; // number appended to the user name by the duplicate checks, 0 for none
extern QList<int> ansn; // number appended to the short name, 0 for none

// Sized with the table and kept in step with it; nothing reads or writes them.
extern QStringList password;
extern QStringList iGid;
extern QStringList iinternetalias;

// The users export's group list (not per row): parallel arrays, empty at start.
extern QStringList MOSXGroups;
extern QList<int> MOSXGIDs;

// Every per-row string array (Module1::studentID included) and every per-row integer array, for code that treats
// them all alike.
QList<QStringList*> stringArrays();
QList<QList<int>*> integerArrays();

// Element row of an array, or an empty value when the array has no such element.
inline QString cell(const QStringList& array, int row)
{
    return row >= 0 && row < array.size() ? array.at(row) : QString();
}
inline int cell(const QList<int>& array, int row)
{
    return row >= 0 && row < array.size() ? array.at(row) : 0;
}
// The empty value of a row past an array's end. At namespace scope, so that reading it needs no first-use check.
inline const QString noCell;

// The same without a copy of the text, for loops over many rows.
inline const QString& cellRef(const QStringList& array, int row)
{
    return row >= 0 && row < array.size() ? array.at(row) : noCell;
}

// The row's first short name: its short names (ASIPShort) up to the first ",", all of them when there is one.
QString firstShortName(int row);

// True when every per-row array and Module1::Users hold exactly the elements 0 to Module1::numofusers and every
// element of Module1::Users from 1 on holds a record; otherwise false with the first mismatch in *why.
bool tableInStep(QString* why = nullptr);

// Gives every array its initial state: one empty element (or 0), the group list empty.
void init();

} // namespace UsersModule

namespace Module1 {

// Shrinks every per-row array and Module1::Users to element 0; element 0 keeps its value and its record.
void RedimReset();

// Resizes every per-row array to the elements 0 to n, keeping the elements already present, and appends n new
// records with empty groups to Module1::Users, yielding after each. Callers run RedimReset first. A negative n
// counts as 0. When the table is reset again during one of its yields (a newer build started from the event loop),
// it appends no more records: the newer sizing owns the table.
void RedimImport(int n);

// How many times RedimReset has run. Code that fills the table across yields compares it with the value it saw
// after its own reset, and stops when a newer sizing has taken the table over.
quint64 RedimCount();

} // namespace Module1
