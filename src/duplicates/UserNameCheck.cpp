#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "duplicates/SortedOrder.h"

#include <QStringBuilder>
#include <QStringList>

// The user-name check: the table is put in user-name order (through a list of row numbers, so the table itself
// never moves), every sorted position is compared with the next, and in numbering mode the later one of every
// equal pair takes a number; passes repeat until one appends nothing.
namespace dupcheck {

namespace {

QString heading()
{
    const QString cr = CR();
    return QStringLiteral("Duplicate usernames were found. Either change the username formulation to avoid ")
           + QStringLiteral("the conflict, append numbers to duplicates, or remove the duplicative entries from your "
                            "source text file.")
           + cr + cr + QStringLiteral("Note: Append number for duplicates doesn't work for repeating usernames.") + cr
           + cr + QStringLiteral("Below are the duplicates that were found:");
}

} // namespace

bool checkUserNames(const Options& options)
{
    using UsersModule::anrn;
    using UsersModule::fullname;
    using UsersModule::username;

    OptionState now(options);
    if (!now.checkInternally())
        return false;
    TableGuard guard;
    if (!guard.acquired())
        return busyOutcome(options);

    const QString cr = CR();
    if (now.appendNumbers()) {
        ++Module1::duppass;
        if (Module1::duppass > 1)
            Module1::appendreport += cr + cr;
        Module1::appendreport += QStringLiteral("Pass ") + numberText(Module1::duppass) + cr
                                 + QStringLiteral("------------") + cr + cr
                                 + QStringLiteral("The following usernames had conflicts and were appended with numbers:");
    } else {
        Module1::dupinfo = heading();
    }

    SortedOrder order(tableRows({&username}, {&anrn}));
    bool conflict = false;
    int passes = 0;
    bool more = true;
    while (more) {
        Module1::PumpEvents();
        now.refresh();
        Module1::progress.Rfresh = true;
        order.sort(username);
        if (order.size() > 0 && UsersModule::cellRef(username, order.row(0)).isEmpty()) {
            Module1::dupinfo = QStringLiteral(
                "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.");
            conflict = true;
            break;
        }
        more = false;
        QString chain;
        for (int p = 0; p + 1 < order.size(); ++p) {
            const int a = order.row(p);
            const int b = order.row(p + 1);
            if (!sameName(username[a], username[b]) && !sameName(chain, username[b])) {
                chain.clear();
            } else if (now.numbering()) {
                more = true;
                numberLater(username, anrn, a, b, chain);
            } else {
                conflict = true;
                Module1::dupinfo += cr % cr % u"Username: " % username[a]
                                    % u" (Fullname: " % UsersModule::cellRef(fullname, a) % u')'
                                    % cr % u" conflicts with Username (Fullname: "
                                    % UsersModule::cellRef(fullname, b) % u')';
            }
            Module1::YieldPoint();
        }
        Module1::YieldPoint();
        if (more && ++passes >= MaxPasses) {
            Module1::dupinfo = QStringLiteral("Duplicate checking halted because appending numbers did not make the "
                                              "usernames unique after %1 passes.")
                                   .arg(MaxPasses);
            conflict = true;
            break;
        }
    }

    now.refresh();
    if (now.numbering()) {
        for (int p = 0; p + 1 < order.size(); ++p) {
            const int a = order.row(p);
            const int b = order.row(p + 1);
            if (anrn[b] > 0)
                Module1::appendreport += cr % cr % u"Username: " % username[a]
                                         % u" (Fullname: " % UsersModule::cellRef(fullname, a)
                                         % u')' % cr % u" conflicted with Username (Fullname: "
                                         % UsersModule::cellRef(fullname, b) % u')' % cr
                                         % u" Resolved by changing second Username to " % username[b];
            Module1::YieldPoint();
        }
    }

    if (conflict)
        return stopOutcome(options);
    Module1::appendreport += cr + cr;
    Module1::dupinfo = QStringLiteral("No Username duplicates to report.");
    return false;
}

} // namespace dupcheck
