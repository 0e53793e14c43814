// The page commands on the player's levels through the real menu bridge.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "engine/foundation/sha256.h"
#include "engine/webmenu/webmenu_files.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_bridge.h"
#include "tests/support/mine_sandbox.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

// A level's information, its file read whole; the file's size, which
// replies say as "S" (Sizeless), is checked where it matters.
std::string Info(const std::string& name, const std::string& middle, const std::string& tags, int physics,
                 const char* fileState = "whole") {
    return "{name:" + JsonQuote(name) + "," + middle + ",minWin:50,tags:" + JsonQuote(tags) +
           ",testSaved:false,physics:" + std::to_string(physics) + ",fileState:" + JsonQuote(fileState) +
           ",size:S,other:\"\"}";
}

std::string Sizeless(const std::string& reply) {
    return std::regex_replace(reply, std::regex(",size:[0-9]+,other:"), ",size:S,other:");
}

const char kNothing[] =
    "state:0,id:-1,liveID:-1,liveStatus:\"\",uploadID:-1,uploadStatus:\"\",reason:\"\",tested:false,testChecking:false,"
    "testWhy:\"\",winUpdate:0,died:false";

std::string LevelRefusalOfName(const std::string& name) { return LevelNameRefusal(String(name.c_str())); }

class MineCommands : public MineSandbox {
protected:
    std::string Cmd(int id, const std::string& cmd, const std::string& args) {
        return Sizeless(Ask("{\"cmd\":\"" + cmd + "\",\"id\":" + std::to_string(id) + ",\"args\":" + args + "}"));
    }
    static std::string B64(const std::string& bytes) { return WebMenu_Base64Encode(bytes); }
    // The record of a publish the game handed out for the level as it is
    // now, whose answer the page is to tell: its key.
    static std::string HandedOut(const std::string& name) {
        LevelPublishing record(String(name.c_str()));
        record.sendKey = "0123456789abcdef0123456789abcdef";
        record.sendSha256 = LevelFileSha256(MyLevelFile(String(name.c_str())));
        MakeDirectory(String(kPublishingFolder));
        record.Save();
        return record.sendKey;
    }
};

TEST_F(MineCommands, CreateWriteRenameListAndTrashALevel) {
    EXPECT_EQ(Cmd(1, "mine.create", R"({"name":" \tCastle \t"})"),
              "{id:1,result:" + Info("Castle", kNothing, "", 2) + "}");
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});
    EXPECT_TRUE(CompanionFiles().empty());
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), parts));
    EXPECT_EQ(parts.name, "Castle");
    EXPECT_TRUE(parts.hasExtra);
    EXPECT_TRUE(parts.extra.empty());
    EXPECT_EQ(LevelOrder(), "Castle.nubbo,");

    EXPECT_EQ(Cmd(2, "mine.create", R"({"name":"castle"})"),
              "{id:2,result:null,error:\"MY LEVELS ALREADY HAS A LEVEL NAMED CASTLE.\"}");
    EXPECT_EQ(Cmd(3, "mine.write", R"({"name":"Castle","file":")" + B64("QVXL") + "\"}"),
              "{id:3,result:null,error:\"no level file\"}");
    const std::string edited = CurrentLevel("Castle", {"kids", "hard"});
    EXPECT_EQ(Cmd(4, "mine.write", R"({"name":"Nope","file":")" + B64(edited) + "\"}"),
              "{id:4,result:null,error:\"no such level\"}");
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});
    EXPECT_EQ(Cmd(5, "mine.write", R"({"name":"Castle","file":")" + B64(edited) + "\"}"), "{id:5,result:true}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), edited);
    // The file read, with its name, size and SHA-256 for the editor's save.
    const Utils::Sha256Digest digest = Utils::Sha256Of(edited);
    EXPECT_EQ(Cmd(6, "mine.read", R"({"name":"castle"})"),
              "{id:6,result:{file:" + JsonQuote(B64(edited)) +
                  ",recording:\"\",opened:{file:\"Castle.quorlet\",size:" + std::to_string(edited.size()) +
                  ",sha256:" + JsonQuote(Utils::HexOf(std::string(digest.begin(), digest.end()))) + "}}}");
    EXPECT_EQ(Cmd(7, "mine.keepHistory", R"({"name":"Castle","file":")" + B64("undo steps") + "\"}"),
              "{id:7,result:true}");
    EXPECT_EQ(Cmd(8, "mine.history", R"({"name":"Castle"})"), "{id:8,result:" + JsonQuote(B64("undo steps")) + "}");

    EXPECT_EQ(Cmd(9, "mine.rename", R"({"name":"Castle","newName":"  Tower\t"})"),
              "{id:9,result:" + Info("Tower", kNothing, "kids,hard", 2) + "}");
    EXPECT_EQ(LevelFiles(), Names{"Tower.quorlet"});
    EXPECT_EQ(CompanionFiles(), Names{"Tower.undo"});
    EXPECT_EQ(LevelOrder(), "Tower.nubbo,");

    const std::string pending =
        "state:2,id:-1,liveID:-1,liveStatus:\"\",uploadID:7,uploadStatus:\"pending\",reason:\"\",tested:false,"
        "testChecking:false,testWhy:\"\",winUpdate:0,died:false";
    EXPECT_EQ(Cmd(10, "mine.sent", R"({"name":"Tower","id":7,"key":")" + HandedOut("Tower") + "\"}"),
              "{id:10,result:" + Info("Tower", pending, "kids,hard", 2) + "}");
    EXPECT_EQ(Cmd(11, "mine.list", "{}"), "{id:11,result:[" + Info("Tower", pending, "kids,hard", 2) + "]}");
    const std::string live =
        "state:3,id:7,liveID:7,liveStatus:\"live\",uploadID:-1,uploadStatus:\"\",reason:\"\",tested:false,"
        "testChecking:false,testWhy:\"\",winUpdate:0,died:false";
    EXPECT_EQ(Cmd(12, "mine.heard", R"({"name":"Tower","id":"7","status":"live","reason":""})"),
              "{id:12,result:" + Info("Tower", live, "kids,hard", 2) + "}");
    EXPECT_EQ(Cmd(13, "mine.exists", R"({"name":"tower"})"), "{id:13,result:true}");

    EXPECT_EQ(Cmd(14, "mine.trash", R"({"name":"Tower"})"), "{id:14,result:true}");
    EXPECT_TRUE(LevelFiles().empty());
    EXPECT_TRUE(CompanionFiles().empty());
    EXPECT_EQ(LevelOrder(), "");
    EXPECT_EQ(Cmd(15, "mine.exists", R"({"name":"Tower"})"), "{id:15,result:false}");
    EXPECT_EQ(Cmd(16, "mine.list", "{}"), "{id:16,result:[]}");
    EXPECT_EQ(Cmd(17, "mine.export", R"({"name":"Tower"})"), "{id:17,result:null,error:\"only in the iOS app\"}");
}

