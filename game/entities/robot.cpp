/*
 * Drives the player's robot: walking, jumping, rockets, shooting, crate pushing, damage and
 * revival. GoLeft and GoRight only note a wish that the next UpdateControls uses and clears, while
 * Jump, Shoot and the rockets act at once. Update runs in a fixed order: spikes, timers,
 * UpdateControls for sideways motion, UpdateGravity for the fall and landing, goo contact, then
 * CheckMyFeet for belts and bouncers. Die starts respawnTicks, which makes Update return early
 * until Respawn puts the robot back. Goo deaths also read deathCell, so it has to be set before
 * Die is called.
 */
#include "game/entities/robot.h"

#include <algorithm>
#include <cmath>

#include "engine/app/kesp_cpu.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_random.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/math/crmath.h"
#include "engine/sprites/kesp_sprite.h"
#include "game/bundles/bundle_sheets.h"
#include "game/entities/anim.h"
#include "game/entities/anim_goosink.h"
#include "game/entities/computron.h"
#include "game/entities/counter_math.h"
#include "game/entities/crate.h"
#include "game/entities/lazor.h"
#include "game/entities/pickup.h"
#include "game/entities/player_deps.h"
#include "game/levels/float_to_int.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

// True only while a helmet hit is calling Ouch, so the target can tell it from other damage.
bool gHelmetOuch = false;

namespace {

constexpr int kTileBouncer = 0x3d;
constexpr int kTileThrob = 64;
constexpr int kTileVelcro = 66;
// The longest single move, in units: a thousand 20-unit steps.
constexpr float kMaxMove = 20000.0f;

// A cosmetic fraction, 0 to 1.
float RobotR() { return gRand.GetFraction(); }

float RobotSign(float v) { return v > 0.0f ? 1.0f : (v < 0.0f ? -1.0f : 0.0f); }

IPoint CellAt(float x, float y) { return World::WorldToGrid(x, y); }

int TileAt(World* w, float x, float y) {
    IPoint c = CellAt(x, y);
    return w->GetGrid(c.x, c.y);
}

// Goo counts as solid here, so callers that care about goo look at the tile as well.
bool BlockedAt(World* w, float x, float y) {
    IPoint c = CellAt(x, y);
    return w->IsBlocked(c.x, c.y, true);
}

bool HelmetOf(const Robot* robot) { return robot->HasApp(kAppHelmet); }

// Play-sheet pictures; null without the sheet (headless runs).
#define PLAY_SPRITE(member) (gBundle_Play ? &gBundle_Play->member : nullptr)

// Without the play sheet there is no sprite and null comes back, which is why callers set the
// fields inside an if. The layer receives the new object.
Anim_Sprite* AddSprite(ObjectManager& layer, Sprite* sprite, KespPoint at) {
    if (!sprite) return nullptr;
    Anim_Sprite* a = new Anim_Sprite(sprite);
    a->position = at;
    layer.Add(a);
    return a;
}

Anim_Particle* AddParticle(ObjectManager& layer, Sprite* sprite, KespPoint at) {
    if (!sprite) return nullptr;
    Anim_Particle* a = new Anim_Particle(sprite);
    a->position = at;
    layer.Add(a);
    return a;
}

void Bump(World* w, KespPoint at, float rotation) {
    if (Anim_Sprite* a = AddSprite(w->effectsFront, PLAY_SPRITE(mPopSmall), at)) {
        a->rotation = rotation;
        a->alphaStep = -0.1f;
        a->life = 10;
    }
}

void BubbleSounds(int times, float basePitchA, float spreadA, float basePitchB, float spreadB) {
    for (int i = 0; i < times; ++i) {
        PlaySound("sounds://bubble/bubble1", basePitchA + spreadA * RobotR(), 1.0f);
        PlaySound("sounds://bubble/bubble2", basePitchB + spreadB * RobotR(), 1.0f);
    }
}

}  // namespace

Robot::Robot() {
    kind = kKindRobot;
    health = 1;
    // The feet are 21 units below position, so the probes at 22 to 27 used in later methods look
    // just under them.
    box = KespRect(-7.0f, -13.0f, 14.0f, 34.0f);
    // The World's collision asks through this hook whether the robot wears
    // its helmet.
    player_deps::gRobotHelmetHook = &HelmetOf;
    InstallMapMarkerFacts();
}

Robot::~Robot() { effects.Free(); }

// Standing means that the box would collide if it were one unit lower.
bool Robot::Standing() {
    World* w = gWorld;
    if (!w) return false;
    KespRect r = WorldBox();
    r.y += 1.0f;
    return w->Collide(r);
}

// ---------------------------------------------------------------------------
// Movement, feet and gravity

KespPoint Robot::Move(KespPoint dir, float dist) {
    World* w = gWorld;
    if (!w) return KespPoint();
    KespPoint start = position;
    // No move of the game goes this far; a damaged save's speed must not
    // step for ever.
    if (dist > kMaxMove) dist = kMaxMove;
    // Long moves go in steps of 20, half a cell, so that a thin obstacle is not jumped over: 50
    // becomes 20, 20 and 10. The inner call gets exactly 20 and does not split again.
    while (dist > 20.0f) {
        Move(dir, 20.0f);
        float rest = dist - 20.0f;
        if (rest == dist) break;  // too large to step down
        dist = rest;
    }
    position.x += dir.x * dist;
    position.y += dir.y * dist;

    float length = std::sqrt(dir.x * dir.x + dir.y * dir.y);
    // True for any positive distance; a zero or negative one gets no one-unit retry below.
    bool probe = std::min(1.0f, 2.0f * dist) > 0.0f;

    // Sideways is settled before vertical. A blocked step is taken back and retried as a single
    // unit, so with 3 units free and a step of 4 the robot moves 1 and closes the rest over later
    // updates.
    if (w->CollideDir(WorldBox(), dir.x)) {
        position.x = start.x;
        if (probe) {
            position.x += length > 0.0f ? dir.x / length : 0.0f;
            if (w->CollideDir(WorldBox(), dir.x)) position.x -= dir.x;
        }
    }

    // While the side rocket burns, spikes under the feet act as a level floor: the vertical part
    // of the move is dropped and the robot glides across.
    bool overSpikes = rocketTicks > 0 && TileAt(w, position.x, position.y + 21.0f) == kTileSpikes;
    if (overSpikes) {
        position.y = start.y;
    } else {
        float sign = RobotSign(dir.y);
        if (w->CollideY(WorldBox(), sign, true)) {
            position.y = start.y;
            // During an up rocket a blocked climb also cancels the sideways part of the same move.
            if (upRocketTicks != 0) position.x = start.x;
            if (probe) {
                position.y += length > 0.0f ? dir.y / length : 0.0f;
                if (w->CollideY(WorldBox(), sign, true)) position.y -= dir.y;
            }
        }
    }

    // Level and upward moves remember the contact, and Update turns it into a death later in the
    // tick. Downward moves do not set it.
    if (dir.y <= 0.0f) touchedGoo = touchedGoo || w->touchedGoo;
    return position - start;
}

void Robot::CheckMyFeet() {
    World* w = gWorld;
    if (!w || onGround == 0) return;
    float sum = 0.0f;
    World::BeltFeel feel;
    bool bouncerFound = false;
    IPoint bouncer;
    // The middle comes first, so when several probes find a bouncer the one under the centre is
    // used.
    const float xs[3] = {position.x, position.x - 10.0f, position.x + 10.0f};
    for (float px : xs) {
        IPoint c = CellAt(px, position.y + 22.0f);
        uint32_t* p = w->GetGridPtr(c.x, c.y);
        if (!p) continue;
        uint32_t v = *p;
        if (v & kCellActive) {
            int code = static_cast<int>(v & kCellCodeMask);
            if (code == kTileBeltLeft) {
                sum -= 1.0f;
                feel.Add(c, -1);
            } else if (code == kTileBeltRight) {
                sum += 1.0f;
                feel.Add(c, 1);
            }
        }
        // The mask keeps bits 0 to 6 and 17 to 22. The code must be 0x3d and the upper field must
        // hold exactly 1, so a bouncer cell with another value there does not launch.
        if (!bouncerFound && (v & 0x7e007fu) == 0x2003du) {
            bouncerFound = true;
            bouncer = c;
        }
    }
    // Opposite belts cancel out, and a robot pushing a crate is not carried along.
    if (sum != 0.0f && !pushedCrate) Move(KespPoint(RobotSign(sum), 0.0f), feel.Speed(sum));
    if (vy >= 0.0f && bouncerFound) {
        int height = 1;
        while (height < 11 && w->GetGrid(bouncer.x, bouncer.y + height) == kTileBouncer) ++height;
        if (sum != 0.0f) {
            // A belt beside the bouncer lends its speed to the flight. UpdateControls does not
            // apply its idle slowing while zoinged is set.
            speed = std::max(speed, feel.Speed(sum));
            facing = RobotSign(sum);
        }
        Zoing(height, bouncer);
    }
}

