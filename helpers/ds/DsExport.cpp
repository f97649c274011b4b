/*
 * Settles which columns an export has, then has the node's table written in that order. The names
 * and the table's ids are built as parallel lists and handed to writeTable together, so the
 * entries at one place must belong to the same attribute. The result of the export is what the
 * final flush of the sink reports.
 */
#include "ds/DsExport.h"

#include "ds/DsHash.h"
#include "ds/DsWriter.h"

namespace ds {

ExportColumns exportColumns(const NodeStore& node, RecordType type, const QStringList& excluded)
{
    const RecordTable& table = node.table(type);
    QStringList leading{recordNameAttribute()};
    if (type == RecordType::Users) {
        const QString realName = standardAttribute(u"RealName");
        const QString uniqueId = standardAttribute(u"UniqueID");
        leading << (isLocalNode(node.nodePath()) ? QStringList{realName, uniqueId} : QStringList{uniqueId, realName});
    }
    ExportColumns columns;
    // Starting the set with the excluded names lets one test refuse both an excluded attribute and
    // one already added as a leading column.
    HashSet<QString> taken(excluded.begin(), excluded.end());
    auto add = [&](const QString& attribute) {
        if (taken.insert(attribute).second) {
            columns.attributes.append(attribute);
            columns.ids.append(table.findAttribute(attribute));
        }
    };
    for (const QString& attribute : leading)
        add(attribute);
    for (const QString& attribute : table.attributes())
        add(attribute);
    return columns;
}

bool exportRecords(const NodeStore& node, RecordType type, const QStringList& excluded, QIODevice* device)
{
    const ExportColumns columns = exportColumns(node, type, excluded);
    TextSink sink(device);
    writeTable(node.table(type), type, columns.attributes, columns.ids, sink);
    return sink.flush();
}

} // namespace ds
