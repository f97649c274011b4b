#include "duplicates/ServerPasses.h"

#include "accounts/Module1.h"
#include "accounts/UsersModule.h"
#include "duplicates/InternalChecks.h"
#include "duplicates/ServerIndex.h"
#include "kit/CoopThread.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <limits>

namespace dupcheck::server {

using detail::hitsOf;
using detail::Index;
using detail::Line;
using detail::sameServerName;
using detail::uidText;
using dupcheck::CR;
using dupcheck::numberText;
using dupcheck::partCount;
using dupcheck::partOf;

namespace detail {

Index::Index(const ServerRecords& records)
{
    names.reserve(qsizetype(records.size()));
    realNames.reserve(qsizetype(records.size()));
    uids.reserve(qsizetype(records.size()));
    for (int s = 0; s < int(records.size()); ++s) {
        const ServerRecord& record = records[size_t(s)];
        for (int j = 0; j < record.names.size(); ++j)
            if (!record.names[j].isEmpty())
                names[foldKey(record.names[j])].push_back({s, j});
        if (!record.realName.isEmpty())
            realNames[foldKey(record.realName)].push_back(s);
        uids[record.uid].push_back(s);
    }
}

void writeLines(std::vector<Line>& lines)
{
    std::stable_sort(lines.begin(), lines.end(), [](const Line& a, const Line& b) {
        return a.record != b.record ? a.record < b.record : a.row < b.row;
    });
    qsizetype logged = 0;
    for (const Line& line : lines)
        logged += line.toLog ? line.text.size() : 0;
    Module1::appendreport.reserveMore(logged);
    for (const Line& line : lines) {
        if (line.toLog)
            Module1::appendreport += line.text;
        else
            Module1::dupinfo += line.text;
    }
    lines.clear();
}

QString uidText(std::int64_t uid)
{
    return QString::number(uid);
}

bool sameServerName(const QString& a, const QString& b)
{
    return !a.isEmpty() && !b.isEmpty() && dupcheck::sameName(a, b);
}

} // namespace detail

namespace {

// The first record at or after `from` in a sorted list of record indexes; INT_MAX when there is none.
int firstFrom(const std::vector<int>* list, int from)
{
    if (!list)
        return std::numeric_limits<int>::max();
    const auto it = std::lower_bound(list->begin(), list->end(), from);
    return it == list->end() ? std::numeric_limits<int>::max() : *it;
}

int firstFrom(const std::vector<detail::NameHit>* list, int from)
{
    if (!list)
        return std::numeric_limits<int>::max();
    const auto it = std::lower_bound(list->begin(), list->end(), from,
                                     [](const detail::NameHit& hit, int s) { return hit.record < s; });
    return it == list->end() ? std::numeric_limits<int>::max() : it->record;
}

// One row of the normal mode against the records of one pass.
class RowStep
{
public:
    RowStep(const ServerRecords& records, const Index& index, bool numbering, std::vector<Line>& lines, bool& conflict)
        : m_records(records), m_index(index), m_numbering(numbering), m_lines(lines), m_conflict(conflict)
    {
    }

    // Compares row r with every record, in record order, and returns whether the row's names changed.
    bool run(int r)
    {
        m_row = r;
        std::int64_t uid = 0;
        const bool hasUid = exportedUid(r, 0, &uid);
        bool changed = false;
        for (int from = 0;;) {
            const int s = nextRecord(from, hasUid, uid);
            if (s == std::numeric_limits<int>::max())
                break;
            changed |= compare(s, hasUid, uid);
            from = s + 1;
        }
        return changed;
    }

private:
    // The first record at or after `from` that shares an ID or a name with the row's current names: no other
    // record changes anything or adds a line.
    int nextRecord(int from, bool hasUid, std::int64_t uid) const
    {
        int s = std::numeric_limits<int>::max();
        if (hasUid)
            s = std::min(s, firstFrom(hitsOf(m_index.uids, uid), from));
        const QString& user = UsersModule::username[m_row];
        if (!user.isEmpty()) {
            const QString key = foldKey(user);
            s = std::min(s, firstFrom(hitsOf(m_index.realNames, key), from));
            s = std::min(s, firstFrom(hitsOf(m_index.names, key), from));
        }
        const QString& shortNames = UsersModule::ASIPShort[m_row];
        const int p = partCount(shortNames);
        for (int i = 1; i <= p; ++i) {
            const QString part = partOf(shortNames, i);
            if (part.isEmpty())
                continue;
            const QString key = foldKey(part);
            s = std::min(s, firstFrom(hitsOf(m_index.names, key), from));
            s = std::min(s, firstFrom(hitsOf(m_index.realNames, key), from));
        }
        return s;
    }

