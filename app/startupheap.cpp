#include "startupheap.h"

// First, for the C library's own macros (__GLIBC__) that the choice below looks at.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <utility>

#if defined(__linux__) && defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>
#endif

#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE)
namespace {
// The main thread's heap holds some 5.5 MiB at the first frame (a 100% scale window with the
// fonts in the desktop's Japanese sans-serif). A shortfall is simply faulted in as it is used.
constexpr std::size_t StartupHeapBytes = 6u << 20;
// The C library's defaults for the two settings changed here. Set explicitly, the first no longer
// rises by itself as large blocks are freed, which suits a program that means to give a large
// block back when it frees it.
constexpr int DefaultMmapThreshold = 128 * 1024;
constexpr int DefaultTrimThreshold = 128 * 1024;

bool g_prepared = false;
} // namespace

void PrepareStartupHeap()
{
    // Blocks of 128 KiB and more (a font face's tables, the scenes' buffers) would each get a
    // mapping of their own, faulted in page by page: until the first frame they come from the
    // heap as well, and what is freed stays on the heap's top.
    if (mallopt(M_MMAP_THRESHOLD, 32 << 20) == 0)
        return;
    g_prepared = true;
    if (mallopt(M_TRIM_THRESHOLD, 64 << 20) == 0)
        return;
    // Grows the heap by that much; freed at once, it is the heap's free top, which the
    // allocations that follow are carved from.
    void *block = std::malloc(StartupHeapBytes);
    if (!block)
        return;
    const auto page = std::uintptr_t(sysconf(_SC_PAGESIZE));
    const auto begin = (reinterpret_cast<std::uintptr_t>(block) + page - 1) & ~(page - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(block) + StartupHeapBytes) & ~(page - 1);
    std::free(block);
    // Maps the pages without writing to them: they still read as zero, as the allocator
    // expects of memory it has never handed out. An older kernel refuses (EINVAL); then the
    // pages are faulted in as they are used.
    if (end > begin)
        madvise(reinterpret_cast<void *>(begin), end - begin, MADV_POPULATE_WRITE);
}

void ReleaseStartupHeap()
{
    if (!std::exchange(g_prepared, false))
        return;
    mallopt(M_MMAP_THRESHOLD, DefaultMmapThreshold);
    mallopt(M_TRIM_THRESHOLD, DefaultTrimThreshold);
    malloc_trim(0);
}
#else
void PrepareStartupHeap() {}
void ReleaseStartupHeap() {}
#endif
