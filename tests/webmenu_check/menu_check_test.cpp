// The pages' self-test ("QVX_WEBMENU_CHECK") and tour ("QVX_WEBMENU_TOUR")
// in the real game: a fresh home, the mixer on SDL's dummy driver, the
// fixture service on 127.0.0.1 with an account and a listing whose texts
// carry markup. The page drives itself and ends the game with its verdict.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include <protozero/pbf_reader.hpp>

#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/world_format.h"
#include "game/replay/recording_wire.h"
#include "game/world/world.h"
#include "tests/support/backend_fixture.h"
#include "tests/support/folder_contents.h"
#include "tests/support/game_child.h"
#include "tests/support/players_files.h"
#include "tests/support/temp_files.h"

namespace {

constexpr const char* kPassword = "fixture-secret";

std::string LastLine(const std::string& text) {
    std::string trimmed = text;
    while (!trimmed.empty() && trimmed.back() == '\n') trimmed.pop_back();
    const size_t cut = trimmed.rfind('\n');
    return cut == std::string::npos ? trimmed : trimmed.substr(cut + 1);
}

// The text after prefix on the line of the log that holds it; "" when none.
std::string AfterOnLine(const std::string& text, const std::string& prefix) {
    const size_t at = text.find(prefix);
    if (at == std::string::npos) return "";
    const size_t from = at + prefix.size();
    return text.substr(from, text.find('\n', from) - from);
}

// Every regular file under folder whose bytes hold text.
std::vector<std::string> FilesHolding(const std::string& folder, const std::string& text) {
    std::vector<std::string> found;
    std::error_code error;
    for (auto it = std::filesystem::recursive_directory_iterator(folder, error);
         it != std::filesystem::recursive_directory_iterator(); it.increment(error)) {
        if (error) break;
        if (!it->is_regular_file(error)) continue;
        if (game_child::ReadFile(it->path().string()).find(text) != std::string::npos)
            found.push_back(it->path().string());
    }
    return found;
}

// The kind message of each object message, keyed by its kind field and the
// cell it stands in.
using KindKey = std::tuple<uint32_t, int, int>;
std::map<KindKey, std::string> KindMessages(const std::vector<std::string>& objects) {
    std::map<KindKey, std::string> out;
    for (const std::string& bytes : objects) {
        protozero::pbf_reader r(bytes);
        KespPoint at;
        uint32_t kind = 0;
        std::string message;
        while (r.next()) {
            if (r.tag() == 1) {
                at = GetPoint(r.get_view());
            } else if (r.tag() >= 20 && r.tag() <= 47) {
                kind = r.tag();
                const protozero::data_view v = r.get_view();
                message.assign(v.data(), v.size());
            } else {
                r.skip();
            }
        }
        out[{kind, static_cast<int>(at.x) / 40, static_cast<int>(at.y) / 40}] = message;
    }
    return out;
}

// The world message's object messages (field 9).
std::vector<std::string> ObjectMessages(const std::string& world) {
    std::vector<std::string> out;
    protozero::pbf_reader r(world);
    while (r.next()) {
        if (r.tag() == 9 && r.wire_type() == protozero::pbf_wire_type::length_delimited) {
            const protozero::data_view v = r.get_view();
            out.emplace_back(v.data(), v.size());
        } else {
            r.skip();
        }
    }
    return out;
}

// A 5 x 4 room with the robot and the goal, in the current format.
std::string TinyRoom() {
    const char* hex =
        "5156584c000a4d08011002321a080510041a1401010101010100000001010000000101010101013a0c0a0a0d00002042150000a042"
        "420c0a0a0d0000f042150000a0426801700192010a150000003f1d0000003f";
    std::string bytes;
    for (const char* p = hex; p[0] && p[1]; p += 2)
        bytes += static_cast<char>(std::stoi(std::string(p, 2), nullptr, 16));
    return bytes;
}

// The built-in level at oldFile as the service shares a level that plays:
// converted by the game's own converter into the current format (an
// older file of another version starts refused, as the hostile service's
// "Old Level" does). "" with the converter's reason in error.
std::string SharedLevel(const std::string& oldFile, const std::string& name, std::string* error) {
    GameServices services;
    ScopedGameServices scoped(&services);
    LevelFileParts parts;
    if (!UpgradeNubboWorld(String(oldFile.c_str()), parts.world, error)) return "";
    parts.name = name;
    return WriteLevelFile(parts);
}

class MenuCheckRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb";
        home = game_child::MakeHome("ztp-menu-check");
        ASSERT_FALSE(home.empty());
        service = std::make_unique<backend_fixture::BackendFixture>(
            home + "-service", std::vector<std::string>{"--account", "checker", kPassword});
        ASSERT_TRUE(service->Ready());
        const std::string evil = "<img src=x onerror=qvxSend('log',{text:'pwned'})>";
        const std::string author = "\"><script>qvxSend('log',{text:'pwned'})</script>";
        service->Put("listing.json",
                     R"([{"id":7,"name":"Garden Run","author":"pia","tags":["easy","tiny"],"plazaroID":"p7"},)"
                     R"({"id":8,"name":")" +
                         Escape(evil) + R"(","author":")" + Escape(author) + R"(","tags":["hard"],"plazaroID":"p8"}])");
        std::string error;
        const std::string garden =
            SharedLevel(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo", "Garden Run", &error);
        ASSERT_FALSE(garden.empty()) << error;
        service->Put("levels/7.level", garden);
        service->Put("levels/7.json", R"({"highscores":[{"player":"pia","ticks":2500,"deaths":0,"run":"run-1"},)"
                                      R"({"player":"ole","ticks":3100,"deaths":2,"run":""}]})");
        service->Put("levels/7.runs.json", R"({"runs":[{"id":"run-1","player":"pia","ticks":2500}]})");
        std::filesystem::create_directories(Sandbox() + "/EXTRALEVELS64");
        // The built-in levels among the player's levels: the page upgrades
        // copies of them and checks its codec against the game's bytes.
        for (const char* name : {"NOVICELEVEL", "EXPERTLEVEL", "SHORTBOSSY", "ELECTRICMAYHEM", "MASTERLEVEL",
                                 "FLASHLEVEL", "DISARMED", "GIRDERLAND", "LOVENROCKETS", "TELEFORT", "SOCLOSE"})
            std::filesystem::copy_file(std::string(ZTP_BIN_ROOT) + "/data/" + name + ".nubbo",
                                       Sandbox() + "/EXTRALEVELS64/" + name + ".nubbo");
        std::ofstream(Sandbox() + "/settings.txt") << "Controls.Pick=false\n";
        api = service->Base();
    }
    void TearDown() override {
        if (service) service->Stop();
        if (!HasFailure() && !home.empty()) {
            std::error_code ignored;
            std::filesystem::remove_all(home, ignored);
            std::filesystem::remove_all(home + "-service", ignored);
            // The game's page engine helpers may still write to its cache.
            RemoveAtExitAndAfterChildren(home);
        }
    }
    static std::string Escape(const std::string& text) {
        std::string out;
        for (char c : text) {
            if (c == '"' || c == '\\') out += '\\';
            out += c;
        }
        return out;
    }
    // The self-test keeps its files under a name of its own.
    std::string Sandbox() const { return home + "/data/QuorletVantorium-selftest/_sandbox"; }

    game_child::ChildRun Run(std::map<std::string, const char*> vars, const std::vector<std::string>& args = {}) {
        vars["ZTP_HIDDEN"] = nullptr;
        vars["ZTP_NOAUDIO"] = nullptr;
        vars["SDL_AUDIODRIVER"] = "dummy";
        if (!vars.count("QVX_WEBMENU_API")) vars["QVX_WEBMENU_API"] = api.c_str();
        // The run goes on as long as the game keeps telling how it goes:
        // on a busy machine the suites take longer, and a page that stopped
        // ends the run itself (kWebMenuCheckSeconds) before this limit.
        return game_child::Run(bin + "/ztp", home, vars, 200, args, game_child::Limit::kSinceItsLastWords);
    }

    // The game's folder: the build's, or a copy whose pages a case changes.
    std::string bin = ZTP_BIN_ROOT;
    std::string home, api;
    std::unique_ptr<backend_fixture::BackendFixture> service;
};

