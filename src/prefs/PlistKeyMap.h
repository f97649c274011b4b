#pragma once

#include <QHash>
#include <QRandomGenerator>
#include <QtGlobal>

#include <memory>
#include <QString>

#include <utility>
#include <vector>

namespace prefs {

// How many keys the tables of the maps below and of a node's entries have compared so far to find one through the
// hash of its key: a few for each lookup, whatever the keys.
inline qint64 s_keysCompared = 0;
inline qint64 keysCompared()
{
    return s_keysCompared;
}

// The hash that places a key in those tables: qHash with a seed drawn once a run. The keys of a list are its author's
// to choose; under a hash anyone can work out beforehand they could all be given one place, and every lookup would
// then walk past all the others (40,000 such keys, a 1.3 MB file, took half a minute to read).
inline size_t keyHash(const QString& key)
{
    static const size_t seed = size_t(QRandomGenerator::system()->generate64());
    return qHash(key, seed);
}

// Empties the place hole of a table of places by the hash of their keys (open addressing, -1 for none): the places
// after it move back where their home (home(slot)) lies at or before it, so that none is cut off from its home.
template <typename Home> void emptyPlace(std::vector<qint32>& table, size_t hole, const Home& home)
{
    const size_t mask = table.size() - 1;
    for (size_t b = (hole + 1) & mask; table[b] >= 0; b = (b + 1) & mask) {
        const size_t want = home(table[b]);
        // The entry at b stays when its home lies after the hole, up to b (cyclically).
        const bool stays = hole <= b ? (hole < want && want <= b) : (hole < want || want <= b);
        if (stays)
            continue;
        table[hole] = table[b];
        hole = b;
    }
    table[hole] = -1;
}

// A map from keys to values that costs a node of a property list little more than its entries. Most nodes hold a
// few entries (a window's bounds, a control's state): a hash table of its own would cost each of them some
// kilobytes, as Qt's hashes make room for dozens of entries at once. The entries stand side by side and a few are
// found by looking at each; past Linear of them a table of their places by the hash of their keys (open addressing,
// four bytes a place, at most half of them taken) finds them, so that a node of many entries still finds any of
// them in constant time. The order of the entries is no order the callers see.
template <typename V> class KeyMap
{
public:
    // The most entries found by looking at each of them.
    static constexpr qsizetype Linear = 8;

    KeyMap() = default;

    qsizetype size() const { return m_body ? qsizetype(m_body->items.size()) : 0; }
    bool isEmpty() const { return size() == 0; }
    bool contains(const QString& key) const { return place(key) >= 0; }

    // The value under key, or nullptr.
    const V* get(const QString& key) const
    {
        const qsizetype at = place(key);
        return at < 0 ? nullptr : &m_body->items[size_t(at)].second;
    }
    V* get(const QString& key)
    {
        const qsizetype at = place(key);
        return at < 0 ? nullptr : &m_body->items[size_t(at)].second;
    }
    V value(const QString& key, const V& fallback = V()) const
    {
        const V* found = get(key);
        return found ? *found : fallback;
    }

    // Stores value under key, replacing what it held.
    void insert(const QString& key, V value)
    {
        if (V* found = get(key)) {
            *found = std::move(value);
            return;
        }
        if (!m_body)
            m_body = std::make_unique<Body>();
        m_body->items.emplace_back(key, std::move(value));
        if (m_body->table.empty() && size() <= Linear)
            return;
        if (qsizetype(m_body->table.size()) < 2 * size())
            buildIndex();
        else
            put(size() - 1);
    }

    // Removes the entry under key; whether there was one.
    bool remove(const QString& key)
    {
        const qsizetype at = place(key);
        if (at < 0)
            return false;
        const qsizetype last = size() - 1;
        if (!m_body->table.empty()) {
            unplace(at);
            if (at != last)
                m_body->table[size_t(bucketOf(last))] = qint32(at);
        }
        if (at != last)
            m_body->items[size_t(at)] = std::move(m_body->items[size_t(last)]);
        m_body->items.pop_back();
        if (m_body->items.empty())
            m_body.reset();
        return true;
    }

    void clear() { m_body.reset(); }

    // Every entry, in no particular order.
    const std::vector<std::pair<QString, V>>& entries() const
    {
        static const std::vector<std::pair<QString, V>> none;
        return m_body ? m_body->items : none;
    }

private:
    size_t mask() const { return m_body->table.size() - 1; }
    size_t home(const QString& key) const { return keyHash(key) & mask(); }

    // The bucket of the table that holds the entry at slot.
    qsizetype bucketOf(qsizetype slot) const
    {
        for (size_t b = home(m_body->items[size_t(slot)].first);; b = (b + 1) & mask()) {
            if (m_body->table[b] == slot)
                return qsizetype(b);
        }
    }

    qsizetype place(const QString& key) const
    {
        if (!m_body)
            return -1;
        if (m_body->table.empty()) {
            for (size_t i = 0; i < m_body->items.size(); ++i) {
                if (m_body->items[i].first == key)
                    return qsizetype(i);
            }
            return -1;
        }
        for (size_t b = home(key); m_body->table[b] >= 0; b = (b + 1) & mask()) {
            ++s_keysCompared;
            if (m_body->items[size_t(m_body->table[b])].first == key)
                return m_body->table[b];
        }
        return -1;
    }

    void put(qsizetype slot)
    {
        size_t b = home(m_body->items[size_t(slot)].first);
        while (m_body->table[b] >= 0)
            b = (b + 1) & mask();
        m_body->table[b] = qint32(slot);
    }

    // Takes the entry at slot out of the table, moving the entries after it back so that none is cut off from its
    // home bucket.
    void unplace(qsizetype slot)
    {
        emptyPlace(m_body->table, size_t(bucketOf(slot)),
                   [this](qint32 other) { return home(m_body->items[size_t(other)].first); });
    }

    void buildIndex()
    {
        std::vector<qint32>().swap(m_body->table);
        if (size() <= Linear)
            return;
        size_t buckets = 16;
        while (buckets < size_t(4 * size()))
            buckets *= 2;
        m_body->table.assign(buckets, -1);
        for (qsizetype i = 0; i < size(); ++i)
            put(i);
    }

    // The entries and the table of their places by the hash of their keys (-1 for none; empty for few entries),
    // made with the first entry: a map without entries is a pointer.
    struct Body
    {
        std::vector<std::pair<QString, V>> items;
        std::vector<qint32> table;
    };
    std::unique_ptr<Body> m_body;
};

} // namespace prefs
