// Running level scripts on the World: queueing a key's scripts, executing
// their commands cell by cell, re-joining paint, and turning the blocks the
// scripts placed into objects at the end of the tick's scripts.
//
// Nothing here draws random numbers. Cells are visited row by row, and the
// cells and objects gathered per command live in ordered containers keyed by
// cell index.
#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <utility>
#include <vector>

#include "engine/graphics/kesp_font.h"
#include "game/entities/crate.h"
#include "game/entities/nubbo.h"
#include "game/entities/robot.h"
#include "game/world/script.h"
#include "game/world/script_paint.h"
#include "game/world/world.h"

namespace {

// Carries out level scripts against the grid, the key layer and the objects. ScriptsFor queues the
// scripts of a key, and RunScriptsDue runs the queue and then calls PromoteScriptBlocks once, so
// blocks placed by base_block stay plain cells until the last script is done. RunScript checks and
// clips a command before acting on it. Layout changes go through ScriptSetLayout, which keeps door
// areas, block lists and mark bits in step with the cell code, and objects leave through
// ScriptRemove. ScriptFixPaint joins paint again after paint and erase.
constexpr int kCodeBouncePad = 61;

// Bits 7 to 15 hold the paint index: the style counted from 0, times kPaintShapeCount, plus the
// shape.
constexpr uint32_t kPaintMask = 0x1FFu << 7;
constexpr uint32_t kMarkBits = 0x7F0000u;  // active bit and pad mark
constexpr uint32_t kWorldScriptPadMarkMask = 0x3Fu << 17;
// The value 1 in the pad mark field, given to the topmost cell of a column of bounce pads.
constexpr uint32_t kPadMarkTop = 1u << 17;
constexpr int kStyleCount = 10;

// Painted: any of bits 23-31 set.
bool IsPainted(uint32_t word) { return (word >> 23) != 0; }
int PaintIndexOf(uint32_t word) { return static_cast<int>((word & kPaintMask) >> 7); }

// The paint-style table: whether a style (1-10) paints a tile code.
bool StylePaints(int style, int code) {
    switch (style) {
        case 1:
        case 2:
        case 3:
        case 4:
        case 7:
        case 8:
        case 9:
            return code == 1 || code == 67;
        case 5:
        case 6:
            return code == 2;
        case 10:
            return code == 66;
        default:
            return false;
    }
}

// Teleporter parts: never changed by base_block, erase or key.
bool IsProtected(int code) { return code == 38 || code == 39 || code == 43; }

// The objects that stand for a block: base_block replaces them.
bool IsBlockKind(int kind) {
    switch (kind) {
        case kKindPickup:
        case kKindComputron:
        case kKindComputer:
        case kKindGunTarget:
        case kKindCoin:
        case kKindLever:
        case kKindRadio:
        case kKindMonsterEnergy:
        case kKindCrateButton:
            return true;
        default:
            return false;
    }
}

// Teleporter pieces that erase spares.
bool IsTeleporterKind(int kind) { return kind == kKindTelematic || kind == kKindTelematicSlot || kind == kKindTelepad; }

// Must list the same codes as IsMarkedCode in the object code, which marks the cells of a loaded
// grid.
bool SetsActiveBit(int code) {
    return code == 54 || code == 55 || code == 59 || code == 60 || code == 61 || code == 63 || code == 64;
}

// A command's numbers as the compiler bounds them; anything else is skipped.
bool NumbersInRange(const Script::Command& command) {
    switch (command.type) {
        case Script::kBaseBlock:
            return command.a >= 0 && command.a <= 127 && command.a != 40;  // no telepad blocks
        case Script::kPaint:
            return command.a >= 1 && command.a <= kStyleCount;
        case Script::kPaintTile:
            return command.a >= 1 && command.a <= kStyleCount && command.b >= 0 && command.b < kPaintShapeCount;
        case Script::kKey:
            // Key 0 is allowed here because it takes the key off a cell, while activate needs a
            // real key from 1 up.
            return command.a >= 0 && command.a <= 255;
        case Script::kActivate:
            // The upper bound matters because the key is stored in one byte of KeyDue; a delay
            // must be at least one tick.
            return command.a >= 1 && command.a <= 255 && command.b >= 1;
        default:
            return true;
    }
}

}  // namespace

