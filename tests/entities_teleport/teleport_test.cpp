// Teleporter hubs, crystal slots and telepads.

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/math/crmath.h"
#include "game/entities/telematic.h"
#include "game/entities/telematic_slot.h"
#include "game/entities/telepad.h"
#include "tests/entities_guys/enemy_fixture.h"

namespace {

// MakeRoom builds the level and must run first, since Pad, Slot and AtAngle all use the hub it
// finds. Calling it again replaces the room, and pads from the earlier one must not be used any
// more.
class TeleportTest : public enemy_test::EnemyWorld {
protected:
    // A room with a hub in column 10 of row 2 and the robot on the floor.
    void MakeRoom(char hubChar = 'H') {
        // Seven rows of 24 cells: floor in row 6, the robot in column 2 of row 5, the hub in the
        // air at column 10 of row 2.
        std::vector<std::string> rows(7, std::string(24, '.'));
        rows[6] = std::string(24, '#');
        rows[5][2] = 'R';
        rows[2][10] = hubChar;
        Make(rows, 2);
        hub = world->GetTelematic(IPoint(10, 2));
        // A failed ASSERT here leaves only MakeRoom, not the test that called it.
        ASSERT_NE(hub, nullptr);
        Settle();
    }
    // Ticks until onGround passes 1, with 60 ticks as a limit so that a robot that never lands
    // cannot hang the test.
    void Settle() {
        for (int i = 0; i < 60 && !(robot->onGround > 1); ++i) Tick();
    }
    // A pad must be in two lists: the world's objects, so that it is ticked, and the hub's pads,
    // so that it can be a destination. The hub's list stays in the order of adding until a test
    // calls SortTelepads.
    Telepad* Pad(KespPoint at, int facing = 0) {
        Telepad* pad = new Telepad();
        pad->position = at;
        pad->cell = World::WorldToGrid(at);
        pad->facing = facing;
        pad->hubCell = IPoint(10, 2);
        world->objects.Add(pad);
        hub->pads.Add(pad);
        return pad;
    }
    // Row 5 is the robot's own row, just above the floor.
    Telematic_Slot* Slot(int column) {
        Telematic_Slot* slot = Put(new Telematic_Slot(), column, 5);
        slot->hubCell = IPoint(10, 2);
        return slot;
    }
    // The pad at the given angle (degrees, 0 up, clockwise) 100 units from
    // the hub.
    KespPoint AtAngle(float degrees) const {
        // World y grows downward, so the cosine is subtracted: 0 degrees is straight above the hub
        // and 90 degrees is 100 units to its right.
        float r = degrees * 0.017453292f;
        return KespPoint(hub->position.x + 100.0f * std::sin(r), hub->position.y - 100.0f * std::cos(r));
    }
    // Ticks of charging until the pad sends the robot on, from the same float
    // arithmetic.
    static int ChargeTicks() {
        // Adding 0.03 again and again gives about 0.99 after 33 ticks and 1.02 after 34, so the
        // result is 34. Looping instead of dividing keeps the same rounding as a charge built up
        // step by step.
        float charge = 0.0f;
        int n = 0;
        while (charge < 1.0f) {
            charge += 0.03f;
            ++n;
        }
        return n;
    }

