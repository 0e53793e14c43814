// Two machines, one player's folder synced both ways: each round the real
// game runs on machine A and on machine B at once (each a process of its
// own, with a home of its own), and a stand-in sync client keeps their two
// player's folders in step while they run, as a cloud folder does: a file
// changed on one side is put on the other, half the time first as a 0-byte
// placeholder filled a moment later; a file changed on both sides keeps
// A's at its name and B's as a conflict copy on both; a removal goes
// across. It never takes a version away itself.
//
// Each run sets a value of its own (A the music volume, B the sound
// volume), wins Novice Level (a best time), leaves a play (a resume save;
// this computer's kept play every other round, where it is offered)
// and edits a level of the player's (a script of its own), then quits.
// After every round, with the folders in step: no value, save, level edit
// or best time is lost (each machine's latest value stands in the settings
// at their name, or in a conflict copy of them the client made; every edit
// of the round stands in a file, and every save too, unless the other
// machine continued its play and a later save of it stands), no kept copy
// is a copy of a copy nor the same bytes twice, and neither game met a
// change in the folder outside its door or at a path of no kind.
//
// ZTP_TWO_MACHINE_ROUNDS rounds (1 by default) from the seed
// ZTP_TWO_MACHINE_SEED (5 by default); the forty-round run is run by hand
// (docs/tools-and-tests.md).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <stdio.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <optional>
#include <random>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/host.h"
#include "engine/platform/os_core.h"
#include "game/app/game_log.h"
#include "game/app/my_app.h"
#include "game/levels/level_file.h"
#include "game/webmenu/webmenu_bridge.h"
#include "tests/support/running_game.h"
#include "tests/support/temp_files.h"
#include "tests/webmenu_sync/menu_drive.h"

namespace two_machines {

namespace fs = std::filesystem;
using Bytes = std::optional<std::string>;

Bytes LoadBytes(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

void StoreBytes(const fs::path& path, const std::string& bytes) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

// The game's player's folder under a home.
fs::path SandboxOf(const fs::path& home) { return home / "data" / "QuorletVantorium" / "_sandbox"; }

// The value a run of the machine sets, as the settings hold it.
std::string ValueLine(char machine, int round) {
    char text[64];
    std::snprintf(text, sizeof text, "Audio.%sVolume=0.%02d0000", machine == 'A' ? "Music" : "Sound", 1 + round % 99);
    return text;
}

// ---- the sync client --------------------------------------------------------

// Files of the folder the client keeps in step: all but the game's
// temporary names, its lock and checks, its logs and the client's own
// working names.
bool Synced(const std::string& relative) {
    for (const char* skip : {".~", ".sync-", "game.lock", "write-check", "trace.txt", "securelog"})
        if (relative.find(skip) != std::string::npos) return false;
    return relative.rfind("logs/", 0) != 0;
}

std::map<std::string, std::string> FolderFiles(const fs::path& folder) {
    std::map<std::string, std::string> files;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        const std::string relative = it->path().lexically_relative(folder).generic_string();
        if (!Synced(relative)) continue;
        if (Bytes bytes = LoadBytes(it->path())) files[relative] = *bytes;
    }
    return files;
}

class SyncClient {
public:
    SyncClient(fs::path a, fs::path b, unsigned seed) : mA(std::move(a)), mB(std::move(b)), mRandom(seed) {}

    // Both folders as they stand now are in step.
    void Settle() { mBase = FolderFiles(mA); }

    // Passes until one finds both folders alike; how many changes it made.
    int Pass() {
        std::lock_guard<std::mutex> guard(mLock);
        const std::map<std::string, std::string> a = FolderFiles(mA), b = FolderFiles(mB);
        std::set<std::string> paths;
        const std::map<std::string, std::string>* const lists[] = {&a, &b, &mBase};
        for (const auto* files : lists)
            for (const auto& entry : *files) paths.insert(entry.first);
        int changes = 0;
        for (const std::string& path : paths) {
            const Bytes inA = Find(a, path), inB = Find(b, path), base = Find(mBase, path);
            if (inA == inB) {
                Note(path, inA);
                continue;
            }
            ++changes;
            if (inA == base) {
                Put(mA, path, inB, inA);
                Note(path, inB);
            } else if (inB == base || !inB) {
                Put(mB, path, inA, inB);
                Note(path, inA);
            } else if (!inA) {
                Put(mA, path, inB, inA);
                Note(path, inB);
            } else {
                // Changed on both: A's keeps the name, B's goes to a copy.
                const std::string copy = ConflictName(path, "B");
                Put(mA, copy, inB, std::nullopt);
                Put(mB, copy, inB, std::nullopt);
                Put(mB, path, inA, inB);
                Note(path, inA);
                Note(copy, inB);
                ++conflicts;
            }
        }
        return changes;
    }

