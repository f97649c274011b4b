#pragma once

#include <QHashFunctions>

#include <cstddef>
#include <unordered_map>
#include <unordered_set>

// Hash tables for the tools' own bookkeeping. The standard containers are used because they report a failed
// allocation as std::bad_alloc, which the tools catch and answer with a message and a log: the growth of Qt's own
// hash (6.4) is noexcept, so running out of memory inside it would end the tool without a word.
namespace ds {

struct QtHash
{
    template <typename T> std::size_t operator()(const T& value) const { return qHash(value, qGlobalQHashSeed()); }
};

template <typename Key, typename Value> using HashMap = std::unordered_map<Key, Value, QtHash>;
template <typename Key> using HashSet = std::unordered_set<Key, QtHash>;

} // namespace ds
