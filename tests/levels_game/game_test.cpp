// Game: starting levels, resume saves in both layouts, resuming exactly.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/world_format.h"
#include "game/replay/rec3_state.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace {

// Files under a temporary root; WriteFile fails while failWrites is set.
class TempHost : public HostServices {
public:
    TempHost() {
        mRoot = ProcessTempFolder() + "/levels_game";
        std::filesystem::create_directories(mRoot + "/sandbox");
    }
    bool WriteFile(const char* path, const char* bytes, int count) override {
        if (failWrites) return false;
        return HostServices::WriteFile(path, bytes, count);
    }
    // A read that fails as the disk's error, or another user's file, does.
    char* ReadFile(const char* path, int* count) override {
        if (readError != 0) {
            if (count) *count = 0;
            errno = readError;
            return nullptr;
        }
        return HostServices::ReadFile(path, count);
    }
    std::string Real(const std::string& path) { return FixPath(path.c_str()); }
    bool failWrites = false;
    int readError = 0;
};

std::vector<std::string>* gLines = nullptr;
void CollectLine(const char* text) {
    if (gLines) gLines->push_back(text);
}

class GameTest : public ::testing::Test {
protected:
    void SetUp() override {
        gLines = &lines;
        savedSink = gConsoleSink;
        gConsoleSink = &CollectLine;
        gTempSaveName = String("");
    }
    void TearDown() override {
        gConsoleSink = savedSink;
        gLines = nullptr;
        gTempSaveName = String("");
        gPhysicsVersionOverride = 0;
    }
    std::string ReadReal(const std::string& path) {
        std::ifstream in(host.Real(path), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void WriteReal(const std::string& path, const std::string& bytes) {
        std::ofstream out(host.Real(path), std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
    bool Has(const std::string& line) { return std::find(lines.begin(), lines.end(), line) != lines.end(); }
    // A built-in level, upgraded, as "sandbox://level.quorlet".
    std::string PutLevel(const char* name) {
        std::string world, error;
        EXPECT_TRUE(UpgradeNubboWorld(String((std::string(ZTP_BUILT_LEVELS "/") + name).c_str()), world, &error))
            << error;
        LevelFileParts parts;
        parts.world = world;
        WriteReal("sandbox://level.quorlet", WriteLevelFile(parts));
        return "sandbox://level.quorlet";
    }

    TempHost host;
    ScopedHost scopedHost{&host};
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::vector<std::string> lines;
    void (*savedSink)(const char*) = nullptr;
};

bool BuiltInLevelsExist() { return std::filesystem::exists(ZTP_BUILT_LEVELS "/DISARMED.nubbo"); }

TEST_F(GameTest, SavesInTheLayoutOfThePhysicsVersion) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    for (int physics : {1, 2}) {
        Game* game = new Game();
        EXPECT_EQ(gGame, game);
        game->mSaveName = String("test.sav");
        game->StartLevel(String(level.c_str()));
        ASSERT_NE(gWorld, nullptr);
        EXPECT_TRUE(Has("Load Level: [" + level + "]"));
        gWorld->physics = physics;
        game->Save();
        std::string bytes = ReadReal("sandbox://test.sav");
        ASSERT_GE(bytes.size(), 4u);
        if (physics == 1) {
            int32_t version = 0;
            std::memcpy(&version, bytes.data(), 4);
            EXPECT_EQ(version, 5);
        } else {
            EXPECT_EQ(bytes.substr(0, 4), "QVXL");
        }
        EXPECT_TRUE(Game::ResumeSaveExists(String("sandbox://test.sav")));
        // Resuming writes the same layout back.
        delete game;
        EXPECT_EQ(gGame, nullptr);
        Game* again = new Game();
        gTempSaveName = String("test.sav");
        again->mSaveName = gTempSaveName;
        EXPECT_TRUE(again->Load());
        ASSERT_NE(gWorld, nullptr);
        EXPECT_EQ(gWorld->physics, physics);
        EXPECT_STREQ(again->mLevelPath.c(), level.c_str());
        delete again;
        std::filesystem::remove(host.Real("sandbox://test.sav"));
    }
}

TEST_F(GameTest, WonLevelsDeleteTheirSave) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("won.sav");
    game->StartLevel(String(level.c_str()));
    game->Save();
    ASSERT_TRUE(std::filesystem::exists(host.Real("sandbox://won.sav")));
    gWorld->won = true;
    game->Save();
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://won.sav")));
    delete game;
}

// A level that did not start writes no save: none is made, and one that
// was there stays as it was.
TEST_F(GameTest, ARefusedLevelWritesNoSave) {
    WriteReal("sandbox://downloaded.nubbo", "not a level at all");
    for (const bool saved : {false, true}) {
        if (saved) WriteReal("sandbox://PZRESUME-7.sav", "the player's progress");
        Game* game = new Game();
        game->mSaveName = String("PZRESUME-7.sav");
        game->StartLevel(String("sandbox://downloaded.nubbo"));
        ASSERT_NE(gWorld, nullptr);
        EXPECT_TRUE(gWorld->levelRefused);
        game->Save();
        game->SaveAndEnd();
        game->Kill();
        delete game;
        EXPECT_EQ(std::filesystem::exists(host.Real("sandbox://PZRESUME-7.sav")), saved);
        if (saved) {
            EXPECT_EQ(ReadReal("sandbox://PZRESUME-7.sav"), "the player's progress");
        }
    }
}

TEST_F(GameTest, StaleAndDamagedSavesAreDeleted) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("stale.sav");
    game->StartLevel(String(level.c_str()));
    game->Save();
    delete game;
    const String save("sandbox://stale.sav");
    std::string good = ReadReal("sandbox://stale.sav");
    // The level file changes: its hash no longer matches.
    PutLevel("GIRDERLAND.nubbo");
    EXPECT_FALSE(Game::ResumeSaveExists(save));
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://stale.sav")));
    EXPECT_FALSE(Game::ResumeSaveExists(save));  // missing

    // Truncated: refused, never a crash.
    PutLevel("DISARMED.nubbo");
    WriteReal("sandbox://stale.sav", good.substr(0, good.size() / 2));
    EXPECT_FALSE(Game::ResumeSaveExists(save));
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://stale.sav")));
}

// A save dropped because its level changed says so in one log line, in
// both layouts; a damaged save goes without that line.
TEST_F(GameTest, ASaveDroppedForItsChangedLevelIsLogged) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    const String save("sandbox://stale.sav");
    const std::string dropped = "Resume save sandbox://stale.sav dropped: its level sandbox://level.quorlet changed";
    auto droppedLines = [&] {
        return std::count_if(lines.begin(), lines.end(),
                             [](const std::string& line) { return line.find("dropped") != std::string::npos; });
    };
    for (int physics : {1, 2}) {
        std::string level = PutLevel("DISARMED.nubbo");
        Game* game = new Game();
        game->mSaveName = String("stale.sav");
        game->StartLevel(String(level.c_str()));
        gWorld->physics = physics;
        game->Save();
        delete game;
        const std::string good = ReadReal("sandbox://stale.sav");
        // Unchanged: kept, nothing said.
        lines.clear();
        EXPECT_TRUE(Game::ResumeSaveExists(save)) << physics;
        EXPECT_EQ(droppedLines(), 0) << physics;
        // The level changed.
        PutLevel("GIRDERLAND.nubbo");
        EXPECT_FALSE(Game::ResumeSaveExists(save)) << physics;
        EXPECT_EQ(droppedLines(), 1) << physics;
        EXPECT_TRUE(Has(dropped)) << physics;
        // Damaged: dropped without the line.
        PutLevel("DISARMED.nubbo");
        WriteReal("sandbox://stale.sav", good.substr(0, 12));
        lines.clear();
        EXPECT_FALSE(Game::ResumeSaveExists(save)) << physics;
        EXPECT_EQ(droppedLines(), 0) << physics;
    }
}

