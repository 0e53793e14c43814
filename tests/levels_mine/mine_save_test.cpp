// The editor's Save knows the file it opened: over that file it saves; a
// file that changed, vanished or was renamed meanwhile is asked about
// (replace, keep both, cancel), and the edits can always become a new level.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/sha256.h"
#include "engine/webmenu/webmenu_files.h"
#include "game/levels/level_file.h"
#include "tests/support/mine_sandbox.h"

namespace {

using mine_sandbox::MineSandbox;
using Names = std::vector<std::string>;

std::string HexSha(const std::string& bytes) {
    const Utils::Sha256Digest digest = Utils::Sha256Of(bytes);
    return Utils::HexOf(std::string(digest.begin(), digest.end()));
}

std::string OpenedJson(const std::string& file, const std::string& bytes) {
    return "{\"file\":" + JsonQuote(file) + ",\"size\":" + std::to_string(bytes.size()) +
           ",\"sha256\":" + JsonQuote(HexSha(bytes)) + "}";
}

// The name a current-format file holds.
std::string NameHeld(const std::string& bytes) {
    LevelFileParts parts;
    return ReadLevelFile(bytes, parts) ? parts.name : std::string("(unreadable)");
}

class MineEditorSave : public MineSandbox {
protected:
    void SetUp() override {
        MineSandbox::SetUp();
        ASSERT_EQ(MemberOf(Command("mine.create", R"({"name":"Castle"})"), "name"), "\"Castle\"");
        made = Read("sandbox://EXTRALEVELS64/Castle.quorlet");
        // What the editor read: the file's name, size and digest.
        const std::string read = Command("mine.read", R"({"name":"Castle"})");
        opened = read.substr(read.find("opened:") + 7);
        opened = opened.substr(0, opened.find('}') + 1);
        ASSERT_EQ(opened, "{file:\"Castle.quorlet\",size:" + std::to_string(made.size()) +
                              ",sha256:" + JsonQuote(HexSha(made)) + "}");
    }
    std::string Save(const std::string& bytes, const std::string& openedJson, const char* choice = "") {
        return Command("mine.write", R"({"name":"Castle","file":")" + WebMenu_Base64Encode(bytes) + R"(","opened":)" +
                                         openedJson + R"(,"choice":")" + choice + "\"}");
    }
    std::string made, opened;
    const std::string edited = CurrentLevel("Castle", {"kids"});
};

TEST_F(MineEditorSave, OverTheFileItOpenedItSaves) {
    const std::string openedJson = OpenedJson("Castle.quorlet", made);
    EXPECT_EQ(Save(edited, openedJson),
              "{id:1,result:{saved:true,name:\"Castle\",opened:{file:\"Castle.quorlet\",size:" +
                  std::to_string(edited.size()) + ",sha256:" + JsonQuote(HexSha(edited)) + "}}}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), edited);
    // The file now is the one saved: a save that names the first one asks.
    EXPECT_EQ(Save(made, openedJson), "{id:1,result:{ask:\"changed\",name:\"Castle\"}}");
    EXPECT_EQ(Save(made, OpenedJson("Castle.quorlet", edited)).find("{id:1,result:{saved:true"), 0u);
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});
}

