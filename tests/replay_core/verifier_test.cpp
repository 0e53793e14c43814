// The verifier on hand-built records and a text-grid World, and the hooks'
// edge cases.

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_files.h"
#include "engine/platform/file_lock.h"
#include "engine/platform/input_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "game/entities/drip_boss.h"
#include "game/levels/game.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/scoped_env.h"
#include "tests/support/world_text.h"

namespace {

int gCode = -1;
void Catch(int code) {
    if (gCode < 0) gCode = code;
}

class KeyServices : public RecorderServices {
public:
    int InputKey(int index) override { return index == 3 ? 600 : 10 + index; }
};

ReplayRecord Rec(char kind, uint32_t tick = 0, const char* name = "", const char* place = "", int number = 0) {
    ReplayRecord r;
    r.kind = kind;
    r.tick = tick;
    r.name = name;
    r.place = place;
    r.number = number;
    r.line = std::string(1, kind) + " " + std::to_string(tick) + (name[0] ? std::string(" ") + name : "");
    return r;
}

class ReplayVerifier : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPlatformHost();
        char pattern[] = "/tmp/ztp-verify-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        home = pattern;
        env.Set("HOME", home.c_str());
        env.Set("XDG_DATA_HOME", (home + "/data").c_str());
        env.Set("QVX_RECORDINGS", nullptr);
        env.Set("ZTP_REPLAY_INPUTS", nullptr);
        env.Set("ZTP_REPLAY_DIRMOD", nullptr);
        ReplayReset();
        Rec3Reset();
        gCode = -1;
        mPreviousExit = gReplayExit;
        gReplayExit = Catch;
        BlankReplay();
        gPhysicsRand.Seed(9);
        world = test_world::MakeWorld({"#....#", "#.R..#", "######"}, 2);
        gWorld = world.get();
    }
    void TearDown() override {
        gReplayExit = mPreviousExit;
        gWorld = nullptr;
        world.reset();
        ReplayReset();
        std::filesystem::remove_all(home);
    }
    // Ends one tick of the World at tick u with the events given.
    std::string EndTick(int u, std::vector<std::string> events) {
        world->tick = u;
        ReplayNow()->tickEvents = std::move(events);
        ::testing::internal::CaptureStdout();
        ReplayEndTick(world.get());
        return ::testing::internal::GetCapturedStdout();
    }
    KeyServices services;
    ScopedGameServices scoped{&services};
    ScopedEnv env;
    std::string home;
    std::unique_ptr<World> world;
    void (*mPreviousExit)(int) = nullptr;
};

struct TickCase {
    const char* name;
    std::vector<ReplayRecord> records;
    std::vector<std::string> replayed;
    int code;  // -1: matched, the replay goes on
    const char* message;
};

TEST_F(ReplayVerifier, ComparingATick) {
    ReplayRecord keyed = Rec('T', 5);
    keyed.hasKeyframe = true;
    keyed.keyHash = 1;
    keyed.keyTimer = 2;
    ReplayRecord stated = Rec('T', 5);
    stated.state = "1 2 3 4 5 6 7 8";
    const std::vector<TickCase> cases = {
        {"empty lists match", {Rec('T', 5), Rec('T', 6)}, {}, -1, ""},
        {"events match",
         {Rec('E', 5, "die"), Rec('E', 5, "save", "inside", 3), Rec('T', 5), Rec('T', 6)},
         {"die", "save3"},
         -1,
         ""},
        {"events differ",
         {Rec('T', 5)},
         {"die", "save3"},
         1,
         "REPLAY   events of update 5 differ: recorded [ ], replayed [ die save3 ]\n"},
        {"between save met first",
         {Rec('E', 5, "save", "between", 1), Rec('T', 5)},
         {},
         1,
         "REPLAY   the replay ran update 5, but the recording has \"E 5 save\" next\n"},
        {"other tick", {Rec('T', 7)}, {}, 1, "REPLAY   the replay ran update 5 where the recording has update 7\n"},
        {"end of file", {}, {}, 1, "REPLAY   the replay ran update 5, but the recording has \"(end of file)\" next\n"},
        {"end record",
         {Rec('X', 0, "left")},
         {},
         1,
         "REPLAY   the replay ran update 5, but the recording has \"X 0 left\" next\n"},
        {"keyframe", {keyed}, {}, 1, "REPLAY   the keyframe after update 5 differs (the 0 updates before it ran):\n"},
        {"eighth word only", {stated}, {}, 1, "REPLAY   update 5 differs (the 0 updates before it matched):\n"},
        {"last record passes", {Rec('T', 5), Rec('X', 0, "won")}, {}, 0, ""},
    };
    for (const TickCase& c : cases) {
        ReplayReset();
        BlankReplay();
        gCode = -1;
        ReplayNow()->Records() = c.records;
        const std::string out = EndTick(5, c.replayed);
        EXPECT_EQ(gCode, c.code) << c.name << "\n" << out;
        if (c.code >= 0) {
            EXPECT_EQ(out.rfind(c.code == 0 ? "REPLAY PASSED run.qvxrec\n" : "REPLAY FAILED run.qvxrec\n", 0), 0u)
                << c.name;
        }
        if (c.message[0]) {
            EXPECT_NE(out.find(c.message), std::string::npos) << c.name << "\n" << out;
        }
        if (c.code < 0) {
            EXPECT_EQ(ReplayNow()->updatesMatched, 1) << c.name;
        }
    }
}

