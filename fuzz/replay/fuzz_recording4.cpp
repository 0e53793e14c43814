// The protobuf recording reader on any bytes, and the writer's look at the
// recording a resume save names, which must find the saves the reader
// finds, and its look at a run to send or keep (a whole play up to a win),
// which must agree with the reader; then a short play recorded by the writer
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
    ReplayReset();
    gReplayPath = "roundtrip.qvxrec";
    if (!LoadRecording3(bytes.data(), bytes.size())) std::abort();
    const size_t head = carried ? 2 : 1;
    if (gReplayRecords.size() != gMaskCount + head + 1) std::abort();
    if (carried && (gReplayRecords[0].kind != 'R' || gReplayRecords[0].number != number || gReplayCarriedSave != save ||
                    ReplayHeader("carried_from", "") != "gone.qvxrec"))
        std::abort();
    for (size_t i = 0; i < gMaskCount; ++i)
        if (gReplayRecords[head + i].kind != 'T' || gReplayRecords[head + i].inputs != gMasks[i]) std::abort();
    // Left, not won: no whole win; a carried one goes on from a save.
    uint32_t level = 0;
    const std::string notWhole = Rec3NotAWholeWin(bytes, &level);
    if (notWhole != (carried ? "its recording goes on from a save, the play before it in another recording: a check "
                               "can't play it whole"
                             : "its recording holds no win"))
        std::abort();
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
    ReplayReset();
    gReplayPath = "fuzz.qvxrec";
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    std::string header;
    Rec3HeaderOf(bytes, header);
    if (LoadRecording3(bytes.data(), bytes.size())) {
        std::set<int32_t> saves;
        for (size_t i = gReplayRecords.SkipUpdates(0); i < gReplayRecords.size();
             i = gReplayRecords.SkipUpdates(i + 1)) {
            const ReplayRecord& r = gReplayRecords[i];
            if (r.kind == 'E' && r.name == "save") saves.insert(r.number);
        }
        for (int32_t number : saves)
            if (!Rec3HoldsSave(bytes, number)) std::abort();
        const int32_t other = size > 1 ? data[1] : 1;
        if (!saves.count(other) && Rec3HoldsSave(bytes, other)) std::abort();
        // A whole win: the reader's play begins at the level's start and a
        // segment of it ended won.
        uint32_t level = 0;
        if (Rec3LevelOf(bytes, &level)) {
            bool won = false;
            for (size_t i = gReplayRecords.SkipUpdates(0); i < gReplayRecords.size();
                 i = gReplayRecords.SkipUpdates(i + 1))
                won = won || (gReplayRecords[i].kind == 'X' && gReplayRecords[i].name == "won");
            const bool whole = gReplayRecords.front().kind == 'S' && won;
            if (Rec3NotAWholeWin(bytes, &level).empty() != whole) std::abort();
        }
    } else {
        Rec3HoldsSave(bytes, size > 1 ? data[1] : 1);
        uint32_t level = 0;
        Rec3NotAWholeWin(bytes, &level);
    }
    ReplayReset();
    // The round trip makes a World: one input in eight takes it.
    if (size > 0 && (data[0] & 7) == 0) RoundTrip(data + 1, size - 1, (data[0] & 8) != 0);
    return 0;
}
