// Writing cells and the picture a cell shows.
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/drip.h"
#include "game/entities/gun_target.h"
#include "game/world/world.h"

namespace {

// Writes cell codes and picks the sprite that stands for a cell. SetGrid is the plain write, which
// keeps the rest of the cell word and informs the drips or the map memory, depending on physics.
// SetGridEX first settles what the old code stands for, such as list entries or a gun target's
// trigger, and then calls SetGrid. GetDisplayTile reads the same word back, preferring its paint
// over its code.
constexpr int kCodeGunTarget = 0x30;

// Frees the first entry of list naming (x, y).
void RemoveCellEntry(PointerList<IPoint*>& list, int x, int y) {
    for (int i = 0; i < list.mCount; ++i) {
        IPoint* entry = list[i];
        if (entry && entry->x == x && entry->y == y) {
            list.Remove(i);
            delete entry;
            return;
        }
    }
}

}  // namespace

void World::SetGrid(int x, int y, char code) {
    if (!InGrid(x, y) || !cells) return;
    // Called before the word is written, so the drip code still finds the old cell in the grid.
    if (physics >= 2) DripColumnChanged(*this, x, y);
    uint32_t& word = cells[CellIndex(x, y)];
    word = (word & ~kCellCodeMask) | (static_cast<uint32_t>(static_cast<unsigned char>(code)) & kCellCodeMask);
    if (physics < 2 && mapMemory) {
        mapMemory[CellIndex(x, y)] = static_cast<uint8_t>(FixMe(static_cast<unsigned char>(code)));
    }
}

void World::SetGridEX(int x, int y, char code) {
    if (InGrid(x, y) && cells) {
        switch (CodeAt(x, y)) {
            case kTileCoinBlock:
                RemoveCellEntry(coinBlocks, x, y);
                break;
            case kTileBossBlock:
                RemoveCellEntry(bossBlocks, x, y);
                break;
            case kCodeGunTarget: {
                // Every gun target whose 70 by 40 box holds the cell's centre is hit and killed,
                // not just the first. The new code is written after that, so whatever Activate or
                // OpenVirusDoor reads here is still the old cell.
                KespPoint centre = GridToWorld(x, y);
                IPoint here{x, y};
                for (int i = 0; i < objects.mCount; ++i) {
                    Player* object = static_cast<Player*>(objects[i]);
                    if (!object || object->kind != kKindGunTarget) continue;
                    auto* target = static_cast<GunTarget*>(object);
                    KespRect box(target->position.x - 35.0f, target->position.y - 20.0f, 70.0f, 40.0f);
                    if (!box.ContainsPoint(centre)) continue;
                    bool fire;
                    if (physics < 2 || target->armed) {
                        target->Hit();
                        fire = true;
                    } else {
                        // The countdown is read before Hit, which could change it. From physics 2
                        // on, an unarmed target sets something off only if its countdown was still
                        // running.
                        fire = target->countdown > 0;
                        target->Hit();
                    }
                    if (fire) {
                        if (target->key != 0) {
                            Activate(target->key, here);
                        } else {
                            OpenVirusDoor(here);
                        }
                    }
                    target->Kill();
                }
                break;
            }
            default:
                break;
        }
    }
    SetGrid(x, y, code);
}

Sprite* World::GetDisplayTile(IPoint cell) {
    if (!gBundle_Tiles) return nullptr;
    if (!InGrid(cell.x, cell.y) || !cells) return &gBundle_Tiles->mTileSprites[0];
    uint32_t word = cells[CellIndex(cell.x, cell.y)];
    if (word >= kCellPainted) {
        // Bits 7 to 15 hold the paint index: 0x800280 shifted by 7 is 0x10005, and the mask leaves
        // 5. A painted cell without a picture falls through to the sprite of its code.
        int paint = static_cast<int>((word >> 7) & 0x1FFu);
        Sprite* painted = gBundle_Tiles->mDisplayTiles[paint];
        if (painted) return painted;
    }
    return &gBundle_Tiles->mTileSprites[static_cast<int>(word & kCellCodeMask)];
}
