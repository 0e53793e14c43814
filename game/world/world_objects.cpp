// Objects from kind ids and from cells: the kind factory, the cell-code
// table, the pass over a loaded grid and the lookups of objects by place.
#include <vector>

#include "game/entities/acid.h"
#include "game/entities/acid_burner.h"
#include "game/entities/blue_guy.h"
#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/coin.h"
#include "game/entities/computer.h"
#include "game/entities/computron.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/drip.h"
#include "game/entities/drip_boss.h"
#include "game/entities/energy_bolt.h"
#include "game/entities/greenguy.h"
#include "game/entities/gun_target.h"
#include "game/entities/lazor.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/nubbo.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/entities/radio.h"
#include "game/entities/red_baby.h"
#include "game/entities/red_boss.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "game/world/bubbler.h"
#include "game/world/processor.h"
#include "game/world/world.h"

namespace {

// Makes a level's objects out of kind ids and cell codes, and finds objects again by place.
// PositionPlayers walks the grid column by column, asks ObjectOfBlock what a code stands for, and
// on the way gathers door areas, coin and boss blocks and goo bubblers. New front and telepad
// objects wait in groups until the walk is over, which settles the order of the objects list:
// front group first, telepads last. With makeObjects false the walk creates no objects from codes
// and refreshes the gathered data and cell marks. CreatePlayerByID is the separate route from a
// kind id, without a cell.
Processor* NewGooBubbler(KespPoint position, int countdown, int direction, const KespRect& area) {
    auto* bubbler = new Bubbler();
    bubbler->point = position;
    bubbler->area = area;
    bubbler->countdown = countdown;
    bubbler->bubbleKind = direction;
    return bubbler;
}

// These are the same codes as in SetsActiveBit of the script code. The two lists must stay equal,
// or a cell placed by a script would be marked differently from the same cell in a loaded grid.
bool IsMarkedCode(int code) {
    return code == 54 || code == 55 || code == 59 || code == 60 || code == 61 || code == 63 || code == 64;
}

Pickup* NewPickup(int type) {
    Pickup* pickup = new Pickup();
    pickup->type = type;
    return pickup;
}

}  // namespace

// Replaceable factory for goo bubblers. PositionPlayers hands the result to a super grid bucket or
// deletes it, so a replacement must return an object made with new that nobody else owns.
Processor* (*gNewBubbler)(KespPoint position, int countdown, int direction, const KespRect& area) = NewGooBubbler;

// Returns a new object that the caller owns, without a place in the world or in any list, or null
// for an unknown kind.
Player* World::CreatePlayerByID(int kind) {
    switch (kind) {
        case kKindPlayer:
            return new Player();
        case kKindRobot:
            return new Robot();
        case kKindLazor:
            return new Lazor();
        case kKindNubbo:
            return new Nubbo();
        case kKindPickup:
            return new Pickup();
        case kKindComputron:
            return new Computron();
        case kKindRedGuy:
            return new RedGuy();
        case kKindBlueGuy:
            return new BlueGuy();
        case kKindDrip:
            return new Drip();
        case kKindAcid:
            return new Acid();
        case kKindBoss:
            return new Boss();
        case kKindComputer:
            return new Computer();
        case kKindRedBoss:
            return new RedBoss();
        case kKindRedBaby:
            // The constructor demands a position; this one is a placeholder until the caller sets
            // the real one.
            return new RedBaby(KespPoint(0.0f, 0.0f));
        case kKindTelematic:
            return new Telematic();
        case kKindTelematicSlot:
            return new Telematic_Slot();
        case kKindTelepad:
            return new Telepad();
        case kKindDripBoss:
            return new DripBoss();
        case kKindAcidBurner:
            return new AcidBurner();
        case kKindGunTarget:
            return new GunTarget();
        case kKindGreenguy:
            return new Greenguy();
        case kKindBuzzoid:
            return new Buzzoid();
        case kKindCoin:
            return new Coin();
        case kKindLever:
            return new Lever();
        case kKindRadio:
            return new Radio();
        case kKindPhage:
            return new Phage();
        case kKindMonsterEnergy:
            return new MonsterEnergy();
        case kKindEnergyBolt:
            return new EnergyBolt();
        case kKindCrate:
            return new Crate();
        case kKindCrateButton:
            return new CrateButton();
        default:
            return nullptr;
    }
}

