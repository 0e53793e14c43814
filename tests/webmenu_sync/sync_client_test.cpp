// A stand-in sync client against the running game: the real game with its
// HTML menus in-process (as in tests/webmenu_game), and beside it a thread
// that acts on the player's files as a cloud-sync client does, at a random
// moment of the menus, a play of Novice Level (left, or won by its stored
// moves) or the editor: it renames its own version over a file, deletes it,
// renames it away, leaves a 0-byte placeholder that it fills a moment later,
// or moves the file to a conflict copy and puts its version in its place.
//
// After every round no file of the player's is lost (every version the
// client put or moved, and the game's latest settings and wins, stand in a
// file of the player's folder: at its name, merged into it, set aside or
// kept beside it), and every change the game met when it wrote the file was
// told ("Files:" lines of the game log).
//
// ZTP_SYNC_ROUNDS rounds (4 by default) from the seed ZTP_SYNC_SEED (118 by
// default, whose four rounds take each of the four files, four of the acts,
// the three moments and a win); docs/tools-and-tests.md gives the
// hundred-round run.
#include <SDL.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/sha256.h"
#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"
#include "game/levels/game.h"
#include "game/replay/replay.h"
#include "game/webmenu/webmenu_bridge.h"
#include "game/webmenu/webmenu_services.h"
#include "game/world/world.h"
#include "tests/support/running_game.h"
#include "tests/support/temp_files.h"
#include "tests/webmenu_sync/menu_drive.h"

namespace {

namespace fs = std::filesystem;
using menu_drive::PageAnswer;
using menu_drive::Showing;

std::string ReadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void WriteBytes(const fs::path& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The player's files the client acts on, as the game names them when it
// tells what it did with one.
struct PlayersFileKind {
    const char* name;
    const char* told;
};
const PlayersFileKind kFiles[] = {
    {"settings.txt", "settings.txt"},
    {"wins.json", "Your best times"},
    {"HS64_0.HS", "HS64_0.HS"},
    {"RESUME_NOVICELEVEL.sav", "Your save for Novice Level"},
};
enum FileIndex { kSettings, kWins, kScores, kSave, kFileCount };

const char* const kEvents[] = {"rename-over", "delete", "rename", "placeholder", "conflict"};
enum Event { kRenameOver, kDelete, kRename, kPlaceholder, kConflict, kEventCount };
const char* const kPhases[] = {"menus", "play", "editor"};
enum Phase { kMenus, kPlay, kEditor, kPhaseCount };

// "stem (what).ext" beside path.
fs::path Beside(const fs::path& path, const std::string& what) {
    return path.parent_path() / (path.stem().string() + " (" + what + ")" + path.extension().string());
}

class SyncClientRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        home = MakeShownGameHome("ztp-sync-run-");
        ASSERT_FALSE(home.empty());
        moves = menu_drive::NoviceMoves();
    }

    void TearDown() override {
        if (client.joinable()) client.join();
        RecorderSetBot(nullptr, nullptr);
        if (running) {
            gApp.Quit();
            gApp.Stop();
            OS_Core::Shutdown();
            running = false;
        }
        if (!HasFailure()) {
            std::error_code ignored;
            fs::remove_all(home, ignored);
            RemoveAtExitAndAfterChildren(home);
        }
    }

    void Start() {
        ASSERT_TRUE(PrepareGameHere("ztp"));
        sandbox = ResolvePath(String("sandbox://")).c();
        running = true;
        gApp.Go(false);
    }

    // The "Files:" lines of the game log so far.
    static std::vector<std::string> FileLines() {
        std::vector<std::string> lines;
        std::istringstream log(GameLogTail(uint64_t{1} << 26));
        for (std::string line; std::getline(log, line);)
            if (line.find("Files: ") != std::string::npos) lines.push_back(line.substr(line.find("Files: ") + 7));
        return lines;
    }

    fs::path Real(int file) const { return fs::path(sandbox) / kFiles[file].name; }

    // Every regular file of the player's folder, read.
    std::vector<std::string> AllFiles() const {
        std::vector<std::string> all;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(sandbox, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (error) break;
            if (it->is_regular_file(error)) all.push_back(ReadBytes(it->path()));
        }
        return all;
    }

    // The player's folder for a failure's message: names and first bytes.
    std::string Listing() const {
        std::string out;
        std::error_code error;
        for (auto it = fs::recursive_directory_iterator(sandbox, error); it != fs::recursive_directory_iterator();
             it.increment(error)) {
            if (error || !it->is_regular_file(error)) continue;
            out += it->path().string().substr(sandbox.size()) + ": " + ReadBytes(it->path()).substr(0, 1200) + "\n";
        }
        return out;
    }

