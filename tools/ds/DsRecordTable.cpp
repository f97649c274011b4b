/*
 * Interns attribute names and column layouts as list indexes, so a record needs only a view of its
 * text and a layout number. makeRecord joins fields into stored text under a layout, and fields
 * splits it again by that layout. A record that makeRecord returns cannot be found by name until
 * append enters it in the name index.
 */
#include "ds/DsRecordTable.h"

#include "ds/DsFormat.h"

#include <QVarLengthArray>

namespace ds {

int RecordTable::attributeId(const QString& attribute)
{
    const auto it = m_attributeIds.constFind(attribute);
    if (it != m_attributeIds.constEnd())
        return *it;
    const int id = int(m_attributes.size());
    m_attributes.append(attribute);
    m_attributeIds.insert(attribute, id);
    return id;
}

quint32 RecordTable::layoutId(const QList<int>& attributeIds)
{
    const auto it = m_layoutIds.constFind(attributeIds);
    if (it != m_layoutIds.constEnd())
        return *it;
    const quint32 id = quint32(m_layouts.size());
    m_layouts.append(attributeIds);
    m_layoutIds.insert(attributeIds, id);
    return id;
}

QByteArrayView RecordTable::store(QByteArrayView text)
{
    if (!m_own) {
        m_own = std::make_shared<ByteStore>();
        keep(m_own);
    }
    return m_own->add(text);
}

void RecordTable::reserve(qsizetype count)
{
    m_records.reserve(count);
    m_byName.reserve(count);
}

QByteArray RecordTable::nameKey(QByteArrayView name)
{
    // Plain ASCII skips the costlier Unicode case folding, which would give the same key.
    for (const char c : name) {
        if (uchar(c) >= 0x80)
            return QString::fromUtf8(name).toCaseFolded().toUtf8();
    }
    return name.toByteArray().toLower();
}

qsizetype RecordTable::indexOf(QByteArrayView name) const
{
    return m_byName.value(nameKey(name), -1);
}

void RecordTable::append(Record record, QByteArrayView name)
{
    // The size before the append is the new record's index, so this comes first.
    m_byName.insert(nameKey(name), m_records.size());
    m_records.append(record);
}

QList<RecordTable::Field> RecordTable::fields(qsizetype index) const
{
    const Record& r = m_records[index];
    const QList<int>& ids = m_layouts[r.layout];
    QVarLengthArray<QByteArrayView, 64> parts;
    splitStandardFields(r.text(), parts);
    QList<Field> out;
    for (qsizetype i = 0; i < ids.size() && i < parts.size(); ++i) {
        // With ids {0, -1, 2} and parts "a", "b" and "", only {0, "a"} comes out.
        if (ids[i] != NoAttribute && !parts[i].isEmpty())
            out.append(Field{ids[i], parts[i].toByteArray()});
    }
    return out;
}

RecordTable::Record RecordTable::makeRecord(const QList<Field>& fields)
{
    QByteArray text;
    QList<int> ids;
    for (const Field& f : fields) {
        // Text and ids skip an empty field together, which keeps columns aligned: {3, "a"}, {5,
        // ""}, {7, "b"} become "a:b" with layout {3, 7}.
        if (f.second.isEmpty())
            continue;
        if (!ids.isEmpty())
            text += ':';
        text += f.second;
        ids.append(f.first);
    }
    const QByteArrayView stored = store(text);
    return Record{stored.data(), quint32(stored.size()), layoutId(ids)};
}

} // namespace ds
