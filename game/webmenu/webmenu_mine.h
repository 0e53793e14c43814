#pragma once
// The menu pages' commands on the player's levels ("mine.*", "editor.*",
// "opened.*"), installed into the bridge at the menus' start.

#include <string>

struct Json;
class WebMenuBridge;

bool WebMenuLevelCommand(WebMenuBridge& bridge, const std::string& cmd, const Json& args, std::string& result,
                         std::string& error);
