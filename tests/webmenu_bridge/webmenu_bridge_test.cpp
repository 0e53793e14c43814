#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <filesystem>
#include <fstream>

#include "engine/foundation/file_stamp.h"
#include "engine/webmenu/webmenu_files.h"
#include "game/online/json.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/comma_locale.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/scoped_env.h"

namespace {

using menu_bridge_fakes::Installed;

class MenuBridgeReplies : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        fakes = std::make_unique<Installed>();
        bridge = std::make_unique<WebMenuBridge>();
    }
    void TearDown() override {
        bridge.reset();
        fakes.reset();
        AppSandbox::TearDown();
    }
    // One message handled; the replies sent for it.
    std::vector<std::string> Send(const std::string& message) {
        const size_t before = fakes->host.Args("qvxReply").size();
        bridge->Handle(message);
        std::vector<std::string> all = fakes->host.Args("qvxReply");
        return std::vector<std::string>(all.begin() + static_cast<long>(before), all.end());
    }
    std::string Answer(const std::string& message) {
        std::vector<std::string> replies = Send(message);
        EXPECT_EQ(replies.size(), 1u) << message;
        return replies.empty() ? std::string() : replies.back();
    }
    std::unique_ptr<Installed> fakes;
    std::unique_ptr<WebMenuBridge> bridge;
};

TEST_F(MenuBridgeReplies, IdsAndUnknownCommands) {
    const std::pair<std::string, std::string> cases[] = {
        {R"({"cmd":"nosuch","id":4})", R"({id:4,result:null,error:"unknown command nosuch"})"},
        {R"({"cmd":"runs.drop","id":"12"})", "{id:12,result:true}"},
        {R"({"cmd":"runs.drop","id":"x"})", "{id:0,result:true}"},
        {R"({"cmd":"runs.drop","id":"1e999"})", "{id:1,result:true}"},
        {R"({"cmd":"runs.drop","id":-5})", "{id:-5,result:true}"},
        {R"({"cmd":"runs.waiting","id":7})", "{id:7,result:0}"},
        {R"({"cmd":"mine.list","id":1})", R"({id:1,result:null,error:"unknown command mine.list"})"},
        {R"({"cmd":"no\"pe","id":2})", R"({id:2,result:null,error:"unknown command no\"pe"})"},
        {R"({"cmd":5,"args":"x","id":3})", R"({id:3,result:null,error:"unknown command 5"})"},
    };
    for (const auto& c : cases) EXPECT_EQ(Answer(c.first), c.second);
    // No id, a null id and bad JSON: nothing goes out.
    for (const char* quiet : {R"({"cmd":"nosuch"})", R"({"cmd":"nosuch","id":null})", R"({"cmd":"nosuch","id":4)",
                              R"({"cmd":"nosuch","id":4} x)", ""})
        EXPECT_TRUE(Send(quiet).empty()) << quiet;
}

TEST_F(MenuBridgeReplies, QueuedMessagesRunInOneUpdateInOrder) {
    fakes->host.queue.push_back(R"({"cmd":"state","id":1})");
    fakes->host.queue.push_back(R"({"cmd":"nosuch","id":2})");
    bridge->Update();
    const std::vector<std::string> replies = fakes->host.Args("qvxReply");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_EQ(replies[0], "{id:1,result:{game:false,viewing:false,state:0}}");
    EXPECT_EQ(replies[1], R"({id:2,result:null,error:"unknown command nosuch"})");
    EXPECT_TRUE(fakes->host.queue.empty());
}

TEST_F(MenuBridgeReplies, OpensTheHostAndFadesInTheTitle) {
    EXPECT_EQ(fakes->host.opens, 1);
    ASSERT_FALSE(fakes->services.music.empty());
    EXPECT_EQ(fakes->services.music.back(), "sounds://music_title__STREAM@0.500000");
}

TEST_F(MenuBridgeReplies, StartingLevelHidesInTheSecondUpdate) {
    // A start inside update U leaves the state 1 with the count 0.
    gWebMenuState = kWebMenuStarting;
    bridge->updateCount = 0;
    bridge->Update();  // U
    bridge->Update();  // U+1
    EXPECT_TRUE(fakes->host.Args("qvxEvent").empty());
    EXPECT_EQ(gWebMenuState, kWebMenuStarting);
    bridge->Update();  // U+2
    EXPECT_EQ(gWebMenuState, kWebMenuPlaying);
    ASSERT_EQ(fakes->host.Args("qvxEvent").size(), 1u);
    EXPECT_EQ(fakes->host.Args("qvxEvent")[0], "{ev:'playing'}");
    ASSERT_FALSE(fakes->host.shows.empty());
    EXPECT_FALSE(fakes->host.shows.back());
}

