// Preloaded into GCC's compiles (see CMakeLists.txt). GCC takes its memory
// with mmap, in pieces of 2 MB and more, and where the kernel gives
// transparent huge pages only to memory that asks for them ("madvise", as on
// many virtual machines) it then takes 4 KB pages: a page fault for each, and
// a TLB miss for most of its pointer chasing. This asks for huge pages
//   - on every large private anonymous mapping made without an address,
//     aligned to 2 MB so that the kernel can use them;
//   - on a large private writable mapping of a regular file at an address
//     asked for (how GCC loads a precompiled header, of 70 to 100 MB, which
//     it then changes): the file's bytes are read into anonymous memory at
//     that address instead, as GCC does itself when the address cannot be
//     mapped, so loading it takes a few page faults instead of one for
//     every page it writes.
// A compile then takes a fifth of the page faults and about a quarter less
// time. What the program gets is the same memory with the same bytes; a
// kernel that gives huge pages always, or never, ignores the advice.
#define _GNU_SOURCE
#include <dlfcn.h>
#include <errno.h>
#include <stddef.h>
#include <stdint.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <unistd.h>

#define HUGE_PAGE ((size_t)2 << 20)

_Static_assert(sizeof(off_t) == sizeof(off64_t), "a 64-bit file offset");

typedef void* (*mmap_fn)(void*, size_t, int, int, int, off_t);

static int is_private(int flags) { return (flags & (MAP_SHARED | MAP_PRIVATE)) == MAP_PRIVATE; }

// A large private anonymous mapping, aligned to 2 MB and advised; 0 when the
// call is not one.
static void* anonymous_mapping(mmap_fn next, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    const int unwanted = MAP_FIXED | MAP_FIXED_NOREPLACE | MAP_GROWSDOWN | MAP_STACK | MAP_HUGETLB;
    if (addr != NULL || length < HUGE_PAGE || length > SIZE_MAX - HUGE_PAGE || !(flags & MAP_ANONYMOUS) ||
        !is_private(flags) || (flags & unwanted) || !(prot & PROT_WRITE)) {
        return 0;
    }
    // Room for a 2 MB boundary, then the parts before it and after the end
    // given back.
    char* base = next(NULL, length + HUGE_PAGE, prot, flags, fd, offset);
    if (base == MAP_FAILED) {
        return 0;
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

// A large private writable mapping of a regular file at the address asked
// for, as advised anonymous memory holding the file's bytes; 0 when the
// call is not one, or the address is taken, or the file holds fewer bytes.
static void* file_copy(mmap_fn next, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    struct stat file;
    if (addr == NULL || fd < 0 || length < HUGE_PAGE || !is_private(flags) ||
        (flags & ~(MAP_SHARED | MAP_PRIVATE)) != 0 || prot != (PROT_READ | PROT_WRITE) || offset < 0 ||
        fstat(fd, &file) != 0 || !S_ISREG(file.st_mode) || file.st_size < offset ||
        (uintmax_t)(file.st_size - offset) < length) {
        return 0;
    }
    char* start = next(addr, length, prot, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED_NOREPLACE, -1, 0);
    if (start == MAP_FAILED) {
        return 0;
    }
    // A kernel that knows no MAP_FIXED_NOREPLACE takes the address as a hint.
    if (start != (char*)addr) {
        munmap(start, length);
        return 0;
    }
    madvise(start, length, MADV_HUGEPAGE);
    size_t done = 0;
    while (done < length) {
        const ssize_t got = pread(fd, start + done, length - done, offset + (off_t)done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got <= 0) {
            munmap(start, length);
            return 0;
        }
        done += (size_t)got;
    }
    return start;
}

static void* huge_mmap(mmap_fn next, void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    const int saved = errno;
    void* mapped = anonymous_mapping(next, addr, length, prot, flags, fd, offset);
    if (!mapped) {
        mapped = file_copy(next, addr, length, prot, flags, fd, offset);
    }
    if (mapped) {
        errno = saved;
        return mapped;
    }
    errno = saved;
    return next(addr, length, prot, flags, fd, offset);
}

static mmap_fn next_mmap;

void* mmap(void* addr, size_t length, int prot, int flags, int fd, off_t offset) {
    if (!next_mmap) {
        next_mmap = (mmap_fn)dlsym(RTLD_NEXT, "mmap");
    }
    return huge_mmap(next_mmap, addr, length, prot, flags, fd, offset);
}

// The same with a 64-bit offset, which is off_t on the 64-bit systems it is
// built for.
void* mmap64(void* addr, size_t length, int prot, int flags, int fd, off64_t offset) {
    return mmap(addr, length, prot, flags, fd, (off_t)offset);
}