// The inputs-only mode compares the tick numbers only, and a replay in it
// that reaches its end is no pass: a verdict of its own, exit status 4.
TEST_F(ReplayVerifier, InputsOnlyComparesTickNumbersAndIsNoPass) {
    ReplayNow()->rules = CompareRules{false, false};
    ReplayRecord keyed = Rec('T', 5);
    keyed.hasKeyframe = true;
    keyed.keyHash = 1;
    ReplayRecord stated = Rec('T', 6);
    stated.state = "9 9 9 9 9 9 9";
    ReplayNow()->Records() = {Rec('E', 5, "die"), keyed, stated, Rec('T', 8)};
    EndTick(5, {"hurt"});
    EndTick(6, {});
    EXPECT_EQ(gCode, -1);
    EXPECT_EQ(ReplayNow()->updatesMatched, 2);
    const std::string out = EndTick(7, {});
    EXPECT_EQ(gCode, 1);
    EXPECT_NE(out.find("the replay ran update 7 where the recording has update 8"), std::string::npos) << out;
    ReplayReset();
    BlankReplay().rules = CompareRules{false, false};
    gCode = -1;
    ReplayNow()->Records() = {keyed, Rec('X', 0, "won")};
    const std::string end = EndTick(5, {});
    EXPECT_EQ(gCode, 4);
    EXPECT_EQ(end.rfind("REPLAY ALTERED run.qvxrec\n", 0), 0u) << end;
    EXPECT_NE(end.find("REPLAY   replayed with ZTP_REPLAY_INPUTS: the recorded inputs were fed and nothing was "
                       "compared\n"),
              std::string::npos)
        << end;
}

// No variable loosens what a check compares: a keyframe's level timer
// counts with QVX_RECORDINGS set (a re-recording) as without it, and
// ZTP_REPLAY_INPUTS set after the check opened its recording changes
// nothing.
TEST_F(ReplayVerifier, NoVariableLoosensTheComparison) {
    ReplayRecord keyed = Rec('T', 5);
    keyed.hasKeyframe = true;
    keyed.keyHash = Rec3StateHash(world.get());
    keyed.keyTimer = world->shownTime + 4;
    env.Set("QVX_RECORDINGS", home.c_str());
    env.Set("ZTP_REPLAY_INPUTS", "1");
    ReplayNow()->Records() = {keyed, Rec('T', 6)};
    const std::string out = EndTick(5, {});
    EXPECT_EQ(gCode, 1);
    EXPECT_NE(out.find("REPLAY     timer: recorded " + std::to_string(keyed.keyTimer)), std::string::npos) << out;
}

TEST_F(ReplayVerifier, TheReportOfAWin) {
    ReplayNow()->Records() = {Rec('T', 5), Rec('X', 0, "won")};
    ReplayNow()->chain.play.header["title"] = "Novice";
    ReplayNow()->chain.play.header["seed"] = "-4";
    world->tick = 5;
    ReplayEvent(world.get(), "win");
    ReplayEvent(world.get(), "die");
    world->shownTime = 321;
    ReplayNow()->segments = 1;
    const std::string out = EndTick(5, {"win", "die"});
    // The recording has no events for the tick: they differ.
    EXPECT_EQ(gCode, 1);
    ReplayReset();
    BlankReplay();
    ReplayNow()->chain.play.header["title"] = "Novice";
    ReplayNow()->chain.play.header["seed"] = "-4";
    gCode = -1;
    ReplayNow()->Records() = {Rec('E', 5, "win"), Rec('T', 5), Rec('X', 0, "won")};
    ReplayNow()->segments = 1;
    ReplayEvent(world.get(), "win");
    const std::string won = EndTick(5, {"win"});
    EXPECT_EQ(gCode, 0);
    EXPECT_EQ(won,
              "REPLAY PASSED run.qvxrec\n"
              "REPLAY   level: Novice by  (plazaro ), seed -4\n"
              "REPLAY   1 updates matched in 1 segment(s), won at update 5 (as recorded)\n"
              "REPLAY   deaths: 0\n"
              "REPLAY   timer: 321\n"
              "REPLAY   physics: 2\n");
}

// The report's level line shows the header's texts up to 200 bytes each,
// cut before a character that would not fit whole and marked by "...": a
// file's title may be megabytes long.
TEST_F(ReplayVerifier, TheReportCutsLongHeaderTexts) {
    std::string accents;
    for (int i = 0; i < 101; ++i) accents += "\xc3\xa9";
    const struct {
        const char* name;
        std::string text;
        std::string shown;
    } cases[] = {
        {"short", "Novice", "Novice"},
        {"200 bytes", std::string(200, 'a'), std::string(200, 'a')},
        {"201 bytes", std::string(201, 'a'), std::string(200, 'a') + "..."},
        {"a megabyte", std::string(1u << 20, 'b'), std::string(200, 'b') + "..."},
        {"a character across byte 200", "a" + accents, "a" + accents.substr(0, 198) + "..."},
    };
    for (const auto& c : cases) {
        for (const char* key : {"title", "author", "plazaro_id", "seed"}) {
            ReplayReset();
            BlankReplay();
            ReplayNow()->chain.play.header[key] = c.text;
            gCode = -1;
            ::testing::internal::CaptureStdout();
            ReplayFinish(false, "stopped");
            const std::string out = ::testing::internal::GetCapturedStdout();
            const std::string title = std::string(key) == "title" ? c.shown : "";
            const std::string author = std::string(key) == "author" ? c.shown : "";
            const std::string plazaro = std::string(key) == "plazaro_id" ? c.shown : "";
            const std::string seed = std::string(key) == "seed" ? c.shown : "";
            EXPECT_NE(out.find("\nREPLAY   level: " + title + " by " + author + " (plazaro " + plazaro + "), seed " +
                               seed + "\n"),
                      std::string::npos)
                << c.name << ", " << key;
            EXPECT_LT(out.size(), 1024u) << c.name << ", " << key;
        }
    }
}

TEST_F(ReplayVerifier, StallAfterMoreThan1200Updates) {
    ReplayNow()->Records() = {Rec('T', 1)};
    ReplayNow()->lastProgressFrame = 10;
    ReplayNow()->driverFrame = 1210;
    ReplayCheckStall();
    EXPECT_EQ(gCode, -1);
    ReplayNow()->driverFrame = 1211;
    ::testing::internal::CaptureStdout();
    ReplayCheckStall();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gCode, 1);
    EXPECT_NE(out.find("REPLAY   the replay stalled after 0 matched updates; the recording continues with \"T 1\"\n"),
              std::string::npos)
        << out;
}

