// A stand-in sync client in a process of its own races the door of the
// player's folders: while the game writes, sets aside and removes a file of
// every declared kind, the client renames its own versions over it, leaves
// a placeholder that it fills a moment later, and moves it to a conflict
// copy. No version of the client's is lost: each stands at the name, merged
// into it, or in a file beside it that the game named; only the game's own
// replace or removal of a file it looked at takes one away.
//
// A kind kept beside is written under its rule (a kind that merges joins
// the versions' lines, its own merge being its file's test's); a file only
// the game makes is replaced and removed as it stands; a kind with a reader
// is set aside.
//
// ZTP_DOOR_RACE_EXCHANGES acts of the game for each kind and act (3 by
// default; the thousand-act run is run by hand, docs/tools-and-tests.md).

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sched.h>
#include <signal.h>
#include <stdio.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/app/app_file_kinds.h"
#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "game/app/file_kinds.h"
#include "tests/foundation_io/io_test_support.h"

namespace fs = std::filesystem;

namespace {

std::string ReadAllOf(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// The versions' marks a file holds: one a line.
std::set<std::string> MarksIn(const std::string& text) {
    std::set<std::string> marks;
    std::istringstream lines(text);
    for (std::string line; std::getline(lines, line);)
        if (!line.empty()) marks.insert(line);
    return marks;
}

// Both lists, each mark once.
bool JoinLines(const std::string& theirs, std::string& ours) {
    std::set<std::string> have = MarksIn(ours);
    for (const std::string& mark : MarksIn(theirs))
        if (have.insert(mark).second) ours += mark + "\n";
    return true;
}

void Pause(std::mt19937& random, unsigned most) {
    struct timespec wait {
        0, static_cast<long>(random() % most) * 1000
    };
    nanosleep(&wait, nullptr);
}

// The client: acts on the file until its parent ends it, and notes each
// version it put (its mark) in its own log, outside the player's folder.
// Each version it puts holds what stood there and its mark, as a client
// that syncs both ways does: it never takes a version away itself.
[[noreturn]] void SyncClient(const fs::path& file, const fs::path& log, const fs::path& stop, unsigned seed) {
    std::mt19937 random(seed);
    std::ofstream notes(log, std::ios::app);
    const fs::path staged = file.string() + ".sync-staged";
    for (int n = 0;; ++n) {
        // Asked to stop: once its act is whole.
        if (fs::exists(stop)) _exit(0);
        const std::string mark = "client-" + std::to_string(seed) + "-" + std::to_string(n);
        notes << mark << std::endl;
        std::string before;
        // Its version goes in by an exchange, as a client that syncs both ways
        // keeps both: a file that came there since it read the name (the
        // game's) is kept as a conflict copy, never written over.
        int copies = 0;
        const auto putOver = [&](const std::string& bytes) {
            std::ofstream(staged, std::ios::binary | std::ios::trunc) << bytes;
            for (;;) {
                if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, file.c_str(), RENAME_EXCHANGE) == 0) break;
                if (renameat2(AT_FDCWD, staged.c_str(), AT_FDCWD, file.c_str(), RENAME_NOREPLACE) == 0) {
                    before = bytes;
                    return;
                }
            }
            std::error_code ignored;
            if (ReadAllOf(staged) == before)
                fs::remove(staged, ignored);
            else
                fs::rename(staged,
                           file.parent_path() / (file.stem().string() + " (conflicted copy " + mark + " here " +
                                                 std::to_string(++copies) + ")" + file.extension().string()),
                           ignored);
            before = bytes;
        };
        std::error_code ignored;
        before = ReadAllOf(file);
        switch (random() % 3) {
            case 0:
                putOver(before + mark + "\n");
                break;
            case 1: {
                // A placeholder, filled a moment later.
                const std::string held = before;
                putOver("");
                Pause(random, 300);
                putOver(held + mark + "\n");
                break;
            }
            default:
                // A conflict: the file moves to a copy, its version in its
                // place.
                fs::rename(file,
                           file.parent_path() /
                               (file.stem().string() + " (conflicted copy " + mark + ")" + file.extension().string()),
                           ignored);
                putOver(before + mark + "\n");
                break;
        }
        Pause(random, 400);
    }
}

// What stood at the name when the door last looked before its act.
std::string gLooked;
void NoteLooked(const char* step, const std::string& real) {
    if (std::string(step) == "looked") gLooked = ReadAllOf(real);
}

// A path of the kind: its first, with "race" for any text.
std::string PathOf(const FileKind& kind) {
    std::string path = kind.paths.front();
    const size_t any = path.find('*');
    if (any != std::string::npos) path.replace(any, 1, "race");
    return path;
}

class DoorRace : public ::testing::Test {
protected:
    DoorRace() : scoped(&host) {
        host.mRoot = root.dir.string();
        DeclareAppFileKinds();
        DeclareGameFileKinds();
        SetFileActHook(NoteLooked);
    }
    ~DoorRace() override { SetFileActHook(nullptr); }
    iotest::TempRoot root;
    HostServices host;
    ScopedHost scoped;
};

}  // namespace

