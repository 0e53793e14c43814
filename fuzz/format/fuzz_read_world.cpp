// World::ReadWorld on a fresh World: any bytes either set it up or give a
// refusal text; a World that reads writes again, what it writes reads back
// on another fresh World, and that one writes the same bytes. The first
// byte's low bit forces physics version 2 as the player's override does.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/levels/game_services.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static GameServices services;
    ScopedGameServices scoped(&services);
    // Whole grids of every size are legal; keep the fuzzer's allocations small.
    gReadWorldCellLimit = 1 << 16;
    gPhysicsVersionOverride = (data[0] & 1) ? 2 : 0;
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    std::string written;
    bool read = false;
    {
        World world;
        std::string reason;
        if (world.ReadWorld(bytes, &reason)) {
            if (!reason.empty()) std::abort();
            written = world.WriteWorld(static_cast<uint32_t>(world.levelHash), nullptr);
            read = true;
        } else if (reason.empty()) {
            std::abort();
        }
    }
    if (read) {
        World world;
        std::string reason;
        if (!world.ReadWorld(written, &reason)) std::abort();
        if (world.WriteWorld(static_cast<uint32_t>(world.levelHash), nullptr) != written) std::abort();
    }
    gPhysicsVersionOverride = 0;
    gRedChildren = 0;
    return 0;
}
