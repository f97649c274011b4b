#pragma once

#include "kit/CoopThread.h"

#include <QtGlobal>

#include <functional>

// What loops over the rows of the user table need: the tick clock, a way to let the event loop run, the cancel
// poll of the progress sheet and a cheap yield point. The clock and the event pump can be replaced, so that a test
// can let time pass and press Stop in the middle of a run.
namespace Module1 {

// Ticks of 1/60 second since the program started.
qint64 Ticks();
// Replaces the clock; an empty function restores it.
void setTickSource(std::function<qint64()> source);

// Lets the event loop handle the pending events once (kit::DoEvents unless replaced).
void PumpEvents();
// Replaces the event pump; an empty function restores it.
void setEventPump(std::function<void()> pump);

// The cancel poll of a row loop: at most every 10 ticks it lets the event loop run once, so that the progress
// sheet's Stop button can be pressed, and then reports whether Module1::cncld is set. On a cancel it also asks
// the progress sheet to close (Module1::progress.clse).
class CancelPoll
{
public:
    CancelPoll();
    // Call once per row before working on it; true means stop now.
    bool cancelled();

private:
    qint64 m_last;
};

// ---- Test seam: the row gate ---------------------------------------------------------------------------------
// A function that pbscaler calls with the row at the start of every row of a worker's row loop, before the loop looks
// at Module1::cncld. A test sets it to hold the run at a chosen row (a worker suspends itself there until the test
// resumes it) and to press Stop at exactly that moment, whatever the speed of the machine. Unset it costs one test of
// an empty function and changes nothing; an empty function removes it.
using RowGate = std::function<void(int row)>;
void setRowGate(RowGate gate);

namespace detail {
extern unsigned yieldPointCount;
extern RowGate rowGate;
}

// A yield to the cooperative threads. The formulation code yields very often (once per pass of a tag loop, once per
// character of a password's sums), so only every 16th call goes through to kit::YieldToNextThread; that still
// yields many times within each of a worker's time slices.
inline void YieldPoint()
{
    if ((++detail::yieldPointCount & 15u) == 0)
        kit::YieldToNextThread();
}

} // namespace Module1
