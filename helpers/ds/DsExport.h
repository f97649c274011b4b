#pragma once

#include "ds/DsFormat.h"
#include "ds/DsNodeStore.h"

#include <QList>
#include <QString>
#include <QStringList>

class QIODevice;

namespace ds {

struct ExportColumns
{
    QStringList attributes;
    QList<int> ids; // the table's id of each attribute, -1 for one that no record has
};

// The attributes an export of a node's records of a type writes, in order: RecordName first; for users then
// RealName and UniqueID, in the order that readers of each node rely on (the local node RealName first, the LDAP
// nodes UniqueID first), also when no record has them; then the other attributes the node knows for the type, in
// the order it first met them. Excluded attributes are left out, leading ones included.
ExportColumns exportColumns(const NodeStore& node, RecordType type, const QStringList& excluded);

// Writes the node's records of a type to a device as a directory import file in the standard form.
bool exportRecords(const NodeStore& node, RecordType type, const QStringList& excluded, QIODevice* device);

} // namespace ds
