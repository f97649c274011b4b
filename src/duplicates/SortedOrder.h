#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <vector>

// Helpers of the internal checks: the sorted view of the user table and the numbering rule they share.
namespace dupcheck {

// The rows the internal checks cover: 1 to Module1::numofusers, never beyond the arrays they read.
int tableRows(const QList<const QStringList*>& texts, const QList<const QList<int>*>& numbers);

// Rows 1 to rows in an order of their own: the checks sort this list instead of the table, so every row keeps its
// place in the table while a check runs. Building it yields once per row.
class SortedOrder
{
public:
    explicit SortedOrder(int rows);
    // Sorts ascending by keys[row] without regard to case; rows with equal keys keep their order from the previous
    // sort (from table order the first time).
    void sort(const QStringList& keys);
    int size() const { return int(m_rows.size()); }
    // The row at sorted position p, from 0.
    int row(int p) const { return m_rows[std::size_t(p)]; }

private:
    std::vector<int> m_rows;
    // The case-folded keys of the last sort in one buffer, as bytes when every key is ASCII, else as code points.
    std::vector<char> m_bytes;
    std::vector<char32_t> m_keys;
};

// The numbering rule for the later row b of a conflicting pair (a the earlier one): b's own last number comes off
// the end of its name, then b takes a's number plus one when the name continues the current run (chain), or its
// own number plus one when it starts a new run (and becomes the chain); the number goes on the end of the name.
void numberLater(QStringList& names, QList<int>& numbers, int a, int b, QString& chain);

} // namespace dupcheck
