/*
 * Finds duplicate user names by sorting the row table, so that equal names become neighbours, and
 * walking the neighbouring pairs. A duplicate is either numbered, which calls for a fresh sort and
 * another walk, or added to the report text. The rows go back to their first order before the
 * closing step turns the flag into the result. Repeat mode branches off to its own check once the
 * heading or log text is written.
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

namespace literal {

using namespace UsersModule;
using namespace literal::detail;
using dupcheck::CR;

namespace {

// With a repeat tag in force, "Overwrite imported usernames" offered where a kept imported user name holds no repeat
// number.
QString keptUserNameAdvice()
{
    if (Module1::urpt == 0 || Module1::oiu)
        return QString();
    // One such row is enough. The size test keeps k in range where the array of imported names is
    // shorter than the table.
    for (int k = 1; k <= Module1::numofusers; ++k)
        if (k < iusername.size() && !iusername[k].isEmpty() && !username[k].contains("<r>", Qt::CaseInsensitive))
            return " Tick \"Overwrite imported usernames\" so that the rows with an imported username are formulated "
                   "with the repeat tag of the username formula too.";
    return QString();
}

} // namespace

bool DupCheck(const dupcheck::Options& options)
{
    if (!options.checkInternally())
        return false;
    const QString cr = CR();
    if (options.appendNumbers()) {
        Module1::duppass = Module1::duppass + 1;
        if (Module1::duppass > 1)
            Module1::appendreport += cr + cr;
        Module1::appendreport += "Pass " + num(Module1::duppass) + cr + "------------" + cr + cr
                                 + "The following usernames had conflicts and were appended with numbers:";
    } else {
        Module1::dupinfo = "Duplicate usernames were found. Either change the username formulation to avoid the "
                           "conflict, " +
                           QString(Module1::urpt != 0 ? "" : "append numbers to duplicates, ") +
                           "or remove the duplicative entries from your source text file." + cr + cr +
                           "Note: Append number for duplicates doesn't work for repeating usernames." +
                           keptUserNameAdvice() + cr + cr + "Below are the duplicates that were found:";
    }
    if (Module1::urpt != 0)
        return repeatUserNames(options);
    const int n = Module1::numofusers;
    // Position 0 is a filler, as rows count from 1.
    QList<int> index{0};
    for (int k = 1; k <= n; ++k)
        index.append(k);
    bool flag = false;
    int passes = 0;
    bool passFlag = true;
    while (passFlag) {
        Module1::PumpEvents();
        Module1::progress.Rfresh = true;
        sortWith(username, 1, n, index, anrn, ansn, fullname, ASIPShort, uid);
        // Blank names sort to the front, so row 1 answers for the whole table. The message
        // replaces the heading.
        if (n >= 1 && username[1].isEmpty()) {
            Module1::dupinfo =
                "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.";
            flag = true;
            break;
        }
        passFlag = false;
        QString chain;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
            // A row belongs to the current run when it equals the row above or the chain text. The
            // second test matters once the row above has been numbered and no longer equals this
            // one.
            if (!same(username[i], username[i + 1]) && !same(chain, username[i + 1])) {
                chain.clear();
            } else if (options.numbering()) {
                passFlag = true;
                numberRule(username, anrn, i, i + 1, chain);
            } else {
                flag = true;
                Module1::dupinfo += cr + cr + "Username: " + username[i] + " (Fullname: " + fullname[i] + ")" + cr
                                    + " conflicts with Username (Fullname: " + fullname[i + 1] + ")";
            }
        }
        // Only passes that numbered something count. At the limit the check halts without sorting
        // again, so the loop ends even if numbering keeps making duplicates.
        if (passFlag && ++passes >= dupcheck::passLimit(n)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the "
                                       "usernames unique after %1 passes.")
                                   .arg(dupcheck::passLimit(n));
            flag = true;
            break;
        }
    }
    // Must come before the rows are restored, since the partner of a numbered row is simply its
    // neighbour in sorted order.
    if (options.numbering()) {
        for (int i = 1; i <= n - 1; ++i) {
            const int b = i + 1;
            if (anrn[b] > 0)
                Module1::appendreport += cr + cr + "Username: " + username[i] + " (Fullname: " + fullname[i] + ")"
                                         + cr + " conflicted with Username (Fullname: " + fullname[b] + ")" + cr
                                         + " Resolved by changing second Username to " + username[b];
        }
    }
    // Also reached after a halt, so the table is not left in name order.
    restore(index, 1, n, username, anrn, ansn, fullname, ASIPShort, uid);
    return endCheck(options, flag, "No Username duplicates to report.");
}

} // namespace literal