TEST_F(ReplayVerifier, ActionsComeFromTheNextTickRecord) {
    ReplayRecord t = Rec('T', 1);
    t.inputs = 0x12;
    ReplayNow()->Records() = {Rec('E', 1, "hurt"), t};
    uint32_t mask = 7;
    EXPECT_TRUE(ReplayActions(world.get(), &mask));
    EXPECT_EQ(mask, 0x12u);
    ReplayNow()->wantRestore = 2;
    EXPECT_TRUE(ReplayActions(world.get(), &mask));
    EXPECT_EQ(mask, 0u);
    ReplayNow()->wantRestore = 0;
    // Key bits are the actions they made, headless and in the viewer, as
    // the game's keyboard play makes them: Left, Shoot and RocketUp held,
    // Jump newly pressed; the zoom keys, recorded as their zoom, and Up,
    // Down, Map and Menu make none.
    ReplayNow()->chain.play.actions = false;
    struct Case {
        uint32_t held;
        uint32_t pressed;
        uint32_t mask;
    } const cases[] = {
        {(1u << 0) | (1u << 4) | (1u << 5) | (1u << 8), 1u << 8, 0x1u | 0x8u},
        {(1u << 1) | (1u << 4) | (1u << 7), 1u << 4, 0x2u | 0x4u | 0x20u},
        {(1u << 2) | (1u << 3) | (1u << 6) | (1u << 9) | (1u << 10) | (1u << 11), (1u << 9) | (1u << 10), 0x10u},
    };
    for (const bool viewer : {false, true}) {
        ReplayNow()->viewer = viewer;
        for (const Case& c : cases) {
            std::vector<ReplayRecord> records = ReplayNow()->Records().Expanded();
            records[1].inputs = c.held;
            records[1].pressed = c.pressed;
            ReplayNow()->Records() = records;
            mask = 7;
            EXPECT_TRUE(ReplayActions(world.get(), &mask));
            EXPECT_EQ(mask, c.mask) << viewer << " " << c.held;
        }
    }
}

// Every recorded input is one the game can make: the eight actions, the
// twelve keys of a key-bit recording (a key newly pressed is held), a zoom
// within the game's in a level of physics 1 and none in one of physics 2.
TEST_F(ReplayVerifier, InputsTheGameCannotMakeFail) {
    // A zoom comes before its update: the one after update 1 (the
    // recording's event at update 1) comes before update 2.
    const auto zoomed = [](float zoom, uint32_t update = 2) {
        ReplayRecord t = Rec('T', update);
        t.hasZoom = true;
        std::memcpy(&t.zoomBits, &zoom, sizeof zoom);
        return t;
    };
    const auto input = [](uint32_t held, uint32_t pressed) {
        ReplayRecord t = Rec('T', 1);
        t.inputs = held;
        t.pressed = pressed;
        return t;
    };
    const float nan = std::nanf("");
    struct Case {
        const char* what;
        ReplayRecord record;
        bool actions;
        int physics;
        const char* message;  // "" when it is one the game makes
    } const cases[] = {
        {"the eight actions", input(0xFF, 0), true, 1, ""},
        {"an action past the eighth", input(0x100, 0), true, 1,
         "update 1 holds input 0x100 (newly pressed 0), which no control of the game makes"},
        {"the twelve keys", input(0xFFF, 0x10), false, 1, ""},
        {"a thirteenth key", input(0x1000, 0), false, 1,
         "update 1 holds input 0x1000 (newly pressed 0), which no control of the game makes"},
        {"a key pressed and not held", input(0x1, 0x10), false, 1,
         "update 1 holds input 0x1 (newly pressed 0x10), which no control of the game makes"},
        {"the least zoom", zoomed(0.5f), true, 1, ""},
        {"the most zoom", zoomed(1.3f), true, 1, ""},
        {"a zoom of 50", zoomed(50.0f), true, 1,
         "the zoom set after update 1 is 50, which the game never makes (it keeps 0.5 to 1.3)"},
        {"a zoom below the least", zoomed(0.49f, 1), true, 1,
         "the zoom set after update 0 is 0.49000001, which the game never makes (it keeps 0.5 to 1.3)"},
        {"no number", zoomed(nan), true, 1,
         "the zoom set after update 1 is nan, which the game never makes (it keeps 0.5 to 1.3)"},
        {"a zoom in physics 2", zoomed(1.0f), true, 2,
         "a zoom is set after update 1, which the game never records in a level of physics 2"},
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay("run.qvxrec", c.actions);
        ReplayNow()->Records() = {c.record};
        world->physics = c.physics;
        gCode = -1;
        ::testing::internal::CaptureStdout();
        ReplayWorldUpdateStart(world.get());
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.message[0] == '\0') {
            EXPECT_EQ(gCode, -1) << c.what << out;
        } else {
            EXPECT_EQ(gCode, 1) << c.what;
            EXPECT_NE(out.find(std::string("REPLAY   ") + c.message + "\n"), std::string::npos) << c.what << out;
        }
    }
}

