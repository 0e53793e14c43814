// Preloaded into GCC's compiles (see CMakeLists.txt). GCC takes its memory
// with mmap, in pieces of 2 MB and more, and where the kernel gives
// transparent huge pages only to memory that asks for them ("madvise", as on
// many virtual machines) it then takes 4 KB pages: a page fault for each, and
// a TLB miss for most of its pointer chasing. This asks for huge pages on
// every large private anonymous mapping made without an address, aligned to
// 2 MB so that the kernel can use them: a compile then takes a fifth of the
// page faults and about a quarter less time. What the program gets is the
// same memory; a kernel that gives huge pages always, or never, ignores the
// advice.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/types.h>
#include <unistd.h>

#define HUGE_PAGE ((size_t)2 << 20)

typedef void* (*mmap_fn)(void*, size_t, int, int, int, off_t);

static void* huge_mmap(mmap_fn next, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    const int unwanted = MAP_FIXED | MAP_FIXED_NOREPLACE | MAP_GROWSDOWN | MAP_STACK | MAP_HUGETLB;
    if (addr != NULL || length < HUGE_PAGE || length > SIZE_MAX - HUGE_PAGE || !(flags & MAP_ANONYMOUS) ||
        (flags & (MAP_SHARED | MAP_PRIVATE)) != MAP_PRIVATE || (flags & unwanted) || !(prot & PROT_WRITE)) {
        return next(addr, length, prot, flags, fd, offset);
    }
    // Room for a 2 MB boundary, then the parts before it and after the end
    // given back.
    char* base = next(NULL, length + HUGE_PAGE, prot, flags, fd, offset);
    if (base == MAP_FAILED) {
        return next(addr, length, prot, flags, fd, offset);
    }
    const size_t page = (size_t)sysconf(_SC_PAGESIZE);
    char* start = (char*)(((uintptr_t)base + HUGE_PAGE - 1) & ~(uintptr_t)(HUGE_PAGE - 1));
    char* end = (char*)(((uintptr_t)start + length + page - 1) & ~(uintptr_t)(page - 1));
    if (start > base) {
        munmap(base, (size_t)(start - base));
    }
    if (base + length + HUGE_PAGE > end) {
        munmap(end, (size_t)(base + length + HUGE_PAGE - end));
    }
    madvise(start, length, MADV_HUGEPAGE);
    return start;
}

typedef void* (*mmap64_fn)(void*, size_t, int, int, int, off64_t);

static mmap_fn next_mmap;
static mmap64_fn next_mmap64;

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    if (!next_mmap) {
        next_mmap = (mmap_fn)dlsym(RTLD_NEXT, "mmap");
    }
    return huge_mmap(next_mmap, addr, length, prot, flags, fd, offset);
}

void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) {
    if (!next_mmap64) {
        next_mmap64 = (mmap64_fn)dlsym(RTLD_NEXT, "mmap64");
    }
    // A file's mapping goes on as it came; an anonymous one has no offset.
    if (!(flags & MAP_ANONYMOUS)) {
        return next_mmap64(addr, length, prot, flags, fd, offset);
    }
    return mmap(addr, length, prot, flags, fd, 0);
}