// A save the game refuses to resume is set aside whole, never written over
// by the fresh start that follows, and the player is told where it is.
TEST_F(GameTest, ARefusedSaveIsSetAsideWholeAndTold) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("bad.sav");
    game->StartLevel(String(level.c_str()));
    gWorld->physics = 2;
    game->Save();
    delete game;
    // A session whose random numbers are damaged.
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(ReadReal("sandbox://bad.sav"), parts));
    parts.session = std::string("\x2a\x02\x08\x01", 4);
    const std::string refused = WriteLevelFile(parts);
    WriteReal("sandbox://bad.sav", refused);
    TakeFileNotes();
    Game* again = new Game();
    gTempSaveName = String("bad.sav");
    again->mSaveName = gTempSaveName;
    EXPECT_FALSE(again->Load());
    EXPECT_TRUE(Has("Save refused: the save's random numbers are damaged"));
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://bad.sav")));
    EXPECT_EQ(ReadReal("sandbox://bad.sav.unreadable"), refused);
    const std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "Your save for bad.sav couldn't be resumed (the save's random numbers are damaged): it is kept as " +
                  host.Real("sandbox://bad.sav.unreadable") + ", and the level starts anew.");
    // The fresh start's save goes to the name, the set-aside file stays.
    again->StartLevel(String(level.c_str()));
    again->Save();
    EXPECT_TRUE(std::filesystem::exists(host.Real("sandbox://bad.sav")));
    EXPECT_EQ(ReadReal("sandbox://bad.sav.unreadable"), refused);
    delete again;
}