void Robot::Zoing(int height, IPoint bouncer) {
    World* w = gWorld;
    if (!w) return;
    if (rocketTicks != 0 || upRocketTicks != 0 || vy < 0.0f) return;
    // One bouncer gives (0.5 + 1.1) * -5 = -8, each further one stacked below adds -2.5, and the
    // limit of 11 gives -33.
    vy = (static_cast<float>(height) * 0.5f + 1.1f) * -5.0f;
    Move(KespPoint(0.0f, -1.0f), 2.0f * vy);
    zoinged = true;
    airJumps = 0;
    onGround = 0;
    // Just above the 1.1 that Jump compares with, so a jump taken out of the bounce shows a puff.
    // With onGround and graceTicks at zero it also counts as an air jump.
    jumpPitch = 1.11f;
    graceTicks = 0;
    PlaySound("sounds://zoing", 1.0f, 1.0f);
    World::ZoingTimer* timer = new World::ZoingTimer();
    timer->cell = bouncer;
    timer->start = Host().AppUpdateCount();
    w->zoings.Add(SmartPointer<World::ZoingTimer>(timer));
}

// reach is the distance about to be travelled. The side rocket passes its speed so that velcro is
// noticed before the move would end in a crash; gravity passes 0. If both sides match, the left
// one wins.
void Robot::CheckVelcro(float reach) {
    static int sLastVelcroSound = -1;
    World* w = gWorld;
    if (!w) return;
    int8_t old = velcroSide;
    velcroSide = 0;
    if (HasApp(kAppVelcro)) {
        if (TileAt(w, position.x + reach + 15.0f, position.y) == kTileVelcro) velcroSide = 1;
        if (TileAt(w, position.x - reach - 15.0f, position.y) == kTileVelcro) velcroSide = -1;
    }
    int now = Host().AppUpdateCount();
    // Sounds only on a change, and at least six updates after the last one, so flickering contact
    // does not rattle.
    if (velcroSide != old && now > sLastVelcroSound + 5) {
        if (velcroSide != 0)
            PlaySound("sounds://velcro", 0.9f, 0.5f);
        else
            PlaySound("sounds://velcro", 1.0f, 1.0f);
        sLastVelcroSound = now;
    }
}

// Applies gravity, moves the robot by vy and sorts out what stopped it. Velcro comes after the
// liquid so that it can override gravityScale, and the tile below is read before the move.
void Robot::UpdateGravity() {
    World* w = gWorld;
    if (!w) return;
    // 1. Slowing liquid.
    if (vy > 0.1f && TileAt(w, position.x, position.y) == kTileSlowLiquid) {
        AppLink::RaiseAmbientLoop(AppLink::kHissLoop, 0.5f);
        // Gravity fades by 0.05 an update down to a fifth and returns twice as fast once the robot
        // is out of the liquid or no longer sinking.
        gravityScale = std::max(0.2f, gravityScale - 0.05f);
        KespPoint at = jumped ? KespPoint(position.x + lookDir * 10.0f, position.y + 20.0f)
                              : KespPoint(position.x + lookDir * 2.0f, position.y + 18.0f);
        if (Anim_Sprite* a = AddSprite(w->effectsBehindTiles, PLAY_SPRITE(mAcidSplash), at)) {
            a->scale = 0.5f + 0.5f * RobotR();
            a->spin = 10.0f * RobotR() - 5.0f;
            a->rotation = 360.0f * RobotR();
            a->alphaStep = -0.05f - 0.05f * RobotR();
            a->life = 20;
        }
    } else {
        gravityScale = std::min(1.0f, gravityScale + 0.1f);
    }
    // 2. Velcro.
    CheckVelcro(0.0f);
    if (velcroSide != 0) {
        // Hanging takes gravity away and halves vy each update, 8 to 4 to 2. Raising onGround and
        // graceTicks lets Jump treat the wall as ground.
        gravityScale = 0.0f;
        vy /= 2.0f;
        jumped = false;
        onGround = WrapAdd(onGround, 1);
        graceTicks = 10;
        zoinged = false;
    }
    // 3. Gravity.
    if (rocketTicks != 0)
        vy += 0.01f * gravityScale;
    else if (upRocketTicks == 0)
        vy += 0.35f * gravityScale;
    // Reduced gravity alone would not slow a robot that falls in fast, so the speed is capped as
    // well.
    if (gravityScale < 0.9f) vy = std::min(vy, 1.5f);
    vy = std::min(vy, 100.0f);
    // 4. Bob.
    bobSpeed += 0.35f;
    bob += bobSpeed;
    // bob is a drawing offset at or above the resting line: a landing throws it up with a negative
    // bobSpeed, the pull brings it back, and both stop at 0.
    if (bob > 0.0f) {
        bob = 0.0f;
        bobSpeed = 0.0f;
    }
    // 5.
    if (vy > 8.25f) fellFast = true;
    // 6. Burning.
    if (vy > 80.0f) {
        fastFallTicks = WrapAdd(fastFallTicks, 1);
        // After 100 updates faster than 80, burn gains 0.01 an update and passes 1 about a hundred
        // updates later, which kills. Slowing down clears both counters.
        if (fastFallTicks > 100) {
            float size = 0.5f + 0.5f * RobotR();
            float spin = 20.0f * RobotR() - 10.0f;
            float tint = 0.5f + 0.5f * RobotR();
            KespPoint at(position.x + 20.0f * RobotR() - 10.0f, position.y + 20.0f * RobotR() - 10.0f);
            bool front = gRand.Get(10) > 4;
            if (Anim_Sprite* a =
                    AddSprite(front ? w->effectsFront : w->effectsBehindTiles, PLAY_SPRITE(mRocketFlame), at)) {
                a->scale = front ? size * 0.5f : size;
                a->spin = spin;
                a->color = Color{1.0f, tint, 0.2f, 1.0f};
                a->alphaStep = -0.05f;
                a->life = 20;
            }
            if (Host().AppUpdateCount() % 10 == 0) PlaySound("sounds://crumble", 1.0f + 0.2f * RobotR() - 0.1f, 0.2f);
            burn += 0.01f;
            if (burn > 1.0f) Die(false, true);
        }
    } else {
        fastFallTicks = 0;
        burn = 0.0f;
    }
    // 7. Ground probe.
    IPoint probe = CellAt(position.x, position.y + 23.0f);
    // Read before the fall, because step 9 needs to know what the robot was falling onto.
    int probeTile = w->GetGrid(probe.x, probe.y);
    if (!w->IsBlockedY(probe.x, probe.y, 1.0f, true)) onGround = 0;
    // 8. The fall.
    float before = vy;
    // Direction and length are split so that Move gets a positive distance; the result is signed
    // like vy.
    float fall = Move(KespPoint(0.0f, RobotSign(vy)), std::fabs(vy)).y;
    if (w->physics >= 2) SpikePull(fall);
    // 9. A stopped fall.
    bool hard = false;
    // Falling short by 2 percent or more means something was hit: at vy 10 that is 0.2 units. The
    // floor of 0.002 absorbs rounding when vy is tiny.
    if (std::fabs(fall - vy) >= std::max(0.002f, 0.02f * std::fabs(vy))) {
        hard = vy > 0.35f;
        // Spikes do not stop the fall; vy is kept so that the robot goes on sinking into them.
        if (probeTile != kTileSpikes && probeTile != kTileHelmetSpikes) {
            vy = 0.0f;
            zoinged = false;
        }
        if (before < -4.0f && HasApp(kAppHelmet)) {
            // A helmeted head that hits a ceiling faster than 4 bounces down at the same speed: -8
            // becomes 8.
            vy = std::fabs(before);
            if (TileAt(w, position.x, position.y - 30.0f) == kTileGoo) {
                BubbleSounds(3, 0.8f, 0.4f, 0.8f, 0.4f);
            } else {
                PlaySound("sounds://hit_helmet", 1.2f, 1.0f);
                Bump(w, KespPoint(position.x, position.y - 20.0f), 0.0f);
                w->shake = 5.0f;
            }
            IPoint cracked[3];
            int count = 0;
            const float xs[3] = {position.x, position.x + 10.0f, position.x - 10.0f};
            for (float px : xs) {
                KespPoint p(px, position.y - 32.0f);
                IPoint c = CellAt(p.x, p.y);
                bool seen = false;
                // The three probes span 20 units and cells are 40 wide, so they usually share a
                // cell; each cell may be cracked only once per hit.
                for (int i = 0; i < count; ++i) seen = seen || cracked[i] == c;
                if (seen) continue;
                cracked[count++] = c;
                w->Crack(p);
            }
        }
        if (fellFast) {
            // After a fast fall the robot may stop short of a bouncer. CheckMyFeet needs onGround
            // set and looks relative to position, so both are changed for the call and put back;
            // zoinged then tells whether it launched.
            KespPoint saved = position;
            int32_t savedGround = onGround;
            onGround = 1;
            position.y += 15.0f;
            CheckMyFeet();
            position = saved;
            onGround = savedGround;
            if (!zoinged) {
                bobSpeed = -2.5f;
                fellFast = false;
                // The skid is drawn on the first solid height between 20 and 27 units down, or at
                // 28 if none is found.
                float h = position.y + 28.0f;
                for (int i = 20; i <= 27; ++i) {
                    float py = position.y + static_cast<float>(i);
                    if (BlockedAt(w, position.x, py)) {
                        h = py;
                        break;
                    }
                }
                for (int side = 0; side < 2; ++side) {
                    float dx = side == 0 ? 3.0f : -3.0f;
                    if (Anim_Sprite* a =
                            AddSprite(w->effectsFront, PLAY_SPRITE(mRobotSkid), KespPoint(position.x, h))) {
                        a->velocity = KespPoint(dx, 0.0f);
                        a->drag = KespPoint(0.9f, 1.0f);
                        a->alphaStep = -0.06f;
                        a->life = 16;
                    }
                }
                LavaDoubleCheck(10);
            }
        }
    }
    // 10. Ground contact.
    KespRect lower = WorldBox();
    lower.y += 1.0f;
    if (w->Collide(lower)) {
        // onGround counts updates in contact rather than being a flag; Jump tells 1 from larger
        // values.
        onGround = WrapAdd(onGround, 1);
        graceTicks = 10;
        zoinged = false;
        airJumps = 0;
        jumpPitch = 1.0f;
        jumped = false;
        if (hard) LavaDoubleCheck(5);
    }
    // 11. Goo under the feet.
    IPoint feet = CellAt(position.x, position.y + 25.0f);
    if (w->GetGrid(feet.x, feet.y) == kTileGoo) {
        // Die uses deathCell for the wake or the sinking picture, so it is set first.
        deathCell = feet;
        Die(true, true);
    }
}

