#pragma once

#include <cstdint>
#include <ctime>

namespace kit {

// Nanoseconds of the coarse monotonic clock. A read costs a few nanoseconds, a fraction of the precise clock, and
// its resolution (a scheduler tick, a few milliseconds) is fine for time slices and for ticks of a 60th of a second:
// the cooperative scheduler and the row loops read it once a row.
inline std::int64_t coarseNowNs()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC_COARSE, &ts);
    return std::int64_t(ts.tv_sec) * 1'000'000'000 + ts.tv_nsec;
}

} // namespace kit
