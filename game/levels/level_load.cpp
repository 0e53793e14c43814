// Loading a current-format level file into a World, and upgrading an
// old-format level file to a World message.

#include <cstring>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_random.h"
#include "game/entities/robot.h"
#include "game/levels/game_services.h"
#include "game/levels/level_file.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

bool World::LoadQuorletLevel(const String& path) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    const int size = buffer.mData ? buffer.mSize : 0;
    if (!IsLevelFile(buffer.mData, size)) return false;
    for (int player = 0; player < 3; ++player) UnloadLevelSong(player);
    std::string reason;
    LevelFileParts parts;
    if (ReadLevelFile(std::string(buffer.mData, static_cast<size_t>(size)), parts, &reason) &&
        ReadWorld(parts.world, &reason)) {
        camera = robot->position;
        return true;
    }
    // Prints "Level refused: %s" and makes the one-cell level that says why.
    LoadRefusalLevel(String(reason.c_str()));
    return true;
}

bool UpgradeNubboWorld(const String& path, std::string& out, std::string* error) {
    IOBuffer buffer;
    buffer.SetFileSource(path.c());
    const int size = buffer.mData ? buffer.mSize : 0;
    if (size < 5 || IsLevelFile(buffer.mData, size)) {
        if (error) *error = "not a .nubbo level";
        return false;
    }
    int32_t version = 0;
    std::memcpy(&version, buffer.mData, sizeof version);
    World* running = gWorld;
    bool ok = false;
    {
        World* world = new World();
        world->physics = 2;
        world->conversionOnly = true;
        world->musicOn = false;
        gRand.Seed(1);
        world->LoadLevel(path, version == 1);
        // A refused old file gives the one-cell refusal level: nothing of the
        // player's level would be converted.
        if (world->robot && world->gridWidth > 0 && world->gridHeight > 0 && !world->levelRefused) {
            out = world->WriteWorld(static_cast<uint32_t>(world->levelHash), nullptr);
            ok = true;
        } else if (error) {
            *error = "the level can't be read";
        }
        delete world;
    }
    gWorld = running;
    return ok;
}
