// Crates: stopping at walls and crates, ledges and corners, falling,
// thuds, sinking, belts, riders, crushing, buttons and the robot's push.

#include <gtest/gtest.h>

#include <cmath>

#include <algorithm>
#include <memory>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/entities/crate.h"
#include "game/entities/crate_button.h"
#include "game/levels/savegame.h"
#include "tests/support/world_text.h"

namespace {

// Cells are 40 units wide and a crate fills one, so its edges lie 20 units from its position: a
// crate in cell (1, 1) is centred on (60, 60) with its bottom at 80. Tests either draw crates as C
// in the map or place them with AddCrate, then call Slide or Update on one crate at a time.
class CrateTest : public ::testing::Test {
protected:
    void Make(const std::vector<std::string>& rows, int physics = 2) {
        world = test_world::MakeWorld(rows, physics);
        crates.clear();
        for (int i = 0; i < world->objects.mCount; ++i) {
            Player* p = static_cast<Player*>(world->objects[i]);
            if (p->kind == kKindCrate) {
                p->live = false;
                crates.push_back(static_cast<Crate*>(p));
            }
        }
        // Maps without an R have no robot.
        if (world->robot) {
            world->robot->live = false;
            world->robot->stunTicks = 0;
        }
    }
    // Takes a position in world units, so a crate can also stand between cells, which the text map
    // can't express. The crate goes at the end of both the world's list and the fixture's.
    Crate* AddCrate(KespPoint at) {
        Crate* c = new Crate();
        c->position = at;
        world->objects.Add(c);
        crates.push_back(c);
        return c;
    }
    // Slides until the crate stops; the number of moves.
    int SlideAll(Crate* c, float dx) {
        // Slide returns the distance actually moved, and 0 once the crate is stopped. The cap of
        // 1000 keeps a crate that never stops from hanging the test.
        int n = 0;
        while (c->Slide(dx) != 0.0f && n < 1000) ++n;
        return n;
    }
    int Sounds(const char* name) const { return fake.Count(std::string("sound ") + name + " 1.000000 1.000000"); }
    test_world::RecordingServices fake;
    ScopedGameServices scoped{&fake};
    std::unique_ptr<World> world;
    std::vector<Crate*> crates;
};

// The scenarios of a crate's edges, each one row of the table.
TEST_F(CrateTest, StopsFlushAtAWallAndAtACrate) {
    // The wall in column 5 begins at x = 200 and the crate's right edge starts at 80, so there are
    // 120 units to cover. Once flush, Room reports nothing left in that direction.
    Make({"........", ".C...#..", "########"});
    SlideAll(crates[0], 3.0f);
    EXPECT_EQ(crates[0]->position.x + 20.0f, 200.0f);
    EXPECT_EQ(crates[0]->Room(3.0f), 0.0f);

    // The second crate is centred on 220, so its left edge is at 200. The way back ends at the
    // wall in column 0, whose right edge is 40.
    Make({"........", "#C...C..", "########"});
    SlideAll(crates[0], 3.0f);
    EXPECT_EQ(crates[0]->position.x + 20.0f, crates[1]->position.x - 20.0f);
    EXPECT_EQ(crates[1]->position.x, 220.0f);  // not pushed along
    SlideAll(crates[0], -3.0f);
    EXPECT_EQ(crates[0]->position.x - 20.0f, 40.0f);
}

TEST_F(CrateTest, AtALedgeItStopsWhollyOverTheGapThenFalls) {
    Make({"........", ".C......", "####....", "........", "########"});
    // The floor covers columns 0 to 3 and ends at x = 160. Sliding ends as soon as the left edge
    // gets there and no floor is left below, although nothing stands in the way. Slide doesn't
    // start the fall; the next Update does.
    SlideAll(crates[0], 3.0f);
    EXPECT_EQ(crates[0]->position.x - 20.0f, 160.0f);
    EXPECT_FALSE(crates[0]->falling);
    crates[0]->Update();
    EXPECT_TRUE(crates[0]->falling);
}

TEST_F(CrateTest, ACornerOfHalfAUnitSlidesOffToTheNearerSide) {
    struct Case {
        const char* floor;
        float left;    // the crate's left edge
        float expect;  // its left edge after one update
    };
    // In the first case the crate spans 39.5 to 79.5 and the floor ends at 40, so half a unit
    // holds it on the left. In the second it spans 40.5 to 80.5 and the floor begins at 80, so
    // half a unit holds it on the right. Both end exactly over the gap, at 40.
    const Case cases[] = {
        {"#...", 39.5f, 40.0f},  // support at its left end: off to the right
        {"..#.", 40.5f, 40.0f},  // support at its right end: off to the left
    };
    for (const Case& c : cases) {
        Make({"....", "....", c.floor});
        Crate* crate = AddCrate(KespPoint(c.left + 20.0f, 60.0f));
        crate->Update();
        EXPECT_EQ(crate->position.x - 20.0f, c.expect) << c.floor;
    }
}

TEST_F(CrateTest, FallSpeedReaches20AndStays15InSlowLiquid) {
    for (char fill : {'.', 'l'}) {
        // 500 rows are 20000 units deep, far more than 60 ticks at no more than 20 units can
        // cover, so the crate doesn't land during the test.
        std::vector<std::string> rows(500, std::string(1, fill));
        Make(rows);
        Crate* crate = AddCrate(KespPoint(20.0f, 20.0f));
        float expected = 0.0f;
        int ticks = 0;
        for (int t = 0; t < 60; ++t) {
            // The cell is read before Update moves the crate, since the speed for this tick
            // follows from where the crate is when the tick begins.
            IPoint cell = World::WorldToGrid(crate->position);
            bool slow = world->GetGrid(cell.x, cell.y) == 63;
            // The expected speed is built up by the same repeated additions as the crate's. 0.1
            // has no exact float value, so multiplying by the tick count could differ in the last
            // bits and fail the exact comparison.
            expected = slow ? std::min(expected + 0.1f, 1.5f) : std::min(expected + 0.5f, 20.0f);
            crate->Update();
            ASSERT_EQ(crate->fallSpeed, expected) << t;
            // Keeps the first tick at full speed: 20 / 0.5 = 40 ticks.
            if (ticks == 0 && expected == 20.0f) ticks = t + 1;
        }
        if (fill == '.')
            EXPECT_EQ(ticks, 40);
        else
            EXPECT_EQ(crate->fallSpeed, 1.5f);
    }
}

TEST_F(CrateTest, ACrateFallingOutOfTheLevelGoes) {
    Make({".", "."});
    Crate* crate = AddCrate(KespPoint(20.0f, 20.0f));
    int t = 0;
    while (!crate->IsKilled() && t < 1000) {
        crate->Update();
        ++t;
    }
    EXPECT_TRUE(crate->IsKilled());
    EXPECT_GT(crate->position.y, (2.0f + 10.0f) * 40.0f);
    // The level is 2 rows high and a crate goes once it is more than 10 cells below that, at y =
    // 480. A fall covers at most 20 units a tick, so it can't be past 500 when it is removed.
    EXPECT_LE(crate->position.y, (2.0f + 10.0f) * 40.0f + 20.0f);
}

TEST_F(CrateTest, ThudsByTheHeightOfTheDrop) {
    struct Case {
        int emptyRows;
        const char* sound;
    };
    // One empty row is a drop of 40 units and gives the soft thud; two are 80 units and give the
    // hard one.
    for (Case c : {Case{1, "sounds://crate_thud_soft"}, Case{2, "sounds://crate_thud_hard"}}) {
        fake.log.clear();
        std::vector<std::string> rows = {".", "."};
        for (int i = 0; i < c.emptyRows; ++i) rows.push_back(".");
        rows.push_back("#");
        Make(rows);
        Crate* crate = AddCrate(KespPoint(20.0f, 60.0f));  // bottom at 80
        // falling is still false before the first update, so the t == 0 test lets the loop begin.
        for (int t = 0; t < 40 && (t == 0 || crate->falling); ++t) crate->Update();
        // The sounds are counted after one more update, so a crate that thudded again while at
        // rest would fail the check for a total of one.
        crate->Update();
        EXPECT_EQ(crate->position.y + 20.0f, static_cast<float>(2 + c.emptyRows) * 40.0f);
        EXPECT_EQ(Sounds(c.sound), 1) << c.emptyRows;
        EXPECT_EQ(Sounds("sounds://crate_thud_soft") + Sounds("sounds://crate_thud_hard"), 1);
    }
}

TEST_F(CrateTest, SinksFortyTicksCarryingTheRobotDown) {
    Make({"..", "R.", "..", "~~"});
    Crate* crate = AddCrate(KespPoint(20.0f, 100.0f));  // resting on the goo
    Robot* robot = world->robot;
    // The crate's top is at 80 and the robot's feet are 21 units below its position, so it stands
    // exactly on the crate.
    robot->position = KespPoint(20.0f, 80.0f - 21.0f);
    float y = robot->position.y;
    crate->Update();
    EXPECT_EQ(crate->sinkDepth, 1.0f);
    EXPECT_EQ(robot->position.y, y + 1.0f);
    // Starts at 1 because the update above was already the first of the forty. At one unit a tick
    // the crate is gone after 40, which is its own height, and the sound plays once for the whole
    // descent.
    int ticks = 1;
    while (!crate->IsKilled() && ticks < 100) {
        crate->Update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 40);
    EXPECT_EQ(crate->sinkDepth, 40.0f);
    EXPECT_EQ(Sounds("sounds://gooped"), 1);
}

TEST_F(CrateTest, BeltsCarryByTheirMeanAndAnotherBeltCodeStopsIt) {
    Make({"....", "....", ">>##"});
    // Centred on 40, the crate spans 20 to 60 and has 20 units on each belt. Two equal belts
    // average to the full speed of one, while the opposed pair in the next map averages to zero.
    Crate* both = AddCrate(KespPoint(40.0f, 60.0f));  // over both belts
    both->Update();
    EXPECT_EQ(both->position.x, 40.0f + world->beltSpeed * 5.0f);
    EXPECT_EQ(both->beltCode, 59);

    Make({"....", "....", "><##"});
    Crate* mixed = AddCrate(KespPoint(40.0f, 60.0f));
    mixed->Update();
    EXPECT_EQ(mixed->position.x, 40.0f);

    // The belts turn round at x = 120. The crate must stop with its right edge exactly there, not
    // creep on until the two directions balance.
    Make({"........", "........", ">>><<<<<"});
    Crate* rider = AddCrate(KespPoint(20.0f, 60.0f));
    for (int t = 0; t < 100; ++t) rider->Update();
    EXPECT_EQ(rider->position.x + 20.0f, 120.0f);
}

TEST_F(CrateTest, ARobotRidesTheCrateOnlyWhenMoreOfItStandsThere) {
    Make({"R...", "....", "#..."});
    Crate* crate = AddCrate(KespPoint(60.0f, 100.0f));  // top level with the ground
    Robot* robot = world->robot;
    std::vector<Player*> riders;
    // The ground ends and the crate begins at x = 40. Standing exactly on the border the robot is
    // shared equally and counts as on the ground; at 40.01 more of it is on the crate, so it
    // rides.
    for (float x : {40.0f, 40.01f}) {
        robot->position = KespPoint(x, 80.0f - 21.0f);
        crate->RidersOf(riders);
        bool rides = std::find(riders.begin(), riders.end(), robot) != riders.end();
        EXPECT_EQ(rides, x > 40.0f) << x;
    }
    // A dead robot rides nothing.
    robot->respawnTicks = 5;
    // The list still holds the robot from the last pass, so this also shows that RidersOf empties
    // it first.
    crate->RidersOf(riders);
    EXPECT_TRUE(riders.empty());
}

TEST_F(CrateTest, AFallingCrateCrushesEvenAProtectedRobot) {
    Make({"..", "..", "R.", "##"});
    Robot* robot = world->robot;
    robot->FixPosition(true);
    robot->invulnerableTicks = 100;
    Crate* crate = AddCrate(KespPoint(20.0f, 20.0f));
    // At most 30 updates, and of the crate alone, so the 100 ticks of protection can't have run
    // out when it lands. The robot dies all the same.
    for (int t = 0; t < 30 && robot->respawnTicks == 0; ++t) crate->Update();
    EXPECT_EQ(robot->respawnTicks, Robot::kRespawnTicks);
}

TEST_F(CrateTest, AButtonPressesReleasesAndPressesAgain) {
    Make({"......", "..O...", "######"});
    CrateButton* button = nullptr;
    for (int i = 0; i < world->objects.mCount; ++i)
        if (static_cast<Player*>(world->objects[i])->kind == kKindCrateButton)
            button = static_cast<CrateButton*>(world->objects[i]);
    ASSERT_NE(button, nullptr);
    button->key = 7;
    // The button's cell spans x 80 to 120, and this crate is well to the left of it.
    Crate* crate = AddCrate(KespPoint(20.0f, 60.0f));
    button->Update();
    EXPECT_FALSE(button->pressed);
    crate->position.x = 100.0f;
    button->Update();
    EXPECT_TRUE(button->pressed);
    // A button that stays pressed makes no second sound; only the change from released to pressed
    // does.
    button->Update();
    EXPECT_EQ(Sounds("sounds://plate_clack"), 1);
    // At 140 the crate's left edge is at 120, so it merely touches the cell and the button is
    // released. At 119.9 its centre is just inside the cell and the button is pressed again.
    crate->position.x = 140.0f;
    button->Update();
    EXPECT_FALSE(button->pressed);
    crate->position.x = 119.9f;
    button->Update();
    EXPECT_TRUE(button->pressed);
    EXPECT_EQ(Sounds("sounds://plate_clack"), 2);
    // Without a solid cell below, never.
    Make({"......", "..O...", "......"});
    // The crate stands squarely over the button, so the missing floor is the only reason left for
    // it not to be pressed.
    AddCrate(KespPoint(100.0f, 60.0f));
    for (int i = 0; i < world->objects.mCount; ++i) {
        if (static_cast<Player*>(world->objects[i])->kind == kKindCrateButton) {
            EXPECT_FALSE(static_cast<CrateButton*>(world->objects[i])->Pressed());
        }
    }
}

// A button made where no loader gave it a cell (a script, a test) presses
// for the cell it stands in, and activates its key there.
TEST_F(CrateTest, AButtonPressesInTheCellItStandsIn) {
    Make({"......", "......", "######"});
    auto* button = static_cast<CrateButton*>(world->CreatePlayerByID(kKindCrateButton));
    button->position = world->GridToWorld(3, 1);
    button->key = 7;
    world->objects.Add(button);
    AddCrate(KespPoint(140.0f, 60.0f));
    // Update works out the cell from the position: (140, 60) in cells of 40 is (3, 1). The key is
    // recorded under the same press.
    button->Update();
    EXPECT_TRUE(button->pressed);
    EXPECT_EQ(button->cell, IPoint(3, 1));
    EXPECT_EQ(world->keysThisTick.count(7), 1u);
    // Moved a cell on, it follows its position.
    button->position = world->GridToWorld(4, 1);
    // The crate stays at 140, in column 3, so the button's new cell is empty and it is released.
    button->Update();
    EXPECT_FALSE(button->pressed);
    EXPECT_EQ(button->cell, IPoint(4, 1));
}

TEST_F(CrateTest, TheRobotPushesACrateToTheWall) {
    Make({"..........", "R.C....#..", "##########"}, 2);
    Robot* robot = world->robot;
    robot->apps[kAppTracks] = true;
    robot->FixPosition(true);
    Crate* crate = crates[0];
    bool pushed = false;
    for (int t = 0; t < 300; ++t) {
        // One input mask is queued for each world update, so the robot holds right for all 300
        // ticks.
        fake.replayMasks.push_back(World::kActRight);
        world->Update();
        // pushedCrate is set only while a push is going on and is null again at the wall, so the
        // loop has to remember that it was ever set.
        pushed = pushed || robot->pushedCrate == crate;
    }
    EXPECT_TRUE(pushed);
    EXPECT_EQ(crate->position.x + 20.0f, 280.0f);
    EXPECT_EQ(robot->pushedCrate, nullptr);
    EXPECT_EQ(crate->pushSpeed, 0.0f);
    // The robot reaches 7 units to its right. It may stand against the crate but not inside it,
    // with 0.01 allowed for rounding.
    EXPECT_LE(robot->position.x + 7.0f, crate->position.x - 20.0f + 0.01f);
}

TEST(CrateSync, OnlyTheBaseChunk) {
    World world;
    Crate crate;
    crate.position = KespPoint(3.0f, 4.0f);
    crate.fallSpeed = 5.0f;
    CrateButton button;
    button.pressed = true;
    SaveGame out;
    out.Saving(String("crate.sav"));
    crate.Sync(out);
    button.Sync(out);
    // One chunk for each object, with none added for the fields of a crate or button. The position
    // therefore returns, while fallSpeed and pressed come back with their starting values.
    EXPECT_EQ(out.mRoot->mChildren.mCount, 2);
    IOBuffer bytes;
    out.Commit(bytes);
    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Crate a;
    CrateButton b;
    // Read in the order of writing, the crate before the button.
    a.Sync(in);
    b.Sync(in);
    EXPECT_EQ(a.position.x, 3.0f);
    EXPECT_EQ(a.fallSpeed, 0.0f);
    EXPECT_EQ(a.kind, kKindCrate);
    EXPECT_FALSE(b.pressed);
    EXPECT_EQ(b.kind, kKindCrateButton);
}

}  // namespace

namespace {

TEST_F(CrateTest, ACrateAtANaNPlaceHoldsNothingUp) {
    Make({"......", "......", "######"});
    Crate* crate = AddCrate(KespPoint(60.0f, 20.0f));
    // The y is right for holding up the upper crate, whose bottom is at 40, so only the NaN x can
    // rule this one out. Comparisons with NaN are false, so an overlap test that merely looks for
    // reasons to reject would let it through.
    Crate* lost = AddCrate(KespPoint(std::nanf(""), 60.0f));
    lost->position.y = 60.0f;
    std::vector<std::pair<float, float>> footing;
    // The upper crate's left edge, 60 - 20, and its bottom, 20 + 20, are both 40. The floor begins
    // at 80, too low to count.
    crate->Footing(40.0f, 40.0f, footing);
    EXPECT_TRUE(footing.empty());
    AddCrate(KespPoint(60.0f, 60.0f));  // a crate right below holds it
    crate->Footing(40.0f, 40.0f, footing);
    ASSERT_EQ(footing.size(), 1u);
    // Footing gives the stretch of support as left and right ends: the lower crate, centred on 60,
    // covers 40 to 80.
    EXPECT_EQ(footing[0], std::make_pair(40.0f, 80.0f));
}

}  // namespace
