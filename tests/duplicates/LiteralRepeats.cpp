/*
 * Checks names while a repeat tag is in force, when one row stands for urpt accounts.
 * repeatEntries collects the names as Held values through addHeld, heldGroups brings equal ones
 * together, and each group is then searched for names that different accounts share.
 * repeatUserNames and repeatShortNames put a blank test before this and endCheck after it. Entries
 * are added to what Module1::dupinfo already holds, and the names themselves are never changed or
 * numbered here.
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
#include <tuple>

namespace literal {

using namespace UsersModule;
using namespace literal::detail;
using dupcheck::CR;

namespace {

// A name of a row in one repeat, or in every repeat (0) when Module1::DisplayRepeat leaves it as it is; part 0 is the
// user name, from 1 the parts of the short-name list.
struct Held
{
    int row;
    int repeat;
    int part;
    QString name; // as written
};

QString heldName(int row, int part)
{
    return part == 0 ? username[row] : kit::NthField(ASIPShort[row], ",", part);
}

void addHeld(QList<Held>& out, int row, int part)
{
    const QString name = heldName(row, part);
    // Repeat 1 serves as the probe: a name it leaves unchanged is stored once instead of urpt
    // times. With urpt = 3 such a name is one entry with repeat 0, any other name three entries
    // with repeats 1 to 3. With urpt = 1 there is no second account to share it with, so the entry
    // gets repeat 1.
    if (Module1::DisplayRepeat(name, 1) == name) {
        out.append({row, Module1::urpt > 1 ? 0 : 1, part, name});
        return;
    }
    for (int k = 1; k <= Module1::urpt; ++k)
        out.append({row, k, part, Module1::DisplayRepeat(name, k)});
}

QString whereHeld(const Held& h)
{
    if (h.repeat == 0)
        return "row " + num(h.row) + ", repeats 1 to " + num(Module1::urpt);
    return "row " + num(h.row) + ", repeat " + num(h.repeat);
}

// Groups of names written alike, each in the order of rows, repeats and parts; the groups in the order of their names.
QList<QList<Held>> heldGroups(const QList<Held>& all)
{
    QList<QList<Held>> groups;
    for (const Held& h : all) {
        bool placed = false;
        for (QList<Held>& g : groups) {
            if (same(g.first().name, h.name)) {
                g.append(h);
                placed = true;
                break;
            }
        }
        if (!placed)
            groups.append({h});
    }
    // repeatEntries compares only neighbours, so the names of one account must lie side by side.
    for (QList<Held>& g : groups)
        std::stable_sort(g.begin(), g.end(), [](const Held& a, const Held& b) {
            return std::tuple(a.row, a.repeat, a.part) < std::tuple(b.row, b.repeat, b.part);
        });
    std::stable_sort(groups.begin(), groups.end(), [](const QList<Held>& a, const QList<Held>& b) {
        return QString::compare(a.first().name, b.first().name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

// fullLabel has to leave a bracket open, as " (Full Name: " does, because the closing one is added
// here.
QString heldSide(const QString& lead, const Held& h, const QString& fullLabel)
{
    return lead + h.name + fullLabel + fullname[h.row] + "), " + whereHeld(h);
}

bool repeatEntries(bool shortNames)
{
    const QString cr = CR();
    QList<Held> all;
    for (int r = 1; r <= Module1::numofusers; ++r) {
        if (shortNames) {
            // An empty short name gives no parts, so it is not compared with other empty ones.
            for (int p = 1; p <= (ASIPShort[r].isEmpty() ? 0 : kit::CountFields(ASIPShort[r], ",")); ++p)
                addHeld(all, r, p);
            if (!username[r].isEmpty())
                addHeld(all, r, 0);
        } else {
            addHeld(all, r, 0);
        }
    }
    const QString lead = cr + cr + (shortNames ? "Short Name: " : "Username: ");
    const QString full = shortNames ? " (Full Name: " : " (Fullname: ";
    bool any = false;
    for (const QList<Held>& g : heldGroups(all)) {
        QList<Held> names, users;
        // In the short-name check user names are set apart and compared with short names only, not
        // with each other. In the user-name check everything goes into names.
        for (const Held& h : g)
            (shortNames && h.part == 0 ? users : names).append(h);
        for (int p = 0; p < names.size(); ++p) {
            const Held& a = names[p];
            // An entry for every repeat clashes with itself, even when it is alone in its group.
            if (a.repeat == 0) {
                any = true;
                Module1::dupinfo += heldSide(lead, a, full) + cr
                                    + (shortNames ? " is the Short Name of every repeat: it holds no repeat number"
                                                  : " is the Username of every repeat: it holds no repeat number");
            }
            if (p + 1 == names.size())
                continue;
            const Held& b = names[p + 1];
            // One account may hold the same name twice, as with the list "sam,sam"; that is no
            // conflict.
            if (a.row == b.row && a.repeat == b.repeat)
                continue;
            any = true;
            Module1::dupinfo += heldSide(lead, a, full) + cr;
            if (shortNames)
                Module1::dupinfo += heldSide(" conflicts with Short Name ", b, full);
            else
                Module1::dupinfo += " conflicts with Username" + full + fullname[b.row] + "), " + whereHeld(b);
        }
        for (const Held& u : users) {
            for (const Held& sh : names) {
                // An account's user name may equal its own short name. That does not hold for
                // repeat 0: with urpt = 2, the short name of repeat 1 then equals the user name of
                // repeat 2, which is another account.
                const bool ownAccount = sh.row == u.row && sh.repeat == u.repeat && sh.repeat != 0;
                if (ownAccount)
                    continue;
                any = true;
                Module1::dupinfo += heldSide(lead, sh, full) + cr + heldSide(" conflicts with Username: ", u, full);
                // One entry for each user name is enough, naming the first short name that
                // clashes.
                break;
            }
        }
    }
    return any;
}

} // namespace

bool detail::repeatUserNames(const dupcheck::Options& options)
{
    Module1::PumpEvents();
    Module1::progress.Rfresh = true;
    bool flag = false;
    for (int r = 1; r <= Module1::numofusers; ++r)
        flag = flag || username[r].isEmpty();
    // A blank halts before any comparison, and its message replaces the text in dupinfo instead of
    // following it.
    if (flag)
        Module1::dupinfo =
            "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.";
    else
        flag = repeatEntries(false);
    return endCheck(options, flag, "No Username duplicates to report.");
}

// With blankHalts false an empty short name is passed over, since repeatEntries takes no part from
// it. DupCheckShort sets it only where the sorted method would be used without repeats.
bool detail::repeatShortNames(const dupcheck::Options& options, bool blankHalts)
{
    Module1::PumpEvents();
    Module1::progress.Rfresh = true;
    // Tested right after the events are pumped, so that a cancel waiting there takes effect before
    // the comparison; it returns true without a report.
    if (Module1::cncld) {
        Module1::progress.clse = true;
        return true;
    }
    bool flag = false;
    for (int r = 1; r <= Module1::numofusers; ++r)
        flag = flag || (blankHalts && ASIPShort[r].isEmpty());
    if (flag)
        Module1::dupinfo = "Duplicate checking halted because at least one blank was encountered in Short Names.";
    else
        flag = repeatEntries(true);
    return endCheck(options, flag, "No short name duplicates to report.");
}

} // namespace literal
