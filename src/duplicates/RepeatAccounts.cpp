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
        return u"row " % QString::number(h.row) % u", repeats 1 to " % QString::number(Module1::urpt);
    return u"row " % QString::number(h.row) % u", repeat " % QString::number(h.repeat);
}

// A holder with its name as the export writes it.
struct Written
{
    Holder holder;
    QString name;
};

// An account's side of an entry: its name as written, its full name, and where the table holds it.
QString account(QStringView lead, const Written& w, const QString& fullLabel)
{
    return lead % w.name % fullLabel % UsersModule::cellRef(UsersModule::fullname, w.holder.row) % u"), "
           % where(w.holder);
}

// The entries of one group of holders whose names are written alike, in the order of rows and repeats: names are
// the holders of the checked kind (user names, or short names), users the holders of user names in a group of
// short names (the user-name check has none).
QString groupEntries(const std::vector<Written>& names, const std::vector<Written>& users, bool shortNames)
{
    const QString cr = CR();
    const QString lead = cr + cr + (shortNames ? QStringLiteral("Short Name: ") : QStringLiteral("Username: "));
    const QString full = shortNames ? QStringLiteral(" (Full Name: ") : QStringLiteral(" (Fullname: ");
    QString entries;
    for (std::size_t p = 0; p < names.size(); ++p) {
        const Written& a = names[p];
        if (a.holder.repeat == 0)
            entries += account(lead, a, full) % cr
                       % (shortNames ? u" is the Short Name of every repeat: it holds no repeat number"
                                     : u" is the Username of every repeat: it holds no repeat number");
        if (p + 1 == names.size() || sameAccount(a.holder, names[p + 1].holder))
            continue;
        const Written& b = names[p + 1];
        entries += account(lead, a, full) + cr;
        if (shortNames)
            entries += account(u" conflicts with Short Name ", b, full);
        else
            entries += u" conflicts with Username" % full % UsersModule::cellRef(UsersModule::fullname, b.holder.row)
                       % u"), " % where(b.holder);
    }
    // Each account whose user name is another account's short name, against the first such short name.
    for (const Written& u : users) {
        const auto other = std::find_if(names.begin(), names.end(), [&u](const Written& s) {
            return s.holder.row != u.holder.row || s.holder.repeat != u.holder.repeat || s.holder.repeat == 0;
        });
        if (other == names.end())
            continue;
        entries += account(lead, *other, full) % cr % account(u" conflicts with Username: ", u, full);
    }
    return entries;
}

// Groups the holders by their written names and appends the entries of every group that has a conflict to
// Module1::dupinfo, groups in the order of their folded names. True when there was one.
bool reportGroups(std::vector<Holder>& holders, bool shortNames)
{
    std::sort(holders.begin(), holders.end());
    std::vector<std::pair<QString, QString>> found; // folded name, entries
    struct Keyed
    {
        QString key;
        Written written;
    };
    std::vector<Keyed> run;
    std::vector<Written> names, users;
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
        for (std::size_t k = from; k < to; ++k) {
            QString name = written(holders[k]);
            QString key = foldedKey(name);
            run.push_back({std::move(key), {holders[k], std::move(name)}});
        }
        // Names that merely share their number are told apart; each group keeps the order of rows and repeats.
        std::stable_sort(run.begin(), run.end(), [](const Keyed& x, const Keyed& y) { return x.key < y.key; });
        for (std::size_t g = 0; g < run.size();) {
            std::size_t end = g + 1;
            while (end < run.size() && run[end].key == run[g].key)
                ++end;
            names.clear();
            users.clear();
            for (std::size_t k = g; k < end; ++k)
                (shortNames && run[k].written.holder.part == 0 ? users : names).push_back(run[k].written);
            if (!names.empty()) {
                QString entries = groupEntries(names, users, shortNames);
                if (!entries.isEmpty())
                    found.emplace_back(run[g].key, std::move(entries));
            }
            g = end;
        }
        from = to;
        Module1::YieldPoint();
    }
    std::sort(found.begin(), found.end(), [](const auto& x, const auto& y) { return x.first < y.first; });
    qsizetype size = 0;
    for (const auto& f : found)
        size += f.second.size();
    Module1::dupinfo.reserve(Module1::dupinfo.size() + size);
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

bool someShortNameHoldsNoRepeatNumber(int rows, ShortNameSource source)
{
    bool without = false;
    for (int r = 1; r <= rows && !without; ++r) {
        // A row keeps its imported short name unless "Overwrite imported short names" is ticked.
        const bool kept = !Module1::xoiu && !UsersModule::cell(UsersModule::ishortname, r).isEmpty();
        if (kept != (source == ShortNameSource::KeptImported))
            continue;
        eachPart(UsersModule::cell(UsersModule::ASIPShort, r),
                 [&without](QStringView part) { without = without || !part.contains(u"<r>", Qt::CaseInsensitive); });
    }
    return without;
}

} // namespace dupcheck::repeats
