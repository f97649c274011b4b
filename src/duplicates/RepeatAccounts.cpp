#include "duplicates/RepeatAccounts.h"

#include "accounts/Module1.h"
#include "accounts/RowLoop.h"
#include "accounts/UserNameTemplate.h"
#include "accounts/UsersModule.h"
#include "duplicates/DuplicateState.h"
#include "duplicates/FoldedNames.h"

#include <QStringBuilder>

#include <algorithm>
#include <vector>

namespace dupcheck::repeats {

namespace {

// A name of a row as the accounts of that row hold it: the user name (part 0) or one part of the short-name list
// (from 1), in one repeat, or in every repeat (0) when the name holds no repeat number. With one repeat a
// holder is always of repeat 1.
struct Holder
{
    quint64 hash;
    int row;
    int repeat;
    int part;

    bool operator<(const Holder& o) const
    {
        if (hash != o.hash)
            return hash < o.hash;
        if (row != o.row)
            return row < o.row;
        if (repeat != o.repeat)
            return repeat < o.repeat;
        return part < o.part;
    }
};

QString nameOf(int row, int part)
{
    if (part == 0)
        return UsersModule::cell(UsersModule::username, row);
    return partOf(UsersModule::cell(UsersModule::ASIPShort, row), part);
}

// The name as the export writes it for the holder's repeat.
QString written(const Holder& h)
{
    const QString name = nameOf(h.row, h.part);
    return h.repeat == 0 ? name : Module1::DisplayRepeat(name, h.repeat);
}

// The holders of one name of a row.
void addHolders(std::vector<Holder>& out, int row, int part, int repeats)
{
    const QString name = nameOf(row, part);
    const QString first = Module1::DisplayRepeat(name, 1);
    if (first == name) {
        out.push_back({foldedHash(name), row, repeats > 1 ? 0 : 1, part});
        return;
    }
    out.push_back({foldedHash(first), row, 1, part});
    for (int k = 2; k <= repeats; ++k)
        out.push_back({foldedHash(Module1::DisplayRepeat(name, k)), row, k, part});
}

// Whether two holders of one name stand for one and the same account: a list that holds the name twice ("js,js")
// is no conflict in itself, nor a short name equal to its own account's user name. Holders of every repeat of one
// row are told apart by the entry that says the name is that of every repeat.
bool sameAccount(const Holder& a, const Holder& b)
{
    return a.row == b.row && a.repeat == b.repeat;
}

QString where(const Holder& h)
{
    if (h.repeat == 0)
        return QStringLiteral("row %1, repeats 1 to %2").arg(h.row).arg(Module1::urpt);
    return QStringLiteral("row %1, repeat %2").arg(h.row).arg(h.repeat);
}

const QString& fullName(const Holder& h)
{
    return UsersModule::cellRef(UsersModule::fullname, h.row);
}

// An account's side of an entry: its name as written, its full name, and where the table holds it.
QString account(const QString& lead, const Holder& h, const QString& fullLabel)
{
    return lead % written(h) % fullLabel % fullName(h) % u"), " % where(h);
}

// The entries of one group of holders whose names are written alike, in the order of rows and repeats: names are
// the holders of the checked kind (user names, or short names), users the holders of user names in a group of
// short names (the user-name check has none).
QString groupEntries(const std::vector<Holder>& names, const std::vector<Holder>& users, bool shortNames)
{
    const QString cr = CR();
    const QString lead = cr + cr + (shortNames ? QStringLiteral("Short Name: ") : QStringLiteral("Username: "));
    const QString full = shortNames ? QStringLiteral(" (Full Name: ") : QStringLiteral(" (Fullname: ");
    QString entries;
    for (std::size_t p = 0; p < names.size(); ++p) {
        const Holder& a = names[p];
        if (a.repeat == 0)
            entries += account(lead, a, full) + cr +
                       (shortNames ? QStringLiteral(" is the Short Name of every repeat: it holds no repeat number")
                                   : QStringLiteral(" is the Username of every repeat: it holds no repeat number"));
        if (p + 1 == names.size() || sameAccount(a, names[p + 1]))
            continue;
        const Holder& b = names[p + 1];
        entries += account(lead, a, full) + cr;
        if (shortNames)
            entries += account(QStringLiteral(" conflicts with Short Name "), b, full);
        else
            entries +=
                QStringLiteral(" conflicts with Username") + full + fullName(b) + QStringLiteral("), ") + where(b);
    }
    // Each account whose user name is another account's short name, against the first such short name.
    for (const Holder& u : users) {
        const auto other = std::find_if(names.begin(), names.end(), [&u](const Holder& s) {
            return s.row != u.row || s.repeat != u.repeat || s.repeat == 0;
        });
        if (other == names.end())
            continue;
        entries += account(lead, *other, full) + cr + account(QStringLiteral(" conflicts with Username: "), u, full);
    }
    return entries;
}

// Groups the holders by their written names and appends the entries of every group that has a conflict to
// Module1::dupinfo, groups in the order of their folded names. True when there was one.
bool reportGroups(std::vector<Holder>& holders, bool shortNames)
{
    std::sort(holders.begin(), holders.end());
    std::vector<std::pair<QString, QString>> found; // folded name, entries
    std::vector<std::pair<QString, Holder>> run;
    for (std::size_t from = 0; from < holders.size();) {
        std::size_t to = from + 1;
        while (to < holders.size() && holders[to].hash == holders[from].hash)
            ++to;
        const bool alone = to - from == 1;
        // A name held once is a conflict only when it is that of every repeat of its row.
        if (alone && (holders[from].repeat != 0 || (shortNames && holders[from].part == 0))) {
            from = to;
            continue;
        }
        run.clear();
        for (std::size_t k = from; k < to; ++k)
            run.emplace_back(foldedKey(written(holders[k])), holders[k]);
        // Names that merely share their number are told apart; each group keeps the order of rows and repeats.
        std::stable_sort(run.begin(), run.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
        for (std::size_t g = 0; g < run.size();) {
            std::size_t end = g + 1;
            while (end < run.size() && run[end].first == run[g].first)
                ++end;
            std::vector<Holder> names, users;
            for (std::size_t k = g; k < end; ++k)
                (shortNames && run[k].second.part == 0 ? users : names).push_back(run[k].second);
            if (!names.empty()) {
                QString entries = groupEntries(names, users, shortNames);
                if (!entries.isEmpty())
                    found.emplace_back(run[g].first, std::move(entries));
            }
            g = end;
        }
        from = to;
        Module1::YieldPoint();
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    for (const auto& [name, entries] : found)
        Module1::dupinfo += entries;
    return !found.empty();
}

} // namespace

bool reportUserNames(int rows)
{
    std::vector<Holder> holders;
    holders.reserve(std::size_t(qMax(0, rows)));
    for (int r = 1; r <= rows; ++r) {
        addHolders(holders, r, 0, Module1::urpt);
        Module1::YieldPoint();
    }
    return reportGroups(holders, false);
}

bool reportShortNames(int rows)
{
    std::vector<Holder> holders;
    holders.reserve(std::size_t(qMax(0, rows)) * 2);
    for (int r = 1; r <= rows; ++r) {
        const int parts = partCount(UsersModule::cell(UsersModule::ASIPShort, r));
        for (int p = 1; p <= parts; ++p)
            addHolders(holders, r, p, Module1::urpt);
        if (!UsersModule::cell(UsersModule::username, r).isEmpty())
            addHolders(holders, r, 0, Module1::urpt);
        Module1::YieldPoint();
    }
    return reportGroups(holders, true);
}

} // namespace dupcheck::repeats