// Queues the scripts of a key in list order and runs nothing yet. A key that comes up twice before
// the queue is run queues its scripts twice.
void World::ScriptsFor(int key) {
    for (size_t i = 0; i < scripts.size(); ++i) {
        if (scripts[i].key == key && scripts[i].program) scriptsDue.push_back(static_cast<int32_t>(i));
    }
}

void World::RunScriptsDue() {
    if (scriptsDue.empty()) return;
    std::vector<int32_t> due;
    // Swapping the queue out keeps the loop safe from changes to scriptsDue while scripts run.
    due.swap(scriptsDue);
    for (int32_t index : due) {
        if (index < 0 || static_cast<size_t>(index) >= scripts.size()) continue;
        // A reference of our own: the entry's program stays alive while it runs.
        std::shared_ptr<Script::Program> program = scripts[static_cast<size_t>(index)].program;
        if (program && program->ok) RunScript(*program);
    }
    // Whatever was queued during the run is dropped, not kept for the next call.
    scriptsDue.clear();
    // Comes after the last script, so a later command can still overwrite or erase a block before
    // it becomes an object.
    PromoteScriptBlocks();
}

// Runs the commands in order. A command with numbers out of range is skipped alone and the rest
// still run. Activate and print are handled before clipping because they do not use a region.
void World::RunScript(const Script::Program& program) {
    for (const Script::Command& command : program.commands) {
        if (!NumbersInRange(command)) continue;
        if (command.type == Script::kActivate) {
            const int key = command.a;
            const int delay = command.b;
            bool merged = false;
            for (const KeyDue& entry : keysDue) {
                // The same key with the same delay is kept once; the same key with another delay
                // gets its own entry.
                if (entry.key == key && entry.ticksLeft == delay) {
                    merged = true;
                    break;
                }
            }
            if (merged) continue;
            KeyDue due;
            due.key = static_cast<uint8_t>(key);
            due.ticksLeft = delay;
            // The robot's cell at the time of the command is recorded, not where it stands when
            // the delay ends; without a robot it is cell 0, 0.
            due.cell = robot ? WorldToGrid(robot->position) : IPoint(0, 0);
            keysDue.push_back(due);
            continue;
        }
        if (command.type == Script::kPrint) {
            if (command.text.empty()) continue;
            GameServices& services = Services();
            // The filter does not depend on the font; a stand-in serves when
            // the Play sheet is not loaded.
            Font* font = services.PlayFont(GameServices::kMessageFont);
            Font standIn;
            String filtered = PFilter(font ? *font : standIn, String(command.text.c_str()), false);
            // The text goes in as the title with an empty body, which makes AddMessage apply its
            // shift of -40.
            AddMessage(String(""), filtered, 0.0f);
            PlaySound("sounds://radio", 1.0f, 1.0f);
            continue;
        }

        // Clip to the grid; an empty clipped region does nothing. The bounds
        // of a compiled program stay within +-100000, so nothing overflows.
        const int x1 = std::max(command.x1, 0);
        const int y1 = std::max(command.y1, 0);
        const int x2 = std::min(command.x2, gridWidth - 1);
        const int y2 = std::min(command.y2, gridHeight - 1);
        if (x1 > x2 || y1 > y2 || !cells) continue;

        switch (command.type) {
            case Script::kBaseBlock: {
                // Objects are sorted by cell once, up front, so the loop below needs no search
                // through the object lists for each cell.
                std::map<size_t, std::vector<Player*>> grouped;
                std::set<size_t> telepads;
                for (Player* object : ScriptObjectsIn(x1, y1, x2, y2)) {
                    IPoint at = WorldToGrid(object->position);
                    size_t index = CellIndex(at.x, at.y);
                    if (object->kind == kKindTelepad)
                        telepads.insert(index);
                    else if (IsBlockKind(object->kind))
                        grouped[index].push_back(object);
                }
                for (int y = y1; y <= y2; ++y) {
                    for (int x = x1; x <= x2; ++x) {
                        size_t index = CellIndex(x, y);
                        // Telepads need the object test because their code leaves the cell when
                        // they are made, so the grid alone does not show them.
                        if (IsProtected(CodeAt(x, y)) || telepads.count(index) != 0) continue;
                        auto found = grouped.find(index);
                        if (found != grouped.end()) {
                            // An object standing for the old block goes first; otherwise a pickup
                            // would remain on top of the new block.
                            for (Player* object : found->second) ScriptRemove(object);
                        }
                        ScriptSetLayout(x, y, command.a);
                        // Noted for PromoteScriptBlocks whatever the code is; codes that stand for
                        // no object are sorted out there.
                        scriptBlocks.push_back(static_cast<int32_t>(index));
                    }
                }
                computerDoors.Consolidate();
                virusDoors.Consolidate();
                break;
            }
            case Script::kErase: {
                for (Player* object : ScriptObjectsIn(x1, y1, x2, y2)) {
                    // Unlike base_block, erase removes objects of other kinds too, such as crates.
                    // The robot and nubbo are safe because ScriptObjectsIn leaves them out.
                    if (!IsTeleporterKind(object->kind)) ScriptRemove(object);
                }
                std::set<int> changed;
                for (int y = y1; y <= y2; ++y) {
                    for (int x = x1; x <= x2; ++x) {
                        if (IsProtected(CodeAt(x, y))) continue;
                        size_t index = CellIndex(x, y);
                        // Must come before the word is zeroed: it reads the old code to find coin
                        // and boss block entries to drop. Zeroing then also removes the paint,
                        // which ScriptSetLayout does not clear itself.
                        ScriptSetLayout(x, y, 0);
                        cells[index] = 0;
                        if (index < keyLayer.size()) keyLayer[index] = 0;
                        // Cells are visited in rising index order, so the end of the set is the
                        // right hint and insertion stays cheap.
                        changed.insert(changed.end(), static_cast<int>(index));
                    }
                }
                // The erased cells are unpainted now, but painted neighbours just outside the
                // region still have joins towards them to lose.
                ScriptFixPaint(x1, y1, x2, y2, changed);
                break;
            }
            case Script::kPaint:
            case Script::kPaintTile: {
                const int style = command.a;
                const int shape = command.type == Script::kPaintTile ? command.b : kPaintShapeAlone;
                // Styles count from 1 in scripts and from 0 in the cell: style 3 starts at index 2
                // * kPaintShapeCount.
                const uint32_t paint = static_cast<uint32_t>((style - 1) * kPaintShapeCount + shape) << 7;
                std::set<int> changed;
                for (int y = y1; y <= y2; ++y) {
                    for (int x = x1; x <= x2; ++x) {
                        if (!StylePaints(style, CodeAt(x, y))) continue;
                        uint32_t& word = cells[CellIndex(x, y)];
                        // The cell code, active bit and pad mark stay; the former paint index and
                        // painted bits are replaced.
                        word = (word & (kCellCodeMask | kMarkBits)) | paint | kCellPainted;
                        changed.insert(changed.end(), static_cast<int>(CellIndex(x, y)));
                    }
                }
                // Only paint joins its cells to their neighbours. A painted tile keeps the exact
                // shape the script named.
                if (command.type == Script::kPaint) ScriptFixPaint(x1, y1, x2, y2, changed);
                break;
            }
            case Script::kKey: {
                const int value = command.a;
                const size_t cellCount = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
                if (keyLayer.empty()) {
                    // An empty layer already means no keys, so setting key 0 needs no layer.
                    if (value == 0) break;
                    keyLayer.assign(cellCount, 0);
                }
                // A layer shorter than the grid grows with unkeyed cells.
                if (keyLayer.size() < cellCount) keyLayer.resize(cellCount, 0);
                std::set<size_t> telepads;
                for (Player* object : ScriptObjectsIn(x1, y1, x2, y2)) {
                    if (object->kind != kKindTelepad) continue;
                    IPoint at = WorldToGrid(object->position);
                    telepads.insert(CellIndex(at.x, at.y));
                }
                for (int y = y1; y <= y2; ++y) {
                    for (int x = x1; x <= x2; ++x) {
                        size_t index = CellIndex(x, y);
                        const int code = CodeAt(x, y);
                        if (IsProtected(code) || telepads.count(index) != 0) continue;
                        const float fx = static_cast<float>(x);
                        const float fy = static_cast<float>(y);
                        // A door leaves the area set before its key changes. ScriptSetLayout puts
                        // it back only for key 0, so a door that gains a key stays out and one
                        // that loses its key returns.
                        if (code == kTileVirusDoor) virusDoors.Subtract(fx, fy, 1.0f, 1.0f);
                        if (code == kTileComputerDoor) computerDoors.Subtract(fx, fy, 1.0f, 1.0f);
                        keyLayer[index] = static_cast<uint8_t>(value);
                        // The code does not change, but laying it again files the cell under its
                        // new key, so the key must be stored first.
                        ScriptSetLayout(x, y, code);
                    }
                }
                computerDoors.Consolidate();
                virusDoors.Consolidate();
                break;
            }
            case Script::kRobot:
            case Script::kQuorlet: {
                Player* mover = command.type == Script::kRobot ? static_cast<Player*>(robot) : nubbo;
                if (!mover) break;
                // The target is the top left cell of the clipped region, so a region partly off
                // the grid moves its target to the edge.
                mover->position = GridToWorld(x1, y1);
                mover->FixPosition(false);
                break;
            }
            default:
                break;
        }
    }
}

