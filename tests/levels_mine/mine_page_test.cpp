// A page in the real menu view drives the level commands through the
// bridge: create, read, write, list, rename, list, trash, list.
#include <gtest/gtest.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>

#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "tests/support/mine_sandbox.h"
#include "tests/support/webmenu_session.h"

namespace {

using mine_sandbox::MineSandbox;

// Runs a scripted page in the real menu view and judges it only by the lines it logs. The test
// thread pumps the system and the bridge until the page logs that it is done, then compares the
// logged answers, found by command id, with the expected JSON. Last, it looks at the level folder
// itself.
class MinePage : public MineSandbox {};

TEST_F(MinePage, APageCreatesListsRenamesAndTrashesALevel) {
    WebMenuSession session(ZTP_MINE_PAGES);
    WebMenuBridge_SetHost(&WebMenu_GetHost());
    WebMenu_Open();
    ASSERT_TRUE(WebMenu_IsStarted()) << WebMenu_StartError();
    // A page that gets stuck fails the test after 40 seconds instead of hanging it.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(40);
    while (!Said("Web menus: done") && std::chrono::steady_clock::now() < end) {
        OS_Core::Pump();
        bridge->Update();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    // Put back before the ASSERT, which leaves the test at once when the page ran out of time.
    WebMenuBridge_SetHost(&fakes->host);
    ASSERT_TRUE(Said("Web menus: done"));
    // An answer with each level's file size said as "S" (the size of the
    // template's level, which the test does not restate).
    auto answer = [this](int id) {
        // The comma closes the id, so 1 doesn't also match 10.
        const std::string head = "Web menus: answer {\"id\":" + std::to_string(id) + ",";
        // substr(18) drops "Web menus: answer " and keeps the JSON. A size of 0 isn't replaced, so
        // an empty level file fails the comparison.
        for (const std::string& line : mLines)
            if (line.compare(0, head.size(), head) == 0)
                return std::regex_replace(line.substr(18), std::regex("\"size\":[1-9][0-9]*"), "\"size\":\"S\"");
        return std::string();
    };
    // Shared by answers 1, 4, 5 and 6: the rename may change nothing but the name.
    const std::string info =
        "\"state\":0,\"id\":-1,\"liveID\":-1,\"liveStatus\":\"\",\"uploadID\":-1,\"uploadStatus\":\"\",\"reason\":\"\","
        "\"tested\":false,\"testChecking\":false,\"testWhy\":\"\",\"winUpdate\":0,\"died\":false,\"minWin\":50,"
        "\"tags\":\"\",\"testSaved\":false,\"physics\":"
        "2,\"fileState\":\"whole\",\"size\":\"S\",\"other\":\"\"}";
    EXPECT_EQ(answer(1), "{\"id\":1,\"result\":{\"name\":\"Castle\"," + info + "}");
    EXPECT_NE(answer(2).find("\"file\":\"UVZYT"), std::string::npos) << answer(2);
    EXPECT_EQ(answer(3), "{\"id\":3,\"result\":true}");
    EXPECT_EQ(answer(4), "{\"id\":4,\"result\":[{\"name\":\"Castle\"," + info + "]}");
    EXPECT_EQ(answer(5), "{\"id\":5,\"result\":{\"name\":\"Tower\"," + info + "}");
    EXPECT_EQ(answer(6), "{\"id\":6,\"result\":[{\"name\":\"Tower\"," + info + "]}");
    EXPECT_EQ(answer(7), "{\"id\":7,\"result\":true}");
    EXPECT_EQ(answer(8), "{\"id\":8,\"result\":[]}");
    EXPECT_TRUE(LevelFiles().empty());
}

}  // namespace
