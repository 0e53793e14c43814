// Writes recordings of NOVICELEVEL that ask a replay for far more work than
// their updates (saves to redo, restores, events, lines to read), played by
// the real recorder (so that every state they hold is the game's own), each
// as a protobuf recording (format 4) and a text recording (format 2):
//
//   hostile_recordings BUNDLE FOLDER SHAPE...
//
//   saves:N      one update, then N saves between updates, and the level left
//                (FOLDER/saves_N.qvxrec and .ztprec)
//   restores:N   one update and a save; then N times the level left, resumed
//                from the last save, one update and the next save
//                (FOLDER/restores_N.qvxrec and .ztprec)
//   reloads:N:K  one update and K saves between updates; then N times the
//                level left, resumed from save 1, 2, ... K, 1, 2, ... in turn
//                and one update, with no save (FOLDER/reloads_N_K.qvxrec and
//                .ztprec; reloads:N is reloads:N:1, FOLDER/reloads_N_1...)
//   events:N     one update in which N "hurt" events are recorded, then the
//                level left (FOLDER/events_N.qvxrec and .ztprec)
//   lines:N:M    a text recording only: N lines "E 1 x" (an event the game
//                never makes, six bytes each), then the first update's line
//                and M copies of it (FOLDER/lines_N_M.ztprec; lines:N is
//                lines:N:0)
//   chain:F:K:U:S
//                a protobuf recording only: one play in F files, each after
//                the first resumed from the last save of the one before in a
//                game that had lost it (so carrying that save); in each file
//                U updates, S saves between updates and a save, then K times
//                the level left, resumed from that save, one update and a
//                save. The last file is FOLDER/chain_F_K_U_S.qvxrec, the ones
//                before it beside it under the names it gives them (U is 1
//                and S 0 when not given)
//
// BUNDLE is the build's bin folder (the level is BUNDLE/data/NOVICELEVEL.nubbo);
// the level copy goes to FOLDER/levels/. The play's own saves are written in
// a per-user folder of its own under FOLDER, removed at the end. Prints a
// line "wrote NAME BYTES" per file; exit code 2 for a bad command line, 1
// when something could not be made.

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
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

// The platform's files, but a recording is only kept in memory: the writer
// writes the whole file at every segment's end, which over tens of
// thousands of segments would cost hours; the last bytes are written once.
class ShapeHost : public PlatformHost {
public:
    bool WriteFile(const char* path, const char* bytes, int count) override {
        // The game writes a recording through a temporary file of its own
        // that it then puts in place: that file is left empty, the bytes
        // kept under the recording's name.
        const std::string temporary = path ? path : "";
        const std::string target = OwnWriteTemporaryTarget(temporary);
        const std::string& name = target.empty() ? temporary : target;
        if (name.size() > 7 && name.compare(name.size() - 7, 7, ".qvxrec") == 0) {
            recordings[name].assign(bytes ? bytes : "", count > 0 ? static_cast<size_t>(count) : 0);
            if (!target.empty()) {
                const int fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
                if (fd < 0) return false;
                close(fd);
            }
            return true;
        }
        return PlatformHost::WriteFile(path, bytes, count);
    }
    std::map<std::string, std::string> recordings;
};

uint32_t NoInput(World*) { return 0; }

int64_t MillisNow() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}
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
    void RecorderSaved(const String& path, const std::string& bytes) override {
        RecorderServices::RecorderSaved(path, bytes);
        if (gWorld)
            lines.push_back("E " + std::to_string(gWorld->tick) + " save " + std::to_string(saved) + " " + kSave +
                            " between");
    }
    std::string seed;
    int restored = 0;
    int saved = 0;
};

