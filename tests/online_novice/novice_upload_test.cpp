// NOVICELEVEL played with a sign-in token, its stored input fed through
// gGlitchActions into the real recorder, won and ended: as community level
// 12, the highscore sender has the game's own check (the game's program,
// ZTP_REPLAY) verify the finished recording and uploads it to the fixture
// service, once, or twice when the first answer is a server error; a play
// left and resumed in one session is sent once its win is written. As one of
// the player's levels under test, its win is kept as tested. A resume save
// edited on the way (the robot moved onto the goal) goes on in a new file
// that carries it, which the check refuses: nothing is sent or kept. The
// check reaches none of the player's files (a token beside them, a waiting
// win), and neither a helper that swaps its copy of the recording nor one
// that edits its saves changes its verdict.

#include <gtest/gtest.h>
#include <sys/inotify.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/kesp_files.h"
#include "engine/platform/network_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "game/levels/community_levels.h"
#include "game/levels/game.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/highscores.h"
#include "game/online/json.h"
#include "game/replay/recording_check.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/scoped_env.h"

namespace {

class NoviceHost : public PlatformHost {
public:
    int AppUpdateCount() override { return updates; }
    bool AddToUpdateList(Object*) override { return true; }
    int updates = 0;
};

class NoviceServices : public CountingRecorder {
public:
    NoviceServices() : CountingRecorder(1000, 320.0f) {}
    void HighscoreWon(World* world) override {
        WinFacts facts;
        facts.level = gPlazaro ? gPlazaro->mCurrentLevelId : -1;
        facts.testPlay = gPlazaro && gPlazaro->mTestLevel.c()[0] != '\0';
        facts.ticks = world->shownTime;
        facts.died = world->robotDied;
        facts.levelPath = level;
        facts.levelHash = static_cast<uint32_t>(HashLevelContent(String(level.c_str())));
        facts.levelSha256 = LevelFileSha256(String(level.c_str()));
        ::HighscoreWon(facts);
        ++wins;
    }
    void PublishingTestWon(World* world) override { ::PublishingTestWon(world->tick, world->robotDied); }
    // The game's own check. One that names no SHA-256 of what it read (a
    // check from before recordings named their level by SHA-256) is taken
    // to name the bytes it was given.
    std::unique_ptr<RunCheck> StartRunCheck(std::string bytes, const std::string& name,
                                            const std::string& levelFile) override {
        struct Naming : RunCheck {
            Naming(std::unique_ptr<RunCheck> check, std::string levelSha)
                : RunCheck(check->Bytes()), inner(std::move(check)), sha(std::move(levelSha)) {}
            bool Poll(RunVerdict* verdict) override {
                if (!inner->Poll(verdict)) return false;
                if (verdict->recordingSha256.empty() && verdict->levelSha256.empty()) {
                    verdict->recordingSha256 = LevelSha256(Bytes());
                    verdict->levelSha256 = sha;
                    verdict->levelNamedBySha256 = true;
                }
                return true;
            }
            std::unique_ptr<RunCheck> inner;
            std::string sha;
        };
        std::string sha = LevelFileSha256(String(levelFile.c_str()));
        std::unique_ptr<RunCheck> check = CountingRecorder::StartRunCheck(std::move(bytes), name, levelFile);
        return check ? std::make_unique<Naming>(std::move(check), std::move(sha)) : nullptr;
    }
    int wins = 0;
    std::string level;
};

std::vector<uint32_t> NoviceMoves() {
    std::vector<uint32_t> masks;
    std::ifstream in(std::string(ZTP_SOURCE_DIR) + "/data/levels/NOVICELEVEL.moves");
    uint32_t count = 0, mask = 0;
    while (in >> count >> mask) masks.insert(masks.end(), count, mask);
    return masks;
}

// The test level's play: right, held.
std::vector<uint32_t> NearGoalMoves() { return std::vector<uint32_t>(400, 0x2u); }

std::string ReadAll(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Sha256(const std::string& path) {
    FILE* pipe = popen(("sha256sum '" + path + "'").c_str(), "r");
    char out[65] = {0};
    const size_t n = fread(out, 1, 64, pipe);
    pclose(pipe);
    return std::string(out, n);
}

class NoviceUpload : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-novice-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        root = pattern;
        recordings = root + "/recordings";
        std::filesystem::create_directories(recordings);
        for (const char* name : {"HOME", "XDG_DATA_HOME", "XDG_CONFIG_HOME", "XDG_CACHE_HOME"}) {
            std::filesystem::create_directories(root + "/" + name);
            env.Set(name, (root + "/" + name).c_str());
        }
        for (const char* name :
             {"http_proxy", "https_proxy", "QVX_API_USER", "QVX_API_PASSWORD", "ZTP_REPLAY_INPUTS", "ZTP_HIDDEN"})
            env.Set(name, nullptr);
        env.Set("QVX_RECORDINGS", recordings.c_str());
        env.Set("TZ", "UTC");
        OS_Core::ResetFolderCache();
        SetHost(&host);
        Network_Core::Startup();
        gConsole.mEnabled = 0;
        ReplayReset();
        Rec3Reset();
        gReplayCameraWidth = 569.0f;
        // The check runs the game's own program.
        gRecordingCheckProgram = ZTP_GAME;
        OnlineHooks hooks;
        hooks.sessionToken = [] { return std::string("tok-12"); };
        hooks.gameLog = [this](const std::string& line) { log.push_back(line); };
        hooks.webMenuTell = [this](const std::string& text) { told.push_back(text); };
        hooks.rec3Folder = [] { return ::Rec3Folder(); };
        hooks.rec3OpenName = [] { return ::Rec3OpenName(); };
        hooks.rec3LastFinished = [] { return ::Rec3LastFinished(); };
        UseServicesForRecordings(hooks);
        SetOnlineHooks(hooks);
        // Played as community level 12: its content kept by id and SHA-256,
        // as the menus keep a download (an older-format level, as served).
        OS_Core::LocationAlias("data://", ZTP_BUILTIN_DATA "/");
        std::string why;
        services.level = KeepCommunityLevel(12, ReadAll(ZTP_BUILTIN_DATA "/NOVICELEVEL.nubbo"), &why).c();
        ASSERT_FALSE(services.level.empty()) << why;
    }
    void TearDown() override {
        gGlitchActions = 0;
        SetOnlineHooks(OnlineHooks());
        gRecordingCheckProgram.clear();
        gReplayCameraWidth = 0.0f;
        gTempSaveName = String("");
        ReplayReset();
        Rec3Reset();
        ResetHighscoresForTests();
        ResetPublishingChecksForTests();
        OS_Core::LocationAlias("data://", "");
        SetHost(nullptr);
        gConsole.mEnabled = 1;
        std::filesystem::remove_all(root);
    }