    // Points into the current world and is not owned; each MakeRoom sets it anew.
    Telematic* hub = nullptr;
};

// The robot carries three crystals and is put on one slot after another. Each contact takes one
// crystal, fills the slot and plays one sound. The checks at the top of the loop show that the hub
// and its pad stay off after the first and second.
TEST_F(TeleportTest, AHubWithThreeSlotsComesOnWithTheThirdCrystal) {
    MakeRoom();
    hub->neededCrystals = 3;
    Telepad* pad = Pad(KespPoint(700.0f, 300.0f));
    std::vector<Telematic_Slot*> slots = {Slot(4), Slot(7), Slot(13)};
    robot->crystals = 3;
    for (size_t i = 0; i < slots.size(); ++i) {
        EXPECT_FALSE(hub->on) << i;
        EXPECT_FALSE(pad->enabled) << i;
        robot->position = slots[i]->position;
        // Moving the camera along keeps each slot near the view while it is ticked.
        world->camera = robot->position;
        Tick();
        EXPECT_TRUE(slots[i]->filled) << i;
        EXPECT_EQ(Sounds("sounds://crystal"), static_cast<int>(i) + 1);
    }
    EXPECT_EQ(robot->crystals, 0);
    EXPECT_TRUE(hub->on);
    EXPECT_TRUE(pad->enabled);
    EXPECT_EQ(Sounds("sounds://telematicon"), 1);
    // The glow has begun to rise within the tick that switched the hub on, and it stays at or
    // below 1.
    EXPECT_LE(hub->glow, 1.0f);
    EXPECT_GT(hub->glow, 0.0f);
}

// Adding zero crystals still makes the hub compare its count with its need, and with nothing
// needed it comes on. Other tests use the same call to switch a hub on without building slots.
TEST_F(TeleportTest, AHubWithNoSlotIsOnAtOnceSilently) {
    MakeRoom();
    Telepad* pad = Pad(KespPoint(700.0f, 300.0f));
    hub->AddCrystal(0);
    EXPECT_TRUE(hub->on);
    EXPECT_TRUE(pad->enabled);
    EXPECT_EQ(Sounds("sounds://telematicon"), 0);
    EXPECT_EQ(hub->glow, 0.0f);
    for (float target : hub->barTargets) {
        EXPECT_TRUE(target == 2.0f || target == 3.0f);
    }
}

// A broken hub goes on counting, 1 and then 5 making 6, but even far above its need of 1 it
// neither comes on nor enables its pad.
TEST_F(TeleportTest, ASwitchedOffHubNeverComesOn) {
    MakeRoom();
    hub->neededCrystals = 1;
    hub->broken = true;
    Telepad* pad = Pad(KespPoint(700.0f, 300.0f));
    hub->AddCrystal(1);
    hub->AddCrystal(5);
    EXPECT_FALSE(hub->on);
    EXPECT_FALSE(pad->enabled);
    EXPECT_EQ(hub->crystalCount, 6);
}

// Both cases start from the pad at 30 degrees. Order 1 goes to 150, 270, 30 and 150, clockwise;
// order 0 goes to 270, 150, 30 and 270. The fourth jump shows that the round closes.
TEST_F(TeleportTest, PadsAreVisitedByAngleInTheHubsTurningDirection) {
    struct Case {
        int padOrder;
        std::vector<int> order;  // indexes into the angles 30, 150, 270
    };
    const Case cases[] = {{1, {1, 2, 0, 1}}, {0, {2, 1, 0, 2}}};
    for (const Case& c : cases) {
        MakeRoom(c.padOrder ? 'W' : 'H');
        ASSERT_EQ(hub->padOrder, c.padOrder);
        // Added out of order.
        std::vector<Telepad*> pads(3);
        pads[2] = Pad(AtAngle(270.0f));
        pads[0] = Pad(AtAngle(30.0f));
        pads[1] = Pad(AtAngle(150.0f));
        hub->SortTelepads();
        // Sorting appends the first pad again at the end, so three pads give four entries. Code
        // that counts pads after a sort must allow for this closing entry.
        ASSERT_EQ(hub->pads.mCount, 4);
        EXPECT_EQ(hub->pads[3], hub->pads[0]);
        hub->AddCrystal(0);
        Telepad* from = pads[0];
        for (int next : c.order) {
            // Teleport is called directly, so no charge or standing robot is needed. It moves the
            // robot exactly onto the next pad and starts the arrival cooldown there.
            hub->Teleport(from);
            EXPECT_EQ(robot->position.x, pads[static_cast<size_t>(next)]->position.x) << c.padOrder << next;
            EXPECT_EQ(robot->position.y, pads[static_cast<size_t>(next)]->position.y) << c.padOrder << next;
            EXPECT_EQ(pads[static_cast<size_t>(next)]->arrivalCooldown, 10);
            EXPECT_EQ(hub->lastDepartureCell, World::WorldToGrid(from->position));
            from = pads[static_cast<size_t>(next)];
        }
        EXPECT_EQ(Sounds("sounds://teleport"), 4);
        EXPECT_EQ(world->flash, 1.5f);
        EXPECT_EQ(world->shake, 20.0f);
        // The log outlives MakeRoom, so it is emptied here; otherwise the next case would count
        // eight teleports instead of four.
        fake.log.clear();
    }
}

// Only the angle orders the pads. The pads a and b are both at 90 degrees but 100 and 150 units
// away, and they keep the order they were added in. The last one added stands straight up, angle
// 0, and moves to the front.
TEST_F(TeleportTest, ThePadKeyIsTheArcTangentInDegrees) {
    MakeRoom('W');
    // Equal keys keep their order (a stable sort).
    Telepad* a = Pad(AtAngle(90.0f));
    Telepad* b = Pad(KespPoint(AtAngle(90.0f).x + 50.0f, AtAngle(90.0f).y));
    Telepad* up = Pad(KespPoint(hub->position.x, hub->position.y - 10.0f));
    hub->SortTelepads();
    ASSERT_EQ(hub->pads.mCount, 4);
    EXPECT_EQ(hub->pads[0], up);
    EXPECT_EQ(hub->pads[1], a);
    EXPECT_EQ(hub->pads[2], b);
    // A hub without pads gets no closing entry, as there is no first pad to repeat.
    Telematic empty;
    empty.SortTelepads();
    EXPECT_EQ(empty.pads.mCount, 0);
}

// Covers a whole trip: charging on the first pad, the jump, and the wait on the arrival pad that
// keeps the robot from being sent straight back.
TEST_F(TeleportTest, StandingOnAPadSendsTheRobotOnAfterTheCharge) {
    MakeRoom();
    KespPoint start = robot->position;
    Telepad* first = Pad(start);
    Telepad* second = Pad(KespPoint(start.x + 200.0f, start.y));
    hub->SortTelepads();
    hub->AddCrystal(0);
    int n = ChargeTicks();
    // One tick short of the full charge the robot has not moved, and the sizzle has sounded once,
    // not once per tick.
    Ticks(n - 1);
    EXPECT_EQ(robot->position.x, start.x);
    EXPECT_EQ(Sounds("sounds://telesizzle"), 1);
    EXPECT_NEAR(first->charge, 0.03f * static_cast<float>(n - 1), 1e-4f);
    Tick();
    EXPECT_EQ(robot->position.x, second->position.x);
    EXPECT_EQ(first->charge, 0.0f);
    EXPECT_EQ(Sounds("sounds://teleport"), 1);
    // The arrival pad waits while the robot stays.
    Ticks(3 * n);
    EXPECT_EQ(second->charge, 0.0f);
    EXPECT_EQ(second->arrivalCooldown, 10);
    EXPECT_EQ(robot->position.x, second->position.x);
    // Off the pad the cooldown runs down; back on too early, nothing.
    KespPoint on = robot->position;
    robot->position.x += 100.0f;
    Ticks(5);
    EXPECT_EQ(second->arrivalCooldown, 5);
    robot->position = on;
    // Coming back with 5 left neither charges the pad nor starts the cooldown over; five more
    // ticks away are enough to end it.
    Tick();
    EXPECT_EQ(second->charge, 0.0f);
    robot->position.x += 100.0f;
    Ticks(5);
    EXPECT_EQ(second->arrivalCooldown, 0);
    robot->position = on;
    Tick();
    EXPECT_GT(second->charge, 0.0f);
}

// An offset of 9.5 is inside and exactly 10 is outside. Facings 2 and 3 reach sideways to just
// under 20, while a height difference of 9 still counts there.
TEST_F(TeleportTest, ThePadReachIsStrictAndWiderForSidePads) {
    struct Case {
        int facing;
        float dx;
        float dy;
        bool on;
    };
    const Case cases[] = {{0, 9.5f, 0.0f, true},  {0, 10.0f, 0.0f, false}, {0, 0.0f, 10.0f, false},
                          {1, 0.0f, -9.5f, true}, {2, 19.5f, 0.0f, true},  {3, -19.5f, 9.0f, true},
                          {3, 20.0f, 0.0f, false}};
    MakeRoom();
    for (const Case& c : cases) {
        Telepad pad;
        pad.facing = c.facing;
        // The offset is subtracted from the robot's place, so dx and dy tell where the robot is as
        // seen from the pad.
        pad.position = KespPoint(robot->position.x - c.dx, robot->position.y - c.dy);
        EXPECT_EQ(pad.RobotOn(), c.on) << c.facing << " " << c.dx << " " << c.dy;
    }
}

// The robot stands on an enabled pad for 50 ticks, more than the 34 a charge takes, and still
// nothing builds up.
TEST_F(TeleportTest, APadOutsideTheNearViewNeverCharges) {
    MakeRoom();
    Telepad* pad = Pad(robot->position);
    Pad(KespPoint(robot->position.x + 200.0f, robot->position.y));
    hub->AddCrystal(0);
    for (int t = 0; t < 50; ++t) {
        // The camera is set again before each tick, so the pad is out of view whenever the world
        // is ticked.
        world->camera = KespPoint(robot->position.x + 5000.0f, robot->position.y);
        Tick();
        ASSERT_EQ(pad->charge, 0.0f) << t;
    }
    EXPECT_EQ(Sounds("sounds://telesizzle"), 0);
}

// The slot remembers that the robot is near. Staying on it shows no second message, and one tick
// spent away is enough for the next approach to show it again.
TEST_F(TeleportTest, TheSlotMessageShowsOncePerApproach) {
    MakeRoom();
    Telematic_Slot* slot = Slot(6);
    KespPoint away = robot->position;
    // Reads the message timer and clears it, so each call reports only a message shown since the
    // previous call.
    auto shown = [&]() {
        bool was = world->messageTime > 0.0f;
        world->messageTime = 0.0f;
        return was;
    };
    robot->position = slot->position;
    Tick();
    EXPECT_TRUE(shown());
    EXPECT_EQ(std::string(world->messageText.c()), "NEEDS A CRYSTAL TO TELEPORT!");
    robot->position = slot->position;
    Tick();
    EXPECT_FALSE(shown());
    robot->position = away;
    Tick();
    EXPECT_FALSE(shown());
    robot->position = slot->position;
    Tick();
    EXPECT_TRUE(shown());
    EXPECT_FALSE(slot->filled);
}

// Not all of a hub is saved: broken and the bar levels are set to non-default values here and must
// come back as their defaults, false and 0.
TEST(TeleportSync, HubSlotAndPadFieldsRoundTrip) {
    World world;
    Telematic a;
    a.neededCrystals = 3;
    a.crystalCount = 2;
    a.on = true;
    a.broken = true;
    a.scroll = 4.5f;
    a.scrollSpeed = -1.0f;
    a.scrollPause = 7;
    a.pattern = 1234;
    a.patternCountdown = 3;
    a.blink = 2;
    a.flickerCountdown = 60;
    a.lightTime = 1.25f;
    a.glow = 0.5f;
    a.lastDepartureCell = IPoint(4, 9);
    a.padOrder = 1;
    a.barLevels[0] = 2.0f;
    Telematic b;
    enemy_test::RoundTrip(a, b);
    EXPECT_EQ(b.neededCrystals, 3);
    EXPECT_EQ(b.crystalCount, 2);
    EXPECT_TRUE(b.on);
    EXPECT_FALSE(b.broken);
    EXPECT_EQ(b.scroll, 4.5f);
    EXPECT_EQ(b.scrollSpeed, -1.0f);
    EXPECT_EQ(b.scrollPause, 7);
    EXPECT_EQ(b.pattern, 1234);
    EXPECT_EQ(b.patternCountdown, 3);
    EXPECT_EQ(b.blink, 2);
    EXPECT_EQ(b.flickerCountdown, 60);
    EXPECT_EQ(b.lightTime, 1.25f);
    EXPECT_EQ(b.glow, 0.5f);
    EXPECT_EQ(b.lastDepartureCell, IPoint(4, 9));
    EXPECT_EQ(b.padOrder, 1);
    EXPECT_EQ(b.barLevels[0], 0.0f);

    Telematic_Slot s;
    s.filled = true;
    s.spin = 33.0f;
    s.hubCell = IPoint(5, 6);
    s.robotNear = true;
    Telematic_Slot t;
    enemy_test::RoundTrip(s, t);
    EXPECT_TRUE(t.filled);
    EXPECT_EQ(t.spin, 33.0f);
    EXPECT_EQ(t.hubCell, IPoint(5, 6));
    EXPECT_TRUE(t.robotNear);

    Telepad p;
    // A facing outside the range 0 to 3 comes back unchanged; loading does not clamp it.
    p.facing = -7;
    p.enabled = true;
    p.hubCell = IPoint(1, 2);
    p.light = 0.75f;
    p.spin = 100.0f;
    p.charge = 0.3f;
    p.arrivalCooldown = 6;
    Telepad q;
    enemy_test::RoundTrip(p, q);
    EXPECT_EQ(q.facing, -7);
    EXPECT_TRUE(q.enabled);
    EXPECT_EQ(q.hubCell, IPoint(1, 2));
    EXPECT_EQ(q.light, 0.75f);
    EXPECT_EQ(q.spin, 100.0f);
    EXPECT_EQ(q.charge, 0.3f);
    EXPECT_EQ(q.arrivalCooldown, 6);
}

}  // namespace