    // The client's own version of a file, with a mark of this round.
    std::string ClientVersion(int file, const std::string& mark) const {
        const std::string now = ReadBytes(Real(file));
        switch (file) {
            case kSettings:
                return now + "Sync.Mark=" + mark + "\r\n";
            case kWins: {
                const std::string entry = "\"" + mark + "\":{\"won\":true,\"best\":99999}";
                if (now.size() >= 2 && now.front() == '{' && now.back() == '}')
                    return "{" + entry + (now.size() > 2 ? "," : "") + now.substr(1);
                return "{" + entry + "}";
            }
            case kScores: {
                // Its place first, the file's places after it.
                std::string text = "NAME0=" + mark + "\r\nSCORE0=1\r\n";
                std::istringstream lines(now);
                int place = 1;
                std::string name;
                for (std::string line; std::getline(lines, line);) {
                    if (!line.empty() && line.back() == '\r') line.pop_back();
                    if (line.rfind("NAME", 0) == 0 && line.find('=') != std::string::npos) {
                        name = line.substr(line.find('=') + 1);
                    } else if (line.rfind("SCORE", 0) == 0 && line.find('=') != std::string::npos) {
                        text += "NAME" + std::to_string(place) + "=" + name + "\r\nSCORE" + std::to_string(place) +
                                "=" + line.substr(line.find('=') + 1) + "\r\n";
                        ++place;
                    }
                }
                return text;
            }
            default:
                return "not a save of the game: " + mark;
        }
    }

    // What must stand in some file of the player's folder after the round:
    // a mark, or whole bytes.
    struct Kept {
        std::string what;
        bool bytes;
        std::string why;
    };

    // The client's act: the file replaced, moved or removed at once (the
    // placeholder filled after fill milliseconds); changed tells whether
    // there was a file to move or remove.
    void Act(int file, int event, const std::string& mark, int fillMs) {
        changed = true;
        const fs::path real = Real(file);
        const fs::path staged = real.string() + ".sync-staged";
        const auto renameOver = [&](const std::string& bytes) {
            WriteBytes(staged, bytes);
            std::error_code ignored;
            fs::rename(staged, real, ignored);
        };
        std::error_code ignored;
        const std::string version = ClientVersion(file, mark);
        switch (event) {
            case kRenameOver:
                renameOver(version);
                keep.push_back({version, true, "the client's version"});
                break;
            case kDelete:
                changed = fs::remove(real, ignored);
                break;
            case kRename:
                changed = fs::exists(real);
                if (changed) keep.push_back({ReadBytes(real), true, "the file moved away"});
                fs::rename(real, Beside(real, "moved " + mark), ignored);
                break;
            case kPlaceholder:
                renameOver("");
                std::this_thread::sleep_for(std::chrono::milliseconds(fillMs));
                renameOver(version);
                keep.push_back({version, true, "the placeholder's bytes"});
                break;
            case kConflict:
                if (fs::exists(real)) keep.push_back({ReadBytes(real), true, "the conflict copy"});
                fs::rename(real, Beside(real, "conflicted copy " + mark), ignored);
                renameOver(version);
                keep.push_back({version, true, "the client's version"});
                break;
        }
    }

    std::string home, sandbox;
    bool running = false;
    std::vector<uint32_t> moves;
    std::thread client;
    std::vector<Kept> keep;
    bool changed = false;
};