    void report(int s, const QString& text)
    {
        m_conflict = true;
        m_lines.push_back({s, m_row, false, CR() + text});
    }
    void log(int s, const QString& text) { m_lines.push_back({s, m_row, true, text}); }

    void logEntry(int s, const QString& first, const QString& second, const QString& third)
    {
        log(s, CR() + CR() + first + CR() + second + CR() + third);
    }

    // The record a row is compared with, as its conflict lines name it.
    struct Against
    {
        int record;
        const QString& fullname;
        const QString& uid;
    };

    // One of the row's names (ours, of kind ourKind) equal to a server name of kind serverKind: numbered against
    // the server name `theirs` when numbering may settle it, reported otherwise. The log line names the server
    // side by `logged`, the report names the row's side by `shown`. Returns whether ours changed.
    bool clash(const Against& a, bool settle, QStringView ourKind, QStringView serverKind, QString& ours,
               int& number, const QString& theirs, const QString& logged, const QString& shown)
    {
        const QString kind = ourKind.toString();
        const QString server =
            QStringLiteral(" server ") + serverKind.toString() + QStringLiteral(" (UID ") + a.uid + u')';
        if (!settle) {
            report(a.record, kind + QStringLiteral(" conflict between: ") + shown + QStringLiteral(" and") + server);
            return false;
        }
        numberAgainstServer(ours, number, theirs);
        logEntry(a.record, kind + QStringLiteral(": ") + logged + QStringLiteral("; Fullname: ") + a.fullname,
                 QStringLiteral(" conflicted with") + server,
                 QStringLiteral(" Resolved by changing our ") + kind + QStringLiteral(" to ") + ours);
        return true;
    }

    // The row step against record s: user ID, user name against the real name, short names against the record
    // names, then the two cross checks. Each sees what the ones before it changed.
    bool compare(int s, bool hasUid, std::int64_t uid)
    {
        const ServerRecord& rec = m_records[size_t(s)];
        const QString sUid = uidText(rec.uid);
        const QString& full = UsersModule::fullname[m_row];
        QString& user = UsersModule::username[m_row];
        QString& shortNames = UsersModule::ASIPShort[m_row];
        int& anrn = UsersModule::anrn[m_row];
        int& ansn = UsersModule::ansn[m_row];
        bool changed = false;

        if (hasUid && uid == rec.uid)
            report(s, QStringLiteral("User ID conflict between: ") + uidText(uid) + QStringLiteral(" and server: ") +
                          sUid);

        const Against against{s, full, sUid};
        if (sameServerName(user, rec.realName))
            changed |=
                clash(against, m_numbering, u"Username", u"Real Name", user, anrn, rec.realName, rec.realName, user);

        const int p = partCount(shortNames);
        const int q = int(rec.names.size());
        for (int i = 1; i <= p; ++i) {
            for (int j = 1; j <= q; ++j) {
                const QString part = partOf(shortNames, i);
                if (sameServerName(rec.names[j - 1], part))
                    changed |= clash(against, m_numbering && p == 1 && q == 1, u"Short Name", u"Short Name",
                                     shortNames, ansn, rec.names[j - 1], rec.names[j - 1], part);
            }
        }

        for (int i = 1; i <= p; ++i) {
            const QString part = partOf(shortNames, i);
            if (sameServerName(rec.realName, part))
                changed |= clash(against, m_numbering && p == 1, u"Short Name", u"Real Name", shortNames, ansn,
                                 rec.realName, rec.realName, part);
        }

        for (int j = 1; j <= q; ++j) {
            if (sameServerName(rec.names[j - 1], user))
                changed |= clash(against, m_numbering && q == 1, u"Username", u"Short Name", user, anrn,
                                 rec.names[j - 1], rec.namesText, user);
        }
        return changed;
    }

    const ServerRecords& m_records;
    const Index& m_index;
    const bool m_numbering;
    std::vector<Line>& m_lines;
    bool& m_conflict;
    int m_row = 0;
};

// The event poll: lets events through when more than PollIntervalMs have passed since the last time, and tells
// whether the user pressed Stop meanwhile.
class Poll
{
public:
    explicit Poll(const Pump& pump) : m_pump(pump), m_last(pump.ms()) {}

    void now()
    {
        m_pump.doEvents();
        m_last = m_pump.ms();
    }
    // False when the check must end on the user's Stop.
    bool keepGoing()
    {
        kit::YieldToNextThread();
        if (m_pump.ms() - m_last <= PollIntervalMs)
            return true;
        now();
        return !Module1::cncld;
    }

private:
    const Pump& m_pump;
    std::int64_t m_last;
};

// The row names, to see which rows a rerun of the internal checks changed.
struct Names
{
    QStringList user;
    QStringList shortNames;