// Draws a robot that rests among spikes slowly down, so that the depth test in Update can reach
// it. It applies only when nothing but spikes could hold any of the three probes.
void Robot::SpikePull(float fall) {
    World* w = gWorld;
    if (!w) return;
    if (fall >= 0.04f || vy < 0.0f || jumped || rocketTicks != 0 || upRocketTicks != 0 || zoinged || bob < 0.0f) return;
    if (TileAt(w, position.x, position.y) != kTileSpikes) return;
    const float xs[3] = {position.x - 6.0f, position.x, position.x + 6.0f};
    for (float px : xs) {
        IPoint c = CellAt(px, position.y + 23.0f);
        if (w->GetGrid(c.x, c.y) != kTileSpikes && w->IsBlocked(c.x, c.y, true)) return;
    }
    // Tops the fall up to 0.04 units: if gravity managed 0.01, this adds 0.03.
    Move(KespPoint(0.0f, 1.0f), 0.04f - std::max(0.0f, fall));
}

// Catches a robot that lands on the rim of a goo pool. The cell under the middle must be empty or
// goo; then goo under either edge of the box kills.
void Robot::LavaDoubleCheck(int depth) {
    World* w = gWorld;
    if (!w) return;
    float py = position.y + static_cast<float>(depth) + 22.0f;
    IPoint middle = CellAt(position.x, py);
    IPoint right = CellAt(position.x + 7.0f, py);
    IPoint left = CellAt(position.x - 7.0f, py);
    int m = w->GetGrid(middle.x, middle.y);
    if (m != kTileEmpty && m != kTileGoo) return;
    if (w->GetGrid(right.x, right.y) == kTileGoo) {
        deathCell = right;
        // Die ignores goo while the robot is rising, so vy is cleared first.
        vy = 0.0f;
        Die(true, false);
    }
    if (w->GetGrid(left.x, left.y) == kTileGoo) {
        deathCell = left;
        vy = 0.0f;
        Die(true, false);
    }
}

// ---------------------------------------------------------------------------
// Controls

void Robot::GoLeft() {
    if (stunTicks <= 0) wantLeft = true;
}

void Robot::GoRight() {
    if (stunTicks <= 0) wantRight = true;
}

// rocketSpent stays set when a burn runs out by itself, and Rocket refuses to fire until it is
// cleared, as here.
void Robot::StopRocket() {
    rocketTicks = 0;
    rocketSpent = false;
}

void Robot::StopRocketUp() {
    upRocketTicks = 0;
    upRocketSpent = false;
}

void Robot::EndPush() {
    if (!pushedCrate) return;
    // The crate's own ending: its push speed goes and the robot lets go.
    pushedCrate->pushSpeed = 0.0f;
    pushedCrate = nullptr;
}

namespace {

// x snapped to whole units: truncated in physics 1, floored in physics 2.
float Snapped(float x, int physics) {
    // The two differ left of zero: for -2.7 the sum is -2.2, which truncates to -2 but floors to
    // -3.
    if (physics <= 1) return static_cast<float>(FloatToInt(x + 0.5f));
    return std::floor(x + 0.5f);
}

}  // namespace