TEST_F(SyncClientRun, NoFileOfThePlayersIsLostAndEveryChangeIsTold) {
    const int rounds = menu_drive::EnvInt("ZTP_SYNC_ROUNDS", 4);
    const int seed = menu_drive::EnvInt("ZTP_SYNC_SEED", 118);
    std::printf("sync client run: %d rounds from seed %d\n", rounds, seed);
    ASSERT_GT(moves.size(), 100u);
    Start();
    ASSERT_TRUE(RunUntil([] { return PageSaid("ready"); })) << GameLogTail(4096);
    ASSERT_TRUE(Showing("title"));
    std::mt19937 random(static_cast<unsigned>(seed));
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    for (int round = 0; round < rounds; ++round) {
        const int file = pick(kFileCount);
        const int event = pick(kEventCount);
        const int phase = pick(kPhaseCount);
        // Best times and score lists are written by a win only.
        const bool win = (file == kWins || file == kScores) && pick(4) != 0;
        const int phaseMs = 800 + pick(2500);
        const int atMs = pick(phaseMs);
        const int fillMs = 50 + pick(1500);
        const std::string mark = "SYNCs" + std::to_string(seed) + "r" + std::to_string(round);
        SCOPED_TRACE(std::string("round ") + std::to_string(round) + ": " + kEvents[event] + " of " +
                     kFiles[file].name + " during the " + kPhases[phase] + (win ? " (a win)" : ""));
        std::printf("round %d: %s of %s during the %s%s, %d ms in\n", round, kEvents[event], kFiles[file].name,
                    kPhases[phase], win ? " (a win)" : "", atMs);
        std::fflush(stdout);
        const size_t toldBefore = FileLines().size();
        std::atomic<bool> acted{false};
        const auto startClient = [&] {
            client = std::thread([&, file, event, atMs, fillMs] {
                std::this_thread::sleep_for(std::chrono::milliseconds(atMs));
                Act(file, event, mark, fillMs);
                acted = true;
            });
        };

        // The menus, a play and the editor, the client acting in one.
        if (phase == kMenus) startClient();
        RunFor(phaseMs);
        if (phase == kMenus) RunUntil([&] { return acted.load(); });
        if (phase == kPlay) startClient();
        ASSERT_TRUE(menu_drive::Play(win, phaseMs, moves)) << "the play did not go its way";
        if (phase == kPlay) RunUntil([&] { return acted.load(); });
        if (phase == kEditor) startClient();
        ASSERT_TRUE(menu_drive::Edit("Synced Level", phaseMs)) << "the editor did not open and close";
        RunUntil([&] { return acted.load(); });
        if (client.joinable()) client.join();
        // The game writes its settings last: a music volume of this round.
        const int volume = 1 + round % 99;
        char volumeText[32];
        std::snprintf(volumeText, sizeof volumeText, "0.%02d", volume);
        gWebMenuBridge->Handle(std::string(R"({"cmd":"settings.set","id":990003,"args":{"music":")") + volumeText +
                               "\"}}");
        RunFor(300);
        // The title looks at the save again (a damaged one is set aside).
        ASSERT_TRUE(Showing("title"));
        PageAnswer("(qvxMenu.toTitle(),1)");
        RunFor(500);

        // Nothing lost: the client's versions and what it moved, the game's
        // settings of this round and its win.
        const std::vector<std::string> all = AllFiles();
        const auto somewhere = [&all](const std::string& what, bool bytes) {
            for (const std::string& text : all)
                if (bytes ? text == what : text.find(what) != std::string::npos) return true;
            return false;
        };
        for (const Kept& k : keep) {
            // A version's mark stands merged into a later file too.
            const size_t at = k.what.find(mark);
            const bool found =
                somewhere(k.what, true) || (at != std::string::npos && file != kSave && somewhere(mark, false));
            EXPECT_TRUE(found) << k.why << " is lost: " << k.what.substr(0, 200);
        }
        keep.clear();
        EXPECT_TRUE(somewhere(std::string("Audio.MusicVolume=0.") + (volumeText + 2) + "0000", false))
            << "the settings of this round are lost:\n"
            << Listing();
        if (win) {
            EXPECT_TRUE(somewhere("\"NOVICELEVEL\"", false)) << "the win is lost";
        }

        // Told: the change the game met when it wrote the file. Settings
        // are written at every round's end; a save is met by a leave or a
        // win after the client acted in the play; a score list by a win.
        const bool met =
            file == kSettings || (file == kScores && win && phase != kEditor) || (file == kSave && phase == kPlay);
        if (met && changed) {
            const std::vector<std::string> lines = FileLines();
            bool told = false;
            for (size_t i = toldBefore; i < lines.size(); ++i)
                told = told || lines[i].find(kFiles[file].told) != std::string::npos;
            EXPECT_TRUE(told) << "nothing told of " << kFiles[file].name;
        }
        if (HasFailure()) break;
    }
    // Every change in the player's folder came through its door, and every
    // file there (but the client's own staging) is of a declared kind.
    for (const std::string& line : FileLines()) {
        EXPECT_EQ(line.find("refused"), std::string::npos) << line;
        EXPECT_EQ(line.find("no kind"), std::string::npos) << line;
    }
    EXPECT_EQ(RefusedChanges(), 0);
    EXPECT_EQ(KindlessChanges(), 0);
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(sandbox, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        const std::string name = it->path().filename().string();
        if (!it->is_regular_file(error) || name.find(".sync-staged") != std::string::npos) continue;
        EXPECT_NE(FileKindOf(it->path().string()), nullptr) << it->path() << " is of no declared kind";
    }
}

}  // namespace