// The page a level of physics 1 was played on (the World reads its width)
// is one the game's window makes: 320 high and 569 or more wide, or 569 wide
// and 320 or more high (a window narrower than that), no side above 8192.
// One that names none plays on the check's own page, as ever; a level of
// physics 2 reads none.
TEST_F(ReplayVerifier, APageNoWindowMakesFails) {
    struct Case {
        const char* resolution;  // nullptr: none named
        int physics;
        bool made;
    } const cases[] = {
        {"569x320", 1, true},  {"853x320", 1, true},    {"569x426", 1, true},    {"8192x320", 1, true},
        {"569x8192", 1, true}, {"16384x320", 1, false}, {"569x16384", 1, false}, {"8193x320", 1, false},
        {"1x320", 1, false},   {"568x320", 1, false},   {"16385x320", 1, false}, {"1000x500", 1, false},
        {"569x319", 1, false}, {"0x0", 1, false},       {"569x", 1, false},      {nullptr, 1, true},
        {"1x320", 2, true},    {nullptr, 2, true},
    };
    for (const Case& c : cases) {
        const std::string shown = c.resolution ? c.resolution : "(none)";
        SCOPED_TRACE(shown + " in physics " + std::to_string(c.physics));
        ReplayReset();
        BlankReplay();
        ReplayNow()->chain.play.header["format"] = "4";
        if (c.resolution) ReplayNow()->chain.play.header["resolution"] = c.resolution;
        ReplayNow()->Records() = {Rec('T', 1)};
        world->physics = c.physics;
        gCode = -1;
        ::testing::internal::CaptureStdout();
        ReplayWorldUpdateStart(world.get());
        const std::string out = ::testing::internal::GetCapturedStdout();
        if (c.made) {
            EXPECT_EQ(gCode, -1) << out;
            continue;
        }
        EXPECT_EQ(gCode, 1);
        const std::string said = "REPLAY   the recording's page is " + shown +
                                 ", which no window of the game makes (its page is 320 high and 569 to 8192 wide, or "
                                 "569 wide and 320 to 8192 high)\n";
        EXPECT_NE(out.find(said), std::string::npos) << out;
    }
}

// A watched play that was left ends at its last record: the updates the
// World may still run after it feed no input, compare nothing and stop
// nothing.
TEST_F(ReplayVerifier, AWatchedRunEndsAtTheLastRecordOfAPlayLeft) {
    struct Case {
        const char* what;
        std::vector<ReplayRecord> records;
        bool saveBetween;
    };
    const std::vector<Case> cases = {
        {"saved and left", {Rec('T', 5), Rec('E', 5, "save", "between", 1), Rec('X', 0, "saved")}, true},
        {"left without a save", {Rec('T', 5), Rec('X', 0, "left")}, false},
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay();
        ReplayNow()->viewer = true;
        ReplayNow()->path = {ViewerStep{0, ~uint64_t{0}}};
        gCode = -1;
        std::vector<ReplayRecord> records = c.records;
        records[0].inputs = 0x2;
        ReplayNow()->Records() = records;
        Game game;
        game.mSaveName = String("watched.sav");
        uint32_t mask = 0;
        EXPECT_TRUE(ReplayActions(world.get(), &mask));
        EXPECT_EQ(mask, 0x2u) << c.what;
        EndTick(5, {});
        EXPECT_EQ(ReplayNow()->wantBetweenSave, c.saveBetween) << c.what;
        if (ReplayNow()->wantBetweenSave) ReplayRedoBetweenSave();
        EXPECT_TRUE(ReplayViewerDone()) << c.what;
        // The World runs on past the recording's end.
        for (int u = 6; u <= 8; ++u) {
            ReplayWorldUpdateStart(world.get());
            mask = 7;
            EXPECT_TRUE(ReplayActions(world.get(), &mask));
            EXPECT_EQ(mask, 0u) << c.what;
            ReplayEvent(world.get(), "die");
            const std::string out = EndTick(u, {});
            EXPECT_EQ(ReplayViewerStopped(), "") << c.what << "\n" << out;
            EXPECT_EQ(out, "") << c.what;
        }
        EXPECT_TRUE(ReplayViewerDone()) << c.what;
        EXPECT_EQ(ReplayViewerPosition(), 1) << c.what;
        EXPECT_EQ(ReplayNow()->deaths, 0) << c.what;
        EXPECT_EQ(gCode, -1) << c.what;
    }
}

// No key of the keyboard reaches a checked play, bound or not: both key
// states are cleared whatever the recording holds.
TEST_F(ReplayVerifier, NoKeyReachesTheReplay) {
    ReplayNow()->chain.play.actions = false;
    ReplayRecord t = Rec('T', 1);
    t.inputs = (1u << 0) | (1u << 4) | (1u << 11);
    t.pressed = (1u << 4);
    ReplayNow()->Records() = {t};
    std::vector<unsigned char> keys(Input_Core::kKeyCount, 9);
    ReplayKeys(keys.data());
    EXPECT_EQ(std::count(keys.begin(), keys.end(), 0), Input_Core::kKeyCount);
    EXPECT_EQ(RecorderInputKey(12), -1);
    EXPECT_EQ(RecorderInputKey(-1), -1);
}

TEST_F(ReplayVerifier, ARedoneSaveWithAnotherNumberFails) {
    ReplayNow()->Records() = {Rec('E', 1, "save", "between", 1), Rec('T', 2)};
    Game game;  // no save name: nothing is written, no number handed out
    ::testing::internal::CaptureStdout();
    ReplayNow()->wantBetweenSave = true;
    ReplayRedoBetweenSave();
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gCode, 1);
    EXPECT_NE(out.find("REPLAY   save 1 was redone as save 0\n"), std::string::npos) << out;
    EXPECT_FALSE(ReplayNow()->wantBetweenSave);
}

TEST_F(ReplayVerifier, RestoreChecks) {
    ReplayNow()->Records() = {Rec('T', 1)};
    ::testing::internal::CaptureStdout();
    ReplayRestored(world.get(), "");
    std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("REPLAY   a save was restored where the recording has none\n"), std::string::npos);
    ReplayReset();
    BlankReplay();
    gCode = -1;
    ReplayRecord r = Rec('R', 0, "", "", 2);
    ReplayRecord d = Rec('D');
    d.name = "xy";
    ReplayNow()->Records() = {r, d, Rec('T', 1)};
    ::testing::internal::CaptureStdout();
    ReplayRestored(world.get(), "");
    out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("REPLAY   the recording has no state after RESTORE\n"), std::string::npos) << out;
    std::string dirmod;
    EXPECT_EQ(ReplayLastRestore(&dirmod), 2);
    EXPECT_EQ(dirmod, "xy");
    // A matching text state after the restore; DIRMOD of another save number
    // changes nothing.
    ReplayReset();
    BlankReplay();
    gCode = -1;
    env.Set("ZTP_REPLAY_DIRMOD", "3:xx");
    ReplayRecord s = Rec('S');
    s.state = RecorderStateString(world.get());
    ReplayNow()->Records() = {r, d, s, Rec('T', 1)};
    ReplayRestored(world.get(), "");
    EXPECT_EQ(gCode, -1);
    EXPECT_EQ(ReplayNow()->next, 3u);
    EXPECT_EQ(ReplayNow()->segments, 1);
    EXPECT_EQ(ReplayLastRestore(&dirmod), 2);
    EXPECT_EQ(dirmod, "xy");
}

