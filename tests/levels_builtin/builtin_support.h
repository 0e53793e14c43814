#pragma once
// The shipped levels: their names, files and sources, a World loaded from
// one of them, and running make_level.

#include <sys/wait.h>

#include <unistd.h>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "game/entities/player.h"
#include "tests/support/temp_files.h"
#include "tests/world_levels/levels_test_support.h"
#include "tools/make_level/level_source.h"

namespace builtin {

// The eleven built-in levels in the menu's order, then the template.
inline const std::vector<std::string>& Shipped() {
    static const std::vector<std::string> names = {"NOVICELEVEL",  "EXPERTLEVEL", "SHORTBOSSY", "ELECTRICMAYHEM",
                                                   "MASTERLEVEL",  "FLASHLEVEL",  "DISARMED",   "GIRDERLAND",
                                                   "LOVENROCKETS", "TELEFORT",    "SOCLOSE",    "new_level"};
    return names;
}

inline bool IsTemplate(const std::string& name) { return name == "new_level"; }

inline std::string DataPath(const std::string& name) { return std::string(ZTP_BUILTIN_DATA) + "/" + name + ".nubbo"; }
inline std::string SourcePath(const std::string& name) {
    return std::string(ZTP_SOURCE_DIR) + "/data/levels/" + name + ".txt";
}

// A World of the physics version with the level loaded as the game loads it.
inline std::unique_ptr<World> Load(const std::string& name, int physics) {
    auto world = levels_test::NewWorld(physics);
    world->musicOn = false;
    world->LoadLevel(String(DataPath(name).c_str()), !IsTemplate(name));
    return world;
}

// The robot's start cell as the source gives it (loading settles the robot
// onto the floor below it).
inline IPoint StartCell(const std::string& name) {
    level_source::Level level;
    std::string error;
    EXPECT_TRUE(level_source::Parse(levels_test::ReadBytes(SourcePath(name)), name, level, error)) << error;
    return IPoint(level.robot.x, level.robot.y);
}

inline std::vector<Player*> OfKind(World& world, int kind) {
    std::vector<Player*> found;
    for (int i = 0; i < world.objects.mCount; ++i) {
        Player* p = static_cast<Player*>(world.objects[i]);
        if (p && p->kind == kind) found.push_back(p);
    }
    return found;
}

inline IPoint CellOf(World& world, const Player* p) { return world.WorldToGrid(p->position.x, p->position.y); }

struct Run {
    int status = -1;
    std::string errors;
    std::string printed;  // standard output
};

// Runs make_level; its standard error and output are caught in files.
inline Run MakeLevel(const std::string& source, const std::string& output) {
    // One log per process and call: tests of this program run in parallel.
    static int calls = 0;
    const std::string base = ProcessTempFolder() + "/make_level_" + std::to_string(++calls);
    const std::string log = base + "_errors.txt", printed = base + "_output.txt";
    std::string command =
        std::string("'") + ZTP_MAKE_LEVEL + "' '" + source + "' '" + output + "' 2>'" + log + "' >'" + printed + "'";
    Run run;
    int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    run.errors = levels_test::ReadBytes(log);
    run.printed = levels_test::ReadBytes(printed);
    std::remove(log.c_str());
    std::remove(printed.c_str());
    return run;
}

}  // namespace builtin
