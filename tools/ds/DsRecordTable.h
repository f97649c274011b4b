#pragma once

#include "ds/DsByteStore.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>

namespace ds {

// The records of one record type in a node. A record is a view of its text in the standard form (fields joined
// by colons) and a layout that says which attribute each field belongs to. The text lies in a buffer that the
// table keeps alive: the file it was read from, or the table's own store for records it built. Records read from
// one file share one layout, so a record costs little more than its text. Records are found by their name, the
// first value of RecordName, compared without regard to case.
class RecordTable
{
public:
    struct Record
    {
        const char* data = nullptr;
        quint32 size = 0;
        quint32 layout = 0;

        QByteArrayView text() const { return QByteArrayView(data, size); }
    };
    // An attribute and its field in the standard escaped form.
    using Field = std::pair<int, QByteArray>;
    // An attribute id in a layout that stands for a column of no attribute.
    static constexpr int NoAttribute = -1;

    // The attribute names in the order they were first met; an attribute's id is its index here.
    const QStringList& attributes() const { return m_attributes; }
    int attributeId(const QString& attribute);
    int findAttribute(const QString& attribute) const { return m_attributeIds.value(attribute, NoAttribute); }

    quint32 layoutId(const QList<int>& attributeIds);
    const QList<int>& layout(quint32 id) const { return m_layouts[id]; }
    qsizetype layoutCount() const { return m_layouts.size(); }

    // Keeps a buffer alive for as long as the table, because records point into it.
    void keep(std::shared_ptr<const void> buffer) { m_buffers.push_back(std::move(buffer)); }
    // Copies text into the table's own store; the view stays valid as long as the table.
    QByteArrayView store(QByteArrayView text);

    qsizetype size() const { return m_records.size(); }
    bool isEmpty() const { return m_records.isEmpty(); }
    const Record& record(qsizetype index) const { return m_records[index]; }
    void reserve(qsizetype count);

    // The index of the record with that name (UTF-8), or -1.
    qsizetype indexOf(QByteArrayView name) const;
    // Adds a record whose name the caller has checked to be new; the record keeps its place from now on.
    void append(Record record, QByteArrayView name);
    // Puts another record in the place of one; its name must stay the same.
    void replace(qsizetype index, Record record) { m_records[index] = record; }

    // A record's attributes that have a value, with their fields, in its layout's order.
    QList<Field> fields(qsizetype index) const;
    // Builds a record from attributes and their fields; empty fields are left out.
    Record makeRecord(const QList<Field>& fields);

    // The form in which names are compared.
    static QByteArray nameKey(QByteArrayView name);

private:
    QStringList m_attributes;
    QHash<QString, int> m_attributeIds;
    QList<QList<int>> m_layouts;
    QHash<QList<int>, quint32> m_layoutIds;
    QList<Record> m_records;
    QHash<QByteArray, qsizetype> m_byName;
    QList<std::shared_ptr<const void>> m_buffers;
    std::shared_ptr<ByteStore> m_own;
};

} // namespace ds