TEST_F(ReplayVerifier, DirectionLettersSetTheDripBossesFactors) {
    DripBoss* live[2] = {new DripBoss(), new DripBoss()};
    for (DripBoss* boss : live) world->objects.Add(boss);
    DripBoss* parked = new DripBoss();
    world->parked.Add(parked);
    struct Case {
        const char* recorded;  // the 'D' record, "" for none
        const char* variable;  // ZTP_REPLAY_DIRMOD, null for unset
        const char* line;
        KespPoint factors[3];
    };
    const KespPoint x(0.9f, 1.0f), y(1.0f, 0.9f), same(1.0f, 1.0f);
    const Case cases[] = {
        {"xy", nullptr, "REPLAY   restore of save 2: 3 drip boss(es), DIRMOD xy\n", {x, y, same}},
        {"", nullptr, "REPLAY   restore of save 2: 3 drip boss(es)\n", {same, same, same}},
        {"xy", "2:yxxxx", "REPLAY   restore of save 2: 3 drip boss(es), DIRMOD yxxxx\n", {y, x, x}},
        {"xy", "3:yyy", "REPLAY   restore of save 2: 3 drip boss(es), DIRMOD xy\n", {x, y, same}},
        {"x", "2yy", "REPLAY   restore of save 2: 3 drip boss(es), DIRMOD x\n", {x, same, same}},
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay();
        gCode = -1;
        for (DripBoss* boss : {live[0], live[1], parked}) boss->axisFactors = same;
        env.Set("ZTP_REPLAY_DIRMOD", c.variable);
        ReplayRecord d = Rec('D');
        d.name = c.recorded;
        ReplayRecord s = Rec('S');
        s.state = RecorderStateString(world.get());
        ReplayNow()->Records() = {Rec('R', 0, "", "", 2)};
        if (c.recorded[0]) ReplayNow()->Records().push_back(d);
        ReplayNow()->Records().push_back(s);
        ::testing::internal::CaptureStdout();
        ReplayRestored(world.get(), "");
        const std::string out = ::testing::internal::GetCapturedStdout();
        DripBoss* bosses[3] = {live[0], live[1], parked};
        for (int i = 0; i < 3; ++i) {
            EXPECT_EQ(bosses[i]->axisFactors.x, c.factors[i].x) << i;
            EXPECT_EQ(bosses[i]->axisFactors.y, c.factors[i].y) << i;
        }
        EXPECT_EQ(gCode, -1);
        // Said in the report, after its verdict, not before it.
        EXPECT_EQ(out, "") << c.recorded << " " << (c.variable ? c.variable : "-");
        ::testing::internal::CaptureStdout();
        ReplayFinish(false, "the end");
        const std::string report = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(report.rfind("REPLAY FAILED ", 0), 0u) << report;
        EXPECT_NE(report.find(c.line), std::string::npos) << report;
    }
}

TEST_F(ReplayVerifier, LevelStartChecksTheSeed) {
    ReplayRecord s = Rec('S');
    s.state = RecorderStateString(world.get());
    ReplayNow()->Records() = {s};
    ReplayNow()->chain.play.header["seed"] = "8";
    ::testing::internal::CaptureStdout();
    ReplayLevelStarted(world.get());
    const std::string out = ::testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("REPLAY   the level loads with seed 9, the recording has 8 (wrong level copy?)\n"),
              std::string::npos)
        << out;
    ReplayReset();
    BlankReplay();
    gCode = -1;
    ReplayNow()->Records() = {s};
    ReplayNow()->chain.play.header["seed"] = "9";
    ReplayLevelStarted(world.get());
    EXPECT_EQ(gCode, -1);
    EXPECT_EQ(ReplayNow()->next, 1u);
    // A second start is not compared.
    ReplayNow()->chain.play.header["seed"] = "8";
    ReplayLevelStarted(world.get());
    EXPECT_EQ(gCode, -1);
}

// A level copy the loader refuses (the recording names its bytes, but this
// game can't read them) is said as such, for the check and the viewer, not
// as a play that went another way.
TEST_F(ReplayVerifier, ALevelCopyThatCantBeReadIsSaidAsSuch) {
    for (const bool viewer : {false, true}) {
        SCOPED_TRACE(viewer ? "viewer" : "check");
        ReplayReset();
        BlankReplay();
        gCode = -1;
        ReplayNow()->viewer = viewer;
        ReplayNow()->expectStart = viewer;
        ReplayNow()->levelShown = "levels/2c164df2.nubbo";
        ReplayRecord s = Rec('S');
        s.state = "another state";
        ReplayNow()->Records() = {s};
        ReplayNow()->chain.play.header["seed"] = "8";
        world->levelRefused = true;
        world->refusalReason = String("the level is damaged");
        ::testing::internal::CaptureStdout();
        ReplayLevelStarted(world.get());
        const std::string out = ::testing::internal::GetCapturedStdout();
        world->levelRefused = false;
        const std::string said = viewer ? "the run's level can't be read: the level is damaged"
                                        : "the level copy levels/2c164df2.nubbo can't be read: the level is damaged";
        if (viewer) {
            EXPECT_EQ(ReplayNow()->stopped, said);
        } else {
            EXPECT_EQ(gCode, 1);
            EXPECT_NE(out.find("REPLAY   " + said + "\n"), std::string::npos) << out;
            EXPECT_EQ(out.find("differs"), std::string::npos) << out;
            EXPECT_EQ(out.find("the level loads with seed"), std::string::npos) << out;
        }
    }
}

