#pragma once

#include <QtGlobal>

// How much memory this process may still take, for work that can tell its cost before it starts (an import
// refuses a file whose table would not fit rather than running the system out of memory half-way).
namespace kit {

// The bytes this process could still take: what the system has available without pushing other programs out of
// memory (MemAvailable of /proc/meminfo), less where the control group the process runs in, or its limit on
// address space, allows less. -1 when the system does not say.
qint64 availableMemory();

// A test seam: every later availableMemory() answers bytes; a negative value gives the system's answer again.
void setAvailableMemory(qint64 bytes);

} // namespace kit
