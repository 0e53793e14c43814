// A play recorded through the real hooks on a text-grid World, read back,
// and replayed against a fresh World by the verifier.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "game/entities/robot.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/world_text.h"

namespace {

uint32_t BotMask(World* world) {
    // Right, a jump now and then, left for a while, shots.
    const int t = world->tick;
    uint32_t mask = (t / 150) % 2 == 0 ? World::kActRight : World::kActLeft;
    if (t % 40 == 5) mask |= World::kActJump;
    if (t % 90 == 7) mask |= World::kActShoot;
    return mask;
}
int gBotWins = 0;
void BotWin(World*) { ++gBotWins; }

int gExitCode = -1;
void CatchExit(int code) {
    if (gExitCode < 0) gExitCode = code;
}

const std::vector<std::string> kRows = {
    "#..................#",
    "#.R................#",
    "#.........#........#",
    "####################",
};

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class RecordingWriter : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPlatformHost();
        char pattern[] = "/tmp/ztp-rec-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        env.Set("QVX_RECORDINGS", folder.c_str());
        env.Set("ZTP_REPLAY_INPUTS", nullptr);
        env.Set("TZ", "UTC");
        // The saves made go to a per-user folder of the case's own.
        env.Set("HOME", folder.c_str());
        env.Set("XDG_DATA_HOME", (folder + "/data").c_str());
        OS_Core::ResetFolderCache();
        ReplayReset();
        Rec3Reset();
        gExitCode = -1;
        mPreviousExit = gReplayExit;
        gReplayExit = CatchExit;
        RecorderSetBot(BotMask, BotWin);
        gReplayCameraWidth = 569.0f;
    }
    void TearDown() override {
        gReplayExit = mPreviousExit;
        gTempSaveName = String("");
        gWorld = nullptr;
        world.reset();
        gReplayCameraWidth = 0.0f;
        RecorderSetBot(nullptr, nullptr);
        ReplayReset();
        Rec3Reset();
        std::filesystem::remove_all(folder);
    }
    World* NewWorld(int physics = 1) {
        gPhysicsRand.Seed(777);
        world = test_world::MakeWorld(kRows, physics);
        gWorld = world.get();
        // Steerable from the first tick, as the object tests make it.
        if (Robot* robot = world->robot) {
            robot->live = false;
            robot->stunTicks = 0;
            robot->FixPosition(true);
        }
        return world.get();
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++services.counter;
            world->Update();
        }
    }
    // Records n ticks of the bot and ends the play; the file's path.
    std::string Record(int n) {
        NewWorld();
        Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
        Ticks(n);
        Services().RecorderLevelEnded(world.get());
        return folder + "/" + Rec3LastFinishedName();
    }
    // A resume save made at "sandbox://" + name holding bytes: recorded, and
    // the one the next resume loads.
    void SaveMade(const std::string& name, const std::string& bytes = "a resume save") {
        const std::string path = Host().FixPath(("sandbox://" + name).c_str());
        std::filesystem::create_directories(std::filesystem::path(path).parent_path());
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        Services().RecorderSaved(String(("sandbox://" + name).c_str()), bytes);
        gTempSaveName = String(name.c_str());
    }
    bool Load(const std::string& path) {
        ReplayReset();
        ::testing::internal::CaptureStdout();
        const bool ok = HoldReplay(ReplayOpen(path));
        const std::string out = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(ok) << out;
        return ok;
    }
    // Replays the loaded recording on a fresh World; the report.
    std::string Replay(int limit) {
        RecorderSetBot(nullptr, nullptr);
        env.Set("QVX_RECORDINGS", nullptr);
        ::testing::internal::CaptureStdout();
        NewWorld();
        Services().RecorderLevelStarted(world.get(), String("sandbox://replay_level.nubbo"), false);
        for (int i = 0; i < limit && gExitCode < 0; ++i) world->Update();
        return ::testing::internal::GetCapturedStdout();
    }

    CountingRecorder services{1000, 320.0f};
    ScopedGameServices scoped{&services};
    ScopedEnv env;
    std::string folder;
    std::unique_ptr<World> world;
    void (*mPreviousExit)(int) = nullptr;
};