// Turns the cells noted by base_block into objects. It reads the codes as they are now, so a block
// overwritten or erased since then counts with its latest code.
void World::PromoteScriptBlocks() {
    if (scriptBlocks.empty()) return;
    std::vector<int32_t> blocks;
    blocks.swap(scriptBlocks);
    const size_t cellCount = static_cast<size_t>(gridWidth) * static_cast<size_t>(gridHeight);
    // Indexes met before, one flag per cell.
    std::vector<uint8_t> seen(cellCount, 0);
    for (int32_t index : blocks) {
        if (!cells || index < 0 || static_cast<size_t>(index) >= cellCount) continue;
        // Two base_block commands over one cell note it twice. Without this test, a code that
        // stays in its cell, such as 48, would make two objects.
        if (seen[static_cast<size_t>(index)] != 0) continue;
        seen[static_cast<size_t>(index)] = 1;
        // Undoes the cell index: with a grid 50 wide, index 157 is column 7, row 3.
        const int column = index % gridWidth;
        const int row = index / gridWidth;
        bool keepCell = false;
        bool frontGroup = true;
        bool padGroup = false;
        // The group flags are needed for the call but not used here; objects join the end of the
        // list in the order their cells were noted.
        Player* object = ObjectOfBlock(CodeAt(column, row), column, row, keepCell, frontGroup, padGroup);
        if (!object) continue;
        // Goes through ScriptSetLayout instead of clearing the word, so the cell's marks and block
        // lists follow the change.
        if (!keepCell) ScriptSetLayout(column, row, 0);
        object->position = GridToWorld(column, row);
        objects.Add(object);
    }
    computerDoors.Consolidate();
    virusDoors.Consolidate();
}

