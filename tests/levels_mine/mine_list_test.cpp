// My levels as the folder holds them: names as players read them, names
// that differ only in case, both formats of one name, files that don't read
// whole or are gone, and a folder that can't be written.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/online/json.h"
#include "tests/support/mine_sandbox.h"
#include "tests/support/without_file_rights.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

class MineList : public MineSandbox {
protected:
    Names Listed() { return NamesIn(Command("mine.list", "{}")); }
    std::string Info(const std::string& name) { return Command("mine.info", "{\"name\":" + JsonQuote(name) + "}"); }
    std::string Member(const std::string& name, const char* member) { return MemberOf(Info(name), member); }
    // The page list's answer: the JSON text its result quotes ("" when it
    // quotes none).
    std::string RowsText(const std::string& args = R"({"rows":true})") {
        const std::string reply = Command("mine.list", args);
        const size_t at = reply.find("{id:1,result:\"");
        if (at != 0) return std::string();
        const char* quoted = reply.c_str() + 13;
        std::string text;
        return ParseString(quoted, text) && std::string(quoted) == "}" ? text : std::string();
    }
    // The service took the level as it is now, sent under the key the game
    // handed out for it: the answer to the page's mine.sent.
    std::string SentAs(const std::string& name, int id) {
        LevelPublishing record(String(name.c_str()));
        record.sendKey = "0123456789abcdef0123456789abcdef";
        record.sendSha256 = LevelFileSha256(MyLevelFile(String(name.c_str())));
        MakeDirectory(String(kPublishingFolder));
        record.Save();
        return Command("mine.sent", "{\"name\":" + JsonQuote(name) + ",\"id\":" + std::to_string(id) + ",\"key\":\"" +
                                        record.sendKey + "\"}");
    }
};

// Names beyond ASCII sort with their base letters, every script after the
// Latin ones, numbers by value; the recent levels still come first.
TEST_F(MineList, NamesSortAsPlayersReadThem) {
    const Names names = {"Zebra",
                         "\xc3\x84rger",
                         "Apfel",
                         "\xc4\xb0stanbul",
                         "Level 10",
                         "Level 2",
                         "\xd7\xa9\xd7\x9c\xd7\x91 2",
                         "istanbul",
                         "\xc3\xa9t\xc3\xa9",
                         "Eagle",
                         "\xce\x91\xce\xbb\xcf\x86\xce\xb1",
                         "zoo"};
    for (const std::string& name : names) Write(("sandbox://EXTRALEVELS64/" + name + ".quorlet").c_str(), "x");
    EXPECT_EQ(Listed(),
              (Names{"Apfel", "\xc3\x84rger", "Eagle", "\xc3\xa9t\xc3\xa9", "istanbul", "\xc4\xb0stanbul", "Level 2",
                     "Level 10", "Zebra", "zoo", "\xce\x91\xce\xbb\xcf\x86\xce\xb1", "\xd7\xa9\xd7\x9c\xd7\x91 2"}));
    mApp->mSettings.SetString(String("LEVELORDER"), String("zoo.nubbo,Level 10.nubbo"));
    EXPECT_EQ(Listed()[0], "zoo");
    EXPECT_EQ(Listed()[1], "Level 10");
    EXPECT_EQ(Listed()[2], "Apfel");
}

// A merge brought Maze and maze: both are listed, and each is a level of its
// own, with its own files.
TEST_F(MineList, NamesThatDifferOnlyInCaseAreTwoLevels) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze", {"hard"}));
    OldLevel("sandbox://EXTRALEVELS64/maze.nubbo", "maze", -1, 0);
    ASSERT_EQ(MemberOf(SentAs("Maze", 7), "uploadID"), "7");
    EXPECT_EQ(Listed(), (Names{"maze", "Maze"}));
    EXPECT_EQ(Member("Maze", "physics"), "2");
    EXPECT_EQ(Member("Maze", "tags"), "\"hard\"");
    EXPECT_EQ(Member("maze", "physics"), "1");
    EXPECT_EQ(Member("maze", "uploadID"), "-1");
    EXPECT_EQ(Command("mine.trash", R"({"name":"maze"})"), "{id:1,result:true}");
    EXPECT_EQ(LevelFiles(), Names{"Maze.quorlet"});
    EXPECT_EQ(CompanionFiles(), Names{"Maze.txt"});
    EXPECT_EQ(Listed(), Names{"Maze"});
    // Alone, a name finds its level in any letters, as before.
    EXPECT_EQ(Member("MAZE", "physics"), "2");
}