TEST_F(MenuBridgeReplies, WinScreenComesInTheTwentiethUpdate) {
    gWebMenuState = kWebMenuWonPending;
    bridge->updateCount = 0;
    bridge->wonEvent = "{ev:'won',timer:1}";
    for (int i = 0; i < 19; ++i) bridge->Update();
    EXPECT_EQ(gWebMenuState, kWebMenuWonPending);
    EXPECT_TRUE(fakes->host.Args("qvxEvent").empty());
    fakes->services.padActive = true;
    fakes->services.pressed[0] = true;
    bridge->Update();
    EXPECT_EQ(gWebMenuState, kWebMenuOverWin);
    EXPECT_EQ(fakes->services.pauses, 1);
    ASSERT_EQ(fakes->services.sounds.size(), 1u);
    EXPECT_EQ(fakes->services.sounds[0], "sounds://win@1.000000@1.000000");
    ASSERT_EQ(fakes->host.calls.size(), 2u);
    EXPECT_EQ(fakes->host.calls[0].arg, "{ev:'won',timer:1}");
    EXPECT_TRUE(fakes->host.calls[0].show);
    // Step 5 runs right after the state became 4.
    EXPECT_EQ(fakes->host.calls[1].arg, "{ev:'pad',button:'confirm'}");
    EXPECT_EQ(bridge->wonEvent, "{ev:'won',timer:1}");
}

// The win page's first frame over the game is told once: the frames drawn
// before the page was asked for do not count.
TEST_F(MenuBridgeReplies, TheWinPagesFirstFrameIsToldOnce) {
    auto& s = fakes->services;
    s.frames = 7;
    gWebMenuState = kWebMenuWonPending;
    bridge->updateCount = 0;
    for (int i = 0; i < 20; ++i) bridge->Update();
    ASSERT_EQ(gWebMenuState, kWebMenuOverWin);
    for (int i = 0; i < 5; ++i) bridge->Update();
    EXPECT_EQ(s.winShown, 0);
    s.frames = 8;
    bridge->Update();
    EXPECT_EQ(s.winShown, 1);
    s.frames = 30;
    for (int i = 0; i < 5; ++i) bridge->Update();
    EXPECT_EQ(s.winShown, 1);
}

TEST_F(MenuBridgeReplies, PadAndTouchesFollowTheFocus) {
    auto& s = fakes->services;
    s.padActive = true;
    // Confirm with a held direction: only confirm, the direction is lost.
    s.pressed[0] = true;
    s.direction = 4;
    bridge->Update();
    bridge->Update();
    ASSERT_EQ(fakes->host.Args("qvxEvent").size(), 1u);
    EXPECT_EQ(fakes->host.Args("qvxEvent")[0], "{ev:'pad',button:'confirm'}");
    const std::pair<int, const char*> directions[] = {{1, "left"}, {2, "right"}, {3, "up"}, {4, "down"}};
    for (const auto& d : directions) {
        s.direction = d.first;
        bridge->Update();
        EXPECT_EQ(fakes->host.Args("qvxEvent").back(), std::string("{ev:'pad',button:'") + d.second + "'}");
    }
    s.pressed[1] = true;
    bridge->Update();
    EXPECT_EQ(fakes->host.Args("qvxEvent").back(), "{ev:'pad',button:'back'}");
    // Touches end while the menu has the focus.
    s.touches = 2;
    bridge->Update();
    EXPECT_EQ(s.touchEnds, 1);
    // Playing: no pad events, touches left alone.
    const size_t events = fakes->host.Args("qvxEvent").size();
    gWebMenuState = kWebMenuPlaying;
    s.touches = 1;
    s.pressed[0] = true;
    s.direction = 2;
    bridge->Update();
    EXPECT_EQ(fakes->host.Args("qvxEvent").size(), events);
    EXPECT_EQ(s.touchEnds, 1);
    // Pad not in charge: nothing, the direction stays.
    gWebMenuState = kWebMenuShown;
    s.padActive = false;
    s.touches = 0;
    bridge->Update();
    EXPECT_EQ(fakes->host.Args("qvxEvent").size(), events);
    EXPECT_EQ(s.direction, 2);
    // The page hidden behind the settings dialog it opened: the pad's press
    // and direction and the held touch are left to the dialog.
    s.padActive = true;
    s.pageShown = false;
    s.touches = 1;
    bridge->Update();
    EXPECT_EQ(fakes->host.Args("qvxEvent").size(), events);
    EXPECT_EQ(s.direction, 2);
    EXPECT_TRUE(s.pressed[0]);
    EXPECT_EQ(s.touchEnds, 1);
}