TEST_F(MenuCheckRun, AllSuitesPassAndThePasswordStaysOut) {
    // "Pub Check", sent for publishing as upload 1001 (the publish suite's).
    std::filesystem::create_directories(Sandbox() + "/PUBLISHING64");
    std::ofstream(Sandbox() + "/EXTRALEVELS64/Pub Check.quorlet", std::ios::binary) << TinyRoom();
    std::ofstream(Sandbox() + "/PUBLISHING64/Pub Check.txt")
        << "upload=1001\nuploadstatus=pending\nuploadworld=0\nuploadname=Pub Check\nuploadtags=0\nuploadsha256="
        << LevelSha256(TinyRoom()) << "\nreason=\nreasonshown=0\n";
    // The levels the suites made stay for the checks below.
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "all"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 4000 ? run.err.size() - 4000 : 0);
    const std::string last = LastLine(run.err);
    EXPECT_EQ(last.rfind("WEBMENU CHECK PASSED ", 0), 0u) << last;
    EXPECT_NE(last.find(" steps"), std::string::npos) << last;
    // The password went to the service only, and only in the sign-in body.
    EXPECT_EQ(run.err.find(kPassword), std::string::npos);
    EXPECT_EQ(run.out.find(kPassword), std::string::npos);
    EXPECT_TRUE(FilesHolding(home, kPassword).empty());
    EXPECT_EQ(game_child::ReadFile(Sandbox() + "/settings.txt").find("tok-"), std::string::npos);
    // The pages' requests: a sign-in, the listing, the level's file, an issue
    // report; nothing ran from the listing's texts.
    std::string requests;
    for (const std::string& line : service->Requests()) requests += line + "\n";
    EXPECT_NE(requests.find("\"path\": \"/api/v1/session\""), std::string::npos) << requests;
    EXPECT_NE(requests.find("/api/v1/levels/7/file"), std::string::npos) << requests;
    EXPECT_NE(requests.find("/api/v1/issues"), std::string::npos) << requests;
    EXPECT_EQ(run.err.find("pwned"), std::string::npos);
    // The token goes only in the Authorization header, only where the
    // service wants the player (the status poll and the withdrawal).
    for (const std::string& line : service->Requests()) {
        const size_t at = line.find("\"path\": \"");
        ASSERT_NE(at, std::string::npos) << line;
        const std::string path = line.substr(at + 9, line.find('"', at + 9) - (at + 9));
        EXPECT_EQ(path.find("tok-"), std::string::npos) << line;
        if (line.find("\"method\": \"OPTIONS\"") != std::string::npos) continue;
        const bool signedIn = line.find("\"authorization\": \"Bearer tok-") != std::string::npos;
        const bool needs = path.size() > 7 && (path.rfind("/status") == path.size() - 7 ||
                                               (path.size() > 9 && path.rfind("/withdraw") == path.size() - 9));
        EXPECT_EQ(signedIn, needs) << line;
    }
    EXPECT_NE(requests.find("/api/v1/levels/1001/status"), std::string::npos) << requests;
    EXPECT_NE(requests.find("/api/v1/levels/1001/withdraw"), std::string::npos) << requests;
    EXPECT_NE(run.err.find("WEBMENU CHECK editor decode "), std::string::npos);
    // The level the editor built from an empty grid plays in the game (in
    // the current physics, as the game plays a player's level): no
    // refusal, the robot in the centre of the column the page chose (cell 2
    // of 40 pixels), robot, goal, the pickup and one object of each of the
    // other 26 kinds but the waiting acid burner, and the radio that took
    // the lever's place, as its objects as loaded, before a tick adds any.
    const std::string level = Sandbox() + "/EXTRALEVELS64/Edit Check.quorlet";
    ASSERT_FALSE(game_child::ReadFile(level).empty());
    const std::string runOut = home + "/level_run.txt";
    const std::string command =
        std::string(ZTP_TOOLS_DIR) + "/level_run '" + level + "' --ticks 0 --physics 2 > '" + runOut + "' 2>&1";
    EXPECT_EQ(std::system(command.c_str()), 0);
    const std::string ran = game_child::ReadFile(runOut);
    EXPECT_EQ(ran.find("Level refused"), std::string::npos) << ran;
    const size_t state = ran.find("state ");
    ASSERT_NE(state, std::string::npos) << ran;
    std::istringstream words(ran.substr(state + 6));
    std::string zoom, x, y, generator, sum;
    int objects = 0;
    words >> zoom >> x >> y >> generator >> sum >> objects;
    EXPECT_EQ(x, "100") << ran;
    EXPECT_EQ(objects, 31) << ran;
    // The kind fields the page's form wrote (every type: ints, int8s, uints,
    // floats with -0.0, bools, points, cells, the pad's hub cell, the drip's
    // drops, the crate's belt, the acid drop's drip, the waiting acid
    // burner) are what the game reads: read in-process and written again,
    // every object's kind message is the page's, byte for byte.
    {
        LevelFileParts parts;
        std::string error;
        ASSERT_TRUE(ReadLevelFile(game_child::ReadFile(level), parts, &error)) << error;
        GameServices services;
        ScopedGameServices scoped(&services);
        World world;
        std::string reason;
        ASSERT_TRUE(world.ReadWorld(parts.world, &reason)) << reason;
        std::vector<std::string> written;
        world.WriteWorld(0, &written);
        const std::map<KindKey, std::string> page = KindMessages(ObjectMessages(parts.world));
        const std::map<KindKey, std::string> game = KindMessages(written);
        EXPECT_EQ(page.size(), 29u);
        EXPECT_EQ(game.size(), page.size());
        for (const auto& [key, message] : page) {
            const auto it = game.find(key);
            EXPECT_TRUE(it != game.end() && it->second == message) << "kind " << std::get<0>(key);
        }
        const auto kindAt = [&](uint32_t kind, int x, int y) {
            const auto it = page.find({kind, x, y});
            return it == page.end() ? std::string("absent") : it->second;
        };
        // The edits are there to be read: the red guy's walk rate 1.5 and
        // death timer -7 (a ten-byte varint), the waiting burner.
        const std::string red = kindAt(22, 2, 1);
        EXPECT_NE(red.find(std::string("\x25\x00\x00\xc0\x3f", 5)), std::string::npos);
        EXPECT_NE(red.find(std::string("\x30\xf9\xff\xff\xff\xff\xff\xff\xff\xff\x01", 11)), std::string::npos);
        EXPECT_EQ(kindAt(45, 7, 3), "");
        EXPECT_EQ(kindAt(46, 5, 3), std::string("\x30\x3c", 2));
        // The acid drop names its drip by its 1-based place: the fifth.
        EXPECT_NE(kindAt(25, 5, 1).find(std::string("\x10\x05", 2)), std::string::npos);
    }
    const std::vector<std::string> issues = FilesHolding(home + "-service/issues", "check report");
    ASSERT_EQ(issues.size(), 1u);
    EXPECT_EQ(game_child::ReadFile(issues[0]).find(kPassword), std::string::npos);
    // The editor's history outlives a real restart: the run's last suite
    // left a level edited and unsaved; a second start of the game with the
    // same home finds the edits and their steps.
    const std::string kept = AfterOnLine(run.err, "WEBMENU check history kept ");
    ASSERT_FALSE(kept.empty()) << run.err;
    const game_child::ChildRun second = Run({{"QVX_WEBMENU_CHECK", "restarted"}});
    ASSERT_FALSE(second.timedOut);
    EXPECT_EQ(second.status, 0) << second.err.substr(second.err.size() > 3000 ? second.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(second.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(second.err);
    EXPECT_EQ(AfterOnLine(second.err, "WEBMENU check history back "), kept) << second.err;
}

// The self-test runs with any list of its suites, in any order, as often
// as asked, and leaves its folder as it found it: every file and folder,
// each file byte for byte, but its log's bytes. What it made goes, also
// after a failed step: its levels, the recordings of its plays (with the
// run), the community level's resume save and downloaded file, the
// built-in levels' saves; the player's built-in levels (which a suite
// upgrades copies of) and an earlier run's files and folders stay. First
// without a service (the suites that need none), then with the fixture's.
TEST_F(MenuCheckRun, SuitesRunAgainInAnyOrderAndLeaveTheFoldersAsTheyWere) {
    const std::string data = home + "/data/QuorletVantorium-selftest";
    std::ofstream(Sandbox() + "/PZRESUME-8.sav") << "an earlier run's save of a level it does not play";
    std::ofstream(Sandbox() + "/downloaded.nubbo") << "an earlier download in the other format";
    std::ofstream(Sandbox() + "/notes.txt") << "the player's notes";
    std::filesystem::create_directories(Sandbox() + "/an earlier run's/empty folder");
    // A start that runs no suite makes the game's own folders, its log's
    // among them.
    ASSERT_EQ(Run({{"QVX_WEBMENU_CHECK", "nosuch"}}).status, 1);
    const std::set<std::string> log = {"_sandbox/logs/game.log"};
    const std::map<std::string, std::string> before = folder_contents::Listing(data, log);
    const std::pair<const char*, bool> cases[] = {{"protocol,settings,mine,editor", false},
                                                  {"editor,mine,settings,protocol", false},
                                                  {"mine,mine", false},
                                                  {"mine,fail", false},
                                                  {"community,builtin,levels", true},
                                                  {"levels,builtin,community", true}};
    for (const auto& [suites, service] : cases) {
        SCOPED_TRACE(suites);
        std::map<std::string, const char*> vars = {{"QVX_WEBMENU_CHECK", suites}};
        if (!service) vars["QVX_WEBMENU_API"] = nullptr;
        const game_child::ChildRun run = Run(vars);
        ASSERT_FALSE(run.timedOut);
        const bool fails = std::string(suites).find("fail") != std::string::npos;
        EXPECT_EQ(run.status, fails ? 1 : 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
        EXPECT_EQ(LastLine(run.err).rfind(fails ? "WEBMENU CHECK FAILED fail" : "WEBMENU CHECK PASSED ", 0), 0u)
            << LastLine(run.err);
        EXPECT_EQ(folder_contents::Listing(data, log), before);
    }
    EXPECT_TRUE(std::filesystem::is_empty(home + "/tmp"));
}

// The editor as a maker uses it: undo through saves (references by place
// kept), Ctrl+Z, Ctrl+Y and Ctrl+Shift+Z, one step a drag, and a save and a
// history the game refuses told on the page with the edits kept; a drag
// paints every cell the pointer passed over, however few its events.
TEST_F(MenuCheckRun, TheMakersEditorRoundTripAndItsStrokes) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "maker,stroke"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
}

// A community level the game can't write to play (folders stand at both
// download names): the level's page says why and nothing starts.
TEST_F(MenuCheckRun, ACommunityLevelThatCantBeSavedStartsNothing) {
    const std::string garden = game_child::ReadFile(home + "-service/levels/7.level");
    ASSERT_FALSE(garden.empty());
    std::filesystem::create_directories(Sandbox() + "/COMMUNITY64/7-" + LevelSha256(garden) + ".quorlet/in the way");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "downloadRefused"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(run.err.find("Load Level"), std::string::npos);
    EXPECT_EQ(run.out.find("Load Level"), std::string::npos);
}

// A service that lies, breaks and sticks, from the stand-in's rule table,
// met through the pages in one game: a listing never answered, then
// answered 500 with a plausible body, then with a level whose id is past
// 2^31; forged best times; a cut level file; "Copy to my levels" over the
// player's level of the same name (the service's name with a blank at its
// end, no name of its own); a level the game can't read, played and
// left; 503 and 301
// with plausible bodies and a 500 for a level's file. The page tells each
// in the game's words, and the player's levels, saves, recordings, records
// and score lists stay byte for byte (the copy comes beside them).
TEST_F(MenuCheckRun, AHostileServiceTakesNothingOfThePlayers) {
    service->Put("listing.json", R"([{"id":7,"name":"Garden Run ","author":"pia","tags":["easy"],"plazaroID":"p7"},)"
                                 R"({"id":4294967303,"name":"Too Far","author":"x","tags":[]},)"
                                 R"({"id":9,"name":"Broken Level","author":"y","tags":[]},)"
                                 R"({"id":11,"name":"Old Level","author":"z","tags":[]}])");
    // Garden Run's file is one the game reads; Old Level's an older-format
    // one of a version no game wrote, which it can't.
    service->Put("levels/7.level", TinyRoom());
    std::string old = game_child::ReadFile(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo");
    ASSERT_GE(old.size(), 4u);
    old[0] = 7;
    service->Put("levels/11.level", old);
    service->Put("levels/7.json", R"({"highscores":[{"player":"pia","ticks":2500,"deaths":0,"run":"run-1"},)"
                                  R"({"player":"ole","ticks":3100,"deaths":-3},{"player":"big","ticks":1e308},)"
                                  R"({"player":")" +
                                      std::string(10240, 'n') +
                                      R"(","ticks":4000,"deaths":1},{"player":"str","ticks":"1234","deaths":0},)"
                                      R"({"player":"neg","ticks":-5,"deaths":0}]})");
    const std::string listing = R"({\"levels\":[{\"id\":5,\"name\":\"Forged\"}],\"more\":false})";
    const std::string runs = R"({\"runs\":[{\"id\":\"r\",\"player\":\"p\",\"ticks\":5}]})";
    service->Faults(R"({"/api/v1/levels":[{"hang":true},{"status":500,"body":")" + listing +
                    R"("}],"/api/v1/levels/7/file":{"cut":true,"times":1},)"
                    R"("/api/v1/levels/9/highscores":{"status":503,"body":"<html>busy</html>"},)"
                    R"("/api/v1/levels/9/runs":{"status":301,"body":")" +
                    runs + R"("},"/api/v1/levels/9/file":{"status":500,"body":"QVXL plausible"}})");
    const std::string s = Sandbox();
    std::filesystem::create_directories(s + "/PUBLISHING64");
    std::filesystem::create_directories(s + "/recordings");
    std::ofstream(s + "/EXTRALEVELS64/Garden Run.quorlet", std::ios::binary) << TinyRoom();
    std::ofstream(s + "/PUBLISHING64/Garden Run.txt")
        << "upload=555\nuploadstatus=pending\nuploadworld=9\nuploadname=Garden Run\nuploadtags=0\nreason=\n"
           "reasonshown=0\n";
    std::ofstream(s + "/PUBLISHING64/Garden Run.qvxrec") << "the test play";
    std::ofstream(s + "/PUBLISHING64/Garden Run.undo") << "the history";
    std::ofstream(s + "/MLTEST-Garden Run.sav") << "the test save";
    std::ofstream(s + "/recordings/20250101-000000-000_level7.qvxrec") << "a recording of the player's";
    const std::map<std::string, std::string> before = PlayersFiles(s);

    // The copy the check downloads stays to be read below.
    const game_child::ChildRun run =
        Run({{"QVX_WEBMENU_CHECK", "hostile"}, {"QVX_API_PATIENCE", "1"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    std::map<std::string, std::string> after = PlayersFiles(s);
    EXPECT_EQ(after.erase("EXTRALEVELS64/Garden Run 2.quorlet"), 1u);
    EXPECT_EQ(after, before);
    // Old Level was refused, and its start and leaving wrote nothing.
    EXPECT_NE(run.out.find("Level refused: "), std::string::npos) << run.out;
    // Nothing asked the service for the level past 2^31.
    for (const std::string& line : service->Requests()) EXPECT_EQ(line.find("4294967303"), std::string::npos) << line;
}

// Bytes as the stand-in's rule table gives a body: a JSON text whose
// characters are the bytes (latin-1).
std::string Latin1Json(const std::string& bytes) {
    std::string out = "\"";
    char escape[8];
    for (unsigned char c : bytes) {
        std::snprintf(escape, sizeof escape, "\\u%04x", c);
        out += escape;
    }
    return out + "\"";
}

// TinyRoom named so, with those tags.
std::string NamedRoom(const std::string& name, std::vector<std::string> tags = {}) {
    LevelFileParts parts;
    EXPECT_TRUE(ReadLevelFile(TinyRoom(), parts));
    parts.name = name;
    parts.tags = std::move(tags);
    return WriteLevelFile(parts);
}

// Through the game and its pages: Seven, Eight, Seven each keep their own
// save; Seven's goes, told, once the service serves it changed; a level in
// the older format, served as it is, plays and keeps its save.
TEST_F(MenuCheckRun, EachCommunityLevelKeepsItsOwnSave) {
    std::string error;
    const std::string seven = SharedLevel(std::string(ZTP_BIN_ROOT) + "/data/DISARMED.nubbo", "Seven", &error);
    const std::string eight = SharedLevel(std::string(ZTP_BIN_ROOT) + "/data/GIRDERLAND.nubbo", "Eight", &error);
    const std::string changed = SharedLevel(std::string(ZTP_BIN_ROOT) + "/data/FLASHLEVEL.nubbo", "Seven", &error);
    const std::string old = game_child::ReadFile(std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo");
    ASSERT_FALSE(seven.empty() || eight.empty() || changed.empty() || old.empty()) << error;
    service->Put("listing.json", R"([{"id":21,"name":"Seven","author":"a","tags":[]},)"
                                 R"({"id":22,"name":"Eight","author":"b","tags":[]},)"
                                 R"({"id":23,"name":"Old","author":"c","tags":[]}])");
    service->Put("levels/21.level", seven);
    service->Put("levels/22.level", eight);
    service->Put("levels/23.level", old);
    // Seven's third download and on: changed.
    service->Faults(R"({"/api/v1/levels/21/file":[{"delay":0},{"delay":0},{"status":200,"body":)" +
                    Latin1Json(changed) + R"(},{"status":200,"body":)" + Latin1Json(changed) + "}]}");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "communitySaves"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(run.out.find("Level refused"), std::string::npos) << run.out;
    // Each level in a file of its own, by id and content; the save of each.
    const std::string folder = Sandbox() + "/COMMUNITY64/";
    EXPECT_EQ(game_child::ReadFile(folder + "21-" + LevelSha256(changed) + ".quorlet"), changed);
    EXPECT_FALSE(std::filesystem::exists(folder + "21-" + LevelSha256(seven) + ".quorlet"));
    EXPECT_EQ(game_child::ReadFile(folder + "22-" + LevelSha256(eight) + ".quorlet"), eight);
    EXPECT_EQ(game_child::ReadFile(folder + "23-" + LevelSha256(old) + ".nubbo"), old);
    for (const char* save : {"PZRESUME-21.sav", "PZRESUME-22.sav", "PZRESUME-23.sav"})
        EXPECT_TRUE(std::filesystem::exists(Sandbox() + "/" + save)) << save;
}

// Through the game and its pages: Download mine refuses a level of other
// content than the record's published version, and over edits that were
// not published asks first, then keeps them as a copy.
TEST_F(MenuCheckRun, DownloadMineTakesOnlyThePublishedVersion) {
    const std::string published = NamedRoom("Shared Mine");
    const std::string edited = NamedRoom("Shared Mine", {"kids"});
    const std::string other = NamedRoom("Shared Mine", {"hard"});
    std::filesystem::create_directories(Sandbox() + "/PUBLISHING64");
    std::ofstream(Sandbox() + "/EXTRALEVELS64/Shared Mine.quorlet", std::ios::binary) << edited;
    std::ofstream(Sandbox() + "/PUBLISHING64/Shared Mine.txt")
        << "live=31\nlivestatus=live\nliveworld=0\nlivename=Shared Mine\nlivetags=0\nlivesha256="
        << LevelSha256(published) << "\n";
    service->Put("levels/31.level", published);
    service->Faults(R"({"/api/v1/levels/31/file":[{"status":200,"body":)" + Latin1Json(other) + "}]}");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "downloadMine"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    LevelFileParts back, copy;
    ASSERT_TRUE(ReadLevelFile(game_child::ReadFile(Sandbox() + "/EXTRALEVELS64/Shared Mine.quorlet"), back));
    EXPECT_TRUE(back.tags.empty());
    ASSERT_TRUE(ReadLevelFile(game_child::ReadFile(Sandbox() + "/EXTRALEVELS64/Shared Mine (edits).quorlet"), copy));
    EXPECT_EQ(copy.name, "Shared Mine (edits)");
    EXPECT_EQ(copy.tags, std::vector<std::string>{"kids"});
}

// Through the game and its pages: a hand-written record ("testedworld" with
// the level's hash) and a recording whose header names that hash earn
// nothing. The level's page shows the check's verdict, Publish pressed
// twice checks once and sends nothing.
TEST_F(MenuCheckRun, AHandWrittenRecordIsNotATest) {
    const std::string forged = NamedRoom("Forged");
    const int hash = HashLevelBytes(forged.data(), forged.size());
    std::string header, recording;
    recwire::U64(header, 2, 1);
    recwire::Fixed32(header, 3, static_cast<uint32_t>(hash));
    recwire::U64(recording, 1, 4);
    recwire::Bytes(recording, 2, header);
    std::filesystem::create_directories(Sandbox() + "/PUBLISHING64");
    std::ofstream(Sandbox() + "/EXTRALEVELS64/Forged.quorlet", std::ios::binary) << forged;
    std::ofstream(Sandbox() + "/PUBLISHING64/Forged.txt")
        << "testedworld=" << hash << "\ntestedwin=400\ntesteddied=0\n";
    std::ofstream(Sandbox() + "/PUBLISHING64/Forged.qvxrec", std::ios::binary) << recording;
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "forgedTest"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    for (const std::string& line : service->Requests())
        EXPECT_EQ(line.find("\"path\": \"/api/v1/levels\""), std::string::npos) << line;
    EXPECT_FALSE(std::filesystem::exists(home + "-service/published"));
}

// Through the game and its pages: Send pressed twice sends one report; a
// report whose answer was lost (the service kept it) is sent again as the
// same report, and once sent is not sent again. A publish sent again after a
// lost answer is the same upload.
TEST_F(MenuCheckRun, SendAndPublishSendOnce) {
    service->Faults(R"({"/api/v1/issues":{"keep":true,"close":true,"times":1},)"
                    R"("/api/v1/levels":{"keep":true,"close":true,"times":1}})");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "sendOnce"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    int issuePosts = 0, levelPosts = 0;
    for (const std::string& line : service->Requests()) {
        if (line.find("\"method\": \"POST\"") == std::string::npos) continue;
        issuePosts += line.find("\"path\": \"/api/v1/issues\"") != std::string::npos;
        levelPosts += line.find("\"path\": \"/api/v1/levels\"") != std::string::npos;
    }
    EXPECT_EQ(issuePosts, 2);
    EXPECT_EQ(levelPosts, 2);
    std::vector<std::string> issues, published;
    std::error_code ignored;
    for (const auto& entry : std::filesystem::directory_iterator(home + "-service/issues", ignored))
        issues.push_back(entry.path().filename());
    for (const auto& entry : std::filesystem::directory_iterator(home + "-service/published", ignored))
        if (entry.path().extension() == ".level") published.push_back(entry.path().filename());
    EXPECT_EQ(issues, std::vector<std::string>{"0.json"});
    EXPECT_EQ(published, std::vector<std::string>{"0.level"});
}

// A slow service (the stand-in's rule table, a patience of a second): a
// listing trickled a byte a second is told slow with its bytes and stopped
// by the player; one never answered is told not answered yet, then given
// up; redirects (301, 302, 307) are told by their status, never followed;
// rows without an id and with an id past 2^31 are counted apart, and 150
// forged best times as 150; a copy trickled is told by its bytes of the
// whole and stopped, copying nothing; a publish answered with an id past
// 2^31 is told as taken but not kept.
TEST_F(MenuCheckRun, ASlowServiceIsToldWithinThePatienceAndMayBeStopped) {
    std::string forged = R"({"highscores":[)";
    for (int i = 0; i < 150; ++i) forged += std::string(i ? "," : "") + R"({"player":"x","ticks":-1})";
    forged += "]}";
    service->Put("levels/7.json", forged);
    service->Put("levels/7.level", TinyRoom());
    const std::string listing = R"({"levels":[{"id":7,"name":"Garden Run","author":"pia","tags":[]}],"more":false})";
    const std::string odd = R"({"levels":[{"id":7,"name":"Garden Run","author":"pia","tags":[]},)"
                            R"({"name":"No Id"},{"id":"8","name":"Text Id"},{"id":4294967303,"name":"Too Far"}],)"
                            R"("more":false})";
    service->Faults(R"({"/api/v1/levels":[{"trickle":1,"body":")" + Escape(listing) +
                    R"("},{"hang":true},)"
                    R"({"location":"http://127.0.0.1:1/elsewhere","status":301},)"
                    R"({"location":"http://127.0.0.1:1/elsewhere","status":302},)"
                    R"({"location":"/api/v1/levels?page=1","status":307},{"status":200,"body":")" +
                    Escape(odd) + R"("},{"status":200,"body":")" + Escape(R"({"id":4294967303})") +
                    R"("}],)"
                    R"("/api/v1/levels/7/file":{"trickle":2}})");
    const std::string s = Sandbox();
    const std::map<std::string, std::string> before = PlayersFiles(s);
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "slow"}, {"QVX_API_PATIENCE", "1"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(PlayersFiles(s), before);
    // No redirect was followed.
    for (const std::string& line : service->Requests()) EXPECT_EQ(line.find("page=1"), std::string::npos) << line;
}

