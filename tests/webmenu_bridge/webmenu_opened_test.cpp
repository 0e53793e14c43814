/*
 * Checks how level files handed to the game are queued and how the page hears of them.
 * WebMenuOpened reads a file into gOpenedLevels whether or not a bridge exists, and NudgeOpened
 * later sends the page a bare event through the bridge. The tests read the queue directly and read
 * the events back from the fake host's recorded calls. The queue and the bridge pointer are
 * globals, so the fixture resets both around each test.
 */
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/support/app_sandbox.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/scoped_env.h"

namespace {

using menu_bridge_fakes::Installed;

class MenuOpenedFiles : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        // WebMenuOpened refuses files while this variable is set, so a leftover value would fail
        // these tests.
        mEnv.Set("ZTP_HIDDEN", nullptr);
        fakes = std::make_unique<Installed>();
        gOpenedLevels.clear();
    }
    void TearDown() override {
        // The global pointer goes first so that it never points at a destroyed bridge, and the
        // fakes go after the bridge.
        gWebMenuBridge = nullptr;
        bridge.reset();
        gOpenedLevels.clear();
        fakes.reset();
        AppSandbox::TearDown();
    }
    std::string File(const std::string& name, const std::string& bytes) {
        const std::string path = mRoot + "/" + name;
        // The temporary stream closes at the end of this statement, so the bytes are on disk
        // before the path is returned.
        std::ofstream(path, std::ios::binary) << bytes;
        return path;
    }
    std::unique_ptr<Installed> fakes;
    std::unique_ptr<WebMenuBridge> bridge;
};

TEST_F(MenuOpenedFiles, QueueAndNudge) {
    // Without a bridge the file waits silently.
    ASSERT_TRUE(WebMenuOpened(File("My Level.v2.quorlet", "QVXL1234")));
    ASSERT_EQ(gOpenedLevels.size(), 1u);
    EXPECT_EQ(gOpenedLevels[0].fileName, "My Level.v2.quorlet");
    // Only the last extension is cut, so the inner ".v2" stays in the name.
    EXPECT_EQ(gOpenedLevels[0].name, "My Level.v2");
    EXPECT_EQ(gOpenedLevels[0].bytes, "QVXL1234");
    EXPECT_TRUE(fakes->host.Args("qvxEvent").empty());

    bridge = std::make_unique<WebMenuBridge>();
    gWebMenuBridge = bridge.get();
    // Waits while a level plays or the editor holds a level.
    gWebMenuState = kWebMenuPlaying;
    NudgeOpened();
    gWebMenuState = kWebMenuShown;
    gEditorLevel = "Mine";
    NudgeOpened();
    EXPECT_FALSE(OpenedCanBeAsked());
    EXPECT_TRUE(fakes->host.Args("qvxEvent").empty());
    gEditorLevel.clear();
    NudgeOpened();
    EXPECT_EQ(fakes->host.Args("qvxEvent"), std::vector<std::string>{"{ev:'opened'}"});
    EXPECT_FALSE(fakes->host.calls.back().show);
    // Leaving a level nudges too.
    gWebMenuState = kWebMenuPaused;
    bridge->Handle(R"({"cmd":"quit"})");
    EXPECT_EQ(fakes->host.Args("qvxEvent").size(), 2u);
}

TEST_F(MenuOpenedFiles, EmptyMissingAndHugeFilesCarryNoBytes) {
    const std::string huge = File("huge.nubbo", "");
    // One byte over the limit of 16 * 1024 * 1024 = 16777216, which is itself still accepted.
    std::filesystem::resize_file(huge, 16777217);
    const std::string exact = File("exact.nubbo", "");
    std::filesystem::resize_file(exact, 16777216);
    ASSERT_TRUE(WebMenuOpened(huge));
    ASSERT_TRUE(WebMenuOpened(File("empty.nubbo", "")));
    ASSERT_TRUE(WebMenuOpened(mRoot + "/missing.nubbo"));
    ASSERT_TRUE(WebMenuOpened(exact));
    ASSERT_EQ(gOpenedLevels.size(), 4u);
    // Entries 0 to 2 are the huge, empty and missing files, in the order of the calls above.
    for (int i = 0; i < 3; ++i) EXPECT_TRUE(gOpenedLevels[static_cast<size_t>(i)].bytes.empty()) << i;
    EXPECT_EQ(gOpenedLevels[3].bytes.size(), 16777216u);
    EXPECT_EQ(gOpenedLevels[2].name, "missing");
    // Only the file that isn't there is marked so, not the empty or huge one.
    for (int i = 0; i < 4; ++i) EXPECT_EQ(gOpenedLevels[static_cast<size_t>(i)].missing, i == 2) << i;
    mEnv.Set("ZTP_HIDDEN", "1");
    EXPECT_FALSE(WebMenuOpened(File("x.nubbo", "x")));
    EXPECT_EQ(gOpenedLevels.size(), 4u);
}

TEST_F(MenuOpenedFiles, TellAndLevelChangesNeedTheBridge) {
    WebMenuTell("NO \"LUCK\"\n");
    WebMenuSendLevelsChanged();
    EXPECT_TRUE(fakes->host.calls.empty());
    bridge = std::make_unique<WebMenuBridge>();
    gWebMenuBridge = bridge.get();
    WebMenuTell("NO \"LUCK\"\n");
    WebMenuSendLevelsChanged();
    // Two events, not four: what was sent before the bridge existed is dropped rather than queued.
    // The quotes and the newline arrive escaped, which keeps the text one valid string literal.
    EXPECT_EQ(fakes->host.Args("qvxEvent"),
              (std::vector<std::string>{"{ev:'tell',text:\"NO \\\"LUCK\\\"\\u000a\"}", "{ev:'levels'}"}));
}

}  // namespace
