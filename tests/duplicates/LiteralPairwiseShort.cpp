/*
 * Compares the short-name lists of the rows pair by pair and part by part, and each part with the
 * other row's user name as well. pairwiseMethod finds the clashes; in numbering mode it has
 * DupResolve rename one row and log the change in appendreport, otherwise it adds an entry to
 * dupinfo. The rows stay in table order, so an early return has nothing to sort back. Passes
 * repeat while numbers are given, because a new name can clash with a row already compared.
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

bool detail::pairwiseMethod(const dupcheck::Options& options)
{
    const QString cr = CR();
    bool flag = false;
    qint64 ref = Module1::Ticks();
    for (int pass = 1;; ++pass) {
        bool numbered = false;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
            // Events are pumped, and a cancel noticed, only at the start of a row and when more
            // than 15 ticks have passed since the last time. A cancel returns true without showing
            // a report, and numbers already given stay.
            if (ref + 15 < Module1::Ticks()) {
                Module1::PumpEvents();
                ref = Module1::Ticks();
                if (Module1::cncld) {
                    Module1::progress.clse = true;
                    return true;
                }
            }
            if (ASIPShort[i].isEmpty())
                continue;
            for (int j = i + 1; j <= Module1::numofusers; ++j) {
                const int ci = kit::CountFields(ASIPShort[i], ",");
                const int cj = kit::CountFields(ASIPShort[j], ",");
                for (int k = 1; k <= ci; ++k) {
                    for (int l = 1; l <= cj; ++l) {
                        const QString pk = kit::NthField(ASIPShort[i], ",", k);
                        // Read again for each l, because DupResolve may just have rewritten row j.
                        const QString pl = kit::NthField(ASIPShort[j], ",", l);
                        if (same(pk, pl) || same(username[i], pl)) {
                            if (options.numbering()) {
                                DupResolve(true, i, j, l);
                                numbered = true;
                            } else {
                                flag = true;
                                Module1::dupinfo += cr + cr + "Short Name: " + pk + " or Username: " + username[i]
                                                    + " (Full Name: " + fullname[i] + ")";
                                Module1::dupinfo +=
                                    cr + " conflicts with Short Name " + pl + " (Full Name: " + fullname[j] + ")";
                            }
                        }
                    }
                    const QString pk = kit::NthField(ASIPShort[i], ",", k);
                    // The other direction: a part of row i against the user name of row j.
                    // DupResolve gets the rows swapped, since it renames its second row and here
                    // the short name belongs to row i.
                    if (same(pk, username[j])) {
                        if (options.numbering()) {
                            DupResolve(true, j, i, k);
                            numbered = true;
                        } else {
                            flag = true;
                            Module1::dupinfo += cr + cr + "Short Name: " + pk + " (Full Name: " + fullname[i] + ")" + cr
                                                + " conflicts with Username: " + username[j] + " (Full Name: "
                                                + fullname[j] + ")";
                        }
                    }
                }
            }
        }
        // Without numbering this ends the loop after the first pass, so no entry is written twice.
        if (!numbered)
            break;
        if (pass >= dupcheck::passLimit(Module1::numofusers)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the short "
                                       "names unique after %1 passes.")
                                   .arg(dupcheck::passLimit(Module1::numofusers));
            flag = true;
            break;
        }
    }
    return endCheck(options, flag, "No short name duplicates to report.");
}

// Renames row j, or only part l (counted from 1) of its list, and leaves the name of row i alone,
// though both rows take the new number. With an imported "sam" in rows 1, 2 and 3, row 2 gets
// ansn[1] + 1 = 1 and becomes "sam1"; row 3 then gets 2 and becomes "sam2", each before
// filterSname.
void DupResolve(bool enable, int i, int j, int l)
{
    if (!enable)
        return;
    const QString cr = CR();
    Module1::appendreport += cr + cr + "Short Name: " + ASIPShort[i] + " or Username: " + username[i] + " (Fullname: "
                             + fullname[i] + ")";
    Module1::appendreport += cr + " conflicted with Short Name (Fullname: " + fullname[j] + ")";
    Module1::appendreport += cr + " Resolved by changing second Short Name";
    QString p;
    if (ASIPShort[j].contains(u','))
        p = kit::NthField(ASIPShort[j], ",", l);
    // ansn[j] may have risen while row j was the one that kept its name, so digits are cut only
    // when the name really ends in them.
    if (ansn[j] > 0) {
        const QString d = num(ansn[j]);
        if (!p.isEmpty()) {
            if (kit::Right(p, kit::Len(d)) == d)
                p = kit::Left(p, kit::Len(p) - kit::Len(d));
        } else if (kit::Right(ASIPShort[j], kit::Len(d)) == d) {
            ASIPShort[j] = kit::Left(ASIPShort[j], kit::Len(ASIPShort[j]) - kit::Len(d));
        }
    }
    const int n = ansn[i] + 1;
    ansn[i] = n;
    ansn[j] = n;
    const bool formulated = Module1::xoiu || ishortname[j].isEmpty();
    // In a list only part l changes, wherever the name came from. A single formulated name is
    // built again from the row's fields, with n handed to ConcShort, while an imported one gets n
    // at its end.
    if (!p.isEmpty()) {
        QStringList parts = ASIPShort[j].split(",");
        parts[l - 1] = p + num(n);
        ASIPShort[j] = parts.join(",");
    } else if (formulated) {
        ASIPShort[j] = Module1::preplace(Module1::ConcShort(lastname[j], middlename[j], firstname[j], username[j],
                                                            ishortname[j], uid[j], ASIPGroupI[j],
                                                            Module1::studentID[j], n, Module1::ValueTags::Guarded),
                                         j, 0, false);
    } else {
        ASIPShort[j] = ASIPShort[j] + num(n);
    }
    ASIPShort[j] = Module1::filterSname(ASIPShort[j]);
    if (formulated && Module1::xlc)
        ASIPShort[j] = kit::Lowercase(ASIPShort[j]);
    Module1::appendreport += " to " + ASIPShort[j];
}

} // namespace literal