    // Plays the level from its start (or from the resume save `resume`
    // names) with its stored input until it is won or `until` ticks have
    // run, then ends it, saved as `save` when it is not won; the recording
    // it finished.
    std::string Play(const char* resume = nullptr, int until = 1 << 30, const char* save = "PZRESUME-12.sav") {
        const std::vector<uint32_t> masks = moves;
        EXPECT_FALSE(masks.empty());
        Game* game = new Game();
        game->mSaveName = String(save);
        if (resume) {
            gTempSaveName = String(resume);
            game->mLevelPath = String(services.level.c_str());
            EXPECT_TRUE(game->Load());
        } else {
            game->StartLevel(String(services.level.c_str()));
        }
        World* world = gWorld;
        EXPECT_NE(world, nullptr);
        if (!world) return "";
        while (!world->won && world->tick < until && static_cast<size_t>(world->tick) < masks.size()) {
            gGlitchActions = masks[static_cast<size_t>(world->tick)];
            ++services.counter;
            world->Update();
        }
        gGlitchActions = 0;
        if (!world->won) game->SaveAndEnd();
        Services().RecorderLevelEnded(world);
        delete game;
        gWorld = nullptr;
        return Rec3LastFinishedName();
    }
    // Updates the sender while the level's record waits for its check or
    // is being sent (bounded); its state then.
    int Settle(int level = 12) {
        for (int i = 0; i < 3000; ++i) {
            gSender->Update();
            const Win& win = WinsForTests()[level];
            if (win.state != 0 && win.state != 1) break;
            if (win.state == 0 && win.retryTime > host.updates) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return WinsForTests()[level].state;
    }
    // The stand-in service (its faults set first) and the sender pointed at
    // it, the game on community level 12; null when it doesn't start.
    std::unique_ptr<backend_fixture::BackendFixture> Serve(const char* faults = nullptr) {
        // It serves the level played as level 12.
        std::filesystem::create_directories(root + "/fixture/levels");
        std::ofstream(root + "/fixture/levels/12.level", std::ios::binary)
            << ReadAll(ZTP_BUILTIN_DATA "/NOVICELEVEL.nubbo");
        auto fixture = std::make_unique<backend_fixture::BackendFixture>(root + "/fixture",
                                                                         std::vector<std::string>{"--token", "tok-12"});
        if (!fixture->Ready()) return nullptr;
        if (faults) fixture->Faults(faults);
        env.Set("QVX_API_URL", fixture->Base().c_str());
        StartBackendPlazaro();
        HighscoresStart();
        plazaro.mCurrentLevelId = 12;
        return fixture;
    }
    int Posts(const backend_fixture::BackendFixture& fixture) {
        int posts = 0;
        for (const std::string& line : fixture.Requests()) {
            Json value;
            if (ParseJson(line, value) && value["method"].text == "POST") {
                EXPECT_EQ(value["path"].text, "/api/v1/levels/12/runs");
                ++posts;
            }
        }
        return posts;
    }
    bool Logged(const std::string& start) const {
        for (const std::string& line : log)
            if (line.compare(0, start.size(), start) == 0) return true;
        return false;
    }
    // The resume save of a play with the robot moved onto the goal, as a
    // player would edit the file.
    void MoveTheRobotOntoTheGoal(const char* save) {
        const std::string path = Host().FixPath((std::string("sandbox://") + save).c_str());
        const std::string command = "python3 '" + std::string(ZTP_SOURCE_DIR) +
                                    "/tests/replay_core/forge_recording.py' save-robot-on-goal '" + path + "' '" +
                                    path + "'";
        ASSERT_EQ(std::system(command.c_str()), 0) << command;
    }
    std::vector<std::string> RecordingsMade() const {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(recordings))
            if (entry.path().extension() == ".qvxrec") names.push_back(entry.path().filename());
        return names;
    }

