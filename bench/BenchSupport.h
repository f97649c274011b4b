#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QtGlobal>

#include <ctime>

// What the benchmarks print their figures with.
namespace bench {

inline double seconds(qint64 ns)
{
    return double(ns) / 1e9;
}

// CPU time of this process: on a busy machine it stays what the work costs, where the wall clock does not.
inline qint64 cpuNs()
{
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return qint64(t.tv_sec) * 1'000'000'000 + t.tv_nsec;
}

// The most memory the process has held so far (its high-water mark), in KiB; -1 when the system does not say.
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

// The memory the process holds now (its resident set), in KiB; -1 when the system does not say.
inline long currentMemoryKiB()
{
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly))
        return -1;
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmRSS:"))
            return line.mid(6).trimmed().split(' ').first().toLong();
    }
    return -1;
}

// Starts the high-water mark again from the memory held now, so that one step's peak can be read on its own; false
// when the system does not let it.
inline bool resetPeakMemory()
{
    QFile refs(QStringLiteral("/proc/self/clear_refs"));
    return refs.open(QIODevice::WriteOnly) && refs.write("5") == 1;
}

// Writes a generated input file: the header, then line(block, i) appends row i (1 to rows) to the block being
// filled; the blocks go to the file at about 1 MiB each.
template <typename Line> bool writeRows(const QString& path, const QByteArray& header, int rows, Line line)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray block;
    block.reserve(1 << 20);
    block += header;
    for (int i = 1; i <= rows; ++i) {
        line(block, i);
        if (block.size() > (1 << 20) - 200) {
            f.write(block);
            block.clear();
        }
    }
    return f.write(block) == block.size();
}

} // namespace bench
