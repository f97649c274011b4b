#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

// The computers export's two directory import files: the computers file (record type Computers, one record per
// row of the user table) and the computer-groups file (record type ComputerGroups). Both use the escape form of
// the users export (exportcommon): every value is escaped on its own, so no character of a name, address, keyword
// or comment can end a field, add a value or end the record. The batch comment and keywords of the set-up have their
// per-row tags filled; a value of the table is written as it stands, the import's "<colon>" taken back.
namespace exportdirect {

// The header lines, without a line end: 224 and 147 characters.
const QString& computersHeader();
const QString& computerGroupsHeader();
constexpr int ComputersFieldCount = 6;
constexpr int ComputerGroupsFieldCount = 3;

// The escaping of an Ethernet address as the table keeps it: an address that holds "\:" anywhere is left as it
// is, otherwise every ":" becomes "\:". Applying it again changes nothing.
QString escapedEthernetAddress(const QString& address);

// The record name of a row: its computer name as the file gives it to the directory. The computers file names the
// record so, and the computer groups list their members so.
QString recordName(int row);

// The computers file's record line of a row, without a line end: name, Ethernet address, keywords (the batch
// keywords when set, else the row's), comment (the batch comment when set, else the row's) and two empty fields.
// It is built into a text the caller keeps from row to row, so that its memory is reused.
void buildComputerRecord(QString& record, int row);

// The directory holds one record of a name, names compared as it folds them (RecordNames::directoryKey), and keeps
// the last of a file's records of one name; so groups whose names fold to one are written as one record with every
// member of each.
//
// The explicit groups of the set-up (UsersModule::MOSXGroups), each folded name once, in list order and spelled as
// first met. Each lists every computer of the table, so two of one folded name are one group.
QStringList explicitGroups();

// The imported groups of the table: the first group of each row (UsersModule::ASIPGroupI), distinct when compared
// as the directory folds names, in the order the rows first name them and spelled as first met. A group that bears
// the name of an explicit group is left out: the explicit group already lists every computer, its own among them,
// and a second record of that name would replace that full membership with a part of it.
struct ImportedGroups
{
    QStringList names;
    // Case-folded name → index in names.
    QHash<QString, int> index;
};
ImportedGroups collectImportedGroups();

// The record lines of the computer-groups file after its header: every explicit group (explicitGroups()) with
// every computer of the table in row order, then every imported group with the computers of its rows. A
// group without members keeps its third field ("name:name:").
std::vector<QString> groupRecords(const ImportedGroups& groups);

} // namespace exportdirect
