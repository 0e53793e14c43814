/*
 * Runs a pushable 40 x 40 box through one tick at a time. Update takes the first case that
 * applies: keep sinking, fall for lack of support, start sinking in goo, or move by belt and push.
 * Sideways motion goes through Slide, which asks Room about obstacles and FreeX about gaps, moves
 * the box, lets Crush deal with what it now overlaps and then carries the riders. The push is
 * shared state: pushSpeed here and pushedCrate on the robot must agree, and EndPush clears both.
 * Positions are box centres, and the 0.01 offsets keep a box that only touches a cell border out
 * of the next cell.
 */
#include "game/entities/crate.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// Rows and columns outside the int range hold no cells.
bool InRange(int64_t v) { return v > INT32_MIN && v < INT32_MAX; }

// Rounds down before converting, so coordinates left of or above the origin get negative cells: -1
// / 40 gives cell -1, not 0. Callers keep the 64-bit value until InRange has passed it, and only
// then narrow it to int.
int64_t FloorCell(float v) { return FloatToInt(std::floor(v / 40.0f)); }

KespRect BoxOf(const Crate* crate) {
    return KespRect(crate->position.x - 20.0f, crate->position.y - 20.0f, 40.0f, 40.0f);
}

// Length shared by two intervals, 0 when they are apart or merely touch: 0..40 and 30..70 share
// 10.
float Overlap(float a0, float a1, float b0, float b1) { return std::max(0.0f, std::min(a1, b1) - std::max(a0, b0)); }

// Whether a cell holds a crate up: crate-solid or goo.
bool Holds(World* w, int col, int row) { return w->CrateSolid(col, row, 0.0f) || w->GetGrid(col, row) == kTileGoo; }

// The null test comes first, so a world without a robot matches no player.
bool IsRobot(World* w, Player* p) { return w->robot && p == w->robot; }

// The columns under a span run from floor((l + 0.01) / 40) to
// floor((r - 0.01) / 40); a span wider than this many columns is cut (a
// crate spans two at most).
constexpr int64_t kMaxColumns = 64;

void PlayAt(World* w, const char* sound, KespPoint at) { PlaySound(sound, 1.0f, w->GetVolume(at)); }

}  // namespace

// Registers the crate with the world that is current at construction; without one it is in no
// crate list, and other crates do not see it. The box is centred on position, which is why the
// edges below are position plus or minus 20.
Crate::Crate() {
    kind = kKindCrate;
    box = KespRect(-20.0f, -20.0f, 40.0f, 40.0f);
    health = 1;
    live = false;
    if (gWorld) gWorld->crates.push_back(this);
}

// The world's list and the robot's pushedCrate are plain pointers to this object, so both have to
// be cleared before its memory goes away.
Crate::~Crate() {
    if (!gWorld) return;
    std::vector<Crate*>& list = gWorld->crates;
    auto it = std::find(list.begin(), list.end(), this);
    if (it != list.end()) list.erase(it);
    if (gWorld->robot && gWorld->robot->pushedCrate == this) gWorld->robot->pushedCrate = nullptr;
}

void Crate::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindCrate;
}

// Clears the robot's side only when it points at this crate, so ending a stale push here leaves a
// push of another crate alone.
void Crate::EndPush() {
    pushSpeed = 0.0f;
    if (gWorld && gWorld->robot && gWorld->robot->pushedCrate == this) gWorld->robot->pushedCrate = nullptr;
}

// True when the bottom lies within 0.01 of a row border. A bottom of 120.005 rounds to 120 and
// passes; 119.9 is 0.1 away and fails. A NaN position fails too, because the comparison is false.
// Cell support and belts count only for an aligned crate.
bool Crate::Aligned() const {
    float bottom = position.y + 20.0f;
    float nearest = std::floor(bottom / 40.0f + 0.5f) * 40.0f;
    return std::fabs(bottom - nearest) <= 0.01f;
}