    int conflicts = 0;
    int placeholders = 0;
    int keptAside = 0;
    // The conflict copies made, by the path they were copies of.
    std::map<std::string, std::vector<std::string>> copiesOf;

private:
    static Bytes Find(const std::map<std::string, std::string>& files, const std::string& path) {
        const auto it = files.find(path);
        return it == files.end() ? Bytes() : Bytes(it->second);
    }
    void Note(const std::string& path, const Bytes& bytes) {
        if (bytes)
            mBase[path] = *bytes;
        else
            mBase.erase(path);
    }
    std::string ConflictName(const std::string& path, const char* machine) {
        const fs::path p(path);
        const std::string name = p.stem().string() + " (conflicted copy " + machine + " " + std::to_string(++mCopies) +
                                 ")" + p.extension().string();
        const std::string copy = (p.parent_path() / name).generic_string();
        copiesOf[path].push_back(copy);
        return copy;
    }
    // Puts bytes (none: a removal) at the path of the folder, where expected
    // stood when it looked; whatever else it meets there by then is kept as
    // a conflict copy, never taken away.
    void Put(const fs::path& folder, const std::string& path, const Bytes& bytes, const Bytes& expected) {
        const fs::path real = folder / path;
        const fs::path staged = real.string() + ".sync-staged";
        fs::create_directories(real.parent_path());
        const auto keepOrDrop = [&](const Bytes& expect) {
            const Bytes met = LoadBytes(staged);
            std::error_code ignored;
            if (met == expect || (met && met->empty()))
                fs::remove(staged, ignored);
            else if (met) {
                ++keptAside;
                const std::string copy = ConflictName(path, folder == mA ? "A" : "B");
                fs::rename(staged, folder / copy, ignored);
            }
        };
        if (!bytes) {
            // Moved out of the way, then looked at.
            if (renameat2(AT_FDCWD, real.c_str(), AT_FDCWD, staged.c_str(), RENAME_NOREPLACE) == 0)
                keepOrDrop(expected);
            return;
        }
        const auto exchange = [&](const std::string& text, const Bytes& expect) {
            StoreBytes(staged, text);
            if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, real.c_str(), RENAME_EXCHANGE) == 0) {
                keepOrDrop(expect);
            } else if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, real.c_str(), RENAME_NOREPLACE) != 0) {
                std::error_code ignored;
                fs::remove(staged, ignored);
            }
        };
        if (mRandom() % 2 == 0 && !bytes->empty()) {
            // A placeholder first, filled a moment later.
            ++placeholders;
            exchange("", expected);
            std::this_thread::sleep_for(std::chrono::milliseconds(50 + mRandom() % 400));
            exchange(*bytes, std::string());
        } else {
            exchange(*bytes, expected);
        }
    }

    fs::path mA, mB;
    std::mt19937 mRandom;
    std::mutex mLock;
    std::map<std::string, std::string> mBase;
    int mCopies = 0;
};

// ---- one game run -----------------------------------------------------------

struct RunReport {
    bool done = false;
    std::string value;         // the settings line it set
    std::vector<Bytes> saves;  // the resume saves it left
    std::string edit;          // the mark of its edit
    std::string failure;
};

RunReport ReadReport(const fs::path& path) {
    RunReport report;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) {
        const size_t space = line.find(' ');
        const std::string word = line.substr(0, space), rest = space == std::string::npos ? "" : line.substr(space + 1);
        if (word == "done") report.done = true;
        if (word == "value") report.value = rest;
        if (word == "edit") report.edit = rest;
        if (word == "save") report.saves.push_back(LoadBytes(rest));
        if (word == "failed") report.failure += rest + "; ";
    }
    return report;
}

