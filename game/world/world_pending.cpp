// Interim bodies of World mechanics whose behaviour is still being written;
// each moves to its own file when it lands.
#include "game/world/world.h"

Crate* World::AddCrate(KespPoint) { return nullptr; }
void World::BreakCrate(Crate*) {}
void World::BreakCrateIn(const KespRect&) {}

void World::Activate(int, IPoint) {}
void World::KilledBoss(IPoint, int) {}
bool World::RemoveBossBlock(IPoint) { return false; }
void World::Touch(IPoint) {}
World::KeyedBelts* World::BeltsFor(int, bool) { return nullptr; }
float World::BeltTickAt(int, int) { return beltPhase; }

bool World::PushWall(KespPoint) { return false; }
void World::OpenComputerDoor(IPoint) {}
void World::OpenVirusDoor(IPoint) {}
void World::OpenKeyedDoor(std::vector<IPoint>&, int, IPoint) {}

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

std::vector<int32_t> World::ScriptsFor(int) { return {}; }
void World::RunScriptsDue() {}