// The list drops a test save the game can't resume, as the game does; a
// list that peeks tells it by its file and leaves it.
TEST_F(MineCommands, AListThatPeeksLeavesATestSaveTheGameCantResume) {
    ASSERT_EQ(Cmd(1, "mine.create", R"({"name":"Castle"})"), "{id:1,result:" + Info("Castle", kNothing, "", 2) + "}");
    Write("sandbox://MLTEST-Castle.sav", "not a save");
    const std::string saved = Info("Castle", kNothing, "", 2);
    std::string peeked = saved;
    peeked.replace(peeked.find("testSaved:false"), 15, "testSaved:true");
    EXPECT_EQ(Cmd(2, "mine.list", R"({"peek":true})"), "{id:2,result:[" + peeked + "]}");
    EXPECT_EQ(Read("sandbox://MLTEST-Castle.sav"), "not a save");
    EXPECT_EQ(Cmd(3, "mine.list", "{}"), "{id:3,result:[" + saved + "]}");
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-Castle.sav")));
}

TEST_F(MineCommands, RenameInOtherLettersChangesNoFile) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    OldLevel("sandbox://EXTRALEVELS64/Maze.nubbo", "Maze", -1, 0);
    const std::string before = Read("sandbox://EXTRALEVELS64/Maze.nubbo");
    gEditorLevel = "MAZE";
    EXPECT_EQ(Cmd(1, "mine.rename", R"({"name":"Maze","newName":"maze"})"),
              "{id:1,result:" + Info("maze", kNothing, "", 1) + "}");
    EXPECT_EQ(LevelFiles(), Names{"Maze.nubbo"});
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.nubbo"), before);
    EXPECT_EQ(gEditorLevel, "maze");
    EXPECT_EQ(
        Cmd(2, "mine.rename", R"({"name":"Maze","newName":"a:b"})"),
        "{id:2,result:null,error:\"A LEVEL'S NAME CAN'T HAVE ANY OF THESE IN IT: / \\\\ ? % * : | \\\" < > . [ ]\"}");
    // Upgrading it makes the current format; again, it is refused.
    const std::string upgraded = Cmd(3, "mine.upgrade", R"({"name":"maze"})");
    EXPECT_EQ(upgraded, "{id:3,result:" + Info("maze", kNothing, "", 2) + "}");
    EXPECT_EQ(Cmd(4, "mine.upgrade", R"({"name":"maze"})"),
              "{id:4,result:null,error:\"THIS LEVEL HAS THE NEW PHYSICS ALREADY.\"}");
}

TEST_F(MineCommands, TheListFollowsTheRecentOrderThenTheFolder) {
    for (const char* path : {"sandbox://EXTRALEVELS64/Attic.nubbo", "sandbox://EXTRALEVELS64/Cellar.quorlet",
                             "sandbox://EXTRALEVELS64/Bell.nubbo.quorlet", "sandbox://EXTRALEVELS64/notes.txt"})
        Write(path, "");
    mApp->mSettings.SetString(String("LEVELORDER"), String("Cellar.nubbo,Gone.nubbo"));
    const std::string reply = Cmd(1, "mine.list", "{}");
    Names names;
    for (size_t at = reply.find("{name:\""); at != std::string::npos; at = reply.find("{name:\"", at + 1)) {
        const size_t start = at + 7;
        names.push_back(reply.substr(start, reply.find('"', start) - start));
    }
    // "Bell.nubbo" loses its ".nubbo"; the folder's others follow in order.
    ASSERT_EQ(names.size(), 3u);
    EXPECT_EQ(names[0], "Cellar");
    EXPECT_EQ(
        (Names{names[1], names[2]} == Names{"Attic", "Bell"} || Names{names[1], names[2]} == Names{"Bell", "Attic"}),
        true);
}