// Starts this program as one game run of the machine: its home, the round,
// where it reports. Its output goes to out.
pid_t StartRun(const fs::path& home, char machine, int round, const fs::path& report, const fs::path& out) {
    std::vector<std::string> env;
    for (char** e = environ; *e; ++e) {
        const std::string entry = *e;
        const std::string name = entry.substr(0, entry.find('='));
        static const std::set<std::string> replaced = {
            "HOME",     "XDG_DATA_HOME",     "XDG_CONFIG_HOME",   "XDG_CACHE_HOME",
            "TMPDIR",   "SDL_AUDIODRIVER",   "ZTP_HIDDEN",        "ZTP_NOAUDIO",
            "ZTP_FAST", "QVX_NOTCH",         "QVX_WEBMENU_TOUR",  "ZTP_REPLAY",
            "QVX_RUN",  "QVX_WEBMENU_STILL", "QVX_WEBMENU_CHECK", "GTEST_OUTPUT"};
        if (!replaced.count(name)) env.push_back(entry);
    }
    env.push_back("HOME=" + home.string());
    env.push_back("XDG_DATA_HOME=" + (home / "data").string());
    env.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
    env.push_back("XDG_CACHE_HOME=" + (home / "cache").string());
    env.push_back("TMPDIR=" + (home / "tmp").string());
    env.push_back("SDL_AUDIODRIVER=dummy");
    env.push_back(std::string("ZTP_TWO_MACHINE_RUN=") + machine + " " + std::to_string(round));
    env.push_back("ZTP_TWO_MACHINE_REPORT=" + report.string());
    std::vector<char*> envp;
    for (std::string& entry : env) envp.push_back(entry.data());
    envp.push_back(nullptr);
    std::string self = "/proc/self/exe";
    std::string filter = "--gtest_filter=TwoMachines.OneGameRun";
    char* argv[] = {self.data(), filter.data(), nullptr};
    const int fd = open(out.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    const pid_t pid = fork();
    if (pid == 0) {
        if (fd >= 0) {
            dup2(fd, 1);
            dup2(fd, 2);
        }
        execve(self.c_str(), argv, envp.data());
        _exit(127);
    }
    if (fd >= 0) close(fd);
    return pid;
}

// Every regular file under the folder, by its path there.
std::map<std::string, std::string> AllFiles(const fs::path& folder) {
    std::map<std::string, std::string> all;
    std::error_code error;
    for (auto it = fs::recursive_directory_iterator(folder, error); it != fs::recursive_directory_iterator();
         it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        if (Bytes bytes = LoadBytes(it->path())) all[it->path().lexically_relative(folder).generic_string()] = *bytes;
    }
    return all;
}

// The recording a save belongs to (named in it), or "".
std::string RecordingOf(const std::string& save) {
    static const std::regex name("[0-9]{8}-[0-9]{6}-[0-9]{3}_[A-Za-z0-9_-]+\\.qvxrec");
    std::smatch found;
    return std::regex_search(save, found, name) ? found.str() : std::string();
}

size_t Count(const std::string& text, const std::string& part) {
    size_t n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
    return n;
}

}  // namespace two_machines

using namespace two_machines;

