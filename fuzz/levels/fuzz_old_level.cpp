// Old-format level files: any bytes read as a level file through the chunk
// container, World::Sync and the pass that makes objects from cells, in
// physics versions 1 and 2, without crashing, looping or reading, writing
// or allocating beyond what the input allows; a read that stops on damage
// says so.

#include <cstdint>
#include <cstdlib>
#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/nubbo.h"
#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

void ReadAs(const uint8_t* data, size_t size, int physics) {
    IOBuffer buffer;
    buffer.SetMemorySource(data, static_cast<int>(size));
    SaveGame save;
    save.mVersion = buffer.ReadInt();
    save.Load(buffer);
    gPhysicsVersionOverride = physics;
    auto world = std::make_unique<World>();
    gPhysicsVersionOverride = 0;
    // Past the header, as the level loader reads.
    save.StartChunk();
    save.EndChunk();
    world->Sync(save);
    bool damaged = world->syncFault.c()[0] != '\0';
    if (damaged) {
        // The loader's answer to damage: the refusal level.
        world->LoadRefusalLevel(world->syncFault);
        if (world->gridWidth != 1 || !world->robot || !world->nubbo) std::abort();
    } else {
        world->PositionPlayers(true);
        if (!world->robot || !world->nubbo) std::abort();
    }
    world.reset();
    if (gPhageList.mCount != 0) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ReadAs(data, size, 1);
    ReadAs(data, size, 2);
    return 0;
}
