#pragma once

#include "duplicates/DuplicateState.h"
#include "duplicates/ServerRecords.h"

#include <QString>

#include <cstdint>
#include <functional>

// The passes of the check against the server: every account the export would create is compared with every
// account read from the node (user IDs, user names against real names, short names against record names, and the
// two cross checks), pass after pass until a pass numbers nothing. The comparisons are made through indexes of the
// server's names and IDs, so that a pass costs about rows plus server records rather than their product; the
// outcome (numbered names, their numbers, both reports, the order of every line) is the one that comparing each
// server record with each row in turn gives.
//
// Names are equal when they are equal without regard to case; an empty name equals nothing, so a row without a
// short name never meets a server record without a real name.
namespace dupcheck::server {

// The event pump and the clock of a check, replaceable in tests.
struct Pump
{
    std::function<void()> doEvents;   // lets the progress sheet and its Stop button run
    std::function<std::int64_t()> ms; // a monotonic clock in milliseconds
};
// kit::DoEvents and a monotonic clock.
Pump defaultPump();

// Events are let through when more than this many milliseconds have passed since the last time (15 ticks).
constexpr int PollIntervalMs = 250;
// A run whose numbering still changes names after this many passes ends with a failure message. Each pass moves a
// conflicting name one number on, so a name may need a pass for every record of the node and every other row (one
// row "student" against student, student1 ... student999 needs 1,001): the bound grows with both, as the internal
// checks' bound grows with the table, and only a run that never settles reaches it.
inline int serverPassLimit(int rows, std::size_t records)
{
    const std::int64_t names = std::int64_t(qMax(0, rows)) + std::int64_t(records);
    return dupcheck::passLimit(int(qMin<std::int64_t>(names, 0x7FFFFFFF)));
}

// The heading of the conflict report of the server check.
QString reportHeading();
// The heading every pass appends to the append log.
QString passHeading();

// The server numbering rule, applied to one name of one row that equals serverName: removes the row's previous
// number from the end of name when it is still there, appends a number above both that number and the last digit
// of serverName, stores the new number in number, and sets Module1::stillhasdupsg.
void numberAgainstServer(QString& name, int& number, const QString& serverName);

// The user ID the export gives row (from 1), repeat (from 1, 0 outside repeat mode): Module1::UIDStart counting
// on, or when that is 0 the row's imported ID. False when the row has no ID to compare (imported ID 0).
bool exportedUid(int row, int repeat, std::int64_t* uid);

// The passes over records, after the node was read: Module1::dupinfo starts each pass as reportHeading(); lines
// and append-log entries follow; the outcome follows the checks' common protocol (true: the export must stop, the
// check has asked the sheet to close). After a pass that numbered names both internal checks run again; when one
// of them stops (a conflict it reports, a blank, the user's Stop), so does this check.
bool runPasses(const ServerRecords& records, const dupcheck::Options& options, const Pump& pump);

// The whole check: the gate on the chosen node, the progress message, the heading, the export of the node
// (exportNodeUsers unless a test gives another exporter) and the passes; a failed export ends in the failure
// outcome (an alert, "Unable to get a report from the server.", the sheet closed, true).
using Exporter = std::function<bool(Node node, ServerRecords* records, QString* error)>;
bool checkServer(const dupcheck::Options& options, const Pump& pump = defaultPump(), const Exporter& exporter = {});

} // namespace dupcheck::server

namespace Module1 {

// The check against the directory node chosen in the "Duplicates" tab, over the main window's options; true when
// the export or preview that called it must stop.
bool DupNetInfo();

} // namespace Module1
