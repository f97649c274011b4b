/*
 * Decides whether the short names in the user table clash, and holds the helpers that the checking
 * methods share. DupCheckShort prepares the report text, turns away names that cannot be record
 * names, and then hands the table to repeatShortNames, pairwiseMethod or sortedMethod. Texts
 * gather in Module1::dupinfo and Module1::appendreport, and endCheck turns them into the result,
 * true meaning that there is something to report. sortWith and restore belong together: whoever
 * sorts the arrays must carry the row index along and restore the order before leaving.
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

#include <algorithm>
#include <vector>

namespace literal {

namespace detail {

using namespace UsersModule;
using dupcheck::CR;

namespace {

// One sorted position of the seven arrays the checks permute.
struct Slot
{
    QString key;
    int index;
    int a;
    int b;
    QString full;
    QString other;
    int uid;
};

} // namespace

// Copies positions from to n of the seven arrays into cells, sorts the cells by key without regard
// to case and writes them back, so that the values of a row stay together. The sort must be
// stable: rows with equal keys keep their order, and an empty slot 0 stays ahead of other empty
// keys.
void sortWith(QStringList& keyArray, int from, int n, QList<int>& index, QList<int>& numbersA, QList<int>& numbersB,
              QStringList& full, QStringList& otherArray, QList<int>& uids)
{
    std::vector<Slot> cells;
    for (int p = from; p <= n; ++p)
        cells.push_back({keyArray[p], index[p], numbersA[p], numbersB[p], full[p], otherArray[p], uids[p]});
    std::stable_sort(cells.begin(), cells.end(), [](const Slot& x, const Slot& y) {
        return QString::compare(x.key, y.key, Qt::CaseInsensitive) < 0;
    });
    for (int p = from; p <= n; ++p) {
        // The cells count from 0 and the arrays from "from": with from = 1, position 3 reads
        // cells[2].
        const Slot& s = cells[std::size_t(p - from)];
        keyArray[p] = s.key;
        index[p] = s.index;
        numbersA[p] = s.a;
        numbersB[p] = s.b;
        full[p] = s.full;
        otherArray[p] = s.other;
        uids[p] = s.uid;
    }
}

// Undoes any number of sortWith calls in one step, because index still holds the row each cell
// came from. Rows c, a, b sorted to a, b, c carry the index 2, 3, 1, and ordering by it gives c,
// a, b again. Names and numbers changed in between go back with their row.
void restore(QList<int>& index, int from, int n, QStringList& keyArray, QList<int>& numbersA, QList<int>& numbersB,
             QStringList& full, QStringList& otherArray, QList<int>& uids)
{
    std::vector<Slot> cells;
    for (int p = from; p <= n; ++p)
        cells.push_back({keyArray[p], index[p], numbersA[p], numbersB[p], full[p], otherArray[p], uids[p]});
    std::stable_sort(cells.begin(), cells.end(), [](const Slot& x, const Slot& y) { return x.index < y.index; });
    for (int p = from; p <= n; ++p) {
        const Slot& s = cells[std::size_t(p - from)];
        keyArray[p] = s.key;
        index[p] = s.index;
        numbersA[p] = s.a;
        numbersB[p] = s.b;
        full[p] = s.full;
        otherArray[p] = s.other;
        uids[p] = s.uid;
    }
}

// Gives position b the next number in a run of equal names; chain holds the name of the run
// without its number. With "sam" three times and all numbers 0, the first call makes position 2
// "sam1" and sets chain to "sam"; the second finds chain equal to position 3, takes numbers[2] + 1
// and makes it "sam2".
void numberRule(QStringList& names, QList<int>& numbers, int a, int b, QString& chain)
{
    // The old number is cut off first, so that "sam1" with number 1 becomes "sam2" and not
    // "sam12". A name that does not end in its number stays whole.
    if (numbers[b] > 0 && kit::Right(names[b], kit::Len(num(numbers[b]))) == num(numbers[b]))
        names[b] = kit::Left(names[b], kit::Len(names[b]) - kit::Len(num(numbers[b])));
    if (same(chain, names[b])) {
        numbers[b] = numbers[a] + 1;
    } else {
        numbers[b] = numbers[b] + 1;
        chain = names[b];
    }
    names[b] = names[b] + num(numbers[b]);
}

// With flag set, dupinfo is shown as it stands, so its text must be complete before the call.
// Otherwise clean replaces it, together with any heading written in advance.
bool endCheck(const dupcheck::Options& options, bool flag, const QString& clean)
{
    if (flag) {
        Module1::progress.clse = true;
        options.showReport(Module1::dupinfo);
        return true;
    }
    Module1::appendreport += CR() + CR();
    Module1::dupinfo = clean;
    return false;
}

QString shortHeading()
{
    QString advice;
    bool formulated = false;
    bool imported = false;
    for (int k = 1; k <= Module1::numofusers; ++k) {
        // A part without the repeat tag counts as imported when the row keeps its imported name,
        // which needs xoiu off and a non-empty ishortname. The size test must come first, as it
        // guards the index.
        const bool kept = !Module1::xoiu && k < ishortname.size() && !ishortname[k].isEmpty();
        for (const QString& part : ASIPShort[k].isEmpty() ? QStringList() : ASIPShort[k].split(','))
            if (!part.contains("<r>", Qt::CaseInsensitive))
                (kept ? imported : formulated) = true;
    }
    const bool formulaRepeats = Module1::ConcFormatS.contains("<r>", Qt::CaseInsensitive);
    if (Module1::urpt != 0 && !formulaRepeats && (formulated || imported))
        advice = " Put the repeat tag <r> into the short name formula instead, so that every repeat gets a short name "
                 "of its own: " +
                 Module1::ConcFormatS + "<r> in place of " + Module1::ConcFormatS + ".";
    if (Module1::urpt != 0 && imported)
        advice += formulaRepeats
                      ? " Tick \"Overwrite imported short names\" instead, so that the rows with an imported "
                        "short name are formulated with the repeat tag of the short name formula: " +
                            Module1::ConcFormatS + "."
                      : QString(" Tick \"Overwrite imported short names\" as well, so that the rows with an "
                                "imported short name are formulated too.");
    return "Duplicate short names were found and/or conflicts between short names and usernames of different users "
           "were found. Either change the short name formulation to avoid the conflict, " +
           QString(Module1::urpt != 0 ? "" : "append numbers to duplicates, ") +
           "or remove the duplicative entries from your source text file. " + CR() + CR() +
           "Note: Append number for duplicates doesn't work for repeating usernames." + advice + CR() + CR() +
           "Below are the duplicates that were found:";
}

} // namespace detail

using namespace UsersModule;
using namespace literal::detail;
using dupcheck::CR;

bool DupCheckShort(const dupcheck::Options& options)
{
    if (!options.checkInternally())
        return false;
    if (options.appendNumbers())
        Module1::appendreport += "The following shortnames had conflicts and were appended with numbers:";
    else
        Module1::dupinfo = shortHeading();
    // A short name that can be no record name halts every method before it compares: empty, a leading ",", a ":" or
    // a line break, each repeat in repeat mode as the export writes it.
    {
        const QString cr = CR();
        QString entries;
        QList<int> rows;
        bool blank = false;
        for (int r = 1; r <= Module1::numofusers; ++r) {
            // Without repeats the loop runs once, with k = 0, on the name as it stands. With urpt
            // = 3 it runs for k = 1, 2 and 3 on what DisplayRepeat returns.
            for (int k = Module1::urpt == 0 ? 0 : 1; k <= Module1::urpt; ++k) {
                const QString t = k == 0 ? ASIPShort[r] : Module1::DisplayRepeat(ASIPShort[r], k);
                if (!(t.isEmpty() || t.startsWith(",") || t.contains(":") || t.contains("\r") || t.contains("\n")))
                    continue;
                blank = blank || t.isEmpty();
                entries += cr + cr + "Row " + num(r) + (k > 0 ? " (repeat " + num(k) + ")" : QString()) +
                           ": Short Name: \"" + t + "\" (Fullname: " + fullname[r] + ")";
                // Rows come in rising order, so a look at the last one is enough to list a row
                // once even when several of its repeats fail.
                if (rows.isEmpty() || rows.last() != r)
                    rows.append(r);
            }
        }
        if (!rows.isEmpty()) {
            Module1::dupinfo =
                (blank ? "Duplicate checking halted because at least one blank was encountered in Short Names."
                       : "Duplicate checking halted because at least one short name cannot be a record name.") +
                cr + cr +
                "A short name must not be empty, begin with \",\" or hold \":\" or a line break. Change these short "
                "names (or the short name formulation) and export again:" +
                entries;
            if (options.markRows)
                options.markRows(rows);
            return endCheck(options, true, "No short name duplicates to report.");
        }
    }
    bool lists = false;
    // One comma anywhere settles the method for the whole table. The sorted method compares whole
    // strings and would not see that "sam,pat" and "pat" share a name.
    for (const QString& s : ASIPShort)
        lists = lists || s.contains(",");
    if (Module1::urpt != 0)
        return repeatShortNames(options, !lists && !options.moreOrderly());
    if (lists || options.moreOrderly())
        return pairwiseMethod(options);
    return sortedMethod(options);
}

} // namespace literal