TEST_F(RecordingWriter, FileNameHeaderAndNoLevelCopyOfAnUnreadableLevel) {
    const std::string path = Record(20);
    const std::string name = Rec3LastFinishedName();
    // "YYYYmmdd-HHMMSS-mmm_TEST.qvxrec"
    ASSERT_EQ(name.size(), std::string("20261214-044500-123_TEST.qvxrec").size()) << name;
    EXPECT_EQ(name.substr(8, 1), "-");
    EXPECT_EQ(name.substr(15, 1), "-");
    EXPECT_EQ(name.substr(19), "_TEST.qvxrec");
    EXPECT_FALSE(std::filesystem::exists(folder + "/levels") && !std::filesystem::is_empty(folder + "/levels"));
    ASSERT_TRUE(Load(path));
    EXPECT_EQ(ReplayNow()->chain.play.header["level_source"], "builtin");
    EXPECT_EQ(ReplayNow()->chain.play.header["title"], "TEST");
    EXPECT_EQ(ReplayNow()->chain.play.header["level_file"], "data://TEST.nubbo");
    EXPECT_EQ(ReplayNow()->chain.play.header["seed"], "777");
    EXPECT_EQ(ReplayNow()->chain.play.header["physics_version"], "1");
    EXPECT_EQ(ReplayNow()->chain.play.header["resolution"], "569x320");
    EXPECT_EQ(ReplayNow()->Records().size(), 22u);  // S, 20 T, X
    EXPECT_EQ(ReplayNow()->Records().back().name, "left");
    // The counter advanced one a tick: no clock marks.
    for (size_t i = 1; i <= 20; ++i) EXPECT_EQ(ReplayNow()->Records()[i].frame, 1000u + i);
}

// A level that did not start (the one cell saying why it was refused) is no
// play: nothing is written for it, not even a level copy.
TEST_F(RecordingWriter, ALevelThatDidNotStartIsNotRecorded) {
    NewWorld();
    world->LoadRefusalLevel(String("the file can't be read"));
    Services().RecorderLevelStarted(world.get(), String("sandbox://downloaded.nubbo"), false);
    Ticks(20);
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(Rec3LastFinishedName(), "");
    EXPECT_FALSE(Rec3Recording(world.get()));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
}

TEST_F(RecordingWriter, TwoSegmentsOfOnePlay) {
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
    Ticks(1200);
    int number = -1;
    const String identity = Services().RecorderSaveIdentity(&number);
    EXPECT_EQ(number, 1);
    EXPECT_EQ(std::string(identity.c()), Rec3OpenNameNow());
    SaveMade("RESUME_TEST.sav");
    Services().RecorderLevelEnded(world.get());
    const std::string name = Rec3LastFinishedName();

    // Resumed from that save: the same file gains a segment.
    Services().RecorderLoadedIdentity(String(name.c_str()), 1);
    Services().RecorderLevelResumed(world.get());
    Ticks(10);
    Services().RecorderEvent(world.get(), "win");
    Ticks(1);
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(gBotWins, 1);

    ASSERT_TRUE(Load(folder + "/" + name));
    std::string kinds;
    const std::vector<ReplayRecord> records = ReplayNow()->Records().Expanded();
    std::vector<const ReplayRecord*> keyed;
    for (const ReplayRecord& r : records) {
        if (r.kind != 'T') kinds += r.kind;
        if (r.kind == 'E') kinds += r.name;
        if (r.kind == 'T' && r.hasKeyframe && keyed.size() < 3) keyed.push_back(&r);
    }
    EXPECT_EQ(kinds, "SEsaveXRSEwinX");
    // Keyframes after updates 500, 1000 and 1200 of the first segment.
    ASSERT_EQ(keyed.size(), 3u);
    EXPECT_EQ(keyed[0]->tick, 500u);
    EXPECT_EQ(keyed[1]->tick, 1000u);
    EXPECT_EQ(keyed[2]->tick, 1200u);
    const ReplayRecord* save = nullptr;
    const ReplayRecord* end1 = nullptr;
    for (const ReplayRecord& r : records) {
        if (r.kind == 'E' && r.name == "save") save = &r;
        if (r.kind == 'X' && !end1) end1 = &r;
    }
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->line, "E 1200 save 1 between");
    EXPECT_EQ(end1->name, "saved");
    EXPECT_EQ(ReplayNow()->Records().back().name, "won");
    EXPECT_EQ(ReplayNow()->Records()[ReplayNow()->Records().size() - 15].kind, 'R');
}

