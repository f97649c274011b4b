/*
 * Holds the records of one type as views of text, with shared layouts and a hash index over the
 * case-folded names. append adds to m_keys and m_records together, so one index serves both, and
 * m_slots leads from a key to that index. indexOf folds a name the same way before it probes.
 * makeRecord only builds a record; it joins the table through append or replace.
 */
#include "ds/DsRecordTable.h"

#include "ds/DsFormat.h"

#include <QVarLengthArray>

namespace ds {

int RecordTable::attributeId(const QString& attribute)
{
    const auto it = m_attributeIds.find(attribute);
    if (it != m_attributeIds.end())
        return it->second;
    const int id = int(m_attributes.size());
    m_attributes.append(attribute);
    m_attributeIds.emplace(attribute, id);
    return id;
}

quint32 RecordTable::layoutId(const QList<int>& attributeIds)
{
    const auto it = m_layoutIds.find(attributeIds);
    if (it != m_layoutIds.end())
        return it->second;
    const quint32 id = quint32(m_layouts.size());
    m_layouts.append(attributeIds);
    m_layoutIds.emplace(attributeIds, id);
    return id;
}

QByteArrayView RecordTable::store(QByteArrayView text)
{
    // The store is made on first use, so a table that builds no text of its own has none.
    if (!m_own) {
        m_own = std::make_shared<ByteStore>();
        keep(m_own);
    }
    return m_own->add(text);
}

void RecordTable::reserve(qsizetype count)
{
    m_records.reserve(count);
    m_keys.reserve(count);
    growIndex(count);
}

QByteArray RecordTable::nameKey(QByteArrayView name)
{
    // One byte outside ASCII sends the whole name through Unicode case folding; plain ASCII such
    // as "Anna" takes the cheaper way to "anna".
    for (const char c : name) {
        if (uchar(c) >= 0x80)
            return utf8Text(name).toCaseFolded().toUtf8();
    }
    return name.toByteArray().toLower();
}

bool RecordTable::isOwnKey(QByteArrayView name)
{
    for (const char c : name) {
        if (uchar(c) >= 0x80 || (c >= 'A' && c <= 'Z'))
            return false;
    }
    return true;
}

std::size_t RecordTable::slotOf(QByteArrayView key) const
{
    // The mask works only with a power-of-two size above zero. The search ends because growIndex
    // leaves at least half of the slots free.
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = qHash(key, qGlobalQHashSeed()) & mask;
    while (m_slots[slot] != 0 && m_keys[m_slots[slot] - 1] != key)
        slot = (slot + 1) & mask;
    return slot;
}

void RecordTable::growIndex(qsizetype records)
{
    std::size_t wanted = 16;
    // For 20 records the size doubles from 16 to 64, the first power of two not below 40.
    while (wanted < std::size_t(records) * 2)
        wanted *= 2;
    if (wanted <= m_slots.size())
        return;
    m_slots.assign(wanted, 0);
    // A key's slot depends on the mask, so all keys are placed anew after growing.
    for (qsizetype i = 0; i < m_keys.size(); ++i)
        m_slots[slotOf(m_keys[i])] = quint32(i + 1);
}

qsizetype RecordTable::indexOf(QByteArrayView name) const
{
    if (m_slots.empty())
        return -1;
    // A null folded key means that the name can be looked up as it is, without a copy.
    const QByteArray folded = isOwnKey(name) ? QByteArray() : nameKey(name);
    const quint32 found = m_slots[slotOf(folded.isNull() ? name : QByteArrayView(folded))];
    // A free slot holds 0, which becomes -1 here.
    return qsizetype(found) - 1;
}

void RecordTable::append(Record record, QByteArrayView name)
{
    const QByteArrayView key = isOwnKey(name) ? name : store(nameKey(name));
    // Growing moves the slots, so it must come before the search for one.
    growIndex(m_keys.size() + 1);
    const std::size_t slot = slotOf(key);
    m_keys.append(key);
    m_records.append(record);
    m_slots[slot] = quint32(m_keys.size());
}

QList<RecordTable::Field> RecordTable::fields(qsizetype index) const
{
    const Record& r = m_records[index];
    const QList<int>& ids = m_layouts[r.layout];
    QVarLengthArray<QByteArrayView, 64> parts;
    splitStandardFields(r.text(), parts);
    QList<Field> out;
    for (qsizetype i = 0; i < ids.size() && i < parts.size(); ++i) {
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
        // Skipping the id along with the empty field keeps text and layout in step: "a", "" and
        // "c" for the ids 0, 1 and 2 give "a:c" with the layout 0, 2.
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