// Changed, vanished, renamed: asked, nothing written; Replace writes over
// the version the question named (the renamed level under its new name);
// Keep both saves the edits as a new level and leaves the other.
TEST_F(MineEditorSave, AFileChangedVanishedOrRenamedIsAskedAbout) {
    const std::string theirs = CurrentLevel("Castle", {"evil"});
    const std::string openedJson = OpenedJson("Castle.quorlet", made);
    const struct {
        const char* what;
        void (*make)(const std::string& made, const std::string& theirs);
        const char* asked;
        Names askedFiles, replacedFiles, keptFiles;
    } rows[] = {
        {"changed",
         [](const std::string&, const std::string& t) { Write("sandbox://EXTRALEVELS64/Castle.quorlet", t); },
         "{ask:\"changed\",name:\"Castle\"}", Names{"Castle.quorlet"}, Names{"Castle.quorlet"},
         Names{"Castle (this computer).quorlet", "Castle.quorlet"}},
        {"vanished",
         [](const std::string&, const std::string&) {
             std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
         },
         "{ask:\"vanished\",name:\"Castle\"}", Names{}, Names{"Castle.quorlet"},
         Names{"Castle (this computer).quorlet"}},
        {"renamed",
         [](const std::string&, const std::string&) {
             std::filesystem::rename(Real("sandbox://EXTRALEVELS64/Castle.quorlet"),
                                     Real("sandbox://EXTRALEVELS64/Keep.quorlet"));
         },
         "{ask:\"renamed\",name:\"Keep\"}", Names{"Keep.quorlet"}, Names{"Keep.quorlet"},
         Names{"Castle (this computer).quorlet", "Keep.quorlet"}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        for (const char* choice : {"", "replace", "keep"}) {
            SCOPED_TRACE(choice);
            for (const std::string& file : LevelFiles())
                std::filesystem::remove(Real(("sandbox://EXTRALEVELS64/" + file).c_str()));
            Write("sandbox://EXTRALEVELS64/Castle.quorlet", made);
            row.make(made, theirs);
            // Asked first: a choice answers the question.
            if (!std::string(choice).empty()) Save(edited, openedJson);
            const std::string reply = Save(edited, openedJson, choice);
            if (std::string(choice).empty()) {
                EXPECT_EQ(reply, std::string("{id:1,result:") + row.asked + "}");
                EXPECT_EQ(LevelFiles(), row.askedFiles);
                continue;
            }
            const bool keep = std::string(choice) == "keep";
            EXPECT_EQ(LevelFiles(), keep ? row.keptFiles : row.replacedFiles);
            const std::string saved = keep                                 ? "Castle (this computer)"
                                      : std::string(row.what) == "renamed" ? "Keep"
                                                                           : "Castle";
            EXPECT_EQ(MemberOf(reply, "name"), JsonQuote(saved)) << reply;
            const std::string bytes = Read(("sandbox://EXTRALEVELS64/" + saved + ".quorlet").c_str());
            EXPECT_EQ(NameHeld(bytes), saved);
            EXPECT_EQ(MemberOf(reply, "sha256"), JsonQuote(HexSha(bytes)));
            // What the other machine or the player left is kept.
            if (keep && std::string(row.what) == "changed") {
                EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), theirs);
            }
            if (keep && std::string(row.what) == "renamed") {
                EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Keep.quorlet"), made);
            }
        }
    }
}

// A level opened in the old format and saved in the current one leaves one
// file; an old-format file that is another level of the name stays.
TEST_F(MineEditorSave, TheOtherFormatsFileGoesOnlyWhenItIsTheLevelOpened) {
    std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
    OldLevel("sandbox://EXTRALEVELS64/Castle.nubbo", "Castle", -1, 0);
    const std::string old = Read("sandbox://EXTRALEVELS64/Castle.nubbo");
    EXPECT_EQ(Save(edited, OpenedJson("Castle.nubbo", old)).find("{id:1,result:{saved:true"), 0u);
    EXPECT_EQ(LevelFiles(), Names{"Castle.quorlet"});

    Write("sandbox://EXTRALEVELS64/Castle.nubbo", old);
    EXPECT_EQ(Save(made, OpenedJson("Castle.quorlet", edited)).find("{id:1,result:{saved:true"), 0u);
    EXPECT_EQ(LevelFiles(), (Names{"Castle.nubbo", "Castle.quorlet"}));
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.nubbo"), old);
}