TEST_F(RecordingWriter, NegativeNumbersAreTenByteVarints) {
    Services().SetCurrentLevel(-1);
    services.counter = -5;
    Record(3);
    const std::string& bytes = Rec3FileBytes();
    // game_type (field 11) of -1: tag 0x58 and ten bytes ending in 0x01.
    const std::string gameType = std::string("\x58") + std::string(9, '\xFF') + "\x01";
    EXPECT_NE(bytes.find(gameType), std::string::npos);
    // start_frame (field 3 of the segment) of -5.
    const std::string startFrame = std::string("\x18\xFB") + std::string(8, '\xFF') + "\x01";
    EXPECT_NE(bytes.find(startFrame), std::string::npos);
    Services().SetCurrentLevel(0);
}

TEST_F(RecordingWriter, ClockMarksWhereTheCounterJumped) {
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
    Ticks(3);
    services.counter += 4;  // four updates without a tick
    Ticks(2);
    services.counter -= 3;  // and back
    Ticks(1);
    Services().RecorderLevelEnded(world.get());
    ASSERT_TRUE(Load(folder + "/" + Rec3LastFinishedName()));
    const uint32_t frames[6] = {1001, 1002, 1003, 1008, 1009, 1007};
    for (int i = 0; i < 6; ++i) EXPECT_EQ(ReplayNow()->Records()[1 + i].frame, frames[i]) << i;
}

TEST_F(RecordingWriter, ZoomChangesOnlyInPhysicsOne) {
    for (int physics : {1, 2}) {
        ReplayReset();
        NewWorld(physics);
        Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
        Ticks(2);
        // Two changes before one tick: one event with the later zoom.
        world->zoom = 1.5f;
        Rec3WorldUpdateStart(world.get());
        world->zoom = 2.0f;
        Ticks(1);
        Services().RecorderLevelEnded(world.get());
        ASSERT_TRUE(Load(folder + "/" + Rec3LastFinishedName()));
        int zooms = 0;
        for (const ReplayRecord& r : ReplayNow()->Records())
            if (r.hasZoom) {
                ++zooms;
                EXPECT_EQ(r.zoomBits, 0x40000000u);  // 2.0f
                EXPECT_EQ(r.tick, 3u);
            }
        EXPECT_EQ(zooms, physics == 1 ? 1 : 0) << physics;
        EXPECT_EQ(ReplayNow()->chain.play.header.count("resolution"), physics == 1 ? 1u : 0u) << physics;
    }
}

TEST_F(RecordingWriter, NamesAndSavesWithoutANumber) {
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://"), false);
    const std::string name = Rec3OpenNameNow();
    EXPECT_EQ(name.substr(name.size() - 8), "_.qvxrec") << name;
    // A save before any number was handed out records nothing.
    SaveMade("x.sav");
    Ticks(1);
    Services().RecorderLevelEnded(world.get());
    ASSERT_TRUE(Load(folder + "/" + name));
    for (const ReplayRecord& r : ReplayNow()->Records()) EXPECT_NE(r.kind, 'E');
    EXPECT_EQ(ReplayNow()->Records().back().name, "left");
    // Odd bytes of the stem become '_'.
    ReplayReset();
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("sandbox://my lev\\el.v2.quorlet"), false);
    EXPECT_EQ(Rec3OpenNameNow().substr(19), "_el_v2.qvxrec");
    Services().RecorderLevelEnded(world.get());
    ASSERT_TRUE(Load(folder + "/" + Rec3LastFinishedName()));
    EXPECT_EQ(ReplayNow()->chain.play.header["level_source"], "file");
}

