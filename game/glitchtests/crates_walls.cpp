// Scenarios 35 to 68: springs, one-way walls, slow fall, a nuke, pushes on
// running belts, creatures at a crate held on a belt, shots and buttons.
#include <cmath>

#include "game/entities/acid.h"
#include "game/entities/blue_guy.h"
#include "game/entities/boss.h"
#include "game/entities/buzzoid.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/entities/player.h"
#include "game/entities/red_boss.h"
#include "game/entities/robot.h"
#include "game/glitchtests/crates_test.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/world/world.h"

namespace {
constexpr int kCratesWallsRight = 2;
constexpr int kShoot = 8;
constexpr int kCratesWallsNone = 0;
constexpr int kCratesWallsKey = 7;

int CratesWallsCode(int x, int y) { return gWorld->GetGrid(x, y); }
}  // namespace

// Only registers scenarios; their setups, watches and checks run later, from Next and Update. That
// is why they capture the helpers below by value: a reference to one would dangle once this method
// has returned. A scenario whose title starts with a space must stay right after the one it
// continues.
void CratesTest::BuildWalls() {
    auto grid = [this](int dx, int dy) {
        const IPoint c = Cell(dx, dy);
        return CratesWallsCode(c.x, c.y);
    };
    auto button = [this](int dx, int dy, int key) {
        if (Player* b = Make(kKindCrateButton, dx, dy)) b->key = static_cast<uint8_t>(key);
    };
    // Looks at the oldest made object, so a scenario that uses this has to make its button first.
    // False when that object is gone or of another kind.
    auto pressed = [this]() -> bool {
        Player* b = FirstMade();
        return b && b->kind == kKindCrateButton && static_cast<CrateButton*>(b)->pressed;
    };
    // The cells and crate of the scenarios with a crate held on a belt.
    auto heldOnBelt = [this] {
        // The belt drives the crate to the right and the block in column 2 keeps it in column 1,
        // so it stands still on a running belt.
        for (int dx = -1; dx <= 1; ++dx) PutBelt(dx, 1, kTileBeltRight);
        PutCell(2, 0, 1);
        CrateAt(1, 0);
    };
    // The block in row -7 caps the column above the held crate, which closes it at the bottom.
    // What is placed in between can only meet one or the other on its way up or down.
    auto dripColumn = [this] {
        for (int dy = -6; dy <= -1; ++dy) PutCell(1, dy, 0);
        PutCell(1, -7, 1);
    };
    // The belt is a single cell, so a boss coming from the left walks on plain floor up to the
    // crate. The wall behind the crate is three cells, 120 units, high.
    auto bossCells = [this] {
        PutBelt(1, 1, kTileBeltRight);
        PutCell(2, 0, 1);
        PutCell(2, -1, 1);
        PutCell(2, -2, 1);
        CrateAt(1, 0);
    };
    // Flags a made creature that touched the first crate's box.
    auto touched = [this](Player* p) {
        Crate* c = First();
        if (!c) return false;
        const KespRect box(p->position.x + p->box.x, p->position.y + p->box.y, p->box.w, p->box.h);
        return box.Intersects(KespRect(c->position.x - 20.0f, c->position.y - 20.0f, 40.0f, 40.0f));
    };

    // 35
    Add(
        "a crate falls onto a spring: no bounce",
        [this] {
            // The spring takes the floor cell's place, so a crate at rest on it is in row 0. At
            // wants the exact centre of that cell, so a crate still in the air fails the check.
            PutCell(0, 1, 61);
            const IPoint c = Cell(0, 1);
            if (uint32_t* v = gWorld->GetGridPtr(c.x, c.y)) *v = (*v & ~0x7F0000u) | 0x30000u;
            CrateAt(0, -4);
        },
        100, kCratesWallsNone, [this] { Check(At(0, 0) && Alone(), "it rests on the spring"); }, -1);
    // 36
    Add(
        "a crate pushed through a one-way wall its way",
        [this] {
            // Code 55 lets a push to the right through; scenario 40 puts 54 in the same cell,
            // which doesn't.
            PutCell(1, 0, 55);
            RobotAt(-1, 0);
            CrateAt(0, 0);
        },
        60, kCratesWallsRight,
        [this, grid] {
            // Measured from the wall's own cell, so more than 10 means that the crate's centre is
            // past the wall's.
            const float a = XOff(1);
            Check(First() && a > 10.0f && grid(1, 0) == 55, "it went through, the wall stays (%.2f)",
                  static_cast<double>(a));
        },
        50);
    // 37
    Add(
        "a crate falls through a one-way wall",
        [this] {
            // Both one-way codes lie in the path, since a fall must get through either.
            PutCell(0, -2, 54);
            PutCell(0, -3, 55);
            CrateAt(0, -5);
        },
        60, kCratesWallsNone, [this] { Check(At(0, 0) && Alone(), "it fell through to the floor"); }, -1);
    // 38
    Add(
        "a pile on a belt, held by a wall: a crate on the crates is pushed along them, onto the wall",
        [this] {
            // The block in column 2 holds the two lower crates on the belt. The robot stands on
            // the block at (-1, 0), level with the upper crate, and pushes that one along the tops
            // of the others to (2, -1).
            for (int dx = -2; dx <= 1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(2, 0, 1);
            PutCell(-1, 0, 1);
            CrateAt(0, -1);
            CrateAt(0, 0);
            CrateAt(1, 0);
            RobotAt(-1, -1);
            watch = [this] {
                // Latched during the run, because the crate may have gone on past the wall by the
                // time of the check.
                if (At(2, -1)) flag = true;
            };
        },
        150, kCratesWallsRight,
        [this] {
            Check(flag && Live().size() == 3, "it went over the crate beside it and onto the wall (%d)", flag ? 1 : 0);
        },
        60);
    // 39
    Add(
        "a crate across two crates on a belt moves as they do, not twice (the user, 2026-11-16)",
        [this] {
            BeltSpeed(0.2f);
            for (int dx = -10; dx <= 10; ++dx) PutBelt(dx, 1, kTileBeltRight);
            CrateAt(-6, -1);
            CrateAt(-6, 0);
            CrateAt(-5, 0);
            // Arena doesn't reset the marks; -999 tells the watch that it has no sample yet.
            mark = -999.0f;
            mark2 = -999.0f;
            watch = [this] {
                Crate* top = nullptr;
                Crate* bottom = nullptr;
                const float row = Centre(0, 0).y;
                for (Crate* c : Live()) {
                    // y grows downwards, so the upper crate has the smaller y. Of the two below,
                    // the first in the list serves as the yardstick.
                    if (c->position.y < row - 1.0f)
                        top = c;
                    else if (!bottom)
                        bottom = c;
                }
                if (!top || !bottom) return;
                if (mark == -999.0f) {
                    // The first call shifts the upper crate by half a cell so that it rests on
                    // both lower ones, and renews its cell to match. The marks are taken after the
                    // shift, so those 20 units don't count as a step.
                    top->position.x += 20.0f;
                    top->cell = World::WorldToGrid(top->position);
                } else if (std::fabs((top->position.x - mark) - (bottom->position.x - mark2)) < 0.01f) {
                    ++steps;
                } else {
                    ++others;
                }
                mark = top->position.x;
                mark2 = bottom->position.x;
            };
        },
        60, kCratesWallsNone,
        [this] {
            // 60 updates allow 59 comparisons at most, as the first call only sets the marks.
            Check(others == 0 && steps >= 50, "the top crate's steps are the bottom one's: %d, others %d", steps,
                  others);
        },
        -1);
    // 40
    Add(
        "a push against a one-way wall: refused (the user, 2026-11-16)",
        [this] {
            // The robot pushes right up to the last update, so Moving() == 0 in the check means
            // the crate has no push speed even with the robot leaning on it.
            PutCell(1, 0, 54);
            RobotAt(-1, 0);
            CrateAt(0, 0);
        },
        40, kCratesWallsRight,
        [this, grid] { Check(At(0, 0) && Moving() == 0 && grid(1, 0) == 54, "the crate stays, the wall too"); }, -1);
    // 41
    Add(
        "a belt carries a crate against a one-way wall: it stops there",
        [this] {
            for (int dx = -3; dx <= 1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(1, 0, 54);
            CrateAt(-3, 0);
        },
        200, kCratesWallsNone,
        [this, grid] {
            // The position is checked rather than Moving(), which would count a crate with a
            // non-zero beltCode even when its x stands still.
            const float a = XOff(0);
            Check(std::fabs(a) < 0.01f && grid(1, 0) == 54, "it stands against the wall (%.1f)",
                  static_cast<double>(a));
        },
        -1);
    // 42
    Add(
        "a crate falls slowly through a slow-fall block",
        [this] {
            PutCell(0, -1, 63);
            PutCell(0, -2, 63);
            CrateAt(0, -3);
        },
        40, kCratesWallsNone,
        [this] {
            Crate* c = First();
            const float speed = c ? c->fallSpeed : -1.0f;
            Check(c && speed <= 1.5f, "it falls slowly (%.2f)", static_cast<double>(speed));
        },
        -1);
    // 43
    Add(
        "a nuke breaks a crate beside it",
        [this] {
            // The blast in column 1 takes the crates at (0, 0) and (0, -1), which touch its cell
            // at a side and a corner. The one at (0, -2) survives and falls two rows.
            PutCell(1, 0, 29);
            CrateAt(0, -2);
            CrateAt(0, -1);
            CrateAt(0, 0);
            const IPoint c = Cell(1, 0);
            gWorld->Explode(c.x, c.y, 0);
        },
        60, kCratesWallsNone,
        [this] {
            const int live = static_cast<int>(Live().size());
            Check(live == 1 && At(0, 0), "the two crates next to it broke, the third fell into their place (%d)", live);
        },
        -1);
    // 44
    Add(
        "pushed on a belt, with it: the push's speed and the belt's",
        [this] {
            BeltSpeed(0.2f);
            for (int dx = 0; dx <= 12; ++dx) PutBelt(dx, 1, kTileBeltRight);
            RobotAt(-2, 0);
            CrateAt(0, 0);
            // The expected steps in these belt scenarios add up from 2 units an update for the
            // push and 5 times beltSpeed for the belt: here 2 + 5 * 0.2 = 3.
            watch = WatchPush(3.0f);
        },
        60, kCratesWallsRight, [this] { Check(steps > 9, "steps of 3 while pushing: %d (others %d)", steps, others); },
        -1);
    // 45
    Add(
        "pushed on a belt, against a slower one: slower",
        [this] {
            BeltSpeed(0.2f);
            for (int dx = -13; dx <= 13; ++dx) PutBelt(dx, 1, kTileBeltLeft);
            RobotAt(-2, 0);
            CrateAt(2, 0);
            // 2 - 1 = 1, as the belt runs against the push. It covers the floor from wall to wall,
            // so the robot stands on it too.
            watch = WatchPush(1.0f);
        },
        60, kCratesWallsRight, [this] { Check(steps > 9, "steps of 1 while pushing: %d (others %d)", steps, others); },
        -1);
    // 46
    Add(
        "pushed on a belt, against a faster one: backwards, the robot pushed back with it",
        [this] {
            BeltSpeed(0.6f);
            for (int dx = -13; dx <= 13; ++dx) PutBelt(dx, 1, kTileBeltLeft);
            RobotAt(-2, 0);
            CrateAt(1, 0);
            // At 0.6 the belt takes 3 units from the push's 2, so the pushed crate goes 1 unit to
            // the left per update.
            watch = WatchPush(-1.0f);
        },
        60, kCratesWallsRight,
        [this] {
            Check(maxGap < 0.5f && steps > 9,
                  "steps of -1 while pushing: %d (others %d), the robot against it (gap up to %.2f)", steps, others,
                  static_cast<double>(maxGap));
        },
        -1);
    // 47
    Add(
        "pushed onto a belt that runs against it faster than a push: it stays",
        [this] {
            BeltSpeed(0.6f);
            // The belt starts beside the crate and not under it, so this tests the step onto it. 2
            // - 3 is negative, and the push has to be refused before the crate leaves its cell.
            for (int dx = 1; dx <= 13; ++dx) PutBelt(dx, 1, kTileBeltLeft);
            CrateAt(0, 0);
            RobotAt(-1, 0);
        },
        40, kCratesWallsRight,
        [this] {
            const int moving = Moving();
            Check(At(0, 0) && moving == 0, "the crate stays (%d moving)", moving);
        },
        -1);
    // 48
    Add(
        "pushed onto a belt that runs against it slower than a push: it goes",
        [this] {
            // 2 - 1 leaves 1 unit forward, so the same step is let through. Twelve updates are
            // enough to see it begin.
            BeltSpeed(0.2f);
            for (int dx = 1; dx <= 13; ++dx) PutBelt(dx, 1, kTileBeltLeft);
            CrateAt(0, 0);
            RobotAt(-1, 0);
        },
        12, kCratesWallsRight, [this] { Check(First() && XOff(0) > 0.5f, "the crate is on its way onto the belt"); },
        -1);
    // 49
    Add(
        "pushed off a belt onto the ground: the push goes on, and stops where the robot lets go",
        [this] {
            BeltSpeed(0.2f);
            for (int dx = -10; dx <= 0; ++dx) PutBelt(dx, 1, kTileBeltRight);
            RobotAt(-3, 0);
            CrateAt(-1, 0);
        },
        100, kCratesWallsRight,
        [this] {
            Crate* c = First();
            // Seen from column 1's centre the belt ends at -20. With the crate's centre beyond 10,
            // its left edge is beyond 10 - 20 = -10, so no part of it is on the belt.
            const float a = XOff(1);
            Check(c && a > 10.0f && c->beltCode == 0 && c->pushSpeed == 0.0f && Moving() == 0,
                  "it went on off the belt (%.2f), and stands", static_cast<double>(a));
        },
        60);
    // 50
    Add(
        "a push on a belt lasts while the robot pushes: let go, the belt carries the crate on alone",
        [this] {
            BeltSpeed(0.2f);
            for (int dx = -10; dx <= 13; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(13, 0, 1);
            RobotAt(-2, 0);
            CrateAt(-1, 0);
            watch = WatchPush(3.0f);
        },
        40, kCratesWallsRight,
        [this] {
            Crate* c = First();
            Check(steps > 2 && c && c->pushSpeed == 0.0f && !gWorld->robot->pushedCrate,
                  "pushed (%d steps of 3), then let go: no push left", steps);
        },
        12);
    // 51
    Add(
        "  ...and it goes on at the belt's speed",
        [this] {
            // Arena isn't called before this scenario, so the counters left by the push have to be
            // cleared here. WatchPush wouldn't do, as it counts only while the robot pushes.
            lastX = 0.0f;
            steps = 0;
            others = 0;
            watch = [this] {
                Crate* c = First();
                if (!c) return;
                if (lastX != 0.0f) {
                    if (std::fabs(c->position.x - lastX - 1.0f) < 0.01f)
                        ++steps;
                    else
                        ++others;
                }
                lastX = c->position.x;
            };
        },
        10, kCratesWallsNone, [this] { Check(others == 0 && steps > 7, "steps of 1: %d, others %d", steps, others); },
        -1);
    // 52
    Add(
        "carried off a belt onto solid ground: it stops as soon as none of it is on the belt",
        [this] {
            BeltSpeed(0.2f);
            // Column 0 is the last belt cell. The crate's left edge leaves it just when its centre
            // reaches that of column 1, which is 80 units away: about 80 of the 120 updates at 1
            // unit each.
            for (int dx = -10; dx <= 0; ++dx) PutBelt(dx, 1, kTileBeltRight);
            CrateAt(-1, 0);
        },
        120, kCratesWallsNone,
        [this] {
            const int moving = Moving();
            Check(At(1, 0) && moving == 0, "it stands just off the belt (%d moving)", moving);
        },
        -1);
    // 53
    Add(
        "a fly turns at a crate held on a belt",
        [this, heldOnBelt] {
            heldOnBelt();
            if (auto* fly = static_cast<Buzzoid*>(Make(kKindBuzzoid, -4, 0))) fly->direction = 1.0f;
            watch = [this] {
                // The creature is looked up anew on each call, since it may have left the world's
                // list since the last one.
                auto* fly = static_cast<Buzzoid*>(FirstMade());
                if (!fly || !Well(fly)) return;
                if (fly->direction < 0.0f) flag = true;
                Crate* c = First();
                if (c && fly->position.x > c->position.x - 20.0f) flag2 = true;
            };
        },
        150, kCratesWallsNone,
        [this] {
            Check(Well(FirstMade()) && flag && !flag2 && Alone(),
                  "it turned before the crate, as at a block (turned %d, got past its edge %d)", flag ? 1 : 0,
                  flag2 ? 1 : 0);
        },
        -1);
    // 54
    Add(
        "a red boss turns at a crate held on a belt",
        [this, bossCells, touched] {
            bossCells();
            // The signs run opposite to the blue boss below, which starts in the same column: here
            // facing starts at -1, and turned means above 0.
            if (auto* boss = static_cast<RedBoss*>(Make(kKindRedBoss, -7, 0))) boss->facing = -1.0f;
            watch = [this, touched] {
                auto* boss = static_cast<RedBoss*>(FirstMade());
                if (!boss || !Well(boss)) return;
                if (boss->facing > 0.0f) flag = true;
                if (touched(boss)) flag2 = true;
            };
        },
        400, kCratesWallsNone,
        [this] {
            Check(FirstMade() && flag && !flag2, "it turned without touching it (turned %d, touched %d)", flag ? 1 : 0,
                  flag2 ? 1 : 0);
        },
        -1);
    // 55
    Add(
        "a blue boss turns at a crate held on a belt",
        [this, bossCells, touched] {
            bossCells();
            if (auto* boss = static_cast<Boss*>(Make(kKindBoss, -7, 0))) boss->direction = 1.0f;
            watch = [this, touched] {
                auto* boss = static_cast<Boss*>(FirstMade());
                if (!boss || !Well(boss)) return;
                if (boss->direction < 0.0f) flag = true;
                if (touched(boss)) flag2 = true;
            };
        },
        400, kCratesWallsNone,
        [this] {
            Check(FirstMade() && flag && !flag2, "it turned without touching it (turned %d, touched %d)", flag ? 1 : 0,
                  flag2 ? 1 : 0);
        },
        -1);
    // 56
    Add(
        "acid drips onto a crate held on a belt",
        [this, heldOnBelt, dripColumn] {
            heldOnBelt();
            dripColumn();
            Make(kKindDrip, 1, -6);
            watch = [this] {
                Crate* c = First();
                if (!c) return;
                for (int i = 0; i < gWorld->objects.mCount; ++i) {
                    // Drops don't come from Make, so they aren't in the made list and have to be
                    // found by kind among the world's objects.
                    auto* p = static_cast<Player*>(gWorld->objects[i]);
                    if (!p || p->kind != kKindAcid || p->IsKilled()) continue;
                    if (std::fabs(p->position.x - c->position.x) > 20.0f) continue;
                    flag = true;
                    if (p->position.y > c->position.y) flag2 = true;
                }
            };
        },
        200, kCratesWallsNone,
        [this] {
            Check(flag && !flag2 && Alone(), "drops fell, and none went into the crate (dropped %d, in %d)",
                  flag ? 1 : 0, flag2 ? 1 : 0);
        },
        -1);
    // 57
    Add(
        "a blue guy turns at a crate held on a belt",
        [this, heldOnBelt, dripColumn] {
            heldOnBelt();
            dripColumn();
            Make(kKindBlueGuy, 1, -2);
            watch = [this] {
                Player* guy = FirstMade();
                if (!guy || !Well(guy)) return;
                Crate* c = First();
                // The crate's top edge lies 20 units above its centre and a greater y is lower, so
                // this is true once the guy's centre is below that edge.
                if (c && guy->position.y > c->position.y - 20.0f) flag2 = true;
            };
        },
        200, kCratesWallsNone,
        [this] { Check(FirstMade() && !flag2, "it never got into the crate (%d)", flag2 ? 1 : 0); }, -1);
    // 58
    Add(
        "an explozor breaks a crate",
        [this] {
            CrateAt(2, 0);
            RobotAt(-1, 0);
            gWorld->robot->apps[kAppDefense] = true;
            gWorld->robot->apps[kAppExplozor] = true;
        },
        40, kShoot, [this] { Check(Live().empty(), "it broke"); }, -1);
    // 59
    Add(
        "a crate pushed onto a button sends its key, once",
        [this, button] {
            // The push lasts at most 40 updates of 2 units, 80 in all, so the crate can't get past
            // the centre of the button's cell in column 2.
            button(2, 0, kCratesWallsKey);
            RobotAt(-1, 0);
            CrateAt(0, 0);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        50, kCratesWallsRight,
        [this, pressed] {
            const bool on = pressed();
            Check(on && keys == 1, "sent %d times, pressed %d", keys, on ? 1 : 0);
        },
        40);
    // 60
    Add(
        "  ...pushed off it: no more", [] {}, 40, kCratesWallsRight,
        [this, pressed] {
            // Goes on with the watch and the count of scenario 59, so a count still at 1 means
            // that leaving the button sent nothing.
            const bool on = pressed();
            Check(keys == 1 && !on, "sent %d times, pressed %d", keys, on ? 1 : 0);
        },
        30);
    // 61
    Add(
        "a belt carries two crates over a button: each sends the key",
        [this, button] {
            BeltSpeed(0.2f);
            for (int dx = -6; dx <= 6; ++dx) PutBelt(dx, 1, kTileBeltRight);
            button(2, 0, kCratesWallsKey);
            // At 1 unit an update this crate needs 280 of the 300 updates for the 7 columns to the
            // button. The crates start 80 units apart, which leaves 40 between their edges, so the
            // button lies free between the two presses.
            CrateAt(-5, 0);
            CrateAt(-3, 0);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        300, kCratesWallsNone, [this] { Check(keys == 2, "sent %d times", keys); }, -1);
    // 62
    Add(
        "a crate landing on a button sends its key",
        [this, button] {
            button(0, 0, kCratesWallsKey);
            CrateAt(0, -4);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        60, kCratesWallsNone, [this] { Check(keys == 1 && At(0, 0), "sent %d times", keys); }, -1);
    // 63
    Add(
        "a crate falling past a button in the air: nothing",
        [this, button] {
            // The button hangs two rows above the crate's resting place, with no solid cell under
            // it. At(0, 0) in the check shows that the crate did pass it on its way to the floor.
            button(0, -2, kCratesWallsKey);
            CrateAt(0, -5);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        80, kCratesWallsNone, [this] { Check(keys == 0 && At(0, 0), "sent %d times", keys); }, -1);
    // 64
    Add(
        "a button not on solid ground: a crate on a crate doesn't press it",
        [this, button] {
            button(0, -1, kCratesWallsKey);
            // This crate fills the button's own cell, but what lies under that cell is another
            // crate and not a grid block.
            CrateAt(0, -1);
            CrateAt(0, 0);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        30, kCratesWallsNone, [this] { Check(keys == 0 && At(0, -1), "sent %d times", keys); }, -1);
    // 65
    Add(
        "a button without a key: nothing",
        [this, button] {
            button(0, 0, 0);
            CrateAt(0, -3);
            keys = 0;
            watch = [this] {
                // Counts all keys of the update instead of looking for one number, so that a send
                // under any other number would show too.
                if (gWorld) keys += static_cast<int>(gWorld->keysThisTick.size());
            };
        },
        60, kCratesWallsNone,
        [this, pressed] {
            const bool on = pressed();
            Check(on && keys == 0, "keys sent %d, pressed %d", keys, on ? 1 : 0);
        },
        -1);
    // 66
    Add(
        "the robot and a red guy don't press it",
        [this, button] {
            button(1, 0, kCratesWallsKey);
            Make(kKindRedGuy, 3, 0);
            RobotAt(-1, 0);
            keys = 0;
            watch = WatchKey(kCratesWallsKey);
        },
        60, kCratesWallsRight, [this] { Check(keys == 0, "sent %d times", keys); }, -1);
    // 67
    Add(
        "a pushed crate on a button opens a keyed door",
        [this, button] {
            button(2, 0, kCratesWallsKey);
            PutCell(6, 0, 37);
            World* w = gWorld;
            const size_t size = static_cast<size_t>(w->gridWidth) * static_cast<size_t>(w->gridHeight);
            // The layer holds one value per cell, row by row: in a grid 100 wide, cell (6, 3) has
            // index 3 * 100 + 6 = 306. A layer of another size is left alone, since that index
            // wouldn't fit it.
            if (w->keyLayer.empty()) w->keyLayer.assign(size, 0);
            const IPoint door = Cell(6, 0);
            if (w->InGrid(door.x, door.y) && w->keyLayer.size() == size)
                w->keyLayer[static_cast<size_t>(door.y) * static_cast<size_t>(w->gridWidth) +
                            static_cast<size_t>(door.x)] = kCratesWallsKey;
            RobotAt(-1, 0);
            CrateAt(0, 0);
        },
        60, kCratesWallsRight,
        [this, grid] {
            const int code = grid(6, 0);
            Check(code == 0, "the door went (%d)", code);
        },
        40);
    // 68
    Add(
        "a shot stops at a crate",
        [this] {
            CrateAt(2, 0);
            RobotAt(-1, 0);
            gWorld->robot->apps[kAppDefense] = true;
            // Scenario 58 switched this app on and Arena doesn't switch it off again. With it on,
            // the shot would break the crate instead of stopping there.
            gWorld->robot->apps[kAppExplozor] = false;
            // Stands in the line of fire two columns behind the crate, so finding it whole shows
            // that no shot got past.
            PutCell(4, 0, 3);
        },
        40, kShoot,
        [this, grid] { Check(Live().size() == 1 && grid(4, 0) == 3, "the crate stays, the brick behind it too"); }, -1);
}
