// Runs a level without window or sound: loads it through the file schemes,
// feeds a sequence of action masks through the recorder's replay call and
// prints the state hash after every tick, the state line and a last line
// "won at tick N" or "not won after N ticks".
//
//   level_run LEVEL [--masks FILE | --ticks N] [--physics 1|2] [--camera WIDTH | --camera-of RECORDING]
//             [--record FOLDER --bundle DIR --game-type N [--save-at T [--apart] [--again]] [--leave-at T]
//              [--trace]]
//
// With --record the masks play as a bot through the real recorder, with
// QVX_RECORDINGS = FOLDER: the recording and the level copy go there, and
// the recording's name is printed as "recorded NAME". --save-at T saves
// between ticks T and T + 1, leaves the level and resumes it from that save:
// a recording of two segments; with --apart the recording is lost before the
// resume (its file removed, as from another start of the game), so the play
// from the save goes into a recording of its own that carries the save;
// with --again the resumed level is saved and left before its first update
// (as a game ended while it resumed) and resumed from that save once more.
// --leave-at T saves after tick T and leaves
// the level there, as quitting it from the game does (after the resume when
// --save-at is given too, with a later tick); a play won before T is refused
// with exit code 1. --trace prints the game events and the
// robot's position after every tick (the search for stored inputs reads
// them). The update counter
// advances one a tick and the page is 320 high. A level given as
// "data://NAME" is looked up in DIR/data.
//
// The camera is 569 units wide (a 16:9 window's), with or without --record,
// so that the hashes printed are the ones a recording of the masks holds in
// its keyframes. --camera WIDTH plays with another width (the game in a
// 1600 x 600 window records 853), and --camera-of
// RECORDING with the one that recording's header names, so that a plain run
// prints the hashes of a recording made in any window. Physics 2 plays with
// 569 whatever is given, as the game does: a recording of a physics 2 level
// names no width, and --camera-of takes it for a level that plays physics 2.
//
// The level plays in the physics version it carries (a current-format file
// names it, an old-format file plays version 1); --physics overrides it, but
// not with --record: the game replays a recording in the version of its level
// copy, so a different one is refused.
//
// A masks file holds lines "count mask" (decimal, or hexadecimal after 0x):
// count ticks of that mask. --ticks N runs N ticks of mask 0 (the default is
// no tick). Bad command lines and masks files exit with code 2; a level the
// game refuses exits with code 1 after the console's refusal line, running
// no tick (and, with --record, writes nothing). A recording folder that
// cannot be written, or a recording that could not be, exits with code 1
// after one line on standard error that says what and why.

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

#include <unistd.h>

#include <protozero/exception.hpp>
#include <protozero/pbf_reader.hpp>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/math/kesp_math.h"
#include "engine/platform/os_core.h"
#include "engine/platform/platform_host.h"
#include "game/entities/robot.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/replay/level_match.h"
#include "game/replay/rec3_state.h"
#include "game/replay/replay.h"
#include "game/world/world.h"