// An old-format save cut short anywhere is no save: it is set aside whole
// and told, never resumed as an empty world (only the cut of its last four
// bytes, the World's empty nested list, reads as the same save).
TEST_F(GameTest, AnOldSaveCutShortIsSetAsideNotResumed) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("RESUME_CUT.sav");
    game->StartLevel(String(level.c_str()));
    gWorld->physics = 1;
    game->Save();
    delete game;
    const std::string whole = ReadReal("sandbox://RESUME_CUT.sav");
    ASSERT_GT(whole.size(), 200u);
    const String save("sandbox://RESUME_CUT.sav");
    std::vector<size_t> lengths;
    for (size_t n = 1; n < whole.size(); n += n < 64 || n + 64 > whole.size() ? 1 : 97) lengths.push_back(n);
    for (size_t n : lengths) {
        WriteReal("sandbox://RESUME_CUT.sav", whole.substr(0, n));
        std::filesystem::remove(host.Real("sandbox://RESUME_CUT.sav.unreadable"));
        const bool same = n == whole.size() - 4;
        EXPECT_EQ(Game::ResumeSaveExists(save), same) << n;
        EXPECT_EQ(std::filesystem::exists(host.Real("sandbox://RESUME_CUT.sav")), same) << n;
        if (!same) {
            EXPECT_EQ(ReadReal("sandbox://RESUME_CUT.sav.unreadable"), whole.substr(0, n)) << n;
        }
        // Resumed without the look before it, it is refused all the same.
        WriteReal("sandbox://RESUME_CUT.sav", whole.substr(0, n));
        std::filesystem::remove(host.Real("sandbox://RESUME_CUT.sav.unreadable"));
        Game* again = new Game();
        gTempSaveName = save.c() + std::strlen("sandbox://");
        again->mSaveName = gTempSaveName;
        EXPECT_EQ(again->Load(), same) << n;
        EXPECT_EQ(std::filesystem::exists(host.Real("sandbox://RESUME_CUT.sav.unreadable")), !same) << n;
        delete again;
    }
    TakeFileNotes();
}