void Crate::Update() {
    World* w = gWorld;
    if (IsKilled() || !w) return;
    cell = World::WorldToGrid(position);
    // Once sinking has begun nothing else applies: support, belts and pushes are skipped until
    // Sink kills the crate.
    if (sinkDepth > 0.0f) {
        Sink();
        return;
    }
    Robot* robot = w->robot;
    // A push counts only while both sides agree on it. If the robot has let go or turned to
    // another crate, the leftover speed is dropped here, before Room reads pushSpeed.
    bool pushed = pushSpeed != 0.0f && robot && robot->pushedCrate == this;
    if (!pushed) pushSpeed = 0.0f;
    // Comes before the support test, so a crate that slips clear of its corner can begin to fall
    // in this same tick.
    SlideOff();
    bool onGoo = false;
    if (!Supported(&onGoo)) {
        EndPush();
        Fall();
        return;
    }
    if (falling) {
        falling = false;
        fallSpeed = 0.0f;
    }
    // fallDistance is above 0 only on the first supported tick after a drop and is reset below, so
    // the thud sounds once. A drop of one cell, 40 units, is soft and a longer one hard; the extra
    // 0.01 absorbs rounding.
    if (fallDistance > 0.0f)
        PlayAt(w, fallDistance > 40.01f ? "sounds://crate_thud_hard" : "sounds://crate_thud_soft", position);
    fallDistance = 0.0f;
    // The first Sink call raises sinkDepth above 0, so from the next tick on the early branch at
    // the top takes over.
    if (onGoo) {
        EndPush();
        Sink();
        return;
    }
    int code = 0;
    float belt = BeltUnder(&code);
    // The first belt ridden is kept until no belt lies under the crate. Room compares the belts
    // ahead with it, so it must not switch while the crate spans two cells.
    if (code == 0)
        beltCode = 0;
    else if (beltCode == 0)
        beltCode = code;
    if (pushed) {
        // A push is worth 2 units a tick and adds to the belt: pushing right on a belt of -0.5
        // gives 1.5, and on one of -2 it gives 0, so the crate stands still.
        float v = belt + 2.0f * pushSpeed;
        if (v != 0.0f) {
            float moved = Slide(v);
            // The robot follows by the distance really covered, and only if the crate went the way
            // it is pushed. A belt that carries the crate back does not move the robot here.
            if (moved * pushSpeed > 0.0f && w->robot) w->robot->Move(KespPoint(pushSpeed, 0.0f), std::fabs(moved));
        }
        // Looks one unit ahead after the move and ends the push as soon as the way is shut.
        if (Room(pushSpeed) <= 0.0f) EndPush();
    } else if (belt != 0.0f) {
        Slide(belt);
    }
}

bool Crate::Supported(bool* onGoo) {
    World* w = gWorld;
    bool solid = false;
    bool goo = false;
    float left = position.x - 20.0f;
    float bottom = position.y + 20.0f;
    if (w && Aligned()) {
        // Looking 0.01 below the bottom picks the row underneath: a bottom of 120 gives row 3. The
        // columns are pulled in by the same amount, so a left edge at 40 covers column 1 alone,
        // and one at 50 covers columns 1 and 2.
        int64_t row = FloorCell(bottom + 0.01f);
        int64_t c0 = FloorCell(left + 0.01f);
        int64_t c1 = std::min(FloorCell(left + 40.0f - 0.01f), c0 + kMaxColumns);
        for (int64_t c = c0; InRange(row) && InRange(c) && c <= c1; ++c) {
            int col = static_cast<int>(c);
            if (w->CrateSolid(col, static_cast<int>(row), 0.0f))
                solid = true;
            else if (w->GetGrid(col, static_cast<int>(row)) == kTileGoo)
                goo = true;
        }
    }
    Crate* other = w ? w->CrateIn(KespRect(left + 0.01f, bottom, 39.98f, 0.02f), this) : nullptr;
    if (onGoo) *onGoo = goo && !solid && !other;
    return solid || goo || other;
}