// The windows the game is played in, the default and a wide one: the
// editor's tools column scrolls under the arrows, the largest grid is left
// at each edge in one press, the maker's ways hold, the notices are read
// whole and toasts cover nothing they should not; in the default one, every
// control of each page is reached by the arrows alone (the title's table of
// arrows is that of this size), the primary choice stands out only framed,
// coming back frames the control left from and the editor's question names
// a level whole. In each, and in the smallest window the game allows (as
// kept from an earlier start), the title's rows are whole and a toast over
// it covers nothing; in each but the smallest, the title's and a level's
// page's controls stay where they are when a status or a note comes, a
// path a toast names is read whole; in the wide one a toast keeps off the
// editor's tools, in the two others the tags, the report's log and a
// level's buttons are in the pages' size.
struct WindowCase {
    int width, height;
    const char* suites;
};

void PrintTo(const WindowCase& c, std::ostream* out) { *out << c.width << "x" << c.height << " " << c.suites; }

class MenuCheckWindow : public MenuCheckRun, public ::testing::WithParamInterface<WindowCase> {};

TEST_P(MenuCheckWindow, TheArrowsReachEveryControl) {
    const WindowCase c = GetParam();
    std::ofstream(Sandbox() + "/settings.txt")
        << "Controls.Pick=false\nGraphics.Resolution=" << c.width << "," << c.height << "\n";
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", c.suites}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    const std::string window =
        "WEBMENU check window " + std::to_string(c.width) + "x" + std::to_string(c.height) + "\n";
    EXPECT_NE(run.err.find(window), std::string::npos) << run.err.substr(0, 2000);
}