namespace {

// Hands the World one mask per tick.
class ReplayServices : public GameServices {
public:
    std::deque<uint32_t> masks;
    bool RecorderReplayActions(World*, uint32_t* mask) override {
        if (masks.empty()) return false;
        *mask = masks.front();
        masks.pop_front();
        return true;
    }
};

// With --trace the recording run prints "event TICK NAME" for every game
// event and "at TICK X Y" after every tick (the robot's position).
bool gTrace = false;

// The masks as a bot of the real recorder.
class RecordServices : public RecorderServices {
public:
    int32_t counter = 0;
    int gameType = 0;
    int32_t UpdateCounter() override { return counter; }
    void SetUpdateCounter(int32_t value) override { counter = value; }
    float FullPageHeight() override { return 320.0f; }
    int CurrentLevel() override { return gameType; }
    void RecorderEvent(World* world, const char* name) override {
        RecorderServices::RecorderEvent(world, name);
        if (gTrace && world) std::printf("event %d %s\n", world->tick, name);
    }
    void RecorderEndTick(World* world) override {
        RecorderServices::RecorderEndTick(world);
        if (gTrace && world && world->robot)
            std::printf("at %d %.1f %.1f\n", world->tick, static_cast<double>(world->robot->position.x),
                        static_cast<double>(world->robot->position.y));
    }
};

std::deque<uint32_t>* gBotMasks = nullptr;
uint32_t BotMask(World*) {
    if (!gBotMasks || gBotMasks->empty()) return 0;
    const uint32_t mask = gBotMasks->front();
    gBotMasks->pop_front();
    return mask;
}
void BotWin(World*) {}

// Lines the platform hands to its console go to standard error, away from
// the hashes; the game console writes its own (a refusal) to standard output.
void ToStandardError(const char* text) { std::fprintf(stderr, "%s\n", text); }

// One line on standard error: what could not be written, and the engine's why.
int CannotWrite(const std::string& what) {
    const std::string why = FirstFileFailureLine();
    std::fprintf(stderr, "level_run: can't write %s%s\n", what.c_str(), why.empty() ? "" : (" (" + why + ")").c_str());
    return 1;
}

// The recorder writes the level copy and the recording into the folder (and
// the Game its saves below it): a folder that cannot be written ends the run
// before its first tick. The check leaves no folder it made: the recorder
// makes them as it writes.
bool FolderWritable(const std::string& folder) {
    // The folders from levels/ up that are not there yet, deepest first.
    std::vector<std::string> missing;
    for (std::string at = folder + "/levels";;) {
        while (at.size() > 1 && at.back() == '/') at.pop_back();
        std::error_code error;
        if (at.empty() || std::filesystem::exists(std::filesystem::symlink_status(at, error))) break;
        missing.push_back(at);
        const size_t slash = at.rfind('/');
        if (slash == std::string::npos) break;
        at.resize(slash);
    }
    const std::string probe = folder + "/levels/level_run-write-check";
    const bool written = Host().WriteFile(probe.c_str(), "", 0);
    if (written) Host().DeleteFile(probe.c_str());
    // Only empty folders go.
    for (const std::string& made : missing) rmdir(made.c_str());
    return written;
}

// Whether the game refuses the level (it says why in its console line), and
// the physics version it plays the level in. A refused level is not
// recorded: the run ends before anything is written.
bool Refused(const std::string& level, bool versionOne, int physics, int* plays = nullptr) {
    GameServices plain;
    ScopedGameServices scoped(&plain);
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    world->LoadLevel(String(level.c_str()), versionOne);
    const bool refused = world->levelRefused;
    if (plays) *plays = world->physics;
    world.reset();
    gWorld = nullptr;
    return refused;
}

int Fail(const std::string& message) {
    std::fprintf(stderr, "level_run: %s\n", message.c_str());
    std::fprintf(stderr,
                 "usage: level_run LEVEL [--masks FILE | --ticks N] [--physics 1|2] [--camera WIDTH | --camera-of "
                 "RECORDING]\n");
    return 2;
}

// A whole non-negative number, decimal or 0x hexadecimal.
bool ParseNumber(std::string_view text, uint64_t max, uint64_t& value) {
    int base = 10;
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
        text.remove_prefix(2);
        base = 16;
    }
    if (text.empty()) return false;
    uint64_t parsed = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), parsed, base);
    if (error != std::errc() || end != text.data() + text.size() || parsed > max) return false;
    value = parsed;
    return true;
}

// The physics version the game plays the file in: the one a current-format
// file names, 1 for an old-format file; 0 when the file can't be read.
int FilePhysics(const IOBuffer& file) {
    if (!file.mData || file.mSize <= 0) return 0;
    if (!IsLevelFile(file.mData, file.mSize)) return 1;
    LevelFileParts parts;
    if (!ReadLevelFile(std::string(file.mData, static_cast<size_t>(file.mSize)), parts)) return 0;
    try {
        protozero::pbf_reader r(parts.world);
        if (r.next(2, protozero::pbf_wire_type::varint)) {
            const uint64_t physics = r.get_uint64();
            return physics <= 2 ? static_cast<int>(physics) : 0;
        }
    } catch (const protozero::exception&) {
    }
    return 0;
}

// Longest run a masks file may ask for.
constexpr uint64_t kMaxTicks = 100000000;

