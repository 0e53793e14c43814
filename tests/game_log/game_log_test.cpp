// The game log: stamps, the early lines, rotation, the tail, an unusable
// folder and lines from several threads. The log's state lives for the
// whole process, so every case runs its logging in a fresh process and this
// process checks the files it left.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <regex>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/app/kesp_console.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "game/app/game_log.h"
#include "tests/support/scoped_env.h"

namespace {

const char kAppName[] = "GameLogTest";
// Built on first use: the program's other cases start without compiling it.
const std::regex& Stamped() {
    static const std::regex stamped(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} )");
    return stamped;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

int Mode(const std::string& path) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

// Lines without their newlines; a last piece without a newline is kept too.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    size_t start = 0;
    while (start < text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        lines.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return lines;
}

// A line of 1000 characters after its number (1020 bytes in the log).
std::string Numbered(int n) {
    char head[16];
    std::snprintf(head, sizeof head, "line %05d ", n);
    std::string text = head;
    text.append(1000 - text.size(), 'x');
    return text;
}

class GameLogTest : public ::testing::Test {
protected:
    void SetUp() override {
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        // A child process runs this again: it takes over the parent's folder.
        if (const char* inherited = std::getenv("ZTP_GAME_LOG_TEST_ROOT")) {
            mRoot = inherited;
        } else {
            char pattern[] = "/tmp/game_log_XXXXXX";
            ASSERT_NE(mkdtemp(pattern), nullptr);
            mRoot = pattern;
            mEnv.Set("ZTP_GAME_LOG_TEST_ROOT", mRoot.c_str());
        }
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
            const std::string folder = mRoot + "/" + name;
            std::filesystem::create_directories(folder);
            mEnv.Set(name, folder.c_str());
        }
        OS_Core::SetAppName(kAppName);
        OS_Core::ResetFolderCache();
        mLog = Common::FixPath("sandbox://logs/game.log");
        mOld = Common::FixPath("sandbox://logs/game.1.log");
        ASSERT_EQ(mLog.rfind(mRoot, 0), 0u) << mLog;
    }
    void TearDown() override {
        OS_Core::ResetFolderCache();
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    // Where a child leaves what it read.
    std::string Out(const char* name) const { return mRoot + "/" + name; }

    std::string mRoot;
    std::string mLog;
    std::string mOld;
    ScopedEnv mEnv;
};

// The child's side: the process's sandbox, then the body, then exit 0.
template <class Body>
[[noreturn]] void Child(Body body) {
    OS_Core::SetAppName(kAppName);
    OS_Core::ResetFolderCache();
    InstallAppHost();
    body();
    std::exit(0);
}

TEST_F(GameLogTest, EarlyLinesFollowTheStartLineAndEveryLineIsStamped) {
    for (int run = 0; run < 2; ++run) {
        EXPECT_EXIT(Child([] {
                        GameLog("early %d", 1);
                        gConsole.Out("a console line %s", "here");
                        StartGameLog();
                        GameLog("after %s", "start");
                        GameLog("two\nlines");
                        StartGameLog();
                        GameLog("last");
                    }),
                    ::testing::ExitedWithCode(0), "");
    }
    const std::string text = Read(mLog);
    const std::vector<std::string> lines = Lines(text);
    const std::vector<std::string> texts = {
        "", "---- the game starts", "early 1", "a console line here", "after start", "two", "lines", "last",
    };
    ASSERT_EQ(lines.size(), 2 * texts.size()) << text;
    char today[16];
    const time_t now = time(nullptr);
    struct tm local;
    localtime_r(&now, &local);
    std::snprintf(today, sizeof today, "%02d-%02d", local.tm_mon + 1, local.tm_mday);
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& expected = texts[i % texts.size()];
        const std::string& line = lines[i];
        if (expected.empty() || expected == "lines") {
            // The blank line before each start, and the second line of a
            // two-line entry, have no stamp of their own.
            EXPECT_EQ(line, expected) << i;
            continue;
        }
        EXPECT_TRUE(std::regex_search(line, Stamped())) << line;
        ASSERT_GE(line.size(), 19u);
        EXPECT_EQ(line.substr(19), expected) << i;
        EXPECT_EQ(line.substr(0, 5), today) << line;
    }
    // The early line keeps the stamp of its moment: not later than the start.
    EXPECT_LE(lines[2].substr(0, 18), lines[1].substr(0, 18));
    EXPECT_EQ(Mode(mLog), 0600);
    EXPECT_EQ(Mode(std::filesystem::path(mLog).parent_path().string()), 0700);
}