TEST_F(MineCommands, NamesThatWouldLeaveTheFolderAreRefused) {
    Write("sandbox://secret.quorlet", CurrentLevel("Secret"));
    Write("sandbox://EXTRALEVELS64/Real.quorlet", CurrentLevel("Real"));
    const std::string file = B64(CurrentLevel("X"));
    for (const char* name : {"../secret", "..\\\\secret", "a/b", "", "a\\u0001b"}) {
        SCOPED_TRACE(name);
        const std::string n = std::string("\"") + name + "\"";
        for (const std::string cmd : {"mine.write", "mine.keepHistory", "mine.trash", "mine.import", "mine.sent",
                                      "mine.withdrawn", "mine.heard", "editor.test"})
            EXPECT_EQ(Cmd(1, cmd, "{\"name\":" + n + ",\"file\":\"" + file + "\",\"id\":3,\"status\":\"live\"}"),
                      "{id:1,result:null,error:\"no such level\"}")
                << cmd;
        EXPECT_EQ(Cmd(2, "mine.exists", "{\"name\":" + n + "}"), "{id:2,result:false}");
        EXPECT_EQ(Cmd(3, "mine.read", "{\"name\":" + n + "}"), "{id:3,result:{file:\"\",recording:\"\",opened:null}}");
        EXPECT_EQ(Cmd(4, "mine.history", "{\"name\":" + n + "}"), "{id:4,result:\"\"}");
        EXPECT_EQ(Cmd(5, "mine.rename", "{\"name\":" + n + ",\"newName\":\"Fine\"}"),
                  "{id:5,result:null,error:\"no such level\"}");
    }
    EXPECT_EQ(Cmd(6, "mine.create", R"({"name":"a\u0001b"})"), "{id:6,result:null,error:\"no such level\"}");
    EXPECT_EQ(Cmd(7, "mine.create", R"({"name":""})"),
              "{id:7,result:null,error:\"PLEASE ENTER A NAME FOR YOUR LEVEL!\"}");
    EXPECT_EQ(Read("sandbox://secret.quorlet"), CurrentLevel("Secret"));
    EXPECT_EQ(LevelFiles(), Names{"Real.quorlet"});
    EXPECT_TRUE(CompanionFiles().empty());
    EXPECT_TRUE(fakes->services.started.empty());
}

TEST_F(MineCommands, PublishingCommandsOnALevelWithoutFiles) {
    const std::string none = Info("Ghost", kNothing, "", 1, "gone");
    EXPECT_EQ(Cmd(1, "mine.info", R"({"name":"Ghost"})"), "{id:1,result:" + none + "}");
    // An id that matches neither entry still saves (nothing to save here).
    EXPECT_EQ(Cmd(2, "mine.withdrawn", R"({"name":"Ghost","id":5})"), "{id:2,result:" + none + "}");
    // Without a file the fingerprint is empty, and so is the pending upload's.
    const std::string sent =
        "state:2,id:-1,liveID:-1,liveStatus:\"\",uploadID:5,uploadStatus:\"pending\",reason:\"\",tested:false,"
        "testChecking:false,testWhy:\"\",winUpdate:0,died:false";
    EXPECT_EQ(Cmd(3, "mine.sent", R"({"name":"Ghost","id":"5"})"),
              "{id:3,result:null,error:\"no publish of this level waits for its answer\"}");
    EXPECT_TRUE(CompanionFiles().empty());
    EXPECT_EQ(Cmd(3, "mine.sent", R"({"name":"Ghost","id":"5","key":")" + HandedOut("Ghost") + "\"}"),
              "{id:3,result:" + Info("Ghost", sent, "", 1, "gone") + "}");
    EXPECT_EQ(CompanionFiles(), Names{"Ghost.txt"});
    EXPECT_EQ(Cmd(4, "mine.heard", R"({"name":"Ghost","id":5,"status":"rejected","reason":"no goal"})"),
              "{id:4,result:" +
                  Info("Ghost",
                       "state:0,id:-1,liveID:-1,liveStatus:\"\",uploadID:5,uploadStatus:\"rejected\","
                       "reason:\"no goal\",tested:false,testChecking:false,testWhy:\"\",winUpdate:0,died:false",
                       "", 1, "gone") +
                  "}");
    EXPECT_EQ(Cmd(5, "mine.withdrawn", R"({"name":"Ghost","id":5})"), "{id:5,result:" + none + "}");
    EXPECT_TRUE(CompanionFiles().empty());
}

TEST_F(MineCommands, EditorTestStartsAfreshAndTellsThePage) {
    Write("sandbox://EXTRALEVELS64/Castle.quorlet", CurrentLevel("Castle"));
    Write("sandbox://MLTEST-castle.sav", "old test");
    EXPECT_EQ(Cmd(1, "editor.test", R"({"name":"Castle"})"), "{id:1,result:true}");
    EXPECT_EQ(fakes->services.started, Names{"sandbox://EXTRALEVELS64\\Castle.quorlet|MLTEST-Castle.sav"});
    EXPECT_EQ(fakes->services.testLevel, "Castle");
    EXPECT_EQ(fakes->services.communityLevel, -1);
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://MLTEST-castle.sav")));
    EXPECT_EQ(fakes->host.Args("qvxEvent").back(), "{ev:'editorTest',name:\"Castle\"}");
    EXPECT_EQ(gWebMenuState, kWebMenuStarting);
}