TEST_F(MenuBridgeReplies, BuiltinList) {
    auto& s = fakes->services;
    s.rows = {{"NOVICELEVEL", 2}, {"EXPERTLEVEL", 3}, {"SHORTBOSSY", 4}};
    s.won[2] = true;
    s.scores[2] = {3000, 2999, 180000};
    s.scores[3] = {0, 5000};
    s.scores[4] = {179999, 49};
    s.saves_present["sandbox://RESUME_EXPERTLEVEL.sav"] = true;
    EXPECT_EQ(Answer(R"({"cmd":"builtin.list","id":1})"),
              R"({id:1,result:[{won:true,resume:false,times:["1:00","0:59","1:00:00"]},)"
              R"({won:false,resume:true,times:[]},{won:false,resume:false,times:["59:59"]}]})");
    EXPECT_EQ(s.asked[0], "sandbox://RESUME_NOVICELEVEL.sav");
}

TEST(MenuBridgeTimes, Table) {
    const std::pair<int32_t, const char*> cases[] = {{3000, "1:00"},       {2999, "0:59"}, {180000, "1:00:00"},
                                                     {179999, "59:59"},    {50, "0:01"},   {183050, "1:01:01"},
                                                     {1800000, "10:00:00"}};
    for (const auto& c : cases) EXPECT_EQ(WebMenuTimeText(c.first), c.second) << c.first;
}

TEST_F(MenuBridgeReplies, BuiltinResetDeletesOnlyItsRow) {
    fakes->services.rows = {{"NOVICELEVEL", 2}, {"EXPERTLEVEL", 3}};
    Write("sandbox://RESUME_NOVICELEVEL.sav", "a");
    Write("sandbox://RESUME_EXPERTLEVEL.sav", "b");
    for (const char* bad : {"2", "-1", "11"})
        EXPECT_EQ(Answer(std::string(R"({"cmd":"builtin.reset","id":1,"args":{"index":)") + bad + "}}"),
                  "{id:1,result:true}");
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://RESUME_NOVICELEVEL.sav")));
    EXPECT_EQ(Answer(R"({"cmd":"builtin.reset","id":1,"args":{"index":"1"}})"), "{id:1,result:true}");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://RESUME_EXPERTLEVEL.sav")));
    // An empty index reads as 0.
    Answer(R"({"cmd":"builtin.reset","id":1})");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://RESUME_NOVICELEVEL.sav")));
}

TEST_F(MenuBridgeReplies, SettingsAreWrittenWithoutTheLocale) {
    CommaLocale comma;
    fakes->services.tagFilter = "a\"b";
    EXPECT_EQ(Answer(R"({"cmd":"settings.get","id":1})"),
              R"({id:1,result:{sound:1.000000,music:0.500000,tagFilter:"a\"b",noFlashes:false,)"
              R"(restartConfirm:true,touch:false,fullscreen:false}})");
    Answer(R"({"cmd":"settings.set","id":2,"args":{"sound":"0.25","music":"nan","noFlashes":true,)"
           R"("restartConfirm":"no","tagFilter":"x","fullscreen":"true"}})");
    EXPECT_EQ(fakes->services.soundVolume, 0.25f);
    EXPECT_EQ(fakes->services.musicVolume, 0.0f);
    EXPECT_TRUE(fakes->services.noFlashes);
    EXPECT_FALSE(fakes->services.restartConfirm);
    EXPECT_EQ(fakes->services.tagFilter, "x");
    EXPECT_EQ(fakes->services.fullscreenAsks, std::vector<bool>{true});
    EXPECT_EQ(fakes->services.saves, 1);
    // Only "fullscreen":"maybe": nothing changes, the settings are saved.
    Answer(R"({"cmd":"settings.set","id":3,"args":{"fullscreen":"maybe","sound":null}})");
    EXPECT_EQ(fakes->services.fullscreenAsks.size(), 1u);
    EXPECT_EQ(fakes->services.soundVolume, 0.25f);
    EXPECT_EQ(fakes->services.saves, 2);
}

TEST(MenuBridgeFloats, ReadLikeAtofInTheCLocale) {
    CommaLocale comma;
    const std::pair<const char*, float> cases[] = {{"0.5", 0.5f}, {" +0.75x", 0.75f}, {"-1", -1.0f},
                                                   {"", 0.0f},    {"abc", 0.0f},      {"nan", 0.0f},
                                                   {"inf", 0.0f}, {"1e999", 0.0f},    {"1,5", 1.0f}};
    for (const auto& c : cases) EXPECT_EQ(WebMenuReadFloat(c.first), c.second) << c.first;
}

