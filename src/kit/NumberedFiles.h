#pragma once

#include <QSet>
#include <QString>
#include <QStringList>

namespace kit {

// Lists saved one item a file, each file named "<position>-<item name>" (the Distributor's jobs, the permission
// sets). When some file of a save could not be written, the files of the save before stay, so that nothing is lost;
// but an item that moved (after an insertion, a removal or a drag) was written under a new name, and its old file
// would bring it back a second time at the next start. These are the files of `before` that the save did not write
// and whose item name, the part after the number, the save did write under another number.
QStringList supersededFiles(const QStringList& before, const QSet<QString>& written);

} // namespace kit
