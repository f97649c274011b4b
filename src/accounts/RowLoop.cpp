/*
 * Holds the replaceable clock, event pump and row gate of the row loops. CancelPoll goes through
 * Ticks and PumpEvents, so replacing either also changes how it polls.
 */
#include "accounts/RowLoop.h"

#include "accounts/Module1.h"
#include "kit/CoarseClock.h"
#include "kit/CoopThread.h"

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

// Ticks of a 60th of a second from the coarse clock: row loops read them once a row.
qint64 clockTicks()
{
    static const std::int64_t start = kit::coarseNowNs();
    // Both divisions round down: 500 ms gives 500 * 60 / 1000 = 30 ticks.
    return (kit::coarseNowNs() - start) / 1'000'000 * 60 / 1000;
}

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
    // Read again after the pump, so that time spent handling events does not count towards the
    // next interval.
    m_last = Ticks();
    if (!cncld)
        return false;
    progress.clse = true;
    return true;
}


} // namespace Module1
