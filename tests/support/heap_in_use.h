#pragma once
// Bytes of heap in use now, for tests that bound what a reader keeps: the
// sanitizer allocator's own count under AddressSanitizer, else glibc's.

#include <malloc.h>

#include <cstddef>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTP_HEAP_SANITIZER_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZTP_HEAP_SANITIZER_COUNT 1
#endif

#if defined(ZTP_HEAP_SANITIZER_COUNT)
#include <sanitizer/allocator_interface.h>
#endif

inline size_t HeapInUse() {
#if defined(ZTP_HEAP_SANITIZER_COUNT)
    return __sanitizer_get_current_allocated_bytes();
#else
    const struct mallinfo2 info = mallinfo2();
    return info.uordblks + info.hblkhd;
#endif
}
