#pragma once

#include <QString>
#include <QtGlobal>

// How much memory this process may still take, for work that can tell its cost before it starts (an import
// refuses a file whose table would not fit rather than running the system out of memory half-way).
namespace kit {

// The bytes this process could still take: where the control group the process runs in (or one above it) sets a
// memory limit, the least room under those limits (the limit less the group's use, its file cache, active and
// inactive, not counted: the kernel reclaims it before it ends a program); otherwise what the system has available
// without pushing other programs out of memory (MemAvailable of /proc/meminfo); less where its limit on address
// space allows less (addressSpaceAvailable). -1 when the system does not say.
qint64 availableMemory();

// The bytes this process can still map under its limit on address space: the limit less the address space it has
// mapped (VmSize), plus the free memory the allocator holds inside what it mapped, which a reading takes before it
// maps more (a heap that grew for an earlier task keeps its address space when that task frees it), and the address
// space it reserved for the heaps of threads and not yet used, which it takes when its own heap can grow no more.
// -1 when the process has no such limit.
qint64 addressSpaceAvailable();

// A test seam: every later availableMemory() answers bytes; a negative value gives the system's answer again.
void setAvailableMemory(qint64 bytes);

// A test seam: the system's files (/proc/self/cgroup, /proc/meminfo, /sys/fs/cgroup/...) are read below root
// instead of "/", and the limit on address space is left out; an empty root reads the system's own again.
void setSystemFilesRoot(const QString& root);

} // namespace kit
