#include "startupheap.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>

#if TINTALO_STARTUP_HEAP
#include <malloc.h>
#include <unistd.h>

namespace {
// The main thread's heap holds some 5.3 MiB at the first frame (a 100% scale window with the
// fonts in the desktop's Japanese sans-serif). A shortfall is simply faulted in as it is used.
constexpr std::size_t StartupHeapBytes = 6u << 20;

bool g_prepared = false;
} // namespace

void prepareStartupHeap()
{
    // The allocator gives a block this large a mapping of its own, and when that is freed it
    // raises the size from which it maps blocks apart to the block's size, and the free memory it
    // keeps on its heap's top to twice that (its dynamic thresholds, mallopt(3)): from then on
    // the start's large blocks (a font face's tables, the scenes' buffers) come from the heap
    // too, and what is freed stays there. No setting is changed, so the allocator goes on
    // adjusting these itself.
    // (Through a volatile pointer: the compiler may otherwise drop an allocation that is only
    // freed.)
    void *volatile probe = std::malloc(StartupHeapBytes);
    std::free(probe);
    // So this one grows the heap by that much; freed at once, it is the heap's free top, which
    // the allocations that follow are carved from.
    const struct mallinfo2 before = mallinfo2();
    void *volatile block = std::malloc(StartupHeapBytes);
    if (!block)
        return;
    const bool onHeap = mallinfo2().hblkhd == before.hblkhd;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + StartupHeapBytes) & ~(page - 1);
    std::free(block);
    if (!onHeap || end <= begin)
        return;
    g_prepared = true;
    // Maps the pages without writing to them: they still read as zero, as the allocator
    // expects of memory it has never handed out. An older kernel refuses (EINVAL); then the
    // pages are faulted in as they are used.
    madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

void releaseStartupHeap()
{
    if (g_prepared) {
        g_prepared = false;
        malloc_trim(0);
    }
}
#else
void prepareStartupHeap() {}
void releaseStartupHeap() {}
#endif
