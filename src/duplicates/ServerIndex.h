#pragma once

#include "duplicates/ServerRecords.h"

#include <QHash>
#include <QString>

#include <cstdint>
#include <functional>
#include <vector>

// What the passes of the check against the server share: indexes of the server's names and IDs, and the lines a
// pass finds, kept until they are written in the order of comparing server record by server record.
namespace dupcheck::server::detail {

struct NameHit
{
    int record; // index into the records, from 0
    int part;   // index into the record's names, from 0
};

// Every non-empty record name, real name and user ID of the records, by foldKey() for the names; the hits of
// one key stand in record order (and within a record in name order).
struct Index
{
    QHash<QString, std::vector<NameHit>> names;
    QHash<QString, std::vector<int>> realNames;
    QHash<std::int64_t, std::vector<int>> uids;

    explicit Index(const ServerRecords& records);
};

// The hits of key in one of an Index's tables, or null when the key has none.
template <typename Map, typename Key> const auto* hitsOf(const Map& map, const Key& key)
{
    const auto it = map.constFind(key);
    return it == map.constEnd() ? nullptr : &it.value();
}

// A line for one of the two reports, found while comparing server record `record` with table row `row`.
struct Line
{
    int record;
    int row;
    bool toLog; // the append log; otherwise the conflict report
    QString text;
};

// Appends the lines to Module1::dupinfo and Module1::appendreport in the order server record, row, and within
// those the order they were found in; then clears them.
void writeLines(std::vector<Line>& lines);

// A user ID as the report lines write it: its decimal digits, with a sign when negative.
QString uidText(std::int64_t uid);

// Equal without regard to case; an empty name equals nothing.
bool sameServerName(const QString& a, const QString& b);

// Runs the comparisons of repeat mode (every repeat of every row against every record), which only report:
// appends their lines and sets *conflict when there was at least one. keepGoing is asked once per row; false stops
// the step (the lines found so far are still written) and makes it return false.
bool repeatModeStep(const ServerRecords& records, const Index& index, const std::function<bool()>& keepGoing,
                    bool* conflict);

} // namespace dupcheck::server::detail