TEST_F(MineCommands, OpenedFilesWaitForThePage) {
    EXPECT_EQ(Cmd(1, "opened.next", "{}"), "{id:1,result:null}");
    EXPECT_EQ(Cmd(2, "opened.take", R"({"add":true})"), "{id:2,result:0}");
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    gOpenedLevels.push_back({"MAZE.quorlet", "MAZE", CurrentLevel("Theirs")});
    gOpenedLevels.push_back({"bad.nubbo", "bad", "junk"});
    EXPECT_EQ(Cmd(3, "opened.next", "{}"),
              "{id:3,result:{file:\"MAZE.quorlet\",name:\"MAZE\",existing:\"Maze\",check:0,why:\"\"}}");
    EXPECT_EQ(Cmd(4, "editor.open", R"({"name":"maze"})"), "{id:4,result:true}");
    EXPECT_EQ(Cmd(5, "opened.next", "{}"), "{id:5,result:null}");
    EXPECT_EQ(Cmd(6, "editor.open", R"({"name":""})"), "{id:6,result:true}");
    EXPECT_EQ(Cmd(7, "opened.take", R"({"add":true})"), "{id:7,result:0}");
    EXPECT_EQ(LevelFiles(), Names{"MAZE.quorlet"});
    EXPECT_EQ(Cmd(8, "opened.next", "{}"),
              "{id:8,result:{file:\"bad.nubbo\",name:\"bad\",existing:\"\",check:2,why:\"\"}}");
    EXPECT_EQ(Cmd(9, "opened.take", R"({"add":false})"), "{id:9,result:0}");
    EXPECT_TRUE(gOpenedLevels.empty());
    EXPECT_EQ(LevelFiles(), Names{"MAZE.quorlet"});
}

// A file whose name can't be a level's: the page hears why, for the player
// to rename the file; the import writes nothing.
TEST_F(MineCommands, AnOpenedFileWhoseNameCantBeALevelsSaysWhy) {
    const struct {
        std::string name;
        const char* why;
    } cases[] = {
        {std::string(222, 'n'), "its name is 222 bytes long, and a level's name is at most 200 bytes"},
        {".hidden", "its name begins with a dot"},
        {"Castle: the return", "its name holds the character :"},
        {"What?", "its name holds the character ?"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        gOpenedLevels.push_back({c.name + ".quorlet", c.name, CurrentLevel("Theirs")});
        EXPECT_EQ(Cmd(1, "opened.next", "{}"), "{id:1,result:{file:" + JsonQuote(c.name + ".quorlet") +
                                                   ",name:" + JsonQuote(c.name) +
                                                   ",existing:\"\",check:1,why:" + JsonQuote(c.why) + "}}");
        EXPECT_EQ(Cmd(2, "opened.take", R"({"add":true})"), "{id:2,result:1}");
        EXPECT_EQ(LevelRefusalOfName(c.name), c.why);
    }
    EXPECT_TRUE(LevelFiles().empty());
    EXPECT_EQ(LevelRefusalOfName(std::string(200, 'n')), "");
}

// The editor keeps the history of the level it holds, whose file went
// behind its back (removed or renamed outside the game): refused, saying so;
// the level's old history goes with it, another level's stays.
TEST_F(MineCommands, TheHistoryOfALevelThatWentGoesWithIt) {
    EXPECT_EQ(Cmd(1, "mine.create", R"({"name":"Castle"})"), "{id:1,result:" + Info("Castle", kNothing, "", 2) + "}");
    EXPECT_EQ(Cmd(2, "mine.create", R"({"name":"Tower"})"), "{id:2,result:" + Info("Tower", kNothing, "", 2) + "}");
    for (const char* name : {"Castle", "Tower"})
        EXPECT_EQ(
            Cmd(3, "mine.keepHistory", std::string(R"({"name":")") + name + R"(","file":")" + B64("steps") + "\"}"),
            "{id:3,result:true}");
    EXPECT_EQ(CompanionFiles(), (Names{"Castle.undo", "Tower.undo"}));
    // Open in the editor: a level that went is told so; another name is no
    // level.
    EXPECT_EQ(Cmd(4, "editor.open", R"({"name":"Castle"})"), "{id:4,result:true}");
    std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
    EXPECT_EQ(Cmd(4, "mine.keepHistory", R"({"name":"Nowhere","file":")" + B64("steps") + "\"}"),
              "{id:4,result:null,error:\"no such level\"}");
    EXPECT_EQ(Cmd(4, "mine.keepHistory", R"({"name":"Castle","file":")" + B64("more steps") + "\"}"),
              "{id:4,result:null,error:\"its file is gone (removed or renamed outside the game)\"}");
    EXPECT_EQ(CompanionFiles(), Names{"Tower.undo"});
    EXPECT_EQ(Cmd(5, "mine.history", R"({"name":"Tower"})"), "{id:5,result:" + JsonQuote(B64("steps")) + "}");
    EXPECT_EQ(Cmd(6, "editor.open", R"({"name":""})"), "{id:6,result:true}");
}

