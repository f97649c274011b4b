#include "kit/Heap.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

namespace kit {

namespace {

#if defined(__GLIBC__) && defined(MADV_HUGEPAGE) && UINTPTR_MAX > 0xFFFFFFFFu
#define KIT_LARGE_PAGES 1
constexpr std::uintptr_t LargePage = std::uintptr_t(2) << 20;
// The heap space set aside up front.
constexpr std::size_t Reserve = std::size_t(1) << 30;
// The largest block the heap hands out itself; larger ones are mapped on their own.
constexpr int OwnBlocks = 32 << 20;

bool advise(std::uintptr_t begin, std::uintptr_t end)
{
    const std::uintptr_t from = (begin + LargePage - 1) & ~(LargePage - 1);
    const std::uintptr_t to = end & ~(LargePage - 1);
    return to > from && madvise(reinterpret_cast<void*>(from), to - from, MADV_HUGEPAGE) == 0;
}

std::size_t setAside()
{
    // A fixed limit for blocks mapped on their own (the heap would otherwise raise it as such blocks are freed),
    // and freed space at the heap's end kept for the next blocks, up to the space set aside.
    mallopt(M_MMAP_THRESHOLD, OwnBlocks);
    mallopt(M_TRIM_THRESHOLD, int(Reserve + Reserve / 2));
    // The heap's next growth takes the whole reserve at once: one block just below the limit makes it grow.
    mallopt(M_TOP_PAD, int(Reserve));
    const auto before = reinterpret_cast<std::uintptr_t>(sbrk(0));
    void* block = std::malloc(std::size_t(OwnBlocks) - 4096);
    const auto after = reinterpret_cast<std::uintptr_t>(sbrk(0));
    mallopt(M_TOP_PAD, int(LargePage * 8));
    if (!block)
        return 0;
    const bool advised = after > before && advise(before, after);
    std::free(block);
    return advised ? std::size_t(after - before) : 0;
}
#else
std::size_t setAside()
{
    return 0;
}
#endif

} // namespace

std::size_t prepareHeap()
{
    static const std::size_t reserved = setAside();
    return reserved;
}

void adviseLargePages(const void* start, std::size_t bytes)
{
#if defined(KIT_LARGE_PAGES)
    const auto begin = reinterpret_cast<std::uintptr_t>(start);
    advise(begin, begin + bytes);
#else
    (void)start;
    (void)bytes;
#endif
}

} // namespace kit
