// A recording checked as the headless check checks it: read by ReplayOpen
// (protobuf or text, by its name) beside a copy of NOVICELEVEL and a
// recording of it, "before.qvxrec", that a carried one may go on from (its
// play then checked from the level's start through both, the save it carries
// restored apart and compared), its saves planned, the level loaded (or the
// save it carries restored), the recorded
// inputs fed tick by tick, the saves
// between updates redone through a Game and the restores loaded from them,
// in a per-user folder of its own. At no point are more than kMaxKeptSaves
// saves kept, and when the check ends no working file is left.

#include <dirent.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/kesp_files.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core.h"
#include "engine/platform/platform_host.h"
#include "fuzz/replay/fuzz_time_limit.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/temp_files.h"

namespace {

// Ticks and restores one input may run.
constexpr int kSteps = 3000;

int gExit = -1;
void CatchExit(int code) {
    if (gExit < 0) gExit = code;
}

std::string gFolder;   // the recording and its level copy
std::string gSandbox;  // the per-user folder, real

// Files in the per-user folder whose names a replay uses.
int ReplayFilesLeft() {
    int n = 0;
    DIR* dir = opendir(gSandbox.c_str());
    if (!dir) return 0;
    while (dirent* entry = readdir(dir))
        if (std::strncmp(entry->d_name, "replay", 6) == 0) ++n;
    closedir(dir);
    return n;
}

void DropWorld(Game& game) {
    World* world = gWorld;
    if (!world) return;
    game.RemoveCPU(world);
    delete world;
}

void Check(const std::string& path) {
    static CountingRecorder services;
    ScopedGameServices scoped(&services);
    if (!HoldReplay(ReplayOpen(path)) || !ReplayPlanSaves()) return;
    const std::string_view level = ReplayLevelCopy();
    if (gExit >= 0 || level.empty()) return;
    gReplayCameraWidth = 569.0f;
    // The level copy every restore plays on, a working file as the check's.
    const std::string copy = "sandbox://replay_level_" + ReplayWorkingTag() + ".nubbo";
    ReplayNoteWorkingFile(copy, level);
    if (!ReplayWriteWorkingFile(copy, level.data(), level.size())) return;
    Replay& r = *ReplayNow();
    r.levelFile = copy;
    Game game;
    game.mLevelPath = String(copy.c_str());
    if (r.chain.FromSave()) {
        // A recording that carries the save it begins from starts there.
        const int n = r.Records().front().number;
        const std::string save = "sandbox://" + ReplaySaveFileName(n);
        const std::string& carried = r.chain.play.carriedSave;
        ReplayNoteWorkingSave(save);
        ReplayWriteWorkingFile(save, carried.data(), carried.size());
        if (!ReplayCarriedSaveOfTheLevel(save)) return;
        gTempSaveName = String(ReplaySaveFileName(n).c_str());
        if (!game.Load()) {
            ReplayFinish(false, "RESTORE %d: the save could not be loaded", n);
            return;
        }
    } else {
        auto* world = new World();
        game.AddCPU(world);
        world->LoadLevel(game.mLevelPath, ReplayHeader("level_version", "") == "old");
    }
    for (int step = 0; step < kSteps && gExit < 0; ++step) {
        if (ReplayWorkingSaves() > kMaxKeptSaves) __builtin_trap();
        game.mSaveName = String(ReplaySaveFileName(r.saveNumber + 1).c_str());
        if (r.wantBetweenSave) {
            ReplayRedoBetweenSave();
            continue;
        }
        if (r.wantRestore != 0) {
            const int n = r.wantRestore;
            r.wantRestore = 0;
            ++r.next;
            game.mSaveName = String("");
            DropWorld(game);
            // The save a later file of a play in several carries, first.
            const std::string probe = "replay_" + ReplayWorkingTag() + "_carried.sav";
            if (ReplayStartCarriedProbe("sandbox://" + probe)) {
                gTempSaveName = String(probe.c_str());
                game.Load();
                DropWorld(game);
                if (!ReplayEndCarriedProbe("sandbox://" + probe)) break;
            }
            gTempSaveName = String(ReplaySaveFileName(n).c_str());
            if (!game.Load()) {
                ReplayFinish(false, "RESTORE %d: the save could not be loaded", n);
                break;
            }
            continue;
        }
        if (!gWorld) break;
        ++services.counter;
        gWorld->Update();
    }
    game.mSaveName = String("");
    DropWorld(game);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    gFolder = MakeTempFolder("ztp-fuzzcheck-", "/dev/shm");
    if (gFolder.empty()) gFolder = MakeTempFolder("ztp-fuzzcheck-");
    if (gFolder.empty()) std::abort();
    setenv("HOME", gFolder.c_str(), 1);
    setenv("XDG_DATA_HOME", (gFolder + "/data").c_str(), 1);
    unsetenv("QVX_RECORDINGS");
    unsetenv("ZTP_REPLAY_INPUTS");
    unsetenv("ZTP_REPLAY_LEVEL");
    unsetenv("ZTP_REPLAY_DIRMOD");
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s/", ZTP_BIN_ROOT);
    InstallPlatformHost();
    gMath.Go();
    gMath3D.Go();
    gSandbox = Host().FixPath("sandbox://");
    std::filesystem::create_directories(gSandbox);
    // The level copy the built-in level's recordings name.
    std::filesystem::create_directories(gFolder + "/levels");
    std::filesystem::copy_file(ZTP_BIN_ROOT "/data/NOVICELEVEL.nubbo", gFolder + "/levels/2c164df2.nubbo",
                               std::filesystem::copy_options::overwrite_existing);
    std::filesystem::copy_file(ZTP_SOURCE_DIR "/tests/fixtures/recordings/NOVICELEVEL_RESUMED_LEFT.qvxrec",
                               gFolder + "/before.qvxrec", std::filesystem::copy_options::overwrite_existing);
    gReplayExit = CatchExit;
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::FILE* quiet = std::freopen("/dev/null", "w", stdout);
    (void)quiet;
    ReplayReset();
    gExit = -1;
    const bool text = size >= 6 && std::memcmp(data, "ZTPREC", 6) == 0;
    const std::string path = gFolder + (text ? "/fuzz.ztprec" : "/fuzz.qvxrec");
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    Check(path);
    // A check that did not end removes its files as the game's quit does.
    if (gExit < 0) ReplayRemoveWorkingFiles();
    if (ReplayFilesLeft() != 0) __builtin_trap();
    ReplayReset();
    gReplayCameraWidth = 0.0f;
    return 0;
}
