#pragma once
// A per-test home for the player's levels: a started engine App (its
// settings hold "LEVELORDER"), the real menu bridge on a recording host with
// the level commands installed, a level-sharing object, the application's
// service table with the recorder's seams under the test's control, and
// level bytes made by the game's own writers from the fixtures (the
// recorder's reading of recordings is the real one).

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/foundation/kesp_files.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/level_sha256.h"
#include "game/levels/my_levels.h"
#include "game/levels/publishing.h"
#include "game/levels/savegame.h"
#include "game/levels/world_format.h"
#include "game/online/level_order.h"
#include "game/replay/replay.h"
#include "game/webmenu/webmenu_mine.h"
#include "game/webmenu/webmenu_services.h"
#include "tests/support/app_sandbox.h"
#include "tests/support/menu_bridge_fakes.h"
#include "tests/support/run_verdicts.h"

namespace mine_sandbox {

// The level-sharing seams as the application installs them, the editor's
// level, and the recorder's three answers set by the test.
class MineServices : public GameServices {
public:
    bool WebMenuEditing(const String& name) override { return WebMenuEditingLevel(name.c()); }
    void SetMostRecentLevel(Plazaro&, const String& name) override { LevelOrderSetMostRecent(name); }
    void RemoveFromRecentLevels(Plazaro&, const String& name) override { LevelOrderRemove(name); }
    void MyLevelFilesInOrder(Array<String>& out) override { LevelOrderMyLevelFiles(out); }
    std::string Rec3Folder() override { return folder; }
    std::string Rec3OpenName() override { return open; }
    std::string Rec3LastFinished() override { return finished; }
    // The open recording's write failed when writeFailure says why.
    std::string RecordingWriteFailure(const std::string& name) override {
        return name == open ? writeFailure : std::string();
    }
    bool RecordingLevel(const std::string& bytes, uint32_t* levelHash) override {
        return Rec3LevelOf(bytes, levelHash);
    }
    bool RecordingBeingWritten(const std::string& name) override {
        return name == open && name != finished && writeFailure.empty();
    }
    // The check of a recording: started (the recording and level it was
    // given noted) unless checkStarts is false, deciding `verdict` after
    // `polls` polls. As the game's check does, the verdict names the
    // SHA-256s of the recording and the level file it read (unless the
    // verdict given names others) and whether the recording names its level
    // by SHA-256 (namedBySha256).
    std::unique_ptr<RunCheck> StartRunCheck(std::string bytes, const std::string& name,
                                            const std::string& level) override {
        checked.push_back(name + " on " + level);
        if (!checkStarts) return nullptr;
        struct Decided : RunCheck {
            using RunCheck::RunCheck;
            RunVerdict verdict;
            int polls = 0;
            bool Poll(RunVerdict* out) override {
                if (polls-- > 0) return false;
                *out = verdict;
                return true;
            }
        };
        auto check = std::make_unique<Decided>(std::move(bytes));
        check->verdict = verdict;
        check->polls = polls;
        if (check->verdict.recordingSha256.empty()) check->verdict.recordingSha256 = LevelSha256(check->Bytes());
        if (check->verdict.levelSha256.empty()) check->verdict.levelSha256 = LevelFileSha256(String(level.c_str()));
        check->verdict.levelNamedBySha256 = namedBySha256;
        return check;
    }
    std::string folder, open, finished, writeFailure;
    std::vector<std::string> checked;
    bool checkStarts = true;
    bool namedBySha256 = true;
    int polls = 0;
    RunVerdict verdict;
};

class MineSandbox : public app_sandbox::AppSandbox {
protected:
    void SetUp() override {
        AppSandbox::SetUp();
        StartApp();
        ResetPublishingChecksForTests();
        OS_Core::LocationAlias("data://", ZTP_BUILT_LEVELS "/");
        fakes = std::make_unique<menu_bridge_fakes::Installed>();
        WebMenu_SetLevelCommands(&WebMenuLevelCommand);
        installed = std::make_unique<ScopedGameServices>(&services);
        savedPlazaro = gPlazaro;
        plazaro = std::make_unique<Plazaro>();
        gPlazaro = plazaro.get();
        bridge = std::make_unique<WebMenuBridge>();
    }
    void TearDown() override {
        bridge.reset();
        ResetPublishingChecksForTests();
        gPlazaro = savedPlazaro;
        plazaro.reset();
        installed.reset();
        WebMenu_SetLevelCommands(nullptr);
        fakes.reset();
        OS_Core::LocationAlias("data://", "");
        AppSandbox::TearDown();
    }