// The check's working level goes when it ends only while it holds what it
// wrote there: a level written in its place meanwhile stays.
TEST_F(ReplayVerifier, TheCheckRemovesOnlyTheLevelsItWrote) {
    const std::string sandbox = std::string(GetTruePath(String("sandbox://")).c()) + "/";
    struct Case {
        const char* what;
        const char* after;  // written over it after the check wrote it; null for nothing
        bool kept;
    };
    const Case cases[] = {
        {"untouched", nullptr, false},
        {"another level written there", "EDITED", true},
        {"a longer one", "LEVEL and more", true},
        {"the same bytes written again", "LEVEL", false},
    };
    auto read = [](const std::string& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    for (const Case& c : cases) {
        ReplayReset();
        BlankReplay();
        gCode = -1;
        const std::string name = "replay_level_" + ReplayWorkingTag() + ".nubbo";
        const std::string copy = sandbox + name;
        std::ofstream(copy, std::ios::binary) << "LEVEL";
        ReplayNoteWorkingFile("sandbox://" + name, "LEVEL");
        if (c.after) std::ofstream(copy, std::ios::binary) << c.after;
        ::testing::internal::CaptureStdout();
        ReplayFinish(true, nullptr);
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(gCode, 0) << c.what;
        EXPECT_EQ(std::filesystem::exists(copy), c.kept) << c.what;
        if (c.kept) {
            EXPECT_EQ(read(copy), c.after) << c.what;
        }
        std::filesystem::remove(copy);
    }
}

// The check writes only the saves that a later restore loads; the others are
// numbered and told as if made. A loaded save goes unless a later restore
// loads it again.
TEST_F(ReplayVerifier, OnlySavesALaterRestoreLoadsAreWritten) {
    const std::string sandbox = std::string(GetTruePath(String("sandbox://")).c()) + "/";
    RecorderServices services;
    ScopedGameServices scoped(&services);
    BindReplay(HeldReplay().get());
    // The state after each restore is the World's own.
    ReplayRecord restored = Rec('S');
    restored.state = RecorderStateLine(world.get());
    ReplayNow()->Records() = {Rec('S'),
                              Rec('T', 1),
                              Rec('E', 1, "save", "between", 1),
                              Rec('E', 1, "save", "between", 2),
                              Rec('E', 1, "save", "between", 3),
                              Rec('X', 0, "saved"),
                              Rec('R', 0, "", "", 2),
                              restored,
                              Rec('X', 0, "left"),
                              Rec('R', 0, "", "", 2),
                              restored,
                              Rec('X', 0, "left")};
    ASSERT_TRUE(ReplayPlanSaves());
    ReplayNow()->next = 2;
    Game game;
    for (int n = 1; n <= 3; ++n) {
        std::filesystem::remove(sandbox + ReplaySaveFileName(n));
        game.mSaveName = String(ReplaySaveFileName(n).c_str());
        game.Save();
        EXPECT_EQ(ReplayNow()->saveNumber, n);
        EXPECT_EQ(std::filesystem::exists(sandbox + ReplaySaveFileName(n)), n == 2) << n;
        ++ReplayNow()->next;
    }
    EXPECT_EQ(ReplayWorkingSaves(), 1);
    // The first restore of save 2 keeps it for the second, which drops it.
    ReplayNow()->next = 6;
    ::testing::internal::CaptureStdout();
    ReplayRestored(world.get(), "");
    EXPECT_TRUE(std::filesystem::exists(sandbox + ReplaySaveFileName(2)));
    ReplayNow()->next = 9;
    ReplayRestored(world.get(), "");
    ::testing::internal::GetCapturedStdout();
    // Its segment ends before an update, and the recording with it.
    EXPECT_EQ(gCode, 0);
    EXPECT_EQ(ReplayNow()->segments, 2);
    EXPECT_FALSE(std::filesystem::exists(sandbox + ReplaySaveFileName(2)));
    EXPECT_EQ(ReplayWorkingSaves(), 0);
    ReplayRemoveWorkingFiles();
}

// The host's writer of durable files (a temporary file, fsync, a rename),
// counted.
class CountingHost : public PlatformHost {
public:
    bool WriteFile(const char* path, const char* bytes, int count) override {
        durable.emplace_back(path);
        return PlatformHost::WriteFile(path, bytes, count);
    }
    std::vector<std::string> durable;
};

// A save the check loads again is a working file, written in place without
// the durable writer; the player's saves, outside a replay, still take it.
TEST_F(ReplayVerifier, TheChecksSavesAreWorkingFilesThePlayersAreDurable) {
    const std::string sandbox = std::string(GetTruePath(String("sandbox://")).c()) + "/";
    RecorderServices services;
    ScopedGameServices scoped(&services);
    BindReplay(HeldReplay().get());
    CountingHost host;
    ScopedHost hosted(&host);
    ReplayNow()->Records() = {
        Rec('S'), Rec('T', 1),        Rec('E', 1, "save", "between", 1), Rec('X', 0, "saved"), Rec('R', 0, "", "", 1),
        Rec('S'), Rec('X', 0, "left")};
    ASSERT_TRUE(ReplayPlanSaves());
    for (const bool replaying : {true, false}) {
        BindReplay(replaying ? HeldReplay().get() : nullptr);
        if (ReplayNow()) {
            ReplayNow()->next = 2;
            ReplayNow()->saveNumber = 0;
        }
        host.durable.clear();
        std::filesystem::remove(sandbox + "replay_1.sav");
        Game game;
        game.mSaveName = String("replay_1.sav");
        game.Save();
        game.mSaveName = String("");
        EXPECT_TRUE(std::filesystem::exists(sandbox + "replay_1.sav")) << replaying;
        // The player's save is written durably beside its name, then put in
        // its place.
        if (replaying) {
            EXPECT_TRUE(host.durable.empty());
        } else {
            ASSERT_EQ(host.durable.size(), 1u);
            const std::string name = std::filesystem::path(host.durable[0]).filename().string();
            EXPECT_EQ(name.rfind("replay_1.sav.~", 0), 0u) << name;
            EXPECT_TRUE(OS_Core::IsWriteTemporaryName(name.c_str(), nullptr)) << name;
        }
    }
    BindReplay(HeldReplay().get());
    ReplayRemoveWorkingFiles();
    std::filesystem::remove(sandbox + "replay_1.sav");
}

// More than kMaxKeptSaves saves that wait for a later restore at once make
// the recording unreadable for the check; as many pass.
TEST_F(ReplayVerifier, AtMostSixteenSavesWaitForTheirRestores) {
    for (int waiting : {kMaxKeptSaves, kMaxKeptSaves + 1}) {
        std::vector<ReplayRecord> records = {Rec('S'), Rec('T', 1)};
        for (int n = 1; n <= waiting; ++n) records.push_back(Rec('E', 1, "save", "between", n));
        // Saves nothing loads again, before and after, count for nothing.
        for (int n = 100; n < 140; ++n) records.push_back(Rec('E', 1, "save", "between", n));
        records.push_back(Rec('X', 0, "saved"));
        for (int n = waiting; n >= 1; --n) {
            records.push_back(Rec('R', 0, "", "", n));
            records.push_back(Rec('S'));
            records.push_back(Rec('X', 0, "left"));
        }
        ReplayNow()->Records() = records;
        ::testing::internal::CaptureStdout();
        const bool planned = ReplayPlanSaves();
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(planned, waiting <= kMaxKeptSaves) << waiting;
        if (planned) {
            EXPECT_EQ(out, "");
        } else {
            EXPECT_EQ(out,
                      "REPLAY run.qvxrec: not a readable recording (17 saves wait for later restores at once, "
                      "more than the 16 the check keeps)\n");
        }
    }
}

// What a killed replay noted is removed by the next start: its saves, the
// levels that still hold what it wrote, and the note; a level written over
// meanwhile stays, and so do the notes whose lock a running process holds
// (whatever its process id, in whatever PID namespace) and what they list.
// A note names only files "replay..." right in the per-user folder: a line
// naming another file (an older version put levels elsewhere) or a folder
// removes nothing.
TEST_F(ReplayVerifier, LeftoversOfAKilledReplayAreSwept) {
    const std::string sandbox = std::string(GetTruePath(String("sandbox://")).c()) + "/";
    auto write = [](const std::string& path, const std::string& bytes) {
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    // What the killed check wrote, noted as the check notes it.
    ReplayReset();
    ReplayNoteWorkingFile("sandbox://made/placed.nubbo", "LEVEL");
    ReplayNoteWorkingFile("sandbox://replay_level_77.nubbo", "LEVEL");
    ReplayNoteWorkingFile("sandbox://replay_level_78.nubbo", "LEVEL");
    ReplayNoteWorkingSave("sandbox://replay_77_3.sav");
    ReplayNoteWorkingSave("sandbox://replay_77_4.sav");
    const std::string own = sandbox + "replay_working_" + ReplayWorkingTag() + ".txt";
    ASSERT_TRUE(std::filesystem::exists(own));
    ReplayForgetWorkingFiles();
    // Its note, lock free, with a folder line.
    const std::string dead = sandbox + "replay_working_77.txt";
    std::filesystem::rename(own, dead);
    std::ofstream(dead, std::ios::binary | std::ios::app) << "folder\tsandbox://made/\n";
    write(sandbox + "made/placed.nubbo", "LEVEL");
    write(sandbox + "replay_level_77.nubbo", "LEVEL");
    write(sandbox + "replay_level_78.nubbo", "EDITED");
    write(sandbox + "replay_77_3.sav", "SAVE");
    write(sandbox + "replay_77_4.sav", "SAVE");
    // A running process's note, which lists replay_77_4.sav too: a lock is
    // held on it. Its process id is this process's own, which a check of
    // another PID namespace may have.
    const std::string live = sandbox + "replay_working_" + std::to_string(getpid()) + ".txt";
    write(live, "save\tsandbox://replay_77_4.sav\n");
    OS_Core::FileLock running;
    ASSERT_EQ(running.Take(live, false), OS_Core::FileLock::Result::Taken);
    EXPECT_EQ(ReplaySweepWorkingFiles(), 2);
    EXPECT_FALSE(std::filesystem::exists(sandbox + "replay_level_77.nubbo"));
    EXPECT_FALSE(std::filesystem::exists(sandbox + "replay_77_3.sav"));
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "made/placed.nubbo"));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "replay_level_78.nubbo"));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "replay_77_4.sav"));
    EXPECT_TRUE(std::filesystem::exists(live));
    // A note's line cut short by the kill, and lines naming files outside
    // the per-user folder or other saves, remove nothing.
    write(sandbox + "settings.txt", "KEEP");
    write(sandbox + "replay_settings.txt", "KEEP");
    write(dead,
          "save\tsandbox://replay_77_4.sav\nsave\tsandbox://settings.txt\nsave\tsandbox://replay_settings.txt\n"
          "save\tsandbox://made/replay_1.sav\nlevel\t4\t0\tsandbox://../x\nsave\tsandbox://rep");
    write(sandbox + "made/replay_1.sav", "KEEP");
    // The running process ended: its note goes too.
    running.Release();
    EXPECT_EQ(ReplaySweepWorkingFiles(), 1);
    EXPECT_FALSE(std::filesystem::exists(sandbox + "replay_77_4.sav"));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "settings.txt"));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "replay_settings.txt"));
    EXPECT_TRUE(std::filesystem::exists(sandbox + "made/replay_1.sav"));
    EXPECT_FALSE(std::filesystem::exists(dead));
    EXPECT_FALSE(std::filesystem::exists(live));
    std::filesystem::remove(sandbox + "settings.txt");
    std::filesystem::remove(sandbox + "replay_settings.txt");
    std::filesystem::remove(sandbox + "replay_level_78.nubbo");
    std::filesystem::remove_all(sandbox + "made");
}

