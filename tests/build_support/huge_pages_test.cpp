// The compile helper's mmap, called directly from the loaded library: large
// private anonymous mappings come back aligned to 2 MB, whole, writable and
// advised for huge pages; a large private writable mapping of a file at an
// address asked for comes back there as advised memory holding the file's
// bytes; every other mapping is made as asked.
#include <dlfcn.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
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

// The mapping holding `address` from /proc/self/smaps, with its flags and
// the file it maps ("" for anonymous memory); empty when no mapping holds it.
struct Vma {
    uintptr_t start = 0;
    uintptr_t end = 0;
    std::string flags;
    std::string file;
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
                // Permissions, offset, device, inode, then the path.
                std::string skip;
                head >> skip >> skip >> skip >> skip;
                std::getline(head >> std::ws, found.file);
            }
        } else if (inside && line.rfind("VmFlags:", 0) == 0) {
            found.flags = line.substr(8) + " ";
        }
    }
    return found;
}

// True when the kernel has transparent huge pages, and so takes the advice.
bool KernelHasHugePages() { return access("/sys/kernel/mm/transparent_hugepage", F_OK) == 0; }

class HugePages : public ::testing::Test {
protected:
    void SetUp() override {
        library_ = dlopen(ZTP_HUGE_PAGES, RTLD_NOW | RTLD_LOCAL);
        ASSERT_NE(library_, nullptr) << dlerror();
        mmap_ = reinterpret_cast<MmapFn>(dlsym(library_, "mmap"));
        ASSERT_NE(mmap_, nullptr);
        // Six megabytes and a page of numbered bytes, in a folder of its own.
        folder_ = ::testing::TempDir() + "huge_pages_XXXXXX";
        ASSERT_NE(mkdtemp(folder_.data()), nullptr);
        path_ = folder_ + "/pages.bin";
        bytes_.resize(3 * kHuge + 4096);
        for (size_t i = 0; i < bytes_.size(); ++i) bytes_[i] = static_cast<char>(i * 7 + i / 4096);
        std::ofstream(path_, std::ios::binary).write(bytes_.data(), static_cast<std::streamsize>(bytes_.size()));
        fd_ = open(path_.c_str(), O_RDWR);
        ASSERT_GE(fd_, 0);
    }
    void TearDown() override {
        if (fd_ >= 0) close(fd_);
        std::remove(path_.c_str());
        rmdir(folder_.c_str());
        if (library_) {
            dlclose(library_);
        }
    }
    // A free address 2 MB aligned with `length` bytes of room after it.
    static char* FreeAddress(size_t length) {
        void* room = ::mmap(nullptr, length + kHuge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (room == MAP_FAILED) return nullptr;
        munmap(room, length + kHuge);
        return reinterpret_cast<char*>((reinterpret_cast<uintptr_t>(room) + kHuge - 1) & ~(kHuge - 1));
    }
    void* library_ = nullptr;
    MmapFn mmap_ = nullptr;
    std::string folder_;
    std::string path_;
    std::string bytes_;
    int fd_ = -1;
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
        if (KernelHasHugePages()) {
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

TEST_F(HugePages, APrivateWritableFileMappingAtAnAddressIsACopyInAdvisedMemory) {
    const size_t length = 3 * kHuge;
    char* at = FreeAddress(length);
    ASSERT_NE(at, nullptr);
    auto* bytes = static_cast<char*>(mmap_(at, length, PROT_READ | PROT_WRITE, MAP_PRIVATE, fd_, 4096));
    ASSERT_EQ(bytes, at);
    EXPECT_EQ(std::memcmp(bytes, bytes_.data() + 4096, length), 0);
    const Vma vma = FindVma(bytes);
    EXPECT_EQ(vma.file, "");
    if (KernelHasHugePages()) {
        EXPECT_NE(vma.flags.find(" hg "), std::string::npos) << vma.flags;
    }
    // Writes stay in the process, as with the file mapped privately.
    std::memset(bytes, 0, length);
    char first = 0;
    ASSERT_EQ(pread(fd_, &first, 1, 4096), 1);
    EXPECT_EQ(first, bytes_[4096]);
    EXPECT_EQ(munmap(bytes, length), 0);
}

TEST_F(HugePages, OtherFileMappingsAreMadeAsAsked) {
    const int rw = PROT_READ | PROT_WRITE;
    struct Case {
        const char* name;
        bool at;
        size_t length;
        int prot;
        int flags;
        off_t offset;
    };
    const Case cases[] = {
        {"anywhere", false, 2 * kHuge, rw, MAP_PRIVATE, 0},
        {"read-only", true, 2 * kHuge, PROT_READ, MAP_PRIVATE, 0},
        {"shared", true, 2 * kHuge, rw, MAP_SHARED, 0},
        {"small", true, kHuge - 4096, rw, MAP_PRIVATE, 0},
        {"past the end of the file", true, 3 * kHuge, rw, MAP_PRIVATE, 8192},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        char* at = c.at ? FreeAddress(c.length) : nullptr;
        auto* bytes = static_cast<char*>(mmap_(at, c.length, c.prot, c.flags, fd_, c.offset));
        ASSERT_NE(bytes, MAP_FAILED);
        EXPECT_EQ(FindVma(bytes).file, path_);
        EXPECT_EQ(std::memcmp(bytes, bytes_.data() + c.offset, kHuge - 4096), 0);
        EXPECT_EQ(munmap(bytes, c.length), 0);
    }
    // An address that is taken: the mapping is made elsewhere, as the
    // kernel does.
    char* taken = static_cast<char*>(::mmap(nullptr, kHuge, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    ASSERT_NE(taken, MAP_FAILED);
    auto* bytes = static_cast<char*>(mmap_(taken, 2 * kHuge, rw, MAP_PRIVATE, fd_, 0));
    ASSERT_NE(bytes, MAP_FAILED);
    EXPECT_NE(bytes, taken);
    EXPECT_EQ(FindVma(bytes).file, path_);
    EXPECT_EQ(munmap(bytes, 2 * kHuge), 0);
    EXPECT_EQ(munmap(taken, kHuge), 0);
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