// One game run of a machine, started by the two-machine test (skipped
// otherwise): it reports each step as it goes.
TEST(TwoMachines, OneGameRun) {
    const char* run = std::getenv("ZTP_TWO_MACHINE_RUN");
    const char* reportPath = std::getenv("ZTP_TWO_MACHINE_REPORT");
    if (!run || !reportPath) GTEST_SKIP() << "a run of the two-machine test";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
    const char machine = run[0];
    const int round = std::atoi(run + 2);
    std::ofstream report(reportPath, std::ios::trunc);
    const auto say = [&report](const std::string& line) { report << line << std::endl; };
    const std::vector<uint32_t> moves = menu_drive::NoviceMoves();
    ASSERT_TRUE(PrepareGameHere("ztp", false));
    const std::string sandbox = ResolvePath(String("sandbox://")).c();
    gApp.Go(false);
    // A step that failed: with what the page shows.
    const auto fail = [&](const std::string& what) {
        const std::string page = menu_drive::PageAnswer(
            "Array.from(document.querySelectorAll('.screen:not([hidden])')).map(function(e){return "
            "e.id+': '+e.innerText}).join(' / ').replace(/\\s+/g,' ')");
        say("failed " + what + " (the page: " + page + ", state " + std::to_string(gWebMenuState) + ")");
        ADD_FAILURE() << what << "; the page: " << page;
    };
    if (!RunUntil([] { return PageSaid("ready"); }) || !menu_drive::Showing("title")) {
        fail("the menus did not come");
    } else {
        // A value of its own.
        const std::string value = ValueLine(machine, round);
        const std::string volume = value.substr(value.find('=') + 1, 4);
        gWebMenuBridge->Handle(std::string(R"({"cmd":"settings.set","id":990003,"args":{")") +
                               (machine == 'A' ? "music" : "sound") + R"(":")" + volume + "\"}}");
        RunFor(300);
        say("value " + value);
        // A best time, then a play left: its save.
        if (!menu_drive::Play(true, 0, moves)) fail("the win did not go its way");
        std::mt19937 random(static_cast<unsigned>(round * 2 + (machine == 'A')));
        const size_t logBefore = GameLogTail(uint64_t{1} << 26).size();
        // This computer's play kept beside the save goes on every other
        // round, where it is offered.
        if (!menu_drive::Play(false, 500 + static_cast<int>(random() % 1500), moves, round % 2 == 1)) {
            fail("the play did not go its way");
        } else {
            // Where the play went: its save's name, or the copy the game told
            // it kept it in; read as soon as it reads as a save (the sync
            // client may be filling a placeholder there; what it moves away
            // stands in a copy).
            std::string name = "RESUME_NOVICELEVEL.sav";
            const std::string log = GameLogTail(uint64_t{1} << 26).substr(logBefore);
            const std::string keptAs = "this play is kept as ";
            const size_t at = log.rfind(keptAs);
            if (at != std::string::npos) {
                const size_t from = at + keptAs.size();
                name = log.substr(from, log.find(".\n", from) - from);
            }
            Bytes bytes;
            String level;
            int hash = 0;
            std::string why;
            RunUntil(
                [&] {
                    bytes = LoadBytes(sandbox + "/" + name);
                    return bytes && Game::SavedLevel(*bytes, &level, &hash, &why);
                },
                5);
            const std::string copy = std::string(reportPath) + ".save";
            if (bytes && !bytes->empty()) {
                StoreBytes(copy, *bytes);
                say("save " + copy);
            }
        }
        const std::string mark = std::string("EDIT") + machine + std::to_string(round);
        if (menu_drive::Edit("Synced Level", 300, mark))
            say("edit " + mark);
        else
            fail("the editor did not save its edit");
    }
    gApp.Quit();
    gApp.Stop();
    OS_Core::Shutdown();
    // Every change came through the door, at a path of a kind.
    EXPECT_EQ(RefusedChanges(), 0);
    EXPECT_EQ(KindlessChanges(), 0);
    if (RefusedChanges() == 0 && KindlessChanges() == 0) say("done");
}

