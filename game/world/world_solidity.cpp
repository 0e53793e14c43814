// The solidity of single cells, the collision of rectangles with the cells
// around them and with crates, and the crates' own cell rules.

#include <array>

#include "game/entities/crate.h"
#include "game/world/world.h"

namespace {

// How a tile code answers one test.
enum Rule : uint8_t {
    // The kind of rule decides which argument of Solid() matters: kGoo reads gooSolid, the four
    // one-way rules read dx, and the first two ignore both.
    kSolid,
    kFree,
    kGoo,         // the asker's goo flag
    kFreeLeft,    // free when dx < 0
    kFreeRight,   // free when dx > 0
    kCrateLeft,   // crates: free when dx <= 0
    kCrateRight,  // crates: free when dx >= 0
};

using RuleTable = std::array<uint8_t, 128>;

// Each code starts out solid, so a tile code missing from the list blocks. Goo is written last and
// gets kGoo even if it was listed. The tables are built at compile time, so a listed code outside
// 0 to 127 fails the build.
constexpr RuleTable MakeTable(std::initializer_list<int> freeCodes) {
    RuleTable t{};
    for (uint8_t& r : t) r = kSolid;
    for (int c : freeCodes) t[static_cast<size_t>(c)] = kFree;
    t[kTileGoo] = kGoo;
    return t;
}

// The next three tables differ in a few codes. 54, 55 and 64 are free here but missing from the
// ground list, and the Y list adds 68 and 69 to the codes free here.
constexpr RuleTable kBlocked = MakeTable({0, 33, 34, 35, 54, 55, 63, 64, 67, 73});
constexpr RuleTable kBlockedGround = MakeTable({0, 33, 34, 35, 63, 67, 73});
constexpr RuleTable kBlockedY = MakeTable({0, 33, 34, 35, 54, 55, 63, 64, 67, 68, 69, 73});
constexpr RuleTable MakeDirTable() {
    RuleTable t = MakeTable({0, 33, 34, 35, 63, 64, 67, 73});
    // The one-way entries must be set after MakeTable(), which would otherwise leave them plainly
    // solid or free.
    t[kTileOneWayLeft] = kFreeLeft;
    t[kTileOneWayRight] = kFreeRight;
    return t;
}
constexpr RuleTable kBlockedDir = MakeDirTable();
constexpr RuleTable MakeCrateTable() {
    // Crates follow their own list: 2 is free for them, while 33 to 35, 67 and 73, free in the
    // lists above, are left out.
    RuleTable t = MakeTable({0, 2, 63, 64});
    t[kTileOneWayLeft] = kCrateLeft;
    t[kTileOneWayRight] = kCrateRight;
    return t;
}
constexpr RuleTable kCrate = MakeCrateTable();

// Whether a rule stops a mover; NaN speeds are stopped by one-way walls.
inline bool Solid(uint8_t rule, float dx, bool gooSolid) {
    switch (rule) {
        case kFree:
            return false;
        case kGoo:
            return gooSolid;
        case kFreeLeft:
            // The test is written as a negated comparison because a comparison with NaN is false,
            // so the negation blocks. A dx of exactly 0 is blocked here but passes the crate rules
            // below.
            return !(dx < 0.0f);
        case kFreeRight:
            return !(dx > 0.0f);
        case kCrateLeft:
            return !(dx <= 0.0f);
        case kCrateRight:
            return !(dx >= 0.0f);
        default:
            // kSolid ends here, and so would a rule added to the enum without a case of its own.
            return true;
    }
}

// The centre cell first, then its eight neighbours.
constexpr int kOffsets[9][2] = {{0, 0}, {-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

KespRect WorldSolidityCrateBox(const Crate* crate) {
    // The position is the middle of the crate: one at (100, 60) covers x from 80 to 120 and y from
    // 40 to 80.
    return KespRect(crate->position.x - 20.0f, crate->position.y - 20.0f, 40.0f, 40.0f);
}

}  // namespace

bool World::IsBlocked(int x, int y, bool gooSolid) const {
    // Cells outside the grid, and a world without cells, count as free in this whole family of
    // tests. The code from CodeAt() indexes the table directly, so it must lie in 0 to 127.
    if (!InGrid(x, y) || !cells) return false;
    return Solid(kBlocked[static_cast<size_t>(CodeAt(x, y))], 0.0f, gooSolid);
}

bool World::IsBlockedGround(int x, int y, bool gooSolid) const {
    if (!InGrid(x, y) || !cells) return false;
    return Solid(kBlockedGround[static_cast<size_t>(CodeAt(x, y))], 0.0f, gooSolid);
}

bool World::IsBlockedDir(int x, int y, float dx, bool gooSolid) const {
    if (!InGrid(x, y) || !cells) return false;
    return Solid(kBlockedDir[static_cast<size_t>(CodeAt(x, y))], dx, gooSolid);
}

// The speed is ignored, since this table holds no one-way rules.
bool World::IsBlockedY(int x, int y, float, bool gooSolid) const {
    if (!InGrid(x, y) || !cells) return false;
    return Solid(kBlockedY[static_cast<size_t>(CodeAt(x, y))], 0.0f, gooSolid);
}

// Answers for the two one-way codes only; any other tile, even a solid one, gives false. A dx of 0
// is stopped by both kinds of wall.
bool World::IsBlockedOneWayWall(int x, int y, float dx) const {
    if (!InGrid(x, y) || !cells) return false;
    int code = CodeAt(x, y);
    if (code == kTileOneWayLeft) return !(dx < 0.0f);
    if (code == kTileOneWayRight) return !(dx > 0.0f);
    return false;
}

bool World::CrateSolid(int x, int y, float dx) const {
    if (!InGrid(x, y) || !cells) return false;
    // Goo is passed as not solid, so this test alone lets a crate through it; CrateCanEnter()
    // refuses goo before asking here.
    return Solid(kCrate[static_cast<size_t>(CodeAt(x, y))], dx, false);
}

bool World::CrateCanEnter(int x, int y, float dx) const {
    if (!InGrid(x, y) || !cells) return true;
    int code = CodeAt(x, y);
    if (code == kTileGoo) return false;
    return !CrateSolid(x, y, dx);
}

// Looks up the cell under the middle of the rectangle, tests that cell and its eight neighbours,
// then the crates. Cells farther out are not tested, so the rectangle must not reach beyond this
// block of three by three. The first hit ends the search.
template <class Rule>
bool World::CollideWith(const KespRect& r, Rule rule) {
    IPoint centre = WorldToGrid(r.x + r.w / 2.0f, r.y + r.h / 2.0f);
    if (cells) {
        for (const auto& off : kOffsets) {
            // 64-bit, so a centre at the int limits cannot wrap into the grid.
            int64_t cx = static_cast<int64_t>(centre.x) + off[0];
            int64_t cy = static_cast<int64_t>(centre.y) + off[1];
            if (cx < 0 || cy < 0 || cx >= gridWidth || cy >= gridHeight) continue;
            int x = static_cast<int>(cx);
            int y = static_cast<int>(cy);
            int code = CodeAt(x, y);
            if (!rule(code) || !GridToWorldRect(x, y).Intersects(r)) continue;
            // Goo is noted only when it is the cell that stops the search and the rule calls it
            // solid. With a helmet, goo in the row at y - 1 still collides but leaves touchedGoo
            // alone. The flag is not cleared here.
            if (code == kTileGoo && !(off[1] == -1 && RobotHasHelmet())) touchedGoo = true;
            return true;
        }
    }
    // Crates block whatever the tile rule says, so a directional test gives them no one-way
    // treatment.
    for (Crate* crate : crates) {
        if (crate && !crate->IsKilled() && WorldSolidityCrateBox(crate).Intersects(r)) return true;
    }
    return false;
}

bool World::Collide(const KespRect& r) {
    return CollideWith(r, [](int code) { return Solid(kBlocked[static_cast<size_t>(code)], 0.0f, true); });
}

bool World::CollideY(const KespRect& r, float, bool gooSolid) {
    return CollideWith(r, [gooSolid](int code) { return Solid(kBlockedY[static_cast<size_t>(code)], 0.0f, gooSolid); });
}

bool World::CollideDir(const KespRect& r, float dx) {
    return CollideWith(r, [dx](int code) { return Solid(kBlockedDir[static_cast<size_t>(code)], dx, true); });
}

// The except crate lets a crate test its own surroundings without finding itself. With several
// overlaps the first in list order is returned.
Crate* World::CrateIn(const KespRect& r, Crate* except) {
    for (Crate* crate : crates) {
        if (crate && crate != except && !crate->IsKilled() && WorldSolidityCrateBox(crate).Intersects(r)) return crate;
    }
    return nullptr;
}

bool World::CrateAt(KespPoint p) {
    for (Crate* crate : crates) {
        if (crate && !crate->IsKilled() && WorldSolidityCrateBox(crate).ContainsPoint(p)) return true;
    }
    return false;
}

bool World::BeltFeel::Add(IPoint cell, int dir) {
    if (!gWorld) return false;
    bool cellKeyed = false;
    float s = gWorld->BeltSpeedAt(cell.x, cell.y, &cellKeyed);
    total += static_cast<float>(dir) * s;
    count += 1;
    // Once one keyed cell has been added, keyed stays set, and it switches how Speed() works.
    if (cellKeyed) keyed = true;
    return cellKeyed;
}

float World::BeltFeel::Speed(float dir) const {
    // Without a keyed cell the collected total is not used and the world's common belt speed is
    // returned, whatever dir is.
    if (!keyed) return gWorld ? gWorld->beltSpeed * 5.0f : 0.0f;
    if (count == 0) return 0.0f;
    float sign = dir > 0.0f ? 1.0f : (dir < 0.0f ? -1.0f : 0.0f);
    // The mean over all added cells, turned by the sign of dir: two cells adding 2.5 and 5 give
    // 3.75, a negative dir makes it -3.75, and a dir of 0 gives 0.
    return (total / static_cast<float>(count)) * sign;
}

float World::BeltSpeedAt(int x, int y, bool* keyed) const {
    int key = 0;
    if (InGrid(x, y) && !keyLayer.empty()) {
        size_t index = CellIndex(x, y);
        // A key layer shorter than the grid is allowed; cells past its end count as having no key.
        if (index < keyLayer.size()) key = keyLayer[index];
    }
    if (keyed) *keyed = key != 0;
    if (key == 0) return beltSpeed * 5.0f;
    for (const KeyedBelts& belt : keyedBelts) {
        if (belt.key == key) return belt.speed * 5.0f;
    }
    // A key without an entry in keyedBelts gets the result of a belt speed of 0.5, as 0.5 * 5 is
    // 2.5.
    return 2.5f;
}