TEST_F(GameLogTest, TheLineThatReachesTheLimitEndsTheOldGeneration) {
    WriteFile(mOld, "the previous generation\n");
    constexpr int kLines = 520;
    EXPECT_EXIT(Child([] {
                    StartGameLog();
                    for (int n = 1; n <= kLines; ++n) GameLog("%s", Numbered(n).c_str());
                }),
                ::testing::ExitedWithCode(0), "");
    const std::string old = Read(mOld);
    const std::string current = Read(mLog);
    EXPECT_EQ(old.find("the previous generation"), std::string::npos);
    ASSERT_GE(old.size(), 524288u);
    const std::vector<std::string> oldLines = Lines(old);
    ASSERT_FALSE(oldLines.empty());
    // Without its last line the old generation was still below the limit.
    EXPECT_LT(old.size() - oldLines.back().size() - 1, 524288u);
    const int last = std::stoi(oldLines.back().substr(19 + 5, 5));
    const std::vector<std::string> lines = Lines(current);
    ASSERT_EQ(static_cast<int>(lines.size()), kLines - last) << last;
    for (size_t i = 0; i < lines.size(); ++i) EXPECT_EQ(lines[i].substr(19), Numbered(last + 1 + int(i)));
    EXPECT_EQ(current.size(), lines.size() * 1020u);
    EXPECT_EQ(Mode(mOld), 0600);
    EXPECT_EQ(Mode(mLog), 0600);
}

TEST_F(GameLogTest, TailTakesTheOldGenerationWhenTheCurrentIsShort) {
    // 100000 bytes of lines in the current file, 500000 in the old one.
    auto filled = [](char tag, size_t size) {
        std::string text;
        for (int n = 0; text.size() < size; ++n) {
            std::string line = std::string(1, tag) + std::to_string(n) + " ";
            line.append(99 - line.size(), tag);
            text += line + "\n";
        }
        text.resize(size - 1);
        return text + "\n";
    };
    WriteFile(mLog, filled('c', 100000));
    WriteFile(mOld, filled('o', 500000));
    const std::string out = Out("tail-");
    EXPECT_EXIT(Child([out] {
                    StartGameLog();
                    for (uint64_t count : {262144ull, 100000000ull, 1000ull, 5ull, 0ull})
                        WriteFile(out + std::to_string(count), GameLogTail(count));
                }),
                ::testing::ExitedWithCode(0), "");
    const std::string both = Read(mOld) + Read(mLog);
    ASSERT_EQ(Read(mLog).size(), 100000u + 41u);
    for (uint64_t count : {262144ull, 100000000ull, 1000ull, 5ull, 0ull}) {
        SCOPED_TRACE(count);
        const std::string got = Read(out + std::to_string(count));
        std::string expected;
        if (count == 1000 || count == 5) {
            const std::string current = Read(mLog);
            expected = current.substr(current.size() - count);
        } else {
            expected = both.size() <= count ? both : both.substr(both.size() - count);
        }
        if (expected.size() == count) {
            const size_t newline = expected.find('\n');
            if (newline != std::string::npos) expected = expected.substr(newline + 1);
        }
        EXPECT_EQ(got, expected);
    }
    // The big tail starts in the old generation at a line start and ends
    // with the whole current file.
    const std::string big = Read(out + "262144");
    EXPECT_EQ(big[0], 'o');
    EXPECT_EQ(big.substr(big.size() - Read(mLog).size()), Read(mLog));
    EXPECT_EQ(Read(out + "100000000"), both);
}

TEST_F(GameLogTest, BeforeTheFileOpensTheTailIsTheEarlyLinesExactly) {
    const std::string out = Out("early-");
    EXPECT_EXIT(Child([out] {
                    // Cut to 2047 characters.
                    GameLog("%s", std::string(3000, 'y').c_str());
                    for (int n = 0; n < 3; ++n) GameLog("early line %d", n);
                    WriteFile(out + "10", GameLogTail(10));
                    WriteFile(out + "all", GameLogTail(1u << 20));
                }),
                ::testing::ExitedWithCode(0), "");
    const std::string all = Read(out + "all");
    const std::vector<std::string> lines = Lines(all);
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].substr(19), std::string(2047, 'y'));
    for (int n = 0; n < 3; ++n) {
        EXPECT_TRUE(std::regex_search(lines[n + 1], Stamped())) << lines[n + 1];
        EXPECT_EQ(lines[n + 1].substr(19), "early line " + std::to_string(n));
    }
    EXPECT_EQ(Read(out + "10"), all.substr(all.size() - 10));
    EXPECT_FALSE(std::filesystem::exists(mLog));
}