TEST_F(RecordingWriter, AResumeNamingAnotherRecordingContinuesItsFile) {
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
    Ticks(5);
    int number = 0;
    Services().RecorderSaveIdentity(&number);
    SaveMade("a.sav");
    Services().RecorderLevelEnded(world.get());
    const std::string first = Rec3LastFinishedName();
    // Another play opens another recording.
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://OTHER.nubbo"), false);
    Ticks(2);
    // The first play's save is resumed: its file gains the segment, and the
    // next save is numbered after the restored one.
    Services().RecorderLoadedIdentity(String(first.c_str()), 1);
    Services().RecorderLevelResumed(world.get());
    EXPECT_EQ(Rec3OpenNameNow(), first);
    Ticks(1);
    Services().RecorderSaveIdentity(&number);
    EXPECT_EQ(number, 2);
    SaveMade("a.sav");
    Services().RecorderLevelEnded(world.get());
    ASSERT_TRUE(Load(folder + "/" + first));
    std::string kinds;
    for (const ReplayRecord& r : ReplayNow()->Records())
        if (r.kind != 'T') kinds += r.kind;
    EXPECT_EQ(kinds, "SEXRSEX");
    ReplayReset();
    // A name with a folder in it, and no save to carry, records nothing.
    gTempSaveName = String("");
    Services().RecorderLoadedIdentity(String("../x.qvxrec"), 1);
    Services().RecorderLevelResumed(world.get());
    EXPECT_EQ(Rec3OpenNameNow(), first);
    Ticks(1);
    Services().RecorderLevelEnded(world.get());
    EXPECT_FALSE(std::filesystem::exists(folder + "/../x.qvxrec"));
}

std::vector<std::string> gLogged;
void KeepLine(const char* text) { gLogged.push_back(text); }

TEST_F(RecordingWriter, AFailedWriteIsLogged) {
    // The recordings "folder" is a file: nothing can be written under it.
    const std::string blocked = folder + "/blocked";
    std::ofstream(blocked) << "x";
    env.Set("QVX_RECORDINGS", blocked.c_str());
    gLogged.clear();
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = KeepLine;
    Record(3);
    gConsoleSink = previous;
    // Logged once, with the recording's name; and no recording counts as
    // finished.
    const std::string start = "Level: couldn't write " + blocked + "/";
    const auto written = [&](const std::string& logged) {
        return logged.rfind(start, 0) == 0 && logged.size() > start.size() &&
               logged.find(".qvxrec") != std::string::npos;
    };
    EXPECT_EQ(std::count_if(gLogged.begin(), gLogged.end(), written), 1) << start;
    EXPECT_EQ(Rec3LastFinishedName(), "");
    EXPECT_EQ(ReadFile(blocked), "x");
}

// Plain files, whose writes fail while `failing` is set.
class RecordingWriteFault : public HostServices {
public:
    bool WriteFile(const char* path, const char* bytes, int count) override {
        if (failing) return false;
        return HostServices::WriteFile(path, bytes, count);
    }
    bool failing = false;
};