// Averages over the belt cells only; plain floor beside a belt does not slow the crate. With a
// right belt of speed 2 and a left belt of speed 1 below, the result is (2 - 1) / 2 = 0.5.
float Crate::BeltUnder(int* code) {
    World* w = gWorld;
    *code = 0;
    if (!w || !Aligned()) return 0.0f;
    float left = position.x - 20.0f;
    int64_t row = FloorCell(position.y + 20.0f + 0.01f);
    int64_t c0 = FloorCell(left + 0.01f);
    int64_t c1 = std::min(FloorCell(left + 40.0f - 0.01f), c0 + kMaxColumns);
    float sum = 0.0f;
    int count = 0;
    for (int64_t c = c0; InRange(row) && InRange(c) && c <= c1; ++c) {
        int col = static_cast<int>(c);
        int tile = w->GetGrid(col, static_cast<int>(row));
        if (tile != kTileBeltRight && tile != kTileBeltLeft) continue;
        // Columns run from left to right, so on two different belts the left one gives the code.
        if (*code == 0) *code = tile;
        sum += w->BeltSpeedAt(col, static_cast<int>(row), nullptr) * (tile == kTileBeltRight ? 1.0f : -1.0f);
        count += 1;
    }
    return count ? sum / static_cast<float>(count) : 0.0f;
}

// Starts with the full reach and shortens it, first to the nearest blocking column and then to
// each crate in the way. Moving right by 5 from a right edge at 78, only column 2 is tested; if it
// blocks, its edge at 80 leaves room for 2. Gaps in the floor are not considered here; that is
// FreeX's part.
float Crate::Room(float dx) {
    World* world = gWorld;
    if (!world || dx == 0.0f) return 0.0f;
    float dir = dx > 0.0f ? 1.0f : -1.0f;
    float reach = std::fabs(dx);
    float left = position.x - 20.0f;
    float right = position.x + 20.0f;
    float top = position.y - 20.0f;
    float bottom = position.y + 20.0f;
    float lead = dir > 0.0f ? right : left;
    int64_t topRow = FloorCell(top + 0.01f);
    int64_t bottomRow = FloorCell(bottom - 0.01f);
    // Starts one column past the one holding the leading edge, so a cell the crate already
    // overlaps does not stop it.
    int64_t first = dir > 0.0f ? FloorCell(right - 0.01f) + 1 : FloorCell(left + 0.01f) - 1;
    int64_t last = dir > 0.0f ? FloorCell(right + reach - 0.01f) : FloorCell(left - reach + 0.01f);
    int64_t step = dir > 0.0f ? 1 : -1;
    float room = reach;
    int64_t walked = 0;
    for (int64_t c = first; InRange(c) && (step > 0 ? c <= last : c >= last) && walked < kMaxColumns;
         c += step, ++walked) {
        int col = static_cast<int>(c);
        bool stop = false;
        // Every row the crate spans is tested, so a crate between two rows needs both free. Goo
        // beside the crate acts as a wall.
        for (int64_t r = topRow; InRange(r) && r <= bottomRow && !stop; ++r) {
            int row = static_cast<int>(r);
            stop = world->CrateSolid(col, row, dx) || world->GetGrid(col, row) == kTileGoo;
        }
        if (!stop && InRange(bottomRow + 1)) {
            int row = static_cast<int>(bottomRow + 1);
            int code = world->GetGrid(col, row);
            // Checks the belt under the next column. A crate that rides a belt does not cross onto
            // one with the other code. A crate off the belts is stopped only when pushed towards a
            // belt that runs against it at 2 or more, enough to cancel the push speed of 2.
            if ((code == kTileBeltRight || code == kTileBeltLeft) && code != beltCode) {
                float signedSpeed = world->BeltSpeedAt(col, row, nullptr) * (code == kTileBeltRight ? 1.0f : -1.0f);
                stop =
                    beltCode != 0 || (pushSpeed != 0.0f && signedSpeed * dir < 0.0f && std::fabs(signedSpeed) >= 2.0f);
            }
        }
        if (stop) {
            // The near border of the blocking column: its left edge when moving right, its right
            // edge when moving left, hence the + 1.
            float edge = static_cast<float>(c + (dir < 0.0f ? 1 : 0)) * 40.0f;
            room = std::max(0.0f, (edge - lead) * dir);
            break;
        }
    }
    // Each test uses the room left by the crates before it, so the nearest crate decides whatever
    // the list order.
    for (Crate* other : world->crates) {
        if (!other || other == this || other->IsKilled()) continue;
        KespRect moved = BoxOf(this);
        moved.x += dir * room;
        KespRect ob = BoxOf(other);
        if (!ob.Intersects(moved)) continue;
        float nearEdge = dir > 0.0f ? ob.x : ob.x + 40.0f;
        float d = (nearEdge - lead) * dir;
        // A crate already overlapped by more than 0.01 is passed over, so two crates that ended up
        // inside each other do not lock in place.
        if (d >= -0.01f) room = std::max(0.0f, std::min(room, d));
    }
    return room;
}