    std::string root, recordings;
    ScopedEnv env;
    NoviceHost host;
    NoviceServices services;
    ScopedGameServices scopedServices{&services};
    Plazaro plazaro;
    std::vector<std::string> log;
    std::vector<std::string> told;
    std::vector<uint32_t> moves = NoviceMoves();
};

}  // namespace

TEST_F(NoviceUpload, TheWonRunArrivesByteForByte) {
    const auto service = Serve();
    ASSERT_TRUE(service);
    const backend_fixture::BackendFixture& fixture = *service;
    const std::string name = Play();
    const std::string file = recordings + "/" + name;
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_EQ(services.wins, 1);
    const std::string pending = ReadAll(Host().FixPath("sandbox://highscores.pending"));
    EXPECT_EQ(pending.substr(0, 3), "12 ");
    // Nothing is said of it before its check.
    EXPECT_EQ(std::string(HighscoreMessage(12).c()), "Your run is checked when you leave.");
    EXPECT_EQ(Settle(), 2);
    EXPECT_TRUE(Logged("Highscores: the check of the win of level 12: PASSED " + name)) << testing::PrintToString(log);
    // The check, a game of its own, recorded nothing.
    EXPECT_EQ(RecordingsMade(), std::vector<std::string>{name});
    // Sent with the check's timer.
    EXPECT_TRUE(Logged("Highscores: sending the win of level 12 (636 ticks, " + name)) << testing::PrintToString(log);
    EXPECT_EQ(Posts(fixture), 1);
    const auto uploads = fixture.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Sha256(uploads[0]).substr(0, 64), Sha256(file).substr(0, 64));
    EXPECT_FALSE(std::filesystem::exists(Host().FixPath("sandbox://highscores.pending")));
    EXPECT_EQ(std::string(HighscoreMessage(12).c()),
              "YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
    EXPECT_TRUE(told.empty()) << testing::PrintToString(told);
}

TEST_F(NoviceUpload, AServerErrorIsRetriedAMinuteLater) {
    const auto service = Serve("{\"/api/v1/levels/12/runs\":{\"status\":500,\"body\":\"{}\",\"times\":1}}");
    ASSERT_TRUE(service);
    const backend_fixture::BackendFixture& fixture = *service;
    Play();
    host.updates = 100;
    EXPECT_EQ(Settle(), 0);
    const std::string pendingPath = Host().FixPath("sandbox://highscores.pending");
    EXPECT_EQ(ReadAll(pendingPath).substr(0, 3), "12 ");
    EXPECT_EQ(WinsForTests()[12].retryTime, 100 + 3000);
    host.updates = 100 + 2999;
    gSender->Update();
    EXPECT_EQ(WinsForTests()[12].state, 0);
    host.updates = 100 + 3000;
    EXPECT_EQ(Settle(), 2);
    EXPECT_EQ(Posts(fixture), 2);
    EXPECT_FALSE(std::filesystem::exists(pendingPath));
}

