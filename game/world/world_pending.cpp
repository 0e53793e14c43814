// Interim bodies of World mechanics whose behaviour is still being written;
// each moves to its own file when it lands.
#include "game/world/world.h"

std::vector<int32_t> World::ScriptsFor(int) { return {}; }
void World::RunScriptsDue() {}
