// Breaking blocks and explosions: cracking and smashing bricks, melting,
// and the fuses of explosive blocks. Fuse lengths draw from gPhysicsRand;
// every effect draws from gRand only.
#include <algorithm>
#include <bit>
#include <vector>

#include "engine/math/crmath.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/acid_burner.h"
#include "game/entities/anim.h"
#include "game/entities/crate.h"
#include "game/world/world.h"

namespace {

// Changes blocks in the grid when they are hit, melted or blown up, and starts the matching sounds
// and pictures. Explode only queues a cell with a fuse; UpdateExploders counts the fuses down and,
// when one runs out, empties the cell and passes the blast on to the eight neighbours and the
// crates around it. Neighbouring explosives are queued in the same list, which makes a chain
// reaction, while bricks go through Smash at once. Crack keeps its hit counts in cracks, and Smash
// drops the count of the cell it empties. Both the exploders and the burners are looked up by cell
// before one is added, so a cell gets no second one.
constexpr int kCodeBrick = 3;
constexpr int kCodeExplosiveA = 0x1D;
constexpr int kCodeExplosiveB = 0x1E;
constexpr int kCodeMeltable = 0x2F;

// The eight neighbours, upper row first, each row from the left.
constexpr IPoint kWorldBlocksNeighbours[8] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}, {1, 1}};

// Given by its bits, about 3.1415925, one step below the float nearest to pi. A library constant
// would change the last bits of the computed directions.
constexpr float kPi = std::bit_cast<float>(0x40490FDAu);

// Unit vector of an angle in degrees; 0 points up, y grows downwards.
KespPoint Direction(float degrees) {
    // 0 gives (0, -1), which is up, and 90 gives about (1, 0), which is right. The cosine is
    // negated because y grows downwards.
    float r = (kPi * degrees) / 180.0f;
    return KespPoint(cr_sinf(r), -cr_cosf(r));
}

float RandomIn(float lo, float hi) { return lo + (hi - lo) * gRand.GetFraction(); }

// Centre of a cell in world units, the products wrapping as int32 would.
KespPoint CellCentre(int column, int row) {
    // The product is made unsigned because signed overflow is undefined in C++. Column 3 gives
    // 120, and adding half a cell puts the centre at 140.
    int32_t px = static_cast<int32_t>(static_cast<uint32_t>(column) * 40u);
    int32_t py = static_cast<int32_t>(static_cast<uint32_t>(row) * 40u);
    return KespPoint(static_cast<float>(px) + 20.0f, static_cast<float>(py) + 20.0f);
}

// Effect pictures of the Play sheet; null while it is not loaded.
Sprite* GlowSprite() { return gBundle_Play ? &gBundle_Play->mPopSmall : nullptr; }
Sprite* DebrisSprite() { return gBundle_Play ? &gBundle_Play->mCrateSplinter : nullptr; }
Sprite* PuffSprite() { return gBundle_Play ? &gBundle_Play->mPuff : nullptr; }
Sprite* SparkSprite() { return gBundle_Play ? &gBundle_Play->mParticle : nullptr; }

bool BurnerWorksOn(ObjectManager& objects, int column, int row) {
    for (int i = 0; i < objects.mCount; ++i) {
        Player* object = static_cast<Player*>(objects[i]);
        // The kind must be tested before the cast to AcidBurner, since the list holds other
        // objects too. The match is on startCell rather than cell, so a burner counts for the
        // block it was started on even if its cell differs later.
        if (object && object->kind == kKindAcidBurner &&
            static_cast<AcidBurner*>(object)->startCell == IPoint(column, row))
            return true;
    }
    return false;
}

void StartBurner(ObjectManager& objects, int column, int row) {
    AcidBurner* burner = new AcidBurner();
    burner->cell = IPoint(column, row);
    burner->startCell = IPoint(column, row);
    burner->position = CellCentre(column, row);
    objects.Add(burner);
}

bool HasExploder(PointerList<World::Exploder*>& exploders, int column, int row) {
    for (int i = 0; i < exploders.mCount; ++i) {
        World::Exploder* e = exploders[i];
        if (e && e->cell.x == column && e->cell.y == row) return true;
    }
    return false;
}

void AddExploder(PointerList<World::Exploder*>& exploders, int column, int row, int fuse) {
    auto* e = new World::Exploder();
    e->cell = IPoint(column, row);
    e->ticksLeft = fuse;
    exploders.Add(e);
}