// Collects the cells and crate tops level with the bottom and merges them into sorted, separate
// intervals. The search reaches one cell beyond the swept span on both sides, so FreeX sees where
// a gap near the end of the move stops.
void Crate::Footing(float a, float b, std::vector<std::pair<float, float>>& out) {
    World* w = gWorld;
    out.clear();
    if (!w) return;
    float lo = std::min(a, b);
    float hi = std::max(a, b) + 40.0f;
    float bottom = position.y + 20.0f;
    if (Aligned()) {
        int64_t row = FloorCell(bottom + 0.01f);
        int64_t c0 = FloorCell(lo - 40.0f);
        int64_t c1 = std::min(FloorCell(hi + 40.0f), c0 + kMaxColumns);
        for (int64_t c = c0; InRange(row) && InRange(c) && c <= c1; ++c) {
            if (Holds(w, static_cast<int>(c), static_cast<int>(row))) {
                float x0 = static_cast<float>(c) * 40.0f;
                out.emplace_back(x0, x0 + 40.0f);
            }
        }
    }
    for (Crate* other : w->crates) {
        if (!other || other == this || other->IsKilled()) continue;
        float otherTop = other->position.y - 20.0f;
        float otherLeft = other->position.x - 20.0f;
        // A crate at a NaN place (from a file) holds nothing up; its interval
        // would also break the ordering the merge sorts by.
        if (std::isnan(otherLeft)) continue;
        // Only crates whose top is level with this bottom count as floor.
        if (std::fabs(otherTop - bottom) > 0.01f) continue;
        if (otherLeft + 40.0f < lo - 40.0f || otherLeft > hi + 40.0f) continue;
        out.emplace_back(otherLeft, otherLeft + 40.0f);
    }
    std::sort(out.begin(), out.end());
    size_t n = 0;
    for (size_t i = 0; i < out.size(); ++i) {
        // Touching intervals join as well: 40..80 and 80..120 become 40..120. The merge works in
        // place; n never passes i, so only entries already read are overwritten.
        if (n > 0 && out[i].first <= out[n - 1].second) {
            out[n - 1].second = std::max(out[n - 1].second, out[i].second);
        } else {
            out[n++] = out[i];
        }
    }
    out.resize(n);
}

// Shortens a move so that the crate stops exactly over the first gap of at least 40 units. With
// its left edge at 79, moving right by 5 towards a gap of 80..120, it gets 1. Without this a crate
// moving 2 units a tick would step from 79 to 81 and pass over the hole. leftOut is written only
// when a gap shortens the move, so callers set it beforehand.
float Crate::FreeX(float dx, float* leftOut) {
    if (dx == 0.0f) return 0.0f;
    float left = position.x - 20.0f;
    Footing(left, left + dx, mFooting);
    // No footing gives 0, which makes Slide refuse to move a crate that hangs in the air but is
    // not yet marked as falling.
    if (mFooting.empty()) return 0.0f;
    float best = dx;
    auto consider = [&](float g0, float g1) {
        if (g1 - g0 < 40.0f) return;
        float candidate = dx <= 0.0f ? std::min(g1 - 40.0f, left) : std::max(g0, left);
        if (candidate < g0 || candidate > g1 - 40.0f) return;
        float d = candidate - left;
        // Skips gaps that lie behind the direction of travel.
        if (d * dx < 0.0f) return;
        if (std::fabs(d) < std::fabs(best)) {
            best = d;
            if (leftOut) *leftOut = candidate;
        }
    };
    // The space beyond the outermost supports counts as a gap too, with far limits standing in for
    // its open end.
    consider(-1e9f, mFooting.front().first);
    for (size_t i = 0; i + 1 < mFooting.size(); ++i) consider(mFooting[i].second, mFooting[i + 1].first);
    consider(mFooting.back().second, 1e9f);
    return best;
}

