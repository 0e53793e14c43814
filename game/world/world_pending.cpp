// Interim bodies of World mechanics whose behaviour is still being written;
// each moves to its own file when it lands.
#include "game/world/world.h"


void World::Explode(int, int, int) {}
void World::Melt(int, int) {}
void World::Smash(KespPoint) {}
void World::Crack(KespPoint) {}
void World::UpdateExploders() {}
void World::UpdateAmbient() {}
void World::Win() {}
bool World::AllBitcoins() { return false; }
void World::TurnOffComputrons() {}

void World::ConnectTeleporters() {}
Telematic* World::GetTelematic(IPoint) { return nullptr; }

std::vector<int32_t> World::ScriptsFor(int) { return {}; }
void World::RunScriptsDue() {}
