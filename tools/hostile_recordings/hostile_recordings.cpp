// Writes recordings of NOVICELEVEL that ask a replay to redo far more saves
// than their bytes suggest, played by the real recorder (so that every state
// they hold is the game's own), each as a protobuf recording (format 4) and a
// text recording (format 2):
//
//   hostile_recordings BUNDLE FOLDER SHAPE...
//
//   saves:N     one update, then N saves between updates, and the level left
//               (FOLDER/saves_N.qvxrec and .ztprec)
//   restores:N  one update and a save; then N times the level left, resumed
//               from the last save, one update and the next save
//               (FOLDER/restores_N.qvxrec and .ztprec)
//
// BUNDLE is the build's bin folder (the level is BUNDLE/data/NOVICELEVEL.nubbo);
// the level copy goes to FOLDER/levels/. The play's own saves are written in
// a per-user folder of its own under FOLDER, removed at the end. Prints a
// line "wrote NAME BYTES" per file; exit code 2 for a bad command line, 1
// when something could not be made.

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core.h"
#include "engine/platform/platform_host.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

const char kLevel[] = "data://NOVICELEVEL.nubbo";
const char kSave[] = "hostile.sav";

uint32_t NoInput(World*) { return 0; }
void NoWin(World*) {}

// The real recorder, with the text recording's lines noted alongside.
class ShapeRecorder : public RecorderServices {
public:
    int32_t counter = 0;
    std::vector<std::string> lines;
    int32_t UpdateCounter() override { return counter; }
    void SetUpdateCounter(int32_t value) override { counter = value; }
    float FullPageHeight() override { return 320.0f; }
    int CurrentLevel() override { return 0; }
    void RecorderLevelStarted(World* world, const String& path, bool versionOne) override {
        RecorderServices::RecorderLevelStarted(world, path, versionOne);
        seed = std::to_string(gPhysicsRand.mSeed);
        lines.push_back("S " + RecorderStateString(world));
    }
    void RecorderLoadedIdentity(const String& name, int saveNumber) override {
        RecorderServices::RecorderLoadedIdentity(name, saveNumber);
        restored = saveNumber;
    }
    void RecorderLevelResumed(World* world) override {
        RecorderServices::RecorderLevelResumed(world);
        lines.push_back("RESTORE " + std::to_string(restored));
        lines.push_back("S " + RecorderStateString(world));
    }
    void RecorderEndTick(World* world) override {
        RecorderServices::RecorderEndTick(world);
        lines.push_back("T " + std::to_string(world->tick) + " " + std::to_string(static_cast<uint32_t>(counter)) +
                        " 0 0");
    }
    String RecorderSaveIdentity(int* number) override {
        const String name = RecorderServices::RecorderSaveIdentity(number);
        saved = number ? *number : 0;
        return name;
    }
    void RecorderSaved(const String& path) override {
        RecorderServices::RecorderSaved(path);
        if (gWorld)
            lines.push_back("E " + std::to_string(gWorld->tick) + " save " + std::to_string(saved) + " " + kSave +
                            " between");
    }
    std::string seed;
    int restored = 0;
    int saved = 0;
};

// Ends a segment left after its last save: the World goes, the recording
// closes the segment.
void Leave(ShapeRecorder& recorder, Game& game) {
    recorder.lines.push_back("END saved");
    World* world = gWorld;
    if (!world) return;
    game.RemoveCPU(world);
    delete world;
}

bool Tick(ShapeRecorder& recorder) {
    if (!gWorld) return false;
    ++recorder.counter;
    gWorld->Update();
    return true;
}

bool WriteText(const std::string& path, const ShapeRecorder& recorder, int physics) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<uint32_t>(HashLevelContent(String(kLevel))));
    std::ofstream text(path, std::ios::binary | std::ios::trunc);
    text << "ZTPREC 2\nlevel_file=" << kLevel << "\nlevel_source=builtin\ntitle=NOVICELEVEL\nseed=" << recorder.seed
         << "\ngame_type=0\nphysics_version=" << physics
         << "\nresolution=569x320\nlevel_version=old\nlevel_hash=" << hash << "\nlevel_copy=levels/" << hash
         << ".nubbo\nBEGIN\n";
    for (const std::string& line : recorder.lines) text << line << "\n";
    text.close();
    return static_cast<bool>(text);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "hostile_recordings: %s\n", why.c_str());
    return 1;
}