// Returns the new object for a cell code, or null if the code stands for none. The three flags are
// written only where a code differs from the usual case, so the caller must preset them to false,
// true and false. Placing the object and clearing its cell are left to the caller.
Player* World::ObjectOfBlock(int code, int x, int y, bool& keepCell, bool& frontGroup, bool& padGroup) {
    // Pickups, computrons, computers, telepads, gun targets, greenguys and
    // monster energy keep the front group; the rest clear it.
    if (code >= 4 && code <= 13) return NewPickup(code - 4);
    if (code >= 25 && code <= 28) return NewPickup(code - 15);
    if (code >= 102 && code <= 116) {
        // Below physics 2 these codes make no object, so the cell keeps its code.
        if (physics < 2) return nullptr;
        return NewPickup(code - 81);
    }
    switch (code) {
        case 20:
            return new Computron();
        case 21:
            frontGroup = false;
            return new RedGuy();
        case 22:
            frontGroup = false;
            return new BlueGuy();
        case 23:
            frontGroup = false;
            return new Drip();
        case 24:
            frontGroup = false;
            return new Boss();
        case 31:
            return new Computer();
        case 36:
            frontGroup = false;
            return new RedBoss();
        case 38:
        case 43: {
            // The code stays in the cell. Scripts rely on this: they recognise teleporter parts by
            // codes 38, 39 and 43 and leave those cells alone.
            keepCell = true;
            frontGroup = false;
            Telematic* hub = new Telematic();
            hub->padOrder = code == 43 ? 1 : 0;
            return hub;
        }
        case 39:
            keepCell = true;
            frontGroup = false;
            return new Telematic_Slot();
        case 40:
            padGroup = true;
            return new Telepad();
        case 41:
            frontGroup = false;
            return new DripBoss();
        case 42:
            return NewPickup(14);
        case 44:
        case 45:
        case 46:
            return NewPickup(code - 29);
        case 48:
            keepCell = true;
            return new GunTarget();
        case 50:
            return NewPickup(18);
        case 53:
            return new Greenguy();
        case 56:
            frontGroup = false;
            return new Buzzoid();
        case 57:
            frontGroup = false;
            // Counted at creation, for loaded and script-placed coins alike; ScriptRemove takes
            // one off again when a script removes a coin.
            ++coinsTotal;
            return new Coin();
        case 62:
            frontGroup = false;
            return new Lever();
        case 65:
            return NewPickup(19);
        case 70: {
            frontGroup = false;
            Radio* radio = new Radio();
            // The cell is stored in grid coordinates, the form in which GetRadioMessage looks up a
            // text.
            radio->cell = IPoint(x, y);
            return radio;
        }
        case 71:
            frontGroup = false;
            return new Phage();
        case 72:
            return NewPickup(20);
        case 73:
            keepCell = true;
            return new MonsterEnergy();
        case 100: {
            if (physics < 2) return nullptr;
            frontGroup = false;
            Crate* crate = new Crate();
            crate->cell = IPoint(x, y);
            return crate;
        }
        case 101:
            if (physics < 2) return nullptr;
            frontGroup = false;
            return new CrateButton();
        default:
            return nullptr;
    }
}

// Tells whether the objects list holds an object of this kind within 2 units of p; the test
// compares squares, hence 4. Cells are 40 units apart, so an object in the next cell does not
// count. Objects still waiting in PositionPlayers' groups are not seen.
bool World::IsPlayerAlreadyHere(int kind, KespPoint p) {
    for (int i = 0; i < objects.mCount; ++i) {
        Player* other = dynamic_cast<Player*>(objects[i]);
        if (!other || other->kind != kind) continue;
        float dx = other->position.x - p.x;
        float dy = other->position.y - p.y;
        if (dx * dx + dy * dy <= 4.0f) return true;
    }
    return false;
}

