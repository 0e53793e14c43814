// Resume saves name their level's content by SHA-256, and every community
// level keeps its own file (by id and content) and its own save: playing
// one level never drops another's save, and a save is dropped only when its
// own level's content changed.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <protozero/pbf_reader.hpp>

#include "engine/foundation/host.h"
#include "game/levels/community_levels.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/world_format.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace {

class SavesHost : public HostServices {
public:
    SavesHost() {
        mRoot = ProcessTempFolder() + "/community_saves";
        std::filesystem::remove_all(mRoot);
        std::filesystem::create_directories(mRoot + "/sandbox");
    }
    // A sync client that puts bytes at the real path once, as soon as the
    // game has read the file there and looks at that path again.
    void RaceAfterRead(const std::string& real, const std::string& bytes) {
        mRacePath = real;
        mRaceBytes = bytes;
        mRead = false;
    }
    char* ReadFile(const char* path, int* count) override {
        char* bytes = HostServices::ReadFile(path, count);
        if (!mRacePath.empty() && HostServices::FixPath(path) == mRacePath) mRead = true;
        return bytes;
    }
    std::string FixPath(const char* path) override {
        std::string real = HostServices::FixPath(path);
        if (mRead && real == mRacePath) {
            std::ofstream(real, std::ios::binary | std::ios::trunc) << mRaceBytes;
            mRacePath.clear();
            mRead = false;
        }
        return real;
    }

private:
    std::string mRacePath, mRaceBytes;
    bool mRead = false;
};

// The menus run: a level file says which layout it is in, wherever it lies.
class MenuServices : public test_world::RecordingServices {
public:
    bool WebMenuOn() override { return true; }
};

// A run-state message as an older game wrote it: without its SHA-256
// (field 23), every other field as its bytes were.
std::string OlderSession(const std::string& session) {
    std::string out;
    protozero::pbf_reader r(session);
    size_t at = 0;
    while (r.next()) {
        const uint32_t tag = r.tag();
        r.skip();
        const size_t end = session.size() - r.length();
        if (tag != 23) out.append(session, at, end - at);
        at = end;
    }
    return out;
}

std::string FileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class CommunitySaves : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::filesystem::exists(ZTP_BUILT_LEVELS "/DISARMED.nubbo")) GTEST_SKIP() << "no built-in levels";
        gTempSaveName = String("");
    }
    void TearDown() override { gTempSaveName = String(""); }
    std::string Real(const std::string& path) { return host.FixPath(path.c_str()); }
    // A built-in level in the current format, named and tagged so.
    static std::string Level(const char* builtin, const std::string& name, std::vector<std::string> tags = {}) {
        std::string error;
        LevelFileParts parts;
        EXPECT_TRUE(
            UpgradeNubboWorld(String((std::string(ZTP_BUILT_LEVELS "/") + builtin).c_str()), parts.world, &error))
            << error;
        parts.name = name;
        parts.tags = std::move(tags);
        return WriteLevelFile(parts);
    }
    // Plays the level at path a little and leaves it, saved as save (in the
    // layout of physics).
    void PlayAndLeave(const std::string& path, const std::string& save, int physics = 2) {
        Game* game = new Game();
        game->mSaveName = String(save.c_str());
        game->StartLevel(String(path.c_str()));
        ASSERT_NE(gWorld, nullptr);
        ASSERT_FALSE(gWorld->levelRefused);
        gWorld->physics = physics;
        game->Save();
        delete game;
        ASSERT_TRUE(std::filesystem::exists(Real("sandbox://" + save)));
    }
    // The id's content kept as the menus keep a download; its path.
    std::string Kept(int id, const std::string& bytes) {
        std::string why;
        const std::string path = KeepCommunityLevel(id, bytes, &why).c();
        EXPECT_FALSE(path.empty()) << why;
        return path;
    }

    SavesHost host;
    ScopedHost scopedHost{&host};
    MenuServices services;
    ScopedGameServices scoped{&services};
};

