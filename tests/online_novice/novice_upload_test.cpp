// NOVICELEVEL played as community level 12 with a sign-in token, its stored
// input fed through gGlitchActions into the real recorder, won and ended:
// the highscore sender uploads the finished recording to the fixture
// service, once, or twice when the first answer is a server error.

#include <gtest/gtest.h>

#include <charconv>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/platform/network_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/platform_host.h"
#include "game/levels/game.h"
#include "game/online/highscores.h"
#include "game/online/json.h"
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
        ::HighscoreWon(facts);
        ++wins;
    }
    int wins = 0;
};

std::vector<uint32_t> NoviceMoves() {
    std::vector<uint32_t> masks;
    std::ifstream in(std::string(ZTP_SOURCE_DIR) + "/data/levels/NOVICELEVEL.moves");
    uint32_t count = 0, mask = 0;
    while (in >> count >> mask) masks.insert(masks.end(), count, mask);
    return masks;
}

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
        OnlineHooks hooks;
        hooks.sessionToken = [] { return std::string("tok-12"); };
        hooks.gameLog = [this](const std::string& line) { log.push_back(line); };
        hooks.rec3Folder = [] { return ::Rec3Folder(); };
        hooks.rec3OpenName = [] { return ::Rec3OpenName(); };
        hooks.rec3LastFinished = [] { return ::Rec3LastFinished(); };
        SetOnlineHooks(hooks);
    }
    void TearDown() override {
        gGlitchActions = 0;
        SetOnlineHooks(OnlineHooks());
        gReplayCameraWidth = 0.0f;
        ReplayReset();
        Rec3Reset();
        SetHost(nullptr);
        gConsole.mEnabled = 1;
        std::filesystem::remove_all(root);
    }

    // Plays the level to its win, then ends it; the finished recording.
    std::string PlayAndEnd() {
        plazaro.mCurrentLevelId = 12;
        const std::vector<uint32_t> masks = NoviceMoves();
        EXPECT_FALSE(masks.empty());
        Game* game = new Game();
        game->StartLevel(String((std::string(ZTP_BUILTIN_DATA) + "/NOVICELEVEL.nubbo").c_str()));
        World* world = gWorld;
        EXPECT_NE(world, nullptr);
        if (!world) return "";
        for (uint32_t mask : masks) {
            gGlitchActions = mask;
            ++services.counter;
            world->Update();
        }
        gGlitchActions = 0;
        EXPECT_TRUE(world->won);
        EXPECT_EQ(services.wins, 1);
        // Still being written: nothing goes out.
        gSender->Update();
        EXPECT_EQ(WinsForTests()[12].state, 0);
        Services().RecorderLevelEnded(world);
        delete game;
        gWorld = nullptr;
        return recordings + "/" + Rec3LastFinishedName();
    }
    // Updates the sender until the record leaves state 1 (bounded).
    void SettleSending() {
        for (int i = 0; i < 1000 && WinsForTests()[12].state == 1; ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
            gSender->Update();
        }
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

    std::string root, recordings;
    ScopedEnv env;
    NoviceHost host;
    NoviceServices services;
    ScopedGameServices scopedServices{&services};
    Plazaro plazaro;
    std::vector<std::string> log;
};

}  // namespace

TEST_F(NoviceUpload, TheWonRunArrivesByteForByte) {
    backend_fixture::BackendFixture fixture(root + "/fixture", {"--token", "tok-12"});
    ASSERT_TRUE(fixture.Ready());
    env.Set("QVX_API_URL", fixture.Base().c_str());
    StartBackendPlazaro();
    HighscoresStart();
    const std::string file = PlayAndEnd();
    ASSERT_TRUE(std::filesystem::exists(file)) << file;
    const std::string pending = ReadAll(Host().FixPath("sandbox://highscores.pending"));
    EXPECT_EQ(pending.substr(0, 3), "12 ");
    gSender->Update();
    EXPECT_EQ(WinsForTests()[12].state, 1);
    SettleSending();
    EXPECT_EQ(WinsForTests()[12].state, 2);
    EXPECT_EQ(Posts(fixture), 1);
    const auto uploads = fixture.Uploads();
    ASSERT_EQ(uploads.size(), 1u);
    EXPECT_EQ(Sha256(uploads[0]).substr(0, 64), Sha256(file).substr(0, 64));
    ReplayReset();
    EXPECT_TRUE(ReplayOpen(uploads[0]));
    EXPECT_FALSE(std::filesystem::exists(Host().FixPath("sandbox://highscores.pending")));
    EXPECT_EQ(std::string(HighscoreMessage(12).c()),
              "YOUR TIME WILL APPEAR IN THE BEST TIMES ONCE IT HAS BEEN CHECKED");
}

TEST_F(NoviceUpload, AServerErrorIsRetriedAMinuteLater) {
    backend_fixture::BackendFixture fixture(root + "/fixture", {"--token", "tok-12"});
    ASSERT_TRUE(fixture.Ready());
    fixture.Faults("{\"/api/v1/levels/12/runs\":{\"status\":500,\"body\":\"{}\",\"times\":1}}");
    env.Set("QVX_API_URL", fixture.Base().c_str());
    StartBackendPlazaro();
    HighscoresStart();
    PlayAndEnd();
    host.updates = 100;
    gSender->Update();
    SettleSending();
    EXPECT_EQ(WinsForTests()[12].state, 0);
    const std::string pendingPath = Host().FixPath("sandbox://highscores.pending");
    EXPECT_EQ(ReadAll(pendingPath).substr(0, 3), "12 ");
    host.updates = 100 + 2999;
    gSender->Update();
    EXPECT_EQ(WinsForTests()[12].state, 0);
    host.updates = 100 + 3000;
    gSender->Update();
    SettleSending();
    EXPECT_EQ(WinsForTests()[12].state, 2);
    EXPECT_EQ(Posts(fixture), 2);
    EXPECT_FALSE(std::filesystem::exists(pendingPath));
}
