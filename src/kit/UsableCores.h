#pragma once

#include <QThread>

#include <algorithm>

#include <sched.h>

// How many threads a pool of file work takes: one for each core this process may run on (its affinity, as taskset
// sets it, not the machine's count), at most eight, since past that the disk, not the cores, sets the pace.
namespace kit {

inline int poolThreadsForCores()
{
    int cores = QThread::idealThreadCount();
    cpu_set_t allowed;
    if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
        cores = CPU_COUNT(&allowed);
    return std::clamp(cores, 1, 8);
}

} // namespace kit
