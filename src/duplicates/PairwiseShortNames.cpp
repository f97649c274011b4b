#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/ShortNameReport.h"
#include "duplicates/SortedOrder.h"
#include "kit/KitString.h"

#include <QHash>
#include <QStringBuilder>

#include <algorithm>
#include <vector>

// The pairwise method of the short-name check. In table order, every earlier row i is compared with every later
// row j, part by part: a part of j equal to a part of i, or to i's user name, is a conflict. Comparing all pairs
// costs rows x rows, so the method finds the later rows that can conflict with row i through an index from the
// case-folded parts to the rows that hold them, and runs the part-by-part comparison only for those pairs; every
// other pair holds no equal text and so no conflict. The outcome, the reports and the append log are those of
// the comparison of all pairs in that order.
namespace dupcheck {

namespace {

// A text folded so that two texts equal without regard to case (as sameName sees them) fold to the same key.
QString foldKey(const QString& text)
{
    QString key(text.size(), Qt::Uninitialized);
    char16_t last = 0;
    for (qsizetype k = 0; k < text.size(); ++k) {
        const char16_t unit = text.at(k).unicode();
        char16_t folded;
        if (QChar::isLowSurrogate(unit) && QChar::isHighSurrogate(last))
            folded = QChar::lowSurrogate(QChar::toCaseFolded(QChar::surrogateToUcs4(last, unit)));
        else
            folded = QChar::toCaseFolded(unit);
        key[k] = QChar(folded);
        last = unit;
    }
    return key;
}

// Later rows by the folded text of each of their parts, in ascending row order. An entry stays when its row's
// short name changes (the comparison of the pair finds nothing then); the new parts are added.
class PartIndex
{
public:
    explicit PartIndex(int rows)
    {
        m_rows.reserve(qsizetype(rows) * 2);
        for (int r = 1; r <= rows; ++r)
            add(r);
    }

    void add(int row)
    {
        const QString& names = UsersModule::ASIPShort[row];
        const int parts = partCount(names);
        for (int p = 1; p <= parts; ++p) {
            std::vector<int>& rows = m_rows[foldKey(partOf(names, p))];
            const auto at = std::lower_bound(rows.begin(), rows.end(), row);
            if (at == rows.end() || *at != row)
                rows.insert(at, row);
        }
    }

    // Adds to out every row after `after` that holds a part folding to key.
    void laterRows(const QString& key, int after, std::vector<int>& out) const
    {
        const auto found = m_rows.constFind(key);
        if (found == m_rows.cend())
            return;
        const std::vector<int>& rows = found.value();
        out.insert(out.end(), std::upper_bound(rows.begin(), rows.end(), after), rows.end());
    }

private:
    QHash<QString, std::vector<int>> m_rows;
};

} // namespace

bool pairwiseShortNameMethod(const Options& options)
{
    using UsersModule::ASIPShort;
    using UsersModule::cell;
    using UsersModule::fullname;
    using UsersModule::username;

    const QString cr = CR();
    const int rows = tableRows({&ASIPShort}, {&UsersModule::ansn});
    bool conflict = false;
    OptionState now(options);
    qint64 lastPoll = Module1::Ticks();
    // Numbering may give a later row a short name that an earlier row, already past, also holds; the whole
    // comparison then runs again until it numbers nothing, so that no two rows keep an equal short name.
    // The index keeps every part a row has held since it was built, so it serves every pass.
    PartIndex index(rows);
    for (int pass = 1;; ++pass) {
        bool numbered = false;
        std::vector<int> later;
        for (int i = 1; i < rows; ++i) {
            if (lastPoll + 15 < Module1::Ticks()) {
                Module1::PumpEvents();
                now.refresh();
                lastPoll = Module1::Ticks();
                if (Module1::cncld)
                    return cancelOutcome();
            }
            if (ASIPShort[i].isEmpty())
                continue;
            later.clear();
            const int partsOfI = partCount(ASIPShort[i]);
            for (int k = 1; k <= partsOfI; ++k)
                index.laterRows(foldKey(partOf(ASIPShort[i], k)), i, later);
            index.laterRows(foldKey(cell(username, i)), i, later);
            std::sort(later.begin(), later.end());
            later.erase(std::unique(later.begin(), later.end()), later.end());
            for (const int j : later) {
                const int partsOfJ = partCount(ASIPShort[j]);
                bool changed = false;
                for (int k = 1; k <= partsOfI; ++k) {
                    for (int l = 1; l <= partsOfJ; ++l) {
                        const QString partK = partOf(ASIPShort[i], k);
                        const QString partL = partOf(ASIPShort[j], l);
                        if (!sameName(partK, partL) && !sameName(cell(username, i), partL))
                            continue;
                        if (now.numbering()) {
                            Module1::DupResolve(true, i, j, l);
                            numbered = changed = true;
                        } else {
                            conflict = true;
                            Module1::dupinfo += cr % cr % u"Short Name: " % partK
                                                % u" or Username: " % cell(username, i)
                                                % u" (Full Name: " % cell(fullname, i) % u')'
                                                % cr % u" conflicts with Short Name " % partL
                                                % u" (Full Name: " % cell(fullname, j)
                                                % u')';
                        }
                    }
                }
                if (changed)
                    index.add(j);
            }
        }
        if (!numbered)
            break;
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