namespace {

class FarPadTest : public enemy_test::EnemyWorld {};

// A pad from a file far outside the level: the robot is sent there and the
// World goes on ticking (its map window stays within the int range).
TEST_F(FarPadTest, APadFarOutsideTheLevelStillSendsTheRobot) {
    // A small level of its own is enough, as the pads are placed by hand in the loop below.
    Make({"..........", "R.........", "##########"}, 2);
    Telematic* hub = Put(new Telematic(), 5, 0);
    // As a coordinate, 1e10 is far beyond what a 32-bit int holds, so turning the robot's place
    // into map cells has to cope with it in both directions.
    for (float far : {1e10f, -1e10f}) {
        Telepad* from = new Telepad();
        from->position = robot->position;
        Telepad* to = new Telepad();
        to->position = KespPoint(far, far);
        // The hub must know only the pads of this round, or the robot could be sent to the
        // previous one's. The list is not sorted, so it holds just these two, without a closing
        // entry.
        hub->pads.Clear();
        hub->pads.Add(from);
        hub->pads.Add(to);
        world->objects.Add(from);
        world->objects.Add(to);
        hub->Teleport(from);
        EXPECT_EQ(robot->position.x, far);
        // The jump alone proves little; these ticks run the world with the robot out there.
        Ticks(3);
        // Back inside the level, so the next round's first pad is placed at a normal position.
        robot->position = world->GridToWorld(1, 1);
    }
}

}  // namespace
