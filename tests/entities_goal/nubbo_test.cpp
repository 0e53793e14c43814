// The goal: settling, falling, belts, goo and spikes, getting lost and
// winning the level.

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/anim_goosink.h"
#include "game/entities/crate.h"
#include "game/entities/nubbo.h"
#include "game/levels/savegame.h"
#include "tests/support/world_text.h"

namespace {

// Counts the wins the goal asks for.
class WinWorld : public World {
public:
    // Replaces what World does on a win, so a test can go on with the same World and count.
    void Win() override { ++wins; }
    int wins = 0;
};

// The World is declared after the services and so destroyed before them, which leaves them in
// place while its objects go. nubbo belongs to the World and is replaced by every Make.
class NubboTest : public ::testing::Test {
protected:
    void Make(const std::vector<std::string>& rows) {
        // The old World goes first, so two never exist side by side.
        world.reset();
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = 2;
        world = std::make_unique<WinWorld>();
        gPhysicsVersionOverride = saved;
        test_world::FillFromText(*world, rows);
        nubbo = world->nubbo;
        // A failed ASSERT leaves only Make, not the test that called it.
        ASSERT_NE(nubbo, nullptr);
        // The view far away unless a test sets it.
        world->activeView = KespRect(-100000.0f, -100000.0f, 1.0f, 1.0f);
    }
    void Keep(KespPoint robotAt) {
        if (world->robot) world->robot->position = robotAt;
    }
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<WinWorld> world;
    Nubbo* nubbo = nullptr;
};

TEST_F(NubboTest, SettlesOnItsFirstUpdate) {
    Make({"N", ".", ".", "#"});
    nubbo->Update();
    EXPECT_FALSE(nubbo->settlePending);
    EXPECT_FALSE(nubbo->falling);
    KespRect r = nubbo->WorldBox();
    // Resting means the box as it stands is free, yet one unit more of height touches the ground.
    r.h += 1.0f;
    EXPECT_TRUE(world->Collide(r));
    r.h -= 1.0f;
    EXPECT_FALSE(world->Collide(r));
}

TEST_F(NubboTest, FallsWhenTheGroundOpensAndLandsOnACellCentre) {
    Make({"N..", "...", "...", "...", "###", "###"});
    nubbo->Update();
    ASSERT_FALSE(nubbo->falling);
    // Open the ground under it: falling from the next update.
    world->SetGrid(0, 4, 0);
    nubbo->Update();
    EXPECT_TRUE(nubbo->falling);
    for (int t = 0; t < 30 && nubbo->falling; ++t) nubbo->Update();
    EXPECT_FALSE(nubbo->falling);
    EXPECT_EQ(nubbo->fallSpeed, 0.0f);
    IPoint c = World::WorldToGrid(nubbo->position);
    // It rests 5 above the centre of its cell: in row 4, with cells of 40, the centre is 180 and
    // the goal stands at 175.
    EXPECT_EQ(nubbo->position.y, world->GridToWorld(c.x, c.y).y - 5.0f);
}

TEST_F(NubboTest, FallSpeedCapsAt20And15InSlowLiquid) {
    struct Case {
        char fill;
        float step;
        float cap;
    };
    for (Case c : {Case{'.', 0.25f, 20.0f}, Case{'l', 0.05f, 1.5f}}) {
        // 400 rows are 16000 units deep, and 100 ticks at no more than 20 use under 2000, so the
        // bottom is never reached.
        std::vector<std::string> rows(400, std::string(1, c.fill));
        rows[0] = "N";
        Make(rows);
        // The start cell holds the goal's letter instead of liquid, so it is filled by hand to
        // have the slow step from the first tick.
        if (c.fill == 'l') world->SetGrid(0, 0, 63);
        nubbo->settlePending = false;
        nubbo->falling = true;
        float expected = 0.0f;
        for (int t = 0; t < 100; ++t) {
            IPoint cell = World::WorldToGrid(nubbo->position);
            // The cell is read before the update, as its content at the start of the tick sets the
            // step. In air 0.25 a tick reaches the cap of 20 after 80 ticks.
            float step = world->GetGrid(cell.x, cell.y) == 63 ? 0.05f : 0.25f;
            expected = std::min(expected + step, step == 0.05f ? 1.5f : 20.0f);
            nubbo->Update();
            ASSERT_EQ(nubbo->fallSpeed, expected) << t;
            ASSERT_LE(nubbo->fallSpeed, c.cap);
        }
        EXPECT_EQ(nubbo->fallSpeed, c.fill == '.' ? 20.0f : 1.5f);
    }
}

TEST_F(NubboTest, ACrateUnderAnyProbeHoldsIt) {
    const float offsets[3] = {0.0f, -15.0f, 15.0f};
    for (float dx : offsets) {
        Make({"...", ".N.", "...", "..."});
        // Otherwise the first update would settle the goal down to the ground before the probes
        // are tried.
        nubbo->settlePending = false;
        Crate* crate = new Crate();
        world->objects.Add(crate);
        // A crate box covering only the probe point (x + dx, y + 25).
        crate->position = KespPoint(nubbo->position.x + dx + (dx < 0.0f ? -19.0f : (dx > 0.0f ? 19.0f : 0.0f)),
                                    nubbo->position.y + 25.0f + 19.0f);
        nubbo->Update();
        EXPECT_FALSE(nubbo->falling) << dx;
    }
    // The same grid without a crate: now it falls, so it was the crate that held it above.
    Make({"...", ".N.", "...", "..."});
    nubbo->settlePending = false;
    nubbo->Update();
    EXPECT_TRUE(nubbo->falling);
}

TEST_F(NubboTest, LostOnlyOnceOutsideTheNearView) {
    Make({"N"});
    nubbo->settlePending = false;
    nubbo->falling = true;
    nubbo->position = KespPoint(20.0f, 150.0f);  // row 3, below the one-row grid
    // This view contains the goal, so being below the grid is not yet enough to lose it.
    world->activeView = KespRect(-1000.0f, -1000.0f, 5000.0f, 5000.0f);
    nubbo->Update();
    EXPECT_FALSE(nubbo->IsKilled());
    EXPECT_FALSE(world->nubboLost);
    world->activeView = KespRect(-1000.0f, -1000.0f, 10.0f, 10.0f);
    nubbo->Update();
    EXPECT_TRUE(nubbo->IsKilled());
    EXPECT_TRUE(world->nubboLost);
    // The World must drop its pointer along with the kill, or it would keep one to an object about
    // to go.
    EXPECT_EQ(world->nubbo, nullptr);
}

TEST_F(NubboTest, TheRobotWithin35Wins) {
    struct Case {
        float dx;
        bool falling;
        bool wins;
    };
    // The limit is strict: 34.9 wins and 35.0 does not. It holds on both sides and also during a
    // fall.
    const Case cases[] = {{34.9f, false, true}, {35.0f, false, false}, {20.0f, true, true}, {-34.0f, false, true}};
    for (const Case& c : cases) {
        Make({"N....", "#####"});
        // The grid has no robot, so one is made here and has to be entered both as world->robot
        // and in the object list.
        world->robot = new Robot();
        world->objects.Add(world->robot);
        // Settles the goal first, since the robot is placed relative to its final position.
        nubbo->Update();
        nubbo->falling = c.falling;
        world->robot->position = KespPoint(nubbo->position.x + c.dx, nubbo->position.y);
        // Cleared so that only the next update is counted.
        world->wins = 0;
        nubbo->Update();
        EXPECT_EQ(world->wins, c.wins ? 1 : 0) << c.dx;
    }
}

TEST_F(NubboTest, GooAndSpikesBelowEndIt) {
    Make({"N", "~"});
    nubbo->settlePending = false;
    nubbo->position.y = 20.0f;
    nubbo->Update();
    EXPECT_TRUE(nubbo->IsKilled());
    EXPECT_TRUE(world->nubboLost);
    EXPECT_EQ(world->nubbo, nullptr);
    EXPECT_EQ(fake.Count("sound sounds://gooped 1.000000 1.000000"), 1);
    // The sinking goal lives on as an effect drawn behind the tiles, so the goo covers it.
    ASSERT_EQ(world->effectsBehindTiles.mCount, 1);
    EXPECT_NE(dynamic_cast<Anim_GooSinkNubbo*>(world->effectsBehindTiles[0]), nullptr);

    for (char spikes : {'^', 'i'}) {
        Make({"N", std::string(1, spikes)});
        nubbo->settlePending = false;
        nubbo->Update();
        EXPECT_TRUE(nubbo->IsKilled()) << spikes;
    }
    // The log runs on through both rounds, so 2 means one sound for each kind of spikes.
    EXPECT_EQ(fake.Count("sound sounds://laserouch 1.000000 1.000000"), 2);
}

TEST_F(NubboTest, BeltsCarryItAtTheBeltSpeed) {
    Make({"...N...", "...>..."});
    float x = nubbo->position.x;
    nubbo->Update();
    // Column 3 is the only belt and all three probes stand over it, at 125, 140 and 155.
    EXPECT_EQ(nubbo->position.x, x + world->beltSpeed * 5.0f);

    // Only the left probe over the belt: still the whole belt speed.
    Make({"...N...", "..>##.."});
    // With the probes 15 to each side, the left one is at 115 over the belt in column 2 (80 to
    // 120), the others at 130 and 145 over blocks.
    nubbo->position.x = 130.0f;
    x = nubbo->position.x;
    nubbo->Update();
    EXPECT_EQ(nubbo->position.x, x + world->beltSpeed * 5.0f);
}

TEST_F(NubboTest, OldFormatFieldsRoundTrip) {
    World world;
    Nubbo a;
    a.tailPhase = 2.5f;
    a.blinkTicks = 7;
    a.settlePending = false;
    a.falling = true;
    a.fallSpeed = 3.25f;
    a.gone = true;
    SaveGame out;
    out.Saving(String("nubbo.sav"));
    a.Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);
    // The buffer has to be rewound, as Load reads on from the current place.
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Nubbo b;
    b.Sync(in);
    EXPECT_EQ(b.tailPhase, 2.5f);
    EXPECT_EQ(b.blinkTicks, 7);
    EXPECT_FALSE(b.settlePending);
    EXPECT_TRUE(b.falling);
    EXPECT_EQ(b.fallSpeed, 3.25f);
    EXPECT_TRUE(b.gone);
}

}  // namespace
