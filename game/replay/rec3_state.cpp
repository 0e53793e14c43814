/*
 * Reduces a World to a hash or a line of text by which two plays can be compared. Fields go into
 * one running FNV-1a hash in a fixed order, so reordering them changes the result and no longer
 * matches stored keyframes. Objects enter as a wrapping sum of separate hashes, which makes their
 * order in the lists irrelevant. The play-state hash builds on the plain one. The generator is
 * read from the global gPhysicsRand, not from the World, so it must stand at the wanted point
 * before a call, as EndSegment arranges.
 */
#include "game/replay/rec3_state.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "game/entities/player.h"
#include "game/entities/robot.h"
#include "game/world/world.h"

namespace {

constexpr uint32_t kBasis = 0x811C9DC5u;
constexpr uint32_t kPrime = 16777619u;

struct Fnv {
    uint32_t h = kBasis;
    void Word(uint32_t v) {
        for (int i = 0; i < 4; ++i) {
            // Takes the low byte first by shifting, so the result doesn't depend on the machine's
            // byte order: Word(1) feeds 1, 0, 0, 0.
            h ^= (v >> (8 * i)) & 0xFFu;
            h *= kPrime;
        }
    }
};

// Works on bits, not values, so 0.0 and -0.0 give different words.
uint32_t Bits(float f, bool canonicalNaN) {
    if (canonicalNaN && std::isnan(f)) return 0x7FC00000u;
    uint32_t v;
    std::memcpy(&v, &f, sizeof v);
    return v;
}

uint32_t ObjectHash(const Player& p, bool canonicalNaN) {
    Fnv f;
    f.Word(static_cast<uint32_t>(p.kind));
    f.Word(Bits(p.position.x, canonicalNaN));
    f.Word(Bits(p.position.y, canonicalNaN));
    return f.h;
}

uint32_t ObjectSum(const World& w, bool canonicalNaN) {
    uint32_t sum = 0;
    for (int i = 0; i < w.objects.mCount; ++i)
        if (const Player* p = static_cast<const Player*>(w.objects.mItems[i])) sum += ObjectHash(*p, canonicalNaN);
    // An object that moves between the lists leaves the sum as it was; the two counts hashed
    // beside it show the move.
    for (int i = 0; i < w.parked.mCount; ++i)
        if (const Player* p = w.parked.mItems[i]) sum += ObjectHash(*p, canonicalNaN);
    return sum;
}

void GeneratorWords(Fnv& f) {
    f.Word(static_cast<uint32_t>(gPhysicsRand.mJ));
    f.Word(static_cast<uint32_t>(gPhysicsRand.mK));
    for (int32_t word : gPhysicsRand.mTable) f.Word(static_cast<uint32_t>(word));
}

}  // namespace

uint32_t Rec3StateHash(const World* world) {
    Fnv f;
    // No World gives the bare start value, 0x811C9DC5.
    if (!world) return f.h;
    if (world->physics <= 1) f.Word(Bits(world->zoom, true));
    // A World without a robot hashes like one whose robot stands at 0, 0.
    float rx = 0.0f;
    float ry = 0.0f;
    if (world->robot) {
        rx = world->robot->position.x;
        ry = world->robot->position.y;
    }
    f.Word(Bits(rx, true));
    f.Word(Bits(ry, true));
    GeneratorWords(f);
    f.Word(ObjectSum(*world, true));
    f.Word(static_cast<uint32_t>(world->objects.mCount));
    f.Word(static_cast<uint32_t>(world->parked.mCount));
    return f.h;
}

std::string RecorderStateString(const World* world) {
    if (!world) return std::string();
    float rx = 0.0f;
    float ry = 0.0f;
    if (world->robot) {
        rx = world->robot->position.x;
        ry = world->robot->position.y;
    }
    Fnv generator;
    GeneratorWords(generator);
    char line[256];
    // Nine significant digits are enough to tell any two finite floats apart. The object sum keeps
    // raw NaN bits, so it can differ where Rec3StateHash agrees.
    std::snprintf(line, sizeof line, "%.9g %.9g %.9g %08x %08x %d %d", static_cast<double>(world->zoom),
                  static_cast<double>(rx), static_cast<double>(ry), generator.h, ObjectSum(*world, false),
                  world->objects.mCount, world->parked.mCount);
    return std::string(line);
}

uint32_t Rec3PlayStateHash(const World* world) {
    Fnv f;
    f.Word(Rec3StateHash(world));
    if (!world) return f.h;
    for (int32_t v :
         {world->shownTime, world->tick, world->ticksPlayed, world->deathTicks, world->bonusTicks, world->timerCatchUp,
          world->coins, static_cast<int32_t>(world->robotDied), static_cast<int32_t>(world->won)})
        f.Word(static_cast<uint32_t>(v));
    // Without a robot these words are skipped, not fed as zeros.
    if (const Robot* robot = world->robot) {
        for (int32_t v : {robot->health, robot->maxHealth, robot->crystals, robot->goldKeys})
            f.Word(static_cast<uint32_t>(v));
        for (bool app : robot->apps) f.Word(app ? 1u : 0u);
    }
    // Every object's health and life, in list order.
    uint32_t sum = 0;
    const auto add = [&](const Player* p) {
        if (!p) return;
        Fnv o;
        o.Word(static_cast<uint32_t>(p->kind));
        o.Word(static_cast<uint32_t>(p->health));
        o.Word(p->live ? 1u : 0u);
        sum += o.h;
    };
    for (int i = 0; i < world->objects.mCount; ++i) add(static_cast<const Player*>(world->objects.mItems[i]));
    for (int i = 0; i < world->parked.mCount; ++i) add(world->parked.mItems[i]);
    f.Word(sum);
    return f.h;
}
