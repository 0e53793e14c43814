// Level flow: what ends before a new level starts, when a resume save is
// taken, the music slots' fade and registration orders and the rewards.

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/audio/kesp_audio.h"
#include "engine/foundation/host.h"
#include "game/app/level_flow.h"
#include "game/bundles/bundle_sounds.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/world/world.h"

namespace {

// Kill order seen by the Logged types below. It outlives a single test, so LevelFlow::SetUp clears
// it, and a test that ends a level twice clears it in between.
std::vector<std::string> gKills;
std::vector<std::string>* gLines = nullptr;
// gConsoleSink is a plain function pointer and cannot carry a fixture, so the text goes through
// gLines. While gLines is null, lines are dropped.
void Collect(const char* text) {
    if (gLines) gLines->push_back(text);
}

// Each records its Kill and whether a Game other than the first one existed.
struct LoggedGame : Game {
    // The entry is logged before the base Kill runs, so anything killed from inside Game::Kill is
    // listed after "game".
    void Kill() override {
        gKills.push_back("game");
        Game::Kill();
    }
};
struct LoggedWorld : World {
    void Kill() override {
        gKills.push_back("world");
        World::Kill();
    }
};
struct LoggedCPU : CPU {
    explicit LoggedCPU(const char* name) : mName(name) {}
    void Kill() override {
        // gGame is read at the moment of the kill. An entry that is just "menu" therefore proves
        // that the running Game was already unregistered when the menu was killed.
        gKills.push_back(mName + (gGame ? " with a game" : ""));
        CPU::Kill();
    }
    std::string mName;
};

// Files under a temporary root ("data://" and "sandbox://" folders in it).
class TempHost : public HostServices {
public:
    // mkdtemp writes the final name into its argument, so the pattern has to be a writable array.
    // A null result records a failure and falls back to a fixed path, because building a
    // std::string from null is undefined.
    TempHost() {
        char pattern[] = "/tmp/ztp-flow-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made ? made : "/tmp/ztp-flow-failed";
        std::filesystem::create_directories(mRoot + "/sandbox");
        std::filesystem::create_directories(mRoot + "/data");
    }
    ~TempHost() override {
        // With an error_code argument remove_all reports a failure instead of throwing, which
        // matters inside a destructor.
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    std::string Real(const std::string& path) { return FixPath(path.c_str()); }
};

bool BuiltInLevelsExist() { return std::filesystem::exists(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo"); }

// Gives each test its own file root, captured console lines and empty level globals. Tests may
// leave a Game registered in gGame, since TearDown deletes it, but must delete one that
// EndRunningLevel has already unregistered.
class LevelFlow : public ::testing::Test {
protected:
    void SetUp() override {
        gKills.clear();
        gLines = &lines;
        savedSink = gConsoleSink;
        gConsoleSink = &Collect;
        // A name left over from an earlier test would make MakeGame look for a save to resume.
        gTempSaveName = String("");
        for (const char* name : {"NOVICELEVEL.nubbo", "GIRDERLAND.nubbo"}) {
            // Copy errors are ignored because the level files may not be built. Tests that need
            // them skip themselves, and the kill order test runs without them.
            std::error_code ignored;
            std::filesystem::copy_file(std::string(ZTP_BUILT_LEVELS "/") + name,
                                       host.Real(std::string("data://") + name), ignored);
        }
    }
    void TearDown() override {
        // Does nothing when the test has already deleted its Game, as gGame is null by then. The
        // host members are still alive at this point, because fixture members are destroyed after
        // TearDown.
        delete gGame;
        gConsoleSink = savedSink;
        gLines = nullptr;
        gTempSaveName = String("");
        // These can still point at LoggedCPU objects from the test's stack, which are gone by now,
        // so they are only reset and not touched through the pointer.
        gControlGadget = gInGameMenu = gWin = nullptr;
    }
    bool Said(const std::string& text) { return std::find(lines.begin(), lines.end(), text) != lines.end(); }
    // A run of the level with n ticks, saved as "sandbox://<save>".
    void SaveRun(const char* save, int n) {
        // With no save name MakeGame starts the level fresh, so the run counts from tick 0 even if
        // an earlier save exists. The name for Save is set on the Game afterwards.
        gTempSaveName = String("");
        Game* game = MakeGame(String("data://NOVICELEVEL.nubbo"));
        game->mSaveName = String(save);
        // A fatal assertion returns from this helper only; the calling test carries on after it.
        ASSERT_NE(gWorld, nullptr);
        gWorld->physics = 2;
        // Each Update advances the World by one tick: a run with n = 30 is expected back at tick
        // 30 in ResumeSaveRules.
        for (int i = 0; i < n; ++i) gWorld->Update();
        game->Save();
        delete game;
        ASSERT_EQ(gGame, nullptr);
        ASSERT_EQ(gWorld, nullptr);
    }

    TempHost host;
    // Declared after host so that it is destroyed first, while the host it points to still exists.
    ScopedHost scoped{&host};
    std::vector<std::string> lines;
    void (*savedSink)(const char*) = nullptr;
};

TEST_F(LevelFlow, EndingKillsTheLevelAndEveryMenuInOrder) {
    LoggedGame* game = new LoggedGame();
    LoggedWorld* world = new LoggedWorld();
    game->AddCPU(world);
    LoggedCPU gadget("gadget"), menu("menu"), win("win");
    gControlGadget = &gadget;
    gInGameMenu = &menu;
    gWin = &win;
    ASSERT_EQ(gGame, game);
    ASSERT_EQ(gWorld, world);
    EndRunningLevel();
    // No entry carries " with a game", so both the Game and the World were dealt with before the
    // gadget and the menus were killed.
    EXPECT_EQ(gKills, std::vector<std::string>({"game", "world", "gadget", "menu", "win"}));
    EXPECT_EQ(gGame, nullptr);
    EXPECT_EQ(gWorld, nullptr);
    EXPECT_EQ(gControlGadget, nullptr);
    EXPECT_EQ(gInGameMenu, nullptr);
    EXPECT_EQ(gWin, nullptr);
    // Ending a level marks these objects as killed but does not free them, so they can still be
    // read here.
    EXPECT_TRUE(game->IsKilled());
    EXPECT_TRUE(world->IsKilled());
    // Missing ones are skipped.
    gKills.clear();
    gInGameMenu = &menu;
    EndRunningLevel();
    // The same menu object is logged again because LoggedCPU::Kill records every call. With the
    // other four pointers null, it is the only entry.
    EXPECT_EQ(gKills, std::vector<std::string>({"menu"}));
    // gGame is already null, so TearDown would not delete this one.
    delete game;
}

TEST_F(LevelFlow, ANewGameComesOnlyAfterTheOldLevelAndMenuEnded) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    LoggedGame* old = new LoggedGame();
    old->StartLevel(String("data://NOVICELEVEL.nubbo"));
    // Kept because gWorld moves on to the next level. The old World stays readable until the old
    // Game is deleted below.
    World* oldWorld = gWorld;
    LoggedCPU menu("menu");
    gInGameMenu = &menu;
    EndRunningLevel();
    Game* next = MakeGame(String("data://GIRDERLAND.nubbo"));
    // StartLevel made a plain World, not a LoggedWorld, so its end leaves no entry here and is
    // checked through IsKilled instead.
    EXPECT_EQ(gKills, std::vector<std::string>({"game", "menu"}));
    EXPECT_TRUE(oldWorld->IsKilled());
    EXPECT_EQ(gGame, next);
    EXPECT_EQ(next->mParent, nullptr);  // the caller adds it
    World* nextWorld = gWorld;
    ASSERT_NE(nextWorld, nullptr);
    EXPECT_NE(nextWorld, oldWorld);
    // The old Game going away leaves the new level's World alone.
    delete old;
    EXPECT_EQ(gWorld, nextWorld);
    EXPECT_FALSE(nextWorld->IsKilled());
    EXPECT_EQ(gGame, next);
}

TEST_F(LevelFlow, ResumeSaveRules) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    SaveRun("RESUME_NOVICELEVEL.sav", 30);
    const std::string save = host.Real("sandbox://RESUME_NOVICELEVEL.sav");
    ASSERT_TRUE(std::filesystem::exists(save));
    std::string good;
    {
        std::ifstream in(save, std::ios::binary);
        good.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    // A save whose World part the Game refuses, whose identity still matches.
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(good, parts));
    parts.world = std::string("\x08\xff\xff\xff\xff\x0f\x12\x03xyz", 11);
    const std::string refused = WriteLevelFile(parts);

    struct Case {
        const char* what;
        const char* tempSaveName;
        const std::string* file;  // what the save holds; null: no file
        bool resumed;
    };
    // The first row keeps a good save on disk, which shows that the name decides about resuming
    // and not the presence of the file.
    const Case cases[] = {
        {"no save name starts fresh", "", &good, false},
        {"a matching save resumes", "RESUME_NOVICELEVEL.sav", &good, true},
        {"a missing save starts fresh", "RESUME_NOVICELEVEL.sav", nullptr, false},
        {"a refused save starts fresh", "RESUME_NOVICELEVEL.sav", &refused, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The previous row's file must not leak into this one, above all into the row that expects
        // no file.
        std::filesystem::remove(save);
        // The temporary stream is closed at the end of this statement, so the bytes are on disk
        // before MakeGame reads them.
        if (c.file) std::ofstream(save, std::ios::binary) << *c.file;
        lines.clear();
        gTempSaveName = String(c.tempSaveName);
        Game* game = MakeGame(String("data://NOVICELEVEL.nubbo"));
        // The Game keeps the save name even when it started fresh.
        EXPECT_STREQ(game->mSaveName.c(), c.tempSaveName);
        ASSERT_NE(gWorld, nullptr);
        EXPECT_FALSE(gWorld->IsKilled());
        // A refused save must leave no partial state behind: the World is at tick 0, just as when
        // there was no file.
        EXPECT_EQ(gWorld->tick, c.resumed ? 30 : 0);
        EXPECT_EQ(Said("Load Level: [data://NOVICELEVEL.nubbo]"), !c.resumed);
        // Comparing the pointers picks out the one row that uses the refused bytes. That row logs
        // both this line and the "Load Level" line.
        EXPECT_EQ(Said("Resume save RESUME_NOVICELEVEL.sav refused; starting the level fresh"), c.file == &refused);
        delete game;
    }
}

TEST_F(LevelFlow, AStaleSaveIsDeletedAndTheLevelStartsFresh) {
    if (!BuiltInLevelsExist()) GTEST_SKIP() << "the built-in levels are not built";
    SaveRun("RESUME_NOVICELEVEL.sav", 10);
    // The level file changes under the save.
    std::filesystem::copy_file(host.Real("data://GIRDERLAND.nubbo"), host.Real("data://NOVICELEVEL.nubbo"),
                               std::filesystem::copy_options::overwrite_existing);
    gTempSaveName = String("RESUME_NOVICELEVEL.sav");
    Game* game = MakeGame(String("data://NOVICELEVEL.nubbo"));
    ASSERT_NE(gWorld, nullptr);
    // The save was taken at tick 10, so 0 shows that it was not used.
    EXPECT_EQ(gWorld->tick, 0);
    EXPECT_FALSE(std::filesystem::exists(host.Real("sandbox://RESUME_NOVICELEVEL.sav")));
    delete game;
}

// ---- music ----

class MusicSlots : public ::testing::Test {
protected:
    // Slots 1 and 2 share a stream, as after loading.
    MusicSlots() : slots{&title, &first, &first, &second, &third, &editor} {}
    std::string Name(SoundStream* s) {
        if (s == &title) return "title";
        if (s == &first) return "first";
        if (s == &second) return "second";
        if (s == &third) return "third";
        if (s == &editor) return "editor";
        for (int i = 0; i < 3; ++i)
            if (s == &songs[i]) return "song" + std::to_string(i);
        return "?";
    }
    // Returns the names in the order of the fade calls, so a test checks both which slots fade and
    // in what sequence.
    std::vector<std::string> FadedExcept(SoundStream* except) {
        std::vector<std::string> out;
        FadeMusicSlotsExcept(slots, except, [&](SoundStream* s) { out.push_back(Name(s)); });
        return out;
    }

    SoundStream title, first, second, third, editor;
    BeepBox songs[3];
    SoundStream* slots[kMusicSlotCount];
};

TEST_F(MusicSlots, FadeOrders) {
    // The slots are visited in the order 0, 5, 1, 2, 3, 4. The exception is matched by stream and
    // not by slot, so keeping first spares both slot 1 and slot 2.
    EXPECT_EQ(FadedExcept(&first), std::vector<std::string>({"title", "editor", "second", "third"}));
    EXPECT_EQ(FadedExcept(nullptr), std::vector<std::string>({"title", "editor", "first", "first", "second", "third"}));
    EXPECT_EQ(FadedExcept(&editor), std::vector<std::string>({"title", "first", "first", "second", "third"}));
    // A song sits in no slot, so nothing is spared and the result equals that for null.
    EXPECT_EQ(FadedExcept(&songs[0]),
              std::vector<std::string>({"title", "editor", "first", "first", "second", "third"}));
}

TEST_F(MusicSlots, RegistrationOrder) {
    std::vector<std::string> out;
    RegisterMusicStreams(slots, songs, [&](SoundStream* s) { out.push_back(Name(s)); });
    // Unlike the fade order, slot 5 comes last here, after the three songs.
    EXPECT_EQ(out, std::vector<std::string>(
                       {"title", "first", "first", "second", "third", "song0", "song1", "song2", "editor"}));
}

TEST_F(MusicSlots, TheSlotTableAndTheAudiosMusicList) {
    Bundle_Sounds sounds;
    // Starts as all null, so a slot that is not filled fails the comparisons below.
    SoundStream* filled[kMusicSlotCount] = {};
    FillMusicSlotsFrom(sounds, filled);
    EXPECT_EQ(filled[0], &sounds.mMusic_title__STREAM);
    EXPECT_EQ(filled[1], &sounds.mMusic_gameplay1__STREAM);
    EXPECT_EQ(filled[2], &sounds.mMusic_gameplay1__STREAM);
    EXPECT_EQ(filled[3], &sounds.mMusic_gameplay2__STREAM);
    EXPECT_EQ(filled[4], &sounds.mMusic_gameplay3__STREAM);
    EXPECT_EQ(filled[5], &sounds.mMusic_eraser__STREAM);
    // The audio keeps every registration in order, the stream of two slots
    // twice.
    Audio* const kept = gAudioPtr;
    Audio audio;
    RegisterMusicStreams(filled, songs, [&](SoundStream* s) { audio.SetMusicStream(s); });
    const std::vector<SoundStream*> want = {&sounds.mMusic_title__STREAM,
                                            &sounds.mMusic_gameplay1__STREAM,
                                            &sounds.mMusic_gameplay1__STREAM,
                                            &sounds.mMusic_gameplay2__STREAM,
                                            &sounds.mMusic_gameplay3__STREAM,
                                            &songs[0],
                                            &songs[1],
                                            &songs[2],
                                            &sounds.mMusic_eraser__STREAM};
    std::vector<SoundStream*> listed;
    for (int i = 0; i < audio.mMusicStreams.mCount; ++i) listed.push_back(audio.mMusicStreams[i]);
    EXPECT_EQ(listed, want);
    EXPECT_TRUE(sounds.mMusic_title__STREAM.mMusic.load());
    EXPECT_TRUE(songs[2].mLooping.load());
    // The list points at streams owned by sounds and the fixture, so it is emptied before audio is
    // destroyed.
    audio.mMusicStreams.Clear();
    // Puts back the pointer saved before the local Audio was made, so that later tests do not see
    // one that has gone out of scope.
    gAudioPtr = kept;
}

// ---- rewards ----

class Rewards : public ::testing::Test {
protected:
    void SetUp() override {
        gLines = &lines;
        savedSink = gConsoleSink;
        gConsoleSink = &Collect;
    }
    void TearDown() override {
        gConsoleSink = savedSink;
        gLines = nullptr;
    }
    // Returns only the ids asked for by this call, while the flags keep adding up from call to
    // call within a test.
    std::vector<std::string> Win(WinKind kind, int level) {
        std::vector<std::string> asked;
        RecordWin(flags, kind, level, [&](const char* id) { asked.emplace_back(id); });
        return asked;
    }

    bool won[11] = {}, noDying[11] = {}, killEverything[11] = {}, gotEverything[11] = {};
    // Refers to the four arrays above, so a win recorded through flags shows up in them directly,
    // and refilling the arrays resets it.
    WinFlags flags{won, noDying, killEverything, gotEverything};
    std::vector<std::string> lines;
    void (*savedSink)(const char*) = nullptr;
};

using Asked = std::vector<std::string>;

TEST_F(Rewards, TheSixthDistinctWinAsksForCatLady) {
    for (int level = 0; level < 5; ++level) EXPECT_EQ(Win(WinKind::kPlain, level), Asked()) << level;
    // A repeated win does not count.
    EXPECT_EQ(Win(WinKind::kPlain, 4), Asked());
    // Level 5 is the sixth distinct win, after levels 0 to 4.
    EXPECT_EQ(Win(WinKind::kPlain, 5), Asked({"CatLady"}));
    // Asked again at every later win.
    EXPECT_EQ(Win(WinKind::kPlain, 0), Asked({"CatLady"}));
    for (int level = 6; level < 9; ++level) EXPECT_EQ(Win(WinKind::kPlain, level), Asked({"CatLady"}));
    // Levels 0 to 9 make ten distinct wins, which adds the second id after the first.
    EXPECT_EQ(Win(WinKind::kPlain, 9), Asked({"CatLady", "UltraCatLady"}));
    EXPECT_TRUE(won[9]);
    EXPECT_FALSE(won[10]);
}

TEST_F(Rewards, TheSiblingsWinTheLevelFirst) {
    // A single win is below every threshold, so only the id tied to this kind is asked for.
    EXPECT_EQ(Win(WinKind::kNoDying, 3), Asked({"SmartAlgorithm"}));
    EXPECT_TRUE(won[3]);
    EXPECT_TRUE(noDying[3]);
    EXPECT_EQ(Win(WinKind::kKillEverything, 4), Asked({"Killbot"}));
    EXPECT_TRUE(won[4]);
    EXPECT_TRUE(killEverything[4]);
    EXPECT_EQ(Win(WinKind::kGotEverything, 5), Asked());
    EXPECT_TRUE(won[5]);
    EXPECT_TRUE(gotEverything[5]);
    EXPECT_FALSE(noDying[4] || noDying[5] || killEverything[3] || gotEverything[3]);
}

TEST_F(Rewards, Thresholds) {
    struct Case {
        WinKind kind;
        const char* at6;   // the achievement asked for at the sixth flag (after CatLady)
        const char* at10;  // and at the tenth
        const char* always;
    };
    const Case cases[] = {
        {WinKind::kNoDying, "ArtificialIntelligence", "CloudBackup", "SmartAlgorithm"},
        {WinKind::kKillEverything, nullptr, "DeathzoneKillbot", "Killbot"},
        {WinKind::kGotEverything, nullptr, "Gatherbot", nullptr},
    };
    for (const Case& c : cases) {
        // The rows share the fixture's arrays, and flags left by one kind would shift the counts
        // of the next.
        std::fill(std::begin(won), std::end(won), false);
        std::fill(std::begin(noDying), std::end(noDying), false);
        std::fill(std::begin(killEverything), std::end(killEverything), false);
        std::fill(std::begin(gotEverything), std::end(gotEverything), false);
        for (int level = 0; level < 11; ++level) {
            SCOPED_TRACE(level);
            // Each level is new to this row, so after level n both the wins and this kind's flags
            // number n + 1.
            const int count = level + 1;
            Asked want;
            if (count >= 6) want.push_back("CatLady");
            if (count >= 10) want.push_back("UltraCatLady");
            if (c.always) want.push_back(c.always);
            if (c.at6 && count >= 6) want.push_back(c.at6);
            if (count >= 10) want.push_back(c.at10);
            // The order counts too. For kNoDying at level 9 the count is 10, giving CatLady,
            // UltraCatLady, SmartAlgorithm, ArtificialIntelligence, CloudBackup.
            EXPECT_EQ(Win(c.kind, level), want);
        }
    }
}

TEST_F(Rewards, NumbersOutsideTheBuiltInLevelsAreIgnored) {
    // The lowest int is written as a subtraction because 2147483648 does not fit an int, and the
    // list needs all its values to have one type.
    for (int level : {-1, 11, 1000, -2147483647 - 1}) {
        EXPECT_FALSE(RecordWin(flags, WinKind::kNoDying, level, [](const char*) { FAIL(); }));
        EXPECT_EQ(std::count(std::begin(won), std::end(won), true), 0);
    }
    // One line for each of the four rejected numbers; index 1 belongs to 11, the first number past
    // the end.
    EXPECT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[1], "WinLevelNoDying: 11 is not a built-in level number (0 to 10); ignored");
    // 10 is the highest number accepted, the last index of the 11-entry arrays.
    EXPECT_TRUE(RecordWin(flags, WinKind::kPlain, 10, [](const char*) {}));
    EXPECT_TRUE(won[10]);
}

}  // namespace