TEST_F(MenuBridgeReplies, SessionAndState) {
    Answer(R"({"cmd":"session.set","id":1,"args":{"token":"tok\"en","name":"Ann"}})");
    EXPECT_EQ(Answer(R"({"cmd":"session.get","id":2})"), R"({id:2,result:{token:"tok\"en",name:"Ann"}})");
    EXPECT_EQ(fakes->services.saves, 1);
    Answer(R"({"cmd":"session.set","id":3})");
    EXPECT_EQ(Answer(R"({"cmd":"session.get","id":4})"), R"({id:4,result:{token:"",name:""}})");
    gWebMenuState = kWebMenuPaused;
    fakes->services.gameRunning = true;
    EXPECT_EQ(Answer(R"({"cmd":"state","id":5})"), "{id:5,result:{game:true,viewing:false,state:3}}");
}

// The title's Quit ends the game as closing its window does, once a
// message, and answers true.
TEST_F(MenuBridgeReplies, QuitTheGameEndsItAsTheWindowsCloseDoes) {
    EXPECT_EQ(fakes->services.quits, 0);
    EXPECT_EQ(Answer(R"({"cmd":"app.quit","id":1})"), "{id:1,result:true}");
    EXPECT_EQ(fakes->services.quits, 1);
    EXPECT_TRUE(Send(R"({"cmd":"app.quit"})").empty());
    EXPECT_EQ(fakes->services.quits, 2);
}

TEST_F(MenuBridgeReplies, WinsAreStoredWhole) {
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:null}");
    Answer(R"({"cmd":"wins.set","id":2,"args":{"text":"{\"NOVICELEVEL\":{\"best\":1234}}"}})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"NOVICELEVEL":{"best":1234}})");
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":3})"), R"({id:3,result:{"NOVICELEVEL":{"best":1234}}})");
    Answer(R"({"cmd":"wins.set","id":4,"args":{"text":"{broken"}})");
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":5})"), "{id:5,result:null}");
    EXPECT_EQ(Read("sandbox://wins.json.unreadable"), "{broken");
}

// Only a regular file, or a link to one, takes the best times: a folder, a
// FIFO or a device at the name, or behind its link, stays as it is, and the
// win that can't be kept is an error saying why.
TEST_F(MenuBridgeReplies, WinsThatCannotBeStoredAreAnError) {
    namespace fs = std::filesystem;
    const std::string real = Real("sandbox://wins.json");
    const std::string elsewhere = Real("sandbox://elsewhere");
    fs::create_directories(elsewhere);
    ASSERT_EQ(mkfifo((elsewhere + "/fifo").c_str(), 0600), 0);
    struct Case {
        const char* name;
        void (*make)(const std::string& real, const std::string& elsewhere);
        bool (*stays)(const std::string& real);
        const char* error;
    };
    const Case cases[] = {
        {"a folder", [](const std::string& r, const std::string&) { fs::create_directories(r + "/in the way"); },
         [](const std::string& r) { return fs::is_directory(r + "/in the way"); }, "a folder stands in its place"},
        {"a FIFO", [](const std::string& r, const std::string&) { ASSERT_EQ(mkfifo(r.c_str(), 0600), 0); },
         [](const std::string& r) { return fs::is_fifo(fs::symlink_status(r)); }, "it is not a plain file"},
        {"a link to a FIFO", [](const std::string& r, const std::string& e) { fs::create_symlink(e + "/fifo", r); },
         [](const std::string& r) { return fs::is_symlink(fs::symlink_status(r)) && fs::is_fifo(r); },
         "it is not a plain file"},
        // A device of the test's own (never the system's /dev/null, which a
        // game run as root would replace were it written).
        {"a link to a device", [](const std::string& r, const std::string& e) { fs::create_symlink(e + "/null", r); },
         [](const std::string& r) { return fs::is_symlink(fs::symlink_status(r)) && fs::is_character_file(r); },
         "it is not a plain file"},
    };
    const bool device = mknod((elsewhere + "/null").c_str(), S_IFCHR | 0600, makedev(1, 3)) == 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (std::string(c.name) == "a link to a device" && !device) continue;  // only root makes devices
        fs::remove_all(real);
        bridge = std::make_unique<WebMenuBridge>();
        c.make(real, elsewhere);
        // Read as no wins, and said only by the win that can't be kept.
        const size_t events = fakes->host.Args("qvxEvent").size();
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:null}");
        EXPECT_EQ(fakes->host.Args("qvxEvent").size(), events);
        EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":2,"args":{"text":"{\"a\":1}"}})"),
                  std::string("{id:2,result:null,error:\"") + c.error + "\"}");
        EXPECT_TRUE(c.stays(real));
        EXPECT_FALSE(fs::exists(Real("sandbox://wins (this computer).json")));
    }
}

