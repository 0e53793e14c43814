// Linked into every test program of the sanitized builds only.
//
// LeakSanitizer's check at exit reads the writable data of every loaded
// module, most of it zero-filled and never touched before (the sanitizer
// runtime's own tables alone are about 10 MB). Read page by page, that is
// a page fault for each 4 KiB: a third to a half of the faults of a short
// test process. Mapping those pages at start, one call per segment, costs far less; a
// kernel without MADV_POPULATE_READ (before 5.14) refuses the call and
// nothing changes.
#include <link.h>
#include <sys/mman.h>

#include <cstdint>

#ifndef MADV_POPULATE_READ
#define MADV_POPULATE_READ 22
#endif

namespace {

int PrefaultWritableSegments(dl_phdr_info* info, size_t, void*) {
    const uintptr_t page = 4096;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD || !(segment.p_flags & PF_W)) continue;
        const uintptr_t start = (info->dlpi_addr + segment.p_vaddr) & ~(page - 1);
        const uintptr_t end = (info->dlpi_addr + segment.p_vaddr + segment.p_memsz + page - 1) & ~(page - 1);
        madvise(reinterpret_cast<void*>(start), end - start, MADV_POPULATE_READ);
    }
    return 0;
}

// Before the program's own constructors: where the kernel maps a fresh page
// for a read (no shared zero page), their writes to it take no fault.
__attribute__((constructor(101))) void PrefaultModuleData() { dl_iterate_phdr(PrefaultWritableSegments, nullptr); }

}  // namespace
