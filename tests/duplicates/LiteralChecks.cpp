#include "LiteralChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"

#include <QList>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace literal {

namespace {

using namespace UsersModule;
using dupcheck::CR;

QString num(int n)
{
    return QString::number(n);
}

bool same(const QString& a, const QString& b)
{
    return QString::compare(a, b, Qt::CaseInsensitive) == 0;
}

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

// The framework's sort of one array that permutes further arrays in step, over positions from..n, stable.
// keyArray is sorted; numbersA/numbersB, fullname, otherArray and uid travel with it, as does the index array.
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

// Sorting the row-index array back: ascending by index, carrying the others.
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

void numberRule(QStringList& names, QList<int>& numbers, int a, int b, QString& chain)
{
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
    return "Duplicate short names were found and/or conflicts between short names and usernames of different users "
           "were found. Either change the short name formulation to avoid the conflict, append numbers to "
           "duplicates, or remove the duplicative entries from your source text file. "
           + CR() + CR() + "Note: Append number for duplicates doesn't work for repeating usernames." + CR() + CR()
           + "Below are the duplicates that were found:";
}

QString sortedEntries(int i)
{
    const QString cr = CR();
    QString out;
    if (same(ASIPShort[i], ASIPShort[i + 1]))
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Short Name " + ASIPShort[i + 1] + " (Full Name: " + fullname[i + 1] + ")";
    else
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Username: " + username[i + 1];
    out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
           + " conflicts with Short Name " + ASIPShort[i + 1] + " or Username: " + username[i + 1]
           + " (Full Name: " + fullname[i + 1] + ")";
    return out;
}

bool sortedMethod(const dupcheck::Options& options)
{
    const QString cr = CR();
    const int n = Module1::numofusers;
    QList<int> index{0};
    for (int k = 1; k <= n; ++k)
        index.append(k);
    bool flag = false;
    bool sorted = false;
    int passes = 0;
    QList<int> unsettled; // positions i whose pair (i, i + 1) only the user-name test found, in numbering mode
    bool passFlag = true;
    while (passFlag) {
        Module1::PumpEvents();
        Module1::progress.Rfresh = true;
        if (Module1::cncld) {
            Module1::progress.clse = true;
            if (sorted)
                restore(index, 0, n, ASIPShort, ansn, anrn, fullname, username, uid);
            return true;
        }
        sortWith(ASIPShort, 0, n, index, ansn, anrn, fullname, username, uid);
        sorted = true;
        unsettled.clear();
        if (n >= 1 && ASIPShort[1].isEmpty()) {
            Module1::dupinfo = "Duplicate checking halted because at least one blank was encountered in Short Names.";
            flag = true;
            break;
        }
        passFlag = false;
        QString chain;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
            const bool first = same(ASIPShort[i], ASIPShort[i + 1]);
            const bool second = !first && same(chain, ASIPShort[i + 1]);
            const bool third = !first && !second && same(ASIPShort[i], username[i + 1]);
            if (!first && !second && !third) {
                chain.clear();
            } else if (!options.numbering()) {
                flag = true;
                Module1::dupinfo += sortedEntries(i);
            } else if (third) {
                unsettled.append(i);
                chain.clear();
            } else {
                passFlag = true;
                numberRule(ASIPShort, ansn, i, i + 1, chain);
            }
        }
        if (passFlag && ++passes >= dupcheck::passLimit(n)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the short "
                                       "names unique after %1 passes.")
                                   .arg(dupcheck::passLimit(n));
            flag = true;
            unsettled.clear();
            break;
        }
    }
    if (!unsettled.isEmpty()) {
        flag = true;
        Module1::dupinfo = shortHeading();
        for (int i : unsettled)
            Module1::dupinfo += sortedEntries(i);
    }
    if (options.numbering()) {
        for (int i = 1; i <= n - 1; ++i) {
            const int b = i + 1;
            if (ansn[b] > 0)
                Module1::appendreport += cr + cr + "Short Name: " + ASIPShort[i] + " or Username: " + username[i]
                                         + " (Fullname: " + fullname[i] + ")" + cr
                                         + " conflicted with Short Name (Fullname: " + fullname[b] + ")" + cr
                                         + " Resolved by changing second Short Name" + " to " + ASIPShort[b];
        }
    }
    restore(index, 0, n, ASIPShort, ansn, anrn, fullname, username, uid);
    return endCheck(options, flag, "No short name duplicates to report.");
}

bool pairwiseMethod(const dupcheck::Options& options)
{
    const QString cr = CR();
    bool flag = false;
    qint64 ref = Module1::Ticks();
    for (int pass = 1;; ++pass) {
        bool numbered = false;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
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
                }
            }
        }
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
                           "conflict, append numbers to duplicates, or remove the duplicative entries from your source "
                           "text file."
                           + cr + cr + "Note: Append number for duplicates doesn't work for repeating usernames." + cr
                           + cr + "Below are the duplicates that were found:";
    }
    const int n = Module1::numofusers;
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
        if (n >= 1 && username[1].isEmpty()) {
            Module1::dupinfo =
                "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.";
            flag = true;
            break;
        }
        passFlag = false;
        QString chain;
        for (int i = 1; i <= Module1::numofusers - 1; ++i) {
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
        if (passFlag && ++passes >= dupcheck::passLimit(n)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the "
                                       "usernames unique after %1 passes.")
                                   .arg(dupcheck::passLimit(n));
            flag = true;
            break;
        }
    }
    if (options.numbering()) {
        for (int i = 1; i <= n - 1; ++i) {
            const int b = i + 1;
            if (anrn[b] > 0)
                Module1::appendreport += cr + cr + "Username: " + username[i] + " (Fullname: " + fullname[i] + ")"
                                         + cr + " conflicted with Username (Fullname: " + fullname[b] + ")" + cr
                                         + " Resolved by changing second Username to " + username[b];
        }
    }
    restore(index, 1, n, username, anrn, ansn, fullname, ASIPShort, uid);
    return endCheck(options, flag, "No Username duplicates to report.");
}

bool DupCheckShort(const dupcheck::Options& options)
{
    if (!options.checkInternally())
        return false;
    if (options.appendNumbers())
        Module1::appendreport += "The following shortnames had conflicts and were appended with numbers:";
    else
        Module1::dupinfo = shortHeading();
    bool lists = false;
    for (const QString& s : ASIPShort)
        lists = lists || s.contains(",");
    if (lists || options.moreOrderly())
        return pairwiseMethod(options);
    return sortedMethod(options);
}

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