// Best times that changed under the game (another computer's, arrived by a
// sync client) are merged with the page's: each level's better time, won
// when either won; told once.
TEST_F(MenuBridgeReplies, BestTimesThatChangedMeanwhileAreMerged) {
    Write("sandbox://wins.json", R"({"NOVICELEVEL":{"won":true,"best":1500},"EXPERTLEVEL":{"won":true,"best":900}})");
    ASSERT_EQ(Answer(R"({"cmd":"wins.get","id":1})"),
              R"({id:1,result:{"NOVICELEVEL":{"won":true,"best":1500},"EXPERTLEVEL":{"won":true,"best":900}}})");
    // The other computer's file arrives: a better Expert time, a new level.
    const std::string theirs =
        R"({"NOVICELEVEL":{"won":true,"best":1600},"EXPERTLEVEL":{"won":true,"best":800},"GIRDERLAND":{"won":true,"best":3000}})";
    Write("sandbox://wins.json.sync", theirs);
    std::filesystem::rename(Real("sandbox://wins.json.sync"), Real("sandbox://wins.json"));
    TakeFileNotes();
    // This computer's win: a better Novice time.
    // The answer is the times as they stand now, the other's better one in.
    EXPECT_EQ(
        Answer(
            R"({"cmd":"wins.set","id":2,"args":{"text":"{\"NOVICELEVEL\":{\"won\":true,\"best\":1200},\"EXPERTLEVEL\":{\"won\":true,\"best\":900}}"}})"),
        R"({id:2,result:{"NOVICELEVEL":{"won":true,"best":1200},"EXPERTLEVEL":{"won":true,"best":800},"GIRDERLAND":{"won":true,"best":3000}}})");
    EXPECT_EQ(
        Read("sandbox://wins.json"),
        R"({"NOVICELEVEL":{"won":true,"best":1200},"EXPERTLEVEL":{"won":true,"best":800},"GIRDERLAND":{"won":true,"best":3000}})");
    EXPECT_EQ(TakeFileNotes(), std::vector<std::string>{"Your best times changed while the game ran: each level keeps "
                                                        "its better time of the two."});
    // Unchanged since: written as the page sends it, nothing told.
    EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":3,"args":{"text":"{\"NOVICELEVEL\":{\"best\":1100}}"}})"),
              R"({id:3,result:{"NOVICELEVEL":{"best":1100}}})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"NOVICELEVEL":{"best":1100}})");
    EXPECT_TRUE(TakeFileNotes().empty());
}

// A 0-byte best-times file is one still arriving: never read as no times
// and never written over; a win goes beside it until it is filled, and is
// merged into it then.
TEST_F(MenuBridgeReplies, AnEmptyBestTimesFileIsWaitedFor) {
    Write("sandbox://wins.json", "");
    TakeFileNotes();
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:null}");
    std::vector<std::string> notes = TakeFileNotes();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_NE(notes[0].find("are empty: they may still be arriving"), std::string::npos) << notes[0];
    EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":2,"args":{"text":"{\"SOCLOSE\":{\"best\":700}}"}})"),
              R"({id:2,result:{"SOCLOSE":{"best":700}}})");
    EXPECT_EQ(Read("sandbox://wins.json"), "");
    EXPECT_EQ(Read("sandbox://wins (this computer).json"), R"({"SOCLOSE":{"best":700}})");
    // Filled: the next win merges into it, and the copy beside it goes.
    Write("sandbox://wins.json", R"({"TELEFORT":{"best":900}})");
    TakeFileNotes();
    EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":3,"args":{"text":"{\"SOCLOSE\":{\"best\":650}}"}})"),
              R"({id:3,result:{"SOCLOSE":{"best":650},"TELEFORT":{"best":900}}})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"SOCLOSE":{"best":650},"TELEFORT":{"best":900}})");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://wins (this computer).json")));
    EXPECT_EQ(TakeFileNotes().back(),
              "Your best times kept beside wins.json (wins (this computer).json) joined it again.");
}