// Riders are gathered before the move, since Rides compares them with the crate's present place.
// Crush runs before they are carried and may kill one, hence the IsKilled test in the loop.
// Returns the signed distance, 0 when blocked.
float Crate::Slide(float dx) {
    World* w = gWorld;
    if (!w || dx == 0.0f) return 0.0f;
    float dir = dx > 0.0f ? 1.0f : -1.0f;
    float room = Room(dx);
    bool snap = false;
    float snapLeft = position.x - 20.0f;
    if (!falling && !(sinkDepth > 0.0f)) {
        float found = snapLeft;
        float free = std::fabs(FreeX(dir * room, &found));
        // The small slack ignores rounding noise. When a gap is what limits the move, the exact
        // left edge is kept, because adding up steps could leave the crate a fraction off a hole
        // just 40 wide.
        if (room - 0.0001f > free) {
            room = free;
            snap = true;
            snapLeft = found;
        }
    }
    if (room <= 0.0f) return 0.0f;
    std::vector<Player*> riders;
    // Swapping reuses the member's storage while the loop works on a local list, so a nested call
    // that reaches this crate again cannot change the list being walked. Fall and Sink do the
    // same.
    riders.swap(mRiders);
    RidersOf(riders);
    float oldX = position.x;
    position.x += dir * room;
    if (snap) position.x = snapLeft + 20.0f;
    cell = World::WorldToGrid(position);
    Crush(BoxOf(this), true, dir);
    float moved = position.x - oldX;
    for (Player* rider : riders) {
        if (rider->IsKilled()) continue;
        // A crate on top slides by its own rules and takes its own riders along; it may cover less
        // than this crate if something blocks it.
        if (rider->kind == kKindCrate)
            static_cast<Crate*>(rider)->Slide(moved);
        else if (IsRobot(w, rider))
            w->robot->Move(KespPoint(dir, 0.0f), std::fabs(moved));
        else
            rider->Move(KespPoint(dir, 0.0f), std::fabs(moved), true);
    }
    riders.swap(mRiders);
    return moved;
}

// Acts when more than 0 but less than 1 unit is held. On a cell 40..80 with the left edge at 79.5,
// the support is 0.5 and the gap starts at 80, so the crate moves right by 0.5. With no support at
// all it simply falls.
void Crate::SlideOff() {
    if (falling || sinkDepth > 0.0f) return;
    float left = position.x - 20.0f;
    Footing(left - 1.0f, left + 1.0f, mFooting);
    float support = 0.0f;
    for (const auto& span : mFooting) support += Overlap(span.first, span.second, left, left + 40.0f);
    if (!(support > 0.0f && support < 1.0f)) return;
    float unused = 0.0f;
    float a = FreeX(-1.0f, &unused);
    float b = FreeX(1.0f, &unused);
    // FreeX returns the full unit when it finds no gap that near, so a result below 1 means there
    // is one. Room must also allow the whole distance.
    bool canA = std::fabs(a) < 1.0f && Room(a) >= std::fabs(a) - 0.001f;
    bool canB = std::fabs(b) < 1.0f && Room(b) >= std::fabs(b) - 0.001f;
    if (canA && canB) {
        // The nearer gap wins, and a tie goes to the right.
        if (std::fabs(a) >= b)
            Slide(b);
        else
            Slide(a);
    } else if (canA) {
        Slide(a);
    } else if (canB) {
        Slide(b);
    }
}