void Robot::Jump() {
    World* w = gWorld;
    if (!w || stunTicks > 0) return;
    EndPush();
    if (!HasApp(kAppJump) || rocketTicks != 0 || upRocketTicks != 0) return;
    // From velcro the robot can jump only while walking away from the wall it hangs on.
    if (velcroSide != 0 && (!walking || RobotSign(facing) == static_cast<float>(velcroSide))) return;
    position.x = Snapped(position.x, w->physics);
    float fy = position.y + 27.0f;
    float x = position.x;
    // Ground under the centre is enough. At an edge, the points 3 and 7 units out on the same side
    // must both be solid, so a mere corner does not count.
    bool standing = BlockedAt(w, x, fy) || (BlockedAt(w, x + 7.0f, fy) && BlockedAt(w, x + 3.0f, fy)) ||
                    (!BlockedAt(w, x + 7.0f, fy) && BlockedAt(w, x - 7.0f, fy) && BlockedAt(w, x - 3.0f, fy));
    if (standing) {
        onGround = WrapAdd(onGround, 1);
        graceTicks = 10;
        zoinged = false;
    }
    bool ground;
    // Recent ground contact or a running graceTicks allows a jump even just after leaving a ledge.
    // Beyond that it takes the add-on and an unused air jump.
    if (onGround > 1 || graceTicks > 0)
        ground = true;
    else if (!HasApp(kAppJumpAddon) || airJumps > 0)
        return;
    else
        ground = onGround == 1;
    if (ground) {
        airJumps = 0;
        jumpPitch = 1.0f;
        jumped = false;
        IPoint above = CellAt(position.x, position.y - 20.0f);
        // With free space overhead a held direction shifts the robot 15 units at once, and Move
        // still stops it at walls.
        if (!w->IsBlockedGround(above.x, above.y, false)) {
            if (wantLeft) Move(KespPoint(-1.0f, 0.0f), 15.0f);
            if (wantRight) Move(KespPoint(1.0f, 0.0f), 15.0f);
        }
    }
    // The min keeps a faster climb: a bounce at -13 is not slowed to -8.75.
    vy = std::min(vy, -8.75f);
    bob = 0.0f;
    bobSpeed = 0.0f;
    jumped = true;
    PlaySound("sounds://jump", jumpPitch, 1.0f);
    if (jumpPitch > 1.1f) {
        float spin = gRand.Get(10) < 5 ? 5.0f : -5.0f;
        if (Anim_Sprite* a =
                AddSprite(w->effectsFront, PLAY_SPRITE(mPuff), KespPoint(position.x, position.y + 22.0f))) {
            a->spin = spin;
            a->alphaStep = -0.05f;
            a->life = 20;
        }
    }
    // Must come before graceTicks is cleared, or a jump made within the grace period would be
    // counted as an air jump.
    if (onGround == 0 && graceTicks == 0) airJumps = WrapAdd(airJumps, 1);
    jumpPitch += 0.25f;
    graceTicks = 0;
}

void Robot::Shoot() {
    World* w = gWorld;
    if (!w || stunTicks > 0) return;
    // Set before the refusals, so the gun arm is drawn even between shots. Update clears it, so it
    // has to be renewed each tick.
    shootHeld = true;
    if (rocketTicks != 0 || speed > 4.0f || upRocketTicks != 0 || !HasApp(kAppDefense) || shotDelay > 0) return;
    shotDelay = HasApp(kAppDefenseAddon) ? 6 : 20;
    gunGlow = 180;
    PlaySound("sounds://laser", 1.0f + 0.1f * RobotR() - 0.05f, 1.0f);
    flashSpin[0] = 360.0f * RobotR();
    flashSpin[1] = 360.0f * RobotR();
    Lazor* shot = new Lazor();
    shot->spin = 360.0f * RobotR();
    shot->direction = lookDir;
    shot->speedFactor = 1.0f;
    shot->hitCountdown = 0;
    shot->damage = lazorPower;
    shot->deadly = HasApp(kAppExplozor);
    shot->position = KespPoint(position.x + lookDir * (walking ? 32.0f : 20.0f), position.y - 13.0f);
    w->objects.Add(shot);
    // Out of walls, 7 units at a time.
    float dir = shot->direction;
    float px = shot->position.x + 7.0f * dir;
    float py = shot->position.y;
    IPoint c = CellAt(px, py);
    // Close to a wall the muzzle may already be inside it. The point is drawn back 7 units at a
    // time, and the first free one becomes the shot's position.
    if (w->IsBlockedDir(c.x, c.y, dir, true)) {
        while (true) {
            c = CellAt(px, py);
            if (!w->IsBlockedDir(c.x, c.y, dir, true)) break;
            float next = px - 7.0f * dir;
            if (next == px) break;  // no progress at huge positions
            px = next;
        }
        shot->position.x = px;
    }
}

void Robot::Rocket() {
    World* w = gWorld;
    if (!w || stunTicks > 0) return;
    EndPush();
    // Calling the side rocket ends an up rocket and a crate push even if the robot turns out to
    // lack the zoom app.
    upRocketTicks = 0;
    upRocketSpent = false;
    if (!HasApp(kAppZoom)) return;
    facing = lookDir;
    zoinged = false;
    if (rocketTicks != 0 || rocketSpent) return;
    KespRect ahead = WorldBox();
    ahead.x += 25.0f * lookDir;
    // Leaves out the lowest 2 units so that the floor is not taken for an obstacle ahead.
    ahead.h -= 2.0f;
    if (w->Collide(ahead)) return;
    vy = 0.0f;
    bob = 0.0f;
    bobSpeed = 0.0f;
    rocketTicks = kRocketTicks;
    rocketSpent = true;
    PlaySound("sounds://rocket", 1.0f, 1.0f);
    for (int i = 0; i < 24; ++i) {
        float angle = static_cast<float>(i) * 15.0f;
        if (Anim_Sprite* a = AddSprite(w->effectsFront, PLAY_SPRITE(mRocketSmoke), position)) {
            // Twenty-four puffs at 15 degrees make a full circle.
            float s = 1.0f + RobotR();
            a->velocity = KespPoint(cr_sinf(angle * 0.017453292f) * s, -cr_cosf(angle * 0.017453292f) * s);
            a->drag = KespPoint(0.9f, 0.9f);
            a->alphaStep = -0.04f;
            a->life = 25;
        }
    }
}

void Robot::RocketUp() {
    World* w = gWorld;
    if (!w || stunTicks > 0) return;
    EndPush();
    KespPoint saved = position;
    // A trial step of 3 units down finds out whether the robot has ground: moving less than 1
    // means it stands. The position is restored in both cases.
    float moved = Move(KespPoint(0.0f, 1.0f), 3.0f).y;
    position = saved;
    if (!(moved < 1.0f)) return;
    if (rocketTicks != 0 || !HasApp(kAppLaunch)) return;
    position.x = Snapped(position.x, w->physics);
    KespRect above = WorldBox();
    above.y -= 25.0f;
    // Needs 25 free units above and a released rocket since the last launch.
    if (upRocketTicks != 0 || upRocketSpent || w->Collide(above)) {
        zoinged = false;
        return;
    }
    vy = 0.0f;
    bob = 0.0f;
    bobSpeed = 0.0f;
    upRocketTicks = kRocketTicks;
    upRocketSpent = true;
    PlaySound("sounds://rocket", 1.0f, 1.0f);
    for (int i = 0; i < 24; ++i) {
        float angle = static_cast<float>(i) * 15.0f;
        KespPoint feet(position.x, position.y + 20.0f);
        if (Anim_Sprite* a = AddSprite(w->effectsFront, PLAY_SPRITE(mRocketSmoke), feet)) {
            float s = 1.0f + RobotR();
            a->velocity = KespPoint(cr_sinf(angle * 0.017453292f) * s, -cr_cosf(angle * 0.017453292f) * s * 0.5f);
            a->drag = KespPoint(0.9f, 0.9f);
            a->alphaStep = -0.04f;
            a->life = 25;
        }
    }
    zoinged = false;
}

// Reads gWorld unchecked; UpdateControls has tested it. Smoke leaves below the feet for the up
// rocket and behind lookDir for the side one.
void Robot::Exhaust(int count, bool up) {
    World* w = gWorld;
    for (int i = 0; i < count; ++i) {
        KespPoint at = up ? KespPoint(position.x + 6.0f * RobotR() - 3.0f, position.y + 22.0f)
                          : KespPoint(position.x - lookDir * 12.0f, position.y + 6.0f * RobotR() - 3.0f);
        if (Anim_Sprite* a = AddSprite(w->effectsBehindObjects, PLAY_SPRITE(mRocketSmoke), at)) {
            a->velocity = up ? KespPoint(RobotR() - 0.5f, 2.0f + RobotR())
                             : KespPoint(-lookDir * (2.0f + RobotR()), RobotR() - 0.5f);
            a->scale = 0.5f + 0.5f * RobotR();
            a->alphaStep = -0.05f;
            a->life = 20;
        }
    }
}