// Plays one shape and writes its two files.
int Shape(const std::string& folder, bool restores, int count) {
    const std::string stem = std::string(restores ? "restores_" : "saves_") + std::to_string(count);
    ShapeRecorder recorder;
    ScopedGameServices scoped(&recorder);
    RecorderSetBot(NoInput, NoWin);
    gPhysicsRand.Seed(1);
    Rec3Reset();
    auto game = std::make_unique<Game>();
    game->mLevelPath = String(kLevel);
    game->mSaveName = String(kSave);
    auto* world = new World();
    game->AddCPU(world);
    world->LoadLevel(String(kLevel), true);
    const int physics = world->physics;
    Tick(recorder);
    if (!restores) {
        // Saves between updates that nothing loads: only their records.
        for (int i = 0; i < count; ++i) {
            int number = 0;
            RecorderSaveIdentity(&number);
            RecorderSaved(String((std::string("sandbox://") + kSave).c_str()));
        }
        Leave(recorder, *game);
    } else {
        game->Save();
        for (int i = 0; i < count; ++i) {
            Leave(recorder, *game);
            game = std::make_unique<Game>();
            game->mLevelPath = String(kLevel);
            game->mSaveName = String(kSave);
            gTempSaveName = String(kSave);
            if (!game->Load() || !gWorld) return Fail("the save could not be resumed");
            Tick(recorder);
            game->Save();
        }
        Leave(recorder, *game);
    }
    game.reset();
    RecorderSetBot(nullptr, nullptr);
    const std::string name = Rec3LastFinishedName();
    if (name.empty()) return Fail("no recording was written");
    std::error_code error;
    std::filesystem::rename(folder + "/" + name, folder + "/" + stem + ".qvxrec", error);
    if (error) return Fail("can't rename " + name + ": " + error.message());
    if (!WriteText(folder + "/" + stem + ".ztprec", recorder, physics)) return Fail("can't write " + stem + ".ztprec");
    for (const char* ext : {".qvxrec", ".ztprec"})
        std::printf("wrote %s%s %llu\n", stem.c_str(), ext,
                    static_cast<unsigned long long>(std::filesystem::file_size(folder + "/" + stem + ext)));
    return 0;
}

bool ParseShape(const std::string& text, bool& restores, int& count) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    const std::string kind = text.substr(0, colon);
    if (kind != "saves" && kind != "restores") return false;
    restores = kind == "restores";
    count = 0;
    const std::string digits = text.substr(colon + 1);
    if (digits.empty() || digits.size() > 6) return false;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + (c - '0');
    }
    return count > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr, "usage: hostile_recordings BUNDLE FOLDER saves:N|restores:N...\n");
        return 2;
    }
    for (int i = 3; i < argc; ++i) {
        bool restores = false;
        int count = 0;
        if (!ParseShape(argv[i], restores, count)) {
            std::fprintf(stderr, "hostile_recordings: a shape is saves:N or restores:N (N from 1), not %s\n", argv[i]);
            return 2;
        }
    }
    std::string bundle = argv[1];
    if (bundle.empty() || bundle.back() != '/') bundle += '/';
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s", bundle.c_str());
    std::error_code error;
    std::filesystem::create_directories(argv[2], error);
    const std::string folder = std::filesystem::absolute(argv[2]).string();
    // The play's saves go to a per-user folder of its own.
    const std::string home = folder + "/.home";
    std::filesystem::create_directories(home + "/data", error);
    setenv("HOME", home.c_str(), 1);
    setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    setenv("QVX_RECORDINGS", folder.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    InstallPlatformHost();
    gMath.Go();
    gMath3D.Go();
    gReplayCameraWidth = 569.0f;
    int status = 0;
    for (int i = 3; i < argc && status == 0; ++i) {
        bool restores = false;
        int count = 0;
        ParseShape(argv[i], restores, count);
        status = Shape(folder, restores, count);
    }
    std::filesystem::remove_all(home, error);
    std::fflush(stdout);
    return status;
}
