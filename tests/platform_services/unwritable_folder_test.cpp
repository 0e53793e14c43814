// A per-user folder that can't be written is told once; the writes that fail
// in it then print nothing, and fail as before.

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

}  // namespace