// Writes a code into a cell and brings the data derived from it up to date: entries for the old
// code go, the grid changes, marks are worked out again, and entries for the new code are added.
// Paint is not cleared here, and door areas are left unmerged, so callers that may add doors call
// Consolidate afterwards.
void World::ScriptSetLayout(int x, int y, int code) {
    if (!InGrid(x, y) || !cells) return;
    const size_t index = CellIndex(x, y);
    // A cell beyond the end of the key layer counts as unkeyed.
    const int key = index < keyLayer.size() ? keyLayer[index] : 0;
    const int old = CodeAt(x, y);

    auto dropEntries = [x, y](PointerList<IPoint*>& list) {
        // The list owns its points, so an entry is deleted once it is out. The index stays put
        // after a removal because the next entry moves into the slot.
        for (int i = 0; i < list.mCount;) {
            IPoint* entry = list[i];
            if (entry && entry->x == x && entry->y == y) {
                list.Remove(i);
                delete entry;
            } else {
                ++i;
            }
        }
    };
    if (old == kTileCoinBlock) dropEntries(coinBlocks);
    if (old == kTileBossBlock) dropEntries(bossBlocks);

    SetGrid(x, y, static_cast<char>(code & 0x7F));

    uint32_t& word = cells[index];
    // Marks of the old code must not survive under the new one, so they are cleared and set
    // afresh.
    word &= ~kMarkBits;
    if (SetsActiveBit(code)) word |= kCellActive;
    if (code == kCodeBouncePad && (y == 0 || CodeAt(x, y - 1) != kCodeBouncePad)) word |= kPadMarkTop;
    if (y + 1 < gridHeight && CodeAt(x, y + 1) == kCodeBouncePad) {
        uint32_t& below = cells[CellIndex(x, y + 1)];
        // The cell below depends on this one: under a bounce pad it is no longer the top, under
        // anything else it is. Clearing row 4 of a column in rows 4 and 5 makes row 5 the new top.
        below = (below & ~kWorldScriptPadMarkMask) | (code == kCodeBouncePad ? 0u : kPadMarkTop);
    }

    const float fx = static_cast<float>(x);
    const float fy = static_cast<float>(y);
    // Boss blocks and doors are listed only without a key, while coin blocks are listed with any
    // key.
    if (code == kTileBossBlock && key == 0) bossBlocks.Add(new IPoint(x, y));
    if (code == kTileCoinBlock) coinBlocks.Add(new IPoint(x, y));
    if (code == kTileComputerDoor && key == 0) computerDoors.Add(fx, fy, 1.0f, 1.0f);
    if (code == kTileVirusDoor && key == 0) virusDoors.Add(fx, fy, 1.0f, 1.0f);
    if ((code == kTileBeltRight || code == kTileBeltLeft) && key != 0) BeltsFor(key, true);
}

