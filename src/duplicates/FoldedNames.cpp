/*
 * Splits name lists without copying, folds names for case-blind matching and looks up values by
 * hash. FoldedIndex gathers hashes and values in parallel arrays; seal turns them into an
 * open-addressing table over grouped values, which valuesOf then searches. Until seal has run, a
 * lookup finds nothing. Matching rests on the 64-bit hash alone, so a caller that needs certainty
 * must still compare the names.
 */
#include "duplicates/FoldedNames.h"

#include <algorithm>

namespace dupcheck {

// The result points into names, which must stay alive and unchanged while the view is used. A part
// number out of range gives a null view.
QStringView partView(const QString& names, int n)
{
    if (n < 1 || names.isEmpty())
        return QStringView();
    qsizetype from = 0;
    for (int field = 1; field < n; ++field) {
        const qsizetype at = names.indexOf(QLatin1Char(','), from);
        if (at < 0)
            return QStringView();
        from = at + 1;
    }
    const qsizetype end = names.indexOf(QLatin1Char(','), from);
    return QStringView(names).mid(from, end < 0 ? -1 : end - from);
}

QString foldedKey(const QString& name)
{
    const char16_t* units = reinterpret_cast<const char16_t*>(name.constData());
    qsizetype k = 0;
    while (k < name.size() && units[k] < 128 && !(units[k] >= u'A' && units[k] <= u'Z'))
        ++k;
    // A name that is ASCII without capitals, such as "anna7", is its own key and is returned
    // without building a new string.
    if (k == name.size())
        return name;
    QString key(name.size(), Qt::Uninitialized);
    char16_t* out = reinterpret_cast<char16_t*>(key.data());
    std::copy(units, units + k, out);
    // The second argument is the preceding unit as it stands in the name, not its folded form,
    // with 0 at the start. foldedHash does the same, so both fold alike.
    for (; k < name.size(); ++k)
        out[k] = foldedUnit(units[k], k > 0 ? units[k - 1] : 0);
    return key;
}

quint64 foldedHash(QStringView name)
{
    // FNV-1a over the folded units, then a final mix so that names differing in their last unit spread widely.
    quint64 h = 0xcbf29ce484222325ULL;
    char16_t last = 0;
    for (const QChar c : name) {
        const char16_t unit = c.unicode();
        h = (h ^ foldedUnit(unit, last)) * 0x100000001b3ULL;
        last = unit;
    }
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdULL;
    h ^= h >> 33;
    return h;
}

// Call this once, after the values are added: it empties m_hashes at the end, and a second call
// would then replace m_values with an empty list.
void FoldedIndex::seal()
{
    const std::size_t n = m_hashes.size();
    std::size_t size = 16;
    // A power of two lets the mask replace a modulo, and at least half the slots stay empty, so
    // probing ends. Ten values give 32 slots.
    while (size < 2 * n)
        size *= 2;
    m_slots.assign(size, Slot());
    const std::size_t mask = size - 1;
    // The slot of each value; the slots count their values, then learn where their values start.
    std::vector<quint32> slotOf(n);
    for (std::size_t k = 0; k < n; ++k) {
        const quint64 h = m_hashes[k];
        std::size_t slot = std::size_t(h) & mask;
        while (m_slots[slot].count > 0 && m_slots[slot].hash != h)
            slot = (slot + 1) & mask;
        m_slots[slot].hash = h;
        ++m_slots[slot].count;
        slotOf[k] = quint32(slot);
    }
    int start = 0;
    // Running totals become start positions: counts 2, 0, 3 give starts 0, 2, 2.
    for (Slot& slot : m_slots) {
        slot.start = start;
        start += slot.count;
    }
    std::vector<int> grouped(n);
    std::vector<int> filled(size, 0);
    for (std::size_t k = 0; k < n; ++k) {
        const std::size_t slot = slotOf[k];
        // Values with the same hash keep the order in which they were added, which the binary
        // search in valuesOf depends on.
        grouped[std::size_t(m_slots[slot].start + filled[slot]++)] = m_values[k];
    }
    m_values = std::move(grouped);
    m_hashes = std::vector<quint64>();
}

std::pair<const int*, const int*> FoldedIndex::valuesOf(quint64 h, int after) const
{
    if (m_slots.empty())
        return {nullptr, nullptr};
    const std::size_t mask = m_slots.size() - 1;
    std::size_t slot = std::size_t(h) & mask;
    while (m_slots[slot].count > 0 && m_slots[slot].hash != h)
        slot = (slot + 1) & mask;
    // An unknown hash stops at an empty slot, whose count of 0 makes the range empty.
    const Slot& found = m_slots[slot];
    const int* first = m_values.data() + found.start;
    const int* last = first + found.count;
    // Needs each group in ascending order. With values 3, 7, 9 and after = 7, the range holds only
    // 9; INT_MIN asks for the whole group.
    if (after != INT_MIN)
        first = std::upper_bound(first, last, after);
    return {first, last};
}

} // namespace dupcheck
