#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "duplicates/FoldedNames.h"
#include "duplicates/RepeatAccounts.h"
#include "duplicates/ShortNameReport.h"
#include "duplicates/SortedOrder.h"
#include "duplicates/UnusableShortNames.h"

#include <QStringBuilder>

#include <algorithm>
#include <tuple>
#include <vector>

// The frame of the short-name check and its sorted method. The sorted method puts the rows in short-name order
// (through a list of row numbers; the table never moves) and compares every sorted position with the next: equal
// short names, a run of numbered names, and a short name equal to the next row's user name; the pass that ends the
// check also finds every short name equal to the user name of any other row.
namespace dupcheck {

namespace {

// While a repeat tag is in force "Append number for duplicates" is off, so the heading does not offer it. Where
// short names hold no repeat number (every repeat of a row would bear one), the heading gives what does work: the
// repeat tag in the short-name formula, shown in the formula in force, and, for rows that keep an imported short name
// (which the formula never reaches), ticking "Overwrite imported short names".
QString repeatAdvice()
{
    if (Module1::urpt == 0)
        return QString();
    const int rows = tableRows({&UsersModule::ASIPShort}, {});
    const bool formulated = repeats::someShortNameHoldsNoRepeatNumber(rows, repeats::ShortNameSource::Formulated);
    const bool imported = repeats::someShortNameHoldsNoRepeatNumber(rows, repeats::ShortNameSource::KeptImported);
    const QString& formula = Module1::ConcFormatS;
    const bool formulaRepeats = formula.contains(QLatin1String("<r>"), Qt::CaseInsensitive);
    QString advice;
    if (!formulaRepeats && (formulated || imported))
        advice = QStringLiteral(" Put the repeat tag <r> into the short name formula instead, so that every repeat "
                                "gets a short name of its own: ") +
                 formula + QStringLiteral("<r> in place of ") + formula + u'.';
    if (imported)
        advice += (formulaRepeats ? QStringLiteral(" Tick \"Overwrite imported short names\" instead, so that the rows "
                                                   "with an imported short name are formulated with the repeat tag of "
                                                   "the short name formula: ") +
                                        formula + u'.'
                                  : QStringLiteral(" Tick \"Overwrite imported short names\" as well, so that the rows "
                                                   "with an imported short name are formulated too."));
    return advice;
}

QString shortNameHeading()
{
    const QString cr = CR();
    return QStringLiteral("Duplicate short names were found and/or conflicts between short names and usernames of "
                          "different users were found. ") +
           QStringLiteral("Either change the short name formulation to avoid ") +
           (Module1::urpt != 0 ? QStringLiteral("the conflict, or remove the duplicative entries from your source "
                                                "text file. ")
                               : QStringLiteral("the conflict, append numbers to duplicates, or remove the "
                                                "duplicative entries from your source text file. ")) +
           cr + cr + QStringLiteral("Note: Append number for duplicates doesn't work for repeating usernames.") +
           repeatAdvice() + cr + cr + QStringLiteral("Below are the duplicates that were found:");
}

bool anyList()
{
    const int rows = tableRows({&UsersModule::ASIPShort}, {});
    for (int r = 1; r <= rows; ++r) {
        if (UsersModule::ASIPShort[r].contains(QLatin1Char(',')))
            return true;
    }
    return false;
}

// Appends the entries of a conflicting pair (a before b in sorted order) to the conflict report: one of its kind,
// then the combined one. They go straight into the report, which grows to megabytes on a district's roster.
void reportPair(int a, int b)
{
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::fullname;
    using UsersModule::username;
    const QString cr = CR();
    QString& out = Module1::dupinfo;
    const auto lead = [&] {
        out += cr % cr % u"Short Name: " % ASIPShort[a] % u" (Full Name: " % cellRef(fullname, a) % u')' % cr;
    };
    lead();
    if (sameName(ASIPShort[a], ASIPShort[b]))
        out += u" conflicts with Short Name " % ASIPShort[b] % u" (Full Name: " % cellRef(fullname, b) % u')';
    else
        out += u" conflicts with Username: " % cellRef(username, b);
    lead();
    out += u" conflicts with Short Name " % ASIPShort[b] % u" or Username: " % cellRef(username, b)
           % u" (Full Name: " % cellRef(fullname, b) % u')';
}

// The sieve's bit of a name: names equal without regard to case have the same bit.
constexpr int SieveBits = 20;
quint32 sieveBit(QStringView name)
{
    const qsizetype n = name.size();
    if (n == 0)
        return 0;
    const char16_t* u = name.utf16();
    const quint32 first = foldedUnit(u[0], 0);
    const quint32 last = foldedUnit(u[n - 1], n > 1 ? u[n - 2] : 0);
    const quint32 mixed = (quint32(n) * 0x9E3779B1u) ^ (first * 0x85EBCA77u) ^ (last * 0xC2B2AE3Du);
    return (mixed ^ (mixed >> 15)) & ((1u << SieveBits) - 1);
}

// The pairs (a, b) of rows, a's short name equal to b's user name, over the rows in sorted order: for each row b
// in that order whose user name is another row's short name, the first such row a in that order. Rows of equal
// short names stand side by side in the order, and are each other's conflicts already; the pairs that the
// comparison of neighbours finds (a right before b) are left out when skipNeighbours is set.
std::vector<std::pair<int, int>> userNameClashes(const SortedOrder& order, bool skipNeighbours)
{
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::username;
    // The names are read in table order, where they lie in memory one after the other. A sieve of a few bits of
    // every short name turns most user names away at a glance; the few left are looked for among the runs of equal
    // short names as the sorted order gives them.
    const int n = order.size();
    std::vector<quint64> sieve(std::size_t(1) << (SieveBits - 6), 0);
    for (int r = 1; r <= n; ++r) {
        const quint32 bit = sieveBit(ASIPShort[r]);
        sieve[bit >> 6] |= quint64(1) << (bit & 63);
    }
    FoldedIndex users;
    bool any = false;
    for (int b = 1; b <= n; ++b) {
        const QString& user = cellRef(username, b);
        const quint32 bit = sieveBit(user);
        if (!user.isEmpty() && (sieve[bit >> 6] & (quint64(1) << (bit & 63)))) {
            users.add(user, b);
            any = true;
        }
    }
    if (!any)
        return {};
    users.seal();
    std::vector<quint64> shortHash(std::size_t(n) + 1, 0);
    for (int r = 1; r <= n; ++r)
        shortHash[std::size_t(r)] = foldedHash(ASIPShort[r]);
    // Each user name's run of equal short names, where it starts (-1: none) and ends.
    std::vector<std::pair<int, int>> runOf(std::size_t(n) + 1, {-1, -1});
    std::vector<int> placeOf(std::size_t(n) + 1, 0);
    for (int p = 0; p < n;) {
        const int first = order.row(p);
        placeOf[std::size_t(first)] = p;
        int end = p + 1;
        while (end < n && shortHash[std::size_t(order.row(end))] == shortHash[std::size_t(first)]
               && sameName(ASIPShort[order.row(end)], ASIPShort[first])) {
            placeOf[std::size_t(order.row(end))] = end;
            ++end;
        }
        const auto [hit, last] = users.valuesOf(shortHash[std::size_t(first)]);
        for (auto b = hit; b != last; ++b)
            if (sameName(ASIPShort[first], cellRef(username, *b)))
                runOf[std::size_t(*b)] = {p, end - 1};
        p = end;
    }
    std::vector<std::tuple<int, int, int>> found; // the user name's place, the short name's row, the user name's row
    for (int b = 1; b <= n; ++b) {
        const auto [lo, hi] = runOf[std::size_t(b)];
        const int q = placeOf[std::size_t(b)];
        if (lo < 0 || (lo == q && hi == q) || (skipNeighbours && q > 0 && lo <= q - 1 && q - 1 <= hi))
            continue;
        found.emplace_back(q, order.row(lo != q ? lo : lo + 1), b);
    }
    std::sort(found.begin(), found.end());
    std::vector<std::pair<int, int>> pairs;
    pairs.reserve(found.size());
    for (const auto& [q, a, b] : found)
        pairs.emplace_back(a, b);
    return pairs;
}

} // namespace

bool finishShortNameCheck(const Options& options, bool conflict)
{
    SortedOrder::releaseScratch();
    if (conflict)
        return stopOutcome(options);
    const QString cr = CR();
    Module1::appendreport += cr + cr;
    Module1::dupinfo = QStringLiteral("No short name duplicates to report.");
    return false;
}

bool checkShortNames(const Options& options)
{
    const OptionState now(options);
    if (!now.checkInternally())
        return false;
    TableGuard guard;
    if (!guard.acquired())
        return busyOutcome(options);

    if (now.appendNumbers())
        Module1::appendreport += QStringLiteral("The following shortnames had conflicts and were appended with numbers:");
    else
        Module1::dupinfo = shortNameHeading();

    // A short name that can be no record name stops the check in every method, before anything is compared.
    if (const QList<UnusableShortName> unusable = unusableShortNames(); !unusable.isEmpty()) {
        Module1::dupinfo = unusableShortNamesReport(unusable);
        if (options.markRows)
            options.markRows(rowsOf(unusable));
        return finishShortNameCheck(options, true);
    }

    const bool pairwise = anyList() || now.moreOrderly();
    if (Module1::urpt != 0)
        return repeatShortNameMethod(options, !pairwise);
    if (pairwise)
        return pairwiseShortNameMethod(options);
    return sortedShortNameMethod(options);
}

bool repeatShortNameMethod(const Options& options, bool blankHalts)
{
    // Every repeat is an account of its own, named with its repeat number; nothing is numbered. Where the sorted
    // method would run, a blank short name halts the check as it halts that method.
    Module1::PumpEvents();
    Module1::progress.Rfresh = true;
    if (Module1::cncld)
        return cancelOutcome();
    const int rows = tableRows({&UsersModule::ASIPShort}, {&UsersModule::ansn});
    bool blank = false;
    for (int r = 1; r <= rows && blankHalts && !blank; ++r)
        blank = UsersModule::ASIPShort[r].isEmpty();
    if (blank) {
        Module1::dupinfo =
            QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short Names.");
        return finishShortNameCheck(options, true);
    }
    return finishShortNameCheck(options, repeats::reportShortNames(rows));
}

bool sortedShortNameMethod(const Options& options)
{
    using UsersModule::ansn;
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::username;

    const QString cr = CR();
    OptionState now(options);
    // Besides equal short names, a short name equal to another row's user name conflicts, whatever the order of the
    // two rows. The passes report a short name equal to the next row's user name with the neighbours' entries; the
    // pass that ends the check finds the others (userNameClashes). Numbering the later short name cannot settle such
    // a pair, so in numbering mode they are all reported after the passes, as the last one finds them.
    struct Rules
    {
        const bool cancels = true;
        const QString blankMessage =
            QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short Names.");
        const QString tooManyMessage = QStringLiteral("Duplicate checking halted because appending numbers did not "
                                                      "make the short names unique after %1 passes.");
        std::vector<std::pair<int, int>> unsettledPairs;
        void startPass() { unsettledPairs.clear(); }
        bool clashes(int a, int b) const { return sameName(ASIPShort[a], cellRef(username, b)); }
        void report(int a, int b) const { reportPair(a, b); }
        bool endPass(const SortedOrder& order, bool numbered, bool numbering)
        {
            if (numbered)
                return false;
            std::vector<std::pair<int, int>> pairs = userNameClashes(order, !numbering);
            if (numbering) {
                unsettledPairs = std::move(pairs);
                return false;
            }
            for (const auto& [a, b] : pairs)
                reportPair(a, b);
            return !pairs.empty();
        }
        void tooMany() { unsettledPairs.clear(); }
    } rules;

    SortedOrder order(tableRows({&ASIPShort}, {&ansn}));
    const PassesEnd end = numberingPasses(order, ASIPShort, ansn, now, rules);
    if (end == PassesEnd::Cancelled) {
        SortedOrder::releaseScratch();
        return cancelOutcome();
    }
    bool conflict = end != PassesEnd::Settled;
    if (!rules.unsettledPairs.empty()) {
        conflict = true;
        Module1::dupinfo = shortNameHeading();
        for (const auto& [a, b] : rules.unsettledPairs)
            reportPair(a, b);
    }

    now.refresh();
    if (now.numbering()) {
        using Row = kit::LogListing::Row;
        kit::LogListing entry;
        entry.text(cr + cr + QStringLiteral("Short Name: "))
            .value(ASIPShort, Row::First)
            .text(QStringLiteral(" or Username: "))
            .value(username, Row::First)
            .text(QStringLiteral(" (Fullname: "))
            .value(UsersModule::fullname, Row::First)
            .text(u')' + cr + QStringLiteral(" conflicted with Short Name (Fullname: "))
            .value(UsersModule::fullname, Row::Second)
            .text(u')' + cr + QStringLiteral(" Resolved by changing second Short Name to "))
            .value(ASIPShort, Row::Second);
        listNumbered(order, ansn, std::move(entry));
    }
    return finishShortNameCheck(options, conflict);
}

} // namespace dupcheck
