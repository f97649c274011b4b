#pragma once

#include <QList>
#include <QString>
#include <QStringList>

#include <cstdint>
#include <functional>

// The Mover's shared state. The migration worker never touches a window and the pane never calls the worker once
// it has started it: they meet here, in the report outbox, the requests to the pane and the progress value, which
// the main window's interface timer applies (applyHandOver). The roots are Module1::sf and Module1::df, the stop
// request is Module1::cncld.
//
// Everything runs on the GUI thread (the worker is a cooperative thread that switches only where it yields), so a
// take-and-empty of the outbox or the requests never meets a half-done append.
namespace MoverModule {

// Report text the worker has produced and the pane has not shown yet; lines separated by carriage returns. The
// worker only appends; the timer takes it and empties it.
extern QString Details;
// Requests to the pane not applied yet, in the order the worker wrote them: 1 switch to running (interfaceoff), 2
// switch back to idle (interfaceon). A run that starts and ends between two ticks leaves both, so its start is
// never lost.
extern QList<int> InterfaceToggle;
// Progress of the current run, and the value it reaches at the last pair (source items times users), both 64-bit:
// 50,000 items by 50,000 users does not fit a 32-bit count.
extern std::int64_t fmprogressbar;
extern std::int64_t fmprogressmax;
// The names of files or folders left out of a migration, as the administrator typed them: separated by carriage
// returns, empty lines and blanks kept; empty at start.
extern QString FolderExclusions;
// FolderExclusions cut at every carriage return, rebuilt by the worker at the start of every run.
extern QStringList FolderExcArray;

// Gives every property its initial value.
void init();

// The worker's side: a request to the pane.
void request(int kind);

// True while a run may not start: a worker is alive, or the pane has requests of the last run still to apply.
bool busy();
// The worker counts itself here while it is alive.
void workerStarted();
void workerEnded();

// The progress bar's range is 32-bit: the value and maximum scaled into it (unchanged while they fit).
int barMaximum();
int barValue();

// What the hand-over does to the pane; the pane controller fills it.
struct PaneLink
{
    // Request 1: the caption "Stop", the bar's maximum (barMaximum), the report area emptied (the run's header
    // comes next through the outbox), the controls of a run locked.
    std::function<void()> interfaceoff;
    // Request 2, after endRequest: the caption "Migrate All", the bar at 0, the controls unlocked.
    std::function<void()> interfaceon;
    // Appends text at the end of the report area.
    std::function<void(const QString& text)> appendReport;
    // The bar's value, read and set.
    std::function<int()> progressValue;
    std::function<void(int value)> setProgress;
};

// The hand-over, once per tick of the main window's interface timer (after a pending alert): the start requests,
// then the outbox into the report area, then the end requests, then the progress value when the bar shows another.
void applyHandOver(const PaneLink& pane);

// The logic of the end request: the progress value back to 0 and the stop request cleared, once per run.
void endRequest();

} // namespace MoverModule
