#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/FoldedNames.h"
#include "duplicates/ShortNameReport.h"
#include "duplicates/SortedOrder.h"
#include "kit/KitString.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <functional>
#include <vector>

// The pairwise method of the short-name check. In table order, every earlier row i is compared with every later
// row j, part by part: a part of j equal to a part of i, or to i's user name, is a conflict, and so is a part of i
// equal to j's user name. Comparing all pairs costs rows x rows, so the method finds the later rows that can
// conflict with row i through an index from the case-folded parts to the rows that hold them and one of the user
// names, and runs the part-by-part comparison only for those pairs; every other pair holds no equal text and so no
// conflict. The outcome, the reports and the append log are those of
// the comparison of all pairs in that order.
namespace dupcheck {

namespace {

// Later rows by the folded number of each of their parts (FoldedIndex), in ascending row order. An entry stays when
// its row's short name changes (the comparison of the pair finds nothing then); the new parts are added. The parts
// the rows start with are indexed once; the few that numbering makes are kept beside them.
class PartIndex
{
public:
    explicit PartIndex(int rows)
    {
        m_start.reserve(std::size_t(qMax(0, rows)) * 2);
        for (int r = 1; r <= rows; ++r)
            eachPart(UsersModule::ASIPShort[r], [&](QStringView part) { m_start.add(part, r); });
        m_start.seal();
    }

    void add(int row)
    {
        eachPart(UsersModule::ASIPShort[row], [&](QStringView part) {
            std::vector<int>& rows = m_added[foldedHash(part)];
            const auto at = std::lower_bound(rows.begin(), rows.end(), row);
            if (at == rows.end() || *at != row)
                rows.insert(at, row);
        });
    }

    // Adds to out every row after `after` that holds a part of the folded number hash.
    void laterRows(quint64 hash, int after, std::vector<int>& out) const
    {
        const auto [first, last] = m_start.valuesOf(hash, after);
        out.insert(out.end(), first, last);
        const auto found = m_added.constFind(hash);
        if (found == m_added.cend())
            return;
        const std::vector<int>& rows = found.value();
        out.insert(out.end(), std::upper_bound(rows.begin(), rows.end(), after), rows.end());
    }

private:
    FoldedIndex m_start;
    QHash<quint64, std::vector<int>> m_added;
};

// The earlier rows whose pairs a pass compares. The first pass compares the pairs of every row; a later one only
// those of the rows marked for it, and goes through the table row by row only when they are many, so that a pass
// that settles one row costs that row's pairs instead of a look at every row.
class PassRows
{
public:
    explicit PassRows(int rows) : m_rows(rows), m_marked(std::size_t(qMax(0, rows)) + 1, 1) {}