// A process names its working files with the tag of the note it holds: its
// process id, or the next free "<pid>-<n>" while another process (of another
// PID namespace) holds that note. A note of its own name that an ended
// process left is swept when it takes it, and its own note is never swept
// while it holds it.
TEST_F(ReplayVerifier, WorkingFilesAreNamedForTheProcessThatHoldsTheirNote) {
    const std::string sandbox = std::string(GetTruePath(String("sandbox://")).c()) + "/";
    const std::string pid = std::to_string(getpid());
    auto note = [&](const std::string& tag) { return sandbox + "replay_working_" + tag + ".txt"; };
    auto write = [](const std::string& path, const std::string& bytes) {
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    };
    struct Case {
        const char* what;
        int held;         // notes "<pid>", "<pid>-2", ... that others hold
        bool left;        // an ended process left the note the process takes
        const char* tag;  // after the pid
    };
    const Case cases[] = {
        {"alone", 0, false, ""},
        {"a note of its id left behind", 0, true, ""},
        {"its id held by another", 1, false, "-2"},
        {"two held, the next left behind", 2, true, "-3"},
    };
    for (const Case& c : cases) {
        ReplayReset();
        std::vector<std::unique_ptr<OS_Core::FileLock>> others;
        for (int k = 1; k <= c.held; ++k) {
            const std::string tag = k == 1 ? pid : pid + "-" + std::to_string(k);
            write(note(tag), "save\tsandbox://replay_" + tag + "_1.sav\n");
            write(sandbox + "replay_" + tag + "_1.sav", "THEIRS");
            others.push_back(std::make_unique<OS_Core::FileLock>());
            ASSERT_EQ(others.back()->Take(note(tag), false), OS_Core::FileLock::Result::Taken) << c.what;
        }
        const std::string expected = pid + c.tag;
        if (c.left) {
            write(note(expected), "save\tsandbox://replay_" + expected + "_1.sav\n");
            write(sandbox + "replay_" + expected + "_1.sav", "LEFT");
        }
        EXPECT_EQ(ReplayWorkingTag(), expected) << c.what;
        EXPECT_EQ(ReplaySaveFileName(1), "replay_" + expected + "_1.sav") << c.what;
        // What was left under the name taken is gone; the note is empty,
        // held, and the sweep of a start passes it by.
        EXPECT_FALSE(std::filesystem::exists(sandbox + ReplaySaveFileName(1))) << c.what;
        EXPECT_EQ(std::filesystem::file_size(note(expected)), 0u) << c.what;
        EXPECT_TRUE(OS_Core::FileLockHeld(note(expected))) << c.what;
        ReplayNoteWorkingSave("sandbox://" + ReplaySaveFileName(1));
        write(sandbox + ReplaySaveFileName(1), "OURS");
        EXPECT_EQ(ReplaySweepWorkingFiles(), 0) << c.what;
        EXPECT_TRUE(std::filesystem::exists(sandbox + ReplaySaveFileName(1))) << c.what;
        // The others' files stay.
        for (int k = 1; k <= c.held; ++k) {
            const std::string tag = k == 1 ? pid : pid + "-" + std::to_string(k);
            EXPECT_TRUE(std::filesystem::exists(sandbox + "replay_" + tag + "_1.sav")) << c.what;
            std::filesystem::remove(sandbox + "replay_" + tag + "_1.sav");
            std::filesystem::remove(note(tag));
        }
        ReplayRemoveWorkingFiles();
        EXPECT_FALSE(std::filesystem::exists(note(expected))) << c.what;
        EXPECT_FALSE(std::filesystem::exists(sandbox + "replay_" + expected + "_1.sav")) << c.what;
    }
}