// A level left (saved) and resumed in one session goes on in its recording;
// its win is sent once the segment that holds it is written. Judged before
// that, the file held no win and the run was lost.
TEST_F(NoviceUpload, AWinAfterALeaveAndResumeInOneSessionIsSent) {
    const auto service = Serve();
    ASSERT_TRUE(service);
    const backend_fixture::BackendFixture& fixture = *service;
    const std::string first = Play(nullptr, 300);
    const std::string second = Play("PZRESUME-12.sav");
    EXPECT_EQ(first, second);
    EXPECT_EQ(RecordingsMade().size(), 1u);
    // One recording from the level's start: its time may be a best time.
    EXPECT_EQ(Services().PlayNotWhole(), "");
    EXPECT_EQ(Settle(), 2);
    EXPECT_TRUE(Logged("Highscores: sending the win of level 12 (636 ticks, " + second)) << testing::PrintToString(log);
    EXPECT_EQ(Posts(fixture), 1);
}

// The resume save edited between a leave and a resume (the robot moved onto
// the goal): the play goes on in a new file that carries that save, which
// the check, given that file alone, verifies only from that save. Nothing is
// sent, the player is told.
TEST_F(NoviceUpload, AnEditedResumeSaveIsNotSent) {
    const auto service = Serve();
    ASSERT_TRUE(service);
    const backend_fixture::BackendFixture& fixture = *service;
    std::vector<std::string> recorderLines;
    void (*sink)(const char*) = gConsoleSink;
    static std::vector<std::string>* lines;
    lines = &recorderLines;
    gConsoleSink = [](const char* line) { lines->push_back(line); };
    const std::string first = Play(nullptr, 300);
    MoveTheRobotOntoTheGoal("PZRESUME-12.sav");
    const std::string apart = Play("PZRESUME-12.sav");
    gConsoleSink = sink;
    EXPECT_NE(apart, first);
    EXPECT_EQ(RecordingsMade().size(), 2u);
    bool said = false;
    for (const std::string& line : recorderLines)
        said = said || line.find("Level: save 1 isn't byte for byte the one recording " + first + " made") == 0;
    EXPECT_TRUE(said) << testing::PrintToString(recorderLines);
    // Its time is no best time, and the win page says why.
    EXPECT_EQ(Services().PlayNotWhole(), "save 1 isn't byte for byte the one recording " + first + " made");
    // Won at once, far before the play's 636 updates.
    EXPECT_EQ(services.wins, 1);
    EXPECT_EQ(Settle(), 3);
    EXPECT_TRUE(Logged("Highscores: the check of the win of level 12: FROM-SAVE " + apart))
        << testing::PrintToString(log);
    EXPECT_EQ(told, std::vector<std::string>{"This run can't be sent: it didn't check from the level's start."});
    EXPECT_EQ(Posts(fixture), 0);
    EXPECT_TRUE(fixture.Uploads().empty());
}