// Bytes that keep the 30-bit content hash (the name and the tags inside
// the file changed, the world did not) are other content: a save names its
// level by SHA-256 in both layouts and is dropped. A save of an older game
// (no SHA-256 in it) keeps resuming by its 30-bit hash.
TEST_F(CommunitySaves, ASaveNamesItsLevelsContentBySha256) {
    const std::string level = Level("DISARMED.nubbo", "Mine");
    const std::string renamed = Level("DISARMED.nubbo", "Mine", {"kids"});
    ASSERT_EQ(HashLevelBytes(level.data(), level.size()), HashLevelBytes(renamed.data(), renamed.size()));
    ASSERT_NE(LevelSha256(level), LevelSha256(renamed));
    std::filesystem::create_directories(Real("sandbox://EXTRALEVELS64"));
    const std::string path = "sandbox://EXTRALEVELS64/Mine.quorlet";
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        std::ofstream(Real(path), std::ios::binary) << level;
        PlayAndLeave(path, "MLTEST-Mine.sav", physics);
        String named;
        int hash = 0;
        std::string sha;
        ASSERT_TRUE(Game::SavedLevel(String("sandbox://MLTEST-Mine.sav"), &named, &hash, &sha));
        EXPECT_EQ(sha, LevelSha256(level));
        EXPECT_TRUE(Game::ResumeSaveExists(String("sandbox://MLTEST-Mine.sav")));
        std::ofstream(Real(path), std::ios::binary | std::ios::trunc) << renamed;
        EXPECT_FALSE(Game::ResumeSaveExists(String("sandbox://MLTEST-Mine.sav")));
        EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Mine.sav")));
    }
    // An older game's save: the run-state message without its SHA-256.
    std::ofstream(Real(path), std::ios::binary | std::ios::trunc) << level;
    PlayAndLeave(path, "MLTEST-Mine.sav", 2);
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(FileBytes(Real("sandbox://MLTEST-Mine.sav")), parts));
    const std::string older = OlderSession(parts.session);
    ASSERT_LT(older.size(), parts.session.size());
    parts.session = older;
    std::ofstream(Real("sandbox://MLTEST-Mine.sav"), std::ios::binary | std::ios::trunc) << WriteLevelFile(parts);
    String named;
    int hash = 0;
    std::string sha = "x";
    ASSERT_TRUE(Game::SavedLevel(String("sandbox://MLTEST-Mine.sav"), &named, &hash, &sha));
    EXPECT_EQ(sha, "");
    std::ofstream(Real(path), std::ios::binary | std::ios::trunc) << renamed;
    EXPECT_TRUE(Game::ResumeSaveExists(String("sandbox://MLTEST-Mine.sav")));
}

// Seven, then Eight, then Seven again: each level plays from its own file
// and keeps its own save. Seven's save goes only when Seven's own content
// changed on the service, and the player is told.
TEST_F(CommunitySaves, SevenEightSevenKeepTheirSaves) {
    const std::string seven = Level("DISARMED.nubbo", "Seven");
    const std::string eight = Level("GIRDERLAND.nubbo", "Eight");
    PlayAndLeave(Kept(7, seven), "PZRESUME-7.sav");
    PlayAndLeave(Kept(8, eight), "PZRESUME-8.sav");
    std::string told;
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(seven), "Seven", &told), CommunitySave::kResumes);
    EXPECT_EQ(CheckCommunitySave(8, LevelSha256(eight), "Eight", &told), CommunitySave::kResumes);
    EXPECT_EQ(told, "");
    // Played again from its save: Seven's own file.
    Game* game = new Game();
    gTempSaveName = String("PZRESUME-7.sav");
    game->mSaveName = gTempSaveName;
    ASSERT_TRUE(game->Load());
    EXPECT_EQ(std::string(game->mLevelPath.c()), Kept(7, seven));
    delete game;
    // Seven's content changed on the service: its save goes, told; Eight's
    // stays.
    const std::string newSeven = Level("DISARMED.nubbo", "Seven", {"hard"});
    Kept(7, newSeven);
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(newSeven), "Seven", &told), CommunitySave::kDropped);
    EXPECT_EQ(told,
              "Your save of Seven was dropped: the level changed on the level-sharing service since you "
              "played it.");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://PZRESUME-7.sav")));
    EXPECT_EQ(CheckCommunitySave(8, LevelSha256(eight), "Eight", &told), CommunitySave::kResumes);
    EXPECT_EQ(CheckCommunitySave(9, LevelSha256(eight), "Nine", &told), CommunitySave::kNone);
    // The level's earlier content goes, but what is kept.
    DropOtherCommunityContents(7, {LevelSha256(newSeven)});
    EXPECT_EQ(std::string(FindCommunityLevel(7, LevelSha256(seven)).c()), "");
    EXPECT_NE(std::string(FindCommunityLevel(7, LevelSha256(newSeven)).c()), "");
    EXPECT_NE(std::string(FindCommunityLevel(8, LevelSha256(eight)).c()), "");
}