// A play resumed from a save that the recording on disk lacks goes into a
// new recording of the same level, which carries the save; within one run
// the recording in memory holds the save and goes on, whatever its last
// write did.
TEST_F(RecordingWriter, AResumeFromASaveTheFileLacksGoesIntoANewFile) {
    RecordingWriteFault fault;
    fault.mRoot = folder + "/root";
    ScopedHost scopedFault(&fault);
    // The save the play resumes from, as the Game has just read it.
    const std::string saveBytes = std::string("a resume save\0of some bytes", 27);
    std::filesystem::create_directories(folder + "/root/sandbox");
    std::ofstream(folder + "/root/sandbox/RESUME_TEST.sav", std::ios::binary) << saveBytes;
    gTempSaveName = String("RESUME_TEST.sav");
    gLogged.clear();
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = KeepLine;
    const auto save = [&] {
        int number = 0;
        Services().RecorderSaveIdentity(&number);
        SaveMade("RESUME_TEST.sav", saveBytes);
        return number;
    };
    const auto resume = [&](const std::string& name, int number) {
        Services().RecorderLoadedIdentity(String(name.c_str()), number);
        Services().RecorderLevelResumed(world.get());
    };
    const auto outline = [&](const std::string& name) {
        const std::string bytes = ReadFile(folder + "/" + name);
        ReplayReset();
        ::testing::internal::CaptureStdout();
        ReplayFromBytes(bytes, name);
        ::testing::internal::GetCapturedStdout();
        std::string kinds;
        for (const ReplayRecord& r : ReplayNow()->Records().Expanded())
            if (r.kind != 'T') kinds += r.kind == 'R' ? "R" + std::to_string(r.number) : std::string(1, r.kind);
        ReplayReset();
        return kinds;
    };
    const auto logged = [&](const std::string& text) {
        return std::count_if(gLogged.begin(), gLogged.end(),
                             [&](const std::string& line) { return line.find(text) != std::string::npos; });
    };

    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
    Ticks(5);
    EXPECT_EQ(save(), 1);
    Services().RecorderLevelEnded(world.get());
    const std::string name = Rec3LastFinishedName();
    const std::string whole = ReadFile(folder + "/" + name);
    // Resumed in the same run; its recording can't be written when it ends.
    resume(name, 1);
    Ticks(5);
    EXPECT_EQ(save(), 2);
    fault.failing = true;
    Services().RecorderLevelEnded(world.get());
    fault.failing = false;
    EXPECT_EQ(logged("Level: couldn't write "), 1);
    EXPECT_EQ(ReadFile(folder + "/" + name), whole);
    // Resumed in the same run again: the recording goes on, and its next
    // write holds every segment.
    resume(name, 2);
    EXPECT_EQ(Rec3OpenNameNow(), name);
    Ticks(3);
    EXPECT_EQ(save(), 3);
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(outline(name), "SEXR1SEXR2SEX");
    const std::string three = ReadFile(folder + "/" + name);
    // Resumed once more; the game ends before the segment does (killed
    // between the save and the recording's write).
    resume(name, 3);
    Ticks(2);
    EXPECT_EQ(save(), 4);
    Rec3Reset();
    EXPECT_EQ(logged("doesn't hold"), 0);

    // Resumed from that save in the next run: a new recording.
    resume(name, 4);
    const std::string apart = Rec3OpenNameNow();
    EXPECT_NE(apart, name);
    EXPECT_EQ(apart.substr(19), "_TEST.qvxrec");
    EXPECT_EQ(logged("Level: recording " + name +
                     " doesn't hold save 4 (a write of it failed or was cut short); this "
                     "play is recorded in " +
                     apart + ", which carries save 4"),
              1);
    Ticks(2);
    EXPECT_EQ(save(), 5);
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(Rec3LastFinishedName(), apart);
    EXPECT_EQ(ReadFile(folder + "/" + name), three);
    EXPECT_EQ(outline(apart), "R4SEX");
    // The old file's format and header, then the play.
    size_t header = 3;
    size_t length = 0;
    for (int shift = 0; header < three.size(); shift += 7) {
        const unsigned char byte = static_cast<unsigned char>(three[header++]);
        length |= static_cast<size_t>(byte & 0x7F) << shift;
        if (byte < 0x80) break;
    }
    header += length;
    ASSERT_EQ(three.substr(0, 3), std::string("\x08\x04\x12", 3));
    ASSERT_LT(header, three.size());
    EXPECT_EQ(ReadFile(folder + "/" + apart).substr(0, header), three.substr(0, header));
    // The check reads it, and starts from the save it carries.
    ReplayReset();
    ::testing::internal::CaptureStdout();
    EXPECT_TRUE(HoldReplay(ReplayOpen(folder + "/" + apart)));
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(ReplayNow()->chain.play.carriedSave, saveBytes);
    EXPECT_EQ(ReplayNow()->chain.play.header["carried_from"], name);
    gConsoleSink = previous;
}