TEST_F(DoorRace, NoVersionIsLostAndEveryKeptFileIsNamed) {
    const char* knob = std::getenv("ZTP_DOOR_RACE_EXCHANGES");
    const int exchanges = knob && *knob ? std::atoi(knob) : 3;
    std::printf("door race: %d acts for each kind and act\n", exchanges);
    const char* const acts[] = {"write", "set aside", "remove"};
    int toldAside = 0, kept = 0, merged = 0, removed = 0, cases = 0;
    const std::vector<const FileKind*> kinds = DeclaredFileKinds();
    ASSERT_FALSE(kinds.empty());
    for (const FileKind* kind : kinds) {
        const bool keptBeside = !kind->keptMark.empty();
        for (const char* act : acts) {
            // Any bytes are a kind without a reader's: it is never set aside.
            if (std::string(act) == "set aside" && !kind->reader) continue;
            ++cases;
            SCOPED_TRACE(kind->what + ", " + act);
            const std::string path = PathOf(*kind);
            const fs::path real = Host().FixPath(path.c_str());
            const fs::path folder = real.parent_path();
            fs::remove_all(folder);
            fs::create_directories(folder);
            const fs::path log = root.dir / ("client-" + std::to_string(cases) + ".log");
            fs::remove(log);
            const fs::path stop = root.dir / "stop";
            fs::remove(stop);
            // The marks the game took away on purpose (a replace or removal
            // of the file it looked at).
            std::set<std::string> gone;
            // Every file the game named as kept beside or set aside.
            std::set<std::string> named;
            TakeFileNotes();
            const pid_t client = fork();
            ASSERT_GE(client, 0);
            if (client == 0) SyncClient(real, log, stop, static_cast<unsigned>(getpid()));
            PlayersFile file(path);
            // Each act meets one of the client's: it begins once the client
            // has noted its next version, which the client puts a moment
            // later, at a moment of the act.
            const auto noted = [&log] {
                std::ifstream in(log);
                int lines = 0;
                for (std::string line; std::getline(in, line);) ++lines;
                return lines;
            };
            for (int n = 0; n < exchanges; ++n) {
                for (int wait = 0; wait < 100000 && noted() <= n; ++wait) sched_yield();
                const std::string mark = std::string("game-") + act + "-" + std::to_string(n);
                std::string bytes;
                file.Read(bytes);
                gLooked.clear();
                if (std::string(act) == "write" && keptBeside) {
                    RuleWrite rule;
                    rule.mark = kind->keptMark.c_str();
                    if (kind->merge) rule.merge = JoinLines;
                    const std::string text = kind->merge ? bytes + mark + "\n" : mark + "\n";
                    const RuleOutcome outcome = file.Write(text, rule);
                    if (outcome.kind == RuleOutcome::Kind::kKeptBoth) {
                        ++kept;
                        named.insert(fs::path(outcome.keptAs).filename().string());
                    }
                    merged += outcome.kind == RuleOutcome::Kind::kMerged;
                    // Written over what it read: those marks it replaced on
                    // purpose.
                    if (!kind->merge && outcome.kind == RuleOutcome::Kind::kWritten)
                        for (const std::string& m : MarksIn(bytes)) gone.insert(m);
                } else if (std::string(act) == "write") {
                    const std::string text = mark + "\n";
                    if (WriteGameFile(path.c_str(), text.data(), text.size()))
                        for (const std::string& m : MarksIn(gLooked)) gone.insert(m);
                } else if (std::string(act) == "set aside") {
                    const std::string aside = SetAsideUnreadable(path.c_str(), file.Noted());
                    if (!aside.empty()) {
                        ++toldAside;
                        named.insert(fs::path(aside).filename().string());
                    }
                } else if (keptBeside) {
                    const FileStamp looked = file.Noted();
                    if (file.Remove()) {
                        ++removed;
                        if (looked.IsFile())
                            for (const std::string& m : MarksIn(bytes)) gone.insert(m);
                    }
                } else if (RemoveGameFile(path.c_str())) {
                    ++removed;
                    for (const std::string& m : MarksIn(gLooked)) gone.insert(m);
                }
            }
            std::ofstream(stop) << "stop";
            int status = 0;
            waitpid(client, &status, 0);
            EXPECT_TRUE(WIFEXITED(status)) << status;
            // The files the door named (a file met between its acts).
            for (const std::string& note : TakeFileNotes()) {
                const size_t at = note.find(" is kept as ");
                if (at != std::string::npos) named.insert(note.substr(at + 12, note.size() - at - 13));
            }
            const std::string name = real.filename().string();
            std::map<std::string, std::set<std::string>> where;
            for (const auto& entry : fs::directory_iterator(folder)) {
                const std::string there = entry.path().filename().string();
                EXPECT_EQ(there.find(".~"), std::string::npos) << "a temporary file stays: " << there;
                const bool conflict = there.find("conflicted copy") != std::string::npos;
                const bool staged = there.find(".sync-staged") != std::string::npos;
                EXPECT_TRUE(there == name || conflict || staged || named.count(there))
                    << there << " stands beside the file, and the game never named it";
                for (const std::string& mark : MarksIn(ReadAllOf(entry.path()))) where[mark].insert(there);
            }
            // The client's marks: each one it put stands somewhere, but one
            // the game replaced or removed as it looked at it.
            std::vector<std::string> theirs;
            {
                std::ifstream in(log);
                for (std::string line; std::getline(in, line);)
                    if (!line.empty()) theirs.push_back(line);
            }
            int lost = 0;
            for (const std::string& mark : theirs)
                if (!where.count(mark) && !gone.count(mark) && ++lost <= 5) ADD_FAILURE() << mark << " is lost";
            // A failed case lists what the folder holds, for a look.
            if (lost > 0)
                for (const auto& [mark, names] : where)
                    for (const std::string& there : names)
                        std::printf("door race: %s in %s\n", mark.c_str(), there.c_str());
            EXPECT_EQ(lost, 0);
            EXPECT_GT(theirs.size(), 0u);
        }
    }
    std::printf("door race: %zu kinds, %d cases: %d kept beside, %d merged, %d set aside, %d removed as looked at\n",
                kinds.size(), cases, kept, merged, toldAside, removed);
}