// A file given to the game that isn't there: the page hears it is missing,
// not that it is a level it can't read, and the import writes nothing, even
// under the name of a level of the player's.
TEST_F(MineCommands, AnOpenedFileThatIsNotThereIsToldAsMissing) {
    Write("sandbox://EXTRALEVELS64/Gone.quorlet", CurrentLevel("Gone"));
    OpenedLevel gone{"Gone.quorlet", "Gone", ""};
    gone.missing = true;
    gOpenedLevels.push_back(gone);
    gOpenedLevels.push_back(gone);
    EXPECT_EQ(Cmd(1, "opened.next", "{}"),
              "{id:1,result:{file:\"Gone.quorlet\",name:\"Gone\",existing:\"\",check:6,why:\"\"}}");
    EXPECT_EQ(Cmd(2, "opened.take", R"({"add":true})"), "{id:2,result:6}");
    EXPECT_EQ(Cmd(3, "opened.take", R"({"add":false})"), "{id:3,result:0}");
    EXPECT_TRUE(gOpenedLevels.empty());
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Gone.quorlet"), CurrentLevel("Gone"));
}

TEST_F(MineCommands, ImportOfADownloadedLevel) {
    const std::string live =
        "state:3,id:12,liveID:12,liveStatus:\"live\",uploadID:-1,uploadStatus:\"\",reason:\"\",tested:false,"
        "testChecking:false,testWhy:\"\",winUpdate:0,died:false";
    EXPECT_EQ(
        Cmd(1, "mine.import",
            R"({"name":"Copy","file":")" + B64(CurrentLevel("Theirs", {"tiny"})) + R"(","id":"12","reset":false})"),
        "{id:1,result:" + Info("Copy", live, "tiny", 2) + "}");
    EXPECT_EQ(Cmd(2, "mine.info", R"({"name":"Copy"})"), "{id:2,result:" + Info("Copy", live, "tiny", 2) + "}");
}

// "Copy to my levels" of a level named as one of the player's (ignoring
// case) takes the first free name, as a new level does; the player's level,
// its record, test recording, history and test save stay byte for byte. The
// player's own level takes back only its own published version, and only
// when the page asks for that.
TEST_F(MineCommands, ACopyNeverReplacesALevelOfThePlayers) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    const std::string record =
        "upload=555\nuploadstatus=pending\nuploadworld=9\nuploadname=Seven\nuploadtags=0\nreason=\nreasonshown=0\n";
    const std::vector<std::pair<const char*, std::string>> theirs = {
        {"sandbox://EXTRALEVELS64/Seven.quorlet", CurrentLevel("Seven", {"hard"})},
        {"sandbox://PUBLISHING64/Seven.txt", record},
        {"sandbox://PUBLISHING64/Seven.qvxrec", "the test play"},
        {"sandbox://PUBLISHING64/Seven.undo", "the history"},
        {"sandbox://MLTEST-Seven.sav", "the test save"},
        // Left by a level that is gone: its name is not free.
        {"sandbox://PUBLISHING64/Seven 3.undo", "stale"},
    };
    for (const auto& [path, bytes] : theirs) Write(path, bytes);
    const std::string file = B64(CurrentLevel("Community Seven", {"tiny"}));
    const auto import = [&](int id, const std::string& name, const char* more) {
        return Cmd(id, "mine.import",
                   "{\"name\":" + JsonQuote(name) + ",\"file\":\"" + file + "\",\"id\":7" + more + "}");
    };
    EXPECT_EQ(import(1, "Seven", ",\"reset\":true"), "{id:1,result:" + Info("Seven 2", kNothing, "tiny", 2) + "}");
    EXPECT_EQ(import(2, "sEVEN", ",\"reset\":true"), "{id:2,result:" + Info("sEVEN 4", kNothing, "tiny", 2) + "}");
    // Replacing is asked for, but the level's record doesn't know id 7.
    EXPECT_EQ(import(3, "Seven", ",\"reset\":true,\"replace\":true"),
              "{id:3,result:" + Info("Seven 5", kNothing, "tiny", 2) + "}");
    for (const auto& [path, bytes] : theirs) EXPECT_EQ(Read(path), bytes) << path;
    EXPECT_EQ(LevelFiles(), (Names{"Seven 2.quorlet", "Seven 5.quorlet", "Seven.quorlet", "sEVEN 4.quorlet"}));
    EXPECT_EQ(CompanionFiles(), (Names{"Seven 3.undo", "Seven.qvxrec", "Seven.txt", "Seven.undo"}));

    // A name at the longest is cut to leave room for the number.
    const std::string longest(kMaxLevelNameBytes, 'L');
    Write(("sandbox://EXTRALEVELS64/" + longest + ".quorlet").c_str(), CurrentLevel(longest));
    const std::string cut = longest.substr(0, kMaxLevelNameBytes - 2) + " 2";
    EXPECT_EQ(import(5, longest, ""), "{id:5,result:" +
                                          Info(cut,
                                               "state:3,id:7,liveID:7,liveStatus:\"live\","
                                               "uploadID:-1,uploadStatus:\"\",reason:\"\",tested:false,"
                                               "testChecking:false,testWhy:\"\",winUpdate:0,died:false",
                                               "tiny", 2) +
                                          "}");
}