// Takes an object out of play for a script. One already killed is ignored, so a coin is not taken
// off the total a second time.
void World::ScriptRemove(Player* object) {
    if (!object || object->IsKilled()) return;
    if (object->kind == kKindCoin && coinsTotal > 0) coinsTotal -= 1;
    if (object->kind == kKindCrate) {
        for (auto it = crates.begin(); it != crates.end(); ++it) {
            // The crate leaves the crate list, and the robot lets go of it below, before it is
            // killed, so neither still points to it.
            if (static_cast<Player*>(*it) == object) {
                crates.erase(it);
                break;
            }
        }
    }
    if (robot && robot->pushedCrate && static_cast<Player*>(robot->pushedCrate) == object) robot->pushedCrate = nullptr;
    object->Kill();
}

// Collects the living objects whose cell lies in the region, edges included, from both the active
// and the parked list. The result is a separate list, so callers can remove objects while going
// through it.
std::vector<Player*> World::ScriptObjectsIn(int x1, int y1, int x2, int y2) {
    std::vector<Player*> found;
    auto consider = [&](Player* object) {
        if (!object || object->IsKilled()) return;
        if (object == static_cast<Player*>(robot) || object == static_cast<Player*>(nubbo)) return;
        IPoint at = WorldToGrid(object->position);
        if (at.x >= x1 && at.x <= x2 && at.y >= y1 && at.y <= y2) found.push_back(object);
    };
    for (int i = 0; i < objects.mCount; ++i) consider(dynamic_cast<Player*>(objects[i]));
    for (int i = 0; i < parked.mCount; ++i) consider(parked[i]);
    return found;
}

