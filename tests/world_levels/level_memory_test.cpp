// A level whose grid is within the format's limits but too big for the
// memory left is refused with its line; the process goes on.

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <memory>
#include <string>

#include "game/levels/level_file.h"
#include "tests/world_levels/levels_test_support.h"

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define ZTP_LEVEL_MEMORY_ASAN 1
#endif
#endif
#if defined(__SANITIZE_ADDRESS__)
#define ZTP_LEVEL_MEMORY_ASAN 1
#endif

namespace {

// 21 bytes: a plain level file of physics 2 whose grid is 8192 x 8192 cells,
// the most the format allows.
std::string HugeLevel() {
    const char message[] = {
        0x08, 0x01, 0x10, 0x02, 0x32, 0x06, 0x08, static_cast<char>(0x80), 0x40, 0x10, static_cast<char>(0x80),
        0x40, 0x3a, 0x00};
    std::string bytes("QVXL\0\x0a", 6);
    bytes.push_back(static_cast<char>(sizeof message));
    bytes.append(message, sizeof message);
    LevelFileParts parts;
    EXPECT_TRUE(ReadLevelFile(bytes, parts));
    return bytes;
}

// The process's mapped size in bytes (0 when unknown).
size_t MappedBytes() {
    std::ifstream statm("/proc/self/statm");
    size_t pages = 0;
    statm >> pages;
    return pages * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

// Runs body in a child whose address space ends 128 MiB beyond what is mapped
// now, far below the grid's 400 MB; the child's exit code is body's result.
template <class Body>
int InSmallMemory(Body body) {
    fflush(nullptr);
    pid_t child = fork();
    if (child == 0) {
        size_t limit = MappedBytes() + (size_t{128} << 20);
        rlimit r{limit, limit};
        if (setrlimit(RLIMIT_AS, &r) != 0) _exit(99);
        _exit(body());
    }
    int status = 0;
    waitpid(child, &status, 0);
    if (WIFEXITED(status)) return WEXITSTATUS(status);
    return 100 + (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
}

TEST(LevelMemory, AGridTheMemoryCantHoldRefusesTheLevel) {
#ifdef ZTP_LEVEL_MEMORY_ASAN
    GTEST_SKIP() << "the address sanitizer maps more than any small limit";
#endif
    const std::string path = levels_test::TempFile("huge.quorlet", HugeLevel());
    int result = InSmallMemory([&path]() {
        levels_test::LevelServices fake;
        ScopedGameServices scoped(&fake);
        auto world = levels_test::NewWorld(2);
        world->LoadLevel(String(path.c_str()), false);
        if (!world->levelRefused) return 1;
        if (std::string(world->messageText.c()) != kLevelTooBig) return 2;
        if (world->gridWidth != 1 || world->gridHeight != 1 || !world->robot) return 4;
        // The same World message through the reader alone.
        LevelFileParts parts;
        if (!LoadLevelFile(String(path.c_str()), parts)) return 5;
        World other;
        std::string reason;
        if (other.ReadWorld(parts.world, &reason) || reason != kLevelTooBig) return 6;
        if (other.cells || other.gridWidth != 0) return 7;
        return 0;
    });
    EXPECT_EQ(result, 0);
}

}  // namespace
