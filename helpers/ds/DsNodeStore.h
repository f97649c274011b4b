#pragma once

#include "ds/DsFormat.h"
#include "ds/DsRecordTable.h"

#include <QString>

#include <array>

namespace ds {

// One directory node: its records of every type. It is kept in one file of the data folder and always read and
// written whole; a save writes the new state beside the old file and then puts it in the old one's place, so the
// node on disk is either the old state or the new one, never a mixture.
class NodeStore
{
public:
    explicit NodeStore(QString nodePath = {}) : m_nodePath(std::move(nodePath)) {}

    const QString& nodePath() const { return m_nodePath; }
    RecordTable& table(RecordType type) { return m_tables[int(type)]; }
    const RecordTable& table(RecordType type) const { return m_tables[int(type)]; }

    // Reads the node's file; a file that does not exist yet is an empty node.
    bool load(const QString& file, QString* error);
    bool save(const QString& file, QString* error) const;

    // The store's text (UTF-8), as load reads it and save writes it.
    bool readText(const QByteArray& text, QString* error);

private:
    QString m_nodePath;
    std::array<RecordTable, RecordTypeCount> m_tables;
};

// Where a node's records lie in the data folder: "Local/Default.dsnode" for "/Local/Default" and
// "LDAPv3/<server>.dsnode" for "/LDAPv3/<server>". False, with a message, for any other node path.
bool nodeStoreFile(const QString& dataDir, const QString& nodePath, QString* file, QString* error);

// Whether the node is one that lists RealName before UniqueID in its exports (the local node); the LDAP nodes
// list UniqueID first.
bool isLocalNode(const QString& nodePath);

} // namespace ds