// The player's level under test (a small level made by make_level, its
// play right held): a genuine win is kept as tested, with the check's win
// update; one played on from an edited resume save is not, and the page
// hears why.
TEST_F(NoviceUpload, OnlyAWinTheCheckPassesIsKeptAsTested) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    const std::string made = std::string(ZTP_MAKE_LEVEL) + " '" + ZTP_NOVICE_TESTS + "/near_goal.txt' '" +
                             Host().FixPath("sandbox://EXTRALEVELS64/Near.nubbo") + "'";
    ASSERT_EQ(std::system(made.c_str()), 0) << made;
    services.level = "sandbox://EXTRALEVELS64/Near.nubbo";
    moves = NearGoalMoves();
    plazaro.mTestLevel = String("Near");
    const auto harvest = [&] {
        for (int i = 0; i < 3000 && plazaro.mPendingTestRecording.c()[0] != 0; ++i) {
            HarvestTestWin();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        EXPECT_STREQ(plazaro.mPendingTestRecording.c(), "");
    };
    Play(nullptr, 1 << 30, "MLTEST-Near.sav");
    EXPECT_EQ(services.wins, 1);
    const int won = plazaro.mTestWinUpdate;
    EXPECT_GT(won, 20);
    harvest();
    EXPECT_EQ(TakeTestWinFailure(), "");
    const TestCheck tested = LevelTestCheck(String("Near"), false);
    EXPECT_EQ(tested.kind, TestCheck::kPassed);
    EXPECT_EQ(tested.winUpdate, won);
    EXPECT_FALSE(tested.died);

    // Again, from an edited save: won at once.
    ResetPublishingChecksForTests();
    std::filesystem::remove(Host().FixPath("sandbox://PUBLISHING64/Near.qvxrec"));
    Play(nullptr, 20, "MLTEST-Near.sav");
    MoveTheRobotOntoTheGoal("MLTEST-Near.sav");
    Play("MLTEST-Near.sav", 1 << 30, "MLTEST-Near.sav");
    EXPECT_EQ(services.wins, 2);
    EXPECT_LT(plazaro.mTestWinUpdate, won);
    harvest();
    EXPECT_EQ(TakeTestWinFailure(), "it didn't check from the level's start");
    EXPECT_EQ(LevelTestCheck(String("Near"), false).kind, TestCheck::kNone);
}

