// The protobuf recording reader on any bytes, and the writer's look at the
// recording a resume save names, which must find the saves the reader finds
// (each with at most the 32 bytes of a SHA-256 noted); then a short play
// recorded by the writer
// with the first bytes as the inputs, read back and compared: played from
// the level's start, or resumed from a save (the first bytes again) whose
// recording is gone, which the file carries.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <string>

#include "engine/foundation/host.h"
#include "fuzz/replay/fuzz_time_limit.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace {

const uint8_t* gMasks = nullptr;
size_t gMaskCount = 0;
uint32_t BotMask(World* world) {
    const size_t i = static_cast<size_t>(world->tick - 1);
    return i < gMaskCount ? gMasks[i] : 0u;
}
void BotWin(World*) {}

std::string Folder() {
    static std::string folder;
    if (folder.empty()) {
        folder = MakeTempFolder("ztp-fuzzrec-", "/dev/shm");
        if (folder.empty()) folder = MakeTempFolder("ztp-fuzzrec-");
        if (folder.empty()) std::abort();
        setenv("QVX_RECORDINGS", folder.c_str(), 1);
    }
    return folder;
}

void RoundTrip(const uint8_t* data, size_t size, bool carried) {
    static CountingRecorder services;
    ScopedGameServices scoped(&services);
    const std::string folder = Folder();
    // The per-user folder, for the save a resumed play starts from.
    static HostServices host;
    host.mRoot = folder + "/home";
    ScopedHost scopedHost(&host);
    gMasks = data;
    gMaskCount = size < 64 ? size : 64;
    RecorderSetBot(BotMask, BotWin);
    gPhysicsRand.Seed(5);
    std::unique_ptr<World> world = test_world::MakeWorld({"......", ".R....", "######"}, 1);
    gWorld = world.get();
    Rec3Reset();
    const std::string save = "save:" + std::string(reinterpret_cast<const char*>(data), gMaskCount);
    const int number = 1 + static_cast<int>(size % 7);
    if (carried) {
        std::filesystem::create_directories(host.mRoot + "/sandbox");
        std::ofstream(host.mRoot + "/sandbox/fuzz.sav", std::ios::binary | std::ios::trunc) << save;
        gTempSaveName = String("fuzz.sav");
        Services().RecorderLoadedIdentity(String("gone.qvxrec"), number);
        Services().RecorderLevelResumed(world.get());
        gTempSaveName = String("");
    } else {
        Services().RecorderLevelStarted(world.get(), String("data://FUZZ.nubbo"), false);
    }
    for (size_t i = 0; i < gMaskCount; ++i) {
        ++services.counter;
        world->Update();
    }
    Services().RecorderLevelEnded(world.get());
    const std::string bytes = Rec3FileBytes();
    Recording read;
    if (!ReadRecording(bytes.data(), bytes.size(), "roundtrip.qvxrec", read, nullptr)) std::abort();
    const ReplayRecordList& records = read.records;
    const size_t head = carried ? 2 : 1;
    if (records.size() != gMaskCount + head + 1) std::abort();
    if (carried && (records[0].kind != 'R' || records[0].number != number || read.carriedSave != save ||
                    read.Header("carried_from") != "gone.qvxrec"))
        std::abort();
    for (size_t i = 0; i < gMaskCount; ++i)
        if (records[head + i].kind != 'T' || records[head + i].inputs != gMasks[i]) std::abort();
    // The level the header names.
    uint32_t level = 0;
    if (!Rec3LevelOf(bytes, &level)) std::abort();
    std::filesystem::remove(folder + "/" + Rec3LastFinishedName());
    gWorld = nullptr;
    world.reset();
    RecorderSetBot(nullptr, nullptr);
    ReplayReset();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string header;
    Rec3HeaderOf(bytes, header);
    Recording recording;
    if (ReadRecording(bytes.data(), bytes.size(), "fuzz.qvxrec", recording, nullptr)) {
        const ReplayRecordList& records = recording.records;
        std::set<int32_t> saves;
        for (size_t i = records.SkipUpdates(0); i < records.size(); i = records.SkipUpdates(i + 1)) {
            const ReplayRecord& r = records[i];
            if (r.kind == 'E' && r.name == "save") saves.insert(r.number);
        }
        for (int32_t number : saves) {
            std::string digest;
            if (!Rec3HoldsSave(bytes, number, &digest)) std::abort();
            if (digest.size() > 32) std::abort();
        }
        const int32_t other = size > 1 ? data[1] : 1;
        if (!saves.count(other) && Rec3HoldsSave(bytes, other)) std::abort();
    } else {
        Rec3HoldsSave(bytes, size > 1 ? data[1] : 1);
        uint32_t level = 0;
        Rec3LevelOf(bytes, &level);
    }
    // The round trip makes a World: one input in eight takes it.
    if (size > 0 && (data[0] & 7) == 0) RoundTrip(data + 1, size - 1, (data[0] & 8) != 0);
    return 0;
}
