#pragma once

#include "duplicates/DuplicateState.h"

#include <QList>
#include <QString>
#include <QStringView>

// Short names the directory cannot take as record names. A row's short-name text becomes the record names of its
// account, split at ",", the first of them the record's own name: an empty text, or one that begins with ",", gives a
// record whose name is empty, and a ":" or a line break would end the field or the record of the directory import
// file (an empty name after the first, of "a," or "a,,b", names nothing and is left out). The directory refuses such
// a record, or keeps it under a name nobody chose, so no check method lets one through: the short-name
// check halts on them before it compares anything (the sorted, the pairwise and the repeat method alike), names the
// rows and marks them in the table, and the users export's last guard refuses them again whatever the checks did.
namespace dupcheck {

// The text cannot be a row's record names (see above).
bool unusableShortName(QStringView shortNames);

// A row's account whose short name is unusable, with the text as the export writes it (the repeat number in place
// in repeat mode).
struct UnusableShortName
{
    int row = 0;
    int repeat = 0; // 1 to Module1::urpt in repeat mode, else 0
    QString text;
};

// Every account of rows 1 to Module1::numofusers whose short name (UsersModule::ASIPShort, each repeat in repeat
// mode) is unusable, in row order.
QList<UnusableShortName> unusableShortNames();

// The conflict report of a check halted by them: a first line ("Duplicate checking halted because at least one blank
// was encountered in Short Names." when a short name is empty), then one entry per account naming its row, person
// and short name.
QString unusableShortNamesReport(const QList<UnusableShortName>& found);

// The rows of the accounts, each once, in order.
QList<int> rowsOf(const QList<UnusableShortName>& found);

} // namespace dupcheck
