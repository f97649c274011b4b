#pragma once

#include "kit/FolderItem.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <vector>

namespace exportcommon {
class RecordFile;
}

// The groups of the users export: the explicit groups of the users set-up, of which every account is a member,
// and the imported groups of the user table's group column, of which the accounts of the rows that carry them are
// members. The groups file and the preview's Groups column are built from the same collection.
namespace exportusers::groups {

// The imported groups of the table, distinct by their RecordName (compared without regard to case), in the order
// the rows first name them and written as first met: "Class 5A" and "Class 5-A" are one group, whose members are
// the rows of both, since the directory would keep only one record of that name. Every non-empty group of every
// row is collected, except one that bears the name or the RecordName of an explicit group: its members are every
// account already, and a second record of that name would replace the explicit group's full membership with a part
// of it. Of explicit groups that share a RecordName, the first is written, with its ID.
struct CollectedGroups
{
    QStringList names;
    // Case-folded RecordName → index in names.
    QHash<QString, int> index;
    // Every name as some row writes it → index in names, or -1 for the name of an explicit group; so that the rows,
    // which write the same few names again and again, are looked up without folding each name.
    QHash<QString, int> written;

    int indexOf(const QString& name) const;
};
CollectedGroups collectImportedGroups();

// The RecordName of a group: lower case, without " ", "'", "’", "." and "-" (imported groups also without ",").
QString foldedName(const QString& name, bool imported);

// Whether every explicit group and every group of the rows gives a RecordName; false, with the nameless groups named
// in *why, when one such as "..." or "- -" gives none: the directory refuses a group record without a name.
bool groupsHaveRecordNames(QString* why);

// Whether every group ID the users export would write lies in the directory's range (1 to 2147483647, 0 for none):
// the Primary Group ID of the set-up or, without one, of each row; the explicit groups' IDs; and the IDs counted from
// the first group ID, which must not step past the limit. False, with what is out of range in *why.
bool groupIdsInRange(QString* why);

// The member values one row gives a group: its short names in single mode, or in repeat mode the first short name
// numbered for each repeat.
QStringList memberValues(int row);

// The record lines of the groups file after its header: the explicit groups in list order, then the collected
// groups in collection order.
std::vector<QString> groupRecords(const CollectedGroups& groups);

// The target of the groups file: Module1::fimg when set, otherwise the users file's name without its extension
// followed by "-groups.txt", beside it (Module1::fimg is set to it).
kit::FolderItem groupsFileTarget();

// Writes the groups file; false with the reason in *error when it cannot be created or written, or when a group's
// record cannot be written as it is. *refused tells a record name that an earlier group of the file has, or a
// character that no directory record can hold (exportcommon::heldInRecord) in a group's record (nothing is written
// then). With staged, the file is only staged into it (RecordFile::stage), for the caller to
// put in place together with the users file.
bool writeGroupsFile(const kit::FolderItem& target, QString* error, exportcommon::RecordFile* staged = nullptr,
                     bool* refused = nullptr);

// The preview's Groups text of one row: the explicit group names, then the row's own groups that were collected,
// in collection order, each as the row writes it; all joined by ",".
QString previewGroupsText(int row, const CollectedGroups& groups, const QString& explicitText);

} // namespace exportusers::groups
