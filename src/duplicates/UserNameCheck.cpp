#include "duplicates/InternalChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UsersModule.h"
#include "duplicates/RepeatAccounts.h"
#include "duplicates/SortedOrder.h"

#include <QStringBuilder>
#include <QStringList>

// The user-name check: the table is put in user-name order (through a list of row numbers, so the table itself
// never moves), every sorted position is compared with the next, and in numbering mode the later one of every
// equal pair takes a number; passes repeat until one appends nothing.
namespace dupcheck {

namespace {

// A row that keeps its imported user name is never formulated, so no change of the formula gives its repeats names
// of their own: where such a name holds no repeat number, the heading offers "Overwrite imported usernames".
QString keptUserNameAdvice()
{
    if (Module1::urpt == 0 || Module1::oiu)
        return QString();
    const int rows = tableRows({&UsersModule::username}, {});
    for (int r = 1; r <= rows; ++r) {
        if (!UsersModule::cell(UsersModule::iusername, r).isEmpty() &&
            !UsersModule::cell(UsersModule::username, r).contains(u"<r>", Qt::CaseInsensitive))
            return QStringLiteral(" Tick \"Overwrite imported usernames\" so that the rows with an imported username "
                                  "are formulated with the repeat tag of the username formula too.");
    }
    return QString();
}

// While a repeat tag is in force "Append number for duplicates" is off, so the heading does not offer it.
QString userNameHeading()
{
    const QString cr = CR();
    return QStringLiteral("Duplicate usernames were found. Either change the username formulation to avoid ") +
           (Module1::urpt != 0
                ? QStringLiteral("the conflict, or remove the duplicative entries from your source text file.")
                : QStringLiteral("the conflict, append numbers to duplicates, or remove the duplicative entries "
                                 "from your source text file.")) +
           cr + cr + QStringLiteral("Note: Append number for duplicates doesn't work for repeating usernames.") +
           keptUserNameAdvice() + cr + cr + QStringLiteral("Below are the duplicates that were found:");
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
        Module1::dupinfo = userNameHeading();
    }

    // Two user names conflict only when they are equal; the reporting mode lists each pair.
    struct Rules
    {
        const QString& cr;
        const bool cancels = false;
        const QString blankMessage = QStringLiteral(
            "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.");
        const QString tooManyMessage = QStringLiteral("Duplicate checking halted because appending numbers did not "
                                                      "make the usernames unique after %1 passes.");
        void startPass() {}
        bool clashes(int, int) const { return false; }
        void report(int a, int b) const
        {
            Module1::dupinfo += cr % cr % u"Username: " % username[a] % u" (Fullname: "
                                % UsersModule::cellRef(fullname, a) % u')' % cr
                                % u" conflicts with Username (Fullname: " % UsersModule::cellRef(fullname, b) % u')';
        }
        bool endPass(const SortedOrder&, bool, bool) const { return false; }
        void tooMany() {}
    } rules{cr};

    if (Module1::urpt != 0) {
        // Every repeat is an account of its own, named with its repeat number; nothing is numbered.
        Module1::PumpEvents();
        Module1::progress.Rfresh = true;
        const int rows = tableRows({&username}, {&anrn});
        bool blank = false;
        for (int r = 1; r <= rows && !blank; ++r)
            blank = username[r].isEmpty();
        if (blank)
            Module1::dupinfo = rules.blankMessage;
        if (blank || repeats::reportUserNames(rows))
            return stopOutcome(options);
        Module1::appendreport += cr + cr;
        Module1::dupinfo = QStringLiteral("No Username duplicates to report.");
        return false;
    }

    SortedOrder order(tableRows({&username}, {&anrn}));
    const bool conflict = numberingPasses(order, username, anrn, now, rules) != PassesEnd::Settled;

    now.refresh();
    if (now.numbering()) {
        using Row = kit::LogListing::Row;
        kit::LogListing entry;
        entry.text(cr + cr + QStringLiteral("Username: "))
            .value(username, Row::First)
            .text(QStringLiteral(" (Fullname: "))
            .value(fullname, Row::First)
            .text(u')' + cr + QStringLiteral(" conflicted with Username (Fullname: "))
            .value(fullname, Row::Second)
            .text(u')' + cr + QStringLiteral(" Resolved by changing second Username to "))
            .value(username, Row::Second);
        listNumbered(order, anrn, std::move(entry));
    }

    if (conflict)
        return stopOutcome(options);
    Module1::appendreport += cr + cr;
    Module1::dupinfo = QStringLiteral("No Username duplicates to report.");
    return false;
}

} // namespace dupcheck