// Ends a segment (left after its last save, or without one): the World
// goes, the recording closes the segment.
void Leave(ShapeRecorder& recorder, Game& game, const char* reason = "saved") {
    recorder.lines.push_back(std::string("END ") + reason);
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

// The text recording of the play. extraLines lines of extraWord events go
// right before the first update's line, in that update, and extraUpdates
// copies of that line after it.
bool WriteText(const std::string& path, const ShapeRecorder& recorder, int physics, uint64_t extraLines = 0,
               const char* extraWord = "x", uint64_t extraUpdates = 0) {
    char hash[16];
    std::snprintf(hash, sizeof hash, "%08x", static_cast<uint32_t>(HashLevelContent(String(kLevel))));
    std::ofstream text(path, std::ios::binary | std::ios::trunc);
    text << "ZTPREC 2\nlevel_file=" << kLevel << "\nlevel_source=builtin\ntitle=NOVICELEVEL\nseed=" << recorder.seed
         << "\ngame_type=0\nphysics_version=" << physics
         << "\nresolution=569x320\nlevel_version=old\nlevel_hash=" << hash << "\nlevel_copy=levels/" << hash
         << ".nubbo\nBEGIN\n";
    // count copies of one line.
    const auto repeat = [&](const std::string& one, uint64_t count) {
        std::string block;
        for (int i = 0; i < 4096; ++i) block += one;
        for (uint64_t left = count; left > 0;) {
            const uint64_t n = left < 4096 ? left : 4096;
            text.write(block.data(), static_cast<std::streamsize>(n * one.size()));
            left -= n;
        }
    };
    bool extra = extraLines > 0 || extraUpdates > 0;
    for (const std::string& line : recorder.lines) {
        const bool first = extra && line.compare(0, 2, "T ") == 0;
        if (first) repeat("E " + line.substr(2, line.find(' ', 2) - 2) + " " + extraWord + "\n", extraLines);
        text << line << "\n";
        if (first) repeat(line + "\n", extraUpdates);
        if (first) extra = false;
    }
    text.close();
    return static_cast<bool>(text);
}

int Fail(const std::string& why) {
    std::fprintf(stderr, "hostile_recordings: %s\n", why.c_str());
    return 1;
}

struct ShapeSpec {
    std::string kind;  // saves, restores, reloads, events, lines
    uint64_t count = 0;
    uint64_t second = 0;  // reloads: the saves restored in turn; lines: the update's copies; chain: restores
    uint64_t third = 1;   // chain: the updates at each file's start
    uint64_t fourth = 0;  // chain: the saves between updates after them
    std::string Stem() const {
        std::string stem = kind + "_" + std::to_string(count);
        if (kind == "reloads" || kind == "lines" || kind == "chain") stem += "_" + std::to_string(second);
        if (kind == "chain") stem += "_" + std::to_string(third) + "_" + std::to_string(fourth);
        return stem;
    }
};

// The name of the i-th save file of a shape (1 and up).
std::string SaveFile(int i) { return i <= 1 ? kSave : "hostile_" + std::to_string(i) + ".sav"; }

// A new Game on the level, resumed from the save file when one is named.
std::unique_ptr<Game> NewGame(const std::string& resumeFrom) {
    auto game = std::make_unique<Game>();
    game->mLevelPath = String(kLevel);
    game->mSaveName = String(kSave);
    if (resumeFrom.empty()) {
        auto* world = new World();
        game->AddCPU(world);
        world->LoadLevel(String(kLevel), true);
    } else {
        gTempSaveName = String(resumeFrom.c_str());
        if (!game->Load() || !gWorld) return nullptr;
    }
    return game;
}

// Saves between updates that nothing loads: only their records.
void SavesBetweenUpdates(uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        int number = 0;
        RecorderSaveIdentity(&number);
        RecorderSaved(String((std::string("sandbox://") + kSave).c_str()), std::string());
    }
}

// count times: the level left, resumed from its save, one update and a
// save; false when the save could not be resumed.
bool ResumesWithSaves(ShapeRecorder& recorder, std::unique_ptr<Game>& game, uint64_t count) {
    for (uint64_t i = 0; i < count; ++i) {
        Leave(recorder, *game);
        game = NewGame(kSave);
        if (!game) return false;
        Tick(recorder);
        game->Save();
    }
    return true;
}

