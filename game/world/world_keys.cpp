// Keys: activation, bosses' deaths and boss blocks, the robot entering a
// cell, and the keyed belts.
#include <utility>
#include <vector>

#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/counter_math.h"
#include "game/world/world.h"
#include "game/world/world_door_cells.h"

namespace {

// Carries out what a key does and decides when keys fire. Touch starts a plate's key when the
// robot enters its cell, and KilledBoss queues a boss's key for later; Activate then runs the
// scripts, opens doors, dissolves boss blocks, reverses belts and picks songs. RemoveBossBlock
// clears connected blocks that have no key. The key layer, parallel to the cells, ties a cell to
// its key, and keysThisTick with activateDepth bounds activations that set off others.
constexpr int kMaxActivateDepth = 9;
constexpr int kBossKeyDelay = 75;
constexpr int kBossBonusTicks = 1000;

// Door halves a key slides away: upper halves go up, lower halves down.
int DoorHalfDirection(int code) {
    switch (code) {
        case 14:
        case 16:
        case 18:
        case 51:
            return -1;
        case 15:
        case 17:
        case 19:
        case 52:
            return 1;
        default:
            return 0;
    }
}

bool IsPlate(int code) { return code == 33 || code == 34 || code == 35; }

}  // namespace

Sprite* world_doors::TileSprite(int code) {
    if (!gBundle_Tiles || code < 0 || code >= gBundle_Tiles->mTileSprites.mSize) return nullptr;
    return &gBundle_Tiles->mTileSprites[code];
}

void World::Activate(int key, IPoint cell) {
    if (key < 1 || key > 255 || activateDepth >= kMaxActivateDepth || keysThisTick.count(key) != 0) return;
    // Recorded before the scripts run, so a nested call with the same key returns at once instead
    // of looping.
    keysThisTick.insert(key);
    activateDepth += 1;

    ScriptsFor(key);

    // These doors are only collected during the scan and opened after it, so each kind reaches
    // OpenKeyedDoor as one list.
    std::vector<IPoint> computerCells;
    std::vector<IPoint> virusCells;
    bool dissolved = false;
    bool slid = false;
    if (!keyLayer.empty() && cells) {
        for (int y = 0; y < gridHeight; ++y) {
            for (int x = 0; x < gridWidth; ++x) {
                size_t index = CellIndex(x, y);
                if (index >= keyLayer.size() || keyLayer[index] != key) continue;
                int code = CodeAt(x, y);
                IPoint here(x, y);
                if (code == kTileComputerDoor) {
                    computerCells.push_back(here);
                } else if (code == kTileVirusDoor) {
                    virusCells.push_back(here);
                } else if (code == kTileBossBlock) {
                    // The picture is fetched before the cell is cleared, since afterwards the
                    // block's tile is gone from the grid.
                    effectsBehindObjects.Add(new Anim_Evaporate(GetDisplayTile(here), GridToWorld(here)));
                    world_doors::ClearCellAndPaint(*this, x, y);
                    dissolved = true;
                } else if (int dir = DoorHalfDirection(code); dir != 0) {
                    SetGrid(x, y, 0);
                    world_doors::AddSlidingPiece(*this, world_doors::TileSprite(code), here,
                                                 KespPoint(0.0f, 2.0f * static_cast<float>(dir)), 20);
                    slid = true;
                }
            }
        }
    }
    if (dissolved) PlaySound("sounds://evaporate", 1.0f, 1.0f);
    if (slid) PlaySound("sounds://opendoor", 1.0f, 1.0f);

    if (!computerCells.empty()) OpenKeyedDoor(computerCells, 0, cell);
    if (!virusCells.empty()) OpenKeyedDoor(virusCells, 0, cell);

    for (KeyedBelts& belt : keyedBelts) {
        if (belt.key == key) {
            // Each activation reverses the group: 0.5 becomes -0.5, and the next one turns it
            // back.
            belt.target = -belt.target;
            break;
        }
    }

    for (const Entity& entry : scripts) {
        if (entry.key != key || entry.song < 1 || entry.song > 3) continue;
        if (entry.song != song) {
            songChangePending = true;
            nextSong = entry.song;
        }
        // Set even when that song is already playing. If several entries match, the last one
        // decides.
        respawnSong = entry.song;
    }

    // Must be reached after every increment: a return added above would leave the depth raised,
    // and at nine all keys are refused.
    activateDepth -= 1;
}

