#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "duplicates/ShortNameReport.h"
#include "duplicates/SortedOrder.h"

#include <QStringBuilder>

// The frame of the short-name check and its sorted method. The sorted method puts the rows in short-name order
// (through a list of row numbers; the table never moves) and compares every sorted position with the next: equal
// short names, a run of numbered names, and a short name equal to the next row's user name.
namespace dupcheck {

namespace {

QString shortNameHeading()
{
    const QString cr = CR();
    return QStringLiteral("Duplicate short names were found and/or conflicts between short names and usernames of "
                          "different users were found. ")
           + QStringLiteral("Either change the short name formulation to avoid ")
           + QStringLiteral("the conflict, append numbers to duplicates, or remove the duplicative entries from your "
                            "source text file. ")
           + cr + cr + QStringLiteral("Note: Append number for duplicates doesn't work for repeating usernames.") + cr
           + cr + QStringLiteral("Below are the duplicates that were found:");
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

// The entries of a conflicting pair of sorted neighbours (a before b): one of its kind, then the combined one.
QString pairEntries(int a, int b)
{
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::fullname;
    using UsersModule::username;
    const QString cr = CR();
    const QString lead = cr % cr % u"Short Name: " % ASIPShort[a] % u" (Full Name: "
                         % cellRef(fullname, a) % u')' % cr;
    QString entries = lead;
    if (sameName(ASIPShort[a], ASIPShort[b]))
        entries += u" conflicts with Short Name " % ASIPShort[b] % u" (Full Name: "
                   % cellRef(fullname, b) % u')';
    else
        entries += u" conflicts with Username: " % cellRef(username, b);
    entries += lead % u" conflicts with Short Name " % ASIPShort[b] % u" or Username: "
               % cellRef(username, b) % u" (Full Name: " % cellRef(fullname, b) % u')';
    return entries;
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

    if (anyList() || now.moreOrderly())
        return pairwiseShortNameMethod(options);
    return sortedShortNameMethod(options);
}

bool sortedShortNameMethod(const Options& options)
{
    using UsersModule::ansn;
    using UsersModule::ASIPShort;
    using UsersModule::cellRef;
    using UsersModule::username;

    const QString cr = CR();
    OptionState now(options);
    // Besides equal short names, a short name equal to the next row's user name conflicts: numbering the later short
    // name cannot settle it (neither text changes), so in numbering mode such pairs are reported instead, as the last
    // pass finds them.
    struct Rules
    {
        const bool cancels = true;
        const QString blankMessage =
            QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short Names.");
        const QString tooManyMessage = QStringLiteral("Duplicate checking halted because appending numbers did not "
                                                      "make the short names unique after %1 passes.");
        QList<std::pair<int, int>> unsettledPairs;
        void startPass() { unsettledPairs.clear(); }
        bool clashes(int a, int b) const { return sameName(ASIPShort[a], cellRef(username, b)); }
        void report(int a, int b) const { Module1::dupinfo += pairEntries(a, b); }
        void unsettled(int a, int b) { unsettledPairs.append({a, b}); }
        void tooMany() { unsettledPairs.clear(); }
    } rules;

    SortedOrder order(tableRows({&ASIPShort}, {&ansn}));
    const PassesEnd end = numberingPasses(order, ASIPShort, ansn, now, rules);
    if (end == PassesEnd::Cancelled) {
        SortedOrder::releaseScratch();
        return cancelOutcome();
    }
    bool conflict = end != PassesEnd::Settled;
    if (!rules.unsettledPairs.isEmpty()) {
        conflict = true;
        Module1::dupinfo = shortNameHeading();
        for (const auto& [a, b] : rules.unsettledPairs)
            Module1::dupinfo += pairEntries(a, b);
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
