#pragma once
// Player: the base of every object that lives in a level (the robot, enemies,
// bosses, pickups, teleporter pieces, crates, levers, the goal). It holds what
// all of them share and the common per-tick steps: tracking the grid cell,
// eating monster energy, parking far away from the view, riding belts, and
// the grid-and-crate collision stepping of Move.
//
// The World owns every Player through its object list; Kill only marks one.

#include <cstdint>
#include <vector>

#include "engine/foundation/containers.h"
#include "engine/foundation/object.h"
#include "engine/math/kesp_point.h"
#include "engine/math/kesp_rect.h"

class Drip;
class Phage;
class SaveGame;

// Kind ids.
enum PlayerKind : int32_t {
    kKindPlayer = 0,
    kKindRobot = 1,
    kKindLazor = 2,
    kKindNubbo = 3,
    kKindPickup = 4,
    kKindComputron = 5,
    kKindRedGuy = 6,
    kKindBlueGuy = 7,
    kKindDrip = 8,
    kKindAcid = 9,
    kKindBoss = 10,
    kKindComputer = 11,
    kKindRedBoss = 12,
    kKindRedBaby = 13,
    kKindTelematic = 14,
    kKindTelematicSlot = 15,
    kKindTelepad = 16,
    kKindDripBoss = 17,
    kKindAcidBurner = 18,
    kKindGunTarget = 19,
    kKindGreenguy = 20,
    kKindBuzzoid = 21,
    kKindCoin = 22,
    kKindLever = 23,
    kKindRadio = 24,
    kKindPhage = 25,
    kKindMonsterEnergy = 26,
    kKindEnergyBolt = 27,
    kKindCrate = 28,
    kKindCrateButton = 29,
};

class Player : public Object {
public:
    // Parking distance between two wandering objects, squared.
    static constexpr float kKeepAwakeDistanceSq = 14400.0f;

    Player();
    ~Player() override;

    using Object::Sync;

    // Cell tracking, energy and parking of live objects, then the feet.
    void Update() override;
    void Draw() override;
    // Within the drawn view grown by 300.
    bool CanDraw() override;

    virtual void Ouch(int damage);
    // Parks a live object on every 10th cell change outside the active area.
    virtual void CheckLive();
    // Lets belts carry the object.
    virtual void CheckMyFeet();
    // The base fields in the old chunked format, one chunk.
    virtual void Sync(SaveGame& save);
    // Eats the monster energy of the current cell.
    virtual void EatEnergy();
    virtual void Energize();

    void EatEnergyAt(int col, int row);
    // Moves by dir x dist, stopped by the grid and crates; returns the
    // displacement achieved. Long moves go in chunks of 20.
    KespPoint Move(KespPoint dir, float dist, bool gooSolid);
    // Lifts the object out of the ground and, with settle, onto it; returns
    // the last collision test.
    bool FixPosition(bool settle);
    // The collision box in the world.
    KespRect WorldBox() const { return KespRect(position.x + box.x, position.y + box.y, box.w, box.h); }

    int32_t kind = kKindPlayer;
    KespPoint position;
    int32_t health = 1;
    bool live = false;
    IPoint cell;
    int8_t energyLevel = 0;
    uint8_t key = 0;
    bool doomed = false;
    KespRect box;
    int32_t outsideCount = 0;
    bool touchedGoo = false;
};

// The direction of the hit being dealt, passed to the Ouch being called;
// (0, 0) for a hit without one.
extern KespPoint gOuchDir;
// Puts gOuchDir back to (0, 0). Every level start, load and restore calls
// it, so no hit of an earlier level reaches this one.
void ResetHitDirection();
// Per grid column, the drips registered there.
extern std::vector<std::vector<Drip*>> gDripColumns;
extern PointerList<Phage*> gPhageList;