// Shared.quorlet from one machine, Shared.nubbo (another level) from the
// other: the level's row tells the other file, a save leaves it, and it can
// be kept as a level of its own.
TEST_F(MineList, BothFormatsOfANameAreToldAndTheOtherLevelIsKept) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Shared.quorlet", CurrentLevel("Shared"));
    OldLevel("sandbox://EXTRALEVELS64/Shared.nubbo", "Shared", -1, 4);
    const std::string other = Read("sandbox://EXTRALEVELS64/Shared.nubbo");
    EXPECT_EQ(Listed(), Names{"Shared"});
    EXPECT_EQ(Member("Shared", "other"), "\"Shared.nubbo\"");
    const std::string edited = WebMenu_Base64Encode(CurrentLevel("Shared", {"kids"}));
    EXPECT_EQ(Command("mine.write", R"({"name":"Shared","file":")" + edited + "\"}"), "{id:1,result:true}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Shared.nubbo"), other);
    const std::string kept = Command("mine.separate", R"({"name":"Shared"})");
    EXPECT_EQ(MemberOf(kept, "name"), "\"Shared 2\"");
    EXPECT_EQ(MemberOf(kept, "physics"), "1");
    EXPECT_EQ(MemberOf(kept, "tags"), "\"hard\"");
    EXPECT_EQ(LevelFiles(), (Names{"Shared 2.nubbo", "Shared.quorlet"}));
    EXPECT_EQ(HeaderOf(Real("sandbox://EXTRALEVELS64/Shared 2.nubbo").c_str()).name.c(), std::string("Shared 2"));
    EXPECT_EQ(Member("Shared", "other"), "\"\"");
    EXPECT_EQ(Listed(), (Names{"Shared", "Shared 2"}));
    EXPECT_EQ(Command("mine.separate", R"({"name":"Shared"})"),
              "{id:1,result:null,error:\"no other level stands beside this one\"}");
}

// An other level that can't be kept apart is told why: its file can't be
// read as one, never a write that failed; and an empty level's file (one
// still arriving) is no whole level.
TEST_F(MineList, WhatCantBeKeptApartOrReadIsToldWhy) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    Write("sandbox://EXTRALEVELS64/Shared.quorlet", CurrentLevel("Shared"));
    Write("sandbox://EXTRALEVELS64/Shared.nubbo", "cut sh");
    EXPECT_EQ(Command("mine.separate", R"({"name":"Shared"})"),
              "{id:1,result:null,error:\"the other level couldn't be kept apart: its file can't be read whole as a "
              "level\"}");
    Write("sandbox://EXTRALEVELS64/Arriving.quorlet", "");
    EXPECT_EQ(MyLevelFingerprintSeen(String("Arriving")).state, LevelFingerprint::kDamaged);
    EXPECT_EQ(Member("Arriving", "fileState"), "\"damaged\"");
    EXPECT_EQ(Member("Arriving", "size"), "0");
}