    // Whether the pass goes through every row in turn; otherwise it takes the marked rows from next().
    bool dense() const { return m_dense; }
    bool marked(int row) const { return m_marked[std::size_t(row)] != 0; }
    void mark(int row)
    {
        if (m_marked[std::size_t(row)])
            return;
        m_marked[std::size_t(row)] = 1;
        m_list.push_back(row);
        if (!m_dense) {
            m_queue.push_back(row);
            std::push_heap(m_queue.begin(), m_queue.end(), std::greater<>());
        }
    }
    // The lowest marked row not yet taken; 0 when there is none.
    int next()
    {
        if (m_queue.empty())
            return 0;
        std::pop_heap(m_queue.begin(), m_queue.end(), std::greater<>());
        const int row = m_queue.back();
        m_queue.pop_back();
        return row;
    }
    // Ends a pass: no row is marked; the rows marked from now on are the next pass's.
    void endPass()
    {
        if (m_dense)
            std::fill(m_marked.begin(), m_marked.end(), 0);
        else
            for (const int row : m_list)
                m_marked[std::size_t(row)] = 0;
        m_list.clear();
        m_queue.clear();
        m_dense = false;
    }
    // Starts the pass over the rows marked for it.
    void beginPass() { m_dense = m_list.size() * 16 >= std::size_t(qMax(0, m_rows)); }

private:
    int m_rows;
    std::vector<char> m_marked;
    std::vector<int> m_list;  // the rows marked, while the pass does not go through every row
    std::vector<int> m_queue; // the marked rows not yet taken, lowest first (a heap)
    bool m_dense = true;
};

} // namespace

bool pairwiseShortNameMethod(const Options& options)
{
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::fullname;
    using UsersModule::username;

    const QString cr = CR();
    const int rows = tableRows({&ASIPShort}, {&UsersModule::ansn});
    bool conflict = false;
    OptionState now(options);
    qint64 lastPoll = Module1::Ticks();
    // Numbering may give a later row a short name that an earlier row, already past, also holds; the whole
    // comparison then runs again until it numbers nothing, so that no two rows keep an equal short name.
    // The index keeps every part a row has held since it was built, so it serves every pass; the user names do not
    // change during the check.
    PartIndex index(rows);
    FoldedIndex users;
    users.reserve(std::size_t(qMax(0, rows)));
    for (int r = 1; r <= rows; ++r)
        users.add(cellRef(username, r), r);
    users.seal();
    // The rows after `after` that may conflict with row i: a part of theirs equal to a part of i or to i's user
    // name, or their user name equal to a part of i.
    const auto rowsAfter = [&](int i, int after, std::vector<int>& out) {
        out.clear();
        eachPart(ASIPShort[i], [&](QStringView part) {
            const quint64 hash = foldedHash(part);
            index.laterRows(hash, after, out);
            const auto [first, last] = users.valuesOf(hash, after);
            out.insert(out.end(), first, last);
        });
        index.laterRows(foldedHash(cellRef(username, i)), after, out);
        std::sort(out.begin(), out.end());
        out.erase(std::unique(out.begin(), out.end()), out.end());
    };
    std::vector<int> later;
    const auto laterRows = [&](int i, int after) { rowsAfter(i, after, later); };
    // A pass compares a pair only where it may hold a conflict: where one of its rows got another short name since
    // the pair was last compared. Every other pair was compared in the pass before with the names it holds now and
    // numbered nothing, so it numbers nothing now either; the passes number the same rows in the same order as
    // passes over all pairs, while numbering that settles one row a pass costs no pass over the whole table.
    PassRows passRows(rows);
    std::vector<char> changed(std::size_t(qMax(0, rows)) + 1, 0); // rows that got another short name in this pass
    std::vector<int> changedRows;
    std::vector<int> partners;
    // The pairs of row r with the rows after `at` are to be compared: those with the earlier rows at the earlier
    // rows' turns, the others at row r's own.
    const auto visitPairsOf = [&](int r, int at) {
        if (r <= at)
            return;
        passRows.mark(r);
        rowsAfter(r, at, partners);
        for (const int x : partners) {
            if (x >= r)
                break;
            passRows.mark(x);
        }
    };
    // Row r got another short name while the pass is at row `at`.
    const auto changedAt = [&](int r, int at) {
        if (!changed[std::size_t(r)]) {
            changed[std::size_t(r)] = 1;
            changedRows.push_back(r);
        }
        visitPairsOf(r, at);
    };
    for (int pass = 1;; ++pass) {
        bool numbered = false;
        for (int i = 0;;) {
            i = passRows.dense() ? i + 1 : passRows.next();
            if (i <= 0 || i >= rows)
                break;
            if (lastPoll + 15 < Module1::Ticks()) {
                Module1::PumpEvents();
                now.refresh();
                lastPoll = Module1::Ticks();
                if (Module1::cncld)
                    return cancelOutcome();
            }
            if (!passRows.marked(i) || ASIPShort[i].isEmpty())
                continue;
            laterRows(i, i);
            for (std::size_t next = 0; next < later.size(); ++next) {
                const int j = later[next];
                const int partsOfI = partCount(ASIPShort[i]);
                const int partsOfJ = partCount(ASIPShort[j]);
                bool changedJ = false;
                bool changedI = false;
                for (int k = 1; k <= partsOfI; ++k) {
                    // Only row j changes while its parts are compared with part k; the parts are read where they
                    // stand, row j's again after each change.
                    const QStringView partK = partView(ASIPShort[i], k);
                    for (int l = 1; l <= partsOfJ; ++l) {
                        const QStringView partL = partView(ASIPShort[j], l);
                        if (!sameName(partK, partL) && !sameName(cellRef(username, i), partL))
                            continue;
                        if (now.numbering()) {
                            Module1::DupResolve(true, i, j, l);
                            numbered = changedJ = true;
                        } else {
                            conflict = true;
                            Module1::dupinfo += cr % cr % u"Short Name: " % partK % u" or Username: "
                                                % cellRef(username, i) % u" (Full Name: " % cellRef(fullname, i)
                                                % u')' % cr % u" conflicts with Short Name " % partL
                                                % u" (Full Name: " % cellRef(fullname, j) % u')';
                        }
                    }
                    // The earlier row's short name equal to the later row's user name: that short name takes the
                    // number, against the row whose user name it is.
                    if (!sameName(partK, cellRef(username, j)))
                        continue;
                    if (now.numbering()) {
                        Module1::DupResolve(true, j, i, k);
                        numbered = changedI = true;
                    } else {
                        conflict = true;
                        Module1::dupinfo += cr % cr % u"Short Name: " % partK % u" (Full Name: "
                                            % cellRef(fullname, i) % u')' % cr % u" conflicts with Username: "
                                            % cellRef(username, j) % u" (Full Name: " % cellRef(fullname, j) % u')';
                    }
                }
                if (changedJ) {
                    index.add(j);
                    changedAt(j, i);
                }
                if (changedI) {
                    // Row i has another short name now: the rows after j are found again by it, and the loop
                    // goes on from the first of them.
                    index.add(i);
                    changedAt(i, i);
                    laterRows(i, j);
                    next = std::size_t(-1);
                }
            }
        }
        if (!numbered)
            break;
        // The next pass compares the pairs of every row that changed: with the rows after it at its turn, and with
        // the rows before it at theirs.
        passRows.endPass();
        for (const int r : changedRows) {
            changed[std::size_t(r)] = 0;
            visitPairsOf(r, 0);
        }
        changedRows.clear();
        passRows.beginPass();
        if (pass >= passLimit(rows)) {
            Module1::dupinfo = QStringLiteral("Duplicate checking halted because appending numbers did not make the "
                                              "short names unique after %1 passes.")
                                   .arg(passLimit(rows));
            conflict = true;
            break;
        }
    }
    return finishShortNameCheck(options, conflict);
}

} // namespace dupcheck

