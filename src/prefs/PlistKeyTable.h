#pragma once

#include "prefs/PlistKeyMap.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class plistDict;

// The entries of a node, in the order in which their keys were first stored: each entry's type name and, for a
// dictionary or an array, the child node that holds its entries, which the table owns. Storing again under a key
// keeps its place; the writer, the entry cursor and the dump walk a node in this order.
//
// An entry costs the table 16 bytes and its key. While the keys are the positions "0", "1", ... in order, as the
// elements of an array are, no key is held at all: the position is the key. The first other key, or the removal
// of any entry but the last, gives every entry its key text. Past a few entries a table of places by the hash of
// the keys (open addressing, four bytes a place) finds an entry in constant time. Every operation takes a
// constant time but for the walk after a removal, which closes the gaps of all removals since the last walk at
// once: a node read, written or changed entry by entry costs time in proportion to its entries.
class PlistKeyTable
{
public:
    PlistKeyTable();
    ~PlistKeyTable();
    PlistKeyTable(PlistKeyTable&& other) noexcept;
    PlistKeyTable& operator=(PlistKeyTable&& other) noexcept;
    PlistKeyTable(const PlistKeyTable&) = delete;
    PlistKeyTable& operator=(const PlistKeyTable&) = delete;

    bool contains(const QString& key) const { return slotOf(key) >= 0; }
    // The type name of key; empty when the node has no such key.
    QString value(const QString& key) const;
    // Stores the type name under key; a child the entry holds stays with it.
    void insert(const QString& key, const QString& type);
    // Removes the entry and the child it holds.
    void remove(const QString& key);
    int size() const;
    // The key at a position counted from 0; empty outside the table.
    QString keyAt(int position) const;
    // The type name and the child at a position counted from 0; empty and nullptr outside the table.
    QString typeAt(int position) const;
    plistDict* childAt(int position) const;
    // Every key in order.
    QStringList keys() const;
    // Makes room for entries more in all, so that a reader that knows the count of a container grows it once.
    void reserve(qsizetype entries);

    // The child held by the entry under key, or nullptr.
    plistDict* child(const QString& key) const;
    // The entry under key (which must exist) takes node as its child; the child it held goes.
    void setChild(const QString& key, std::unique_ptr<plistDict> node);
    // Hands over the child of the entry under key, which stays without one; nullptr when it had none.
    std::unique_ptr<plistDict> takeChild(const QString& key);
    // The number of entries that hold a child.
    int childCount() const;

private:
    friend class plistDict;

    // The type of an entry: one of the common type names, another held by its key in oddTypes, or none for the
    // slot of a removed entry.
    enum TypeCode : quint8 { None = 0, Other = 255 };
    struct Item
    {
        plistDict* child = nullptr;
        quint8 type = None;
    };
    struct Body
    {
        std::vector<Item> items;
        // The key of each slot, once the keys are more than the slots' positions (keyed).
        std::vector<QString> keys;
        // The places of the slots by the hash of their keys (-1 for none); empty for few entries or positions.
        std::vector<qint32> index;
        prefs::KeyMap<QString> oddTypes;
        qsizetype live = 0;
        qsizetype children = 0;
        bool keyed = false;
        bool gaps = false;
    };

    static qsizetype positionOf(const QString& key);
    static quint8 codeOf(const QString& type);
    QString typeName(qsizetype slot) const;
    QString keyOfSlot(qsizetype slot) const;
    qsizetype slotOf(const QString& key) const;
    void giveKeys();
    void buildIndex();
    size_t home(const QString& key) const;
    void place(qsizetype slot);
    void unplace(qsizetype slot);
    void closeGaps() const;

    std::unique_ptr<Body> m_body;
};
