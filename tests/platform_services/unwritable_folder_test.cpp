// A per-user folder that can't be written is told once; the writes that fail
// in it then print nothing, and fail as before.

#include <sys/resource.h>

#include <unistd.h>

#include <csignal>
#include <cstdio>
#include <string>

#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

class UnwritableFolder : public PlatformTest {};

TEST_F(UnwritableFolder, AWritableFolderIsMadeAndLeftEmpty) {
    EXPECT_TRUE(OS_Core::CheckWritableFolder(Sandbox()));
    EXPECT_TRUE(fs::is_directory(Sandbox()));
    EXPECT_TRUE(fs::is_empty(Sandbox()));
    EXPECT_EQ(OS_Core::UnwritableFolder(), "");
}

// A file where the folder goes (or where a folder above it goes) stops
// every write there, for root too.
TEST_F(UnwritableFolder, OneLineThenQuietFailedWrites) {
    const struct {
        const char* inTheWay;
        const char* why;
    } cases[] = {
        {"data/TestApp/_sandbox", "Not a directory"},
        {"data/TestApp", "Not a directory"},
    };
    for (const auto& c : cases) {
        OS_Core::ResetFolderCache();
        fs::remove_all(root / "data");
        WriteReal(root / c.inTheWay, "kept");
        testing::internal::CaptureStderr();
        StdoutCapture out;
        EXPECT_FALSE(OS_Core::CheckWritableFolder(Sandbox())) << c.inTheWay;
        EXPECT_FALSE(OS_Core::WriteFile("sandbox://settings.txt", "x", 1)) << c.inTheWay;
        EXPECT_FALSE(OS_Core::WriteFile("sandbox://EXTRALEVELS64/a.quorlet", "x", 1)) << c.inTheWay;
        OS_Core::MakeDirectory("sandbox://recordings/");
        // A failed write elsewhere is still told.
        WriteReal(root / "cache/blocked", "");
        EXPECT_FALSE(OS_Core::WriteFile((root / "cache/blocked/x.txt").c_str(), "x", 1));
        const std::string printed = out.Stop();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_EQ(err,
                  "Progress can't be saved: the per-user folder " + Sandbox() + " can't be written (" + c.why + ")\n")
            << c.inTheWay;
        EXPECT_EQ(printed.find(Sandbox().substr(0, Sandbox().size() - 1)), std::string::npos) << printed;
        EXPECT_NE(printed.find("cache/blocked/x.txt"), std::string::npos) << printed;
        EXPECT_EQ(OS_Core::UnwritableFolder(), Sandbox());
        EXPECT_EQ(ReadReal(root / c.inTheWay), "kept");
    }
    // Once the folder can be written again, nothing is kept quiet.
    fs::remove_all(root / "data");
    EXPECT_TRUE(OS_Core::CheckWritableFolder(Sandbox()));
    EXPECT_EQ(OS_Core::UnwritableFolder(), "");
}

// A file system that still makes files but takes no bytes (a full one; here
// the process's limit on the size of a file) can't be written either.
TEST_F(UnwritableFolder, AFolderThatTakesNoBytesIsUnwritable) {
    fs::create_directories(Sandbox());
    struct rlimit before = {};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &before), 0);
    void (*handler)(int) = signal(SIGXFSZ, SIG_IGN);
    const struct rlimit none = {0, before.rlim_max};
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &none), 0);
    // Standard error into a pipe, which the limit does not touch.
    int pipeEnds[2] = {-1, -1};
    ASSERT_EQ(pipe(pipeEnds), 0);
    std::fflush(stderr);
    const int savedErr = dup(2);
    dup2(pipeEnds[1], 2);
    const bool writable = OS_Core::CheckWritableFolder(Sandbox());
    std::fflush(stderr);
    dup2(savedErr, 2);
    close(savedErr);
    close(pipeEnds[1]);
    setrlimit(RLIMIT_FSIZE, &before);
    signal(SIGXFSZ, handler);
    std::string err;
    char chunk[512];
    for (ssize_t n; (n = read(pipeEnds[0], chunk, sizeof chunk)) > 0;) err.append(chunk, static_cast<size_t>(n));
    close(pipeEnds[0]);
    EXPECT_FALSE(writable);
    EXPECT_EQ(err,
              "Progress can't be saved: the per-user folder " + Sandbox() + " can't be written (File too large)\n");
    EXPECT_EQ(OS_Core::UnwritableFolder(), Sandbox());
    EXPECT_TRUE(fs::is_empty(Sandbox()));
}

}  // namespace
