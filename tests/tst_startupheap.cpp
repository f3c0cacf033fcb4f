#include "startupheap.h"

#include <QTest>

#include <cstdlib>
#include <memory>

#if TINTALO_STARTUP_HEAP
#include <malloc.h>
#endif

// The start's memory must be on the heap, where the start's large blocks are carved from it, and
// must not outlive the start: once released, the unused megabytes are returned.
class TestStartupHeap : public QObject
{
    Q_OBJECT

private slots:
    void releaseReturnsTheHeap();
};

void TestStartupHeap::releaseReturnsTheHeap()
{
#if defined(__SANITIZE_ADDRESS__)
    QSKIP("AddressSanitizer's allocator stands in for the C library's");
#elif TINTALO_STARTUP_HEAP
    // Another allocator put in the C library's place keeps no such figures.
    if (mallinfo2().arena == 0)
        QSKIP("the allocator in use is not the C library's");
    constexpr std::size_t Large = 1u << 20;

    prepareStartupHeap();
    const struct mallinfo2 prepared = mallinfo2();
    QVERIFY2(prepared.fordblks >= 4u << 20, "the start's memory is not on the heap");
    {
        // From the heap, not a mapping of its own.
        const std::unique_ptr<char, decltype(&std::free)> block(
            static_cast<char *>(std::malloc(Large)), &std::free);
        QVERIFY(block);
        QCOMPARE(mallinfo2().hblkhd, prepared.hblkhd);
    }

    releaseStartupHeap();
    const struct mallinfo2 released = mallinfo2();
    QVERIFY2(released.arena + (4u << 20) <= prepared.arena, "the unused heap was not returned");
    // A second release changes nothing.
    releaseStartupHeap();
    QCOMPARE(mallinfo2().arena, released.arena);
#else
    QSKIP("the start's heap is prepared with the GNU C library on Linux only");
#endif
}

QTEST_GUILESS_MAIN(TestStartupHeap)
#include "tst_startupheap.moc"