// A resume goes on in the recording that made its save only when the save
// is byte for byte the one made (its SHA-256 noted at the save): an edited
// save, or a recording of an older game that noted none, goes on in a new
// file carrying the save, which a check plays from that save alone.
TEST_F(RecordingWriter, AResumeGoesOnInItsFileOnlyFromTheSaveItMade) {
    const std::string made = std::string("a resume save\0of some bytes", 27);
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
    Ticks(5);
    int number = 0;
    Services().RecorderSaveIdentity(&number);
    SaveMade("RESUME_TEST.sav", made);
    Services().RecorderLevelEnded(world.get());
    const std::string name = Rec3LastFinishedName();
    // A recording of an older game: the fixture made before saves were noted.
    const std::string older = "20250101-000000-000_NOVICELEVEL.qvxrec";
    std::filesystem::copy_file(std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/NOVICELEVEL_RESUMED.qvxrec",
                               folder + "/" + older);
    std::string edited = made;
    edited[3] ^= 1;
    const struct {
        const char* what;
        std::string recording, save, why;
    } cases[] = {
        {"the save as made", name, made, ""},
        {"a byte of it changed", name, edited, "save 1 isn't byte for byte the one recording " + name + " made"},
        {"a byte more", name, made + "x", "save 1 isn't byte for byte the one recording " + name + " made"},
        {"an older game's recording", older, made,
         "recording " + older + " noted no SHA-256 of save 1 (a recording of an older game)"},
    };
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = KeepLine;
    for (const auto& c : cases) {
        gLogged.clear();
        std::ofstream(Host().FixPath("sandbox://RESUME_TEST.sav"), std::ios::binary | std::ios::trunc) << c.save;
        gTempSaveName = String("RESUME_TEST.sav");
        NewWorld();
        Services().RecorderLoadedIdentity(String(c.recording.c_str()), 1);
        Services().RecorderLevelResumed(world.get());
        const std::string open = Rec3OpenNameNow();
        Ticks(2);
        Services().RecorderLevelEnded(world.get());
        if (c.why.empty()) {
            EXPECT_EQ(open, c.recording) << c.what;
            continue;
        }
        EXPECT_NE(open, c.recording) << c.what;
        EXPECT_EQ(std::count(gLogged.begin(), gLogged.end(),
                             "Level: " + c.why + "; this play is recorded in " + open + ", which carries save 1"),
                  1)
            << c.what;
        Recording apart;
        ASSERT_TRUE(ReadRecordingFile(folder + "/" + open, apart, nullptr)) << c.what;
        EXPECT_EQ(apart.carriedSave, c.save) << c.what;
        EXPECT_EQ(apart.Header("carried_from"), c.recording) << c.what;
    }
    gConsoleSink = previous;
}

