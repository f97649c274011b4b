#pragma once

#include <cstddef>

namespace kit {

// Sets the process heap up for tables of hundreds of thousands of rows. The first touch of each fresh 4 KB page
// costs more than most of the work done in it on these machines, and a table, its names, its records and its logs
// touch hundreds of megabytes; with pages of 2 MB the system is asked once where it was asked 512 times. So blocks
// up to the largest size the heap hands out itself come from the one heap, a large part of which is set aside up
// front (address space only: a page costs memory when it is first written) and asks for large pages where the
// system grants them; space freed at the heap's end is kept for the next blocks instead of being handed back. Runs
// once, before the first window; later calls do nothing. Returns the bytes set aside (0 where no large pages are
// granted).
std::size_t prepareHeap();

// Asks for large pages for the whole 2 MB pages within bytes from start: for a block of many megabytes mapped on
// its own that is about to be written from start to end (a log). Does nothing where the system grants none.
void adviseLargePages(const void* start, std::size_t bytes);

} // namespace kit