// Ends an up rocket against a ceiling. Everything live in a band 59 units wide over the head is
// hit, and three points 20 units apart are smashed.
void Robot::HelmetBump() {
    World* w = gWorld;
    KespRect wide(position.x - 29.5f, position.y - 35.5f, 59.0f, 19.0f);
    for (int i = 0; i < w->objects.mCount; ++i) {
        Player* p = static_cast<Player*>(w->objects[i]);
        if (!p->live || !p->WorldBox().Intersects(wide)) continue;
        // The helmet's hit has no direction: a phage stays where it is.
        gOuchDir = KespPoint(0.0f, 0.0f);
        gHelmetOuch = true;
        p->Ouch(0);
        gHelmetOuch = false;
    }
    w->Smash(KespPoint(position.x, position.y - 32.0f));
    w->Smash(KespPoint(position.x + 20.0f, position.y - 32.0f));
    w->Smash(KespPoint(position.x - 20.0f, position.y - 32.0f));
    if (TileAt(w, position.x, position.y - 30.0f) == kTileGoo) {
        BubbleSounds(10, 0.5f, 1.0f, 0.8f, 0.4f);
        w->shake = 5.0f;
        // Goo sends the robot down gently at 1, a hard ceiling at 10; both replace the 2 set by
        // the caller.
        vy = 1.0f;
        Bump(w, KespPoint(position.x, position.y - 20.0f), 0.0f);
    } else {
        vy = 10.0f;
        PlaySound("sounds://hit_helmet", 1.0f, 1.0f);
        w->shake = 20.0f;
        Bump(w, KespPoint(position.x, position.y - 20.0f), 0.0f);
        for (int i = 0; i < 6; ++i) {
            float side = (i % 2 == 0) ? 1.0f : -1.0f;
            // Integer division pairs the sparks: lift runs -1, 0, 1 and each value gets one spark
            // to either side.
            float lift = static_cast<float>(i / 2) - 1.0f;
            if (Anim_Particle* a =
                    AddParticle(w->effectsFront, PLAY_SPRITE(mRobotSpark), KespPoint(position.x, position.y - 32.0f))) {
                a->velocity = KespPoint(side * (2.0f + 2.0f * RobotR()), lift * (1.0f + RobotR()));
                a->acceleration = KespPoint(0.0f, 0.2f);
                a->alphaStep = -0.05f;
                a->life = 20;
            }
        }
    }
}

void Robot::UpdateControls() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    walking = false;
    // 2. A crate push.
    if (pushedCrate) {
        Crate* crate = pushedCrate;
        // The push lasts only while the crate's direction alone is held, no rocket burns and the
        // robot stands. Anything else lets go of the crate and falls through to normal walking.
        bool toward = crate->pushSpeed > 0.0f ? (wantRight && !wantLeft) : (wantLeft && !wantRight);
        if (toward && rocketTicks == 0 && upRocketTicks == 0 && Standing()) {
            walking = true;
            // PushCrate sets pushSpeed to 1 or -1, so it serves as a direction here.
            lookDir = facing = crate->pushSpeed;
            speed = 2.0f;
            wheelPhase += 14.0f;
            if (wheelPhase >= 3600.0f) wheelPhase -= 3600.0f;
            wantLeft = wantRight = false;
            return;
        }
        EndPush();
    }
    // 3. Walking.
    if (rocketTicks == 0 && upRocketTicks == 0) {
        if (wantLeft) {
            walking = true;
            // Turning round starts again from rest instead of carrying the old speed over.
            if (facing > 0.0f) speed = 0.0f;
            facing = -1.0f;
        }
        if (wantRight) {
            walking = true;
            if (facing < 0.0f) speed = 0.0f;
            facing = 1.0f;
        }
        if (walking) {
            float old = speed;
            if (velcroSide != 0) {
                speed += 0.1f;
                if (RobotSign(facing) != static_cast<float>(velcroSide)) w->shake = 4.0f;
            } else {
                speed += 0.5f;
            }
            // Walking tops out at 4. Only the step that crosses 4 is cut, so higher speeds left by
            // a rocket or bouncer survive and fade below.
            if (old < 4.0f && speed > 4.0f) speed = 4.0f;
        }
        if (!walking && !zoinged) speed = std::max(0.0f, speed - 0.5f);
        // Extra speed drains by 1 an update. A walking robot at 15 first gains 0.5, so it ends at
        // 14.5.
        if (speed > 4.0f) speed -= 1.0f;
        if (speed >= 2.0f && onGround != 0 && bobSpeed == 0.0f) {
            float off = 2.0f + 3.0f * RobotR();
            if (Anim_Sprite* a = AddSprite(effects, PLAY_SPRITE(mRobotDust),
                                           KespPoint(position.x - facing * off, position.y + 20.0f))) {
                a->spin = 10.0f * RobotR() - 5.0f;
                a->velocity = KespPoint(-facing * RobotR(), -0.5f * RobotR());
                a->scale = 0.5f + 0.5f * RobotR();
                a->alphaStep = -0.04f - 0.04f * RobotR();
                a->life = 25;
            }
        }
    }
    // 4. Throbbing zone.
    inThrob = TileAt(w, position.x, position.y) == kTileThrob;
    if (inThrob) {
        speed = std::min(speed, 0.5f);
        AppLink::RaiseAmbientLoop(AppLink::kThrobLoop, 1.0f);
    }
    // 5. Side rocket.
    if (rocketTicks != 0) {
        // Set afresh each update and after the zone's limit of 0.5, so the rocket is not slowed by
        // either.
        speed = 15.0f;
        if (rocketTicks >= 91) Exhaust(2, false);
    }
    // 6. Up rocket.
    if (upRocketTicks != 0) {
        KespPoint d(0.0f, 0.0f);
        if (wantLeft) {
            d = KespPoint(-0.1f, 0.0f);
            facing = -1.0f;
        }
        if (wantRight) {
            d = KespPoint(0.1f, 0.0f);
            facing = 1.0f;
        }
        // Steering is weak: 0.1 times 5 is half a unit per update. The climb itself is done by
        // UpdateGravity from the vy set next.
        Move(d, 5.0f);
        vy = -15.0f;
        if (HasApp(kAppHelmet)) {
            KespRect head(position.x - 9.5f, position.y - 35.5f, 19.0f, 19.0f);
            for (int i = 0; i < w->objects.mCount; ++i) {
                Player* p = static_cast<Player*>(w->objects[i]);
                if (!p->live || !p->WorldBox().Intersects(head)) continue;
                gOuchDir = KespPoint(0.0f, 0.0f);
                gHelmetOuch = true;
                p->Ouch(0);
                gHelmetOuch = false;
            }
        }
        float hy = position.y - 32.0f;
        // The burn ends when any of three points 32 units up is solid. Goo counts as solid too:
        // with a helmet it is bumped, without one touchedGoo leads Update to a death.
        if (BlockedAt(w, position.x, hy) || BlockedAt(w, position.x - 6.0f, hy) ||
            BlockedAt(w, position.x + 6.0f, hy)) {
            upRocketTicks = 0;
            upRocketSpent = true;
            vy = 2.0f;
            if (HasApp(kAppHelmet))
                HelmetBump();
            else if (TileAt(w, position.x, position.y - 30.0f) == kTileGoo)
                touchedGoo = true;
        } else if (upRocketTicks >= 91) {
            Exhaust(4, true);
        }
    } else {
        // 7. Sideways.
        float s = speed;
        float f = facing;
        if (rocketTicks != 0) CheckVelcro(s);
        KespPoint moved = Move(KespPoint(f, 0.0f), speed);
        // From here on speed is what was really covered, so a blocked robot has 0 and the tests
        // below can compare it with s, the speed it wanted.
        speed = std::fabs(moved.x);
        // 8. Throbbing zone and crashes.
        auto crash = [&]() {
            Bump(w, KespPoint(position.x + f * 20.0f, position.y), f * 90.0f);
            PlaySound("sounds://hit_helmet", 0.8f, 1.0f);
            w->flash = 0.5f;
            w->shake = 20.0f;
            rocketTicks = 0;
        };
        // A rocket entering the zone is thrown back. Physics 1 takes back twice the last move;
        // later physics returns to the start of the previous tick, unless that lies more than 80
        // units off (6400 is 80 squared), as after a sudden change of place.
        if (rocketTicks != 0 && inThrob && !wasInThrob) {
            if (w->physics <= 1) {
                position.x -= 2.0f * moved.x;
            } else {
                float dx = tickStart.x - prevTickStart.x;
                float dy = tickStart.y - prevTickStart.y;
                position = dx * dx + dy * dy <= 6400.0f ? prevTickStart : tickStart;
            }
            speed = 0.0f;
            if (velcroSide == 0) crash();
        } else if (velcroSide == 0 && speed < 5.0f) {
            if (rocketTicks != 0) crash();
            rocketTicks = 0;
        }
        // 9. Crates.
        bool pushed = false;
        // A crate is tried only when the walk came up short, with 0.001 allowed for rounding.
        if (w->physics >= 2 && walking && (speed == 0.0f || speed < s - 0.001f)) pushed = PushCrate();
        // 10. Stopped.
        if (!pushed && speed == 0.0f) {
            walking = false;
            if (rocketTicks != 0) {
                rocketTicks = 0;
                rocketSpent = true;
            }
            // If the wall 40 units ahead gives way, the robot keeps its speed and its walking
            // picture instead of stopping.
            if (s != 0.0f && w->PushWall(KespPoint(position.x + f * 40.0f, position.y))) {
                speed = s;
                walking = true;
            }
        }
    }
    // 11.
    if (std::fabs(vy) < 1.0f) {
        wheelPhase += speed * 7.0f;
        // The wrap is at ten full turns because DrawBot also uses half this angle: 1800 degrees is
        // again a whole number of turns, while a wrap at 360 would make the sway jump.
        if (wheelPhase >= 3600.0f) wheelPhase -= 3600.0f;
    }
    // 12.
    wantLeft = wantRight = false;
}