bool ReadMasks(const std::string& path, std::deque<uint32_t>& masks, std::string& error) {
    std::ifstream in(path);
    if (!in) {
        error = "can't read the masks file " + path;
        return false;
    }
    std::string line;
    int number = 0;
    uint64_t total = 0;
    while (std::getline(in, line)) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        size_t first = line.find_first_not_of(" \t");
        if (first == std::string::npos) continue;
        size_t gap = line.find_first_of(" \t", first);
        size_t second = gap == std::string::npos ? std::string::npos : line.find_first_not_of(" \t", gap);
        size_t last = second == std::string::npos ? std::string::npos : line.find_first_of(" \t", second);
        bool tail = last != std::string::npos && line.find_first_not_of(" \t", last) != std::string::npos;
        uint64_t count = 0;
        uint64_t mask = 0;
        if (second == std::string::npos || tail ||
            !ParseNumber(std::string_view(line).substr(first, gap - first), kMaxTicks, count) ||
            !ParseNumber(
                std::string_view(line).substr(second, last == std::string::npos ? std::string::npos : last - second),
                0xFFFFFFFFu, mask)) {
            error = path + ":" + std::to_string(number) + ": expected \"count mask\"";
            return false;
        }
        total += count;
        if (total > kMaxTicks) {
            error = path + ": more than " + std::to_string(kMaxTicks) + " ticks";
            return false;
        }
        for (uint64_t i = 0; i < count; ++i) masks.push_back(static_cast<uint32_t>(mask));
    }
    return true;
}

// The camera width a recording's header names ("resolution"), 0 when it
// names none (a recording of a physics 2 level), of a play of level (the
// level file's bytes, read from levelPath): false with the reason in error
// when the file can't be read or names another level.
bool RecordedCameraWidth(const std::string& path, const std::string& level, const std::string& levelPath, int& width,
                         std::string& error) {
    // The reader's refusal line goes to standard error, with level_run's.
    std::fflush(stdout);
    const int out = dup(STDOUT_FILENO);
    dup2(STDERR_FILENO, STDOUT_FILENO);
    const std::unique_ptr<Replay> replay = ReplayOpen(path);
    std::fflush(stdout);
    dup2(out, STDOUT_FILENO);
    close(out);
    if (!replay) {
        error = "can't read the recording " + path;
        return false;
    }
    int height = 0;
    if (!ParseReplayResolution(replay->Header("resolution"), &width, &height)) width = 0;
    // The hashes it prints are those of the recording's level only.
    const LevelMatch match = MatchRecordedLevel(replay->chain.play.header, level, levelPath);
    if (!match.same) {
        error = "the recording " + path + " is no play of this level: " + match.difference;
        return false;
    }
    return true;
}

int LeaveRefused(uint64_t leaveAt, int wonAt) {
    std::fprintf(stderr, "level_run: --leave-at %llu: the level was won at tick %d\n",
                 static_cast<unsigned long long>(leaveAt), wonAt);
    return 1;
}