// The flash and the 18 pieces of a smashed brick.
void SmashEffects(ObjectManager& front, KespPoint centre) {
    const float scales[2] = {2.0f, 1.1f};
    const float fades[2] = {0.1f, 0.15f};
    for (int i = 0; i < 2; ++i) {
        auto* flash = new Anim_Sprite(GlowSprite());
        flash->position = centre;
        flash->scale = scales[i];
        flash->color = Color(1.0f, 0.0f, 0.0f, 1.0f);
        flash->alphaStep = -fades[i];
        flash->additive = true;
        front.Add(flash);
    }
    for (int angle = 0; angle < 360; angle += 20) {
        KespPoint out = Direction(static_cast<float>(angle));
        float reach = 20.0f + RandomIn(-3.0f, 3.0f);
        KespPoint jitter = Direction(RandomIn(0.0f, 360.0f));
        float shove = RandomIn(0.0f, 5.0f);
        // Each piece starts on a ring about 17 to 23 units from the centre, then is shoved up to 5
        // units in a random direction. The velocity below is taken from this offset, so pieces fly
        // outwards: an offset of (20, 0) gives (10, 0), while (0, -20) gives only (0, -5).
        KespPoint offset(out.x * reach + jitter.x * shove, out.y * reach + jitter.y * shove);
        auto* piece = new Anim_Sprite(DebrisSprite());
        piece->position = KespPoint(centre.x + offset.x, centre.y + offset.y);
        piece->velocity = KespPoint(offset.x * 0.5f, offset.y * 0.25f);
        piece->scale = RandomIn(0.5f, 1.0f);
        piece->rotation = RandomIn(0.0f, 360.0f);
        piece->alphaStep = -0.1f;
        front.Add(piece);
    }
}

// The puff, four chunks and twelve sparks of an explosion.
void ExplosionEffects(ObjectManager& front, KespPoint centre) {
    auto* puff = new Anim_Sprite(PuffSprite());
    puff->position = centre;
    puff->rotation = RandomIn(0.0f, 360.0f);
    puff->scale = RandomIn(1.0f, 1.25f);
    puff->alphaStep = -RandomIn(0.075f, 0.175f);
    puff->color = Color(1.0f, RandomIn(0.0f, 0.25f), 0.1f, 1.0f);
    puff->colorStep = Color(-0.05f, 0.05f, 0.0f, 0.0f);
    puff->fadeColor = true;
    front.Add(puff);

    // Up-left, up-right, down-right, down-left.
    const float signX[4] = {-1.0f, 1.0f, 1.0f, -1.0f};
    const float signY[4] = {-1.0f, -1.0f, 1.0f, 1.0f};
    for (int i = 0; i < 4; ++i) {
        auto* chunk = new Anim_Sprite(DebrisSprite());
        chunk->position = centre;
        chunk->velocity = KespPoint(signX[i] * RandomIn(5.0f, 10.0f), signY[i] * RandomIn(5.0f, 10.0f));
        chunk->drag = KespPoint(0.95f, 0.95f);
        chunk->rotation = static_cast<float>(i * 90) + RandomIn(0.0f, 20.0f);
        chunk->spin = RandomIn(-10.0f, 10.0f);
        chunk->alphaStep = -0.05f;
        front.Add(chunk);
    }

    float start = RandomIn(0.0f, 360.0f);
    for (int i = 0; i < 12; ++i) {
        // Twelve sparks 30 degrees apart fill the circle. The shift of up to 10 degrees either way
        // is less than half the spacing, so neighbouring sparks cannot swap places.
        KespPoint dir = Direction(start + static_cast<float>(i * 30) + RandomIn(-10.0f, 10.0f));
        float speed = RandomIn(5.0f, 10.0f);
        KespPoint velocity(dir.x * speed, dir.y * speed);
        float out = RandomIn(2.0f, 2.5f);
        auto* spark = new Anim_Particle(SparkSprite());
        // The start lies 2 to 2.5 velocities out, so faster sparks also begin farther away: speed
        // 8 with a factor of 2 starts 16 units from the centre.
        spark->position = KespPoint(centre.x + velocity.x * out, centre.y + velocity.y * out);
        spark->velocity = velocity;
        spark->drag = KespPoint(0.9f, 0.9f);
        spark->color = Color(1.0f, 0.7f, 0.2f, 1.0f);
        spark->alphaStep = -0.05f;
        spark->additive = true;
        front.Add(spark);
    }
}

}  // namespace

void World::Explode(int column, int row, int fuse) {
    // A cell already counting down keeps its first fuse. Returning before the draw also leaves
    // gPhysicsRand untouched, so a repeated call does not shift later physics numbers.
    if (HasExploder(exploders, column, row)) return;
    if (fuse == -1) fuse = 10 + gPhysicsRand.Get(5);
    AddExploder(exploders, column, row, fuse);
}

void World::Melt(int column, int row) {
    if (BurnerWorksOn(objects, column, row)) return;
    StartBurner(objects, column, row);
}