// A level is taken only when its file reads whole: one beyond the level
// bound is not read, one cut short or damaged, or no regular file, is not
// taken; its row says which, and it is neither read for the editor nor
// played.
TEST_F(MineList, ALevelIsTakenOnlyWhenItsFileReadsWhole) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    const std::string level = CurrentLevel("Whole");
    OldLevel("sandbox://EXTRALEVELS64/Cut.nubbo", "Cut", -1, 0);
    const std::string old = Read("sandbox://EXTRALEVELS64/Cut.nubbo");
    Write("sandbox://EXTRALEVELS64/Cut.nubbo", old.substr(0, old.size() / 2));
    Write("sandbox://EXTRALEVELS64/Short.quorlet", level.substr(0, level.size() - 9));
    Write("sandbox://EXTRALEVELS64/Whole.quorlet", level);
    // A built-in level's copy: the old format of another version, whole.
    const std::string builtin = Read(ZTP_BUILT_LEVELS "/NOVICELEVEL.nubbo");
    Write("sandbox://EXTRALEVELS64/Builtin.nubbo", builtin);
    Write("sandbox://EXTRALEVELS64/Huge.quorlet", level);
    std::filesystem::resize_file(Real("sandbox://EXTRALEVELS64/Huge.quorlet"), (20u << 20) + 1);
    ASSERT_EQ(mkfifo(Real("sandbox://EXTRALEVELS64/Pipe.quorlet").c_str(), 0600), 0);
    const struct {
        const char* name;
        const char* state;
        const char* refusal;
    } rows[] = {
        {"Whole", "whole", ""},
        {"Builtin", "whole", ""},
        {"Huge", "large", "the level's file is larger than a level can be (16 MiB)"},
        {"Cut", "damaged", "the level's file can't be read whole"},
        {"Short", "damaged", "the level's file can't be read whole"},
        {"Pipe", "damaged", "the level's file can't be read whole"},
        {"Gone", "gone", "the level's file is gone"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        const std::string name = JsonQuote(row.name);
        EXPECT_EQ(Member(row.name, "fileState"), JsonQuote(row.state));
        const std::string read = Command("mine.read", "{\"name\":" + name + "}");
        const std::string test = Command("editor.test", "{\"name\":" + name + "}");
        if (std::string(row.state) == "whole") {
            EXPECT_EQ(MemberOf(read, "file"),
                      JsonQuote(WebMenu_Base64Encode(std::string(row.name) == "Whole" ? level : builtin)));
            EXPECT_EQ(test, "{id:1,result:true}");
        } else if (std::string(row.state) == "gone") {
            EXPECT_EQ(read, "{id:1,result:{file:\"\",recording:\"\",opened:null}}");
            EXPECT_EQ(test, "{id:1,result:null,error:" + JsonQuote(row.refusal) + "}");
        } else {
            EXPECT_EQ(read, "{id:1,result:null,error:" + JsonQuote(row.refusal) + "}");
            EXPECT_EQ(test, "{id:1,result:null,error:" + JsonQuote(row.refusal) + "}");
        }
    }
    EXPECT_EQ(Member("Huge", "size"), std::to_string((20u << 20) + 1));
    EXPECT_EQ(fakes->services.started, (Names{"sandbox://EXTRALEVELS64\\Whole.quorlet|MLTEST-Whole.sav",
                                              "sandbox://EXTRALEVELS64\\Builtin.nubbo|MLTEST-Builtin.sav"}));
    EXPECT_EQ(Listed(), (Names{"Builtin", "Cut", "Huge", "Pipe", "Short", "Whole"}));
}