// Plays the masks as a bot of the real recorder into folder.
int Record(const std::string& level, bool versionOne, int physics, float camera, const std::string& folder,
           int gameType, std::deque<uint32_t>& masks, uint64_t saveAt, uint64_t leaveAt, bool apart, bool again) {
    setenv("QVX_RECORDINGS", folder.c_str(), 1);
    setenv("TZ", "UTC", 1);
    tzset();
    RecordServices recorder;
    recorder.gameType = gameType;
    ScopedGameServices scoped(&recorder);
    gBotMasks = &masks;
    RecorderSetBot(BotMask, BotWin);
    gReplayCameraWidth = camera;
    gPhysicsVersionOverride = physics;
    gPhysicsRand.Seed(1);
    // The running Game, as the game has one: the robot's respawn saves.
    Game game;
    game.mLevelPath = String(level.c_str());
    game.mSaveName = String("level_run.sav");
    auto world = std::make_unique<World>();
    gWorld = world.get();
    world->LoadLevel(String(level.c_str()), versionOne);
    if (leaveAt != 0 && masks.size() > leaveAt) masks.resize(leaveAt);
    const size_t total = masks.size();
    size_t t = 1;
    for (; t <= total; ++t) {
        if (saveAt != 0 && t == saveAt + 1) break;
        ++recorder.counter;
        world->Update();
        if (world->won) break;
    }
    if (saveAt != 0 && !world->won) {
        // A save between ticks, the level left, and resumed from that save.
        game.Save();
        gWorld = nullptr;
        world.reset();
        if (apart) {
            std::filesystem::remove(folder + "/" + Rec3LastFinishedName());
            Rec3Reset();
        }
        gTempSaveName = game.mSaveName;
        Game resumed;
        resumed.mLevelPath = game.mLevelPath;
        resumed.mSaveName = game.mSaveName;
        if (!resumed.Load() || !gWorld) {
            std::fprintf(stderr, "level_run: the save could not be resumed\n");
            return 1;
        }
        if (again) {
            resumed.Save();
            RecorderLevelEnded(gWorld);
            gWorld->Kill();
            gWorld = nullptr;
            if (!resumed.Load() || !gWorld) {
                std::fprintf(stderr, "level_run: the save could not be resumed again\n");
                return 1;
            }
        }
        for (; t <= total; ++t) {
            ++recorder.counter;
            gWorld->Update();
            if (gWorld->won) break;
        }
        if (leaveAt != 0 && gWorld->won) return LeaveRefused(leaveAt, gWorld->tick);
        std::printf("state %s\n", RecorderStateString(gWorld).c_str());
        if (leaveAt != 0) resumed.Save();
        // The recording is written as the level ends: its failure is told.
        TakeFileFailureLines();
        if (gWorld) RecorderLevelEnded(gWorld);
    } else {
        if (leaveAt != 0 && world->won) return LeaveRefused(leaveAt, world->tick);
        std::printf("state %s\n", RecorderStateString(world.get()).c_str());
        // Quitting saves between ticks, then the level ends.
        if (leaveAt != 0) game.Save();
        TakeFileFailureLines();
        gWorld = nullptr;
        world.reset();
    }
    std::fflush(stdout);
    if (Rec3LastFinishedName().empty()) return CannotWrite("the recording in " + folder);
    std::printf("recorded %s\n", Rec3LastFinishedName().c_str());
    std::fflush(stdout);
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    std::string level;
    std::string masksPath;
    bool haveMasks = false;
    bool haveTicks = false;
    uint64_t ticks = 0;
    int physics = 0;  // the file's own
    std::string recordFolder;
    std::string bundle;
    uint64_t gameType = 0;
    uint64_t saveAt = 0;
    uint64_t leaveAt = 0;
    bool apart = false;
    bool again = false;
    float camera = 0.0f;  // 569 unless given
    std::string cameraOf;
    for (int i = 1; i < argc; ++i) {
        std::string arg = argv[i];
        if (arg == "--masks" || arg == "--ticks" || arg == "--physics" || arg == "--record" || arg == "--bundle" ||
            arg == "--game-type" || arg == "--save-at" || arg == "--leave-at" || arg == "--camera" ||
            arg == "--camera-of") {
            if (i + 1 >= argc) return Fail(arg + " needs a value");
            std::string value = argv[++i];
            if (arg == "--save-at") {
                if (!ParseNumber(value, kMaxTicks, saveAt) || saveAt == 0)
                    return Fail("--save-at needs a tick above 0");
            } else if (arg == "--leave-at") {
                if (!ParseNumber(value, kMaxTicks, leaveAt) || leaveAt == 0)
                    return Fail("--leave-at needs a tick above 0");
            } else if (arg == "--camera" || arg == "--camera-of") {
                if (camera != 0.0f || !cameraOf.empty()) return Fail("give one of --camera and --camera-of, once");
                uint64_t width = 0;
                if (arg == "--camera-of")
                    cameraOf = value;
                else if (!ParseNumber(value, 16384, width) || width == 0)
                    return Fail("--camera needs a width from 1 to 16384");
                camera = static_cast<float>(width);
            } else if (arg == "--record") {
                recordFolder = value;
            } else if (arg == "--bundle") {
                bundle = value;
            } else if (arg == "--game-type" || arg == "--save-at") {
                if (!ParseNumber(value, 1000, gameType)) return Fail("--game-type needs a number from 0 to 1000");
            } else if (arg == "--masks") {
                if (haveMasks || haveTicks) return Fail("give one of --masks and --ticks, once");
                haveMasks = true;
                masksPath = value;
            } else if (arg == "--ticks") {
                if (haveMasks || haveTicks) return Fail("give one of --masks and --ticks, once");
                haveTicks = true;
                if (!ParseNumber(value, kMaxTicks, ticks)) return Fail("--ticks needs a number from 0 to 100000000");
            } else {
                if (value != "1" && value != "2") return Fail("--physics is 1 or 2");
                physics = value == "2" ? 2 : 1;
            }
        } else if (arg == "--trace") {
            gTrace = true;
        } else if (arg == "--apart") {
            apart = true;
        } else if (arg == "--again") {
            again = true;
        } else if (!arg.empty() && arg[0] == '-') {
            return Fail("unknown option " + arg);
        } else if (level.empty()) {
            level = arg;
        } else {
            return Fail("more than one level given");
        }
    }
    if (level.empty()) return Fail("no level given");
    if (leaveAt != 0 && saveAt >= leaveAt) return Fail("--leave-at needs a tick after --save-at");
    if (leaveAt != 0 && recordFolder.empty()) return Fail("--leave-at needs --record");
    if (apart && (saveAt == 0 || recordFolder.empty())) return Fail("--apart needs --save-at and --record");
    if (again && (saveAt == 0 || recordFolder.empty())) return Fail("--again needs --save-at and --record");

    if (!recordFolder.empty()) {
        // The Game's saves go to a home inside the folder.
        const std::string home = recordFolder + "/home";
        setenv("HOME", home.c_str(), 1);
        setenv("XDG_DATA_HOME", (home + "/data").c_str(), 1);
    }
    InstallPlatformHost();
    SetConsoleLineWriter(ToStandardError);
    // The math constants the application sets at its start (pi among them):
    // the objects' motion reads them.
    gMath.Go();
    gMath3D.Go();
    if (!bundle.empty()) {
        if (bundle.back() != '/') bundle += '/';
        if (bundle.size() >= sizeof OS_Core::gBundlePath) return Fail("--bundle is too long");
        std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s", bundle.c_str());
    }

    ReplayServices services;
    if (haveMasks) {
        std::string error;
        if (!ReadMasks(masksPath, services.masks, error)) return Fail(error);
    } else {
        services.masks.assign(ticks, 0u);
    }

    IOBuffer file;
    file.SetFileSource(level.c_str());
    if (file.mError || !file.mData) return Fail("can't read the level " + level);
    bool widthNamed = true;
    if (!cameraOf.empty()) {
        int width = 0;
        std::string error;
        if (!RecordedCameraWidth(cameraOf, std::string(file.mData, static_cast<size_t>(file.mSize)), level, width,
                                 error))
            return Fail(error);
        camera = static_cast<float>(width);
        widthNamed = width != 0;
    }
    if (camera == 0.0f) camera = 569.0f;
    // Built-in levels are version 1, the others 16.
    bool versionOne = file.mSize >= 4 && file.ReadInt() == 1;

    if (!recordFolder.empty() && physics != 0) {
        // A recording must replay in the version the game takes from the file.
        const int own = FilePhysics(file);
        if (own != 0 && own != physics) {
            std::fprintf(stderr, "level_run: --record plays the level's own physics version %d, not --physics %d\n",
                         own, physics);
            return 2;
        }
        physics = 0;
    }
    if (!widthNamed) {
        // The level plays at 569 only in physics 2; one of physics 1 needs
        // the width of the window the recording was made in.
        int plays = 0;
        if (Refused(level, versionOne, physics, &plays)) return 1;
        if (plays < 2)
            return Fail("the recording " + cameraOf + " names no camera width, which " + level +
                        " needs: it plays physics " + std::to_string(plays));
    }
    if (!recordFolder.empty()) {
        if (Refused(level, versionOne, physics)) return 1;
        // Failed writes are said in level_run's own line.
        TakeFileFailureLines();
        if (!FolderWritable(recordFolder)) return CannotWrite("the recording folder " + recordFolder);
        return Record(level, versionOne, physics, camera, recordFolder, static_cast<int>(gameType), services.masks,
                      saveAt, leaveAt, apart, again);
    }
    ScopedGameServices scoped(&services);
    gPhysicsVersionOverride = physics;
    // The camera a recording was made with, as a check of it plays: the
    // hashes are those its keyframes hold.
    gReplayCameraWidth = camera;
    auto world = std::make_unique<World>();
    world->LoadLevel(String(level.c_str()), versionOne);
    if (world->levelRefused) return 1;

    const size_t total = services.masks.size();
    size_t wonAt = 0;
    for (size_t t = 1; t <= total; ++t) {
        world->Update();
        std::printf("tick %zu %08x\n", t, Rec3StateHash(world.get()));
        if (wonAt == 0 && world->won) wonAt = t;
    }
    std::printf("state %s\n", RecorderStateString(world.get()).c_str());
    if (wonAt != 0)
        std::printf("won at tick %zu\n", wonAt);
    else
        std::printf("not won after %zu ticks\n", total);
    std::fflush(stdout);
    world.reset();
    return 0;
}