// Best times kept beside their file come back: taken as the times while
// the file is set aside or not there yet, joined into it once it reads
// whole (each level's better time), and removed once it holds them.
TEST_F(MenuBridgeReplies, KeptBestTimesComeBack) {
    // A cut file arrives during a play: the win goes beside it.
    Write("sandbox://wins.json", R"({"NOVICELEVEL":{"won":true,"best":1500}})");
    ASSERT_NE(Answer(R"({"cmd":"wins.get","id":1})").find("1500"), std::string::npos);
    Write("sandbox://wins.json.sync", R"({"NOVICEL)");
    std::filesystem::rename(Real("sandbox://wins.json.sync"), Real("sandbox://wins.json"));
    Answer(R"({"cmd":"wins.set","id":2,"args":{"text":"{\"NOVICELEVEL\":{\"won\":true,\"best\":1200}}"}})");
    EXPECT_EQ(Read("sandbox://wins (this computer).json"), R"({"NOVICELEVEL":{"won":true,"best":1200}})");
    // The next start: the cut file is set aside, and the times are back.
    bridge = std::make_unique<WebMenuBridge>();
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":3})"), R"({id:3,result:{"NOVICELEVEL":{"won":true,"best":1200}}})");
    EXPECT_EQ(Read("sandbox://wins.json.unreadable"), R"({"NOVICEL)");
    Answer(R"({"cmd":"wins.set","id":4,"args":{"text":"{\"NOVICELEVEL\":{\"won\":true,\"best\":1100}}"}})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"NOVICELEVEL":{"won":true,"best":1100}})");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://wins (this computer).json")));

    // A win kept beside a placeholder joins the list when it comes.
    Write("sandbox://wins.json", "");
    bridge = std::make_unique<WebMenuBridge>();
    Answer(R"({"cmd":"wins.get","id":5})");
    Answer(R"({"cmd":"wins.set","id":6,"args":{"text":"{\"SOCLOSE\":{\"won\":true,\"best\":700}}"}})");
    Write("sandbox://wins.json", R"({"TELEFORT":{"won":true,"best":900}})");
    bridge = std::make_unique<WebMenuBridge>();
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":7})"),
              R"({id:7,result:{"TELEFORT":{"won":true,"best":900},"SOCLOSE":{"won":true,"best":700}}})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"TELEFORT":{"won":true,"best":900},"SOCLOSE":{"won":true,"best":700}})");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://wins (this computer).json")));

    // Within one run, told once.
    Write("sandbox://wins.json", "");
    Answer(R"({"cmd":"wins.get","id":8})");
    Answer(R"({"cmd":"wins.set","id":9,"args":{"text":"{\"SOCLOSE\":{\"won\":true,\"best\":600}}"}})");
    Write("sandbox://wins.json", R"({"TELEFORT":{"won":true,"best":800}})");
    TakeFileNotes();
    Answer(R"({"cmd":"wins.get","id":10})");
    EXPECT_EQ(Read("sandbox://wins.json"), R"({"TELEFORT":{"won":true,"best":800},"SOCLOSE":{"won":true,"best":600}})");
    EXPECT_EQ(
        TakeFileNotes(),
        std::vector<std::string>{"Your best times kept beside wins.json (wins (this computer).json) joined it again."});
}

// The pages' self-test and tour keep their wins in memory: the player's file
// stays as it was, and what they stored reads back.
TEST_F(MenuBridgeReplies, TheSelfTestsWinsNeverReachThePlayersFile) {
    const std::string players = R"({"NOVICELEVEL":{"won":true,"best":1234},"EXPERTLEVEL":{"won":true,"best":999}})";
    for (const char* variable : {"QVX_WEBMENU_CHECK", "QVX_WEBMENU_TOUR"}) {
        SCOPED_TRACE(variable);
        Write("sandbox://wins.json", players);
        ScopedEnv check;
        check.Set(variable, "protocol");
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:" + players + "}");
        EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":2,"args":{"text":"{\"check\":{\"won\":true}}"}})"),
                  "{id:2,result:true}");
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":3})"), R"({id:3,result:{"check":{"won":true}}})");
        Answer(R"({"cmd":"wins.set","id":4,"args":{"text":"{}"}})");
        EXPECT_EQ(Read("sandbox://wins.json"), players);
        bridge = std::make_unique<WebMenuBridge>();
    }
}

// The stored text reaches the page only as data: the tree written again as
// strict JSON, or null when any bare token is no JSON literal.
TEST_F(MenuBridgeReplies, StoredWinsGoToThePageOnlyAsData) {
    const std::pair<std::string, std::string> cases[] = {
        {R"(qvxSend(atob("bG9n")))", "null"},
        {R"({"a":qvxSend(1)})", "null"},
        {R"({"a":[1,alert]})", "null"},
        {"{\"a\":function(){}}", "null"},
        {R"({"a":0x10})", "null"},
        {R"([NaN])", "null"},
        {R"([Infinity])", "null"},
        {R"([1.])", "null"},
        {R"([01])", "null"},
        {R"([-])", "null"},
        {R"({"a":"</script><script>qvxSend('x')</script>"})", R"({"a":"</script><script>qvxSend('x')</script>"})"},
        {R"({"<img src=x onerror=qvxSend(1)>":true})", R"({"<img src=x onerror=qvxSend(1)>":true})"},
        {" { \"a\" : [ -0.5e+3 , 0 , 1E2, true, false, null ] , \"b\":\"\\u0041\\n\" } ",
         R"({"a":[-0.5e+3,0,1E2,true,false,null],"b":"A\u000a"})"},
    };
    for (const auto& c : cases) {
        Write("sandbox://wins.json", c.first);
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:" + c.second + "}") << c.first;
    }
    // A file far beyond any wins table is not sent, not even as valid JSON.
    Write("sandbox://wins.json", "{\"a\":\"" + std::string(20u << 20, 'x') + "\"}");
    EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":2})"), "{id:2,result:null}");
}