Telematic* World::GetTelematic(IPoint cell) {
    for (int i = 0; i < objects.mCount; ++i) {
        Telematic* hub = dynamic_cast<Telematic*>(objects[i]);
        // The kind is checked besides the cast, so a class derived from Telematic with a kind of
        // its own is passed over.
        if (!hub || hub->kind != kKindTelematic) continue;
        IPoint at = WorldToGrid(hub->position);
        if (at.x == cell.x && at.y == cell.y) return hub;
    }
    return nullptr;
}

// Runs over a loaded grid. The steps depend on their order: the walk fills the groups, the groups
// join the objects list, and only then are teleporters connected and telepads moved to the end.
void World::PositionPlayers(bool makeObjects) {
    const float ox = gridOrigin.x;
    const float oy = gridOrigin.y;
    gNoFixing = true;
    // The door areas are rebuilt from nothing by the walk below, one cell at a time, and merged at
    // the end.
    computerDoors.Reset();
    virusDoors.Reset();

    bool connect = false;
    std::vector<Player*> frontGroup;
    std::vector<Player*> padGroup;

    // Bit 16 for the cells movement tests; the top of a column of code 61
    // also gets 1 in bits 17-22.
    auto mark = [this](int x, int y, int code) {
        if (!IsMarkedCode(code)) return;
        uint32_t& word = cells[CellIndex(x, y)];
        word |= kCellActive;
        if (code != 61) return;
        // Row 0 has no cell above to look at; there a code 61 counts as a top from physics 2 on.
        bool top = (y > 0) ? CodeAt(x, y - 1) != 61 : physics >= 2;
        if (top) word = (word & ~(0x3Fu << 17)) | (1u << 17);
    };

    if (gridWidth > 0 && gridHeight > 0 && cells) {
        for (int x = 0; x < gridWidth; ++x) {
            for (int y = 0; y < gridHeight; ++y) {
                const int code = CodeAt(x, y);
                // True for the lowest cell of a run of goo, so a run gets at most one bubbler
                // however tall it is.
                if (code == kTileGoo && (y == gridHeight - 1 || CodeAt(x, y + 1) != kTileGoo)) {
                    int paint = static_cast<int>((cells[CellIndex(x, y)] >> 7) & 0x1FFu);
                    // Stays -1 for paint outside both ranges, and then no bubbler is made.
                    int direction = -1;
                    if (paint >= 188 && paint <= 234) direction = 0;
                    if (paint >= 235 && paint <= 281) direction = 1;
                    if (direction >= 0) {
                        int top = y;
                        // The search starts at row 0 and ends at y at the latest, since cell y is
                        // goo itself. It finds the highest goo of the column even across a gap:
                        // with goo in rows 3 and 7 to 9, the bubbler at row 9 gets top 3.
                        for (int t = 0; t <= y; ++t) {
                            if (CodeAt(x, t) == kTileGoo) {
                                top = t;
                                break;
                            }
                        }
                        KespPoint at(ox + 40.0f * static_cast<float>(x), oy + 40.0f * static_cast<float>(y));
                        // One random draw per bubbler, so the order of the walk decides which
                        // bubbler gets which number; changing the loops would change the
                        // countdowns.
                        int countdown = gRand.Get(100);
                        KespRect area(40.0f * static_cast<float>(x), 40.0f * static_cast<float>(top), 40.0f,
                                      40.0f * static_cast<float>(y - top) + oy);
                        Processor* bubbler = gNewBubbler(at, countdown, direction, area);
                        // A super grid bucket spans 30 by 25 cells, so the cell at column 65, row
                        // 30 belongs to bucket 2, 1. The bucket takes the bubbler over; without a
                        // bucket it is deleted here.
                        if (PointerList<Processor*>* bucket = GetSuperGrid(x / 30, y / 25))
                            bucket->Add(bubbler);
                        else
                            delete bubbler;
                    }
                }
                if (code == 49) virusDoors.Add(static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f);
                if (code == 32) computerDoors.Add(static_cast<float>(x), static_cast<float>(y), 1.0f, 1.0f);

                // Without object making, codes that stand for objects stay in their cells, and
                // teleporter hubs only raise the connect flag.
                if (!makeObjects) {
                    if (code == 58)
                        coinBlocks.Add(new IPoint(x, y));
                    else if (code == 38 || code == 43)
                        connect = true;
                    else if (code == 37)
                        bossBlocks.Add(new IPoint(x, y));
                    else
                        mark(x, y, code);
                    continue;
                }

                bool keepCell = false;
                bool front = true;
                bool pad = false;
                Player* object = ObjectOfBlock(code, x, y, keepCell, front, pad);
                // These tests use the code read at the top of the loop and come before the cell is
                // cleared and before the exit for codes without an object, because blocks and
                // marked cells mostly make none.
                if (code == 37) bossBlocks.Add(new IPoint(x, y));
                if (code == 38 || code == 43) connect = true;
                if (code == 58) coinBlocks.Add(new IPoint(x, y));
                mark(x, y, code);
                if (!object) continue;

                // The object now stands for the block, so the code leaves the cell; otherwise both
                // would be there. The other bits of the word, such as paint, stay.
                if (!keepCell) {
                    // DripColumnChanged runs while the cell still holds its old code. Below
                    // physics 2 the remembered map byte goes back to 0 instead, so RevealMap reads
                    // the cell afresh.
                    if (physics >= 2)
                        DripColumnChanged(*this, x, y);
                    else
                        mapMemory[CellIndex(x, y)] = 0;
                    cells[CellIndex(x, y)] &= ~kCellCodeMask;
                }
                KespPoint at(ox + 40.0f * static_cast<float>(x), oy + 40.0f * static_cast<float>(y));
                object->position = at;
                const int kind = object->kind;
                // Telematics, their slots, gun targets and monster energy leave their code in the
                // cell, so a repeated pass meets it again. The check deletes the second object
                // instead of stacking it on the first.
                bool owned = kind == kKindTelematic || kind == kKindTelematicSlot || kind == kKindTelepad ||
                             kind == kKindGunTarget || (kind == kKindMonsterEnergy && physics >= 2);
                if (owned && IsPlayerAlreadyHere(kind, at)) {
                    delete object;
                    continue;
                }
                if (pad)
                    padGroup.push_back(object);
                else if (front)
                    frontGroup.push_back(object);
                else
                    objects.Add(object);
            }
        }
    }

    // Inserting one after another at index 0 reverses the group: A, B, C end up as C, B, A at the
    // head of the list.
    for (Player* object : frontGroup) objects.Insert(object, 0);

    if (makeObjects) {
        // An object standing in the parked list stays there.
        if (robot && parked.Find(robot) < 0) {
            // Taken out and added again, so that the robot, and after it nubbo, come behind the
            // objects the walk has just added.
            objects.Remove(robot);
            objects.Add(robot);
        }
        if (nubbo && parked.Find(nubbo) < 0) {
            objects.Remove(nubbo);
            objects.Add(nubbo);
        }
        for (Player* object : padGroup) objects.Add(object);
    }

    // The hubs are in the objects list by now, which is why this waits until after the walk.
    if (connect) ConnectTeleporters();

    std::vector<Object*> telepads;
    for (int i = 0; i < objects.mCount;) {
        Object* object = objects[i];
        if (Telematic* hub = dynamic_cast<Telematic*>(object)) hub->AddCrystal(0);
        if (dynamic_cast<Telepad*>(object)) {
            // The qualified call takes out by index, and the telepad itself must survive because
            // it is added back below. The index does not advance, as the next object has moved
            // into this slot.
            objects.PointerList<Object*>::Remove(i);
            telepads.push_back(object);
            continue;
        }
        ++i;
    }
    // Puts telepads, old and new alike, at the end of the list in their former order.
    for (Object* pad : telepads) objects.Add(pad);

    gNoFixing = false;
    computerDoors.Consolidate();
    virusDoors.Consolidate();
}
