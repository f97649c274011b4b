#pragma once

#include "kit/LogText.h"

#include <QList>
#include <QString>

#include <functional>

// What every duplicate check shares: the state that lives beside the user table, the options of the Accounts
// pane's "Duplicates" tab as the checks see them, the outcomes that end a check, and the small text rules of the
// two reports (lines separated by a lone carriage return, numbers as plain decimal digits, short-name lists split
// at ","). The checks themselves are plain functions over the user table; the window is reached only through an
// Options value, so tests run every check without a window.
namespace Module1 {

// User-name check runs with "Append number for duplicates" ticked since the last press of "Export…", "Preview…"
// or "Send to Server…" (those buttons set it to 0 together with emptying Module1::appendreport).
extern int duppass;
// The current pass of the server check has appended a number.
extern bool stillhasdupsg;

} // namespace Module1

namespace dupcheck {

// The "Duplicates" tab as a check reads and shows it. A check reads the values through an OptionState: once when
// it starts, and again whenever it has let events run, so that a box ticked during a check takes effect from the
// next conflict after the check next lets the click in.
struct Options
{
    std::function<bool()> checkInternally; // "Check internally (recommended)"
    std::function<bool()> appendNumbers;   // "Append number for duplicates"
    std::function<bool()> moreOrderly;     // "More orderly (but slower) short names"
    std::function<int()> node; // the server check's pop-up: 0 "None", 1 "/LDAPv3/127.0.0.1", 2 "/Local/Default"
    // The stop outcome: selects the "Duplicates" tab and shows the conflict report in its text area.
    std::function<void(const QString& report)> showReport;
    // Module1::DoAppendReport: shows the append log in the tab's text area without selecting the tab.
    std::function<void(const kit::LogText& log)> showAppendLog;
    // Marks the table's rows (from 1) in the Accounts grid, so that the administrator finds the rows a check or an
    // export named and mends them: they become the grid's selection.
    std::function<void(const QList<int>& rows)> markRows;

    // Numbering mode: "Append number for duplicates" ticked and the user-name template without a repeat tag
    // (Module1::urpt 0). Otherwise a check is in reporting mode.
    bool numbering() const;
};

// The values one check works with. The controls change only while events run, so the check reads them when it
// starts (constructor), again after each time it lets events run and before its append-log listing (refresh), and
// never in its loops over rows and conflicts.
class OptionState
{
public:
    explicit OptionState(const Options& options) : m_options(options) { refresh(); }
    void refresh();

    bool checkInternally() const { return m_checkInternally; }
    bool appendNumbers() const { return m_appendNumbers; }
    bool moreOrderly() const { return m_moreOrderly; }
    // Numbering mode as Options::numbering() defines it.
    bool numbering() const;

private:
    const Options& m_options;
    bool m_checkInternally = true;
    bool m_appendNumbers = false;
    bool m_moreOrderly = false;
};

// Plain values behind an Options, for tests and for callers without a window. The functions of optionsOf() read
// and write this object by reference, so it must outlive them; a test may change a value in the middle of a check
// (from the event pump) and sees what the check showed.
struct OptionValues
{
    bool checkInternally = true;
    bool appendNumbers = false;
    bool moreOrderly = false;
    int node = 0;
    // Filled by showReport: the last report shown, and how often the Duplicates tab was selected.
    QString shownReport;
    int reportsShown = 0;
    // Filled by showAppendLog.
    QString shownLog;
    int logsShown = 0;
    // Filled by markRows: the rows marked last.
    QList<int> markedRows;
};
Options optionsOf(OptionValues& values);

// The options of the main window's "Duplicates" tab, as the window installed them when its controls were made
// (duplicates/ui/DuplicatesTab.h). Without a main window the start-up states apply and nothing is shown; an empty
// Options removes the window's.
Options windowOptions();
void installWindowOptions(Options options);

// ---- Outcomes -----------------------------------------------------------------------------------------------

// Stop outcome: asks the progress sheet to close, shows Module1::dupinfo on the "Duplicates" tab; returns true.
bool stopOutcome(const Options& options);
// Cancel (the user pressed Stop): asks the progress sheet to close and shows nothing; returns true.
bool cancelOutcome();

// Keeps two checks from working on the user table at once (a migration's checks and an export's, say). A check
// takes it for its whole run. It is held per cooperative thread: code of the holder's own thread may take it again
// (the server check runs the internal checks once more between its passes), while code of another thread (a
// worker, or the main context while a worker holds it) finds it busy.
class TableGuard
{
public:
    TableGuard();
    ~TableGuard();
    TableGuard(const TableGuard&) = delete;
    TableGuard& operator=(const TableGuard&) = delete;
    // True when this guard got the table; false when another check holds it.
    bool acquired() const { return m_acquired; }
    static bool busy();

private:
    bool m_acquired;
};
// A check that finds the table busy ends with this outcome: the conflict report says so, the sheet closes, an
// alert explains; returns true (the export stops).
bool busyOutcome(const Options& options);

// ---- Text rules ---------------------------------------------------------------------------------------------

// The line separator of both reports: Module1::vchr13, or a carriage return when start-up has not set it yet.
QString CR();
// A number as plain decimal digits (no sign for the non-negative numbers the checks append).
QString numberText(qint64 n);
// Names are compared without regard to case (Unicode simple case folding).
bool sameName(QStringView a, QStringView b);

// Short-name parts: a short-name text is a list of parts separated by ","; part n counts from 1, taken unchanged
// (not trimmed). An empty text has no parts; "a," has two ("a" and an empty one). partOf gives "" outside 1..count.
int partCount(const QString& shortNames);
QString partOf(const QString& shortNames, int n);

// Upper bound on the passes of a check over rows rows that repeats its pass until nothing more is numbered. Most
// tables need two or three, but a run of k equal names that all carry the same number (as the check against the
// server leaves them) settles only about half a run per pass, some 1.5 k passes in all. The bound grows with the
// table far beyond that, 100 + 2 × rows × (the bits of rows), so that only a table that never settles reaches it
// and ends the check with its failure message.
constexpr int passLimit(int rows)
{
    int bits = 1;
    while (bits < 31 && (qint64(1) << bits) <= rows)
        ++bits;
    const qint64 limit = 100 + 2 * qint64(qMax(0, rows)) * bits;
    return limit > 0x7FFFFFFF ? 0x7FFFFFFF : int(limit);
}

} // namespace dupcheck
