#include "accounts/RowLoop.h"

#include "accounts/Module1.h"
#include "kit/CoopThread.h"

#include <QElapsedTimer>

#include <time.h>

namespace Module1 {

unsigned detail::yieldPointCount = 0;
RowGate detail::rowGate;

void setRowGate(RowGate gate)
{
    detail::rowGate = std::move(gate);
}

namespace {

std::function<qint64()> tickSource;
std::function<void()> eventPump;

#if defined(CLOCK_MONOTONIC_COARSE)
// Milliseconds of the coarse monotonic clock: its resolution of a few milliseconds is plenty for ticks of a 60th of a
// second, and reading it costs a fraction of the precise clock. Row loops read the ticks once a row.
qint64 coarseMilliseconds()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &now);
    return qint64(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

qint64 clockTicks()
{
    static const qint64 start = coarseMilliseconds();
    return (coarseMilliseconds() - start) * 60 / 1000;
}
#else
qint64 clockTicks()
{
    static QElapsedTimer clock = [] {
        QElapsedTimer t;
        t.start();
        return t;
    }();
    return clock.elapsed() * 60 / 1000;
}
#endif

} // namespace

qint64 Ticks()
{
    return tickSource ? tickSource() : clockTicks();
}

void setTickSource(std::function<qint64()> source)
{
    tickSource = std::move(source);
}

void PumpEvents()
{
    if (eventPump)
        eventPump();
    else
        kit::DoEvents();
}

void setEventPump(std::function<void()> pump)
{
    eventPump = std::move(pump);
}

CancelPoll::CancelPoll() : m_last(Ticks()) {}

bool CancelPoll::cancelled()
{
    if (Ticks() - m_last <= 10)
        return false;
    PumpEvents();
    m_last = Ticks();
    if (!cncld)
        return false;
    progress.clse = true;
    return true;
}


} // namespace Module1