// "Download mine" takes only the bytes the record names as the published
// version (by SHA-256; by the 30-bit hash in an older game's record): a
// valid level of other content changes nothing. Over edits that were not
// published it asks first, and keeps them as a copy when told to.
TEST_F(MineCommands, DownloadMineTakesOnlyThePublishedContent) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    const std::string published = CurrentLevel("Seven", {"hard"});
    const std::string edited = CurrentLevel("Seven", {"hard", "kids"});
    const std::string other = CurrentLevel("Seven", {"tiny"}, ZTP_LEVEL_FIXTURES "/physics2_v16.nubbo");
    // The answer without its message id.
    const auto fetch = [&](const std::string& bytes, const char* edits) {
        const std::string answer =
            Cmd(1, "mine.import",
                R"({"name":"Seven","file":")" + B64(bytes) + R"(","id":31,"reset":false,"replace":true)" + edits + "}");
        return answer.substr(answer.find(',') + 1);
    };
    const std::string refused =
        "result:null,error:\"the service sent a file that isn't your published version: nothing was changed\"}";
    // The published version's fingerprint, as an older game's record keeps it.
    Write("sandbox://EXTRALEVELS64/Seven.quorlet", published);
    const LevelFingerprint f = MyLevelFingerprint(String("Seven"));
    struct Case {
        const char* what;
        std::string record;
    };
    const Case cases[] = {
        {"this game's record", "live=31\nlivestatus=live\nliveworld=0\nlivename=Seven\nlivetags=0\nlivesha256=" +
                                   LevelSha256(published) + "\n"},
        {"an older game's record", "live=31\nlivestatus=live\nliveworld=" + std::to_string(f.contentHash) +
                                       "\nlivename=Seven\nlivetags=" + std::to_string(f.tags) + "\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Real("sandbox://EXTRALEVELS64"));
        std::filesystem::remove_all(Real("sandbox://PUBLISHING64"));
        MakeDirectory(String("sandbox://EXTRALEVELS64/"));
        MakeDirectory(String("sandbox://PUBLISHING64/"));
        Write("sandbox://PUBLISHING64/Seven.txt", c.record);
        Write("sandbox://PUBLISHING64/Seven.undo", "the history");
        Write("sandbox://EXTRALEVELS64/Seven.quorlet", edited);
        // Other content, or none, changes nothing, whatever the page says.
        for (const char* edits : {"", ",\"edits\":\"keep\""}) {
            EXPECT_EQ(fetch(other, edits), refused);
            EXPECT_EQ(fetch("", edits), refused);
        }
        EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Seven.quorlet"), edited);
        EXPECT_EQ(Read("sandbox://PUBLISHING64/Seven.txt"), c.record);
        EXPECT_EQ(Read("sandbox://PUBLISHING64/Seven.undo"), "the history");
        // The published bytes over edits that were not published: asked.
        EXPECT_EQ(fetch(published, ""), "result:{unpublished:true}}");
        EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Seven.quorlet"), edited);
        // Told to keep them: a copy holds them, the level its published version.
        const std::string kept = fetch(published, ",\"edits\":\"keep\"");
        EXPECT_NE(kept.find("state:3,id:31,"), std::string::npos) << kept;
        EXPECT_NE(kept.find(",copy:\"Seven (edits)\"}"), std::string::npos) << kept;
        EXPECT_EQ(LevelFiles(), (Names{"Seven (edits).quorlet", "Seven.quorlet"}));
        LevelFileParts copy;
        ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Seven (edits).quorlet"), copy));
        EXPECT_EQ(copy.name, "Seven (edits)");
        EXPECT_EQ(copy.tags, (Names{"hard", "kids"}));
        EXPECT_EQ(Read("sandbox://PUBLISHING64/Seven (edits).undo"), "the history");
        LevelFileParts back;
        ASSERT_TRUE(ReadLevelFile(Read("sandbox://EXTRALEVELS64/Seven.quorlet"), back));
        EXPECT_EQ(back.tags, Names{"hard"});
        // Its own content again: nothing to ask.
        EXPECT_NE(fetch(published, "").find("state:3,id:31,"), std::string::npos);
    }
}

// Temporary files an earlier process of this one's id left beside a file (a
// container gives the game the same id at every start) take no write's
// place: the undo steps are kept, and no temporary file is added.
TEST_F(MineCommands, LeftTemporaryFilesOfThisIdTakeNoWritesPlace) {
    ASSERT_EQ(MemberOf(Cmd(1, "mine.create", R"({"name":"Maze"})"), "name"), "\"Maze\"");
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    const std::string pid = std::to_string(getpid());
    for (int n = 0; n < 200; ++n)
        Write(("sandbox://PUBLISHING64/Maze.undo.~" + pid + "." + std::to_string(n)).c_str(), "left");
    const auto left = [&] {
        int count = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Real("sandbox://PUBLISHING64")))
            count += entry.path().filename().string().rfind("Maze.undo.~", 0) == 0 ? 1 : 0;
        return count;
    };
    EXPECT_EQ(Cmd(2, "mine.keepHistory", R"({"name":"Maze","file":")" + B64("steps") + "\"}"), "{id:2,result:true}");
    EXPECT_EQ(Read("sandbox://PUBLISHING64/Maze.undo"), "steps");
    EXPECT_EQ(left(), 200);
}