INSTANTIATE_TEST_SUITE_P(
    SmallAndWide, MenuCheckWindow,
    ::testing::Values(WindowCase{736, 414,
                                 "arrows,toolsColumn,bigGrid,makerWays,notices,titleToast,"
                                 "statusStays,noteStays,pathToast,smallParts,primaryPlain,focusBack,"
                                 "conflictHeading"},
                      WindowCase{1280, 720,
                                 "toolsColumn,bigGrid,makerWays,notices,titleToast,statusStays,"
                                 "noteStays,pathToast,toastClear"},
                      WindowCase{600, 340, "statusStays,noteStays,pathToast,smallParts"},
                      WindowCase{569, 320, "titleToast"}),
    [](const ::testing::TestParamInfo<WindowCase>& info) {
        return std::to_string(info.param.width) + "x" + std::to_string(info.param.height);
    });

// No service address: a run given at start, the Community, Account and
// Report pages tell the player in a player's words, with no setting to set.
TEST_F(MenuCheckRun, WithoutAServiceThePagesSaySoInAPlayersWords) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "offline"}, {"QVX_WEBMENU_API", nullptr}},
                                         {"run=0123abcd-4567-89ef-0123-456789abcdef"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_TRUE(service->Requests().empty());
}

// The pages' drop-downs open a list drawn in the page, in its pixel font,
// and take the mouse, the keys and the pad.
TEST_F(MenuCheckRun, TheDropDownsAreThePagesOwn) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "dropdown"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
}

