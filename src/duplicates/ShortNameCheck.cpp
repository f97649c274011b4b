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

QString heading()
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
        Module1::dupinfo = heading();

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
    SortedOrder order(tableRows({&ASIPShort}, {&ansn}));
    bool conflict = false;
    int passes = 0;
    bool more = true;
    // A short name equal to the next row's user name: numbering the later short name cannot settle it (neither
    // text changes), so in numbering mode such pairs are reported instead, as the last pass finds them.
    QList<std::pair<int, int>> unsettled;
    while (more) {
        Module1::PumpEvents();
        now.refresh();
        Module1::progress.Rfresh = true;
        if (Module1::cncld)
            return cancelOutcome();
        order.sort(ASIPShort);
        unsettled.clear();
        if (order.size() > 0 && ASIPShort[order.row(0)].isEmpty()) {
            Module1::dupinfo =
                QStringLiteral("Duplicate checking halted because at least one blank was encountered in Short Names.");
            conflict = true;
            break;
        }
        more = false;
        QString chain;
        for (int p = 0; p + 1 < order.size(); ++p) {
            const int a = order.row(p);
            const int b = order.row(p + 1);
            const bool equal = sameName(ASIPShort[a], ASIPShort[b]) || sameName(chain, ASIPShort[b]);
            if (!equal && !sameName(ASIPShort[a], cellRef(username, b))) {
                chain.clear();
            } else if (!now.numbering()) {
                conflict = true;
                Module1::dupinfo += pairEntries(a, b);
            } else if (equal) {
                more = true;
                numberLater(ASIPShort, ansn, a, b, chain);
            } else {
                unsettled.append({a, b});
                chain.clear();
            }
            Module1::YieldPoint();
        }
        Module1::YieldPoint();
        if (more && ++passes >= MaxPasses) {
            Module1::dupinfo = QStringLiteral("Duplicate checking halted because appending numbers did not make the "
                                              "short names unique after %1 passes.")
                                   .arg(MaxPasses);
            conflict = true;
            unsettled.clear();
            break;
        }
    }
    if (!unsettled.isEmpty()) {
        conflict = true;
        Module1::dupinfo = heading();
        for (const auto& [a, b] : unsettled)
            Module1::dupinfo += pairEntries(a, b);
    }

    now.refresh();
    if (now.numbering()) {
        for (int p = 0; p + 1 < order.size(); ++p) {
            const int a = order.row(p);
            const int b = order.row(p + 1);
            if (ansn[b] > 0)
                Module1::appendreport += cr % cr % u"Short Name: " % ASIPShort[a]
                                         % u" or Username: " % cellRef(username, a)
                                         % u" (Fullname: " % cellRef(UsersModule::fullname, a)
                                         % u')' % cr % u" conflicted with Short Name (Fullname: "
                                         % cellRef(UsersModule::fullname, b) % u')' % cr
                                         % u" Resolved by changing second Short Name to " % ASIPShort[b];
            Module1::YieldPoint();
        }
    }
    return finishShortNameCheck(options, conflict);
}

} // namespace dupcheck