// A save still arriving (0 bytes) is asked about as the title's levels'
// are: Continue says it waits, Start over leaves it. It stays.
TEST_F(CommunitySaves, ASaveStillArrivingIsAskedAbout) {
    const std::string seven = Level("DISARMED.nubbo", "Seven");
    Kept(7, seven);
    std::ofstream(Real("sandbox://PZRESUME-7.sav"), std::ios::binary | std::ios::trunc);
    std::string told;
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(seven), "Seven", &told), CommunitySave::kResumes);
    EXPECT_EQ(told, "");
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://PZRESUME-7.sav")));
}

// Seven's save names content the service replaced, but another machine's
// save of the new content arrives right after the game read the old one:
// that save is looked at as it is then, and resumes; nothing is removed.
TEST_F(CommunitySaves, ASaveThatArrivesAfterTheReadIsNotDropped) {
    const std::string seven = Level("DISARMED.nubbo", "Seven");
    const std::string newSeven = Level("DISARMED.nubbo", "Seven", {"hard"});
    const std::string save = Real("sandbox://PZRESUME-7.sav");
    PlayAndLeave(Kept(7, newSeven), "PZRESUME-7.sav");
    const std::string theirs = FileBytes(save);
    std::filesystem::remove(save);
    PlayAndLeave(Kept(7, seven), "PZRESUME-7.sav");
    const std::string ours = FileBytes(save);
    ASSERT_NE(ours, theirs);
    host.RaceAfterRead(save, theirs);
    std::string told;
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(newSeven), "Seven", &told), CommunitySave::kResumes);
    EXPECT_EQ(told, "");
    EXPECT_EQ(FileBytes(save), theirs);
}

// A save of an older game names the one file all community levels shared:
// it resumes while the content downloaded now has its hash (that file then
// holds it again), and is dropped, told, for other content.
TEST_F(CommunitySaves, AnOlderGamesSaveOfTheSharedFile) {
    const std::string seven = Level("DISARMED.nubbo", "Seven");
    const std::string eight = Level("GIRDERLAND.nubbo", "Eight");
    std::ofstream(Real("sandbox://downloaded.quorlet"), std::ios::binary) << seven;
    PlayAndLeave("sandbox://downloaded.quorlet", "PZRESUME-7.sav");
    // An older game wrote no SHA-256: the save as it would have.
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(FileBytes(Real("sandbox://PZRESUME-7.sav")), parts));
    parts.session = OlderSession(parts.session);
    const std::string save = WriteLevelFile(parts);
    std::ofstream(Real("sandbox://PZRESUME-7.sav"), std::ios::binary | std::ios::trunc) << save;
    // Eight was played since, over the shared file.
    std::ofstream(Real("sandbox://downloaded.quorlet"), std::ios::binary | std::ios::trunc) << eight;
    Kept(7, seven);
    std::string told;
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(seven), "Seven", &told), CommunitySave::kResumes);
    EXPECT_EQ(FileBytes(Real("sandbox://downloaded.quorlet")), seven);
    Kept(7, eight);
    EXPECT_EQ(CheckCommunitySave(7, LevelSha256(eight), "Seven", &told), CommunitySave::kDropped);
    EXPECT_NE(told, "");
}

// A community level in the older format, served as it is, plays: the file
// says which layout it is in.
TEST_F(CommunitySaves, AnOlderFormatCommunityLevelPlays) {
    const std::string novice = FileBytes(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo");
    const std::string path = Kept(12, novice);
    EXPECT_EQ(path.substr(path.size() - 6), ".nubbo");
    EXPECT_TRUE(Game::LoadsAsVersionOne(String(path.c_str())));
    PlayAndLeave(path, "PZRESUME-12.sav", 1);
    std::string told;
    EXPECT_EQ(CheckCommunitySave(12, LevelSha256(novice), "Novice", &told), CommunitySave::kResumes);
}

}  // namespace