// Quit on the title ends the game as closing its window does: status 0,
// the settings saved, among them what the game writes only as it stops
// (the console's place).
// The self-test, a tool run, leaves the player's settings as it found them,
// also through the quit that saves a game's settings (MenuGameRun shows a
// game's quit saving them).
TEST_F(MenuCheckRun, QuitOnTheTitleEndsTheGameAndTheSettingsStayAsTheyWere) {
    const std::string before = game_child::ReadFile(Sandbox() + "/settings.txt");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "quit"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_NE(run.err.find("WEBMENU check quit asked\n"), std::string::npos) << run.err;
    EXPECT_EQ(run.err.find("CHECK FAILED"), std::string::npos) << run.err;
    EXPECT_EQ(game_child::ReadFile(Sandbox() + "/settings.txt"), before);
}

TEST_F(MenuCheckRun, AFailingStepEndsWithItsSuiteAndStatusOne) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "fail"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.err), "WEBMENU CHECK FAILED fail: on purpose");
}

TEST_F(MenuCheckRun, AnUnknownSuiteFails) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "nosuch"}});
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.err), "WEBMENU CHECK FAILED nosuch: no such suite");
}

// A self-test file the page cannot load ends the check at once with its
// name, in a copy of the game's folder whose pages lack it.
TEST_F(MenuCheckRun, ASuiteFileThatDoesNotLoadFailsTheCheck) {
    namespace fs = std::filesystem;
    bin = home + "/bin";
    fs::create_directories(bin);
    fs::copy_file(std::string(ZTP_BIN_ROOT) + "/ztp", bin + "/ztp");
    for (const char* name : {"data", "images", "sounds", "libztp_webmenu_gtk.so"})
        fs::create_symlink(std::string(ZTP_BIN_ROOT) + "/" + name, bin + "/" + name);
    fs::copy(std::string(ZTP_BIN_ROOT) + "/WebMenu", bin + "/WebMenu", fs::copy_options::recursive);
    ASSERT_TRUE(fs::remove(bin + "/WebMenu/js/check/arrows.js"));
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "protocol"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(LastLine(run.err), "WEBMENU CHECK FAILED js/check/arrows.js: did not load");
}

