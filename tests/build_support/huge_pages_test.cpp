// The compile helper's mmap, called directly from the loaded library: large
// private anonymous mappings come back aligned to 2 MB, whole, writable and
// advised for huge pages; every other mapping is made as asked.
#include <dlfcn.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <utility>

#include <gtest/gtest.h>

namespace {

using MmapFn = void* (*)(void*, size_t, int, int, int, off_t);

constexpr size_t kHuge = size_t{2} << 20;

// Where each mapping of the process starts and ends, from /proc/self/maps.
std::set<std::pair<uintptr_t, uintptr_t>> Mappings() {
    std::set<std::pair<uintptr_t, uintptr_t>> ranges;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end) {
            ranges.emplace(start, end);
        }
    }
    return ranges;
}

// The mapping holding `address` from /proc/self/smaps, with its flags;
// empty when no mapping holds it.
struct Vma {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string flags;
};

Vma FindVma(const void* address) {
    const uintptr_t at = reinterpret_cast<uintptr_t>(address);
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    Vma found;
    bool inside = false;
    while (std::getline(smaps, line)) {
        uintptr_t start = 0;
        uintptr_t end = 0;
        char dash = 0;
        std::istringstream head(line);
        if (head >> std::hex >> start >> dash >> end && dash == '-') {
            inside = start <= at && at < end;
            if (inside) {
                found.start = start;
                found.end = end;
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line.substr(8) + " ";
        }
    }
    return found;
}

class HugePages : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(ZTP_HUGE_PAGES, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        mmap_ = reinterpret_cast<MmapFn>(dlsym(library_, "mmap"));
        ASSERT_NE(mmap_, nullptr);
    }
    void TearDown() override {
        if (library_) {
            dlclose(library_);
        }
    }
    void* library_ = nullptr;
    MmapFn mmap_ = nullptr;
};

TEST_F(HugePages, LargePrivateAnonymousMappingsAreAlignedWholeAndAdvised) {
    const size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
    for (const size_t length : {kHuge, kHuge + page, 3 * kHuge + 5}) {
        SCOPED_TRACE(length);
        const auto before = Mappings();
        auto* bytes = static_cast<unsigned char*>(
            mmap_(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
        ASSERT_NE(bytes, MAP_FAILED);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bytes) % kHuge, 0u);
        // Zeroed and writable from the first byte to the last.
        EXPECT_EQ(bytes[0], 0);
        EXPECT_EQ(bytes[length - 1], 0);
        std::memset(bytes, 0x5a, length);
        EXPECT_EQ(bytes[length - 1], 0x5a);
        const Vma vma = FindVma(bytes);
        // A kernel without transparent huge pages refuses the advice.
        if (access("/sys/kernel/mm/transparent_hugepage", F_OK) == 0) {
            EXPECT_NE(vma.flags.find(" hg "), std::string::npos) << vma.flags;
        }
        EXPECT_EQ(vma.start, reinterpret_cast<uintptr_t>(bytes));
        EXPECT_EQ(vma.end, reinterpret_cast<uintptr_t>(bytes) + (length + page - 1) / page * page);
        // Nothing of the room taken for the alignment is left mapped: a
        // mapping next to this one is one that was there before.
        for (const auto& range : Mappings()) {
            if (range.second == vma.start || range.first == vma.end) {
                EXPECT_EQ(before.count(range), 1u) << std::hex << range.first << "-" << range.second;
            }
        }
        EXPECT_EQ(munmap(bytes, length), 0);
    }
}

TEST_F(HugePages, OtherMappingsAreMadeAsAsked) {
    const int rw = PROT_READ | PROT_WRITE;
    struct Case {
        const char* name;
        size_t length;
        int prot;
        int flags;
    };
    const Case cases[] = {
        {"small", kHuge - 4096, rw, MAP_PRIVATE | MAP_ANONYMOUS},
        {"shared", 2 * kHuge, rw, MAP_SHARED | MAP_ANONYMOUS},
        {"read-only", 2 * kHuge, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS},
        {"stack", 2 * kHuge, rw, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        void* bytes = mmap_(nullptr, c.length, c.prot, c.flags, -1, 0);
        ASSERT_NE(bytes, MAP_FAILED);
        EXPECT_EQ(FindVma(bytes).flags.find(" hg "), std::string::npos);
        EXPECT_EQ(munmap(bytes, c.length), 0);
    }
    // At an address asked for: there, as asked.
    void* room = mmap_(nullptr, 4 * kHuge, rw, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    ASSERT_NE(room, MAP_FAILED);
    void* fixed = static_cast<char*>(room) + 4096;
    EXPECT_EQ(mmap_(fixed, 2 * kHuge, rw, MAP_PRIVATE | MAP_ANONYMOUS | MAP_FIXED, -1, 0), fixed);
    EXPECT_EQ(FindVma(fixed).flags.find(" hg "), std::string::npos);
    EXPECT_EQ(munmap(room, 4 * kHuge), 0);
}

}  // namespace
