// Writes the older recording forms of a stored input, for the fixtures: a
// protobuf recording of format 3 (the held keys of every update instead of
// the action mask) and a text recording (format 2) with the state line of
// every update. Only the tests and make_fixtures.sh use it.
//
//   legacy_recording LEVEL MASKS BUNDLE GAME_TYPE FOLDER TEXT_FILE
//
// The masks (lines "count mask", as tools/level_run reads them) become held
// keys: left, right, jump, shoot, rocket and rocket up; zoom bits are
// dropped. The World plays the action mask that the game makes of those keys
// (a jump only where the jump key went down), so a replay that presses the
// keys plays the same. The format-3 recording and the level copy go to
// FOLDER (the recording's name is printed as "recorded NAME"); the text
// recording to TEXT_FILE.

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <memory>
#include <sstream>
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
#include "tests/support/counting_recorder.h"

namespace {

std::vector<uint32_t> gHeld;  // held keys by tick, from tick 1
uint32_t gHeldNow = 0;
std::vector<std::string> gLines;
std::string gSeed;

uint32_t KeyBits(uint32_t mask) {
    uint32_t keys = 0;
    if (mask & World::kActLeft) keys |= 1u << 0;
    if (mask & World::kActRight) keys |= 1u << 1;
    if (mask & World::kActJump) keys |= 1u << 4;
    if (mask & World::kActShoot) keys |= 1u << 5;
    if (mask & World::kActRocket) keys |= 1u << 6;
    if (mask & World::kActRocketUp) keys |= 1u << 7;
    return keys;
}

uint32_t HeldAt(int tick) {
    return tick >= 1 && static_cast<size_t>(tick) <= gHeld.size() ? gHeld[static_cast<size_t>(tick - 1)] : 0u;
}

// The action mask the game makes of the held keys: a jump on a new press.
uint32_t BotMask(World* world) {
    gHeldNow = HeldAt(world->tick);
    const uint32_t pressed = gHeldNow & ~HeldAt(world->tick - 1);
    uint32_t mask = 0;
    if (gHeldNow & (1u << 0)) mask |= World::kActLeft;
    if (gHeldNow & (1u << 1)) mask |= World::kActRight;
    if (pressed & (1u << 4)) mask |= World::kActJump;
    if (gHeldNow & (1u << 5)) mask |= World::kActShoot;
    if (gHeldNow & (1u << 6)) mask |= World::kActRocket;
    if (gHeldNow & (1u << 7)) mask |= World::kActRocketUp;
    return mask;
}
void BotWin(World*) {}

void Hex32(uint32_t v, char* out) { std::snprintf(out, 16, "%x", v); }

// The real writer with the held keys stored as the inputs, and the text
// recording's lines noted alongside.
class LegacyRecorder : public CountingRecorder {
public:
    LegacyRecorder() : CountingRecorder(0, 320.0f) {}
    int gameType = 0;
    int CurrentLevel() override { return gameType; }
    void RecorderLevelStarted(World* world, const String& path, bool versionOne) override {
        RecorderServices::RecorderLevelStarted(world, path, versionOne);
        gSeed = std::to_string(gPhysicsRand.mSeed);
        gLines.push_back("S " + RecorderStateString(world));
    }
    void RecorderActions(World* world, uint32_t) override { Rec3Actions(world, gHeldNow); }
    void RecorderEvent(World* world, const char* name) override {
        RecorderServices::RecorderEvent(world, name);
        if (std::string(name) == "hurt" || std::string(name) == "die" || std::string(name) == "win")
            gLines.push_back("E " + std::to_string(world->tick) + " " + name);
    }
    void RecorderEndTick(World* world) override {
        RecorderServices::RecorderEndTick(world);
        const uint32_t pressed = HeldAt(world->tick) & ~HeldAt(world->tick - 1);
        char held[16];
        char down[16];
        Hex32(HeldAt(world->tick), held);
        Hex32(pressed, down);
        gLines.push_back("T " + std::to_string(world->tick) + " " + std::to_string(static_cast<uint32_t>(counter)) +
                         " " + held + " " + down + " " + RecorderStateString(world));
    }
};

bool ReadMasks(const std::string& path, std::vector<uint32_t>& masks) {
    std::ifstream in(path);
    if (!in) return false;
    std::string line;
    while (std::getline(in, line)) {
        std::istringstream words(line);
        uint64_t count = 0;
        std::string maskText;
        if (!(words >> count >> maskText)) continue;
        const uint32_t mask = static_cast<uint32_t>(std::strtoul(maskText.c_str(), nullptr, 0));
        masks.insert(masks.end(), count, mask);
    }
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 7) {
        std::fprintf(stderr, "usage: legacy_recording LEVEL MASKS BUNDLE GAME_TYPE FOLDER TEXT_FILE\n");
        return 2;
    }
    const std::string level = argv[1];
    std::vector<uint32_t> masks;
    if (!ReadMasks(argv[2], masks)) {
        std::fprintf(stderr, "legacy_recording: can't read %s\n", argv[2]);
        return 2;
    }
    for (uint32_t mask : masks) gHeld.push_back(KeyBits(mask));
    std::string bundle = argv[3];
    if (bundle.empty() || bundle.back() != '/') bundle += '/';
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s", bundle.c_str());
    const std::string folder = argv[5];
    setenv("QVX_RECORDINGS", folder.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    InstallPlatformHost();
    // The math constants the application sets at its start (pi among them):
    // the objects' motion reads them.
    gMath.Go();
    gMath3D.Go();

    IOBuffer file;
    file.SetFileSource(level.c_str());
    if (file.mError || !file.mData) {
        std::fprintf(stderr, "legacy_recording: can't read the level %s\n", level.c_str());
        return 1;
    }
    const bool versionOne = file.mSize >= 4 && file.ReadInt() == 1;

    LegacyRecorder recorder;
    recorder.gameType = std::atoi(argv[4]);
    ScopedGameServices scoped(&recorder);
    RecorderSetBot(BotMask, BotWin);
    gReplayCameraWidth = 569.0f;
    gPhysicsRand.Seed(1);
    Game game;
    game.mLevelPath = String(level.c_str());
    auto world = std::make_unique<World>();
    gWorld = world.get();
    world->LoadLevel(String(level.c_str()), versionOne);
    const int physics = world->physics;
    bool won = false;
    for (size_t t = 1; t <= gHeld.size() && !won; ++t) {
        ++recorder.counter;
        world->Update();
        won = world->won;
    }
    gLines.push_back(won ? "END won" : "END left");
    gWorld = nullptr;
    world.reset();  // ends the recording
    RecorderSetBot(nullptr, nullptr);

    // Format 3: the same bytes with the format field (the first field) 3.
    const std::string name = Rec3LastFinishedName();
    const std::string path = folder + "/" + name;
    std::string bytes;
    {
        std::ifstream in(path, std::ios::binary);
        bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    if (bytes.size() < 2 || bytes[0] != '\x08' || bytes[1] != '\x04') {
        std::fprintf(stderr, "legacy_recording: no recording was written\n");
        return 1;
    }
    bytes[1] = '\x03';
    {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }

    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<uint32_t>(HashLevelContent(String(level.c_str()))));
    const std::string stem = level.substr(level.find_last_of('/') + 1, level.rfind('.') - level.find_last_of('/') - 1);
    std::ofstream text(argv[6], std::ios::binary | std::ios::trunc);
    text << "ZTPREC 2\n"
         << "level_file=" << level << "\nlevel_source=builtin\ntitle=" << stem << "\nseed=" << gSeed
         << "\ngame_type=" << recorder.gameType << "\nphysics_version=" << physics << "\nresolution=569x320"
         << (versionOne ? "\nlevel_version=old" : "") << "\nlevel_hash=" << hash << "\nlevel_copy=levels/" << hash
         << ".nubbo\nBEGIN\n";
    for (const std::string& line : gLines) text << line << "\n";
    text.close();
    std::printf("recorded %s\n", name.c_str());
    return text ? 0 : 1;
}
