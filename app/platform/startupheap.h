#pragma once

// The memory the program's start allocates, mapped in one go instead of a page at a time: the
// first frame comes 6.6 ms sooner, some 6 % of the start, where a page fault is dear (a virtual
// machine: 6 to 14 us a fault, against about 1 us a page mapped in one call).
//
// Up to its first frame the main thread allocates some 5.3 MiB (Qt's objects, the fonts as
// FreeType and HarfBuzz open them, the scenes' buffers). Where the C library and the kernel allow
// it, the allocator keeps that much free memory on its heap's top, mapped at once, and the
// start's allocations are carved from it; once the first frame is on the screen the unused part
// is returned. Elsewhere (another C library, an older kernel) both calls do nothing. Uses the C
// library and the kernel only.

// First, for the C library's own macros (__GLIBC__) that the choice below looks at.
#include <cstddef>
#if defined(__linux__) && defined(__GLIBC__)
#include <sys/mman.h>
#endif

// Where both are done: the GNU C library from 2.33 (mallinfo2(), which the preparation checks
// its memory with) on Linux, with a kernel header that has MADV_POPULATE_WRITE.
#if defined(__linux__) && defined(__GLIBC__) && defined(MADV_POPULATE_WRITE) &&                    \
    (__GLIBC__ > 2 || (__GLIBC__ == 2 && __GLIBC_MINOR__ >= 33))
#define TINTALO_STARTUP_HEAP 1
#else
#define TINTALO_STARTUP_HEAP 0
#endif

// Called in main before the QApplication is made.
void prepareStartupHeap();

// Called once the first frame is on the screen.
void releaseStartupHeap();
