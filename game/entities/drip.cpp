/*
 * Runs a hanging enemy that lets an acid drop fall every 100 ticks. From physics 2 on, a drop may
 * be kept as just its release tick and energy level; its place is found by replaying FallStep down
 * the column. Such drops become real Acid objects when the drip is doomed, when the column crosses
 * the energy tile, touches the active window or holds a crate, or when one of its cells changes.
 * gDripColumns lets a cell change find the drips above it. Whatever alters the column must clear
 * columnValid, so that UpdateDropColumn measures it again.
 */
#include "game/entities/drip.h"

#include <algorithm>
#include <cmath>

#include "engine/foundation/kesp_random.h"
#include "engine/math/kesp_math.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/acid.h"
#include "game/entities/counter_math.h"
#include "game/entities/enemy_common.h"
#include "game/entities/robot.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// Bytes of the current chunk not yet read.
int64_t ChunkBytesLeft(SaveGame& save) {
    SaveGame::Chunk* chunk = save.mCurrent;
    if (!chunk) return 0;
    int64_t left = static_cast<int64_t>(chunk->mData.mSize) - chunk->mData.mCursor;
    // A cursor past the end counts as nothing left, not as a negative size.
    return left < 0 ? 0 : left;
}

// The drop keeps a plain pointer to its drip, which the destructor clears. The caller has to add
// the drop to the world's objects.
Acid* NewDrop(Drip& owner, KespPoint at, int level) {
    Acid* acid = new Acid();
    acid->energyLevel = static_cast<int8_t>(level);
    acid->drip = &owner;
    acid->position = at;
    return acid;
}

}  // namespace

// Remembers the world it was made in, because gDripColumns is shared and DripColumnChanged picks
// drips by it.
Drip::Drip() {
    kind = kKindDrip;
    health = 4;
    live = true;
    box = KespRect(-15.0f, -25.0f, 30.0f, 45.0f);
    phase = 4.0f * gRand.GetFraction();
    home = gWorld;
}

// Drops outlive their drip, so their pointers to it are cleared both among the active objects and
// the parked ones. The entry in gDripColumns has to go too, or a later cell change would call a
// deleted drip.
Drip::~Drip() {
    if (World* w = gWorld) {
        for (int i = 0; i < w->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(w->objects[i]);
            if (p && p->kind == kKindAcid && static_cast<Acid*>(p)->drip == this) static_cast<Acid*>(p)->drip = nullptr;
        }
        for (int i = 0; i < w->parked.mCount; ++i) {
            Player* p = w->parked[i];
            if (p && p->kind == kKindAcid && static_cast<Acid*>(p)->drip == this) static_cast<Acid*>(p)->drip = nullptr;
        }
    }
    if (columnIndex >= 0 && static_cast<size_t>(columnIndex) < gDripColumns.size()) {
        std::vector<Drip*>& list = gDripColumns[static_cast<size_t>(columnIndex)];
        auto it = std::find(list.begin(), list.end(), this);
        if (it != list.end()) list.erase(it);
    }
}

// Hashes the position into a first wait of 0 to 69 ticks, so the same place gives the same wait.
// The arithmetic is unsigned so that it may wrap; the cast to signed makes the shift by 11 copy
// the sign bit.
int32_t Drip::SeedCountdown(float x, float y) {
    float v = x * y;
    uint32_t i = static_cast<uint32_t>(FloatToInt(v)) + 1u;
    uint32_t h = i ^ (i << 21);
    h ^= static_cast<uint32_t>(static_cast<int32_t>(h) >> 11);
    h ^= h << 4;
    uint32_t a = static_cast<int32_t>(h) < 0 ? 0u - h : h;
    uint32_t m = a * 174575567u;
    return static_cast<int32_t>((m & 0x3FFFFFFFu) % 70u);
}

// Takes one step and returns true when the drop has ended. The cell tested is the one held before
// the move. The column measurement and the replay both use this step, so their counts agree.
bool Drip::FallStep(DropState& state) {
    World* w = gWorld;
    if (!w) return true;
    IPoint c = World::WorldToGrid(state.position);
    state.cell = c;
    state.position.y += state.speed * (w->GetGrid(c.x, c.y) == kTileSlowLiquid ? 0.2f : 1.0f);
    if (w->IsBlocked(c.x, c.y, true)) return true;
    return state.position.y > static_cast<float>(w->gridHeight) * 40.0f + 80.0f;
}

// Lets a trial drop fall to learn how many ticks a fall takes, where it ends and whether it
// crosses the energy tile, which matters only up to level 2. The step limit ends the loop in a
// column without a bottom.
void Drip::ComputeDropColumn() {
    World* w = gWorld;
    columnPassesEnergy = false;
    DropState state;
    state.position = KespPoint(position.x, position.y + 20.0f);
    int steps = 0;
    while (w) {
        IPoint c = World::WorldToGrid(state.position);
        if (energyLevel <= 2 && w->GetGrid(c.x, c.y) == kTileMonsterEnergy) columnPassesEnergy = true;
        ++steps;
        if (FallStep(state) || steps >= kMaxColumnSteps) break;
    }
    columnFallTicks = steps;
    columnBottom = state.position.y;
    columnValid = true;
}

