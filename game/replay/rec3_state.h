#pragma once
// The World's state as recordings store it after every tick: a 32-bit FNV-1a
// hash, and the line the verifier prints and compares word by word.

#include <cstdint>
#include <string>

class World;

// FNV-1a over: the zoom (physics 1 and lower only), the robot's x and y,
// words 2 to 58 of gPhysicsRand, the wrapping sum of each object's own hash
// over kind, x and y (live list, then parked list), and both counts. Floats
// are taken by their bits, every NaN as 0x7FC00000.
uint32_t Rec3StateHash(const World* world);

// "%.9g %.9g %.9g %08x %08x %d %d": zoom, robot x and y, the hash of the 57
// generator words, the object sum over the raw position bits, the two counts.
std::string RecorderStateString(const World* world);

// The state hash, and besides what a play goes on from: the level timer and
// its counts, the tick counter, coins, the robot's health, apps, crystals
// and keys, and every object's health and life. Two restores that give the
// same are restores of the same point of a play.
uint32_t Rec3PlayStateHash(const World* world);
