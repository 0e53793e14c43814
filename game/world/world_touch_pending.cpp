// What the tick reads of the touch input and calls of the map memory, until
// their own code lands: the swipe flag, the viewer's zoom and the per-tick
// map memory update (empty here).
#include "game/world/world.h"

bool gSwipeScroll = false;
float gViewZoom = 0.0f;

void World::UpdateMapMemory() {}