// A version that comes while the question shows is no version the player
// chose to replace: Replace asks about it, and writes over nothing until
// the question names what stands there.
TEST_F(MineEditorSave, ReplaceWritesOverTheVersionTheQuestionNamed) {
    const std::string openedJson = OpenedJson("Castle.quorlet", made);
    const std::string second = CurrentLevel("Castle", {"evil"});
    const std::string third = CurrentLevel("Castle", {"silly"});
    const auto renameOver = [](const std::string& bytes) {
        Write("sandbox://EXTRALEVELS64/incoming.tmp", bytes);
        std::filesystem::rename(Real("sandbox://EXTRALEVELS64/incoming.tmp"),
                                Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
    };
    renameOver(second);
    EXPECT_EQ(Save(edited, openedJson), "{id:1,result:{ask:\"changed\",name:\"Castle\"}}");
    renameOver(third);
    EXPECT_EQ(Save(edited, openedJson, "replace"), "{id:1,result:{ask:\"changed\",name:\"Castle\"}}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), third);
    // Asked about the third: Replace now writes over it.
    EXPECT_EQ(Save(edited, openedJson, "replace").find("{id:1,result:{saved:true"), 0u);
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), edited);
    // A Replace no question asked writes nothing either.
    renameOver(second);
    EXPECT_EQ(Save(made, OpenedJson("Castle.quorlet", edited), "replace"),
              "{id:1,result:{ask:\"changed\",name:\"Castle\"}}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle.quorlet"), second);
}

// Keep both of a long name keeps its mark whole: the name is cut before it.
TEST_F(MineEditorSave, KeepBothOfALongNameKeepsItsMarkWhole) {
    const std::string name(190, 'L');
    Write(("sandbox://EXTRALEVELS64/" + name + ".quorlet").c_str(), CurrentLevel(name));
    const std::string opened =
        OpenedJson(name + ".quorlet", Read(("sandbox://EXTRALEVELS64/" + name + ".quorlet").c_str()));
    Write(("sandbox://EXTRALEVELS64/" + name + ".quorlet").c_str(), CurrentLevel(name, {"evil"}));
    const auto save = [&](const char* choice) {
        return Command("mine.write", "{\"name\":" + JsonQuote(name) + ",\"file\":\"" +
                                         WebMenu_Base64Encode(CurrentLevel(name, {"kids"})) +
                                         "\",\"opened\":" + opened + ",\"choice\":\"" + choice + "\"}");
    };
    save("");
    const std::string kept = MemberOf(save("keep"), "name");
    EXPECT_EQ(kept.substr(kept.size() - 17), " (this computer)\"") << kept;
    EXPECT_LE(kept.size(), 202u);
}

// Keep both of a level that is itself a kept copy takes the next of its
// level's copy names: never a copy of a copy.
TEST_F(MineEditorSave, KeepBothOfAKeptCopyIsNoCopyOfACopy) {
    for (const char* name : {"Castle (this computer)", "Castle (this computer) 3"}) {
        SCOPED_TRACE(name);
        const std::string file = std::string("sandbox://EXTRALEVELS64/") + name + ".quorlet";
        Write(file.c_str(), CurrentLevel(name));
        const std::string opened = OpenedJson(std::string(name) + ".quorlet", Read(file.c_str()));
        Write(file.c_str(), CurrentLevel(name, {"evil"}));
        const auto save = [&](const char* choice) {
            return Command("mine.write", "{\"name\":" + JsonQuote(name) + ",\"file\":\"" +
                                             WebMenu_Base64Encode(CurrentLevel(name, {"kids"})) +
                                             "\",\"opened\":" + opened + ",\"choice\":\"" + choice + "\"}");
        };
        save("");
        EXPECT_EQ(MemberOf(save("keep"), "name"), JsonQuote("Castle (this computer) 2"));
        std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle (this computer) 2.quorlet"));
    }
}

// A level removed while a sync client made a copy of it under another name
// is gone, not renamed: the copy is another file.
TEST_F(MineEditorSave, ACopyUnderAnotherNameIsNoRename) {
    const std::string openedJson = OpenedJson("Castle.quorlet", made);
    std::filesystem::copy_file(Real("sandbox://EXTRALEVELS64/Castle.quorlet"),
                               Real("sandbox://EXTRALEVELS64/Castle (conflicted copy).quorlet"));
    std::filesystem::remove(Real("sandbox://EXTRALEVELS64/Castle.quorlet"));
    EXPECT_EQ(Save(edited, openedJson), "{id:1,result:{ask:\"vanished\",name:\"Castle\"}}");
    EXPECT_EQ(Read("sandbox://EXTRALEVELS64/Castle (conflicted copy).quorlet"), made);
}

}  // namespace