// Moves down by the current speed, cut short at the first row that holds the crate or at a crate
// below. With the bottom at 110 and a speed of 20, a holding row 3 starts at 120, so the crate
// moves 10. It thereby ends aligned with the surface, and the next Update finds support and
// handles the landing.
void Crate::Fall() {
    World* w = gWorld;
    if (!w) return;
    falling = true;
    IPoint c = World::WorldToGrid(position);
    // The cap also brakes: a crate entering the liquid at speed 8 drops to 1.5 at once.
    if (w->GetGrid(c.x, c.y) == kTileSlowLiquid)
        fallSpeed = std::min(fallSpeed + 0.1f, 1.5f);
    else
        fallSpeed = std::min(fallSpeed + 0.5f, 20.0f);
    float dist = fallSpeed;
    float left = position.x - 20.0f;
    float top = position.y - 20.0f;
    float bottom = position.y + 20.0f;
    int64_t r0 = FloorCell(bottom - 0.01f) + 1;
    int64_t r1 = FloorCell(bottom + dist - 0.01f);
    int64_t c0 = FloorCell(left + 0.01f);
    int64_t c1 = std::min(FloorCell(left + 40.0f - 0.01f), c0 + kMaxColumns);
    bool stopped = false;
    for (int64_t r = r0; !stopped && InRange(r) && r <= r1; ++r) {
        for (int64_t col = c0; InRange(col) && col <= c1; ++col) {
            if (Holds(w, static_cast<int>(col), static_cast<int>(r))) {
                dist = std::max(0.0f, static_cast<float>(r) * 40.0f - bottom);
                stopped = true;
                break;
            }
        }
    }
    for (Crate* other : w->crates) {
        if (!other || other == this || other->IsKilled()) continue;
        KespRect ob = BoxOf(other);
        if (!ob.Intersects(KespRect(left, top + dist, 40.0f, 40.0f))) continue;
        // Skips crates beside or above; only one whose top is at or below this bottom can catch
        // the fall.
        if (ob.y < bottom - 0.01f) continue;
        dist = std::max(0.0f, std::min(dist, ob.y - bottom));
    }
    if (dist <= 0.0f) return;
    std::vector<Player*> riders;
    riders.swap(mRiders);
    RidersOf(riders);
    position.y += dist;
    fallDistance += dist;
    cell = World::WorldToGrid(position);
    // Covers the whole path from the old top to the new bottom, so nothing between the two places
    // is missed at high speed. A fall crushes without first trying to push things aside.
    Crush(KespRect(left, top, 40.0f, 40.0f + dist), false, 0.0f);
    for (Player* rider : riders) {
        if (IsRobot(w, rider) && !rider->IsKilled()) w->robot->Move(KespPoint(0.0f, 1.0f), dist);
    }
    riders.swap(mRiders);
    // A crate that leaves the level is removed once it is ten rows below the grid.
    if (position.y > static_cast<float>(w->gridHeight + 10) * 40.0f) Kill();
}

// Sinks one unit a tick and kills the crate at 40, its full height. sinkDepth is still 0 on the
// first call only, so the sound plays once.
void Crate::Sink() {
    World* w = gWorld;
    if (!w) return;
    if (sinkDepth == 0.0f) PlayAt(w, "sounds://gooped", position);
    std::vector<Player*> riders;
    riders.swap(mRiders);
    RidersOf(riders);
    sinkDepth += 1.0f;
    position.y += 1.0f;
    cell = World::WorldToGrid(position);
    for (Player* rider : riders) {
        if (IsRobot(w, rider) && !rider->IsKilled()) w->robot->Move(KespPoint(0.0f, 1.0f), 1.0f);
    }
    riders.swap(mRiders);
    if (sinkDepth >= 40.0f) Kill();
}

// Each body gets a single carrier: the support with the largest share of its width. A box with 10
// units on a solid cell and 20 on this crate rides the crate. Without this, two crates side by
// side would both move the same rider. Killed and sinking crates do not compete.
bool Crate::Rides(Player* p, float t) {
    World* w = gWorld;
    KespRect pb = p->WorldBox();
    float pbot = pb.y + pb.h;
    float top = position.y - 20.0f;
    float left = position.x - 20.0f;
    if (!(pbot >= top - t && pbot <= top + 0.01f)) return false;
    if (!(pb.x < left + 40.0f && pb.x + pb.w > left)) return false;
    float share = 0.0f;
    int64_t row = FloorCell(pbot + t + 0.01f);
    float rowTop = static_cast<float>(row) * 40.0f;
    // Floor cells count only if their top is level with the feet, within the same tolerance.
    if (InRange(row) && pbot >= rowTop - t - 0.01f && pbot <= rowTop + 0.01f) {
        int64_t c0 = FloorCell(pb.x + 0.01f);
        int64_t c1 = std::min(FloorCell(pb.x + pb.w - 0.01f), c0 + kMaxColumns);
        for (int64_t c = c0; InRange(c) && c <= c1; ++c) {
            int col = static_cast<int>(c);
            bool solid = p->kind == kKindCrate ? w->CrateSolid(col, static_cast<int>(row), 0.0f)
                                               : w->IsBlocked(col, static_cast<int>(row), false);
            if (solid)
                share +=
                    Overlap(pb.x, pb.x + pb.w, static_cast<float>(c) * 40.0f, static_cast<float>(c) * 40.0f + 40.0f);
        }
    }
    // Solid floor sets the mark to beat, and the 0.001 margin leaves a tie with the floor, or else
    // with the crate found first.
    float best = share;
    Crate* winner = nullptr;
    for (Crate* c : w->crates) {
        if (!c || c == p || c->IsKilled() || c->sinkDepth > 0.0f) continue;
        float ctop = c->position.y - 20.0f;
        if (!(ctop >= pbot - 0.01f && ctop <= pbot + t)) continue;
        float ov = Overlap(pb.x, pb.x + pb.w, c->position.x - 20.0f, c->position.x + 20.0f);
        if (ov > best + 0.001f) {
            winner = c;
            best = ov;
        }
    }
    return winner == this;
}