// Plays one shape and writes its files.
int Shape(const std::string& folder, const ShapeSpec& shape) {
    const std::string stem = shape.Stem();
    ShapeHost host;
    ScopedHost hosted(&host);
    ShapeRecorder recorder;
    ScopedGameServices scoped(&recorder);
    RecorderSetBot(NoInput, NoWin);
    // The shapes go past the bounds a real play's recorder keeps to (it starts
    // a new file before them): this one writes on.
    gRecordingUpdateCap = gRecordingSegmentCap = gRecordingEventCap = gRecordingBetweenSaveCap = UINT32_MAX;
    gPhysicsRand.Seed(1);
    Rec3Reset();
    std::unique_ptr<Game> game = NewGame("");
    const int physics = gWorld ? gWorld->physics : 0;
    uint64_t extraLines = 0;
    uint64_t extraUpdates = 0;
    const char* extraWord = "x";
    if (shape.kind == "events") {
        // Recorded before the update ends: all of them in update 0.
        for (uint64_t i = 0; i < shape.count; ++i) RecorderEvent(gWorld, "hurt");
        extraLines = shape.count;
        extraWord = "hurt";
    } else if (shape.kind == "lines") {
        extraLines = shape.count;
        extraUpdates = shape.second;
    }
    Tick(recorder);
    if (shape.kind == "saves") {
        SavesBetweenUpdates(shape.count);
        Leave(recorder, *game);
    } else if (shape.kind == "restores") {
        game->Save();
        if (!ResumesWithSaves(recorder, game, shape.count)) return Fail("the save could not be resumed");
        Leave(recorder, *game);
    } else if (shape.kind == "chain") {
        for (uint64_t f = 0; f < shape.count; ++f) {
            if (f > 0) {
                // The game that goes on has lost the file before: it starts
                // a file of its own, named apart (another millisecond).
                Leave(recorder, *game);
                Rec3Reset();
                for (const int64_t ms = MillisNow(); MillisNow() == ms;) {
                }
                game = NewGame(kSave);
                if (!game) return Fail("the save could not be resumed");
                Tick(recorder);
            }
            for (uint64_t u = 1; u < shape.third; ++u) Tick(recorder);
            SavesBetweenUpdates(shape.fourth);
            game->Save();
            if (!ResumesWithSaves(recorder, game, shape.second)) return Fail("the save could not be resumed");
        }
        Leave(recorder, *game);
    } else if (shape.kind == "reloads") {
        // Each save in a file of its own, so that each can be resumed.
        const int saves = static_cast<int>(shape.second);
        for (int k = 1; k <= saves; ++k) {
            game->mSaveName = String(SaveFile(k).c_str());
            game->Save();
        }
        Leave(recorder, *game);
        for (uint64_t i = 0; i < shape.count; ++i) {
            game = NewGame(SaveFile(static_cast<int>(i % shape.second) + 1));
            if (!game) return Fail("a save could not be resumed");
            // Left without a save: the next start resumes the same saves.
            game->mSaveName = String("");
            Tick(recorder);
            Leave(recorder, *game, "left");
        }
    } else {
        Leave(recorder, *game, "left");
    }
    game.reset();
    RecorderSetBot(nullptr, nullptr);
    const std::string name = Rec3LastFinishedName();
    if (name.empty()) return Fail("no recording was written");
    // The empty files that stood for the recordings kept in memory go.
    for (const auto& [path, bytes] : host.recordings) {
        std::error_code error;
        if (std::filesystem::is_regular_file(path, error) && std::filesystem::file_size(path, error) == 0)
            std::filesystem::remove(path, error);
    }
    std::vector<const char*> made = {".ztprec"};
    if (shape.kind == "chain") {
        // The files before the last one under their own names.
        made.clear();
        for (const auto& [path, bytes] : host.recordings) {
            if (path == folder + "/" + name) continue;
            std::ofstream file(path, std::ios::binary | std::ios::trunc);
            file << bytes;
            file.close();
            if (!file) return Fail("can't write " + path);
        }
    }
    if (shape.kind != "lines") {
        const auto written = host.recordings.find(folder + "/" + name);
        if (written == host.recordings.end()) return Fail("no recording was written");
        std::ofstream file(folder + "/" + stem + ".qvxrec", std::ios::binary | std::ios::trunc);
        file << written->second;
        file.close();
        if (!file) return Fail("can't write " + stem + ".qvxrec");
        made.insert(made.begin(), ".qvxrec");
    }
    if (shape.kind != "chain" &&
        !WriteText(folder + "/" + stem + ".ztprec", recorder, physics, extraLines, extraWord, extraUpdates))
        return Fail("can't write " + stem + ".ztprec");
    for (const char* ext : made)
        std::printf("wrote %s%s %llu\n", stem.c_str(), ext,
                    static_cast<unsigned long long>(std::filesystem::file_size(folder + "/" + stem + ext)));
    return 0;
}