bool Drip::ColumnTouchesWindow() {
    World* w = gWorld;
    if (!w) return false;
    KespRect r(position.x - 20.0f, position.y, 40.0f, columnBottom - position.y + 40.0f);
    if (!w->crates.empty() && w->CrateIn(r, nullptr)) return true;
    return w->ActiveWindowTouches(r);
}

// Rebuilds a drop from its release tick; false means it has already ended. A drop from tick 100
// has made 3 steps at tick 103, or 4 once that tick's object pass has run. In open air 3 steps put
// it 15 units below its start.
bool Drip::VirtualDropState(const VirtualDrop& drop, DropState& state, int* steps) {
    World* w = gWorld;
    int n = WrapSub(w ? w->tick : 0, drop.tickFallen);
    // After the object pass of this tick the drop has made one more step.
    if (w && w->objectsTick == w->tick) n = WrapAdd(n, 1);
    if (steps) *steps = n;
    state.position = KespPoint(position.x, position.y + 20.0f);
    state.cell = IPoint(0, 0);
    state.speed = 5.0f;
    // Before its first step the drop is still at its starting point and has no real cell yet.
    if (n < 1) return true;
    // A drop still falling after as many steps as a column may take falls on
    // where it is (only a column that never ends gets there).
    int limit = std::min(n, kMaxColumnSteps);
    for (int i = 0; i < limit; ++i)
        if (FallStep(state)) return false;
    return true;
}

void Drip::MaterializeDrops() {
    World* w = gWorld;
    std::vector<VirtualDrop> drops;
    // Empties the member list first, so each drop is turned into an object at most once. Drops
    // whose fall is over are left out.
    drops.swap(virtualDrops);
    if (!w) return;
    for (const VirtualDrop& drop : drops) {
        DropState state;
        int steps = 0;
        if (!VirtualDropState(drop, state, &steps)) continue;
        Acid* acid = NewDrop(*this, state.position, drop.energyLevel);
        if (steps > 0) acid->cell = state.cell;
        w->objects.Add(acid);
    }
}

// Enters the drip in its column list once, then measures the column before retiring drops, since
// that test needs columnFallTicks.
void Drip::UpdateDropColumn() {
    World* w = gWorld;
    if (!w) return;
    if (columnIndex < 0) {
        int column = std::max(World::WorldToGrid(position).x, 0);
        // Only columns of the grid: no cell write can reach one beyond it.
        if (column < w->gridWidth) {
            size_t need = static_cast<size_t>(std::max(column + 1, w->gridWidth));
            if (gDripColumns.size() < need) gDripColumns.resize(need);
            gDripColumns[static_cast<size_t>(column)].push_back(this);
            columnIndex = column;
        }
    }
    if (!columnValid) ComputeDropColumn();
    // Drops are appended in tick order, so checking the front is enough. With a fall of 12 ticks,
    // one released at tick 100 is removed at tick 112.
    while (!virtualDrops.empty() && WrapSub(w->tick, virtualDrops.front().tickFallen) >= columnFallTicks)
        virtualDrops.erase(virtualDrops.begin());
    if (!virtualDrops.empty() && (doomed || columnPassesEnergy || ColumnTouchesWindow())) MaterializeDrops();
}

// Ignores changes more than one row outside the column: for rows 2 to 6, rows 1 to 7 matter. While
// the column is not valid its extent is unknown, so any row counts.
void Drip::ColumnChanged(int row) {
    World* w = gWorld;
    if (!w) return;
    if (columnValid) {
        int top = World::WorldToGrid(position).y;
        int bottom = World::WorldToGrid(position.x, columnBottom).y;
        if (row < WrapAdd(top, -1) || row > WrapAdd(bottom, 1)) return;
    }
    MaterializeDrops();
    columnValid = false;
}

void DripColumnChanged(const World& world, int column, int row) {
    if (column < 0 || static_cast<size_t>(column) >= gDripColumns.size()) return;
    // Walks a copy, so a change to the shared list during the calls cannot upset the loop.
    std::vector<Drip*> drips = gDripColumns[static_cast<size_t>(column)];
    for (Drip* drip : drips)
        if (drip->home == &world) drip->ColumnChanged(row);
}