// Looks 2 units ahead for a crate and takes hold of it. True means that the push has begun and
// UpdateControls must not treat the robot as stopped.
bool Robot::PushCrate() {
    World* w = gWorld;
    if (!w || !HasApp(kAppTracks) || w->crates.empty() || pushedCrate || rocketTicks != 0 || upRocketTicks != 0 ||
        respawnTicks != 0 || vy < 0.0f || !Standing())
        return false;
    float d = facing > 0.0f ? 1.0f : -1.0f;
    KespRect probe = WorldBox();
    probe.x += 2.0f * d;
    Crate* best = nullptr;
    float bestOverlap = 0.0f;
    for (Crate* crate : w->crates) {
        if (!crate || crate->IsKilled()) continue;
        KespRect cb(crate->position.x - 20.0f, crate->position.y - 20.0f, 40.0f, 40.0f);
        // The crate's centre must lie on the side the robot faces, so one it overlaps from behind
        // is not taken.
        if (!cb.Intersects(probe) || !((crate->position.x - position.x) * d > 0.0f)) continue;
        float overlap = std::min(cb.y + cb.h, probe.y + probe.h) - std::max(cb.y, probe.y);
        // Among several crates the one sharing the most height with the robot wins, which picks
        // the level one from a stack.
        if (overlap > bestOverlap) {
            best = crate;
            bestOverlap = overlap;
        }
    }
    // A falling or sinking best crate ends the attempt; the next best is not tried.
    if (!best || best->falling || best->sinkDepth > 0.0f) return false;
    best->pushSpeed = d;
    if (best->Room(2.0f * d) <= 0.0f) {
        best->pushSpeed = 0.0f;
        return false;
    }
    pushedCrate = best;
    KespRect me = WorldBox();
    float gap = d > 0.0f ? (best->position.x - 20.0f) - (me.x + me.w) : me.x - (best->position.x + 20.0f);
    // Closes the remaining gap so that the robot touches the crate from the first push on.
    if (gap > 0.0f) Move(KespPoint(d, 0.0f), gap);
    PlaySound(gRand.Get(2) == 0 ? "sounds://crate_scratch/scratch" : "sounds://crate_scratch/scratch2", 1.0f,
              w->GetVolume(best->position));
    return true;
}

// ---------------------------------------------------------------------------
// Damage, death and respawn

void Robot::Update() {
    World* w = gWorld;
    if (!w) return;
    // 1.
    w->touchedGoo = false;
    touchedGoo = false;
    // A row far outside the map, so the goo test in step 13 cannot match a cell left over from an
    // earlier tick.
    if (w->physics >= 2) deathCell = IPoint(0, -1000000);
    // 2.
    wasInThrob = inThrob;
    // Two tick starts are kept, because a rocket thrown out of a throbbing zone goes back to the
    // older one.
    prevTickStart = tickStart;
    tickStart = position;
    // 3. Spikes.
    cell = World::WorldToGrid(position);
    int tile = w->GetGrid(cell.x, cell.y);
    if (tile == kTileSpikes || tile == kTileHelmetSpikes) {
        float depth = position.y / 40.0f;
        // Plain spikes hurt from a quarter of the 40-unit cell downwards: y 95 is at 0.375 and
        // hurts, y 85 at 0.125 does not.
        if (tile == kTileHelmetSpikes || depth - std::floor(depth) >= 0.25f) {
            // A helmet protects against helmet spikes unless the robot is falling faster than 0.5.
            if (tile == kTileSpikes || !HasApp(kAppHelmet) || vy > 0.5f) {
                // Protection and spare health are removed first, so that Die kills instead of
                // refusing or only hurting.
                invulnerableTicks = 0;
                health = 0;
                Die(false, false);
            } else {
                if (vy < 0.0f) vy = std::fabs(vy);
                if (TileAt(w, position.x, position.y - 30.0f) == kTileGoo) {
                    BubbleSounds(3, 0.8f, 0.4f, 0.8f, 0.4f);
                } else if (vy > 1.0f) {
                    PlaySound("sounds://hit_helmet", 1.2f, 1.0f);
                    Bump(w, KespPoint(position.x, position.y - 20.0f), 0.0f);
                    w->shake = 5.0f;
                }
            }
        }
    }
    // 4.
    if (graceTicks > 0) graceTicks -= 1;
    // 5. Dead.
    if (respawnTicks > 0) {
        respawnTicks -= 1;
        // Respawn sets the counter to 0 itself, so the next Update runs in full again.
        if (respawnTicks == 1) Respawn();
        return;
    }
    // 6.
    if (invulnerableTicks != 0) {
        invulnerableTicks = WrapAdd(invulnerableTicks, -1);
        // Protection has just ended, so goo at the edges that was ignored until now is looked for
        // again.
        if (invulnerableTicks == 0) LavaDoubleCheck(5);
    }
    // 7.
    if (stunTicks > 0) stunTicks -= 1;
    shootHeld = false;
    // 8.-9.
    effects.Update();
    w->Touch(cell);
    // 10. Goo straight below.
    if (w->GetGrid(cell.x, WrapAdd(cell.y, 1)) == kTileGoo) {
        deathCell = IPoint(cell.x, WrapAdd(cell.y, 1));
        Die(true, true);
    }
    // 11.
    UpdateControls();
    UpdateGravity();
    // 12.
    gunGlow = std::max(0, WrapAdd(gunGlow, -15));
    shotDelay = std::max(0, WrapAdd(shotDelay, -1));
    rocketTicks = std::max(0, WrapAdd(rocketTicks, -1));
    upRocketTicks = std::max(0, WrapAdd(upRocketTicks, -1));
    // 13. Goo contact.
    if (w->touchedGoo) {
        // Goo in the cell straight below makes it a sinking death; contact anywhere else costs one
        // health point.
        Die(deathCell.y == WrapAdd(cell.y, 1), false);
    } else if (respawnTicks == 0 && invulnerableTicks == 0 && stunTicks == 0 && touchedGoo) {
        Die(false, true);
    }
    // 14. One-way walls.
    if (speed > 0.0f) {
        // Looks 6 units ahead for a one-way wall closed to this direction and, if there is one,
        // undoes the sideways movement of the whole tick.
        IPoint c = CellAt(position.x + facing * 6.0f, position.y);
        if (w->IsBlockedOneWayWall(c.x, c.y, facing)) position.x = tickStart.x;
    }
    // 15.-16.
    CheckMyFeet();
    // lookDir follows facing only when the robot moves by its own will, so being thrown sideways
    // by a bouncer does not turn it.
    if (walking || upRocketTicks != 0) {
        zoinged = false;
        lookDir = facing;
    }
}

