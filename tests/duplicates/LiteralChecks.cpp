#include "LiteralChecks.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/RowTags.h"
#include "accounts/ShortNameTemplate.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "kit/KitString.h"

#include <QHash>
#include <QList>
#include <QStringList>

#include <algorithm>
#include <tuple>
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

// With a repeat tag in force, "Overwrite imported usernames" offered where a kept imported user name holds no repeat
// number.
QString keptUserNameAdvice()
{
    if (Module1::urpt == 0 || Module1::oiu)
        return QString();
    for (int k = 1; k <= Module1::numofusers; ++k)
        if (k < iusername.size() && !iusername[k].isEmpty() && !username[k].contains("<r>", Qt::CaseInsensitive))
            return " Tick \"Overwrite imported usernames\" so that the rows with an imported username are formulated "
                   "with the repeat tag of the username formula too.";
    return QString();
}

// With a repeat tag in force, no offer of appending numbers; the repeat tag in the short-name formula offered where a
// short name holds none.
QString shortHeading()
{
    QString advice;
    bool formulated = false;
    bool imported = false;
    for (int k = 1; k <= Module1::numofusers; ++k) {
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

// The entries of the conflicting sorted positions i and j.
QString sortedEntries(int i, int j)
{
    const QString cr = CR();
    QString out;
    if (same(ASIPShort[i], ASIPShort[j]))
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Short Name " + ASIPShort[j] + " (Full Name: " + fullname[j] + ")";
    else
        out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
               + " conflicts with Username: " + username[j];
    out += cr + cr + "Short Name: " + ASIPShort[i] + " (Full Name: " + fullname[i] + ")" + cr
           + " conflicts with Short Name " + ASIPShort[j] + " or Username: " + username[j]
           + " (Full Name: " + fullname[j] + ")";
    return out;
}

QString sortedEntries(int i)
{
    return sortedEntries(i, i + 1);
}

// Short names equal to another row's user name, over the sorted positions: for each position q whose user name is
// the short name of another position, the first such position p; (q - 1, q) is left out when the comparison of
// neighbours has reported it (skipNeighbours).
QList<std::pair<int, int>> userNameClashes(int n, bool skipNeighbours)
{
    // The positions of each short name, by its case-folded form, so that a district's table is compared in time.
    QHash<QString, QList<int>> positions;
    for (int p = 1; p <= n; ++p)
        positions[ASIPShort[p].toCaseFolded()].append(p);
    QList<std::pair<int, int>> pairs;
    for (int q = 1; q <= n; ++q) {
        if (username[q].isEmpty())
            continue;
        QList<int> candidates;
        for (const int p : positions.value(username[q].toCaseFolded()))
            if (p != q && same(ASIPShort[p], username[q]))
                candidates.append(p);
        if (candidates.isEmpty() || (skipNeighbours && candidates.contains(q - 1)))
            continue;
        pairs.append({candidates.first(), q});
    }
    return pairs;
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
    QList<std::pair<int, int>> unsettled; // short names equal to another row's user name, in numbering mode
    bool halted = false;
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
        if (n >= 1 && ASIPShort[1].isEmpty()) {
            Module1::dupinfo = "Duplicate checking halted because at least one blank was encountered in Short Names.";
            flag = true;
            halted = true;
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
                chain.clear();
            } else {
                passFlag = true;
                numberRule(ASIPShort, ansn, i, i + 1, chain);
            }
        }
        if (!passFlag) {
            const auto pairs = userNameClashes(Module1::numofusers, !options.numbering());
            if (options.numbering()) {
                unsettled = pairs;
            } else {
                flag = flag || !pairs.isEmpty();
                for (const auto& [p, q] : pairs)
                    Module1::dupinfo += sortedEntries(p, q);
            }
        }
        if (passFlag && ++passes >= dupcheck::passLimit(n)) {
            Module1::dupinfo = QString("Duplicate checking halted because appending numbers did not make the short "
                                       "names unique after %1 passes.")
                                   .arg(dupcheck::passLimit(n));
            flag = true;
            halted = true;
            break;
        }
    }
    if (!halted && !unsettled.isEmpty()) {
        flag = true;
        Module1::dupinfo = shortHeading();
        for (const auto& [p, q] : unsettled)
            Module1::dupinfo += sortedEntries(p, q);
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
                    const QString pk = kit::NthField(ASIPShort[i], ",", k);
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

// ---- Repeat mode: every repeat of every row is an account, named as the export writes it ----------------------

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
    for (QList<Held>& g : groups)
        std::stable_sort(g.begin(), g.end(), [](const Held& a, const Held& b) {
            return std::tuple(a.row, a.repeat, a.part) < std::tuple(b.row, b.repeat, b.part);
        });
    std::stable_sort(groups.begin(), groups.end(), [](const QList<Held>& a, const QList<Held>& b) {
        return QString::compare(a.first().name, b.first().name, Qt::CaseInsensitive) < 0;
    });
    return groups;
}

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
        for (const Held& h : g)
            (shortNames && h.part == 0 ? users : names).append(h);
        for (int p = 0; p < names.size(); ++p) {
            const Held& a = names[p];
            if (a.repeat == 0) {
                any = true;
                Module1::dupinfo += heldSide(lead, a, full) + cr
                                    + (shortNames ? " is the Short Name of every repeat: it holds no repeat number"
                                                  : " is the Username of every repeat: it holds no repeat number");
            }
            if (p + 1 == names.size())
                continue;
            const Held& b = names[p + 1];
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
                const bool ownAccount = sh.row == u.row && sh.repeat == u.repeat && sh.repeat != 0;
                if (ownAccount)
                    continue;
                any = true;
                Module1::dupinfo += heldSide(lead, sh, full) + cr + heldSide(" conflicts with Username: ", u, full);
                break;
            }
        }
    }
    return any;
}

bool repeatUserNames(const dupcheck::Options& options)
{
    Module1::PumpEvents();
    Module1::progress.Rfresh = true;
    bool flag = false;
    for (int r = 1; r <= Module1::numofusers; ++r)
        flag = flag || username[r].isEmpty();
    if (flag)
        Module1::dupinfo =
            "Duplicate checking halted because at least one blank was encountered in Usernames/Real Names.";
    else
        flag = repeatEntries(false);
    return endCheck(options, flag, "No Username duplicates to report.");
}

bool repeatShortNames(const dupcheck::Options& options, bool blankHalts)
{
    Module1::PumpEvents();
    Module1::progress.Rfresh = true;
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
    // A short name that can be no record name halts every method before it compares: empty, a leading ",", a ":" or
    // a line break, each repeat in repeat mode as the export writes it.
    {
        const QString cr = CR();
        QString entries;
        QList<int> rows;
        bool blank = false;
        for (int r = 1; r <= Module1::numofusers; ++r) {
            for (int k = Module1::urpt == 0 ? 0 : 1; k <= Module1::urpt; ++k) {
                const QString t = k == 0 ? ASIPShort[r] : Module1::DisplayRepeat(ASIPShort[r], k);
                if (!(t.isEmpty() || t.startsWith(",") || t.contains(":") || t.contains("\r") || t.contains("\n")))
                    continue;
                blank = blank || t.isEmpty();
                entries += cr + cr + "Row " + num(r) + (k > 0 ? " (repeat " + num(k) + ")" : QString()) +
                           ": Short Name: \"" + t + "\" (Fullname: " + fullname[r] + ")";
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
    for (const QString& s : ASIPShort)
        lists = lists || s.contains(",");
    if (Module1::urpt != 0)
        return repeatShortNames(options, !lists && !options.moreOrderly());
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