// Bytes that are no level file: a damaged one of the current format, and
// bytes of no format at all (not a level of another version).
TEST_F(MenuCheckRun, ALevelFileOpenedFromOutsideAsksAndCancels) {
    std::string noise;
    for (uint32_t x = 7u, i = 0; i < 2048; ++i) {
        x = x * 1103515245u + 12345u;
        noise.push_back(static_cast<char>(x >> 24));
    }
    // A level of the player's of that name, in the other letters: the
    // dialog names nothing it would replace, and it stays.
    const std::string mine = Sandbox() + "/EXTRALEVELS64/check import.quorlet";
    std::ofstream(mine, std::ios::binary) << TinyRoom();
    for (const std::string& bytes : {std::string("QVXL these are not level bytes"), noise}) {
        const std::string file = home + "/tmp/Check Import.quorlet";
        std::ofstream(file, std::ios::binary) << bytes;
        const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "opened"}}, {file});
        ASSERT_FALSE(run.timedOut);
        EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
        EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
        EXPECT_EQ(game_child::ReadFile(mine), TinyRoom());
    }
}

TEST_F(MenuCheckRun, ALevelFileThatIsNotThereIsToldInTheMenus) {
    // Under the name of a level of the player's, which stays as it was.
    const std::string mine = Sandbox() + "/EXTRALEVELS64/Gone Level.quorlet";
    std::ofstream(mine, std::ios::binary) << TinyRoom();
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "openedMissing"}}, {home + "/tmp/Gone Level.quorlet"});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(game_child::ReadFile(mine), TinyRoom());
}