// The page's list asks for its rows alone, as JSON text: what each row
// shows, the same as the level's information says, what most rows are left
// unsaid; its file read only when its record's state rests on the file's
// content (else the file is read when its page opens, and its row then
// tells what it found). Files and companions in other letters, and names
// that differ only in case, are found as the level's information finds
// them.
TEST_F(MineList, TheListsRowsSayWhatTheRowsShow) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    MakeDirectory(String(kPublishingFolder));
    Write("sandbox://EXTRALEVELS64/Plain.quorlet", CurrentLevel("Plain", {"kids"}));
    OldLevel("sandbox://EXTRALEVELS64/Old.nubbo", "Old", -1, 0);
    Write("sandbox://EXTRALEVELS64/Shared.quorlet", CurrentLevel("Shared"));
    OldLevel("sandbox://EXTRALEVELS64/Shared.nubbo", "Shared", -1, 0);
    Write("sandbox://EXTRALEVELS64/Huge.quorlet", "QVXL");
    std::filesystem::resize_file(Real("sandbox://EXTRALEVELS64/Huge.quorlet"), (16u << 20) + 1);
    const std::string cut = CurrentLevel("Cut").substr(0, 200);
    Write("sandbox://EXTRALEVELS64/Cut.quorlet", cut);
    Write("sandbox://EXTRALEVELS64/Sent.quorlet", cut);
    ASSERT_EQ(MemberOf(SentAs("Sent", 5), "uploadID"), "5");
    // Maze and maze are two levels; Tower's file and record, and Rec's test
    // recording, are in other letters than the names.
    Write("sandbox://EXTRALEVELS64/Maze.quorlet", CurrentLevel("Maze"));
    OldLevel("sandbox://EXTRALEVELS64/maze.nubbo", "maze", -1, 0);
    ASSERT_EQ(MemberOf(SentAs("Maze", 6), "uploadID"), "6");
    Write("sandbox://EXTRALEVELS64/Tower.QUORLET", CurrentLevel("Tower"));
    Write("sandbox://PUBLISHING64/tower.txt", "upload=7\nuploadstatus=pending\nuploadsha256=" +
                                                  LevelFileSha256(String("sandbox://EXTRALEVELS64/Tower.QUORLET")) +
                                                  "\n");
    Write("sandbox://EXTRALEVELS64/Rec.quorlet", CurrentLevel("Rec"));
    Write("sandbox://PUBLISHING64/REC.qvxrec", "a test recording");
    const std::string rows = R"([{"name":"Cut"},)"
                             R"({"name":"Huge","fileState":"large","size":16777217},)"
                             R"({"name":"maze","physics":1},)"
                             R"({"name":"Maze","state":2},)"
                             R"({"name":"Old","physics":1},)"
                             R"({"name":"Plain"},)"
                             R"({"name":"Rec","testChecking":true},)"
                             R"({"name":"Sent","state":2,"fileState":"damaged","size":200},)"
                             R"({"name":"Shared","other":"Shared.nubbo"},)"
                             R"({"name":"Tower","state":2}])";
    EXPECT_EQ(RowsText(), rows);
    // What a row leaves unsaid is what the level's information says.
    Json listed;
    ASSERT_TRUE(ParseJson(rows, listed));
    for (const Json& row : listed.items) {
        const std::string name = row["name"].text;
        const std::string info = Info(name);
        const auto said = [&row](const char* member, const char* unsaid) {
            const Json& value = row[member];
            return value.type == JsonNull     ? std::string(unsaid)
                   : value.type == JsonString ? JsonQuote(value.text)
                                              : value.text;
        };
        EXPECT_EQ(MemberOf(info, "state"), said("state", "0")) << name;
        EXPECT_EQ(MemberOf(info, "tested"), said("tested", "false")) << name;
        EXPECT_EQ(MemberOf(info, "testChecking"), said("testChecking", "false")) << name;
        EXPECT_EQ(MemberOf(info, "physics"), said("physics", "2")) << name;
        EXPECT_EQ(MemberOf(info, "other"), said("other", "\"\"")) << name;
        if (name != "Cut") EXPECT_EQ(MemberOf(info, "fileState"), said("fileState", "\"whole\"")) << name;
    }
    EXPECT_EQ(Member("Cut", "fileState"), "\"damaged\"");
    EXPECT_NE(RowsText().find(R"({"name":"Cut","fileState":"damaged","size":200})"), std::string::npos);
}

// The list's first step: every level's name, in the list's order, and the
// rows of the first levels alone (the page shows the list with them, and
// asks for every row next).
TEST_F(MineList, TheListsFirstStepNamesEveryLevelWithTheFirstRows) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    for (const char* name : {"Level 10", "Level 2", "Apfel", "Zoo"})
        Write(("sandbox://EXTRALEVELS64/" + std::string(name) + ".quorlet").c_str(), CurrentLevel(name));
    OldLevel("sandbox://EXTRALEVELS64/Old.nubbo", "Old", -1, 0);
    const std::string names = R"({"names":["Apfel","Level 2","Level 10","Old","Zoo"],"rows":)";
    EXPECT_EQ(RowsText(R"({"rows":true,"first":2})"), names + R"([{"name":"Apfel"},{"name":"Level 2"}]})");
    EXPECT_EQ(RowsText(R"({"rows":true,"first":0})"), names + "[]}");
    EXPECT_EQ(RowsText(R"({"rows":true,"first":9})"), names + R"([{"name":"Apfel"},{"name":"Level 2"},)"
                                                              R"({"name":"Level 10"},{"name":"Old","physics":1},)"
                                                              R"({"name":"Zoo"}]})");
}