// inGoo chooses sinking over bursting and overrides protection. Outside goo, instant skips the
// health count, so the robot dies whatever health it has left.
void Robot::Die(bool inGoo, bool instant) {
    World* w = gWorld;
    if (!w) return;
    touchedGoo = false;
    // Dead already: a second goo contact in the same tick does not kill twice.
    if (respawnTicks > 0) return;
    if (inGoo) {
        // A robot on its way up escapes the goo.
        if (vy < -0.1f) return;
        // The side rocket skims over goo: a wake is drawn near the top of the goo cell and nothing
        // else happens. Bits 7 to 15 of the cell choose between two kinds of wake.
        if (rocketTicks != 0) {
            uint32_t* p = w->GetGridPtr(deathCell.x, deathCell.y);
            int paint = p ? static_cast<int>((*p >> 7) & 0x1ffu) : 0;
            KespPoint at(position.x + 10.0f * RobotR() - 5.0f, static_cast<float>(deathCell.y) * 40.0f + 4.0f);
            Anim_Wake* wake = new Anim_Wake(paint >= 235 && paint <= 281 ? 1 : 0, at);
            w->effectsFront.Add(wake);
            return;
        }
        respawnTicks = 0;
        invulnerableTicks = 0;
    } else if (invulnerableTicks > 0) {
        return;
    }
    // 3. A hurt.
    if (!inGoo && !instant) {
        int32_t was = health;
        health = WrapAdd(health, -1);
        // With 2 health a hit leaves 1 and a spell of protection; with 1 it falls through to
        // death.
        if (was >= 2) {
            RecorderEvent(w, "hurt");
            w->flash = 1.0f;
            w->shake = 10.0f;
            PlaySound("sounds://robotouch", 1.0f, 1.0f);
            invulnerableTicks = kProtectTicks;
            return;
        }
    }
    // 4. Death.
    health = maxHealth;
    RecorderEvent(w, "die");
    if (!inGoo) {
        for (int ring = 0; ring < 2; ++ring) {
            for (int i = 0; i < 15; ++i) {
                float angle = static_cast<float>(i) * 25.0f * 0.017453292f;
                float s = ring == 0 ? 3.0f : 1.5f;
                if (Anim_Particle* a = AddParticle(w->effectsFront, PLAY_SPRITE(mParticle), position)) {
                    a->velocity = KespPoint(cr_sinf(angle) * s, -cr_cosf(angle) * s);
                    a->color = Color{0.6f, 0.6f, 0.65f, 1.0f};
                    a->drag = KespPoint(0.95f, 0.95f);
                    a->alphaStep = -0.03f;
                    a->life = 33;
                }
            }
        }
        PlaySound("sounds://die", 1.0f, 1.0f);
        w->shake = 30.0f;
        if (gBundle_Play && gBundle_Play->mRobotPieces.mSize > 0) {
            Array<Sprite>& bits = gBundle_Play->mRobotPieces;
            KespPoint at(position.x, position.y - 20.0f);
            AddSprite(w->effectsFront, &bits[0], at);
            int frames = bits.mSize;
            for (int i = 0; i < 8; ++i) {
                int frame = 1 + gRand.Get(5);
                // A sheet with fewer pieces repeats its last one instead of reading past the end.
                if (frame >= frames) frame = frames - 1;
                w->effectsFront.Add(new Anim_BouncyBit(&bits[frame], at));
            }
        }
    }
    // 5.
    w->robotDied = true;
    respawnTicks = kRespawnTicks;
    pushedCrate = nullptr;
    w->flash = 1.0f;
    w->cameraFollow = 0.0f;
    w->deathTicks = WrapAdd(w->deathTicks, 1000);
    w->timerCatchUp = 125;
    vy = 0.0f;
    fellFast = jumped = false;
    bob = bobSpeed = 0.0f;
    walking = false;
    stunTicks = kStunTicks;
    speed = 0.0f;
    rocketTicks = 0;
    rocketSpent = false;
    // 6. Sinking into the goo.
    if (inGoo) {
        PlaySound("sounds://gooped", 1.0f, 1.0f);
        w->effectsBehindTiles.Add(new Anim_GooSink(KespPoint(position.x, position.y + 10.0f), deathCell));
    }
}

void Robot::Respawn() {
    World* w = gWorld;
    if (!w) return;
    if (gGame) gGame->Save();
    respawnTicks = 0;
    position = w->respawnPoint;
    // Asks for a song change only when the songs differ, so dying does not restart the one that
    // plays.
    if (w->song != w->respawnSong) {
        w->songChangePending = true;
        w->nextSong = w->respawnSong;
    }
    w->cameraFollow = 0.0f;
    vy = 0.0f;
    fellFast = jumped = false;
    bob = bobSpeed = 0.0f;
    walking = false;
    stunTicks = kStunTicks;
    speed = 0.0f;
    // The respawn point is a new place, so the zone state from the place of death must not count
    // as a crossing there.
    inThrob = wasInThrob = false;
    rocketTicks = 0;
    rocketSpent = false;
    FixPosition(true);
    invulnerableTicks = kProtectTicks;
    if (w->physics >= 2) {
        auto mark = [this](Player* p) {
            if (!p || p->kind != kKindComputron) return;
            float dx = p->position.x - position.x;
            float dy = p->position.y - position.y;
            // Computrons within about 26.7 units of the respawn point are marked as already
            // holding the robot. Parked ones are included because they are not in the object list.
            if (std::sqrt(dx * dx + dy * dy) < 80.0f / 3.0f) static_cast<Computron*>(p)->robotInside = true;
        };
        for (int i = 0; i < w->objects.mCount; ++i) mark(static_cast<Player*>(w->objects[i]));
        for (int i = 0; i < w->parked.mCount; ++i) mark(w->parked[i]);
    }
}

// ---------------------------------------------------------------------------
// Drawing

void Robot::Draw() {
    Graphics* g = CPU::G();
    effects.Draw();
    if (!g) return;
    // Protection shows as red flicker, three updates on and three off.
    if (invulnerableTicks != 0 && (Host().AppUpdateCount() / 3) % 2 == 0) g->SetClipColor(1.0f, 0.0f, 0.0f, 1.0f);
    DrawBot();
    // Each tint draws the whole robot again additively over the first picture, so DrawBot must not
    // change the clip colour itself.
    if (redTint != 0.0f) {
        g->RenderAdditive();
        g->SetClipColor(redTint, 0.0f, 0.0f, 0.5f);
        DrawBot();
        g->RenderNormal();
    }
    if (burn != 0.0f) {
        g->RenderAdditive();
        g->SetClipColor(1.0f, 0.0f, 0.0f, burn);
        DrawBot();
        g->RenderNormal();
    }
    g->SetClipColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Robot::DrawBoltGlow(KespPoint at, int index) {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play) return;
    float glow = static_cast<float>(gunGlow);
    // gunGlow starts at 180 and loses 15 an update, so the glow fades over twelve updates.
    g->SetColor(1.0f, 1.0f, 1.0f, glow / 180.0f);
    gBundle_Play->mBoltGlow.DrawScaled(at.x, at.y, 0.6f);
    // A larger halo is added during the first half only: at 165 its alpha is 75 / 90, about 0.83.
    if (gunGlow >= 91) {
        g->RenderAdditive();
        g->SetColor(1.0f, 1.0f, 1.0f, (glow - 90.0f) / 90.0f);
        gBundle_Play->mBoltGlow.DrawScaled(at.x, at.y, 0.8f);
        g->RenderNormal();
    }
    int i = index == 0 ? 0 : 1;
    g->SetColor(1.0f, 1.0f, 1.0f, 0.75f + 0.25f * RobotR());
    // The spark turns with the glow and shrinks with it: the sine of half of 180 degrees is 1, and
    // at 0 nothing is left.
    gBundle_Play->mRobotSpark.DrawRotatedScaled(at.x, at.y, glow + flashSpin[i], cr_sinf(glow * 0.5f * 0.017453292f));
    g->SetColor(1.0f, 1.0f, 1.0f, 1.0f);
}