// "Download mine" records the SHA-256 of the bytes the service holds, not of
// the game's copy of them: the next Download mine takes the same bytes
// again, however the game would have written them.
TEST_F(MineCommands, DownloadMineWorksEveryTime) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    MakeDirectory(String("sandbox://PUBLISHING64/"));
    // As the service keeps it: with a part the game's own copy leaves out.
    LevelFileParts parts;
    ASSERT_TRUE(ReadLevelFile(CurrentLevel("Seven", {"hard"}), parts));
    parts.hasExtra = true;
    parts.extra = std::string(
        "\x0a\x03"
        "abc",
        5);
    const std::string published = WriteLevelFile(parts);
    Write("sandbox://EXTRALEVELS64/Seven.quorlet", published);
    Write("sandbox://PUBLISHING64/Seven.txt",
          "live=31\nlivestatus=live\nliveworld=0\nlivename=Seven\nlivetags=0\nlivesha256=" + LevelSha256(published) +
              "\n");
    for (int round = 1; round <= 3; ++round) {
        SCOPED_TRACE(round);
        const std::string answer =
            Cmd(round, "mine.import",
                R"({"name":"Seven","file":")" + B64(published) + R"(","id":31,"reset":false,"replace":true})");
        EXPECT_NE(answer.find("state:3,id:31,"), std::string::npos) << answer;
        EXPECT_NE(Read("sandbox://PUBLISHING64/Seven.txt").find("livesha256=" + LevelSha256(published)),
                  std::string::npos);
    }
}

// Ids beyond the 32 bits the game keeps are refused where the page's
// commands read them, and nothing is written: no record takes them cut.
TEST_F(MineCommands, IdsBeyondWhatTheGameKeepsAreRefused) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Mine.quorlet", CurrentLevel("Mine"));
    const std::string file = B64(CurrentLevel("Theirs"));
    for (const char* id : {"4294967303", "2147483648", "-5", "1e3", "7.5", "\"x\"", "true", "99999999999999999999"}) {
        SCOPED_TRACE(id);
        Json parsed;
        ASSERT_TRUE(ParseJson(std::string("{\"id\":") + id + "}", parsed));
        const std::string refusal = JsonQuote(WebMenuLevelIdRefusal(parsed["id"]));
        for (const char* cmd : {"mine.import", "mine.sent", "mine.withdrawn", "mine.heard"})
            EXPECT_EQ(
                Cmd(1, cmd, std::string(R"({"name":"Mine","status":"live","file":")") + file + R"(","id":)" + id + "}"),
                "{id:1,result:null,error:" + refusal + "}")
                << cmd;
    }
    EXPECT_EQ(LevelFiles(), Names{"Mine.quorlet"});
    EXPECT_TRUE(CompanionFiles().empty());
    EXPECT_EQ(WebMenuLevelIdRefusal(Json()), "This level's id () is beyond what the game can keep.");
    // The largest id the game keeps is kept whole.
    EXPECT_NE(Cmd(2, "mine.sent", R"({"name":"Mine","id":2147483647,"key":")" + HandedOut("Mine") + "\"}")
                  .find("uploadID:2147483647,"),
              std::string::npos);
}

// Each write meets a folder where its file goes: the command answers the
// failure, and the level, its name and the recent order stay as they were.
TEST_F(MineCommands, WritesThatFailAnswerAnError) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    OldLevel("sandbox://EXTRALEVELS64/Maze.nubbo", "Maze", -1, 0);
    const std::string before = Read("sandbox://EXTRALEVELS64/Maze.nubbo");
    mApp->mSettings.SetString(String("LEVELORDER"), String("Maze.nubbo,"));
    gEditorLevel = "Maze";
    const std::string edited = B64(CurrentLevel("Maze"));
    const struct {
        const char* inTheWay;
        const char* cmd;
        std::string args;
        std::string answer;
    } rows[] = {
        {"sandbox://EXTRALEVELS64/Maze.quorlet", "mine.write", R"({"name":"Maze","file":")" + edited + "\"}",
         "result:null,error:\"a folder stands in its place\""},
        {"sandbox://PUBLISHING64/Maze.undo", "mine.keepHistory", R"({"name":"Maze","file":")" + B64("steps") + "\"}",
         "result:null,error:\"a folder stands in its place\""},
        {"sandbox://EXTRALEVELS64/Fresh.nubbo", "mine.create", R"({"name":"Fresh"})",
         "result:null,error:\"the new level couldn't be made: a folder stands in its place\""},
        {"sandbox://EXTRALEVELS64/Tower.nubbo", "mine.rename", R"({"name":"Maze","newName":"Tower"})",
         "result:null,error:\"the level couldn't be renamed: a folder stands in its place\""},
        {"sandbox://EXTRALEVELS64/Copy.quorlet", "mine.import",
         R"({"name":"Copy","file":")" + edited + R"(","id":"12","reset":false})",
         "result:null,error:\"the level couldn't be imported\""},
        {"sandbox://EXTRALEVELS64/Theirs.quorlet", "opened.take", R"({"add":true})", "result:5"},
        // A record that can't be read hands out no publish to take an answer.
        {"sandbox://PUBLISHING64/Maze.txt", "mine.sent",
         R"({"name":"Maze","id":7,"key":"0123456789abcdef0123456789abcdef"})",
         "result:null,error:\"no publish of this level waits for its answer\""},
    };
    int id = 0;
    for (const auto& row : rows) {
        ASSERT_TRUE(std::filesystem::create_directories(Real(row.inTheWay)));
        gOpenedLevels.push_back({"Theirs.quorlet", "Theirs", CurrentLevel("Theirs")});
        ++id;
        EXPECT_EQ(Cmd(id, row.cmd, row.args), "{id:" + std::to_string(id) + "," + row.answer + "}") << row.cmd;
        gOpenedLevels.clear();
        EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Maze.nubbo"), before) << row.cmd;
        EXPECT_TRUE(std::filesystem::is_directory(Real(row.inTheWay))) << row.cmd;
        EXPECT_EQ(LevelOrder(), "Maze.nubbo,") << row.cmd;
        EXPECT_EQ(gEditorLevel, "Maze") << row.cmd;
        EXPECT_FALSE(std::filesystem::exists(Real("sandbox://EXTRALEVELS64/Tower.quorlet"))) << row.cmd;
    }
    EXPECT_FALSE(std::filesystem::exists(Real("sandbox://PUBLISHING64/Tower.txt")));
}