// What stands at a save's name and is no save of this game is kept: a save
// of another version set aside and told, a 0-byte placeholder left where it
// is and told once, and neither is written over by the play that follows.
TEST_F(GameTest, SavesTheGameCantResumeAreKept) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    const String save("sandbox://RESUME_KEPT.sav");
    // Another version's old save (its first int is the version).
    std::string other("\x07\0\0\0", 4);
    for (int i = 0; i < 4; ++i) other += std::string("\0\0\0\0", 4);
    WriteReal("sandbox://RESUME_KEPT.sav", other);
    TakeFileNotes();
    Game::ResumeLook look = Game::LookAtResumeSave(save);
    EXPECT_EQ(look.kind, Game::ResumeLook::Kind::kSetAside);
    EXPECT_EQ(ReadReal("sandbox://RESUME_KEPT.sav.unreadable"), other);
    EXPECT_EQ(look.told,
              "Your save for KEPT couldn't be read (it was written by another version of the game (save "
              "version 7)): it is kept as " +
                  host.Real("sandbox://RESUME_KEPT.sav.unreadable") + ", and the level starts anew.");
    EXPECT_EQ(TakeFileNotes(), std::vector<std::string>{look.told});

    // A placeholder: left, told once, never written over by a play.
    WriteReal("sandbox://RESUME_KEPT.sav", "");
    look = Game::LookAtResumeSave(save);
    EXPECT_EQ(look.kind, Game::ResumeLook::Kind::kPlaceholder);
    EXPECT_EQ(look.told, "Your save for KEPT is empty: it may still be arriving.");
    EXPECT_FALSE(Game::ResumeSaveExists(save));
    EXPECT_EQ(TakeFileNotes(), std::vector<std::string>{look.told});
    Game* game = new Game();
    game->mSaveName = String("RESUME_KEPT.sav");
    game->StartLevel(String(level.c_str()));
    game->Save();
    EXPECT_EQ(ReadReal("sandbox://RESUME_KEPT.sav"), "");
    const std::string mine = ReadReal("sandbox://RESUME_KEPT (this computer).sav");
    EXPECT_FALSE(mine.empty());
    const std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0],
              "Your save for KEPT changed while you played (it is empty: it may still be arriving): it "
              "stays as it is, and this play is kept as RESUME_KEPT (this computer).sav.");
    delete game;
    // Filled by the sync client: a save that resumes.
    WriteReal("sandbox://RESUME_KEPT.sav", mine);
    EXPECT_TRUE(Game::ResumeSaveExists(save));
}

// A save is told by its level's name: a community level's by the name its
// listing gave it.
TEST_F(GameTest, SavesAreToldByTheirLevelsName) {
    struct Listing : GameServices {
        String BackendPlazaroListing(int levelId, const char* key) override {
            return String(levelId == 8 && std::string(key) == "NAME" ? "Eight Ways Down" : "");
        }
    } listing;
    ScopedGameServices scoped(&listing);
    EXPECT_EQ(Game::SaveTitle(String("PZRESUME-8.sav")), "Eight Ways Down");
    EXPECT_EQ(Game::SaveTitle(String("PZRESUME-8 (this computer).sav")), "Eight Ways Down");
    EXPECT_EQ(Game::SaveTitle(String("PZRESUME-9.sav")), "community level 9");
    EXPECT_EQ(Game::SaveTitle(String("MLTEST-Maze.sav")), "Maze");
}

// A save that can't be opened (an error of the disk, another user's file)
// is no unreadable save: it stays at its name, and a play's save goes
// beside it.
TEST_F(GameTest, ASaveThatCantBeOpenedStaysAndIsNotWrittenOver) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    for (const int error : {EIO, EACCES}) {
        SCOPED_TRACE(error);
        const String save("sandbox://RESUME_LOCKED.sav");
        WriteReal("sandbox://RESUME_LOCKED.sav", "a save of another user's");
        TakeFileNotes();
        host.readError = error;
        const Game::ResumeLook look = Game::LookAtResumeSave(save);
        EXPECT_EQ(look.kind, Game::ResumeLook::Kind::kLeft);
        EXPECT_NE(look.told.find(std::strerror(error)), std::string::npos) << look.told;
        EXPECT_EQ(Game::ClearSaveForNewStart(save).find("Your save for LOCKED can't be read"), 0u);
        host.readError = 0;
        EXPECT_EQ(ReadReal("sandbox://RESUME_LOCKED.sav"), "a save of another user's");
        EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://RESUME_LOCKED.sav.unreadable")));
        Game* game = new Game();
        game->mSaveName = String("RESUME_LOCKED.sav");
        game->StartLevel(String(level.c_str()));
        game->Save();
        EXPECT_EQ(ReadReal("sandbox://RESUME_LOCKED.sav"), "a save of another user's");
        EXPECT_FALSE(ReadReal("sandbox://RESUME_LOCKED (this computer).sav").empty());
        delete game;
        std::filesystem::remove(host.Real("sandbox://RESUME_LOCKED (this computer).sav"));
    }
}

