// World::ReadSession and ReadSessionIdentity: any bytes either read or give
// one of the two damage texts; the identity reader never throws. A session
// that reads runs the level timer on its counters for a few ticks.

#include <cstdint>
#include <cstdlib>
#include <string>

#include "game/levels/game_services.h"
#include "game/levels/world_format.h"
#include "game/world/world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static GameServices services;
    ScopedGameServices scoped(&services);
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    LevelSession identity;
    ReadSessionIdentity(bytes, identity);
    {
        World world;
        LevelSession session;
        std::string error;
        if (world.ReadSession(bytes, session, &error)) {
            if (!error.empty()) std::abort();
            world.WriteSession(session.levelNumber, session.levelPath, session.contentHash, session.recordingName,
                               session.saveNumber);
            for (int t = 0; t < 3; ++t) world.TickTimer();
            if (world.shownTime < world.TimerTarget() && world.timerCatchUp == 0) std::abort();
        } else if (error != "the save is damaged" && error != "the save's random numbers are damaged") {
            std::abort();
        }
    }
    return 0;
}