void Robot::DrawBot() {
    Graphics* g = CPU::G();
    if (!g || !gBundle_Play || respawnTicks != 0) return;
    Bundle_Play& b = *gBundle_Play;
    float x = position.x;
    float y = position.y + bob - 6.0f;
    // Mirrors the parts for a robot looking right; the lambda below turns dx round as well, so
    // offsets are given as forward distances.
    float m = -lookDir;  // the pictures face left
    bool helmet = HasApp(kAppHelmet);
    auto part = [&](Sprite& s, float dx, float dy) { s.DrawFlipped(x + dx * -m, y + dy, m, 1.0f); };
    auto guns = [&]() {
        if (gunGlow == 0 && !shootHeld) return;
        part(b.mRobotArmC, 0.0f, 2.0f);
        if (gunGlow != 0) {
            DrawBoltGlow(KespPoint(x + lookDir * 13.0f, y + 1.0f), 0);
            DrawBoltGlow(KespPoint(x + lookDir * 13.0f, y + 5.0f), 1);
        }
    };
    // The first matching state wins: up rocket, high speed, jump, walk, then standing. A robot
    // waiting to respawn is not drawn at all.
    if (upRocketTicks != 0) {
        float stretch = 1.5f + 0.25f * cr_sinf(6.0f * position.y * 0.017453292f);
        if (gRand.Get(5) == 0) g->RenderAdditive();
        b.mRocketFlame.DrawRotatedScaled(x, y + 30.0f, 180.0f, KespPoint(1.0f, stretch));
        g->RenderNormal();
        part(b.mRobotBodyB, 0.0f, 0.0f);
        part(helmet ? b.mRobotVisorC : b.mRobotHeadB, 0.0f, -12.0f);
    } else if (speed > 4.0f) {
        // High speed also comes from bouncers or belts, so the flame needs its own test.
        if (rocketTicks != 0) {
            float stretch = 1.0f + 0.25f * cr_sinf(6.0f * position.x * 0.017453292f);
            b.mRocketFlame.DrawRotatedScaled(x - lookDir * 22.0f, y, -90.0f * lookDir, KespPoint(1.0f, stretch));
        }
        part(b.mRobotBodyC, 0.0f, 0.0f);
        part(helmet ? b.mRobotVisorC : b.mRobotHeadC, 0.0f, -12.0f);
    } else if (jumped) {
        part(b.mRobotBodyB, 0.0f, 0.0f);
        part(helmet ? b.mRobotVisor : b.mRobotHeadB, 0.0f, -12.0f);
        if (gunGlow != 0 || shootHeld)
            guns();
        else
            part(b.mRobotArmB, 0.0f, 2.0f);
    } else if (walking) {
        float sway = cr_sinf(wheelPhase / 2.0f * 0.017453292f);
        if (pushedCrate) {
            int frame = FloatToInt(std::floor(x / 3.0f * lookDir));
            // One frame per 3 units travelled. The second remainder handles places left of zero:
            // -4 % 3 is -1, and adding 3 gives frame 2.
            frame = ((frame % 3) + 3) % 3;
            if (frame < b.mRobotBlink.mSize) part(b.mRobotBlink[frame], 0.0f, 18.0f);
        } else {
            b.mRobotWheel.DrawRotated(x, y + 18.0f, sway * 4.0f);
        }
        float bobbing = cr_sinf(wheelPhase * 0.017453292f);
        part(b.mRobotBody, 0.0f, bobbing);
        part(helmet ? b.mRobotVisor : b.mRobotHead, 0.0f, -12.0f + bobbing);
        if (gunGlow != 0)
            guns();
        else
            part(b.mRobotArm, 0.0f, 2.0f + bobbing);
    } else {
        part(b.mRobotWheel, 0.0f, 18.0f);
        part(b.mRobotBody, 0.0f, 0.0f);
        part(helmet ? b.mRobotVisor : b.mRobotHead, 0.0f, -12.0f);
        if (gunGlow != 0 || shootHeld)
            guns();
        else
            part(b.mRobotArm, 0.0f, 2.0f);
    }
}

// ---------------------------------------------------------------------------
// The old chunked format

void Robot::Sync(SaveGame& save) {
    Player::Sync(save);
    // The class decides the kind, whatever a damaged file says.
    if (!save.mSaving) kind = kKindRobot;
    // The order and types of these calls are the file format, used for both reading and writing,
    // so a field cannot be moved or dropped without breaking old saves.
    save.StartChunk();
    save.Sync(&speed);
    save.Sync(&facing);
    save.Sync(&vy);
    save.Sync(&bob);
    save.Sync(&bobSpeed);
    save.Sync(&walking);
    save.Sync(&wheelPhase);
    save.Sync(&fellFast);
    save.Sync(&jumped);
    save.Sync(&airJumps);
    save.Sync(&onGround);
    save.Sync(&jumpPitch);
    save.Sync(&wantLeft);
    save.Sync(&wantRight);
    save.Sync(&gunGlow);
    save.Sync(&shotDelay);
    save.Sync(&shootHeld);
    save.Sync(&rocketTicks);
    save.Sync(&rocketSpent);
    save.Sync(&upRocketTicks);
    save.Sync(&upRocketSpent);
    save.Sync(&redTint);
    for (int i = 0; i < 12; ++i) save.Sync(&apps[i]);
    save.Sync(&crystals);
    save.Sync(&deathCell);
    save.Sync(&invulnerableTicks);
    save.Sync(&stunTicks);
    save.Sync(&maxHealth);
    save.Sync(&respawnTicks);
    int32_t count = static_cast<int32_t>(appOrder.size());
    save.Sync(&count);
    if (!save.mSaving) {
        // A damaged count asks for no more entries than the chunk holds.
        int64_t left = 0;
        if (save.mCurrent) left = save.mCurrent->mData.mSize - save.mCurrent->mData.mCursor;
        int64_t wanted = std::max<int64_t>(0, count);
        // Each entry takes four bytes: a count of 1000 with 40 bytes left is cut to 10, and a
        // negative count becomes 0.
        wanted = std::min(wanted, std::max<int64_t>(0, left) / 4);
        appOrder.assign(static_cast<size_t>(wanted), 0);
    }
    for (int32_t& entry : appOrder) save.Sync(&entry);
    save.Sync(&goldKeys);
    save.Sync(&zoinged);
    save.Sync(&gravityScale);
    // Velcro leaves a zero here. It is loaded as 1, and the next UpdateGravity sets it back to 0
    // if the robot still hangs.
    if (!save.mSaving && gravityScale == 0.0f) gravityScale = 1.0f;
    save.Sync(&inThrob);
    save.Sync(&wasInThrob);
    save.Sync(&apps[kAppVelcro]);
    save.Sync(reinterpret_cast<char*>(&velcroSide));
    save.Sync(&lazorPower);
    // A file written by a physics 1 world ends the chunk here; a physics 2
    // world converting it keeps the constructed values (lookDir 1).
    const bool tail = save.mSaving || (save.mCurrent && save.mCurrent->mData.mCursor < save.mCurrent->mData.mSize);
    if (gWorld && gWorld->physics >= 2 && tail) {
        save.Sync(&lookDir);
        save.Sync(&graceTicks);
        save.Sync(&burn);
        save.Sync(&fastFallTicks);
        // Keeps a four-byte place in the layout: written as 0 and ignored when read.
        int32_t unused = 0;
        save.Sync(&unused);
        save.Sync(&flashSpin[0]);
        save.Sync(&flashSpin[1]);
    }
    save.EndChunk();
}

#undef PLAY_SPRITE
