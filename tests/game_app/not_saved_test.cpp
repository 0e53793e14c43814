// Files of the player's that could not be written are told to the player:
// once while their writes keep failing, again after one succeeded; the log
// says each with its path, but in a folder start-up told unwritable.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/app/kesp_settings.h"
#include "engine/app/kesp_social.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/my_app.h"
#include "game/app/not_saved.h"
#include "game/ui/gc_popup.h"
#include "tests/support/scoped_env.h"

namespace fs = std::filesystem;

namespace {

std::vector<std::string> gToldLines;
void KeepToldLine(const char* text) {
    if (text && std::string(text).rfind("!Saving: ", 0) == 0) gToldLines.push_back(text);
}

class NotSaved : public ::testing::Test {
protected:
    void SetUp() override {
        char folder[] = "/tmp/ztp-not-saved-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        root = folder;
        for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_TRUE(fs::create_directory(root + sub));
        env.Set("HOME", root.c_str());
        env.Set("XDG_DATA_HOME", (root + "/data").c_str());
        env.Set("XDG_CONFIG_HOME", (root + "/config").c_str());
        env.Set("XDG_CACHE_HOME", (root + "/cache").c_str());
        env.Set("TMPDIR", (root + "/tmp").c_str());
        for (const char* quiet : {"QVX_PREVIEW_LEVEL", "QVX_PREVIEW_TICK", "ZTP_GLITCHTEST", "QVX_TOUCHTEST"})
            env.Set(quiet, nullptr);
        OS_Core::SetAppName(gApp.mAppName.c());
        OS_Core::ResetFolderCache();
        fs::create_directories(Host().FixPath("sandbox://"));
        ResetNotSaved();
        Banners();
        gToldLines.clear();
        gConsoleSink = KeepToldLine;
        gSettingsWritten = SettingsWrittenTeller;
    }
    void TearDown() override {
        gSettingsWritten = nullptr;
        gConsoleSink = nullptr;
        Banners();
        ResetNotSaved();
        OS_Core::ResetFolderCache();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    // The banners made since the last look, as "TITLE: TEXT"; they go.
    static std::vector<std::string> Banners() {
        std::vector<std::string> texts;
        for (int i = 0; gApp.mChildren && i < gApp.mChildren->mCount; ++i)
            if (auto* banner = dynamic_cast<GCPopup*>(gApp.mChildren->At(i)); banner && !banner->IsKilled()) {
                texts.push_back(std::string(banner->mTitle.c()) + ": " + banner->mText.c());
                banner->Kill();
            }
        return texts;
    }

    std::string root;
    ScopedEnv env;
};

using Texts = std::vector<std::string>;

TEST_F(NotSaved, AFailingFileIsToldOnceUntilAWriteOfItSucceeds) {
    const std::string real = Host().FixPath("sandbox://settings.txt");
    Settings settings;
    settings.mFileName = "sandbox://settings.txt";
    settings.SetInt("a", 1);
    fs::create_directories(real + "/in the way");
    EXPECT_FALSE(settings.Save(""));
    EXPECT_EQ(Banners(), Texts{"NOT SAVED: YOUR SETTINGS COULDN'T BE SAVED: A FOLDER STANDS IN ITS PLACE."});
    settings.SetInt("a", 2);
    EXPECT_FALSE(settings.Save(""));
    EXPECT_EQ(Banners(), Texts{});
    // Each failure is in the log with its path.
    const std::string line = "!Saving: Your settings couldn't be saved to " + real + ": a folder stands in its place";
    EXPECT_EQ(gToldLines, (Texts{line, line}));
    fs::remove_all(real);
    EXPECT_TRUE(settings.Save(""));
    fs::remove(real);
    fs::create_directories(real + "/in the way");
    settings.SetInt("a", 3);
    EXPECT_FALSE(settings.Save(""));
    EXPECT_EQ(Banners(), Texts{"NOT SAVED: YOUR SETTINGS COULDN'T BE SAVED: A FOLDER STANDS IN ITS PLACE."});
    // Other files are told of their own.
    Settings scores;
    const std::string list = Host().FixPath("sandbox://HS64_3.HS");
    fs::create_directories(list + "/in the way");
    scores.SetInt("b", 1);
    EXPECT_FALSE(scores.Save("sandbox://HS64_3.HS"));
    EXPECT_EQ(Banners(), Texts{"NOT SAVED: YOUR BEST TIMES COULDN'T BE SAVED: A FOLDER STANDS IN ITS PLACE."});
}

// A folder that start-up found unwritable was told then, in one line and
// under the title; its failed writes say nothing more.
TEST_F(NotSaved, AFolderToldUnwritableAtStartIsNotToldAgain) {
    const std::string sandbox = Host().FixPath("sandbox://");
    fs::remove_all(sandbox);
    { std::ofstream(sandbox.substr(0, sandbox.size() - 1)) << "in the way"; }
    ::testing::internal::CaptureStderr();
    EXPECT_FALSE(OS_Core::CheckWritableFolder(sandbox));
    ::testing::internal::GetCapturedStderr();
    Settings settings;
    settings.SetInt("a", 1);
    EXPECT_FALSE(settings.Save("sandbox://settings.txt"));
    EXPECT_EQ(Banners(), Texts{});
    EXPECT_EQ(gToldLines, Texts{});
}

// An achievement earned while its file can't be written shows, and says
// that it is not kept.
TEST_F(NotSaved, AnAchievementThatCannotBeKeptIsTold) {
    gSocial.mAchievements.Clear();
    fs::create_directories(Host().FixPath("social://_achievements.dat") + "/in the way");
    gApp.GetAchievement(String("Killbot"));
    EXPECT_EQ(Banners(), (Texts{"ACHIEVEMENT: EVERY ENEMY BEATEN IN A LEVEL",
                                "NOT SAVED: YOUR ACHIEVEMENTS COULDN'T BE SAVED: A FOLDER STANDS IN ITS PLACE."}));
    gSocial.mAchievements.Clear();
}

}  // namespace
