/*
 * Finds clashing short names by sorting the table, so that equal names become neighbours.
 * sortedMethod sorts, walks the neighbours and either reports a clash or numbers it through
 * numberRule, sorting again after each pass that gave numbers. Once a pass gives none,
 * userNameClashes looks for short names equal to another row's user name, which need not be
 * neighbours. While the table is sorted only the seven arrays passed to sortWith agree by
 * position, so every way out after a sort goes through restore.
 */
#include "LiteralChecks.h"
#include "LiteralSupport.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"

#include <QHash>

#include <utility>

namespace literal {

using namespace UsersModule;
using namespace literal::detail;
using dupcheck::CR;

namespace {

// The entries of the conflicting sorted positions i and j.
QString sortedEntries(int i, int j)
{
    const QString cr = CR();
    QString out;
    if (same(ASIPShort[i], ASIPShort[j]))
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Short Name " + ASIPShort[j] + " (Full Name: " + fullname[j] + ")";
    else
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Username: " + username[j];
    // Each conflict gets two entries: the one above names the exact clash, this one names both the
    // short name and the user name of position j.
    out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
           + " conflicts with Short Name " + ASIPShort[j] + " or Username: " + username[j]
           + " (Full Name: " + fullname[j] + ")";
    return out;
}

QString sortedEntries(int i)
{
    return sortedEntries(i, i + 1);
}

// Short names equal to another row's user name, over the sorted positions: for each position q whose user name is
// the short name of another position, the first such position p; (q - 1, q) is left out when the comparison of
// neighbours has reported it (skipNeighbours).
QList<std::pair<int, int>> userNameClashes(int n, bool skipNeighbours)
{
    // The positions of each short name, by its case-folded form, so that a district's table is compared in time.
    QHash<QString, QList<int>> positions;
    for (int p = 1; p <= n; ++p)
        positions[ASIPShort[p].toCaseFolded()].append(p);
    QList<std::pair<int, int>> pairs;
    for (int q = 1; q <= n; ++q) {
        if (username[q].isEmpty())
            continue;
        QList<int> candidates;
        // The folded form only narrows the search and same decides. p != q lets a row use its user
        // name as its own short name.
        for (const int p : positions.value(username[q].toCaseFolded()))
            if (p != q && same(ASIPShort[p], username[q]))
                candidates.append(p);
        // With skipNeighbours a q is dropped entirely once q - 1 is among its candidates: for q =
        // 3 and candidates 2 and 5, the pair (5, 3) is not listed either.
        if (candidates.isEmpty() || (skipNeighbours && candidates.contains(q - 1)))
            continue;
        pairs.append({candidates.first(), q});
    }
    return pairs;
}

} // namespace

bool detail::sortedMethod(const dupcheck::Options& options)
{
    const QString cr = CR();
    const int n = Module1::numofusers;
    // Slot 0 is sorted along with the rows, so the index needs an entry for it too.
    QList<int> index{0};
    for (int k = 1; k <= n; ++k)
        index.append(k);
    bool flag = false;
    bool sorted = false;
    int passes = 0;
    QList<std::pair<int, int>> unsettled; // short names equal to another row's user name, in numbering mode
    bool halted = false;
    bool passFlag = true;
    while (passFlag) {
        Module1::PumpEvents();
        Module1::progress.Rfresh = true;
        if (Module1::cncld) {
            Module1::progress.clse = true;
            if (sorted)
                restore(index, 0, n, ASIPShort, ansn, anrn, fullname, username, uid);
            return true;
        }
        sortWith(ASIPShort, 0, n, index, ansn, anrn, fullname, username, uid);
        sorted = true;
        // Empty names sort to the front, so with an empty slot 0 a blank in any row shows up at
        // position 1.
        if (n >= 1 && ASIPShort[1].isEmpty()) {
            Module1::dupinfo = "Duplicate checking halted because at least one blank was encountered in Short Names.";
            flag = true;
            halted = true;
            break;
        }
        passFlag = false;
        QString chain;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
            const bool first = same(ASIPShort[i], ASIPShort[i + 1]);
            // The left neighbour may just have been numbered and no longer match: after "sam",
            // "sam1" the third "sam" is recognised by chain.
            const bool second = !first && same(chain, ASIPShort[i + 1]);
            const bool third = !first && !second && same(ASIPShort[i], username[i + 1]);
            if (!first && !second && !third) {
                chain.clear();
            } else if (!options.numbering()) {
                flag = true;
                // Without numbering passFlag stays false, so the table is walked once.
                Module1::dupinfo += sortedEntries(i);
            } else if (third) {
                // A number is not given for a clash with a user name; it is left to
                // userNameClashes, and the run of equal names ends here.
                chain.clear();
            } else {
                passFlag = true;
                numberRule(ASIPShort, ansn, i, i + 1, chain);
            }
        }
        if (!passFlag) {
            const auto pairs = userNameClashes(Module1::numofusers, !options.numbering());
            if (options.numbering()) {
                // These are sorted positions, good only for the present order, so they must be
                // used before restore.
                unsettled = pairs;
            } else {
                flag = flag || !pairs.isEmpty();
                for (const auto& [p, q] : pairs)
                    Module1::dupinfo += sortedEntries(p, q);
            }
        }
        // Only passes that gave numbers count towards the limit, which stops a table that never
        // settles. halted then keeps this message from being replaced below.
        if (passFlag && ++passes >= dupcheck::passLimit(n)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the short "
                                       "names unique after %1 passes.")
                                   .arg(dupcheck::passLimit(n));
            flag = true;
            halted = true;
            break;
        }
    }
    if (!halted && !unsettled.isEmpty()) {
        flag = true;
        // DupCheckShort writes the heading only when numbers are not to be appended, so it is set
        // here before the entries.
        Module1::dupinfo = shortHeading();
        for (const auto& [p, q] : unsettled)
            Module1::dupinfo += sortedEntries(p, q);
    }
    if (options.numbering()) {
        for (int i = 1; i <= n - 1; ++i) {
            const int b = i + 1;
            // A row with a number is reported against its left neighbour in sorted order, so this
            // too has to run before restore.
            if (ansn[b] > 0)
                Module1::appendreport += cr + cr + "Short Name: " + ASIPShort[i] + " or Username: " + username[i]
                                         + " (Fullname: " + fullname[i] + ")" + cr
                                         + " conflicted with Short Name (Fullname: " + fullname[b] + ")" + cr
                                         + " Resolved by changing second Short Name" + " to " + ASIPShort[b];
        }
    }
    restore(index, 0, n, ASIPShort, ansn, anrn, fullname, username, uid);
    return endCheck(options, flag, "No short name duplicates to report.");
}

} // namespace literal
