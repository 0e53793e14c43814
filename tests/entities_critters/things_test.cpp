/*
 * Checks the things a robot can touch or pick up: coins that count towards opening the gates,
 * levers that flip and may turn the belts, radios that show a message and send out waves, and the
 * MonsterEnergy pulse. Tests put an object on the robot or in its path, tick, and read the world's
 * counters, messages and sound log. To end a touch and start a new one, they move the object away
 * for one tick and back again.
 */
#include <gtest/gtest.h>

#include <string>

#include "game/entities/coin.h"
#include "game/entities/lever.h"
#include "game/entities/monster_energy.h"
#include "game/entities/radio.h"
#include "game/levels/savegame.h"
#include "tests/entities_critters/critter_fixture.h"

namespace {

using critter_test::CritterWorld;

// ---- coins ----

TEST_F(CritterWorld, FiveCoinsCountUpAndTheLastOpensTheGatesFiftyTicksLater) {
    std::vector<std::string> rows = critter_test::Floor(20);
    // The gate cell, in the top row and clear of the robot's path; it must be empty once the
    // countdown ends.
    rows[0][15] = '$';
    Make(rows);
    world->coinsTotal = 5;
    std::vector<Coin*> coins;
    // Columns 3, 5, 7, 9 and 11, so the robot meets the coins one after another as it walks right.
    for (int i = 0; i < 5; ++i) coins.push_back(Add<Coin>(3 + 2 * i, 2));
    std::vector<std::string> bodies, titles;
    int lastTaken = -1;
    for (int t = 1; t <= 300 && world->coins < 5; ++t) {
        int before = world->coins;
        Tick(World::kActRight);
        // Messages are copied on the tick the count changes, before the next coin overwrites them.
        // Five entries therefore also mean that no two coins were taken in the same tick.
        if (world->coins != before) {
            bodies.push_back(world->messageText.c());
            titles.push_back(world->messageTitle.c());
            lastTaken = t;
        }
    }
    ASSERT_EQ(bodies.size(), 5u);
    EXPECT_EQ(bodies[2], "3/5");
    EXPECT_EQ(titles[2], "BITCOIN!");
    EXPECT_EQ(bodies[4], "ALL THE BITCOINS!");
    EXPECT_EQ(titles[4], "");
    EXPECT_EQ(CountPrefix("sound sounds://gotcoin "), 5);
    ASSERT_GT(lastTaken, 0);
    EXPECT_EQ(world->coinBlockDelay, 50);
    // The World opens the gates when its countdown ends.
    int opened = TicksUntil([&] { return world->GetGrid(15, 0) == 0; }, 60);
    // The countdown stood at 50 after the tick that took the last coin, so exactly 50 more ticks
    // are needed.
    EXPECT_EQ(opened, 50);
}

TEST_F(CritterWorld, ATakenCoinRisesWhitensAndGoesOnItsTenthUpdate) {
    Make(critter_test::Floor(20));
    world->coinsTotal = 3;
    Coin* coin = Add<Coin>(1, 2);  // on the robot
    // Pins the animation, so that the frame after the first tick is known to be 0.2.
    coin->frame = 0.0f;
    Tick();
    ASSERT_EQ(coin->rise, -1.0f);
    EXPECT_EQ(world->coins, 1);
    EXPECT_EQ(std::string(world->messageText.c()), "1/3");
    // Derived in float32: +0.3 a tick while rising, wrapped at the count.
    float frame = 0.2f;
    float white = 0.0f;
    for (int t = 1; t <= 10; ++t) {
        EXPECT_FALSE(coin->IsKilled()) << t;
        Tick();
        frame += 0.2f;
        // Kept as two additions, because 0.2 and then 0.1 can round differently from a single 0.3
        // in float32.
        frame += 0.1f;
        // Ten float32 steps of 0.1 end slightly above 1, so the limit is needed for the exact 1
        // expected at the end.
        white = std::min(1.0f, white + 0.1f);
        float count = static_cast<float>(Coin::FrameCount());
        if (frame >= count) frame -= count;
        EXPECT_EQ(coin->frame, frame) << t;
        EXPECT_EQ(coin->white, white) << t;
    }
    EXPECT_TRUE(coin->IsKilled());
    EXPECT_EQ(coin->white, 1.0f);
    EXPECT_EQ(world->coins, 1);  // not taken again
}

TEST_F(CritterWorld, ACoinBeyondTheTotalKeepsTheCountAndRestartsTheCountdown) {
    Make(critter_test::Floor(20));
    world->coinsTotal = 2;
    world->coins = 2;
    // A countdown already under way; the extra coin must set it back to 50 instead of letting the
    // 7 run out.
    world->coinBlockDelay = 7;
    Add<Coin>(1, 2);
    Tick();
    EXPECT_EQ(world->coins, 2);
    EXPECT_EQ(std::string(world->messageText.c()), "ALL THE BITCOINS!");
    EXPECT_EQ(world->coinBlockDelay, 50);
}

TEST_F(CritterWorld, TheCoinTouchMarginIs12AndAHalf) {
    struct Case {
        float dx;
        bool taken;
    };
    // The robot's box is 14 wide around its position: 7 + 12.5 reaches 19.5.
    for (Case c : {Case{19.0f, true}, Case{19.5f, false}, Case{-19.0f, true}, Case{-20.0f, false}}) {
        // Each distance gets a new world, so an earlier coin cannot affect the result. At 19.5 the
        // edges only meet, and that does not count as a touch.
        Make(critter_test::Floor(20));
        world->coinsTotal = 3;
        Coin* coin = new Coin();
        coin->position = KespPoint(robot->position.x + c.dx, robot->position.y);
        world->objects.Add(coin);
        Tick();
        EXPECT_EQ(coin->rise != 0.0f, c.taken) << c.dx;
    }
}

// ---- levers ----

TEST_F(CritterWorld, ALeverFlipsOncePerTouchAndAKeylessOneTurnsTheBelts) {
    Make(critter_test::Floor(20));
    Lever* lever = Add<Lever>(1, 2);
    float target = world->beltTarget;
    // The robot stays on the lever for all five ticks, but only the first flips it; touched blocks
    // the rest. Flipping on every tick would also leave it on after five, so the single click is
    // what proves the point.
    Ticks(5);
    EXPECT_TRUE(lever->on);
    EXPECT_TRUE(lever->touched);
    EXPECT_EQ(world->beltTarget, -target);
    EXPECT_EQ(CountPrefix("sound sounds://click "), 1);
    EXPECT_EQ(CountPrefix("sound sounds://switch "), 1);
    KespPoint home = robot->position;
    // The lever is moved instead of the robot. One tick apart clears touched, and only then can
    // the next contact flip it back and restore the belt direction.
    lever->position.x += 200.0f;  // the robot is off it
    Tick();
    EXPECT_FALSE(lever->touched);
    lever->position = home;
    Tick();
    EXPECT_FALSE(lever->on);
    EXPECT_EQ(world->beltTarget, target);
    EXPECT_EQ(CountPrefix("sound sounds://click "), 2);
}

TEST_F(CritterWorld, AKeyedLeverLeavesTheBeltsAlone) {
    Make(critter_test::Floor(20));
    Lever* lever = Add<Lever>(1, 2);
    // With a key set the lever still switches on, but the belts must keep their direction.
    lever->key = 9;
    float target = world->beltTarget;
    Tick();
    EXPECT_TRUE(lever->on);
    EXPECT_EQ(world->beltTarget, target);
}

// ---- radios ----

TEST_F(CritterWorld, ARadioShowsItsTextOncePerTouch) {
    Make(critter_test::Floor(20));
    Radio* radio = Add<Radio>(1, 2);
    radio->text = "HELLO THERE";
    // The text goes into the message title and the body stays empty. Three ticks of contact play
    // the sound once.
    Ticks(3);
    EXPECT_EQ(std::string(world->messageTitle.c()), "HELLO THERE");
    EXPECT_EQ(std::string(world->messageText.c()), "");
    EXPECT_EQ(CountPrefix("sound sounds://radio "), 1);
    radio->position.x += 300.0f;
    Tick();
    radio->position.x -= 300.0f;
    Tick();
    EXPECT_EQ(CountPrefix("sound sounds://radio "), 2);
}

TEST_F(CritterWorld, ARadioWithoutTextTakesTheWorldsAndIsSilentWithoutOne) {
    Make(critter_test::Floor(20));
    Radio* radio = Add<Radio>(1, 2);
    Tick();
    EXPECT_EQ(CountPrefix("sound sounds://radio "), 0);
    EXPECT_EQ(radio->text.TerminatedLength(), 0);
    auto entry = SmartPointer<World::RadioText>(new World::RadioText());
    // The world's texts are matched by cell, so the entry takes the cell that Add gave the radio.
    entry->cell = radio->cell;
    entry->text = "FROM THE LEVEL";
    world->radioTexts.Add(entry);
    // The first touch found no text and the robot is still on the radio, so it has to leave and
    // return before the new entry can be picked up.
    radio->position.x += 300.0f;
    Tick();
    radio->position.x -= 300.0f;
    Tick();
    EXPECT_EQ(std::string(radio->text.c()), "FROM THE LEVEL");
    EXPECT_EQ(CountPrefix("sound sounds://radio "), 1);
}

TEST_F(CritterWorld, RadioWavesComeOnTheFirstUpdateAndLiveTheirLength) {
    Make(critter_test::Floor(20));
    Radio* radio = Add<Radio>(10, 1);
    Tick();
    ASSERT_EQ(radio->waves.mCount, 1);
    EXPECT_EQ(radio->waves[0]->size, 0.25f);
    // The wait until the next wave varies within this range, so the test checks only its bounds.
    EXPECT_GE(radio->waveTicks, 30);
    EXPECT_LE(radio->waveTicks, 39);
    // Derived in float32: size += 0.025 until it is above 2.
    float size = 0.25f;
    int life = 0;
    while (!(size > 2.0f)) {
        size += 0.025f;
        ++life;
    }
    // Waves are added behind the older ones, so this one stays at the front until its life ends,
    // about 70 steps from 0.25 to above 2.
    Radio::Wave* first = radio->waves[0];
    for (int t = 1; t < life; ++t) {
        Tick();
        ASSERT_EQ(radio->waves[0], first) << t;
    }
    Tick();
    // Later waves may or may not exist by now, so an empty list is accepted as well as a different
    // wave at the front.
    EXPECT_NE(radio->waves.mCount > 0 ? radio->waves[0] : nullptr, first);
}

TEST(ThingsSync, CoinLeverRadioAndEnergyRoundTrip) {
    for (int physics : {1, 2}) {
        int saved = gPhysicsVersionOverride;
        gPhysicsVersionOverride = physics;
        World world;
        gPhysicsVersionOverride = saved;
        Coin coin;
        coin.frame = 2.5f;
        coin.rise = -11.0f;
        coin.white = 0.3f;
        Lever lever;
        lever.on = true;
        lever.touched = true;
        lever.key = 4;
        Radio radio;
        radio.touched = true;
        radio.text = "SAY";
        radio.waveTicks = 21;
        MonsterEnergy energy;
        energy.position = KespPoint(3.0f, 4.0f);
        SaveGame out;
        out.Saving(String("things.sav"));
        coin.Sync(out);
        lever.Sync(out);
        radio.Sync(out);
        energy.Sync(out);
        IOBuffer bytes;
        out.Commit(bytes);
        bytes.SeekBeginning();
        SaveGame in;
        in.Load(bytes);
        Coin c;
        Lever l;
        Radio r;
        MonsterEnergy e;
        // The objects are read back in the order in which they were written.
        c.Sync(in);
        l.Sync(in);
        r.Sync(in);
        e.Sync(in);
        bool tail = physics == 2;
        EXPECT_EQ(c.frame, 2.5f);
        EXPECT_EQ(c.rise, -11.0f);
        // Under version 1 the coin's whiteness and the radio's wave countdown are not restored and
        // stay at 0.
        EXPECT_EQ(c.white, tail ? 0.3f : 0.0f);
        EXPECT_TRUE(l.on);
        EXPECT_TRUE(l.touched);
        EXPECT_TRUE(r.touched);
        EXPECT_EQ(std::string(r.text.c()), "SAY");
        EXPECT_EQ(r.waveTicks, tail ? 21 : 0);
        EXPECT_EQ(e.position, KespPoint(3.0f, 4.0f));
        EXPECT_EQ(e.kind, kKindMonsterEnergy);
        EXPECT_EQ(e.box, KespRect(0.0f, 0.0f, 60.0f, 60.0f));
    }
}

TEST(MonsterEnergyDraw, ThePulseRepeatsEvery25Updates) {
    EXPECT_EQ(MonsterEnergy::PulseScale(0), 1.0f);
    EXPECT_EQ(MonsterEnergy::PulseScale(25), 1.0f);
    EXPECT_EQ(MonsterEnergy::PulseScale(1000), 1.0f);
    // The pulse follows 3 x n modulo 25, so it climbs in steps of 3 and is back at the start after
    // 25 updates.
    EXPECT_EQ(MonsterEnergy::PulseScale(8), 1.0f + 0.2f * 24.0f / 25.0f);  // 3 x 8 = 24: the largest
    // Tripling this count would overflow an int. It must give the same scale as its remainder, 22:
    // 3 x 22 = 66 leaves 16, a scale of about 1.128.
    EXPECT_EQ(MonsterEnergy::PulseScale(INT32_MAX), MonsterEnergy::PulseScale(INT32_MAX % 25));
}

}  // namespace