void Crate::RidersOf(std::vector<Player*>& out) {
    World* w = gWorld;
    out.clear();
    if (!w) return;
    Robot* robot = w->robot;
    // A robot waiting to respawn is not carried.
    if (robot && robot->respawnTicks == 0 && Rides(robot, 1.5f)) out.push_back(robot);
    for (int i = 0; i < w->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w->objects[i]);
        // The robot was handled above; skipping it here keeps it from being listed, and moved,
        // twice.
        if (!p || p == this || p == robot || p->IsKilled()) continue;
        if ((p->kind == kKindNubbo || p->kind == kKindRedGuy) && !p->doomed) {
            if (Rides(p, 1.5f)) out.push_back(p);
        } else if (p->kind == kKindCrate && !(static_cast<Crate*>(p)->sinkDepth > 0.0f)) {
            if (Rides(p, 0.01f)) out.push_back(p);
        }
    }
}

// When sideways, each body is first pushed out of r in the direction of travel and is hurt only if
// it could not go far enough. For r ending at 140 and a body starting at 135, need is 5; a move of
// only 3 means it was squeezed against something.
void Crate::Crush(KespRect r, bool sideways, float dir) {
    World* w = gWorld;
    if (!w) return;
    Robot* robot = w->robot;
    auto need = [&](const KespRect& b) { return dir > 0.0f ? (r.x + r.w) - b.x : (b.x + b.w) - r.x; };
    if (robot && robot->respawnTicks == 0 && robot->WorldBox().Intersects(r)) {
        bool crushed = true;
        if (sideways) {
            float n = need(robot->WorldBox());
            KespPoint moved = robot->Move(KespPoint(dir, 0.0f), n);
            crushed = std::fabs(moved.x) < n - 0.01f;
        }
        if (crushed) {
            // Being crushed ends any remaining invulnerable time before Die is called.
            robot->invulnerableTicks = 0;
            robot->Die(false, true);
        }
    }
    for (int i = 0; i < w->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w->objects[i]);
        if (!p || p->IsKilled() || p == robot || p->doomed) continue;
        if (p->kind == kKindRedGuy || p->kind == kKindBlueGuy || p->kind == kKindBuzzoid) {
            if (!p->WorldBox().Intersects(r)) continue;
            bool hit = true;
            if (sideways) {
                float n = need(p->WorldBox());
                KespPoint moved = p->Move(KespPoint(dir, 0.0f), n, true);
                hit = std::fabs(moved.x) < n - 0.01f;
            }
            // Damage equal to the whole remaining health.
            if (hit) p->Ouch(p->health);
        } else if (p->kind == kKindGreenguy) {
            // This kind is tested by its whole grid cell instead of its box, and it is doomed
            // without being pushed first.
            IPoint c = World::WorldToGrid(p->position);
            if (!World::GridToWorldRect(c.x, c.y).Intersects(r)) continue;
            p->health = -1;
            p->doomed = true;
        }
    }
}

void Crate::Draw() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    if (sinkDepth > 0.0f) {
        g->PushClip();
        float top = position.y - 100.0f;
        // The clip ends at the height where the bottom was when sinking began. position.y and
        // sinkDepth grow together, so it stays put: started at 100 and 10 deep, the centre is at
        // 110 and the clip still ends at 120.
        g->ClipInto(position.x - 100.0f, top, 200.0f, (position.y - sinkDepth + 20.0f) - top);
        gBundle_Play->mCrate.Center(position);
        g->PopClip();
        return;
    }
    gBundle_Play->mCrate.Center(position);
}