TEST_F(GameLogTest, EarlyLinesAreTrimmedToALineStartBeyondTheirLimit) {
    // 258 lines of 1020 bytes pass 262144 bytes with the last one.
    constexpr int kLines = 258;
    const std::string out = Out("trimmed");
    EXPECT_EXIT(Child([out] {
                    for (int n = 1; n <= kLines; ++n) GameLog("%s", Numbered(n).c_str());
                    WriteFile(out, GameLogTail(1u << 20));
                }),
                ::testing::ExitedWithCode(0), "");
    const std::string kept = Read(out);
    EXPECT_LE(kept.size(), 131072u);
    EXPECT_GT(kept.size(), 131072u - 1020u);
    const std::vector<std::string> lines = Lines(kept);
    ASSERT_FALSE(lines.empty());
    for (size_t i = 0; i < lines.size(); ++i) {
        EXPECT_TRUE(std::regex_search(lines[i], Stamped())) << i;
        EXPECT_EQ(lines[i].substr(19), Numbered(kLines - int(lines.size()) + 1 + int(i)));
    }
}

TEST_F(GameLogTest, AnUnusableFolderKeepsTheLinesInMemory) {
    // A file where the folder should be: neither the folder nor the log can
    // be made.
    const std::string folder = std::filesystem::path(mLog).parent_path().string();
    WriteFile(folder, "not a folder\n");
    const std::string out = Out("kept");
    EXPECT_EXIT(Child([out] {
                    GameLog("before");
                    StartGameLog();
                    GameLog("after");
                    WriteFile(out, GameLogTail(1u << 20));
                }),
                ::testing::ExitedWithCode(0), "");
    const std::vector<std::string> lines = Lines(Read(out));
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_EQ(lines[0].substr(19), "before");
    EXPECT_EQ(lines[1].substr(19), "after");
    EXPECT_EQ(Read(folder), "not a folder\n");
}

TEST_F(GameLogTest, FourThreadsLeaveOnlyWholeLinesInStampOrder) {
    constexpr int kThreads = 4;
    constexpr int kPerThread = 10000;
    EXPECT_EXIT(Child([] {
                    StartGameLog();
                    std::vector<std::thread> threads;
                    for (int t = 0; t < kThreads; ++t)
                        threads.emplace_back([t] {
                            for (int n = 0; n < kPerThread; ++n) GameLog("thread %d line %05d %s", t, n, "ok");
                        });
                    for (std::thread& thread : threads) thread.join();
                }),
                ::testing::ExitedWithCode(0), "");
    const std::string text = Read(mOld) + Read(mLog);
    ASSERT_GE(Read(mOld).size(), 524288u);
    const std::regex whole(R"(^\d\d-\d\d \d\d:\d\d:\d\d\.\d{3} thread ([0-3]) line (\d{5}) ok$)");
    // Rotation drops the oldest generations: a thread that got ahead may be
    // gone altogether. Every thread that is left runs without a gap from its
    // first surviving line to its last line.
    int next[kThreads] = {};
    bool seen[kThreads] = {};
    std::string lastStamp;
    for (const std::string& line : Lines(text)) {
        if (line.empty() || line.find("---- the game starts") != std::string::npos) continue;
        std::smatch m;
        ASSERT_TRUE(std::regex_match(line, m, whole)) << line;
        const int t = std::stoi(m[1]);
        const int n = std::stoi(m[2]);
        if (!seen[t]) next[t] = n;
        seen[t] = true;
        EXPECT_EQ(n, next[t]) << line;
        next[t] = n + 1;
        EXPECT_LE(lastStamp, line.substr(0, 18)) << line;
        lastStamp = line.substr(0, 18);
    }
    int left = 0;
    for (int t = 0; t < kThreads; ++t) {
        if (!seen[t]) continue;
        ++left;
        EXPECT_EQ(next[t], kPerThread) << t;
    }
    EXPECT_GT(left, 0);
    // The older generation ended with the line that reached the limit.
    const std::vector<std::string> old = Lines(Read(mOld));
    ASSERT_FALSE(old.empty());
    EXPECT_LT(Read(mOld).size() - old.back().size() - 1, 524288u);
}

}  // namespace