// A save replaced while the level plays (another computer's, by a sync
// client) is never written over: the play's save goes beside it, and a win
// leaves it in place.
TEST_F(GameTest, ASaveThatChangedDuringThePlayIsKept) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("RESUME_SYNC.sav");
    game->StartLevel(String(level.c_str()));
    gWorld->physics = 2;
    game->Save();
    const std::string first = ReadReal("sandbox://RESUME_SYNC.sav");
    // Unchanged: replaced as usual.
    for (int i = 0; i < 5; ++i) gWorld->Update();
    game->Save();
    EXPECT_NE(ReadReal("sandbox://RESUME_SYNC.sav"), first);
    // Replaced by another program: kept.
    WriteReal("sandbox://RESUME_SYNC.sav.other", first);
    std::filesystem::rename(host.Real("sandbox://RESUME_SYNC.sav.other"), host.Real("sandbox://RESUME_SYNC.sav"));
    TakeFileNotes();
    for (int i = 0; i < 5; ++i) gWorld->Update();
    game->Save();
    EXPECT_EQ(ReadReal("sandbox://RESUME_SYNC.sav"), first);
    EXPECT_TRUE(std::filesystem::exists(host.Real("sandbox://RESUME_SYNC (this computer).sav")));
    EXPECT_EQ(TakeFileNotes().size(), 1u);
    // The play kept beside it is offered with the level, and resumes.
    EXPECT_EQ(Game::KeptResumeSave(String("sandbox://RESUME_SYNC.sav")), "RESUME_SYNC (this computer).sav");
    gWorld->won = true;
    game->Save();
    EXPECT_EQ(ReadReal("sandbox://RESUME_SYNC.sav"), first);
    const std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_EQ(notes[0], "Your save for SYNC changed while you played: it stays as it is.");
    delete game;
    // The won play's own copy goes with the win.
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://RESUME_SYNC (this computer).sav")));
    EXPECT_EQ(Game::KeptResumeSave(String("sandbox://RESUME_SYNC.sav")), "");
}

// A save names its level by a path that is opened as written: only the
// game's own folders and regular files in them are resumed.
TEST_F(GameTest, AResumeSaveNamesItsLevelOnlyInTheGamesFolders) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("path.sav");
    game->StartLevel(String(level.c_str()));
    gWorld->physics = 2;
    game->Save();
    delete game;
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(ReadReal("sandbox://path.sav"), parts));
    const uint32_t hash = static_cast<uint32_t>(HashLevelContent(String(level.c_str())));
    std::filesystem::create_directories(host.Real("sandbox://sub"));
    std::filesystem::create_directories(host.Real("sandbox://folder.quorlet"));
    ASSERT_EQ(mkfifo(host.Real("sandbox://pipe.quorlet").c_str(), 0600), 0);

    struct Case {
        std::string path;
        bool resumed;
    } cases[] = {
        {level, true},
        {host.Real(level), false},
        {"sandbox://sub/../level.quorlet", false},
        {"sandbox://sub\\..\\level.quorlet", false},
        {"data://../sandbox/level.quorlet", false},
        {"sandbox:///" + host.Real(level), false},
        {"sandbox://pipe.quorlet", false},
        {"sandbox://folder.quorlet", false},
        {"sandbox://missing.quorlet", false},
        {"", false},
    };
    for (const Case& c : cases) {
        {
            World writer;
            parts.session = writer.WriteSession(0, String(c.path.c_str()), hash, String(""), 0);
        }
        const std::string bytes = WriteLevelFile(parts);
        WriteReal("sandbox://path.sav", bytes);
        EXPECT_EQ(Game::ResumeSaveExists(String("sandbox://path.sav")), c.resumed) << c.path;
        EXPECT_EQ(std::filesystem::exists(host.Real("sandbox://path.sav")), c.resumed) << c.path;

        // Loaded without the check before it, the save is refused all the same.
        WriteReal("sandbox://path.sav", bytes);
        lines.clear();
        Game* again = new Game();
        gTempSaveName = String("path.sav");
        again->mSaveName = gTempSaveName;
        EXPECT_EQ(again->Load(), c.resumed) << c.path;
        EXPECT_EQ(Has("Save refused: the save's level isn't a level file of the game"), !c.resumed) << c.path;
        delete again;
    }
}