    // One page message through the bridge; its reply.
    std::string Ask(const std::string& message) {
        bridge->Handle(message);
        const std::vector<std::string> replies = fakes->host.Args("qvxReply");
        return replies.empty() ? std::string() : replies.back();
    }

    // One command through the bridge with its arguments' object; its reply.
    std::string Command(const std::string& cmd, const std::string& args, int id = 1) {
        return Ask("{\"cmd\":\"" + cmd + "\",\"id\":" + std::to_string(id) + ",\"args\":" + args + "}");
    }
    // The value of a member of the first object in a reply that holds it:
    // the text up to the next ',' or '}' (a quoted text with its quotes).
    static std::string MemberOf(const std::string& reply, const std::string& member) {
        const size_t at = reply.find(member + ":");
        if (at == std::string::npos) return std::string();
        const size_t start = at + member.size() + 1;
        size_t end = start;
        if (reply[start] == '"') {
            end = reply.find('"', start + 1);
            return end == std::string::npos ? std::string() : reply.substr(start, end - start + 1);
        }
        end = reply.find_first_of(",}", start);
        return reply.substr(start, end - start);
    }
    // The names of a list's level information objects, in order.
    static std::vector<std::string> NamesIn(const std::string& reply) {
        std::vector<std::string> names;
        for (size_t at = reply.find("{name:\""); at != std::string::npos; at = reply.find("{name:\"", at + 1)) {
            const size_t start = at + 7;
            names.push_back(reply.substr(start, reply.find('"', start) - start));
        }
        return names;
    }

    // The file names of a folder ("sandbox://EXTRALEVELS64/"), sorted.
    static std::vector<std::string> Files(const char* folder) {
        std::vector<std::string> names;
        std::error_code error;
        for (const auto& entry : std::filesystem::directory_iterator(Real(folder), error))
            names.push_back(entry.path().filename());
        std::sort(names.begin(), names.end());
        return names;
    }
    static std::vector<std::string> LevelFiles() { return Files("sandbox://EXTRALEVELS64/"); }
    static std::vector<std::string> CompanionFiles() { return Files("sandbox://PUBLISHING64/"); }

    std::string LevelOrder() { return mApp->mSettings.GetString(String("LEVELORDER"), String("")).c(); }

    // A current-format level converted from the old-format fixture.
    static std::string CurrentLevel(const std::string& name, std::vector<std::string> tags = {},
                                    const char* fixture = ZTP_LEVEL_FIXTURES "/full_v16.nubbo") {
        LevelFileParts parts;
        std::string error;
        EXPECT_TRUE(UpgradeNubboWorld(String(fixture), parts.world, &error)) << error;
        parts.name = name;
        parts.tags = std::move(tags);
        parts.hasExtra = true;
        return WriteLevelFile(parts);
    }

    // An old-format level at path with the header's name, number and tags.
    static void OldLevel(const char* path, const char* name, int number, long long tags,
                         const char* fixture = ZTP_LEVEL_FIXTURES "/full_v16.nubbo") {
        ASSERT_TRUE(RewriteNubbo(String(fixture), String(path), String(name), number));
        SaveGame save;
        save.mVersion = 16;
        ASSERT_TRUE(save.Loading(String(path)));
        NubboHeader header;
        save.StartChunk();
        header.Sync(save);
        save.EndChunk();
        header.tags = tags;
        SaveGame::Chunk* first = save.mRoot->mChildren[0];
        first->mData.Reset(true);
        save.mSaving = true;
        save.mCurrent = first;
        header.Sync(save);
        save.mCurrent = save.mRoot;
        save.Commit(String(path));
    }

    static NubboHeader HeaderOf(const char* path) {
        NubboHeader header;
        SaveGame save;
        save.mVersion = 16;
        EXPECT_TRUE(save.Loading(String(path)));
        if (!save.mRoot || save.mRoot->mChildren.mCount < 1) return header;
        save.StartChunk();
        header.Sync(save);
        save.EndChunk();
        return header;
    }

    std::unique_ptr<menu_bridge_fakes::Installed> fakes;
    MineServices services;
    std::unique_ptr<ScopedGameServices> installed;
    Plazaro* savedPlazaro = nullptr;
    std::unique_ptr<Plazaro> plazaro;
    std::unique_ptr<WebMenuBridge> bridge;
};

}  // namespace mine_sandbox