// A recording given at start whose level is nowhere (its level hash is
// another's): the menus say why it can't be shown.
TEST_F(MenuCheckRun, ARunWhoseLevelCannotBeFoundIsToldInTheMenus) {
    const std::string run = home + "/tmp/run.qvxrec";
    // A second header message with another level hash.
    std::ofstream(run, std::ios::binary) << game_child::ReadFile(std::string(ZTP_SOURCE_DIR) +
                                                                 "/tests/fixtures/recordings/NOVICELEVEL.qvxrec") +
                                                std::string("\x12\x05\x1d\xef\xbe\xad\xde", 7);
    const game_child::ChildRun result = Run({{"QVX_WEBMENU_CHECK", "runRefused"}}, {"run=" + run});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err.substr(result.err.size() > 3000 ? result.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(result.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(result.err);
    EXPECT_NE(result.out.find(": no level copy"), std::string::npos) << result.out;
}

// A local recording given at start, played and left: the menus come back
// on the community levels, as after a run watched from there.
TEST_F(MenuCheckRun, ARunGivenAtStartLeavesToTheCommunityLevels) {
    const std::string run = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/NOVICELEVEL.qvxrec";
    const game_child::ChildRun result = Run({{"QVX_WEBMENU_CHECK", "watchLeft"}}, {"run=" + run});
    ASSERT_FALSE(result.timedOut);
    EXPECT_EQ(result.status, 0) << result.err.substr(result.err.size() > 3000 ? result.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(result.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(result.err);
}

TEST_F(MenuCheckRun, AReadableLevelFileOpenedFromOutsideIsImported) {
    const std::string file = home + "/tmp/Tiny Room.quorlet";
    std::ofstream(file, std::ios::binary) << TinyRoom();
    // The level it would replace, which the suite trashes while it is asked.
    std::ofstream(Sandbox() + "/EXTRALEVELS64/tiny room.quorlet", std::ios::binary) << TinyRoom();
    // The imported level stays to be read below.
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "import"}, {"QVX_WEBMENU_CHECK_KEEP", "1"}}, {file});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(game_child::ReadFile(Sandbox() + "/EXTRALEVELS64/Tiny Room.quorlet").rfind("QVXL", 0), 0u);
}

TEST_F(MenuCheckRun, ALevelFileThatCannotBeWrittenIsToldAsNotImported) {
    const std::string file = home + "/tmp/Tiny Room.quorlet";
    std::ofstream(file, std::ios::binary) << TinyRoom();
    // A folder where the level's file would go.
    std::filesystem::create_directories(Sandbox() + "/EXTRALEVELS64/Tiny Room.quorlet");
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "importRefused"}}, {file});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
}