// The play's log lines name the recording it writes, and only that one: a
// play nothing records (no folder) names none, not even the one before it,
// and a replay names none unless it is recorded again.
TEST_F(RecordingWriter, LogLinesNameOnlyTheRecordingOfThePlay) {
    gLogged.clear();
    void (*previous)(const char*) = gConsoleSink;
    gConsoleSink = KeepLine;
    const auto levelLines = [] {
        std::vector<std::string> lines;
        for (const std::string& line : gLogged)
            if (line.rfind("Level: ", 0) == 0) lines.push_back(line);
        gLogged.clear();
        return lines;
    };
    // A World logs its end again when it goes: gone before the next play.
    const auto dropWorld = [&] {
        gWorld = nullptr;
        world.reset();
        gLogged.clear();
    };
    const std::string path = Record(3);
    const std::string name = Rec3LastFinishedName();
    ASSERT_FALSE(name.empty());
    EXPECT_EQ(levelLines(), (std::vector<std::string>{"Level: started data://TEST.nubbo, recording " + name,
                                                      "Level: ended, recording " + name + " finished"}));
    // No recordings folder: the bot's play is not recorded.
    dropWorld();
    env.Set("QVX_RECORDINGS", nullptr);
    Record(3);
    EXPECT_EQ(levelLines(), (std::vector<std::string>{"Level: started data://TEST.nubbo", "Level: ended"}));
    // A resume from a save that names no recording, unrecorded.
    dropWorld();
    Services().RecorderLoadedIdentity(String(""), 2);
    NewWorld();
    Services().RecorderLevelResumed(world.get());
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(levelLines(), (std::vector<std::string>{"Level: resumed from save 2", "Level: ended"}));
    // A replay (as the viewer runs one) that nothing records.
    dropWorld();
    ASSERT_TRUE(Load(path));
    Replay(2);
    Services().RecorderLevelEnded(world.get());
    EXPECT_EQ(levelLines(),
              (std::vector<std::string>{"Level: started sandbox://replay_level.nubbo (a replay)", "Level: ended"}));
    gConsoleSink = previous;
}

TEST_F(RecordingWriter, ReplayOfTheRecordingPasses) {
    const std::string path = Record(1100);
    ASSERT_TRUE(Load(path));
    const std::string report = Replay(5000);
    EXPECT_EQ(gExitCode, 0) << report;
    EXPECT_EQ(report.rfind("REPLAY PASSED " + Rec3LastFinishedName() + "\n", 0), 0u) << report;
    EXPECT_NE(report.find("REPLAY   1100 updates matched in 1 segment(s)\n"), std::string::npos) << report;
    EXPECT_NE(report.find("REPLAY   deaths: 0\n"), std::string::npos);
}

TEST_F(RecordingWriter, AChangedInputFailsAtTheNextKeyframe) {
    const std::string path = Record(700);
    ASSERT_TRUE(Load(path));
    std::vector<ReplayRecord> records = ReplayNow()->Records().Expanded();
    for (ReplayRecord& r : records)
        if (r.kind == 'T' && r.tick >= 490 && r.tick < 500) r.inputs = World::kActRight | World::kActJump;
    ReplayNow()->Records() = records;
    const std::string report = Replay(5000);
    EXPECT_EQ(gExitCode, 1) << report;
    EXPECT_EQ(report.rfind("REPLAY FAILED ", 0), 0u) << report;
    EXPECT_NE(report.find("REPLAY   the keyframe after update 500 differs (the 499 updates before it ran):\n"
                          "REPLAY     state hash: recorded "),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("REPLAY     timer: recorded "), std::string::npos) << report;
}

TEST_F(RecordingWriter, ReplayedUpdatesRestoreTheCounter) {
    Record(5);
    ASSERT_TRUE(Load(folder + "/" + Rec3LastFinishedName()));
    services.counter = 0;
    Replay(3);
    // The counter was set from the records before each tick.
    EXPECT_EQ(services.counter, 1003);
}

// A replay re-recorded under QVX_RECORDINGS takes the replayed file's name,
// cut (between UTF-8 sequences) so that it and its temporary name fit.
TEST_F(RecordingWriter, ARerecordOfALongNameIsCutToFit) {
    const std::string path = Record(20);
    std::string base = "a";
    for (int i = 0; i < 121; ++i) base += "\xc3\xa9";
    const std::string replayed = folder + "/replayed/" + base + ".qvxrec";
    std::filesystem::create_directories(folder + "/replayed");
    std::filesystem::copy_file(path, replayed);
    ASSERT_TRUE(Load(replayed));
    const std::string again = folder + "/again";
    std::filesystem::create_directories(again);
    RecorderSetBot(nullptr, nullptr);
    env.Set("QVX_RECORDINGS", again.c_str());
    ::testing::internal::CaptureStdout();
    NewWorld();
    Services().RecorderLevelStarted(world.get(), String("sandbox://replay_level.nubbo"), false);
    for (int i = 0; i < 100 && gExitCode < 0; ++i) world->Update();
    Services().RecorderLevelEnded(world.get());
    const std::string report = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(gExitCode, 0) << report;
    // 224 bytes would end inside the 112th "\xc3\xa9": it goes whole.
    std::string fitted = "a";
    for (int i = 0; i < 111; ++i) fitted += "\xc3\xa9";
    fitted += ".qvxrec";
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(again))
        if (entry.path().filename() != "levels") names.push_back(entry.path().filename());
    EXPECT_EQ(names, std::vector<std::string>{fitted});
    EXPECT_EQ(Rec3LastFinishedName(), fitted);
}