// It takes three calls to smash a brick: the first stores a record with hits 0, the second raises
// it to 1, and the third reaches 2 and calls Smash. Cells that are off the grid or hold anything
// but a brick are ignored.
void World::Crack(KespPoint p) {
    IPoint c = WorldToGrid(p);
    if (!InGrid(c.x, c.y) || !cells || CodeAt(c.x, c.y) != kCodeBrick) return;
    for (int i = 0; i < cracks.mCount; ++i) {
        CrackRecord* crack = cracks[i];
        if (!crack || crack->cell.x != c.x || crack->cell.y != c.y) continue;
        crack->hits += 1;
        // Smash deletes this very record and shortens cracks, so neither crack nor the loop may be
        // used after it; the return below ensures that.
        if (crack->hits >= 2) Smash(p);
        return;
    }
    auto* crack = new CrackRecord();
    crack->cell = c;
    crack->hits = 0;
    cracks.Add(crack);
}

void World::Smash(KespPoint p) {
    IPoint c = WorldToGrid(p);
    if (!InGrid(c.x, c.y) || !cells || CodeAt(c.x, c.y) != kCodeBrick) return;
    // Drip columns hear of it (physics 2); physics 1 maps the cell as empty.
    SetGrid(c.x, c.y, 0);
    PlaySound("sounds://crumble", 1.0f, 1.0f);
    for (int i = 0; i < cracks.mCount;) {
        CrackRecord* crack = cracks[i];
        if (crack && crack->cell.x == c.x && crack->cell.y == c.y) {
            // The list gives up the pointer first and the record is then freed by hand. The index
            // stays put because the next entry moves into this place.
            cracks.Remove(i);
            delete crack;
        } else {
            ++i;
        }
    }
    SmashEffects(effectsFront, CellCentre(c.x, c.y));
}

void World::UpdateExploders() {
    // Exploders appended during the pass are counted down in it too.
    for (int i = 0; i < exploders.mCount;) {
        Exploder* e = exploders[i];
        // The count drops before the test, so a fuse of 1, 0 or less goes off on the next pass. An
        // exploder added during the pass with a fuse of 10 leaves it with 9.
        e->ticksLeft -= 1;
        if (e->ticksLeft > 0) {
            ++i;
            continue;
        }
        int column = e->cell.x;
        int row = e->cell.y;
        KespPoint centre = CellCentre(column, row);
        // The cell goes whatever it holds.
        if (InGrid(column, row) && cells) SetGrid(column, row, 0);

        float r = gRandom.GetFraction();
        PlaySound("sounds://explodecrate", 0.75f + 0.75f * r, GetVolume(centre));
        ExplosionEffects(effectsFront, centre);
        // Both values are set, not added to, so several explosions in one tick shake and flash no
        // more than one.
        flash = 0.75f;
        shake = 20.0f;

        for (const IPoint& d : kWorldBlocksNeighbours) {
            int nx = column + d.x;
            int ny = row + d.y;
            if (!InGrid(nx, ny) || !cells) continue;
            // The exploding cell was emptied above, and each neighbour is read afresh here, so a
            // brick already smashed by an earlier blast is not smashed again.
            switch (CodeAt(nx, ny)) {
                case kCodeExplosiveA:
                case kCodeExplosiveB:
                    // The lookup comes before the draw, so gPhysicsRand advances only when a new
                    // fuse is really set. Reordering the two would change every later fuse.
                    if (!HasExploder(exploders, nx, ny)) AddExploder(exploders, nx, ny, 10 + gPhysicsRand.Get(5));
                    break;
                case kCodeBrick:
                    Smash(CellCentre(nx, ny));
                    break;
                case kCodeMeltable:
                    if (!BurnerWorksOn(objects, nx, ny)) StartBurner(objects, nx, ny);
                    break;
                default:
                    break;
            }
        }

        if (!crates.empty()) {
            // The area is the three by three cells around the blast: for column 5 it runs from 160
            // to 280. The products are 64-bit so that large cell numbers do not overflow before
            // they become floats.
            KespRect area(static_cast<float>(static_cast<int64_t>(column) * 40 - 40),
                          static_cast<float>(static_cast<int64_t>(row) * 40 - 40), 120.0f, 120.0f);
            // BreakCrate may take crates out of the list: walk a copy and
            // skip the ones gone meanwhile.
            std::vector<Crate*> near = crates;
            for (Crate* crate : near) {
                // The pointer is only compared here, not followed, because a crate that has left
                // the list may no longer exist. IsKilled is asked once it is known to be listed
                // still.
                if (std::find(crates.begin(), crates.end(), crate) == crates.end()) continue;
                if (!crate || crate->IsKilled()) continue;
                KespRect box(crate->position.x - 20.0f, crate->position.y - 20.0f, 40.0f, 40.0f);
                if (box.Intersects(area)) BreakCrate(crate);
            }
        }

        // The list may have grown; the exploder is still at index i.
        exploders.Remove(i);
        // The exploder is freed only now, after the neighbour scan. There is no step of i, since
        // the following entry has taken its index.
        delete e;
    }
}