// Standard base64 (whole groups of four).
std::string Unbase64(const std::string& text) {
    const std::string digits = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    std::string out;
    uint32_t bits = 0;
    int count = 0;
    for (char c : text) {
        const size_t value = digits.find(c);
        if (value == std::string::npos) break;
        bits = bits << 6 | static_cast<uint32_t>(value);
        count += 6;
        if (count >= 8) {
            count -= 8;
            out += static_cast<char>(bits >> count & 0xff);
        }
    }
    return out;
}

// PNG width and height from the header.
bool PngSize(const std::string& bytes, int* width, int* height) {
    if (bytes.size() < 24 || bytes.compare(1, 3, "PNG") != 0) return false;
    auto be = [&](size_t at) {
        return (static_cast<unsigned char>(bytes[at]) << 24) | (static_cast<unsigned char>(bytes[at + 1]) << 16) |
               (static_cast<unsigned char>(bytes[at + 2]) << 8) | static_cast<unsigned char>(bytes[at + 3]);
    };
    *width = static_cast<int>(be(16));
    *height = static_cast<int>(be(20));
    return true;
}

// The report attaches the game's last frame (the pause's level shot, 320
// pixels high), not a capture of the page over the game window.
TEST_F(MenuCheckRun, TheReportAttachesTheGamesFrameAndWholeLogLines) {
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "report"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    const std::vector<std::string> issues = FilesHolding(home + "-service/issues", "frame report");
    ASSERT_EQ(issues.size(), 1u);
    const std::string stored = game_child::ReadFile(issues[0]);
    const std::string screen = AfterOnLine(stored, "\"screen\":\"").substr(0, 64);
    ASSERT_FALSE(screen.empty()) << stored.substr(0, 400);
    const std::string head = Unbase64(screen);
    int width = 0, height = 0;
    ASSERT_TRUE(PngSize(head, &width, &height));
    EXPECT_EQ(height, 320);
    EXPECT_GE(width, 480);
}

TEST_F(MenuCheckRun, TheTourPhotographsEveryScreen) {
    const std::string shots = home + "/tour";
    std::filesystem::create_directories(shots);
    const std::string data = home + "/data/QuorletVantorium-selftest";
    const std::set<std::string> log = {"_sandbox/logs/game.log"};
    const std::map<std::string, std::string> before = folder_contents::Files(data, log);
    const game_child::ChildRun run =
        Run({{"QVX_WEBMENU_TOUR", "1"}, {"QVX_WEBMENU_STILL", "1"}, {"QVX_TOUR_DIR", shots.c_str()}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err), "WEBMENU TOUR DONE");
    int width = 0, height = 0;
    for (const char* name : {"title",           "quit",         "levels",       "pause",           "win",
                             "settings",        "account",      "community",    "community-level", "opened",
                             "my-levels",       "my-level",     "editor",       "editor-objects",  "editor-drop",
                             "editor-pictures", "editor-extra", "editor-leave", "issue",           "toast"}) {
        int w = 0, h = 0;
        ASSERT_TRUE(PngSize(game_child::ReadFile(shots + "/" + name + ".png"), &w, &h)) << name;
        if (!width) {
            width = w;
            height = h;
        }
        EXPECT_EQ(w, width) << name;
        EXPECT_EQ(h, height) << name;
    }
    EXPECT_GE(width, 480);
    EXPECT_GE(height, 320);
    // The level it made and the recording of its play went with it.
    EXPECT_EQ(folder_contents::Files(data, log), before);
}

// Stored wins the page must never run: a call, a tag that calls, and a
// 20 MB file. The page starts, passes its protocol suite and logs nothing
// the planted text would.
class PlantedWins : public MenuCheckRun, public ::testing::WithParamInterface<int> {};

std::string PlantedWinsText(int which) {
    // {"cmd":"log","args":{"text":"pwned"}} in base64: no byte the lenient
    // reader stops a bare token at.
    const std::string call = "qvxRaw(atob(\"eyJjbWQiOiJsb2ciLCJhcmdzIjp7InRleHQiOiJwd25lZCJ9fQ==\"))";
    if (which == 0) return call;
    if (which == 1) {
        std::string inString = call;
        std::replace(inString.begin(), inString.end(), '"', '\'');
        return "{\"a\":\"</script><img src=x onerror=" + inString + ">\",\"b\":" + call + "}";
    }
    return "{\"a\":\"" + std::string(20u << 20, 'x') + "\",\"b\":" + call + "}";
}

TEST_P(PlantedWins, RunNothingAndThePageStarts) {
    std::ofstream(Sandbox() + "/wins.json", std::ios::binary) << PlantedWinsText(GetParam());
    const game_child::ChildRun run = Run({{"QVX_WEBMENU_CHECK", "protocol"}});
    ASSERT_FALSE(run.timedOut);
    EXPECT_EQ(run.status, 0) << run.err.substr(run.err.size() > 3000 ? run.err.size() - 3000 : 0);
    EXPECT_EQ(LastLine(run.err).rfind("WEBMENU CHECK PASSED ", 0), 0u) << LastLine(run.err);
    EXPECT_EQ(run.err.find("pwned"), std::string::npos);
}

INSTANTIATE_TEST_SUITE_P(CallTagAndHuge, PlantedWins, ::testing::Values(0, 1, 2));

}  // namespace
