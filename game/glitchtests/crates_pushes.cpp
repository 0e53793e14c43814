// Scenarios 1 to 34: pushes, ledges, holes, creatures, belts and stacks.
#include <algorithm>
#include <cmath>

#include "game/entities/crate.h"
#include "game/entities/player.h"
#include "game/entities/red_guy.h"
#include "game/entities/robot.h"
#include "game/glitchtests/crates_test.h"
#include "game/glitchtests/glitch_driver.h"
#include "game/world/world.h"

namespace {
// Registers crate scenarios, each a small scene made of a setup, the action held meanwhile and a
// check at the end. Setups place the robot, crates, creatures, walls and belts around a common
// origin cell; some also install a watch function that gathers numbers while the scene runs.
// Results pass between these lambdas through members such as mark, others and watch. Scenarios
// whose title starts with dots go on from the scene before them, so the order of the Add calls
// must be kept.
constexpr int kCratesPushesRight = 2;
constexpr int kCratesPushesNone = 0;
}  // namespace

// Rows grow downward: row 1 is the floor, row 0 stands on it and row -1 is above that. A cell is
// 40 pixels wide, so an offset of 39 leaves one pixel over the starting column. PutCell is given 1
// for a solid cell, 0 for an open one and 2 for goo. The lambdas capture this, so they may run
// only while the test object lives.
void CratesTest::BuildPushes() {
    // 1
    Add(
        "a push on the ground, at half walking speed",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            watch = WatchPush(2.0f);
        },
        24, kCratesPushesRight,
        [this] {
            // Besides moving in steps of 2, the crate must stay within half a pixel of the robot,
            // and the robot must name it as the pushed one.
            Crate* c = First();
            Check(c && c->pushSpeed > 0.0f && gWorld->robot->pushedCrate == c && steps > 14 && maxGap < 0.5f,
                  "the robot pushes it, steps of 2: %d (others %d), against it (gap up to %.2f)", steps, others,
                  static_cast<double>(maxGap));
        },
        -1);
    // 2
    Add(
        "  ...let go, it stops where it is, between cells",
        [this] {
            // The counters still hold values from the push in scenario 1 and are cleared before
            // the new watch starts.
            lastX = 0.0f;
            others = 0;
            watched = 0;
            watch = WatchStill(2);
        },
        20, kCratesPushesNone,
        [this] {
            Crate* c = First();
            const float a = XOff(0);
            // Kept for the next scenario, which measures its progress from here.
            mark = a;
            Check(c && others == 0 && c->pushSpeed == 0.0f && a > 1.0f && a < 39.0f && !gWorld->robot->pushedCrate,
                  "it stays %.2f on, between cells (moved %d updates)", static_cast<double>(a), others);
        },
        -1);
    // 3
    Add(
        "  ...and the push goes on when the robot walks on", [] {}, 20, kCratesPushesRight,
        [this] {
            Crate* c = First();
            const float a = XOff(0);
            // Had the crate stopped at 30, it would now have to be past 50, so beyond the next
            // cell border at 40.
            Check(c && a > mark + 20.0f && gWorld->robot->pushedCrate == c, "pushed on (%.2f)", static_cast<double>(a));
        },
        -1);
    // 4
    Add(
        "no push without the tracks app",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            gWorld->robot->apps[kAppTracks] = false;
        },
        30, kCratesPushesRight,
        [this] { Check(At(0, 0) && Moving() == 0 && !gWorld->robot->pushedCrate, "the crate stays"); }, -1);
    // 5
    Add(
        "a long push, the direction held",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
        },
        70, kCratesPushesRight,
        [this] {
            const float a = XOff(0);
            // More than 100 pixels is over two and a half cells, too far for a push that ends at
            // the next cell.
            Check(First() && a > 100.0f && Alone(), "the crate went on and on (%.2f)", static_cast<double>(a));
        },
        -1);
    // 6
    Add(
        "a push refused against a wall",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            PutCell(1, 0, 1);
        },
        30, kCratesPushesRight, [this] { Check(At(0, 0) && Moving() == 0, "the crate stays"); }, -1);
    // 7
    Add(
        "a push refused against a second crate",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            CrateAt(1, 0);
        },
        30, kCratesPushesRight, [this] { Check(At(0, 0) && At(1, 0) && Moving() == 0, "both stay"); }, -1);
    // 8
    Add(
        "a push refused in the air",
        [this] {
            // The pillar lifts the crate to row -1 and the robot starts one row higher, in the
            // column beside it. It passes the crate's side while falling, with the push direction
            // held.
            PutCell(0, 0, 1);
            CrateAt(0, -1);
            RobotAt(-1, -2);
        },
        30, kCratesPushesRight,
        [this] { Check(At(0, -1) && Moving() == 0, "the crate on its pillar stays as the robot falls past"); }, -1);
    // 9
    Add(
        "pushed off a ledge: to the edge, then straight down",
        [this] {
            // Only the floor cell of column 1 is opened, so the pit is exactly one crate wide and
            // one deep.
            PutCell(1, 1, 0);
            RobotAt(-1, 0);
            CrateAt(0, 0);
        },
        80, kCratesPushesRight, [this] { Check(At(1, 1) && Alone(), "the crate rests in the pit"); }, 30);
    // 10
    Add(
        "a crate with a pixel on a ledge stays",
        [this] {
            // Columns 1 to 3 lose two rows of floor, so the crate's only support is column 0. At
            // offset 39 it spans 39 to 79 and has the pixel from 39 to 40 left to stand on.
            for (int dx = 1; dx <= 3; ++dx) PutCell(dx, 1, 0);
            for (int dx = 1; dx <= 3; ++dx) PutCell(dx, 2, 0);
            CrateAt(0, 0, 39.0f);
            lastX = 0.0f;
            others = 0;
            watched = 0;
            watch = WatchStill(0);
        },
        30, kCratesPushesNone,
        [this] {
            Crate* c = First();
            const float a = XOff(0);
            Check(c && !c->falling && std::fabs(a - 39.0f) < 0.001f && others == 0, "it stands (%.3f)",
                  static_cast<double>(a));
        },
        -1);
    // 11
    Add(
        "a crate with less than a pixel on a ledge slides off and falls",
        [this] {
            for (int dx = 1; dx <= 3; ++dx) PutCell(dx, 1, 0);
            for (int dx = 1; dx <= 3; ++dx) PutCell(dx, 2, 0);
            // A new floor in row 3 makes row 2 the bottom, which is where the check expects the
            // crate.
            PutCell(1, 3, 1);
            CrateAt(0, 0, 39.5f);
            // A marker for "not falling yet". It makes the watch below store the position only
            // once, at the first falling update, and it fails the check if the crate never falls.
            mark = -999.0f;
            watch = [this] {
                Crate* c = First();
                if (c && c->falling && mark == -999.0f) mark = c->position.x - Centre(1, 0).x;
            };
        },
        60, kCratesPushesNone,
        [this] {
            // The comparison is exact on purpose: the crate started at 39.5 and must have been set
            // to 40, the position of column 1, before it dropped.
            Check(mark == 0.0f && At(1, 2), "it fell from exactly the next column (%.4f), to the bottom",
                  static_cast<double>(mark));
        },
        -1);
    // 12
    Add(
        "pushed off a high ledge from between cells: it drops into a hole its size far below",
        [this] {
            // The ledge ends at column 0, four rows above the normal floor. The crate starts at
            // -40 + 7 = -33, so steps of 2 take it from 39 to 41 and never exactly onto column 1
            // at 40. It still has to drop straight down into the one-cell hole.
            for (int dx = -6; dx <= 0; ++dx) PutCell(dx, -4, 1);
            PutCell(1, 1, 0);
            RobotAt(-2, -5);
            CrateAt(-1, -5, 7.0f);
        },
        120, kCratesPushesRight, [this] { Check(At(1, 1) && Alone(), "it fell into the hole"); }, 60);
    // 13
    Add(
        "a belt carries it over a hole its size: it drops in",
        [this] {
            BeltSpeed(0.27f);
            for (int dx = -6; dx <= 6; ++dx) PutBelt(dx, 1, kTileBeltRight);
            // Comes after the loop, which also puts a belt in column 2; the other way round the
            // hole would be covered again.
            PutCell(2, 1, 0);
            CrateAt(-4, 0, 3.0f);
        },
        200, kCratesPushesNone, [this] { Check(At(2, 1) && Alone(), "it fell into the hole"); }, -1);
    // 14
    Add(
        "pushed over a hole its size from between cells: it drops in",
        [this] {
            // The hole spans 80 to 120. From offset 5, steps of 2 lead to 79 and then 81, where
            // the crate would reach one pixel over the far edge. The drop must therefore be caught
            // between two steps.
            PutCell(2, 1, 0);
            RobotAt(-1, 0);
            CrateAt(0, 0, 5.0f);
        },
        100, kCratesPushesRight, [this] { Check(At(2, 1) && Alone(), "it fell into the hole"); }, 60);
    // 15
    Add(
        "a crate lands on a red guy",
        [this] {
            CrateAt(0, -5);
            Make(kKindRedGuy, 0, 0);
        },
        60, kCratesPushesNone,
        [this] {
            // made is tested first because front() on an empty container is undefined.
            Check(!made.empty() && GoneOrDying(made.front()), "the red guy dies");
            Check(At(0, 0), "the crate rests where it was");
        },
        -1);
    // 16
    Add(
        "a crate lands on the robot",
        [this] {
            RobotAt(0, 0);
            CrateAt(0, -5);
        },
        40, kCratesPushesNone, [this] { Check(deaths == 1, "the robot dies (%d)", deaths); }, -1);
    // 17
    Add(
        "the robot rides a falling crate down",
        [this] {
            // A single block holds up the crate, with the robot on top of it. Taking the block
            // away later starts the ride.
            PutCell(0, -1, 1);
            CrateAt(0, -2);
            RobotAt(0, -3);
            mark = 0.0f;
        },
        30, kCratesPushesNone,
        [this] {
            // Judges nothing. It notes the robot's height and removes the support, so that the
            // next scenario sees the fall.
            mark = gWorld->robot->position.y;
            PutCell(0, -1, 0);
        },
        -1);
    // 18
    Add(
        "  ...", [] {}, 40, kCratesPushesNone,
        [this] {
            Robot* robot = gWorld->robot;
            const float fell = robot->position.y - mark;
            // The crate drops from row -2 to row 0, two cells or 80 pixels, and the robot must end
            // within 2 pixels of that. A respawnTicks of 0 shows that it didn't die on the way.
            Check(robot->respawnTicks == 0 && At(0, 0) && std::fabs(robot->position.y - (mark + 80.0f)) < 2.0f,
                  "it rode down two cells, alive (%.1f)", static_cast<double>(fell));
        },
        -1);
    // 19
    Add(
        "a column of three loses its floor: they fall one by one",
        [this] {
            CrateAt(0, -2);
            CrateAt(0, -1);
            CrateAt(0, 0);
            mark = 0.0f;
        },
        1, kCratesPushesNone,
        [this] {
            // The floor goes only after the column has been set up, and the watch is installed at
            // the same moment, so it sees the fall from its start.
            PutCell(0, 1, 0);
            watch = [this] {
                const std::vector<Crate*> live = Live();
                // Without exactly three crates the span below would mean nothing, and live[0]
                // might not exist.
                if (live.size() != 3) return;
                float low = live[0]->position.y;
                float high = low;
                for (Crate* c : live) {
                    low = std::min(low, c->position.y);
                    high = std::max(high, c->position.y);
                }
                // Three touching crates span two cells, 80 pixels, between the top and bottom
                // positions. If the lowest is 6 pixels ahead the span is 86 and mark becomes 6;
                // the largest value is kept.
                mark = std::max(mark, high - low - 80.0f);
            };
        },
        -1);
    // 20
    Add(
        "  ...", [] {}, 80, kCratesPushesNone,
        [this] {
            Check(At(0, 1) && At(0, 0) && At(0, -1) && Live().size() == 3, "all three rest one cell lower");
            // A column that fell as one block would leave mark at 0.
            Check(mark > 0.0f, "they came apart as they fell (%.2f)", static_cast<double>(mark));
        },
        -1);
    // 21
    Add(
        "a column of three sinks into one goo block",
        [this] {
            // One goo cell has to take all three crates in turn, so the check also asks that the
            // cell still holds 2 afterwards.
            PutCell(0, 1, 2);
            CrateAt(0, -2);
            CrateAt(0, -1);
            CrateAt(0, 0);
        },
        300, kCratesPushesNone,
        [this] {
            const int live = static_cast<int>(Live().size());
            const IPoint c = Cell(0, 1);
            Check(live == 0 && gWorld->GetGrid(c.x, c.y) == 2, "all sank, the goo stays (%d crates)", live);
        },
        -1);
    // 22
    Add(
        "a red guy pushed aside",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            // Make's result is tested before use. The guy faces left, towards the crate that comes
            // at him.
            if (auto* guy = static_cast<RedGuy*>(Make(kKindRedGuy, 1, 0))) guy->facing = -1.0f;
            PutCell(6, 0, 1);
        },
        22, kCratesPushesRight,
        [this] {
            Player* guy = FirstMade();
            // He must be alive and more than 10 pixels past his starting column, so surviving
            // without being moved isn't enough.
            Check(guy && Well(guy) && guy->position.x > Centre(1, 0).x + 10.0f, "it lives, pushed on");
        },
        -1);
    // 23
    Add(
        "a red guy squeezed against a wall",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            Make(kKindRedGuy, 1, 0);
            // The wall is right behind the guy's cell, so unlike in the scenario before he has no
            // room to give way.
            PutCell(2, 0, 1);
        },
        30, kCratesPushesRight, [this] { Check(!made.empty() && GoneOrDying(made.front()), "it dies"); }, -1);
    // 24
    Add(
        "a worm crushed in its block",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, 0);
            // No wall stands behind the worm, yet it must die where a red guy would be pushed
            // along.
            Make(kKindGreenguy, 1, 0);
        },
        22, kCratesPushesRight, [this] { Check(!made.empty() && GoneOrDying(made.front()), "it dies"); }, -1);
    // 25
    Add(
        "a belt carries a crate off its end, into a pit",
        [this] {
            // The belt ends at column 1, and column 2 is open for two rows above a solid cell in
            // row 3. The crate must come to rest in row 2.
            for (int dx = -2; dx <= 1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(2, 1, 0);
            PutCell(2, 2, 0);
            PutCell(2, 3, 1);
            CrateAt(-2, 0);
        },
        150, kCratesPushesNone, [this] { Check(At(2, 2) && Alone(), "it rests at the bottom of the pit"); }, -1);
    // 26
    Add(
        "a crate blocked on a belt stays, the belt moving under it",
        [this] {
            for (int dx = -2; dx <= 1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            // The wall stops the crate on column 1, the last belt cell. It must stay there while
            // beltCode is still set, so being blocked doesn't release it from the belt.
            PutCell(2, 0, 1);
            CrateAt(-2, 0);
        },
        150, kCratesPushesNone,
        [this] {
            Crate* c = First();
            Check(c && std::fabs(c->position.x - Centre(1, 0).x) < 0.01f && c->beltCode != 0 && Alone(),
                  "it stands against the wall, still held by the belt");
        },
        -1);
    // 27
    Add(
        "two belts run into each other: it stays on its own",
        [this] {
            // The belts meet between columns -1 and 0. The crate has to stop on -1, the last cell
            // that runs right, without swinging back and forth.
            for (int dx = -3; dx <= -1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            for (int dx = 0; dx <= 2; ++dx) PutBelt(dx, 1, kTileBeltLeft);
            CrateAt(-3, 0);
        },
        150, kCratesPushesNone,
        [this] {
            const float a = XOff(-1);
            Check(std::fabs(a) < 0.01f, "it stops where the other belt starts (%.1f)", static_cast<double>(a));
        },
        -1);
    // 28
    Add(
        "a belt carries a crate onto the robot, one cell before a wall",
        [this] {
            for (int dx = -3; dx <= -1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(1, 0, 1);
            RobotAt(0, 0);
            // Cleared so that being crushed can kill the robot; the wall in column 1 leaves it
            // nowhere to go.
            gWorld->robot->invulnerableTicks = 0;
            CrateAt(-3, 0);
        },
        150, kCratesPushesNone, [this] { Check(deaths == 1, "the robot dies (%d)", deaths); }, -1);
    // 29
    Add(
        "a belt carries a crate onto a red guy, one cell before a wall",
        [this] {
            for (int dx = -3; dx <= -1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            PutCell(1, 0, 1);
            Make(kKindRedGuy, 0, 0);
            CrateAt(-3, 0);
        },
        150, kCratesPushesNone, [this] { Check(!made.empty() && GoneOrDying(made.front()), "the red guy dies"); }, -1);
    // 30
    Add(
        "a belt carries a crate onto the robot, two cells before a wall",
        [this] {
            for (int dx = -3; dx <= -1; ++dx) PutBelt(dx, 1, kTileBeltRight);
            // With the wall one cell further away than in scenario 28, the robot has a free cell
            // to be pushed into. It must live and have moved more than 10 pixels.
            PutCell(2, 0, 1);
            RobotAt(0, 0);
            CrateAt(-3, 0);
        },
        150, kCratesPushesNone,
        [this] {
            Check(deaths == 0 && gWorld->robot->position.x > Centre(0, 0).x + 10.0f,
                  "the robot is pushed aside, alive");
        },
        -1);
    // 31
    Add(
        "a crate on a belt carries the robot on top",
        [this] {
            for (int dx = -4; dx <= 4; ++dx) PutBelt(dx, 1, kTileBeltRight);
            CrateAt(-4, 0);
            RobotAt(-4, -1);
            // Taken after the robot is placed, so only the ride is measured. More than 40 pixels
            // means over one cell.
            mark = gWorld->robot->position.x;
        },
        40, kCratesPushesNone,
        [this] {
            const float d = gWorld->robot->position.x - mark;
            Check(d > 40.0f, "the robot rode along (%.1f)", static_cast<double>(d));
        },
        -1);
    // 32
    Add(
        "a stack pushed from the bottom: the top rides along",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, -1);
            CrateAt(0, 0);
        },
        50, kCratesPushesRight,
        [this] {
            const std::vector<Crate*> live = Live();
            const float centre = Centre(0, 0).x;
            const bool two = live.size() == 2;
            // With any count but two, both offsets become -999 and live isn't indexed. Their
            // difference would then be 0, so the check tests the count as well.
            const float a = two ? live[0]->position.x - centre : -999.0f;
            const float b = two ? live[1]->position.x - centre : -999.0f;
            Check(!At(0, -1) && two && std::fabs(a - b) < 0.01f && a > 10.0f, "both moved on together (%.2f, %.2f)",
                  static_cast<double>(a), static_cast<double>(b));
        },
        30);
    // 33
    Add(
        "a stack whose top crate is blocked",
        [this] {
            RobotAt(-1, 0);
            CrateAt(0, -1);
            CrateAt(0, 0);
            // The wall is level with the top crate only. The bottom one can be pushed out from
            // under it, while the top one is held back in column 0.
            PutCell(1, -1, 1);
        },
        40, kCratesPushesRight, [] {}, 30);
    // 34
    Add(
        "  ...the top one falls in place", [] {}, 60, kCratesPushesNone,
        [this] {
            const std::vector<Crate*> live = Live();
            bool anyFalling = false;
            // The flags are judged along with the positions, so a crate still on its way down
            // doesn't pass as landed.
            for (Crate* c : live) anyFalling = anyFalling || c->falling;
            Check(At(0, 0) && live.size() == 2 && !anyFalling, "the bottom moved on, the top fell where it was");
        },
        -1);
}
