/*
 * Holds the state through which a run and the pane meet, and applies it to the pane in one
 * hand-over. A worker adds text and requests; applyHandOver empties both and calls the pane's
 * functions. Until the worker has ended and its requests are taken, busy() holds off another run.
 */
#include "tools/mover/MoverModule.h"

#include "accounts/Module1.h"

#include <algorithm>
#include <climits>
#include <utility>

namespace MoverModule {

QString Details;
QList<int> InterfaceToggle;
std::int64_t fmprogressbar = 0;
std::int64_t fmprogressmax = 0;
QString FolderExclusions;
QStringList FolderExcArray;

namespace {

int workersAlive = 0;

int scaled(std::int64_t value)
{
    // The upper bound is kept at 0 or more, since std::clamp needs its bounds in order.
    const std::int64_t clamped = std::clamp<std::int64_t>(value, 0, std::max<std::int64_t>(fmprogressmax, 0));
    if (fmprogressmax <= INT_MAX)
        return int(clamped);
    // With a maximum of 2,500,000,000, the value 1,250,000,000 gives 1,073,741,823 and the full
    // value gives INT_MAX.
    return int((long double)clamped / (long double)fmprogressmax * INT_MAX);
}

} // namespace

void init()
{
    Details.clear();
    InterfaceToggle.clear();
    fmprogressbar = 0;
    fmprogressmax = 0;
    FolderExclusions.clear();
    FolderExcArray.clear();
    workersAlive = 0;
}

void request(int kind)
{
    InterfaceToggle.append(kind);
}

bool busy()
{
    return workersAlive > 0 || !InterfaceToggle.isEmpty();
}

void workerStarted()
{
    ++workersAlive;
}

void workerEnded()
{
    // Never below zero: from -1, the next start would count 0 and busy() would miss it.
    if (workersAlive > 0)
        --workersAlive;
}

int barMaximum()
{
    return scaled(fmprogressmax);
}

int barValue()
{
    return scaled(fmprogressbar);
}

void endRequest()
{
    fmprogressbar = 0;
    Module1::cncld = false;
}

void applyHandOver(const PaneLink& pane)
{
    // Taken whole before any callback, so a request added meanwhile waits for the next call. Start
    // requests go before the text because interfaceoff empties the report area.
    const QList<int> requests = std::exchange(InterfaceToggle, {});
    for (const int r : requests) {
        if (r == 1 && pane.interfaceoff)
            pane.interfaceoff();
    }
    if (!Details.isEmpty()) {
        const QString text = std::exchange(Details, {});
        if (pane.appendReport)
            pane.appendReport(text);
    }
    for (const int r : requests) {
        if (r == 2) {
            endRequest();
            if (pane.interfaceon)
                pane.interfaceon();
        }
    }
    if (pane.progressValue && pane.setProgress && pane.progressValue() != barValue())
        pane.setProgress(barValue());
}

} // namespace MoverModule