// A replay re-recorded under QVX_RECORDINGS never takes the name of a file
// that is there: not the checked file's (QVX_RECORDINGS its own folder), nor
// an earlier re-recording's. It takes the first free "NAME-N.qvxrec" once
// its check passes; a check ended early (its play cut short, as a SIGTERM's
// stop ends it) writes nothing.
TEST_F(RecordingWriter, ARerecordNeverReplacesAFile) {
    const std::string path = Record(600);
    const std::string replayed = folder + "/checked/run.qvxrec";
    std::filesystem::create_directories(folder + "/checked");
    std::filesystem::copy_file(path, replayed);
    const std::string bytes = ReadFile(replayed);
    const struct {
        const char* name;
        const char* recordings;          // under folder
        std::vector<const char*> there;  // files there before; a trailing '/' makes a folder
        int updates;                     // of the replay, before the play ends
        const char* written;             // null: nothing
    } cases[] = {
        {"in the checked file's folder", "checked", {}, 1000, "run-2.qvxrec"},
        {"after two earlier re-recordings", "again", {"run.qvxrec", "run-2.qvxrec"}, 1000, "run-3.qvxrec"},
        {"a folder of the name", "again", {"run.qvxrec/"}, 1000, "run-2.qvxrec"},
        {"ended early", "again", {"run.qvxrec"}, 100, nullptr},
        {"in a folder of its own", "again", {}, 1000, "run.qvxrec"},
    };
    for (const auto& c : cases) {
        const std::string again = folder + "/" + c.recordings;
        if (again != folder + "/checked") std::filesystem::remove_all(again);
        std::filesystem::create_directories(again);
        for (const char* there : c.there) {
            const std::string name = there;
            if (name.back() == '/')
                std::filesystem::create_directories(again + "/" + name);
            else
                std::ofstream(again + "/" + name, std::ios::binary) << "EARLIER";
        }
        ASSERT_TRUE(Load(replayed)) << c.name;
        gExitCode = -1;
        RecorderSetBot(nullptr, nullptr);
        env.Set("QVX_RECORDINGS", again.c_str());
        ::testing::internal::CaptureStdout();
        NewWorld();
        Services().RecorderLevelStarted(world.get(), String("sandbox://replay_level.nubbo"), false);
        for (int i = 0; i < c.updates && gExitCode < 0; ++i) world->Update();
        Services().RecorderLevelEnded(world.get());
        const std::string report = ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(gExitCode, c.updates > 600 ? 0 : -1) << c.name << ": " << report;
        EXPECT_EQ(ReadFile(replayed), bytes) << c.name;
        for (const char* there : c.there) {
            if (there[std::strlen(there) - 1] != '/') {
                EXPECT_EQ(ReadFile(again + "/" + there), "EARLIER") << c.name;
            }
        }
        if (!c.written) {
            size_t files = 0;
            for (const auto& entry : std::filesystem::directory_iterator(again))
                files += entry.path().filename() != "levels" ? 1 : 0;
            EXPECT_EQ(files, c.there.size()) << c.name;
            continue;
        }
        EXPECT_EQ(Rec3LastFinishedName(), c.written) << c.name;
        ASSERT_TRUE(std::filesystem::exists(again + "/" + c.written)) << c.name;
        std::filesystem::remove(again + "/" + c.written);
    }
}

}  // namespace
