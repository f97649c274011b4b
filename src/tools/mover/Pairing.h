#pragma once

#include <QHash>
#include <QList>
#include <QString>
#include <QStringList>

// Which home folder of the source root goes with which home folder of the destination root. A source item i
// pairs with the destination item k through every user j whose source-side name equals item i's name and whose
// destination-side name equals item k's name, as nameKey() compares them. The names are looked up in hash tables, so
// the cost grows with the number of items and users, not with their product; the order of the pairs stays the report's
// order: source items in their root's order, then users in table order, then destination items.
namespace movertool {

// The key under which a name (a user's name, or a folder name as kit::decodeFileName reads it) is filed: two names
// have the same key exactly when they are the same bytes, or both are valid text that kit::Same finds equal (every
// code point in its simple case folding).
QString nameKey(const QString& name);

// One pair: positions of the two root items and the user's row, all counted from 1.
struct Pair
{
    int sourceItem = 0;
    int user = 0;
    int destItem = 0;

    bool operator==(const Pair&) const = default;
};

class PairIndex
{
public:
    // sourceNames and destNames hold the users' names at rows 1 to n (element 0 is not read); destItems the
    // names of the destination root's items in its order.
    PairIndex(const QStringList& sourceNames, const QStringList& destNames, const QStringList& destItems);

    // The rows whose source-side name equals the item name, in row order.
    const QList<int>& usersNamed(const QString& sourceItemName) const;
    // The positions (from 1) of the destination items named like the user's destination-side name, in order.
    const QList<int>& destItemsOf(int user) const;

private:
    QHash<QString, QList<int>> m_users;
    QHash<QString, QList<int>> m_destItems;
    QStringList m_destKeys; // per row
    QList<int> m_none;
};

} // namespace movertool
