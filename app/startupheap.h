#pragma once

// The memory the program's start allocates, mapped in one go instead of a page at a time.
//
// Up to its first frame the main thread allocates a few megabytes (Qt's objects, the window's
// fonts as FreeType and HarfBuzz open them, the scenes' buffers), and the system maps each page
// the first time it is written: one page fault for every 4 KiB. Where a fault is dear (in the
// virtual machine this was measured in, 6 to 14 microseconds, against a fraction of one on a bare
// machine) those faults are a good part of the start, while the kernel maps the same pages in one
// call for about one microsecond each. So, where the C library and the kernel allow it,
// the allocator keeps that much free memory on its heap's top, mapped at once; the start's
// allocations, large blocks included, are carved from it. Once the first frame is on the screen
// the allocator returns what was left unused.
//
// Elsewhere (another C library, an older kernel) both do nothing, and pages are mapped as they
// are first used. Uses the C library and the kernel only.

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
void PrepareStartupHeap();

// Called once the first frame is on the screen.
void ReleaseStartupHeap();
