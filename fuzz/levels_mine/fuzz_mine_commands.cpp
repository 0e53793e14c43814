// The player's levels' page commands: a page message per input into the
// real bridge with the level commands installed, files in a scratch
// sandbox. Every reply carries its id, and no name reaches outside the
// sandbox.

#include <cstddef>
#include <cstdint>
#include <string>

#include "game/levels/game_services.h"
#include "game/online/json.h"
#include "game/webmenu/webmenu_mine.h"
#include "sandbox_host.h"
#include "tests/support/menu_bridge_fakes.h"

using levels_mine_fuzz::Check;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static levels_mine_fuzz::SandboxHost host("fuzz_mine_commands");
    SetHost(&host);
    {
        menu_bridge_fakes::Installed fakes;
        WebMenu_SetLevelCommands(&WebMenuLevelCommand);
        WebMenuBridge bridge;
        // A level to work on, then the input as the command's arguments and
        // as a whole message.
        bridge.Handle(R"({"cmd":"mine.keepHistory","id":1,"args":{"name":"Maze","file":"AAAA"}})");
        const std::string input(reinterpret_cast<const char*>(data), size);
        const size_t line = input.find('\n');
        const std::string cmd = line == std::string::npos ? input : input.substr(0, line);
        const std::string args = line == std::string::npos ? std::string("{}") : input.substr(line + 1);
        bridge.Handle("{\"cmd\":" + JsonQuote(cmd) + ",\"id\":7,\"args\":" + args + "}");
        bridge.Handle(input);
        for (const std::string& reply : fakes.host.Args("qvxReply")) Check(reply.compare(0, 4, "{id:") == 0);
        WebMenu_SetLevelCommands(nullptr);
    }
    gOpenedLevels.clear();
    gEditorLevel.clear();
    Check(host.OutsideUntouched());
    host.Clear();
    return 0;
}