TEST_F(ReplayVerifier, HooksWithoutARecording) {
    BindReplay(nullptr);
    int number = 5;
    const String name = Services().RecorderSaveIdentity(&number);
    EXPECT_EQ(number, 0);
    EXPECT_STREQ(name.c(), "");
    // A bot steers every tick, also while a replay runs.
    RecorderSetBot([](World*) -> uint32_t { return 0x20; }, [](World*) {});
    BindReplay(HeldReplay().get());
    uint32_t mask = 0;
    EXPECT_TRUE(Services().RecorderReplayActions(world.get(), &mask));
    EXPECT_EQ(mask, 0x20u);
    EXPECT_TRUE(RecorderBotActive());
    RecorderSetBot(nullptr, nullptr);
    // Other event names reach the verifier only.
    ReplayNow()->tickEvents.clear();
    Services().RecorderEvent(world.get(), "bump");
    ASSERT_EQ(ReplayNow()->tickEvents.size(), 1u);
    EXPECT_EQ(ReplayNow()->tickEvents[0], "bump");
}

// The paths a note's line or a downloaded recording's level file may name:
// in the folder of their scheme, never above it, nothing unprintable.
TEST(ReplayPathWithin, OnlyPathsThatStayInTheirFolder) {
    struct Case {
        std::string path;
        const char* scheme;
        bool within;
    } const cases[] = {
        {"sandbox://replay_1_2.sav", "sandbox://", true},
        {"sandbox://EXTRALEVELS64/MINE.nubbo", "sandbox://", true},
        {"data://NOVICELEVEL.nubbo", "data://", true},
        {"data://NOVICELEVEL.nubbo", "sandbox://", false},
        {"sandbox://a.sav", "data://", false},
        {"Sandbox://a.sav", "sandbox://", false},
        {"sandbox:/a.sav", "sandbox://", false},
        {"/home/me/a.sav", "sandbox://", false},
        {"", "sandbox://", false},
        {"sandbox://../a.sav", "sandbox://", false},
        {"sandbox://made/../../a.sav", "sandbox://", false},
        {"sandbox://..\\a.sav", "sandbox://", false},
        {"sandbox://a\nb.sav", "sandbox://", false},
        {std::string("sandbox://a\x1f.sav"), "sandbox://", false},
        {std::string("sandbox://a\0.sav", 16), "sandbox://", false},
    };
    for (const Case& c : cases) EXPECT_EQ(ReplayPathWithin(c.path, c.scheme), c.within) << c.path;
}

}  // namespace
