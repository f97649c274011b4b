#pragma once

// The measures the benchmarks print: CPU time, seconds and the peak memory of the process.

#include <QByteArray>
#include <QFile>
#include <QString>

#include <ctime>

namespace bench {

// CPU time of this process: on a busy machine it stays what the work costs, where the wall clock does not.
inline qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

inline double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

// The most resident memory the process has held so far, in KiB; -1 when the system does not say.
inline long peakMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

} // namespace bench