// A name is at most 200 bytes, so that every file named after it fits a
// file name; longer ones are refused before anything is written.
TEST_F(MineCommands, NamesTooLongForAFileAreRefused) {
    const std::string longest(200, 'n');
    const std::string tooLong(201, 'n');
    const std::string refused = "result:null,error:\"THAT NAME IS TOO LONG FOR A LEVEL.\"}";
    EXPECT_EQ(Cmd(1, "mine.create", R"({"name":")" + tooLong + "\"}"), "{id:1," + refused);
    EXPECT_EQ(Cmd(2, "mine.create", R"({"name":")" + longest + "\"}"),
              "{id:2,result:" + Info(longest, kNothing, "", 2) + "}");
    EXPECT_EQ(Cmd(3, "mine.keepHistory", R"({"name":")" + longest + R"(","file":")" + B64("steps") + "\"}"),
              "{id:3,result:true}");
    EXPECT_EQ(Cmd(4, "mine.rename", R"({"name":")" + longest + R"(","newName":")" + tooLong + "\"}"),
              "{id:4," + refused);
    EXPECT_EQ(Cmd(5, "mine.rename", R"({"name":")" + longest + R"(","newName":")" + std::string(199, 'm') + "\"}"),
              "{id:5,result:" + Info(std::string(199, 'm'), kNothing, "", 2) + "}");
    EXPECT_EQ(LevelFiles(), Names{std::string(199, 'm') + ".quorlet"});
    EXPECT_EQ(CompanionFiles(), Names{std::string(199, 'm') + ".undo"});
    // The page asks after each edit what is true of the name now: the same
    // answers as making or renaming, nothing written.
    const std::string mine(199, 'm');
    const struct {
        std::string name, newName, answer;
    } checks[] = {
        {"", tooLong, "\"THAT NAME IS TOO LONG FOR A LEVEL.\""},
        {"", longest, "\"\""},
        {"", " \t" + longest + " ", "\"\""},
        {"", "", "\"PLEASE ENTER A NAME FOR YOUR LEVEL!\""},
        {"", "a/b", "\"A LEVEL'S NAME CAN'T HAVE ANY OF THESE IN IT: / \\\\ ? % * : | \\\" < > . [ ]\""},
        {"", std::string(199, 'M'), "\"MY LEVELS ALREADY HAS A LEVEL NAMED " + std::string(199, 'M') + ".\""},
        {mine, std::string(199, 'M'), "\"\""},
        {mine, tooLong, "\"THAT NAME IS TOO LONG FOR A LEVEL.\""},
    };
    int id = 100;
    for (const auto& c : checks) {
        EXPECT_EQ(
            Cmd(id, "mine.checkName", "{\"name\":" + JsonQuote(c.name) + ",\"newName\":" + JsonQuote(c.newName) + "}"),
            "{id:" + std::to_string(id) + ",result:" + c.answer + "}")
            << c.newName;
        ++id;
    }
    EXPECT_EQ(LevelFiles(), Names{mine + ".quorlet"});
    // A file opened from outside whose name is too long: the check and the
    // import say the name can't be used, and why, and nothing is written.
    for (const size_t length : {201u, 247u, 255u}) {
        const std::string name(length, 'f');
        gOpenedLevels.push_back({name + ".quorlet", name, CurrentLevel("Theirs")});
        EXPECT_EQ(Cmd(6, "opened.next", "{}"), "{id:6,result:{file:\"" + name + ".quorlet\",name:\"" + name +
                                                   "\",existing:\"\",check:1,why:\"its name is " +
                                                   std::to_string(length) +
                                                   " bytes long, and a level's name is at most 200 bytes\"}}");
        EXPECT_EQ(Cmd(7, "opened.take", R"({"add":true})"), "{id:7,result:1}") << length;
        EXPECT_EQ(LevelFiles(), Names{std::string(199, 'm') + ".quorlet"});
    }
}

}  // namespace