    static Names take() { return {UsersModule::username, UsersModule::ASIPShort}; }
};

} // namespace

Pump defaultPump()
{
    auto clock = std::make_shared<QElapsedTimer>();
    clock->start();
    return Pump{[] { kit::DoEvents(); }, [clock] { return std::int64_t(clock->elapsed()); }};
}

QString reportHeading()
{
    return QStringLiteral("Conflicts were found between the file you are about to generate and this server.") + CR() +
           CR() + QStringLiteral("Note: Append number for duplicates doesn't work for repeating usernames.") + CR();
}

QString passHeading()
{
    return QStringLiteral("The following are any server conflicts that were appended with numbers:");
}

void numberAgainstServer(QString& name, int& number, const QString& serverName)
{
    Module1::stillhasdupsg = true;
    const QChar last = serverName.isEmpty() ? QChar() : serverName.back();
    const int d = last >= u'1' && last <= u'9' ? last.unicode() - u'0' : 0;
    const QString old = numberText(number);
    if ((number > 0 || d > 0) && name.endsWith(old))
        name.chop(old.size());
    number = number < d ? d + 1 : number + 1;
    name += numberText(number);
}

bool exportedUid(int row, int repeat, std::int64_t* uid)
{
    const double start = std::isfinite(Module1::UIDStart) ? Module1::UIDStart : 0.0;
    if (start != 0) {
        // The set-up admits whole numbers up to 4,294,967,295; the IDs count on from there without wrapping.
        const double clamped = std::clamp(std::trunc(start), -9.0e18, 9.0e18);
        const std::int64_t first = std::int64_t(clamped);
        const std::int64_t perRow = Module1::urpt > 0 ? Module1::urpt : 1;
        *uid = first + std::int64_t(row - 1) * perRow + (repeat > 0 ? repeat - 1 : 0);
        return true;
    }
    *uid = UsersModule::cell(UsersModule::uid, row);
    return *uid != 0;
}

bool runPasses(const ServerRecords& records, const dupcheck::Options& options, const Pump& pump)
{
    const Index index(records);
    const int n = Module1::numofusers;
    std::vector<char> dirty(size_t(n) + 1, 1);
    std::vector<Line> lines;
    Poll poll(pump);
    bool conflict = false;

    const int limit = serverPassLimit(n, records.size());
    for (int pass = 1;; ++pass) {
        if (pass > limit) {
            Module1::dupinfo = QStringLiteral("Duplicate checking against the server stopped: after %1 passes, "
                                              "appending numbers still made names equal to server names.")
                                   .arg(limit);
            return dupcheck::stopOutcome(options);
        }
        if (pass > 1)
            Module1::dupinfo = reportHeading();
        Module1::stillhasdupsg = false;
        Module1::progress.message = QStringLiteral("Checking for duplicates with server...");
        Module1::progress.Rfresh = true;
        poll.now();
        Module1::appendreport += passHeading();

        if (Module1::urpt != 0) {
            if (!detail::repeatModeStep(
                    records, index, [&] { return poll.keepGoing(); }, &conflict))
                return dupcheck::cancelOutcome();
        } else if (!records.empty()) {
            const bool numbering = options.numbering();
            RowStep step(records, index, numbering, lines, conflict);
            std::vector<char> next(size_t(n) + 1, 0);
            for (int r = 1; r <= n; ++r) {
                if (dirty[size_t(r)])
                    next[size_t(r)] = step.run(r);
                if (!poll.keepGoing()) {
                    detail::writeLines(lines);
                    return dupcheck::cancelOutcome();
                }
            }
            detail::writeLines(lines);
            dirty.swap(next);
        }

        if (conflict)
            return dupcheck::stopOutcome(options);
        Module1::dupinfo = QStringLiteral("No server duplicates to report.");
        if (!Module1::stillhasdupsg)
            return false;

        // Numbers appended against the server can make names equal within the table: both internal checks run
        // again before the next pass. Rows they change are compared again too.
        Module1::appendreport += CR() + CR();
        const Names before = Names::take();
        if (dupcheck::checkUserNames(options) || dupcheck::checkShortNames(options))
            return true;
        kit::YieldToNextThread();
        for (int r = 1; r <= n; ++r)
            if (UsersModule::username[r] != before.user[r] || UsersModule::ASIPShort[r] != before.shortNames[r])
                dirty[size_t(r)] = 1;
    }
}

} // namespace dupcheck::server
