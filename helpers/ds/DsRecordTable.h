#pragma once

#include "ds/DsByteStore.h"
#include "ds/DsHash.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QList>
#include <QString>
#include <QStringList>

#include <memory>
#include <utility>
#include <vector>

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
    int findAttribute(const QString& attribute) const
    {
        const auto it = m_attributeIds.find(attribute);
        return it == m_attributeIds.end() ? NoAttribute : it->second;
    }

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
    // Adds a record whose name the caller has checked to be new; the record keeps its place from now on. The name
    // must lie in a buffer that the table keeps (as the record's text does): when it is its own compared form, the
    // table keeps no copy of it.
    void append(Record record, QByteArrayView name);
    // Puts another record in the place of one; its name must stay the same.
    void replace(qsizetype index, Record record) { m_records[index] = record; }

    // A record's attributes that have a value, with their fields, in its layout's order.
    QList<Field> fields(qsizetype index) const;
    // Builds a record from attributes and their fields; empty fields are left out.
    Record makeRecord(const QList<Field>& fields);

    // The form in which names are compared.
    static QByteArray nameKey(QByteArrayView name);
    // Whether a name is its own compared form (ASCII without capitals), which most names are.
    static bool isOwnKey(QByteArrayView name);

private:
    // The slot where a key is, or the free slot where it belongs.
    std::size_t slotOf(QByteArrayView key) const;
    // Makes the index hold records records at most half full.
    void growIndex(qsizetype records);

    QStringList m_attributes;
    HashMap<QString, int> m_attributeIds;
    QList<QList<int>> m_layouts;
    HashMap<QList<int>, quint32> m_layoutIds;
    QList<Record> m_records;
    // The compared form of each record's name: a view of the name itself where it is its own key, else of a key in
    // the table's own store.
    QList<QByteArrayView> m_keys;
    // The index of the names: open addressing over a power-of-two number of slots, each holding a record's index
    // plus one (0 for a free slot). Millions of records cost a few bytes each.
    std::vector<quint32> m_slots;
    QList<std::shared_ptr<const void>> m_buffers;
    std::shared_ptr<ByteStore> m_own;
};

} // namespace ds