// Brings the joins of painted cells up to date around a change. A changed cell gets its shape from
// all eight neighbours; an unchanged one only has the joins towards changed neighbours corrected,
// so shapes chosen on purpose elsewhere survive.
void World::ScriptFixPaint(int x1, int y1, int x2, int y2, const std::set<int>& changed) {
    if (!cells) return;
    auto styleAt = [this](int x, int y) -> int {
        // -1 for a cell off the grid or unpainted.
        if (!InGrid(x, y)) return -1;
        uint32_t word = cells[CellIndex(x, y)];
        if (!IsPainted(word)) return -1;
        // Gives the style counted from 0, one less than the number used in scripts.
        return PaintIndexOf(word) / kPaintShapeCount;
    };
    // Grown and clipped in 64 bits: any int bounds are safe.
    const int fromX = static_cast<int>(std::max<int64_t>(int64_t{x1} - 1, 0));
    const int fromY = static_cast<int>(std::max<int64_t>(int64_t{y1} - 1, 0));
    const int toX = static_cast<int>(std::min<int64_t>(int64_t{x2} + 1, gridWidth - 1));
    const int toY = static_cast<int>(std::min<int64_t>(int64_t{y2} + 1, gridHeight - 1));
    if (fromX > toX || fromY > toY) return;
    // The changed cells as flags over the rectangle grown by one more cell
    // (the neighbours of its edge cells): one lookup per neighbour.
    const int flagX = fromX - 1;
    const int flagY = fromY - 1;
    // The flag area reaches one cell past both ends: for columns 0 to 4 it starts at -1 and is 7
    // wide, ending at 5. Neighbour lookups therefore stay inside it.
    const int flagWidth = toX - fromX + 3;
    const int flagHeight = toY - fromY + 3;
    std::vector<uint8_t> flags(static_cast<size_t>(flagWidth) * static_cast<size_t>(flagHeight), 0);
    for (int index : changed) {
        if (index < 0) continue;
        const int cx = index % gridWidth;
        const int cy = index / gridWidth;
        if (cy >= gridHeight || cx < flagX || cy < flagY || cx >= flagX + flagWidth || cy >= flagY + flagHeight)
            continue;
        flags[static_cast<size_t>(cx - flagX) + static_cast<size_t>(cy - flagY) * static_cast<size_t>(flagWidth)] = 1;
    }
    auto isChanged = [&](int x, int y) {
        return InGrid(x, y) && flags[static_cast<size_t>(x - flagX) +
                                     static_cast<size_t>(y - flagY) * static_cast<size_t>(flagWidth)] != 0;
    };
    for (int y = fromY; y <= toY; ++y) {
        for (int x = fromX; x <= toX; ++x) {
            const int style = styleAt(x, y);
            // Unpainted, or a paint index past the last style: left alone.
            if (style < 0 || style >= kStyleCount) continue;
            uint32_t& word = cells[CellIndex(x, y)];
            const bool self = isChanged(x, y);
            // A changed cell starts without joins; an unchanged one starts from the joins its
            // present shape stands for.
            int mask = self ? 0 : MaskOfShape(PaintIndexOf(word) % kPaintShapeCount);
            for (int j = 0; j < 8; ++j) {
                const int nx = x + AROUND[j][0];
                const int ny = y + AROUND[j][1];
                if (!self) {
                    if (!isChanged(nx, ny)) continue;
                }
                // A neighbour off the grid or unpainted gives -1, which equals no valid style, so
                // the join is cleared.
                if (styleAt(nx, ny) == style)
                    mask |= 1 << j;
                else
                    mask &= ~(1 << j);
            }
            const uint32_t paint = static_cast<uint32_t>(style * kPaintShapeCount + ShapeOfMask(mask)) << 7;
            // Changing shapes during the scan does not disturb later cells, since neighbours are
            // compared by style and the style stays the same.
            word = (word & ~kPaintMask) | paint;
        }
    }
}