// The rows the page hasn't yet, asked for by name: in the order asked, a
// name that is no level's (gone, or no name a level can have) as a level
// that is gone; anything but a list of names is refused.
TEST_F(MineList, TheListsRowsComeByName) {
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    for (const char* name : {"Apfel", "Zoo"})
        Write(("sandbox://EXTRALEVELS64/" + std::string(name) + ".quorlet").c_str(), CurrentLevel(name));
    OldLevel("sandbox://EXTRALEVELS64/Old.nubbo", "Old", -1, 0);
    const std::string gone = R"(,"physics":1,"fileState":"gone","size":0})";
    EXPECT_EQ(RowsText(R"({"rows":true,"names":["Zoo","Old","Gone","../Apfel","Apfel"]})"),
              R"([{"name":"Zoo"},{"name":"Old","physics":1},{"name":"Gone")" + gone + R"(,{"name":"../Apfel")" + gone +
                  R"(,{"name":"Apfel"}])");
    EXPECT_EQ(RowsText(R"({"rows":true,"names":[]})"), "[]");
    for (const char* asked : {R"({"rows":true,"names":"Zoo"})", R"({"rows":true,"names":["Zoo",1]})"})
        EXPECT_EQ(Command("mine.list", asked),
                  R"({id:1,result:null,error:"the rows asked for are named by a list of level names"})")
            << asked;
}

// A level removed while My levels showed it: its page is told it is gone
// (not an old-physics level), and neither Test nor Play plays anything.
TEST_F(MineList, AVanishedLevelIsToldGoneAndNotPlayed) {
    ASSERT_EQ(MemberOf(Command("mine.create", R"({"name":"Castle"})"), "fileState"), "\"whole\"");
    ASSERT_EQ(Listed(), Names{"Castle"});
    std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
    EXPECT_EQ(Member("Castle", "fileState"), "\"gone\"");
    EXPECT_EQ(Command("editor.test", R"({"name":"Castle"})"), "{id:1,result:null,error:\"the level's file is gone\"}");
    gWebMenuState = kWebMenuShown;
    EXPECT_EQ(Command("play", R"({"kind":"mine","name":"Castle"})"),
              "{id:1,result:null,error:\"This level can't be played: the level's file is gone.\"}");
    EXPECT_TRUE(fakes->services.started.empty());
    EXPECT_TRUE(Listed().empty());
}

// The per-user folder can't be written: a new level says so, for a levels'
// folder that can't be made and one that can't be written alike.
TEST_F(MineList, ANewLevelInAFolderThatCantBeWrittenSaysSo) {
    const std::string sandbox = Real("sandbox://");
    std::filesystem::create_directories(sandbox);
    const std::string refused =
        "{id:1,result:null,error:\"the new level couldn't be made: its folder can't be written\"}";
    {
        ASSERT_EQ(chmod(sandbox.c_str(), 0555), 0);
        without_file_rights::ScopedWithoutFileRights limited;
        EXPECT_EQ(Command("mine.create", R"({"name":"Castle"})"), refused);
    }
    ASSERT_EQ(chmod(sandbox.c_str(), 0755), 0);
    MakeDirectory(String("sandbox://EXTRALEVELS64/"));
    const std::string levels = Real("sandbox://EXTRALEVELS64/");
    {
        ASSERT_EQ(chmod(levels.c_str(), 0555), 0);
        without_file_rights::ScopedWithoutFileRights limited;
        EXPECT_EQ(Command("mine.create", R"({"name":"Castle"})"), refused);
    }
    ASSERT_EQ(chmod(levels.c_str(), 0755), 0);
    EXPECT_TRUE(LevelFiles().empty());
    EXPECT_EQ(MemberOf(Command("mine.create", R"({"name":"Castle"})"), "name"), "\"Castle\"");
}

}  // namespace
