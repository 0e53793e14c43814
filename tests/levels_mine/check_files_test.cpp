// The pages' self-test's stock of its folder and its tidy through the real
// bridge, in a fresh per-user folder.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

#include "tests/support/folder_contents.h"
#include "tests/support/mine_sandbox.h"
#include "tests/support/scoped_env.h"

namespace {

using mine_sandbox::MineSandbox;

class CheckFiles : public MineSandbox {
protected:
    void SetUp() override {
        MineSandbox::SetUp();
        env.Set("QVX_WEBMENU_CHECK", "all");
        env.Set("QVX_WEBMENU_TOUR", nullptr);
    }
    std::string Cmd(int id, const std::string& cmd, const std::string& args) {
        return Ask("{\"cmd\":\"" + cmd + "\",\"id\":" + std::to_string(id) + ",\"args\":" + args + "}");
    }
    // The sandbox folder's path without its closing '/'.
    static std::string Root() {
        std::string root = Real("sandbox://");
        while (!root.empty() && root.back() == '/') root.pop_back();
        return root;
    }
    static std::map<std::string, std::string> Sandbox() { return folder_contents::Listing(Root()); }
    ScopedEnv env;
};

// What came since the stock goes, files and folders, deepest first; what
// was there stays (also when a play wrote over it: the tidy only removes),
// and so do the files of the levels kept for the next start. A link is
// removed as itself, never followed.
TEST_F(CheckFiles, TheTidyRemovesWhatCameSinceTheStockButTheKeptLevels) {
    Write("sandbox://RESUME_NOVICELEVEL.sav", "there before");
    Write("sandbox://notes/old.txt", "there before");
    std::filesystem::create_directories(Real("sandbox://empty/inner"));
    const std::map<std::string, std::string> before = Sandbox();
    EXPECT_EQ(Cmd(1, "check.stock", "{}"), "{id:1,result:" + std::to_string(before.size()) + "}");

    Write("sandbox://RESUME_NOVICELEVEL.sav", "written over");
    Write("sandbox://PZRESUME-7.sav", "a play's save");
    Write("sandbox://downloaded.quorlet", "a download");
    Write("sandbox://notes/new.txt", "new");
    Write("sandbox://made/deeper/file", "new");
    std::filesystem::create_directories(Real("sandbox://made/empty"));
    const std::string outside = mRoot + "/outside";
    std::filesystem::create_directories(outside);
    Write((outside + "/theirs").c_str(), "not the self-test's");
    std::filesystem::create_directory_symlink(outside, Real("sandbox://link"));
    ASSERT_EQ(Cmd(2, "mine.create", R"({"name":"Kept"})").find("error"), std::string::npos);
    ASSERT_EQ(Cmd(3, "mine.keepHistory", R"({"name":"Kept","file":"c3RlcHM="})"), "{id:3,result:true}");
    ASSERT_EQ(Cmd(4, "mine.create", R"({"name":"Gone"})").find("error"), std::string::npos);

    // Six files (Gone's level and the link among them) and the three folders
    // under made/ go; names that are no level's keep nothing.
    EXPECT_EQ(Cmd(5, "check.tidy", R"({"keep":["Kept","../notes/new.txt",7]})"), "{id:5,result:9}");
    std::map<std::string, std::string> after = Sandbox();
    for (const char* kept : {"EXTRALEVELS64/", "EXTRALEVELS64/Kept.quorlet", "PUBLISHING64/", "PUBLISHING64/Kept.undo"})
        EXPECT_EQ(after.erase(kept), 1u) << kept;
    // Written over since the stock: the save, and the settings with the
    // levels' order.
    std::map<std::string, std::string> unchanged = before;
    for (const char* changed : {"RESUME_NOVICELEVEL.sav", "settings.txt"}) {
        EXPECT_EQ(after.erase(changed), 1u) << changed;
        unchanged.erase(changed);
    }
    EXPECT_EQ(after, unchanged);
    EXPECT_EQ(Read("sandbox://RESUME_NOVICELEVEL.sav"), "written over");
    EXPECT_EQ(game_child::ReadFile(outside + "/theirs"), "not the self-test's");
    // Once tidy, a second tidy finds nothing to remove.
    EXPECT_EQ(Cmd(6, "check.tidy", R"({"keep":["Kept"]})"), "{id:6,result:0}");
}

// Outside a self-test neither command touches anything, and a tidy without
// a stock refuses (it would take every file for new).
TEST_F(CheckFiles, NoTidyOutsideASelfTestNorWithoutAStock) {
    Write("sandbox://PZRESUME-7.sav", "a save");
    EXPECT_EQ(Cmd(1, "check.tidy", "{}"), "{id:1,result:null,error:\"no stock was taken\"}");
    env.Set("QVX_WEBMENU_CHECK", nullptr);
    EXPECT_EQ(Cmd(2, "check.stock", "{}"), "{id:2,result:null,error:\"only while a self-test runs\"}");
    EXPECT_EQ(Cmd(3, "check.tidy", "{}"), "{id:3,result:null,error:\"only while a self-test runs\"}");
    env.Set("QVX_WEBMENU_TOUR", "1");
    EXPECT_EQ(Cmd(4, "check.stock", "{}").find("error"), std::string::npos);
    Write("sandbox://PZRESUME-8.sav", "the tour's");
    EXPECT_EQ(Cmd(5, "check.tidy", "{}"), "{id:5,result:1}");
    EXPECT_EQ(Read("sandbox://PZRESUME-7.sav"), "a save");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://PZRESUME-8.sav")));
}

// A file where the folder goes: nothing can have come, nothing goes.
TEST_F(CheckFiles, AFolderThatIsAFileHasNothingToTidy) {
    const std::string root = Root();
    std::filesystem::remove_all(root);
    std::ofstream(root) << "in the way";
    EXPECT_EQ(Cmd(1, "check.stock", "{}"), "{id:1,result:0}");
    EXPECT_EQ(Cmd(2, "check.tidy", "{}"), "{id:2,result:0}");
    EXPECT_EQ(game_child::ReadFile(root), "in the way");
}

}  // namespace
