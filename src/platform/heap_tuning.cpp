#include "platform/heap_tuning.h"

#if defined(__GLIBC__) && defined(__linux__)
#include <malloc.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>

void reserveHeapForLargeBuffers(std::size_t bytes) {
    // Keep big blocks on the main heap (mmap'd blocks are returned to the
    // kernel on free and fault again when the next stage allocates), never
    // trim it, and grow it once by the whole reservation.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, int(bytes > std::size_t(INT32_MAX) ? INT32_MAX : bytes));
    mallopt(M_TOP_PAD, int(bytes > std::size_t(INT32_MAX) ? INT32_MAX : bytes));
    char* before = static_cast<char*>(sbrk(0));
    // Larger than any free space at the top of a young heap, so the heap must
    // grow now (by the pad); volatile so the compiler cannot drop the pair.
    void* volatile probe = std::malloc(1024 * 1024);
    char* after = static_cast<char*>(sbrk(0));
    std::free(probe);
    if (before == reinterpret_cast<char*>(-1) || after <= before)
        return;
    constexpr std::uintptr_t kHugePage = 2 * 1024 * 1024;
    const std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(before) + kHugePage - 1) & ~(kHugePage - 1);
    const std::uintptr_t end = reinterpret_cast<std::uintptr_t>(after) & ~(kHugePage - 1);
    if (end > start)
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
}

#else

void reserveHeapForLargeBuffers(std::size_t) {}

#endif