namespace Module1 {

void DupResolve(bool enable, int i, int j, int l)
{
    using namespace UsersModule;
    if (!enable)
        return;
    const QString cr = dupcheck::CR();
    appendreport += cr % cr % u"Short Name: " % ASIPShort[i] % u" or Username: "
                    % cell(username, i) % u" (Fullname: " % cell(fullname, i) % u')' % cr
                    % u" conflicted with Short Name (Fullname: " % cell(fullname, j) % u')'
                    % cr % u" Resolved by changing second Short Name";

    QString part = ASIPShort[j].contains(QLatin1Char(',')) ? dupcheck::partOf(ASIPShort[j], l) : QString();
    if (ansn[j] > 0) {
        const QString previous = dupcheck::numberText(ansn[j]);
        if (!part.isEmpty()) {
            if (part.endsWith(previous))
                part.chop(previous.size());
        } else if (ASIPShort[j].endsWith(previous)) {
            ASIPShort[j].chop(previous.size());
        }
    }
    const int number = ansn[i] + 1;
    ansn[i] = number;
    ansn[j] = number;

    const bool formulated = xoiu || cell(ishortname, j).isEmpty();
    if (!part.isEmpty()) {
        QStringList parts = ASIPShort[j].split(QLatin1Char(','));
        parts[l - 1] = part + dupcheck::numberText(number);
        ASIPShort[j] = parts.join(QLatin1Char(','));
    } else if (formulated) {
        const QString again =
            ConcShort(cell(lastname, j), cell(middlename, j), cell(firstname, j), cell(username, j),
                      cell(ishortname, j), cell(uid, j), cell(ASIPGroupI, j), cell(studentID, j), number,
                      ValueTags::Guarded);
        ASIPShort[j] = preplace(again, j, 0, false, ValueCommas::Marked);
    } else {
        ASIPShort[j] += dupcheck::numberText(number);
    }
    ASIPShort[j] = filterSname(ASIPShort[j]);
    if (formulated && xlc)
        ASIPShort[j] = kit::Lowercase(ASIPShort[j]);
    appendreport += u" to " % ASIPShort[j];
}

} // namespace Module1