// A count of 0 to 99,999,999.
bool ParseCount(const std::string& digits, uint64_t& count) {
    if (digits.empty() || digits.size() > 8) return false;
    count = 0;
    for (char c : digits) {
        if (c < '0' || c > '9') return false;
        count = count * 10 + static_cast<uint64_t>(c - '0');
    }
    return true;
}

bool ParseShape(const std::string& text, ShapeSpec& shape) {
    const size_t colon = text.find(':');
    if (colon == std::string::npos) return false;
    shape = ShapeSpec{};
    shape.kind = text.substr(0, colon);
    std::string rest = text.substr(colon + 1);
    const bool chain = shape.kind == "chain";
    const bool two = shape.kind == "reloads" || shape.kind == "lines" || chain;
    if (!two && shape.kind != "saves" && shape.kind != "restores" && shape.kind != "events") return false;
    shape.second = shape.kind == "reloads" ? 1 : 0;
    if (chain) {
        // F:K, then U and S when given.
        std::vector<std::string> numbers{""};
        for (char c : rest) c == ':' ? numbers.push_back("") : void(numbers.back() += c);
        if (numbers.size() < 2 || numbers.size() > 4) return false;
        if (numbers.size() > 2 && (!ParseCount(numbers[2], shape.third) || shape.third < 1)) return false;
        if (numbers.size() > 3 && !ParseCount(numbers[3], shape.fourth)) return false;
        rest = numbers[0] + ":" + numbers[1];
    }
    const size_t second = rest.find(':');
    if (second != std::string::npos) {
        if (!two || !ParseCount(rest.substr(second + 1), shape.second)) return false;
        rest.resize(second);
    } else if (chain) {
        return false;
    }
    // reloads: 1 to 1,000 saves; chain: 1 to 100 files.
    if (shape.kind == "reloads" && (shape.second < 1 || shape.second > 1000)) return false;
    if (chain && shape.count > 100) return false;
    return ParseCount(rest, shape.count) && shape.count > 0;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 4) {
        std::fprintf(stderr,
                     "usage: hostile_recordings BUNDLE FOLDER "
                     "saves:N|restores:N|reloads:N[:K]|events:N|lines:N[:M]|chain:F:K[:U[:S]]...\n");
        return 2;
    }
    std::vector<ShapeSpec> shapes(static_cast<size_t>(argc - 3));
    for (int i = 3; i < argc; ++i) {
        if (!ParseShape(argv[i], shapes[static_cast<size_t>(i - 3)])) {
            std::fprintf(stderr,
                         "hostile_recordings: a shape is saves:N, restores:N, reloads:N[:K], events:N, "
                         "lines:N[:M] or chain:F:K[:U[:S]] (N from 1, K from 1 to 1000, F to 100), not %s\n",
                         argv[i]);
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
    for (size_t i = 0; i < shapes.size() && status == 0; ++i) status = Shape(folder, shapes[i]);
    std::filesystem::remove_all(home, error);
    std::fflush(stdout);
    return status;
}