// A best-times file the game can't read (cut short, or no list of best
// times) is kept whole beside its name, told once on the title, and the next
// win starts a new list; one that comes back at the name is never written
// over.
TEST_F(MenuBridgeReplies, BestTimesThatCantBeReadAreKept) {
    const std::string cut = R"({"EXPERTLEVEL":{"won":true,"best":1000},"SHORTBOSSY":{"won":tr)";
    for (const std::string& damaged : {cut, std::string("[1,2]"),
                                       std::string("\x01\x02"
                                                   "binary")}) {
        SCOPED_TRACE(damaged);
        std::filesystem::remove(Real("sandbox://wins.json.unreadable"));
        Write("sandbox://wins.json", damaged);
        const size_t events = fakes->host.Args("qvxEvent").size();
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":1})"), "{id:1,result:null}");
        EXPECT_EQ(Read("sandbox://wins.json.unreadable"), damaged);
        EXPECT_FALSE(std::filesystem::exists(Real("sandbox://wins.json")));
        const std::vector<std::string> told = fakes->host.Args("qvxEvent");
        ASSERT_EQ(told.size(), events + 1);
        EXPECT_EQ(told.back().rfind("{ev:'status',text:\"Your best times couldn't be read (", 0), 0u) << told.back();
        EXPECT_NE(told.back().find("): kept as " + Real("sandbox://wins.json.unreadable") + ".\"}"), std::string::npos)
            << told.back();
        // Asked again: nothing more is told.
        EXPECT_EQ(Answer(R"({"cmd":"wins.get","id":2})"), "{id:2,result:null}");
        EXPECT_EQ(fakes->host.Args("qvxEvent").size(), events + 1);
        const std::string win = R"({"NOVICELEVEL":{"won":true,"best":1234}})";
        EXPECT_EQ(
            Answer(R"({"cmd":"wins.set","id":3,"args":{"text":"{\"NOVICELEVEL\":{\"won\":true,\"best\":1234}}"}})"),
            "{id:3,result:" + win + "}");
        EXPECT_EQ(Read("sandbox://wins.json"), win);
        EXPECT_EQ(Read("sandbox://wins.json.unreadable"), damaged);
    }
    // Damaged at the name while the game runs: never written over; the win
    // goes beside it.
    Write("sandbox://wins.json", cut);
    EXPECT_EQ(Answer(R"({"cmd":"wins.set","id":4,"args":{"text":"{}"}})"), "{id:4,result:{}}");
    EXPECT_EQ(Read("sandbox://wins.json"), cut);
    EXPECT_EQ(Read("sandbox://wins (this computer).json"), "{}");
}

TEST_F(MenuBridgeReplies, SoundsMusicAndInfo) {
    auto& s = fakes->services;
    Answer(R"({"cmd":"sound","id":1,"args":{"name":"click"}})");
    Answer(R"({"cmd":"sound","id":1})");
    EXPECT_EQ(s.sounds,
              (std::vector<std::string>{"sounds://click@1.000000@1.000000", "sounds://select@1.250000@1.000000"}));
    s.music.clear();
    Answer(R"({"cmd":"music","id":1,"args":{"name":"erase"}})");
    Answer(R"({"cmd":"music","id":1,"args":{"name":"nothing"}})");
    EXPECT_EQ(s.music, (std::vector<std::string>{"sounds://music_eraser__STREAM@0.500000", "none@0.500000"}));
    const std::string info = Answer(R"({"cmd":"info","id":9})");
    EXPECT_EQ(info.rfind("{id:9,result:{platform:'linux',version:\"", 0), 0u) << info;
    EXPECT_NE(info.find(",release:\"v9.9.9\"}}"), std::string::npos) << info;
    s.controlsOpen = true;
    EXPECT_EQ(Answer(R"({"cmd":"controls","id":1})"), "{id:1,result:true}");
    ASSERT_FALSE(fakes->host.shows.empty());
    EXPECT_FALSE(fakes->host.shows.back());
}