void Drip::Update() {
    World* w = gWorld;
    if (!w) return;
    // A countdown of -1 means it has not been seeded yet.
    if (dropCountdown == -1) dropCountdown = SeedCountdown(position.x, position.y);
    Player::Update();
    // Comes before the doomed branch returns, so a dying drip still turns its pending drops into
    // objects.
    if (w->physics >= 2) UpdateDropColumn();
    hurtFlash = std::max(0.0f, hurtFlash - 0.1f);
    tickCounter = tickCounter < 5 ? tickCounter + 1 : 0;
    if (doomed) {
        // Counts down to the burst; a timer set to -1 brings it on the next Update.
        deathTimer = WrapAdd(deathTimer, -1);
        if (deathTimer > 0) return;
        w->bonusTicks = WrapAdd(w->bonusTicks, 50);
        enemy::DieBurst(*this, Color{1.0f, 0.5f, 0.0f, 1.0f});
        return;
    }
    // Every sixth tick the drip checks the cell above; with nothing there to hang from, it dies.
    if (tickCounter == 0 && w->GetGrid(cell.x, WrapAdd(cell.y, -1)) == kTileEmpty) {
        health = -1;
        deathTimer = -1;
        doomed = true;
    }
    // The cycle has two parts: 70 ticks of waiting, then dropAnimation running from 30 down to 0.
    // The drop leaves at 15, halfway through, so releases are 100 ticks apart.
    if (dropAnimation == 0) {
        phase += 0.1f;
        if (phase >= 4.0f) phase -= 4.0f;
        dropCountdown = WrapAdd(dropCountdown, -1);
        if (dropCountdown <= 0) dropAnimation = 30;
    } else {
        int old = dropAnimation;
        dropAnimation = dropAnimation > 0 ? dropAnimation - 1 : 0;
        if (dropAnimation == 0) {
            dropCountdown = 70;
            phase = 0.0f;
        } else if (old >= 17) {
            phase = 4.0f;
        } else {
            phase = 0.0f;
            if (dropAnimation == 15) {
                hurtFlash = 0.5f;
                PlaySound("sounds://drip", 1.0f, w->GetVolume(position));
                // Only a drop that nothing can see or alter on its way down is kept as a record;
                // otherwise it becomes an object at once.
                if (w->physics >= 2 && gPhysicsLazyAcid && !columnPassesEnergy && !ColumnTouchesWindow()) {
                    virtualDrops.push_back(VirtualDrop{w->tick, energyLevel});
                } else {
                    Acid* acid = NewDrop(*this, KespPoint(position.x, position.y + 20.0f), energyLevel);
                    w->objects.Add(acid);
                }
            }
        }
    }
    enemy::TouchRobot(*this);
}

void Drip::Ouch(int damage) {
    hurtFlash = 1.0f;
    // A hit costs one more than its damage: from health 4, two hits of 1 leave 2 and then 0.
    health = WrapSub(health, WrapAdd(damage, 1));
    if (gHelmetOuch) {
        health = -1;
        deathTimer = -1;
    }
    if (health > 0) return;
    if (!doomed) PlaySound("sounds://critterscreech", 1.0f, 1.0f);
    doomed = true;
}

void Drip::Energize() {
    health = WrapAdd(health, health);
    // The level stops at 3. The column must be measured again because columnPassesEnergy depends
    // on the level.
    energyLevel = static_cast<int8_t>(std::min<int>(energyLevel, 2) + 1);
    columnValid = false;
}

void Drip::Draw() {
    DrawGuy();
    // While dying, the white overlay grows as the timer runs down: 0 at 20, 0.5 at 10 and 1 at 0.
    float alpha = doomed ? 1.0f - static_cast<float>(deathTimer) / 20.0f : hurtFlash;
    enemy::WhiteOverlay(
        alpha, [](Player& p) { static_cast<Drip&>(p).DrawGuy(); }, *this);
}

void Drip::DrawGuy() {
    if (!gBundle_Play) return;
    Bundle_Play& b = *gBundle_Play;
    float dx = 0.0f;
    if (doomed) {
        float f = gRand.GetFraction();
        dx = 6.0f * f * gMath.AngleToVector(gRand.GetFraction() * 360.0f).x;
    }
    Array<Sprite>* anims[4] = {&b.mDrip1, &b.mDrip2, &b.mDrip3, &b.mDrip4};
    // A phase that is out of range or NaN, as a save may hold, shows frame 0. Frame 4 is the one
    // held before the drop leaves.
    int frame = phase >= 0.0f && phase <= 4.0f ? static_cast<int>(phase) : 0;
    if (Sprite* s = enemy::Frame(*anims[enemy::Level(energyLevel)], frame))
        s->Center(position.x + dx, position.y + 3.0f);
}

void Drip::Sync(SaveGame& save) {
    Player::Sync(save);
    save.StartChunk();
    save.Sync(&phase);
    save.Sync(&hurtFlash);
    save.Sync(&doomed);
    save.Sync(&deathTimer);
    save.Sync(&dropCountdown);
    save.Sync(&dropAnimation);
    // These fields are in the chunk only from physics 2 on, so loading must run under the same
    // physics setting as saving did.
    if (gWorld && gWorld->physics >= 2) {
        int n = save.Sync(static_cast<int>(virtualDrops.size()));
        if (!save.mSaving) {
            // A damaged count reads no further than the chunk holds.
            int64_t fits = ChunkBytesLeft(save) / 8;
            if (n < 0) n = 0;
            if (n > fits) n = static_cast<int>(fits);
            virtualDrops.assign(static_cast<size_t>(n), VirtualDrop{});
        }
        // The release tick and level are enough; the drop's place is replayed after loading.
        for (VirtualDrop& drop : virtualDrops) {
            save.Sync(&drop.tickFallen);
            save.Sync(&drop.energyLevel);
        }
        save.Sync(&tickCounter);
        // The column is recomputed, not stored.
        if (!save.mSaving) columnValid = false;
    }
    save.EndChunk();
}
