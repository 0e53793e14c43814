#pragma once
// Heap allocations counted at malloc, beneath operator new, so a program's
// other benchmarks may count theirs their own way. Not under the sanitizers,
// which own malloc. Include it in one source of a benchmark program only.

#include <atomic>
#include <cstddef>

inline std::atomic<long> gBenchMallocs{0};

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(memory_sanitizer)
#define ZTP_BENCH_NO_MALLOC_COUNT 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZTP_BENCH_NO_MALLOC_COUNT 1
#endif
#if !defined(ZTP_BENCH_NO_MALLOC_COUNT) && defined(__GLIBC__)
extern "C" {
void* __libc_malloc(size_t size);
void* __libc_calloc(size_t count, size_t size);
void* __libc_realloc(void* p, size_t size);
void* malloc(size_t size) noexcept {
    gBenchMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_malloc(size);
}
void* calloc(size_t count, size_t size) noexcept {
    gBenchMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_calloc(count, size);
}
void* realloc(void* p, size_t size) noexcept {
    gBenchMallocs.fetch_add(1, std::memory_order_relaxed);
    return __libc_realloc(p, size);
}
}
#endif
