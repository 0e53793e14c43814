/*
 * Supplies the shared behaviour of level objects: a per-tick update, parking far from the view,
 * and movement against the grid. Update notices when an object enters a new grid cell and only
 * then eats energy and considers parking; the belt check runs on every tick and moves the object
 * through Move. All of it works on the global World and does nothing without one.
 */
#include "game/entities/player.h"

#include <algorithm>
#include <cmath>

#include "game/world/world.h"

KespPoint gOuchDir;

void ResetHitDirection() { gOuchDir = KespPoint(0.0f, 0.0f); }
std::vector<std::vector<Drip*>> gDripColumns;
PointerList<Phage*> gPhageList;

Player::Player() {
    // Level objects are set up by their constructors; the manager never
    // initialises them.
    mObjectFlags &= static_cast<uint8_t>(~Object::kNotInitialized);
}

Player::~Player() = default;

void Player::Draw() {}
void Player::Ouch(int) {}
void Player::Energize() {}

bool Player::CanDraw() { return gWorld != nullptr && gWorld->InDrawView(position, 300.0f); }

void Player::Update() {
    World* world = gWorld;
    if (!world) return;
    world->touchedGoo = false;
    touchedGoo = false;
    // Acid tracks its cell and eats energy even when not live, though CheckLive then returns at
    // once for it.
    if (live || kind == kKindAcid) {
        IPoint now = World::WorldToGrid(position.x, position.y);
        if (now != cell) {
            cell = now;
            EatEnergy();
            CheckLive();
        }
    }
    CheckMyFeet();
}

void Player::CheckLive() {
    World* world = gWorld;
    if (!live || !world) return;
    // From physics 2 on, these three kinds are never parked here.
    if (world->physics >= 2 && (kind == kKindRedGuy || kind == kKindBlueGuy || kind == kKindBuzzoid)) return;
    if (world->ambientView.ContainsPoint(position)) {
        outsideCount = 0;
        return;
    }
    // This counts cell changes outside the view, not ticks. Adding as unsigned lets the count wrap
    // without signed overflow.
    outsideCount = static_cast<int32_t>(static_cast<uint32_t>(outsideCount) + 1u);
    if (outsideCount % 10 != 0) return;
    for (int i = 0; i < world->objects.mCount; ++i) {
        Player* other = static_cast<Player*>(world->objects[i]);
        if (!other || other == this) continue;
        // Only another live object that is itself outside can keep this one awake, within 120
        // units: offsets of 72 and 96 give exactly 14400 and still count.
        if (other->outsideCount == 0 || !other->live) continue;
        float dx = other->position.x - position.x;
        float dy = other->position.y - position.y;
        if (dx * dx + dy * dy <= kKeepAwakeDistanceSq) return;
    }
    // The older physics moves the object between the lists at once; later physics only queues it
    // and leaves the object list unchanged here.
    if (world->physics <= 1) {
        world->objects.Remove(this);
        world->parked.Add(this);
    } else {
        world->toPark.Add(this);
    }
}

void Player::EatEnergyAt(int col, int row) {
    World* world = gWorld;
    if (energyLevel > 2 || !world) return;
    uint32_t* word = world->GetGridPtr(col, row);
    if (!word || (*word & kCellCodeMask) != static_cast<uint32_t>(kTileMonsterEnergy)) return;
    *word &= ~kCellCodeMask;
    IPoint here(col, row);
    for (int i = 0; i < world->objects.mCount; ++i) {
        Player* energy = static_cast<Player*>(world->objects[i]);
        if (!energy || energy->kind != kKindMonsterEnergy) continue;
        // Row 0 is taken to mean that the cell was not worked out yet, so it is computed from the
        // position before comparing.
        if (energy->cell.y == 0) energy->cell = World::WorldToGrid(energy->position.x, energy->position.y);
        if (energy->cell == here) {
            energy->Kill();
            Energize();
        }
    }
}

void Player::EatEnergy() {
    if (energyLevel <= 2) EatEnergyAt(cell.x, cell.y);
}

void Player::CheckMyFeet() {
    World* world = gWorld;
    if (!world) return;
    IPoint feet = World::WorldToGrid(position.x, position.y + 22.0f);
    uint32_t* word = world->GetGridPtr(feet.x, feet.y);
    if (!word || (*word & kCellActive) == 0) return;
    int code = static_cast<int>(*word & kCellCodeMask);
    if (code == kTileBeltLeft) {
        Move(KespPoint(-1.0f, 0.0f), world->BeltSpeedAt(feet.x, feet.y, nullptr), true);
    } else if (code == kTileBeltRight) {
        Move(KespPoint(1.0f, 0.0f), world->BeltSpeedAt(feet.x, feet.y, nullptr), true);
    }
}

KespPoint Player::Move(KespPoint dir, float dist, bool gooSolid) {
    World* world = gWorld;
    if (!world) return KespPoint();
    world->touchedGoo = false;
    KespPoint start = position;
    // Short steps keep a fast object from jumping over a wall: 50 units go as 20, 20 and 10.
    while (dist > 20.0f) {
        Move(dir, 20.0f, gooSolid);
        float rest = dist - 20.0f;
        // A distance too large to step down by 20 would never end.
        if (rest == dist) break;
        dist = rest;
    }
    position.x += dir.x * dist;
    position.y += dir.y * dist;

    float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    bool probe = std::min(1.0f, 2.0f * dist) > 0.0f;

    // Both axes have already advanced. A blocked x is undone before y is tested, so an object
    // stopped by a wall can still slide along it.
    if (world->CollideDir(WorldBox(), dir.x)) {
        position.x = start.x;
        if (probe) {
            position.x += length > 0.0f ? dir.x / length : 0.0f;
            if (world->CollideDir(WorldBox(), dir.x)) position.x -= dir.x;
        }
    }

    float sign = dir.y > 0.0f ? 1.0f : (dir.y < 0.0f ? -1.0f : 0.0f);
    if (world->CollideY(WorldBox(), sign, gooSolid)) {
        position.y = start.y;
        if (probe) {
            position.y += length > 0.0f ? dir.y / length : 0.0f;
            if (world->CollideY(WorldBox(), sign, gooSolid)) position.y -= dir.y;
        }
    }

    if (dir.y <= 0.0f) touchedGoo = touchedGoo || world->touchedGoo;
    return position - start;
}

// The test box is one unit taller than the object, so touching the floor counts as a hit. Lifting
// ends when that box is free, and settling lowers it until the extra unit touches. Each phase
// gives up after 299 units.
bool Player::FixPosition(bool settle) {
    World* world = gWorld;
    if (!world) return false;
    auto taller = [this]() { return KespRect(position.x + box.x, position.y + box.y, box.w, box.h + 1.0f); };
    bool hit = false;
    for (int i = 0; i < 299; ++i) {
        hit = world->Collide(taller());
        if (!hit) break;
        position.y -= 1.0f;
    }
    if (settle) {
        for (int i = 0; i < 299; ++i) {
            hit = world->Collide(taller());
            if (hit) break;
            position.y += 1.0f;
        }
    }
    return hit;
}