void World::KilledBoss(IPoint cell, int key) {
    bonusTicks = WrapAdd(bonusTicks, kBossBonusTicks);
    if (key != 0) {
        KeyDue due;
        // Narrowed to eight bits, so the key must not exceed 255; 256 would be stored as 0.
        due.key = static_cast<uint8_t>(key);
        due.ticksLeft = kBossKeyDelay;
        due.cell = cell;
        keysDue.push_back(due);
    } else if (bossBlocks.mCount > 0) {
        // A second death during the countdown does not restart it, but its cell is still added.
        if (bossBlockDelay <= 0) bossBlockDelay = kBossKeyDelay;
        bossDeaths.Add(cell);
    }
}

bool World::RemoveBossBlock(IPoint cell) {
    // The region goes depth first, each cell before its neighbours in the
    // order below; an explicit stack keeps a large region off the call stack.
    static constexpr int kNeighbours[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};
    auto removeOne = [this](IPoint c) {
        if (!InGrid(c.x, c.y) || !cells || CodeAt(c.x, c.y) != kTileBossBlock) return false;
        size_t index = CellIndex(c.x, c.y);
        // A block with a key is left for Activate, and the region does not spread through it.
        if (index < keyLayer.size() && keyLayer[index] != 0) return false;
        for (int i = 0; i < bossBlocks.mCount;) {
            IPoint* entry = bossBlocks[i];
            if (entry && *entry == c) {
                // The list holds pointers, so the point is deleted too. The index stays put,
                // because the next entry moves into this place.
                bossBlocks.Remove(i);
                delete entry;
            } else {
                ++i;
            }
        }
        effectsBehindObjects.Add(new Anim_Evaporate(GetDisplayTile(c), GridToWorld(c)));
        world_doors::ClearCellAndPaint(*this, c.x, c.y);
        return true;
    };
    if (!removeOne(cell)) return false;
    std::vector<std::pair<IPoint, int>> stack;
    stack.emplace_back(cell, 0);
    while (!stack.empty()) {
        auto& top = stack.back();
        if (top.second >= 8) {
            stack.pop_back();
            continue;
        }
        const int* off = kNeighbours[top.second++];
        // Copied out before the push below, which may move the stack's storage and leave top
        // dangling.
        IPoint next(top.first.x + off[0], top.first.y + off[1]);
        if (removeOne(next)) stack.emplace_back(next, 0);
    }
    return true;
}

void World::Touch(IPoint cell) {
    if (InGrid(cell.x, cell.y) && cells) {
        int code = CodeAt(cell.x, cell.y);
        if (IsPlate(code)) {
            size_t index = CellIndex(cell.x, cell.y);
            int key = index < keyLayer.size() ? keyLayer[index] : 0;
            if (key != 0) {
                // Fires on entry only; staying on the plate does not repeat the key.
                if (cell != lastTouchCell) Activate(key, cell);
            } else {
                // Plates without a key choose the song directly: codes 33, 34 and 35 give songs 1,
                // 2 and 3.
                int wanted = code - 32;
                if (wanted != song) {
                    songChangePending = true;
                    nextSong = wanted;
                }
            }
        }
    }
    if (cell != lastTouchCell) RevealMap(cell);
    // Updated last, because both tests above compare with the previous cell.
    lastTouchCell = cell;
}

// Returns null for an unknown key unless create is set, and for a new key outside 1 to 255. A new
// group starts with speed equal to target, so it runs at 0.5 at once.
World::KeyedBelts* World::BeltsFor(int key, bool create) {
    for (KeyedBelts& belt : keyedBelts) {
        if (belt.key == key) return &belt;
    }
    if (key < 1 || key > 255 || !create) return nullptr;
    KeyedBelts belt;
    belt.key = static_cast<uint8_t>(key);
    belt.speed = 0.5f;
    belt.target = 0.5f;
    belt.phase = 0.0f;
    keyedBelts.push_back(belt);
    return &keyedBelts.back();
}

// Falls back to the common phase outside the grid, without a key, or when the key has no group.
float World::BeltTickAt(int x, int y) {
    if (InGrid(x, y)) {
        size_t index = CellIndex(x, y);
        int key = index < keyLayer.size() ? keyLayer[index] : 0;
        if (key != 0) {
            for (const KeyedBelts& belt : keyedBelts) {
                if (belt.key == key) return belt.phase;
            }
        }
    }
    return beltPhase;
}