TEST(TwoMachines, NothingIsLostAndNoCopyIsACopysCopy) {
    if (std::getenv("ZTP_TWO_MACHINE_RUN")) GTEST_SKIP() << "a run of the two-machine test";
    if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
    const int rounds = menu_drive::EnvInt("ZTP_TWO_MACHINE_ROUNDS", 1);
    const int seed = menu_drive::EnvInt("ZTP_TWO_MACHINE_SEED", 5);
    std::printf("two machines: %d rounds from seed %d\n", rounds, seed);
    char pattern[] = "/tmp/ztp-two-machines-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path work = pattern;
    const fs::path homes[2] = {work / "A", work / "B"};
    for (const fs::path& home : homes) {
        for (const char* sub : {"data", "config", "cache", "tmp"}) fs::create_directories(home / sub);
        StoreBytes(SandboxOf(home) / "settings.txt", "Controls.Pick=false\r\n");
    }
    SyncClient client(SandboxOf(homes[0]), SandboxOf(homes[1]), static_cast<unsigned>(seed));
    client.Settle();
    // Each machine's latest value.
    std::string latest[2];
    int runs = 0, failedRuns = 0, onlyInCopy = 0, continuedSaves = 0;
    for (int round = 0; round < rounds; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        std::printf("round %d\n", round);
        std::fflush(stdout);
        pid_t pids[2];
        fs::path reports[2];
        for (int m = 0; m < 2; ++m) {
            const char machine = m == 0 ? 'A' : 'B';
            reports[m] = work / ("report-" + std::string(1, machine) + std::to_string(round));
            pids[m] = StartRun(homes[m], machine, round, reports[m], reports[m].string() + ".out");
            ASSERT_GT(pids[m], 0);
        }
        // The client keeps the folders in step while both play.
        std::atomic<bool> playing{true};
        std::thread sync([&] {
            while (playing) {
                client.Pass();
                std::this_thread::sleep_for(std::chrono::milliseconds(100));
            }
        });
        bool ended = true;
        for (pid_t pid : pids) {
            int status = 0;
            waitpid(pid, &status, 0);
            ended = ended && WIFEXITED(status) && WEXITSTATUS(status) == 0;
        }
        playing = false;
        sync.join();
        for (int pass = 0; pass < 20 && client.Pass() > 0; ++pass) {
        }
        EXPECT_EQ(client.Pass(), 0) << "the folders do not come in step";
        runs += 2;
        // What each run did.
        RunReport did[2];
        for (int m = 0; m < 2; ++m) {
            did[m] = ReadReport(reports[m]);
            if (!did[m].done || !ended) {
                ++failedRuns;
                ADD_FAILURE() << "run " << m << ": " << did[m].failure << "\n"
                              << two_machines::LoadBytes(reports[m].string() + ".out").value_or("").substr(0, 20000);
            }
            if (!did[m].value.empty()) latest[m] = did[m].value;
        }
        const std::map<std::string, std::string> all = AllFiles(SandboxOf(homes[0]));
        const auto anywhere = [&all](const std::string& part) {
            for (const auto& [name, bytes] : all)
                if (bytes.find(part) != std::string::npos) return true;
            return false;
        };
        // The values: in the settings at their name, or in a copy the client
        // made of them.
        const std::string settings = all.count("settings.txt") ? all.at("settings.txt") : std::string();
        for (int m = 0; m < 2; ++m) {
            if (latest[m].empty() || settings.find(latest[m]) != std::string::npos) continue;
            bool inCopy = false;
            for (const std::string& copy : client.copiesOf["settings.txt"])
                inCopy = inCopy || (all.count(copy) && all.at(copy).find(latest[m]) != std::string::npos);
            onlyInCopy += inCopy;
            EXPECT_TRUE(inCopy) << latest[m] << " is lost; the settings:\n" << settings;
        }
        // The best time, each save and each edit.
        EXPECT_TRUE(anywhere("\"NOVICELEVEL\"")) << "the best time is lost";
        for (const RunReport& run : did) {
            for (const Bytes& save : run.saves) {
                // As it was, or gone on from: the other machine continued
                // that play, and a later save of its recording stands.
                bool found = false, continued = false;
                const std::string recording = save ? RecordingOf(*save) : std::string();
                for (const auto& [name, bytes] : all) {
                    found = found || (save && bytes == *save);
                    continued =
                        continued || (!recording.empty() && name.size() > 4 &&
                                      name.compare(name.size() - 4, 4, ".sav") == 0 && RecordingOf(bytes) == recording);
                }
                continuedSaves += !found && continued;
                EXPECT_TRUE(found || continued) << "a save is lost";
            }
            if (run.edit.empty()) continue;
            bool found = false;
            for (const auto& [name, bytes] : all) {
                LevelFileParts parts;
                if (name.rfind("EXTRALEVELS64/", 0) == 0 && ReadLevelFile(bytes, parts))
                    found = found || parts.world.find(run.edit) != std::string::npos;
            }
            EXPECT_TRUE(found) << "the edit " << run.edit << " is lost";
        }
        // No copy of a copy, and no kept copy twice.
        for (const fs::path& home : homes) {
            std::map<std::string, std::string> keptBytes;
            for (const auto& [name, bytes] : AllFiles(SandboxOf(home))) {
                EXPECT_LE(Count(name, "(this computer"), 1u) << name;
                EXPECT_EQ(name.find(".~"), std::string::npos) << "a temporary file stays: " << name;
                if (name.find("(this computer") == std::string::npos) continue;
                const std::string of = name.substr(0, name.find(" (this computer"));
                const auto [at, fresh] = keptBytes.emplace(of + '\n' + bytes, name);
                EXPECT_TRUE(fresh) << name << " holds what " << at->second << " holds";
            }
        }
        if (HasFailure()) break;
    }
    // The copies the games kept, as the folders stand at the end.
    int keptCopies = 0;
    for (const auto& [name, bytes] : AllFiles(SandboxOf(homes[0])))
        keptCopies += name.find("(this computer") != std::string::npos;
    // A failed run keeps the machines' folders for a look.
    if (HasFailure())
        std::printf("two machines: the folders are kept in %s\n", work.c_str());
    else
        RemoveAtExitAndAfterChildren(work.string());
    std::printf(
        "two machines: %d game runs (%d failed), %d conflicts, %d placeholders, %d met files kept aside by "
        "the client, %d values only in the client's conflict copies, %d saves gone on from on the other machine; %d "
        "copies the games kept stand at the end\n",
        runs, failedRuns, client.conflicts, client.placeholders, client.keptAside, onlyInCopy, continuedSaves,
        keptCopies);
}
