/*
 * Drives the bridge's level commands with JSON messages and checks what comes out: the reply text,
 * the calls the fake services record, the menu state and the files in a sandbox. A play command
 * picks a level file and a save, hands both to the services as one "level|save" text and moves the
 * state from shown to starting; later updates move it on to playing. The state is a global that
 * decides which commands act, so tests set it by hand before a command that needs a particular
 * one. Refusals are checked as closely as successes: what was started, marked or written must stay
 * as it was.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>

#include "engine/webmenu/webmenu_files.h"
#include "game/levels/level_sha256.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/menu_bridge_fakes.h"

namespace {

using menu_bridge_fakes::Installed;

// The position in this list is the index the page sends, and the second value is the game's own
// number for the level. They mostly differ: index 2 is SHORTBOSSY, whose number is 4.
const std::vector<std::pair<std::string, int>> kRows = {{"NOVICELEVEL", 0},    {"EXPERTLEVEL", 2}, {"SHORTBOSSY", 4},
                                                        {"ELECTRICMAYHEM", 5}, {"MASTERLEVEL", 3}, {"FLASHLEVEL", 1},
                                                        {"DISARMED", 6},       {"GIRDERLAND", 7},  {"LOVENROCKETS", 8},
                                                        {"TELEFORT", 9},       {"SOCLOSE", 10}};

class MenuLevelFlow : public app_sandbox::AppSandbox {
protected:
    // The order matters: the sandbox and app come first, then the fakes with their rows, and the
    // bridge last, so that it finds them in place. TearDown undoes this in reverse.
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        fakes = std::make_unique<Installed>();
        fakes->services.rows = kRows;
        bridge = std::make_unique<WebMenuBridge>();
    }
    void TearDown() override {
        bridge.reset();
        fakes.reset();
        AppSandbox::TearDown();
    }
    // Passes the message straight to Handle, without the host's queue or an Update, and returns
    // the newest reply recorded so far. Replies pile up over a test, so a message that got no
    // reply would show the previous one; the id in the expected text helps tell them apart.
    std::string Answer(const std::string& message) {
        bridge->Handle(message);
        const std::vector<std::string> replies = fakes->host.Args("qvxReply");
        return replies.empty() ? std::string() : replies.back();
    }
    std::unique_ptr<Installed> fakes;
    std::unique_ptr<WebMenuBridge> bridge;
};

// Follows one play from the queue to the playing state. The update that reads the command answers
// it and starts the level, the next sends no event, and the one after sends "playing" and changes
// the state.
TEST_F(MenuLevelFlow, BuiltinPlayStartsTheRowAndHidesTwoUpdatesLater) {
    Write("sandbox://RESUME_SHORTBOSSY.sav", "save");
    // Queued on the host rather than given to Handle, so that the update which takes the command
    // is itself the first of the three counted here.
    fakes->host.queue.push_back(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":2,"resume":true}})");
    bridge->Update();  // U
    EXPECT_EQ(fakes->host.Args("qvxReply").back(), "{id:1,result:true}");
    EXPECT_EQ(fakes->services.started, std::vector<std::string>{"data://SHORTBOSSY.nubbo|RESUME_SHORTBOSSY.sav"});
    EXPECT_EQ(gWebMenuBuiltin, 2);
    // The services get both values for the same row: 4 is the game's number and 2 the page's
    // index.
    EXPECT_EQ(fakes->services.builtinNumber, 4);
    EXPECT_EQ(fakes->services.builtinIndex, 2);
    EXPECT_EQ(gWebMenuState, kWebMenuStarting);
    // With resume true the save must outlive the start, since the level is to go on from it.
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://RESUME_SHORTBOSSY.sav")));
    bridge->Update();  // U+1
    EXPECT_TRUE(fakes->host.Args("qvxEvent").empty());
    bridge->Update();  // U+2
    EXPECT_EQ(fakes->host.Args("qvxEvent"), std::vector<std::string>{"{ev:'playing'}"});
    EXPECT_EQ(gWebMenuState, kWebMenuPlaying);
}

// Continue on a save that is still arriving (a placeholder) starts
// nothing: the answer says so, and what each choice of the question does.
TEST_F(MenuLevelFlow, ContinuingASaveStillArrivingSaysWhatEachChoiceDoes) {
    // Keyed by the save's path; the text is the first sentence of the expected error, and the
    // bridge adds the sentence about the two choices.
    fakes->services.saves_arriving["sandbox://RESUME_SHORTBOSSY.sav"] =
        "Your save for Short Bossy is empty: it may still be arriving.";
    EXPECT_EQ(
        Answer(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":2,"resume":true}})"),
        "{id:1,result:null,error:\"Your save for Short Bossy is empty: it may still be arriving. Continue it once "
        "it has come, or Start over, which leaves it as it is and keeps the new play beside it.\"}");
    EXPECT_TRUE(fakes->services.started.empty());
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
}

TEST_F(MenuLevelFlow, IndexAndNumberDiffer) {
    // Each pair is a page index and the game number expected for it, from kRows: index 4 is
    // MASTERLEVEL, number 3. The last pair, 10 and 10, is a row where the two agree.
    const std::pair<int, int> cases[] = {{1, 2}, {4, 3}, {5, 1}, {10, 10}};
    for (const auto& c : cases) {
        // The play before this one left the shown state, and a play outside it changes nothing, so
        // each round starts from shown again.
        gWebMenuState = kWebMenuShown;
        Answer(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":)" + std::to_string(c.first) + "}}");
        EXPECT_EQ(fakes->services.builtinNumber, c.second);
        EXPECT_EQ(gWebMenuBuiltin, c.first);
    }
}

TEST_F(MenuLevelFlow, RefusedPlaysStillClearTheMarks) {
    for (const char* args : {R"({"kind":"builtin","index":11})", R"({"kind":"builtin","index":-1})",
                             R"({"kind":"other"})", R"({"kind":"mine","name":"../../x"})", R"({"kind":"mine"})",
                             R"({"kind":"mine","name":"a\\b"})", R"({"kind":"mine","name":"a\u000ab"})"}) {
        // The three marks are set to values a cleared mark never has, so the checks below see the
        // clearing itself and not a leftover default. They are set anew for each message.
        gWebMenuBuiltin = 3;
        fakes->services.communityLevel = 9;
        fakes->services.testLevel = "t";
        // A play refused for its index, kind or name still answers true; that nothing started
        // shows only in the services' record and the state.
        EXPECT_EQ(Answer(std::string(R"({"cmd":"play","id":5,"args":)") + args + "}"), "{id:5,result:true}");
        EXPECT_EQ(gWebMenuBuiltin, -1) << args;
        EXPECT_EQ(fakes->services.communityLevel, -1);
        EXPECT_EQ(fakes->services.testLevel, "");
        EXPECT_EQ(gWebMenuState, kWebMenuShown);
    }
    EXPECT_TRUE(fakes->services.started.empty());
    EXPECT_TRUE(Said("Web menus: refused a level name"));
}

// Unlike a refused play from the menu, one sent while a level is playing must leave the marks
// alone, because they still describe the level being played. The state is therefore tested before
// any mark is cleared.
TEST_F(MenuLevelFlow, PlayOutsideTheMenuChangesNothing) {
    gWebMenuState = kWebMenuPlaying;
    gWebMenuBuiltin = 3;
    fakes->services.communityLevel = 9;
    EXPECT_EQ(Answer(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":2}})"), "{id:1,result:true}");
    EXPECT_EQ(gWebMenuBuiltin, 3);
    EXPECT_EQ(fakes->services.communityLevel, 9);
    EXPECT_TRUE(fakes->services.started.empty());
}

TEST_F(MenuLevelFlow, ResumeFalseDeletesTheSave) {
    Write("sandbox://RESUME_NOVICELEVEL.sav", "save");
    // The page may send resume as the text "false" and not only as a boolean; the text must count
    // as false and delete the save, not pass as true for being non-empty.
    Answer(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":0,"resume":"false"}})");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://RESUME_NOVICELEVEL.sav")));
    Write("sandbox://MLTEST-Mine.sav", "save");
    // The smallest old-format level that reads whole: a root chunk alone.
    Write("sandbox://EXTRALEVELS64/Mine.nubbo", std::string("\x10\0\0\0\0\0\0\0\0\0\0\0", 12));
    gWebMenuState = kWebMenuShown;
    // The opposite case on one of the player's own levels: the text "true" keeps the save, whose
    // name is the level's with MLTEST- in front.
    Answer(R"({"cmd":"play","id":1,"args":{"kind":"mine","name":"Mine","resume":"true"}})");
    EXPECT_TRUE(std::filesystem::exists(Real("sandbox://MLTEST-Mine.sav")));
    EXPECT_EQ(fakes->services.testLevel, "Mine");
    EXPECT_EQ(fakes->services.started.back(), "sandbox://EXTRALEVELS64/Mine.nubbo|MLTEST-Mine.sav");
}

// This computer's play, kept beside a save another computer's play replaced,
// is offered with the level and goes on in its own file.
TEST_F(MenuLevelFlow, AKeptPlayIsOfferedAndGoesOnInItsOwnFile) {
    // Maps the path of the usual save to the name of the file that holds the kept play.
    fakes->services.kept_present["sandbox://RESUME_NOVICELEVEL.sav"] = "RESUME_NOVICELEVEL (this computer).sav";
    const std::string list = Answer(R"({"cmd":"builtin.list","id":1})");
    // Compares positions to show that the kept flag belongs to the first row, index 0. If the
    // entry were missing, find would give npos, which cannot equal the position after the bracket,
    // so the check fails as it should.
    EXPECT_EQ(list.find("{won:false,resume:false,kept:true,"), list.find('[') + 1) << list;
    gWebMenuState = kWebMenuShown;
    Answer(R"({"cmd":"play","id":2,"args":{"kind":"builtin","index":0,"resume":"kept"}})");
    EXPECT_EQ(fakes->services.started.back(), "data://NOVICELEVEL.nubbo|RESUME_NOVICELEVEL (this computer).sav");
    // Gone meanwhile: said, and nothing starts.
    fakes->services.kept_present.clear();
    gWebMenuState = kWebMenuShown;
    // The earlier starts stay in the record, so the count before and after shows that this play
    // added none.
    const size_t starts = fakes->services.started.size();
    EXPECT_EQ(Answer(R"({"cmd":"play","id":3,"args":{"kind":"builtin","index":0,"resume":"kept"}})"),
              "{id:3,result:null,error:\"This computer's play of the level is gone.\"}");
    EXPECT_EQ(fakes->services.started.size(), starts);

    // A community level's, where its level's page asks.
    fakes->services.kept_present["sandbox://PZRESUME-77.sav"] = "PZRESUME-77 (this computer).sav";
    EXPECT_EQ(Answer(R"({"cmd":"resume.kept","id":4,"args":{"id":77}})"), "{id:4,result:true}");
    EXPECT_EQ(Answer(R"({"cmd":"resume.kept","id":5,"args":{"id":78}})"), "{id:5,result:false}");
    gWebMenuState = kWebMenuShown;
    const std::string level = WebMenu_Base64Encode(std::string("QVXL\x01\x02", 6));
    Answer(R"({"cmd":"play","id":6,"args":{"kind":"community","id":77,"name":"N","resume":"kept","file":")" + level +
           "\"}}");
    // Only the part from the bar on is compared, as the level file's name in front of it holds a
    // hash that this test is not about.
    EXPECT_EQ(fakes->services.started.back().substr(fakes->services.started.back().find('|')),
              "|PZRESUME-77 (this computer).sav");
}

// Starting anew never deletes a save that is not a whole save of the game:
// a placeholder still arriving, or one that can't be opened, stays.
TEST_F(MenuLevelFlow, StartingAnewKeepsASaveThatIsNoWholeSave) {
    const std::string level = WebMenu_Base64Encode(std::string("QVXL\x01\x02", 6));
    // Both JSON texts stop inside an open "file" string, so the same level and closing marks can
    // be added to either. The builtin row carries the field just for that.
    const struct {
        const char* save;
        const char* play;
    } rows[] = {
        {"sandbox://PZRESUME-77.sav", R"({"kind":"community","id":77,"name":"N","resume":"false","file":")"},
        {"sandbox://RESUME_NOVICELEVEL.sav", R"({"kind":"builtin","index":0,"resume":"false","file":")"},
    };
    for (const auto& row : rows) {
        // An empty file stands for the placeholder. The pipe exists but is no regular file, and a
        // plain blocking open for reading would wait for a writer, so a check that opened it that
        // way would hang here.
        for (const bool fifo : {false, true}) {
            SCOPED_TRACE(std::string(row.save) + (fifo ? " (a pipe)" : " (a placeholder)"));
            // mkfifo fails if the path already exists, so what the previous round left is removed
            // first.
            std::filesystem::remove(Real(row.save));
            if (fifo)
                ASSERT_EQ(mkfifo(Real(row.save).c_str(), 0600), 0);
            else
                Write(row.save, "");
            gWebMenuState = kWebMenuShown;
            Answer(std::string(R"({"cmd":"play","id":1,"args":)") + row.play + level + "\"}}");
            EXPECT_FALSE(fakes->services.started.empty());
            // Together the two checks show that the save is still there and still of the same
            // kind; had it been deleted or replaced, one of them would fail.
            EXPECT_EQ(std::filesystem::is_fifo(Real(row.save)), fifo);
            EXPECT_EQ(std::filesystem::is_regular_file(Real(row.save)), !fifo);
        }
    }
}

// Each community level's download is a file of its own, by its id and the
// SHA-256 of its bytes, in its format.
TEST_F(MenuLevelFlow, CommunityLevelsAreWrittenByTheirFormat) {
    const std::string bytes("QVXL\x01\x02", 6);
    const std::string current = WebMenu_Base64Encode(bytes);
    Answer(R"({"cmd":"play","id":1,"args":{"kind":"community","id":77,"name":"N","author":"A","plazaroID":"P",)"
           R"("oneUp":true,"file":")" +
           current + "\"}}");
    // The first four bytes choose the ending: QVXL gives .quorlet here, and QVXM below gives
    // .nubbo. The hash is of the decoded bytes, not of the Base64 text.
    const std::string file = "sandbox://COMMUNITY64\\77-" + LevelSha256(bytes) + ".quorlet";
    EXPECT_EQ(Read(file.c_str()), bytes);
    EXPECT_EQ(fakes->services.started.back(), file + "|PZRESUME-77.sav");
    EXPECT_EQ(fakes->services.communityLevel, 77);
    // The boolean true for oneUp becomes the single tag bit 63, written in decimal as 2 to the
    // power 63. That is one more than a signed 64-bit number can hold, so the text must be treated
    // as unsigned.
    const std::vector<std::pair<std::string, std::string>> pairs = {
        {"NAME", "N"}, {"AUTHOR", "A"}, {"PLAZAROID", "P"}, {"TAGS", "9223372036854775808"}};
    EXPECT_EQ(fakes->services.remembered[77], pairs);
    gWebMenuState = kWebMenuShown;
    Answer(R"({"cmd":"play","id":1,"args":{"kind":"community","id":78,"oneUp":"yes","file":")" +
           WebMenu_Base64Encode("QVXM") + "\"}}");
    const std::string old = "sandbox://COMMUNITY64\\78-" + LevelSha256("QVXM") + ".nubbo";
    EXPECT_EQ(Read(old.c_str()), "QVXM");
    EXPECT_EQ(fakes->services.started.back(), old + "|PZRESUME-78.sav");
    // Here oneUp is the text "yes" and not a boolean, so it sets no bit and TAGS, the last pair,
    // is "0".
    EXPECT_EQ(fakes->services.remembered[78].back().second, "0");
    // Each keeps its own file.
    EXPECT_EQ(Read(file.c_str()), bytes);
}

// No community level has the id 0, nor one without an id: they are refused
// before anything is written or started, and no save of theirs is asked.
TEST_F(MenuLevelFlow, ACommunityLevelWithoutAnIdIsRefused) {
    const std::string file = WebMenu_Base64Encode(std::string("QVXL\x01\x02", 6));
    // Each first text is a whole field with its comma, so the empty one leaves the id out
    // altogether. Zero is refused as a number and as text, while null counts as no id.
    const std::pair<const char*, const char*> cases[] = {{R"("id":0,)", "No community level has the id 0."},
                                                         {R"("id":"0",)", "No community level has the id 0."},
                                                         {R"("id":null,)", "This level has no id."},
                                                         {"", "This level has no id."}};
    for (const auto& [id, why] : cases) {
        SCOPED_TRACE(id);
        const std::string refused = std::string(R"({id:3,result:null,error:")") + why + "\"}";
        EXPECT_EQ(Answer(std::string(R"({"cmd":"play","id":3,"args":{"kind":"community",)") + id +
                         R"("name":"N","file":")" + file + "\"}}"),
                  refused);
        // The x field is there only to follow the id's trailing comma, which keeps the JSON valid
        // in each case.
        EXPECT_EQ(Answer(std::string(R"({"cmd":"resume.exists","id":3,"args":{)") + id + R"("x":1}})"), refused);
    }
    EXPECT_TRUE(fakes->services.started.empty());
    // An empty record shows that resume.exists was refused before the services were asked about
    // any save.
    EXPECT_TRUE(fakes->services.asked.empty());
    EXPECT_EQ(fakes->services.communityLevel, -1);
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://COMMUNITY64")));
}

// The runs the game holds, for the title and the level's page: each level's
// id, time, state, reason and name, the texts quoted.
TEST_F(MenuLevelFlow, RunsListTellsEachHeldRun) {
    EXPECT_EQ(Answer(R"({"cmd":"runs.list","id":1})"), "{id:1,result:[]}");
    // The values are id, ticks, state, reason and name. The second run's reason holds quotation
    // marks, which must come out with backslashes, while the angle brackets in its name pass
    // unchanged.
    fakes->services.runs = {{7, 2500, "sent", "", "Garden Run"}, {9, 3000, "refused", "too \"fast\"", "<b>"}};
    EXPECT_EQ(Answer(R"({"cmd":"runs.list","id":2})"),
              R"({id:2,result:[{id:7,ticks:2500,state:"sent",why:"",name:"Garden Run"},)"
              R"({id:9,ticks:3000,state:"refused",why:"too \"fast\"",name:"<b>"}]})");
}

// A community level's id past the 32 bits the game keeps (4294967303 would
// be level 7 cut) is refused before anything is written or started.
TEST_F(MenuLevelFlow, CommunityIdsBeyondWhatTheGameKeepsAreRefused) {
    // 4294967303 is 2 to the power 32 plus 7, so an id cut to 32 bits would reach this save of
    // level 7. Its text is read again at the end to show it was not touched.
    Write("sandbox://PZRESUME-7.sav", "level 7's progress");
    const std::string file = WebMenu_Base64Encode(std::string("QVXL\x01\x02", 6));
    // 2147483648 is one past the largest signed 32-bit value. 1e9 would fit as a number but is
    // refused as well, so the way the id is written counts too, and the error repeats it as it was
    // sent.
    for (const char* id : {"4294967303", "2147483648", "-1", "7.5", "1e9"}) {
        SCOPED_TRACE(id);
        const std::string refused = std::string(R"({id:3,result:null,error:"This level's id ()") + id +
                                    R"() is beyond what the game can keep."})";
        EXPECT_EQ(Answer(std::string(R"({"cmd":"play","id":3,"args":{"kind":"community","id":)") + id +
                         R"(,"name":"N","file":")" + file + "\"}}"),
                  refused);
        EXPECT_EQ(Answer(std::string(R"({"cmd":"resume.exists","id":3,"args":{"id":)") + id + "}}"), refused);
    }
    EXPECT_TRUE(fakes->services.started.empty());
    EXPECT_EQ(fakes->services.communityLevel, -1);
    EXPECT_TRUE(fakes->services.remembered.empty());
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://COMMUNITY64")));
    EXPECT_EQ(Read("sandbox://PZRESUME-7.sav"), "level 7's progress");
    // The largest id the game keeps is kept whole.
    Answer(R"({"cmd":"play","id":4,"args":{"kind":"community","id":2147483647,"file":")" + file + "\"}}");
    // 2147483647 is 2 to the power 31 minus 1, the last id accepted, and it appears uncut in both
    // the level's and the save's name.
    EXPECT_EQ(fakes->services.started.back(), "sandbox://COMMUNITY64\\2147483647-" +
                                                  LevelSha256(std::string("QVXL\x01\x02", 6)) +
                                                  ".quorlet|PZRESUME-2147483647.sav");
    EXPECT_EQ(fakes->services.communityLevel, 2147483647);
}

// A download that can't be written starts nothing (no other file in its
// place), marks nothing and answers with why; another level's file stays
// as it was.
TEST_F(MenuLevelFlow, ACommunityLevelThatCantBeWrittenIsAnErrorAndStartsNothing) {
    const std::string bytes("QVXL\x01\x02", 6);
    Write(("sandbox://COMMUNITY64/78-" + LevelSha256("QVXL earlier") + ".quorlet").c_str(), "QVXL earlier");
    // Makes a folder with the very name the download would get. The folder inside it keeps it from
    // being empty, so a plain remove could not clear the way either.
    std::filesystem::create_directories(Real(("sandbox://COMMUNITY64/77-" + LevelSha256(bytes) + ".quorlet").c_str()) +
                                        "/in the way");
    const std::string file = WebMenu_Base64Encode(bytes);
    EXPECT_EQ(Answer(R"({"cmd":"play","id":3,"args":{"kind":"community","id":77,"name":"N","file":")" + file + "\"}}"),
              R"({id:3,result:null,error:"The level couldn't be saved to play it: a folder stands in its place."})");
    EXPECT_TRUE(fakes->services.started.empty());
    EXPECT_EQ(fakes->services.communityLevel, -1);
    EXPECT_TRUE(fakes->services.remembered.empty());
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_EQ(Read(("sandbox://COMMUNITY64/78-" + LevelSha256("QVXL earlier") + ".quorlet").c_str()), "QVXL earlier");
}

// Walks one level through the pause menu's commands and then quits, counting the calls each makes.
// The counters are never reset, so each expected number includes the steps before it.
TEST_F(MenuLevelFlow, PauseResumeRestartMapAndQuit) {
    auto& s = fakes->services;
    Answer(R"({"cmd":"play","id":1,"args":{"kind":"builtin","index":0}})");
    // The play was handled before these updates, not within the first of them. The assertion after
    // them ends the test if playing was not reached, since the rest depends on it.
    bridge->Update();
    bridge->Update();
    bridge->Update();
    ASSERT_EQ(gWebMenuState, kWebMenuPlaying);
    // Commands of the pause menu do nothing while playing.
    for (const char* cmd : {"resume", "restart", "map"}) Answer(std::string(R"({"cmd":")") + cmd + R"(","id":1})");
    EXPECT_EQ(s.unpauses + s.restarts + s.maps, 0);
    Answer(R"({"cmd":"pause","id":1})");
    // The command only passes a press on to the game; the test then sets the paused state itself.
    EXPECT_EQ(s.pausePresses, 1);
    gWebMenuState = kWebMenuPaused;  // as the World's pause report makes it
    Answer(R"({"cmd":"resume","id":1})");
    EXPECT_EQ(gWebMenuState, kWebMenuPlaying);
    EXPECT_EQ(s.unpauses, 1);
    EXPECT_EQ(s.refreshes, 1);
    gWebMenuState = kWebMenuPaused;
    Answer(R"({"cmd":"restart","id":1})");
    EXPECT_EQ(s.restarts, 1);
    EXPECT_EQ(gWebMenuState, kWebMenuPlaying);
    gWebMenuState = kWebMenuPaused;
    Answer(R"({"cmd":"map","id":1})");
    EXPECT_EQ(s.maps, 1);
    EXPECT_EQ(s.mapsByPointer, 0);
    EXPECT_EQ(gWebMenuState, kWebMenuPlaying);
    // The page says whether the pointer took Map: the map's hints speak it.
    gWebMenuState = kWebMenuPaused;
    Answer(R"({"cmd":"map","id":1,"args":{"pointer":true}})");
    EXPECT_EQ(s.maps, 2);
    EXPECT_EQ(s.mapsByPointer, 1);
    // Quit while playing: paused, shown, left, within the message.
    s.music.clear();
    // The level is running at this point, so quit has to pause it before leaving. The list of
    // music was emptied just before, so the title tune is the one entry expected.
    EXPECT_EQ(Answer(R"({"cmd":"quit","id":2})"), "{id:2,result:true}");
    EXPECT_EQ(s.pauses, 1);
    EXPECT_EQ(s.leaves, 1);
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    EXPECT_EQ(gWebMenuBuiltin, -1);
    EXPECT_EQ(s.music, std::vector<std::string>{"sounds://music_title__STREAM@1.000000"});
    // Quit in states 0, 1 and 5 does nothing.
    for (int state : {kWebMenuShown, kWebMenuStarting, kWebMenuWatching}) {
        gWebMenuState = state;
        Answer(R"({"cmd":"quit","id":2})");
        EXPECT_EQ(gWebMenuState, state);
    }
    EXPECT_EQ(s.leaves, 1);
}

// A resume save that couldn't be written is told in the reply to "quit",
// for the page the player lands on.
TEST_F(MenuLevelFlow, QuitSaysWhenTheSaveCouldNotBeWritten) {
    for (const char* failure : {"the disk is full", ""}) {
        SCOPED_TRACE(failure);
        gWebMenuState = kWebMenuPaused;
        // An empty text means the save was written, so the second round expects the plain true and
        // the first an object with the unsaved message.
        fakes->services.saveFailure = failure;
        const std::string reply = Answer(R"({"cmd":"quit","id":2})");
        if (failure[0])
            EXPECT_EQ(reply, "{id:2,result:{unsaved:\"This level's progress couldn't be saved: the disk is full.\"}}");
        else
            EXPECT_EQ(reply, "{id:2,result:true}");
        EXPECT_EQ(gWebMenuState, kWebMenuShown);
    }
}

// Leaving must drop a win whose event is still waiting. The test sets the bridge's counter and
// event text directly, so no level has to be won first.
TEST_F(MenuLevelFlow, QuitWhileTheWinWaitsNeverSendsIt) {
    gWebMenuState = kWebMenuWonPending;
    bridge->updateCount = 0;
    bridge->wonEvent = "{ev:'won'}";
    bridge->Update();
    Answer(R"({"cmd":"quit","id":2})");
    EXPECT_EQ(gWebMenuState, kWebMenuShown);
    // Many updates follow, so that a delayed send would show up. The check below reads the whole
    // record, including the update before the quit.
    for (int i = 0; i < 30; ++i) bridge->Update();
    for (const std::string& e : fakes->host.Args("qvxEvent")) EXPECT_NE(e, "{ev:'won'}");
    // The text is still in place after all those updates, so it was not sent and then emptied;
    // leaving the waiting state is enough to hold it back.
    EXPECT_EQ(bridge->wonEvent, "{ev:'won'}");
}

// Watching is refused while the viewer is busy and, once it is free, while the menu is paused.
// Changing one condition at a time shows that each refuses alone.
TEST_F(MenuLevelFlow, WatchAndLeave) {
    fakes->services.viewerBusy = true;
    EXPECT_EQ(Answer(R"({"cmd":"watch","id":1,"args":{"run":"r"}})"), "{id:1,result:false}");
    fakes->services.viewerBusy = false;
    gWebMenuState = kWebMenuPaused;
    EXPECT_EQ(Answer(R"({"cmd":"watch","id":1,"args":{"run":"r"}})"), "{id:1,result:false}");
    gWebMenuState = kWebMenuShown;
    EXPECT_EQ(Answer(R"({"cmd":"watch","id":1,"args":{"run":"r"}})"), "{id:1,result:true}");
    EXPECT_EQ(gWebMenuState, kWebMenuWatching);
    // Just one entry: the two refused requests never got as far as starting the viewer.
    EXPECT_EQ(fakes->services.watched, std::vector<std::string>{"r"});
    EXPECT_EQ(Answer(R"({"cmd":"leave","id":3})"), "{id:3,result:true}");
    EXPECT_EQ(fakes->services.viewerLeaves, 1);
}

}  // namespace
