#pragma once
// The shipped levels loaded as the game loads them.

#include <memory>
#include <string>
#include <vector>

#include "game/world/world.h"

namespace play {

inline const std::vector<std::string>& ShippedLevels() {
    static const std::vector<std::string> names = {"NOVICELEVEL",  "EXPERTLEVEL", "SHORTBOSSY", "ELECTRICMAYHEM",
                                                   "MASTERLEVEL",  "FLASHLEVEL",  "DISARMED",   "GIRDERLAND",
                                                   "LOVENROCKETS", "TELEFORT",    "SOCLOSE",    "new_level"};
    return names;
}

inline std::string DataPath(const std::string& name) { return std::string(ZTP_BUILTIN_DATA) + "/" + name + ".nubbo"; }

// A World of physics 1 with the level loaded; the template is version 16.
inline std::unique_ptr<World> LoadShipped(const std::string& name) {
    int saved = gPhysicsVersionOverride;
    gPhysicsVersionOverride = 1;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = saved;
    world->musicOn = false;
    world->LoadLevel(String(DataPath(name).c_str()), name != "new_level");
    return world;
}

}  // namespace play
