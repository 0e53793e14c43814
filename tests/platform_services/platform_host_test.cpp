// The foundation's host seam served by the platform.

#include <chrono>
#include <future>

#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/platform/network_core.h"
#include "engine/platform/platform_host.h"
#include "tests/support/loopback_server.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

// Installs the platform as the foundation's host and checks that the foundation's paths, buffers,
// file functions, threads and downloads then work through it. The cases call the foundation's
// functions with virtual paths and compare the results with real files under the test's root
// folder. The host is installed after the base fixture is set up and removed before that is torn
// down.
class PlatformHostSeam : public PlatformTest {
protected:
    void SetUp() override {
        PlatformTest::SetUp();
        InstallPlatformHost();
    }
    void TearDown() override {
        SetHost(nullptr);
        PlatformTest::TearDown();
    }
};

}  // namespace

TEST_F(PlatformHostSeam, InstallMakesThePlatformTheHost) {
    EXPECT_EQ(&Host(), &GetPlatformHost());
    EXPECT_EQ(Host().FixPath("sandbox://a\\b"), Sandbox() + "a/b");
    EXPECT_STREQ(GetTruePath("data://x.txt").c(), (root / "bundle/data/x.txt").c_str());
    uint32_t before = OS_Core::Tick();
    uint32_t tick = static_cast<uint32_t>(Host().Tick());
    // Unsigned subtraction stays right when the counter wraps: from 0xFFFFFFF0 to 0x10 is 32.
    EXPECT_LE(tick - before, 1000u);
    EXPECT_EQ(Host().Execute("not a url"), 1);
}

TEST_F(PlatformHostSeam, BuffersAndFileFunctionsUseVirtualPaths) {
    IOBuffer out;
    out.WriteLine("Audio.MusicVolume=0.5");
    // The backslash becomes a folder separator, and the case does not create the settings folder
    // itself.
    out.CommitFile("sandbox://settings\\settings.txt");
    EXPECT_EQ(ReadReal(Sandbox() + "settings/settings.txt"), "Audio.MusicVolume=0.5\r\n");

    IOBuffer in;
    in.SetFileSource("sandbox://settings/settings.txt");
    EXPECT_FALSE(in.mError);
    EXPECT_EQ(std::string(in.mData, in.mSize), "Audio.MusicVolume=0.5\r\n");
    in.SetFileSource("sandbox://settings/settings.txt", 5);
    EXPECT_EQ(std::string(in.mData, 5), "Audio");

    EXPECT_TRUE(DoesFileExist(String("sandbox://settings/settings.txt")));
    EXPECT_TRUE(IsDirectory(String("sandbox://settings")));
    // The last component is taken as a file name, so only "logs" is created.
    EXPECT_EQ(MakeDirectory(String("sandbox://logs/game.log")), 1);
    EXPECT_TRUE(fs::is_directory(Sandbox() + "logs"));
    // A plain file stands where a folder is needed, so MakeDirectory has to fail with 0.
    WriteReal(root / "home/blocker", "b");
    StdoutCapture quiet;
    EXPECT_EQ(MakeDirectory(String("home://blocker/x/y.txt")), 0);
    quiet.Stop();

    Array<String> listing;
    EnumDirectoryFilesAndFolders(String("sandbox://"), listing);
    std::vector<std::string> names;
    for (int i = 0; i < listing.mSize; ++i) names.emplace_back(listing[i].c());
    // Sorted so that the check does not depend on the listing's order. Folders end in a slash, and
    // settings.txt is absent because subfolders are not entered.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"logs/", "settings/"}));

    EXPECT_TRUE(RenameFile(String("sandbox://settings/settings.txt"), String("sandbox://settings/old.txt")));
    EXPECT_TRUE(DoesFileExist(String("sandbox://settings/old.txt")));
    RemoveFile(String("sandbox://settings/old.txt"));
    EXPECT_FALSE(DoesFileExist(String("sandbox://settings/old.txt")));
}

TEST_F(PlatformHostSeam, TreeDeletesStayInsideAndRefuseHome) {
    WriteReal(root / "outside/keep.txt", "k");
    WriteReal(Sandbox() + "tree/a.txt", "a");
    // The delete has to remove the link itself and leave the folder it points to alone.
    fs::create_directory_symlink(root / "outside", Sandbox() + "tree/link");
    EXPECT_EQ(DeleteDirectory(String("sandbox://tree")), 0);
    EXPECT_FALSE(fs::exists(Sandbox() + "tree"));
    EXPECT_EQ(ReadReal(root / "outside/keep.txt"), "k");
    // The home folder itself is refused with -1, whereas a completed delete returns 0.
    EXPECT_EQ(DeleteDirectory(String("home://")), -1);
    EXPECT_TRUE(fs::is_directory(root / "home"));
}

TEST_F(PlatformHostSeam, ThreadsAndDownloadsGoThroughThePlatform) {
    std::promise<void> ran;
    Host().StartThread([&ran] { ran.set_value(); });
    EXPECT_EQ(ran.get_future().wait_for(std::chrono::seconds(10)), std::future_status::ready);

    // This fixture does not start the network, and a download before start-up transfers nothing.
    Network_Core::Startup();
    LoopbackServer server([](const HttpRequest&) {
        HttpReply reply;
        reply.body = "level data";
        return reply;
    });
    IOBuffer buffer;
    buffer.Download(String(server.Url("/level").c_str()), nullptr);
    EXPECT_EQ(std::string(buffer.mData, buffer.mSize), "level data");
}