namespace {

// Every file below folder and its SHA-256, folders as "name/".
std::vector<std::string> FilesOf(const std::string& folder) {
    std::vector<std::string> files;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder)) {
        const std::string name = entry.path().string().substr(folder.size());
        files.push_back(entry.is_directory() ? name + "/" : name + " " + Sha256(entry.path().string()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

// Waits (bounded) for a check's verdict.
RunVerdict Decided(RunCheck& check) {
    RunVerdict verdict;
    for (int i = 0; i < 6000 && !check.Poll(&verdict); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return verdict;
}

}  // namespace

// The check the game runs reaches nothing of the player's: with a sign-in
// token in the player's settings (as an older game kept it there, a token
// the check would take over), a waiting win beside it and the service
// answering, the check starts nothing online, asks the service nothing,
// and leaves every file of the player's as it was, the game's log too.
TEST_F(NoviceUpload, TheCheckReachesNoneOfThePlayersFiles) {
    const auto service = Serve();
    ASSERT_TRUE(service);
    const backend_fixture::BackendFixture& fixture = *service;
    const std::string name = Play();
    const std::string sandbox = Host().FixPath("sandbox://");
    std::ofstream(sandbox + "/settings.txt") << "QVXSession=tok-12\nControls.Jump=80\n";
    std::ofstream(sandbox + "/highscores.pending", std::ios::app) << "13 100 " << name << " 2c164df2\n";
    const std::vector<std::string> before = FilesOf(root);
    const size_t requests = fixture.Requests().size();
    const std::string bytes = ReadAll(recordings + "/" + name);
    const std::string level =
        Services().RecordingKeptLevelCopy(static_cast<uint32_t>(HashLevelContent(String(services.level.c_str()))));
    ASSERT_FALSE(level.empty());
    const std::unique_ptr<RunCheck> check = Services().StartRunCheck(bytes, name, level);
    ASSERT_TRUE(check);
    const RunVerdict verdict = Decided(*check);
    EXPECT_TRUE(verdict.passed && verdict.won) << verdict.detail;
    EXPECT_TRUE(verdict.levelNamedBySha256);
    EXPECT_TRUE(VerdictOfBytes(verdict, bytes));
    EXPECT_EQ(verdict.levelSha256, Sha256(Host().FixPath(level.c_str())).substr(0, 64));
    EXPECT_EQ(FilesOf(root), before);
    EXPECT_EQ(fixture.Requests().size(), requests);
}

// A process that swaps the checked copy while the check starts (here the
// program the game runs as its check, which first writes another won play
// wherever the check's recording could be read from, then runs the game's
// own program) changes nothing: the check reads the sealed snapshot it was
// handed, and its verdict names those bytes.
TEST_F(NoviceUpload, ASwapOfTheCheckedCopyChangesNothing) {
    // A play left early, which holds no win, and a whole won play.
    const std::string left = Play(nullptr, 300);
    Rec3Reset();
    const std::string won = Play();
    const std::string helper = root + "/swap.sh";
    {
        std::ofstream script(helper);
        script << "#!/bin/sh\n"
               << "[ -f \"$ZTP_REPLAY\" ] && cp '" << recordings << "/" << won << "' \"$ZTP_REPLAY\"\n"
               << "cp '" << recordings << "/" << won << "' /proc/self/fd/0 2>/dev/null\n"
               << "exec '" ZTP_GAME "'\n";
    }
    std::filesystem::permissions(helper, std::filesystem::perms::owner_all);
    gRecordingCheckProgram = helper;
    const std::string bytes = ReadAll(recordings + "/" + left);
    const std::string level =
        Services().RecordingKeptLevelCopy(static_cast<uint32_t>(HashLevelContent(String(services.level.c_str()))));
    const std::unique_ptr<RunCheck> check = Services().StartRunCheck(bytes, left, level);
    ASSERT_TRUE(check);
    const RunVerdict verdict = Decided(*check);
    EXPECT_FALSE(verdict.undecided) << verdict.detail;
    EXPECT_FALSE(verdict.won) << verdict.detail;
    EXPECT_EQ(verdict.why, "its recording holds no win");
    EXPECT_TRUE(VerdictOfBytes(verdict, bytes));
    EXPECT_EQ(check->Bytes(), bytes);
}

namespace {

// A helper that edits every save a check could restore as soon as it is
// written: any file named "replay...sav" in the folders it watches (and in
// the folders made in them) is overwritten at once.
class SaveEditor {
public:
    explicit SaveEditor(const std::vector<std::string>& folders) {
        mFd = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        for (const std::string& folder : folders) Watch(folder);
        mThread = std::thread([this] { Run(); });
    }
    ~SaveEditor() {
        mStop = true;
        mThread.join();
        close(mFd);
    }
    int edits = 0;

private:
    void Watch(const std::string& folder) {
        const int wd = inotify_add_watch(mFd, folder.c_str(), IN_CLOSE_WRITE | IN_MOVED_TO | IN_CREATE);
        if (wd >= 0) mFolders[wd] = folder;
    }
    void Run() {
        alignas(inotify_event) char buffer[16384];
        while (!mStop) {
            const ssize_t n = read(mFd, buffer, sizeof buffer);
            if (n <= 0) {
                std::this_thread::sleep_for(std::chrono::microseconds(100));
                continue;
            }
            for (ssize_t at = 0; at < n;) {
                const auto* event = reinterpret_cast<const inotify_event*>(buffer + at);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
                if (event->len == 0) continue;
                const std::string name = event->name;
                const std::string path = mFolders[event->wd] + "/" + name;
                if (event->mask & IN_ISDIR) {
                    Watch(path);
                } else if (name.rfind("replay", 0) == 0 && name.size() > 4 &&
                           name.compare(name.size() - 4, 4, ".sav") == 0 && (event->mask & ~IN_CREATE)) {
                    std::ofstream(path, std::ios::binary | std::ios::trunc) << "edited";
                    ++edits;
                }
            }
        }
    }
    int mFd = -1;
    std::map<int, std::string> mFolders;
    std::atomic<bool> mStop{false};
    std::thread mThread;
};

}  // namespace

// A helper process that edits the check's save while the check runs (here
// a thread that overwrites every save of a replay as soon as it is written,
// among the player's files and in the temporary folder) changes nothing:
// the check keeps its saves in its memory, and a play left and resumed
// passes as it does alone.
TEST_F(NoviceUpload, AnEditOfTheWorkingSaveChangesNothing) {
    const std::string first = Play(nullptr, 300);
    const std::string name = Play("PZRESUME-12.sav");
    ASSERT_EQ(first, name);
    const std::string temp = root + "/tmp";
    std::filesystem::create_directories(temp);
    env.Set("TMPDIR", temp.c_str());
    const std::string bytes = ReadAll(recordings + "/" + name);
    const std::string level =
        Services().RecordingKeptLevelCopy(static_cast<uint32_t>(HashLevelContent(String(services.level.c_str()))));
    RunVerdict verdict;
    {
        SaveEditor editor({Host().FixPath("sandbox://"), temp});
        const std::unique_ptr<RunCheck> check = Services().StartRunCheck(bytes, name, level);
        ASSERT_TRUE(check);
        verdict = Decided(*check);
    }
    EXPECT_TRUE(verdict.passed && verdict.won) << verdict.detail;
    EXPECT_EQ(verdict.timer, 636);
    EXPECT_TRUE(VerdictOfBytes(verdict, bytes));
}