TEST_F(GameTest, AFailedWriteKeepsThePreviousSave) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->mSaveName = String("keep.sav");
    game->StartLevel(String(level.c_str()));
    gWorld->physics = 2;
    game->Save();
    std::string before = ReadReal("sandbox://keep.sav");
    for (int i = 0; i < 10; ++i) gWorld->Update();
    host.failWrites = true;
    game->Save();
    host.failWrites = false;
    EXPECT_EQ(ReadReal("sandbox://keep.sav"), before);
    // Without a World nothing is written.
    delete game;
    Game* empty = new Game();
    empty->mSaveName = String("none.sav");
    empty->Save();
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://none.sav")));
    delete empty;
}

// One tick's state: the World message, the run-state message and the hash.
struct TickState {
    std::string world;
    std::string session;
    uint32_t hash;
    bool operator==(const TickState& o) const { return world == o.world && session == o.session && hash == o.hash; }
};
TickState StateOf(World* w) {
    return {w->WriteWorld(static_cast<uint32_t>(w->levelHash), nullptr),
            w->WriteSession(1, String("x"), 2, String(""), 0), Rec3StateHash(w)};
}

TEST_F(GameTest, ResumingContinuesTickForTick) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    const int n = 90, m = 150;
    // Right, jump now and then.
    auto mask = [](int t) { return World::kActRight | ((t % 40) < 6 ? World::kActJump : 0u); };
    std::vector<TickState> expected;
    {
        Game* game = new Game();
        game->mSaveName = String("resume.sav");
        game->StartLevel(String(level.c_str()));
        ASSERT_EQ(gWorld->physics, 2);
        KespPoint start = gWorld->robot->position;
        for (int t = 0; t < n; ++t) {
            fake.replayMasks.push_back(mask(t));
            gWorld->Update();
        }
        EXPECT_NE(gWorld->robot->position.x, start.x);
        game->Save();
        // The run saves again by itself when the robot respawns; keep this one.
        std::filesystem::copy_file(host.Real("sandbox://resume.sav"), host.Real("sandbox://resume90.sav"),
                                   std::filesystem::copy_options::overwrite_existing);
        for (int t = n; t < n + m; ++t) {
            fake.replayMasks.push_back(mask(t));
            gWorld->Update();
            expected.push_back(StateOf(gWorld));
        }
        delete game;
    }
    Game* game = new Game();
    gTempSaveName = String("resume90.sav");
    game->mSaveName = gTempSaveName;
    ASSERT_TRUE(game->Load());
    ASSERT_EQ(gWorld->tick, n);
    fake.replayMasks.clear();
    for (int t = n; t < n + m; ++t) {
        fake.replayMasks.push_back(mask(t));
        gWorld->Update();
        TickState got = StateOf(gWorld);
        const TickState& want = expected[static_cast<size_t>(t - n)];
        ASSERT_EQ(got.hash, want.hash) << "tick " << t;
        ASSERT_TRUE(got.world == want.world) << "tick " << t;
        ASSERT_TRUE(got.session == want.session) << "tick " << t;
    }
    delete game;
}

TEST_F(GameTest, RestartCountsAPlay) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    std::string level = PutLevel("DISARMED.nubbo");
    Game* game = new Game();
    game->StartLevel(String(level.c_str()));
    lines.clear();
    game->RestartLevel();
    EXPECT_TRUE(Has("Load Level: [" + level + "]"));
    delete game;
}

}  // namespace
