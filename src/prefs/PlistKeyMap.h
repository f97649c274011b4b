#pragma once

#include <QHash>
#include <QString>

#include <memory>
#include <utility>
#include <vector>

namespace prefs {

// A map from keys to values that costs a node of a property list little more than its entries. Most nodes hold a
// few entries (a window's bounds, a control's state): a hash table of its own would cost each of them some
// kilobytes, as Qt's hashes make room for dozens of entries at once. The entries stand side by side and a few are
// found by looking at each; past Linear of them a hash of the keys finds their places, so that a node of many
// entries still finds any of them in constant time. The order of the entries is no order the callers see.
template <typename V> class KeyMap
{
public:
    // The most entries found by looking at each of them.
    static constexpr qsizetype Linear = 8;

    KeyMap() = default;
    KeyMap(const KeyMap& other) : m_slots(other.m_slots) { buildIndex(); }
    KeyMap& operator=(const KeyMap& other)
    {
        if (this != &other) {
            m_slots = other.m_slots;
            buildIndex();
        }
        return *this;
    }
    KeyMap(KeyMap&&) noexcept = default;
    KeyMap& operator=(KeyMap&&) noexcept = default;

    qsizetype size() const { return qsizetype(m_slots.size()); }
    bool isEmpty() const { return m_slots.empty(); }
    bool contains(const QString& key) const { return place(key) >= 0; }

    // The value under key, or nullptr.
    const V* get(const QString& key) const
    {
        const qsizetype at = place(key);
        return at < 0 ? nullptr : &m_slots[size_t(at)].second;
    }
    V* get(const QString& key)
    {
        const qsizetype at = place(key);
        return at < 0 ? nullptr : &m_slots[size_t(at)].second;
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
        m_slots.emplace_back(key, std::move(value));
        if (m_index)
            m_index->insert(key, size() - 1);
        else if (size() > Linear)
            buildIndex();
    }

    // Removes the entry under key; whether there was one.
    bool remove(const QString& key)
    {
        const qsizetype at = place(key);
        if (at < 0)
            return false;
        if (m_index)
            m_index->remove(key);
        const qsizetype last = size() - 1;
        if (at != last) {
            m_slots[size_t(at)] = std::move(m_slots[size_t(last)]);
            if (m_index)
                m_index->insert(m_slots[size_t(at)].first, at);
        }
        m_slots.pop_back();
        if (m_slots.empty()) {
            m_slots.shrink_to_fit();
            m_index.reset();
        }
        return true;
    }

    void clear()
    {
        std::vector<std::pair<QString, V>>().swap(m_slots);
        m_index.reset();
    }

    // Every entry, in no particular order.
    const std::vector<std::pair<QString, V>>& entries() const { return m_slots; }

private:
    qsizetype place(const QString& key) const
    {
        if (m_index)
            return m_index->value(key, -1);
        for (size_t i = 0; i < m_slots.size(); ++i) {
            if (m_slots[i].first == key)
                return qsizetype(i);
        }
        return -1;
    }

    void buildIndex()
    {
        m_index.reset();
        if (size() <= Linear)
            return;
        m_index = std::make_unique<QHash<QString, qsizetype>>();
        m_index->reserve(size());
        for (size_t i = 0; i < m_slots.size(); ++i)
            m_index->insert(m_slots[i].first, qsizetype(i));
    }

    std::vector<std::pair<QString, V>> m_slots;
    std::unique_ptr<QHash<QString, qsizetype>> m_index;
};

} // namespace prefs
