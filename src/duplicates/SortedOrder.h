#pragma once

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "duplicates/DuplicateState.h"
#include "kit/TextArena.h"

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
    // Sorts work in one scratch, kept from sort to sort (the passes of a check and the checks that follow it touch
    // its pages once); the short-name check, the last of a run, gives its memory back.
    static void releaseScratch();

    // A row's place in a sort: the first units of its folded key packed into one number, in the order the keys
    // compare (a shorter key is padded with zeros, so equal heads are compared again in full), where its key lies,
    // and its place in the order before the sort.
    struct SortEntry
    {
        quint64 head;
        quint32 from;
        quint32 size;
        int row;
        quint32 place;
    };

private:
    std::vector<int> m_rows;
};

// The numbering rule for the later row b of a conflicting pair (a the earlier one): b's own last number comes off
// the end of its name, then b takes a's number plus one when the name continues the current run (chain), or its
// own number plus one when it starts a new run (and becomes the chain); the number goes on the end of the name, the
// numbered name made in arena.
void numberLater(QStringList& names, QList<int>& numbers, int a, int b, QString& chain, kit::TextArena& arena);

// How the numbering passes of a check over its sorted order ended.
enum class PassesEnd { Settled, Conflict, Cancelled };

// The numbering passes both internal checks run. Each pass lets events in, sorts the rows by names, halts at a
// blank name, then compares every sorted position with the next: the later of two equal names (or the next name of
// a run, see numberLater) is numbered in numbering mode and reported otherwise; passes repeat until one numbers
// nothing, or end the check after passLimit() passes. The rules tell the checks apart:
//   bool cancels                        the user's Stop ends the check at the start of a pass
//   void startPass()                    a pass begins
//   bool clashes(int a, int b)          a pair that is not equal conflicts all the same (in numbering mode such a
//                                       pair is left to endPass, since numbering the later name cannot settle it)
//   void report(int a, int b)           a conflicting pair in reporting mode
//   bool endPass(order, bool numbered, bool numbering)
//                                       a pass has compared its neighbours (numbered: it appended a number); true
//                                       when it reported further conflicts
//   void tooMany()                      the passes did not settle
//   QString blankMessage, tooManyMessage  Module1::dupinfo when a blank name or too many passes halt the check
//                                       (tooManyMessage with "%1" for the number of passes)
template <typename Rules>
PassesEnd numberingPasses(SortedOrder& order, QStringList& names, QList<int>& numbers, OptionState& now, Rules& rules)
{
    int passes = 0;
    const int limit = passLimit(order.size());
    bool conflict = false;
    bool more = true;
    kit::TextArena arena;
    while (more) {
        Module1::PumpEvents();
        now.refresh();
        Module1::progress.Rfresh = true;
        if (rules.cancels && Module1::cncld)
            return PassesEnd::Cancelled;
        order.sort(names);
        rules.startPass();
        if (order.size() > 0 && names[order.row(0)].isEmpty()) {
            Module1::dupinfo = rules.blankMessage;
            return PassesEnd::Conflict;
        }
        more = false;
        QString chain;
        for (int p = 0; p + 1 < order.size(); ++p) {
            const int a = order.row(p);
            const int b = order.row(p + 1);
            const bool equal = sameName(names[a], names[b]) || sameName(chain, names[b]);
            // In numbering mode a pair that clashes without being equal is left to endPass, like one that does not
            // clash at all, so the test is made only for reporting.
            if (!equal && (now.numbering() || !rules.clashes(a, b))) {
                chain.clear();
            } else if (!now.numbering()) {
                conflict = true;
                rules.report(a, b);
            } else {
                more = true;
                numberLater(names, numbers, a, b, chain, arena);
            }
            Module1::YieldPoint();
        }
        if (rules.endPass(order, more, now.numbering()))
            conflict = true;
        Module1::YieldPoint();
        if (more && ++passes >= limit) {
            Module1::dupinfo = rules.tooManyMessage.arg(limit);
            rules.tooMany();
            return PassesEnd::Conflict;
        }
    }
    return conflict ? PassesEnd::Conflict : PassesEnd::Settled;
}

// The append log's listing of a check in numbering mode: an entry of listing for every sorted neighbour b that took
// a number, in sorted order, its first row the one sorted before it; the entries go to Module1::appendreport as one
// listing, whose text is built only where the log is read.
inline void listNumbered(const SortedOrder& order, const QList<int>& numbers, kit::LogListing listing)
{
    qsizetype entries = 0;
    for (int p = 1; p < order.size(); ++p)
        entries += numbers[order.row(p)] > 0;
    listing.reserve(entries);
    for (int p = 0; p + 1 < order.size(); ++p) {
        const int b = order.row(p + 1);
        if (numbers[b] > 0)
            listing.add(order.row(p), b);
        Module1::YieldPoint();
    }
    Module1::appendreport += std::move(listing);
}

} // namespace dupcheck
