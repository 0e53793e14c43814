// The recorder's file bytes against tools/recording_model.py's writer: a
// play on a text-grid World through the real hooks, every hook call noted as
// a line of the model's play text, and the model's file for that play
// compared byte for byte with the recorder's.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <protozero/pbf_reader.hpp>

#include "engine/foundation/host.h"
#include "engine/foundation/sha256.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/scoped_env.h"
#include "tests/support/world_text.h"

namespace {

std::string Hex(uint32_t v) {
    char text[16];
    std::snprintf(text, sizeof text, "%08x", v);
    return text;
}

uint32_t Bits(float f) {
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

// What happens inside chosen ticks: by the tick number, the hook calls
// made from within that tick's action step.
struct InTick {
    int tick;
    const char* what;  // "hurt", "die", "win", "save", "bonus", "catchup"
};

// The real recorder, with every hook call noted for the model.
class NotingRecorder : public CountingRecorder {
public:
    NotingRecorder() : CountingRecorder(0, 320.0f) {}
    std::vector<std::string> play;
    std::vector<InTick> inTick;

    void Note(const std::string& line) { play.push_back(line); }
    std::string State(World* world) { return std::to_string(world->shownTime) + " " + Hex(Rec3StateHash(world)); }
    void RecorderWorldUpdateStart(World* world) override {
        Note("Z " + Hex(Bits(world->zoom)));
        RecorderServices::RecorderWorldUpdateStart(world);
    }
    void RecorderBeginTick(World* world) override {
        Note("B " + std::to_string(world->bonusTicks) + " " + std::to_string(world->timerCatchUp));
        RecorderServices::RecorderBeginTick(world);
    }
    void RecorderActions(World* world, uint32_t mask) override {
        Note("A " + Hex(mask));
        RecorderServices::RecorderActions(world, mask);
        for (const InTick& t : inTick) {
            if (t.tick != world->tick) continue;
            const std::string what = t.what;
            if (what == "bonus") {
                world->bonusTicks += 7;
            } else if (what == "catchup") {
                world->timerCatchUp += 5;
            } else if (what == "save") {
                int number = 0;
                Services().RecorderSaveIdentity(&number);
                Services().RecorderSaved(String("sandbox://RESUME_TEST.sav"), std::string());
            } else {
                Services().RecorderEvent(world, t.what);
            }
        }
    }
    void RecorderEvent(World* world, const char* name) override {
        Note(std::string("EV ") + name);
        RecorderServices::RecorderEvent(world, name);
    }
    void RecorderEndTick(World* world) override {
        Note("ET " + std::to_string(world->bonusTicks) + " " + std::to_string(world->timerCatchUp) + " " +
             std::to_string(counter) + " " + Hex(Bits(world->zoom)) + " " + State(world));
        RecorderServices::RecorderEndTick(world);
    }
    void RecorderSaved(const String& path, const std::string& bytes) override {
        if (gWorld)
            Note("SV " + State(gWorld) +
                 (bytes.empty() ? std::string() : " " + Utils::HexOf(Utils::Sha256Bytes(bytes))));
        RecorderServices::RecorderSaved(path, bytes);
    }
    void RecorderLevelEnded(World* world) override {
        Note("END " + std::to_string(world->shownTime) + " " + std::to_string(world->ticksRun));
        RecorderServices::RecorderLevelEnded(world);
    }
};

uint32_t ModelBotMask(World* world) {
    // Runs, turns, jumps, shoots and rockets at changing rhythms.
    const int t = world->tick;
    uint32_t mask = (t / 130) % 3 == 1 ? World::kActLeft : World::kActRight;
    if (t % 37 == 3) mask |= World::kActJump;
    if (t % 53 < 4) mask |= World::kActShoot;
    if (t % 211 > 200) mask |= World::kActRocket;
    return mask;
}
void ModelBotWin(World*) {}

const std::vector<std::string> kModelRows = {
    "#..................#",
    "#.R................#",
    "#.........#........#",
    "####################",
};

std::string ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The header's "started" milliseconds in the recorder's bytes: the one
// value of a play that the hooks don't see (the clock).
uint64_t StartedMs(const std::string& bytes) {
    protozero::pbf_reader file(bytes);
    while (file.next(2)) {
        protozero::pbf_reader header = file.get_message();
        while (header.next(18)) return header.get_uint64();
    }
    return 0;
}

class RecordingWriterModel : public ::testing::Test {
protected:
    void SetUp() override {
        InstallPlatformHost();
        char pattern[] = "/tmp/ztp-recmodel-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        folder = pattern;
        env.Set("QVX_RECORDINGS", folder.c_str());
        env.Set("TZ", "UTC");
        // The saves made go to a per-user folder of the case's own.
        env.Set("HOME", folder.c_str());
        env.Set("XDG_DATA_HOME", (folder + "/data").c_str());
        OS_Core::ResetFolderCache();
        ReplayReset();
        Rec3Reset();
        RecorderSetBot(ModelBotMask, ModelBotWin);
        gReplayCameraWidth = 569.0f;
    }
    void TearDown() override {
        gWorld = nullptr;
        world.reset();
        gReplayCameraWidth = 0.0f;
        RecorderSetBot(nullptr, nullptr);
        Services().SetCurrentLevel(0);
        ReplayReset();
        Rec3Reset();
        std::filesystem::remove_all(folder);
    }
    void NewWorld(int physics) {
        gPhysicsRand.Seed(-4242);
        world = test_world::MakeWorld(kModelRows, physics);
        gWorld = world.get();
        if (Robot* robot = world->robot) {
            robot->live = false;
            robot->stunTicks = 0;
            robot->FixPosition(true);
        }
    }
    void Ticks(int n) {
        for (int i = 0; i < n; ++i) {
            ++services.counter;
            world->Update();
        }
    }
    std::string Begin() {
        return std::to_string(world->tick) + " " + std::to_string(services.counter) + " " +
               services.State(world.get()) + " " + Hex(Bits(world->zoom));
    }
    // The model's file for the noted play (header lines `more` added).
    std::string ModelBytes(const std::string& recorded, const std::string& more = "") {
        const std::string playPath = folder + "/play.txt";
        const std::string outPath = folder + "/model.qvxrec";
        std::ofstream play(playPath);
        const char* level = "data://TEST.nubbo";
        play << "H level_hash " << Hex(static_cast<uint32_t>(HashLevelContent(String(level)))) << "\n"
             << "H level_source 1\nH title TEST\nH level_file " << level << "\n"
             << "H game_type " << Services().CurrentLevel() << "\nH seed " << gPhysicsRand.mSeed << "\n"
             << "H camera_width " << static_cast<int64_t>(world->CameraWidth()) << "\nH page_height 320\n"
             << "H started " << StartedMs(recorded) << "\nH physics " << world->physics << "\n"
             << more;
        for (const std::string& line : services.play) play << line << "\n";
        play.close();
        const std::string command = std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR +
                                    "/tools/recording_model.py write '" + playPath + "' '" + outPath + "'";
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return ReadBytes(outPath);
    }

    NotingRecorder services;
    ScopedGameServices scoped{&services};
    ScopedEnv env;
    std::string folder;
    std::unique_ptr<World> world;
};

// The first offset where two byte strings differ (their shorter length when
// one is the start of the other).
size_t FirstDifference(const std::string& a, const std::string& b) {
    size_t i = 0;
    while (i < a.size() && i < b.size() && a[i] == b[i]) ++i;
    return i;
}

TEST_F(RecordingWriterModel, TwoSegmentsByteForByte) {
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        gWorld = nullptr;
        world.reset();  // its destructor's hook call is not part of this play
        services.play.clear();
        Rec3Reset();
        Services().SetCurrentLevel(-7);
        services.counter = -3;
        services.inTick = {{400, "hurt"}, {450, "bonus"},  {460, "catchup"}, {700, "save"},
                           {800, "die"},  {1203, "bonus"}, {1215, "win"}};
        NewWorld(physics);
        services.Note("START " + Begin());
        Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
        Ticks(100);
        services.counter += 4;  // updates without a tick
        Ticks(150);
        services.counter -= 2;
        Ticks(49);
        world->zoom = 1.25f;  // a zoom change before tick 300, changed again
        Ticks(1);
        world->zoom = 0.75f;
        Ticks(900);
        // A save between ticks after 1,200 updates, then left: the save's
        // bytes noted by their SHA-256, the same file read as the resume
        // loads it.
        int number = 0;
        Services().RecorderSaveIdentity(&number);
        EXPECT_EQ(number, 2);
        const std::string saveBytes = "the resume save's bytes";
        const std::string savePath = Host().FixPath("sandbox://RESUME_TEST.sav");
        std::filesystem::create_directories(std::filesystem::path(savePath).parent_path());
        std::ofstream(savePath, std::ios::binary | std::ios::trunc) << saveBytes;
        gTempSaveName = String("RESUME_TEST.sav");
        Services().RecorderSaved(String("sandbox://RESUME_TEST.sav"), saveBytes);
        Services().RecorderLevelEnded(world.get());
        const std::string name = Rec3LastFinishedName();

        // Resumed from save 2: the same recording gains a segment that is won.
        Services().RecorderLoadedIdentity(String(name.c_str()), 2);
        services.Note("RESUME 2 - " + Begin());
        Services().RecorderLevelResumed(world.get());
        Ticks(30);
        Services().RecorderLevelEnded(world.get());
        gTempSaveName = String("");

        const std::string recorded = ReadBytes(folder + "/" + name);
        ASSERT_GT(recorded.size(), 100u);
        const std::string model = ModelBytes(recorded);
        const size_t at = FirstDifference(recorded, model);
        EXPECT_TRUE(recorded == model) << "the files differ from byte " << at << " of " << recorded.size() << " and "
                                       << model.size();
        // The play meets every kind of stored value.
        ReplayReset();
        ::testing::internal::CaptureStdout();
        ASSERT_TRUE(ReplayFromBytes(recorded, name)) << ::testing::internal::GetCapturedStdout();
        ::testing::internal::GetCapturedStdout();
        std::string events;
        int zooms = 0;
        for (const ReplayRecord& r : ReplayNow()->Records()) {
            if (r.kind == 'E') events += r.line.substr(r.line.find(' ', 2) + 1) + ",";
            if (r.hasZoom) ++zooms;
        }
        EXPECT_EQ(events, "hurt,save 1 inside,die,save 2 between,win,");
        EXPECT_EQ(zooms, physics == 1 ? 2 : 0);
        std::filesystem::remove(folder + "/" + name);
    }
}

// A play that can't go on in the recording its save names: a new file with
// the level's header, whose segment carries the save's bytes and the name of
// the recording the save named.
TEST_F(RecordingWriterModel, ACarriedSaveByteForByte) {
    HostServices host;
    host.mRoot = folder + "/root";
    ScopedHost scopedHost(&host);
    std::filesystem::create_directories(folder + "/root/sandbox");
    const std::string save = std::string("\x05\0\0\0a resume save", 17);
    std::ofstream(folder + "/root/sandbox/RESUME_TEST.sav", std::ios::binary) << save;
    gTempSaveName = String("RESUME_TEST.sav");
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        gWorld = nullptr;
        world.reset();
        services.play.clear();
        Rec3Reset();
        Services().SetCurrentLevel(3);
        services.counter = 50;
        services.inTick = {{40, "save"}, {60, "hurt"}};
        Game game;
        game.mLevelPath = String("data://TEST.nubbo");
        NewWorld(physics);
        const char* gone = "20200101-000000-000_GONE.qvxrec";
        Services().RecorderLoadedIdentity(String(gone), 3);
        std::string hex;
        for (unsigned char c : save) hex += Hex(c).substr(6);
        services.Note("APART 3 " + std::string(gone) + " " + hex + " " + Begin());
        Services().RecorderLevelResumed(world.get());
        const std::string name = Rec3OpenNameNow();
        EXPECT_EQ(name.substr(19), "_GONE.qvxrec");
        Ticks(80);
        int number = 0;
        Services().RecorderSaveIdentity(&number);
        EXPECT_EQ(number, 5);
        Services().RecorderSaved(String("sandbox://RESUME_TEST.sav"), save);
        Services().RecorderLevelEnded(world.get());

        const std::string recorded = ReadBytes(folder + "/" + name);
        ASSERT_GT(recorded.size(), 100u);
        const std::string model = ModelBytes(recorded, "H level_version 1\n");
        const size_t at = FirstDifference(recorded, model);
        EXPECT_TRUE(recorded == model) << "the files differ from byte " << at << " of " << recorded.size() << " and "
                                       << model.size();
        std::filesystem::remove(folder + "/" + name);
        gWorld = nullptr;
        world.reset();
    }
    gTempSaveName = String("");
}

}  // namespace