TEST_F(MenuBridgeReplies, LogLinesCannotForgeLines) {
    EXPECT_EQ(WebMenuLogText("ready"), "ready");
    EXPECT_EQ(WebMenuLogText("a\nWEBMENU x\x01"), "a\\x0AWEBMENU x\\x01");
    EXPECT_EQ(WebMenuLogText(std::string(5000, 'z')).size(), 4096u);
    Answer(R"({"cmd":"log","id":1,"args":{"text":"ready\n"}})");
    EXPECT_TRUE(Said("Web menus: ready\\x0A"));
}

TEST_F(MenuBridgeReplies, IssueLogIsBase64) {
    EXPECT_EQ(Answer(R"({"cmd":"issue.log","id":1})"), "{id:1,result:null}");
    fakes->services.logTail = "line\n";
    EXPECT_EQ(Answer(R"({"cmd":"issue.log","id":1})"), R"({id:1,result:"bGluZQo="})");
}

TEST_F(MenuBridgeReplies, IssueLevelSendsTheLastShot) {
    gLevelShot.clear();
    gLevelShotWidth = 0;
    EXPECT_EQ(Answer(R"({"cmd":"issue.level","id":1})"), "{id:1,result:null}");
    // 2 x 320 pixels: the first starts "abc", the last ends "xyz".
    gLevelShot.assign(2 * 320 * 4, '\0');
    gLevelShot.replace(0, 3, "abc");
    gLevelShot.replace(gLevelShot.size() - 3, 3, "xyz");
    gLevelShotWidth = 2;
    const std::string reply = Answer(R"({"cmd":"issue.level","id":2})");
    const std::string head = "{id:2,result:{width:2,height:320,pixels:\"";
    ASSERT_EQ(reply.compare(0, head.size(), head), 0) << reply;
    const size_t end = reply.find('"', head.size());
    ASSERT_NE(end, std::string::npos);
    EXPECT_EQ(reply.substr(end), "\"}}");
    EXPECT_EQ(WebMenu_Base64Decode(reply.substr(head.size(), end - head.size())), gLevelShot);
    gLevelShot.clear();
    gLevelShotWidth = 0;
}

TEST_F(MenuBridgeReplies, ScreenAndTourShotsAnswerLater) {
    EXPECT_TRUE(Send(R"({"cmd":"issue.screen","id":4294967301})").empty());
    ASSERT_EQ(fakes->host.snapshots.size(), 1u);
    fakes->host.snapshots[0]("PNG");
    EXPECT_EQ(fakes->host.Args("qvxReply").back(), R"({id:5,result:"UE5H"})");
    Send(R"({"cmd":"issue.screen"})");
    fakes->host.snapshots[1]("");
    EXPECT_EQ(fakes->host.Args("qvxReply").back(), "{id:0,result:null}");

    const std::string dir = mRoot + "/tour";
    std::filesystem::create_directories(dir);
    ScopedEnv env;
    env.Set("QVX_TOUR_DIR", dir.c_str());
    EXPECT_EQ(Answer(R"({"cmd":"tour.shot","id":6,"args":{"name":"Home"}})"), "{id:6,result:false}");
    EXPECT_EQ(Answer(R"({"cmd":"tour.shot","id":6,"args":{"name":"../x"}})"), "{id:6,result:false}");
    EXPECT_EQ(Answer(R"({"cmd":"tour.shot","id":6})"), "{id:6,result:false}");
    EXPECT_EQ(fakes->host.snapshots.size(), 2u);
    EXPECT_TRUE(Send(R"({"cmd":"tour.shot","id":7,"args":{"name":"home-1"}})").empty());
    ASSERT_EQ(fakes->host.snapshots.size(), 3u);
    fakes->host.snapshots[2]("bytes");
    EXPECT_EQ(fakes->host.Args("qvxReply").back(), "{id:7,result:true}");
    std::ifstream in(dir + "/home-1.png", std::ios::binary);
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()), "bytes");
    EXPECT_FALSE(std::filesystem::exists(dir + "/home-1.png.tmp"));
    Send(R"({"cmd":"tour.shot","id":8,"args":{"name":"empty"}})");
    fakes->host.snapshots[3]("");
    EXPECT_EQ(fakes->host.Args("qvxReply").back(), "{id:8,result:false}");
    env.Set("QVX_TOUR_DIR", nullptr);
    EXPECT_EQ(Answer(R"({"cmd":"tour.shot","id":9,"args":{"name":"home"}})"), "{id:9,result:false}");
}

TEST(MenuBridgeEditing, IgnoresCase) {
    gEditorLevel = "My Level";
    EXPECT_TRUE(WebMenuEditingLevel("my LEVEL"));
    EXPECT_FALSE(WebMenuEditingLevel("my LEVEL2"));
    gEditorLevel.clear();
    EXPECT_FALSE(WebMenuEditingLevel(""));
}

}  // namespace
