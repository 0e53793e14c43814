/*
 * Drives a World built from rows of characters and checks what keys do to it. Activate matches a
 * key number against the key layer, then clears boss blocks and doors, turns belts round and picks
 * script songs, while keysThisTick and activateDepth limit repeats and nesting. Keys reach it
 * directly, through Touch on a plate, or from KilledBoss by way of a queue that Update counts
 * down. The fixture's fake records sounds and can call back into the world in the middle of an
 * activation. Because it outlives a single world, loops that compare whole sound lists clear it on
 * each pass.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "tests/world_keys/keys_fixture.h"

using keys_test::KeysTest;
using keys_test::Paint;
using keys_test::Pieces;
using keys_test::SetKeys;
using test_world::MakeWorld;

namespace {

// Bit 23 of a grid cell, above the tile code, the paint number from bit 7, the active bit 16 and
// the pad mark at bits 17 and 18. A cleared door cell with paint 5 reads (5 << 7) | 0x800000 =
// 0x800280.
constexpr uint32_t kKeyPaintedBit = 0x800000u;

TEST_F(KeysTest, OnlyKeysOneTo255Act) {
    struct Case {
        int key;
        bool acts;
    };
    // The refused values are chosen for what they become when cut to a byte: 256 and 512 give 0,
    // which would match unkeyed cells, and -1 gives 255, a valid key.
    const Case cases[] = {{0, false}, {256, false}, {-1, false}, {512, false}, {1, true}, {255, true}};
    for (const Case& c : cases) {
        auto world = MakeWorld({"X."});
        // The block carries the truncated key, so for -1 it holds 255. An Activate that narrowed
        // its argument before the range check would clear it and fail the test.
        world->keyLayer = {static_cast<uint8_t>(c.key & 0xFF), 0};
        // BeltsFor returns null for key 0, so the cases 0, 256 and 512 have no belt to check. For
        // -1 the belt of key 255 exists and must keep its target.
        World::KeyedBelts* belt = world->BeltsFor(c.key & 0xFF, true);
        if (belt) belt->target = 0.5f;
        fake.sounds.clear();
        world->Activate(c.key, IPoint(1, 0));
        EXPECT_EQ(world->keysThisTick.count(c.key), c.acts ? 1u : 0u) << c.key;
        EXPECT_EQ(world->activateDepth, 0) << c.key;
        EXPECT_EQ(world->GetGrid(0, 0), c.acts ? 0 : 0x25) << c.key;
        EXPECT_EQ(world->effectsBehindObjects.mCount, c.acts ? 1 : 0) << c.key;
        if (belt) {
            EXPECT_EQ(world->keyedBelts[0].target, c.acts ? -0.5f : 0.5f) << c.key;
        }
        EXPECT_EQ(fake.sounds.size(), c.acts ? 1u : 0u) << c.key;
    }
}

TEST_F(KeysTest, AChainStopsAfterNineNestedActivations) {
    // Keys 1..12 each hold one boss block; the dissolving sound of key k
    // activates key k + 1 from inside the activation.
    auto world = MakeWorld({"XXXXXXXXXXXX"});
    // Each character is one cell's key: digits stand for themselves, letters continue from a = 10,
    // and a dot means no key.
    SetKeys(*world, {"123456789abc"});
    int next = 1;
    std::vector<int> depths;
    fake.onSound = [&](const std::string& name) {
        if (name != "sounds://evaporate") return;
        depths.push_back(world->activateDepth);
        // The increment has to come before Activate, because the nested call plays its own sound
        // and re-enters this callback, which reads next again. At the ninth sound next becomes 10;
        // that call is refused without a sound, which ends the chain.
        ++next;
        world->Activate(next, IPoint(0, 0));
    };
    world->Activate(1, IPoint(0, 0));
    for (int x = 0; x < 12; ++x) {
        EXPECT_EQ(world->GetGrid(x, 0), x < 9 ? 0 : 0x25) << x;
    }
    EXPECT_EQ(depths, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    // Key 10 was refused for depth and must not be recorded here, or the once-per-tick rule would
    // also block the later call.
    EXPECT_EQ(world->keysThisTick, (std::set<int32_t>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    EXPECT_EQ(world->activateDepth, 0);
    // The refused key can act once the chain has unwound.
    fake.onSound = nullptr;
    // With the callback still set, this sound would go on to activate key 11.
    world->Activate(10, IPoint(0, 0));
    EXPECT_EQ(world->GetGrid(9, 0), 0);
}

TEST_F(KeysTest, AKeyActsOncePerTickAndItsBeltRampsBack) {
    auto world = MakeWorld({"R.>"});
    SetKeys(*world, {"..7"});
    world->BeltsFor(7, true);
    world->Activate(7, IPoint(0, 0));
    // The repeat in the same tick must be ignored: a second flip would bring the target back from
    // -0.5 to 0.5. Only the target jumps; the speed stays at 0.5 until Update runs.
    world->Activate(7, IPoint(0, 0));
    EXPECT_EQ(world->keyedBelts[0].target, -0.5f);
    EXPECT_EQ(world->keyedBelts[0].speed, 0.5f);

    // The tick ramps the speed by 0.0125 towards the target in float32.
    float expected = 0.5f;
    int ticks = 0;
    // Going from 0.5 to -0.5 takes about 80 steps of 0.0125. The loop repeats the same float
    // arithmetic, clamp included, so rounding builds up equally on both sides and exact comparison
    // works.
    while (expected > -0.5f) {
        expected = std::fmax(expected - 0.0125f, -0.5f);
        world->Update();
        ++ticks;
        ASSERT_EQ(world->keyedBelts[0].speed, expected) << ticks;
    }
    bool keyed = false;
    // The reported speed is five times the belt's own: -0.5 * 5 = -2.5.
    EXPECT_EQ(world->BeltSpeedAt(2, 0, &keyed), -2.5f);
    EXPECT_TRUE(keyed);
    World::BeltFeel feel;
    feel.Add(IPoint(2, 0), 1);
    // Adding the same pair a second time must not double the result: it stays 2.5 in size, with
    // its sign opposite to the argument's.
    feel.Add(IPoint(2, 0), 1);
    EXPECT_EQ(feel.Speed(1.0f), -2.5f);
    EXPECT_EQ(feel.Speed(-1.0f), 2.5f);

    // In a later tick the key acts again: back to the first direction.
    world->Activate(7, IPoint(0, 0));
    EXPECT_EQ(world->keyedBelts[0].target, 0.5f);
}

TEST_F(KeysTest, KeyedBossBlocksDissolveAndLoseTheirPaint) {
    for (int physics : {1, 2}) {
        for (bool noFixing : {false, true}) {
            auto world = MakeWorld({"XXX", "X.X"}, physics);
            // Both 0 and a dot leave a cell unkeyed. Key 4 is on the two outer blocks of the top
            // row, and the activation comes from (1, 1), which has no key itself.
            SetKeys(*world, {"404", "5.0"});
            Paint(*world, 0, 0, 5);
            *world->GetGridPtr(0, 0) |= 0x10000u | (3u << 17);  // active bit and pad mark stay
            // This is a global, so it is put back straight after the call; otherwise it would
            // carry over into the next pass and into other tests.
            gNoFixing = noFixing;
            world->Activate(4, IPoint(1, 1));
            gNoFixing = false;
            // The tile code and the paint go, while bits 16 to 18 survive: 0x10000 | 0x60000 =
            // 0x70000.
            EXPECT_EQ(*world->GetGridPtr(0, 0), 0x10000u | (3u << 17));
            EXPECT_EQ(world->GetGrid(2, 0), 0);
            EXPECT_EQ(world->GetGrid(1, 0), 0x25);  // no key
            EXPECT_EQ(world->GetGrid(0, 1), 0x25);  // another key
            EXPECT_EQ(world->GetGrid(2, 1), 0x25);
            ASSERT_EQ(world->effectsBehindObjects.mCount, 2);
            auto* first = dynamic_cast<Anim_Evaporate*>(world->effectsBehindObjects[0]);
            auto* second = dynamic_cast<Anim_Evaporate*>(world->effectsBehindObjects[1]);
            ASSERT_TRUE(first && second);
            EXPECT_EQ(first->sprite, &paintSprite);  // the picture it showed
            // Effects sit at cell centres, with cells 40 units wide: x = 2 gives 2 * 40 + 20 =
            // 100.
            EXPECT_EQ(first->position, KespPoint(20, 20));
            EXPECT_EQ(second->sprite, Tile(0x25));
            EXPECT_EQ(second->position, KespPoint(100, 20));
            // Two blocks dissolve but the sound plays once for the activation.
            EXPECT_EQ(fake.sounds, std::vector<std::string>{"sounds://evaporate"});
            if (physics == 1) {
                // Physics 1 marks the cleared cell 99 on the map unless gNoFixing is set; physics
                // 2 leaves it at 0 either way.
                EXPECT_EQ(*world->GetMapPtr(0, 0), noFixing ? 0 : 99);
            }
            if (physics == 2) {
                EXPECT_EQ(*world->GetMapPtr(0, 0), 0);
            }
            fake.sounds.clear();
        }
    }
}

TEST_F(KeysTest, KeyedDoorHalvesSlideAndKeepTheirPaint) {
    struct Case {
        char ch;
        int code;
        float vy;
    };
    // The codes come in pairs, the first half moving by -2 in y and the second by 2.
    const Case cases[] = {{'r', 14, -2}, {'s', 15, 2}, {'g', 16, -2}, {'h', 17, 2},
                          {'b', 18, -2}, {'c', 19, 2}, {'y', 51, -2}, {'z', 52, 2}};
    for (const Case& c : cases) {
        auto world = MakeWorld({std::string(".") + c.ch + c.ch});
        // Two equal halves stand side by side with keys 9 and 1, so the second shows that a
        // neighbour of the same kind stays shut.
        SetKeys(*world, {".91"});
        Paint(*world, 1, 0, 5);
        world->Activate(9, IPoint(0, 0));
        EXPECT_EQ(*world->GetGridPtr(1, 0), (5u << 7) | kKeyPaintedBit) << c.code;
        EXPECT_EQ(world->GetGrid(2, 0), c.code);
        auto pieces = Pieces(world->effectsBehindTiles);
        ASSERT_EQ(pieces.size(), 1u) << c.code;
        // The sliding piece shows the door's own tile even though the cell is painted, unlike a
        // boss block, whose effect shows the paint.
        EXPECT_EQ(pieces[0]->sprite, Tile(c.code));
        EXPECT_EQ(pieces[0]->position, KespPoint(60, 20));
        EXPECT_EQ(pieces[0]->velocity, KespPoint(0, c.vy));
        // A life of 20 at speed 2 comes to 40, the distance between two cell centres.
        EXPECT_EQ(pieces[0]->life, 20);
        EXPECT_EQ(fake.sounds, std::vector<std::string>{"sounds://opendoor"});
        fake.sounds.clear();
    }
}

TEST_F(KeysTest, ActivationRunsItsStepsInOrder) {
    // A boss block, a door half, two computer-door cells and a virus-door
    // cell of key 6; the sounds come in step order, computer doors before
    // virus doors.
    auto world = MakeWorld({"XrDDV", "....."});
    SetKeys(*world, {"66666"});
    world->Activate(6, IPoint(0, 1));
    // Three computer- and virus-door cells give two sounds here, so the sound is not played once
    // per cell.
    EXPECT_EQ(fake.sounds, (std::vector<std::string>{"sounds://evaporate", "sounds://opendoor", "sounds://computerdoor",
                                                     "sounds://computerdoor"}));
    for (int x = 0; x < 5; ++x) {
        EXPECT_EQ(world->GetGrid(x, 0), 0) << x;
    }
    auto pieces = Pieces(world->effectsBehindTiles);
    // Four pieces for five cells: the boss block's effect goes to effectsBehindObjects instead.
    ASSERT_EQ(pieces.size(), 4u);
    EXPECT_EQ(pieces[0]->position.x, 60.0f);   // the door half
    EXPECT_EQ(pieces[1]->position.x, 100.0f);  // computer door cells
    EXPECT_EQ(pieces[2]->position.x, 140.0f);
    EXPECT_EQ(pieces[3]->position.x, 180.0f);                           // the virus door
    for (int x = 0; x < 5; ++x) EXPECT_EQ(world->keyLayer[x], 6) << x;  // keys stay
}

TEST_F(KeysTest, ScriptSongsOfTheKey) {
    struct Case {
        int song;         // the World's current song
        int entrySong;    // the script entry's song
        bool pending;     // a change is pending afterwards
        int respawnSong;  // respawnSong afterwards
    };
    // Songs 1 to 3 count; 0 and 4 are ignored and leave respawnSong at 7. When the entry's song is
    // already playing, as in {2, 2}, no change is pending but respawnSong still moves to 2.
    const Case cases[] = {{1, 2, true, 2}, {1, 3, true, 3}, {2, 2, false, 2}, {1, 0, false, 7}, {1, 4, false, 7}};
    for (const Case& c : cases) {
        auto world = MakeWorld({"..."});
        world->song = c.song;
        world->respawnSong = 7;
        World::Entity other;
        other.key = 8;
        other.song = 3;
        World::Entity entry;
        entry.key = 5;
        entry.song = c.entrySong;
        // The entry for key 8 comes first and names a valid song, so a lookup that ignored the key
        // would be caught.
        world->scripts = {other, entry};
        world->Activate(5, IPoint(0, 0));
        EXPECT_EQ(world->songChangePending, c.pending) << c.entrySong;
        EXPECT_EQ(world->nextSong, c.pending ? c.entrySong : 1) << c.entrySong;
        EXPECT_EQ(world->respawnSong, c.respawnSong) << c.entrySong;
    }
    // Every entry of the key in order: the last one decides.
    auto world = MakeWorld({"..."});
    World::Entity a;
    a.key = 5;
    a.song = 2;
    World::Entity b = a;
    b.song = 3;
    world->scripts = {a, b};
    world->Activate(5, IPoint(0, 0));
    EXPECT_EQ(world->nextSong, 3);
    EXPECT_EQ(world->respawnSong, 3);
}

TEST_F(KeysTest, KilledBoss) {
    struct Case {
        int key;
        int bossBlocks;
        int delayBefore;
        size_t keysDue;
        int delayAfter;
        int deaths;
    };
    // A keyed boss only queues its key, even with boss blocks present. A keyless one needs boss
    // blocks to queue its death, and starts the 75-tick delay only when the current one is zero or
    // negative.
    const Case cases[] = {
        {5, 1, 0, 1, 0, 0},    // keyed: the key comes due
        {0, 1, 0, 0, 75, 1},   // keyless with boss blocks
        {0, 1, -3, 0, 75, 1},  //
        {0, 1, 30, 0, 30, 1},  // a running delay is kept
        {0, 0, 0, 0, 0, 0},    // no boss blocks: nothing queued
    };
    for (const Case& c : cases) {
        auto world = MakeWorld({"..."});
        // The grid itself has no boss block here; the list's count alone decides the keyless case.
        for (int i = 0; i < c.bossBlocks; ++i) world->bossBlocks.Add(new IPoint(2, 0));
        world->bossBlockDelay = c.delayBefore;
        world->bonusTicks = 10;
        world->KilledBoss(IPoint(1, 2), c.key);
        EXPECT_EQ(world->bonusTicks, 1010);
        // Asserted rather than expected, since the lines below index into the queue.
        ASSERT_EQ(world->keysDue.size(), c.keysDue);
        if (c.keysDue) {
            EXPECT_EQ(world->keysDue[0].key, c.key);
            EXPECT_EQ(world->keysDue[0].ticksLeft, 75);
            EXPECT_EQ(world->keysDue[0].cell, IPoint(1, 2));
        }
        EXPECT_EQ(world->bossBlockDelay, c.delayAfter);
        ASSERT_EQ(world->bossDeaths.mSize, c.deaths);
        if (c.deaths) {
            EXPECT_EQ(world->bossDeaths[0], IPoint(1, 2));
        }
    }
}

TEST_F(KeysTest, ABossKeyActsSeventyFiveTicksLaterInPhysicsTwoOnly) {
    for (int physics : {1, 2}) {
        auto world = MakeWorld({"R.X"}, physics);
        SetKeys(*world, {"..3"});
        world->KilledBoss(IPoint(1, 0), 3);
        // The queued key starts with 75 ticks left, so 74 updates must change nothing and the next
        // one fires it.
        for (int t = 1; t <= 74; ++t) {
            world->Update();
            ASSERT_EQ(world->GetGrid(2, 0), 0x25) << physics << " tick " << t;
        }
        world->Update();
        EXPECT_EQ(world->GetGrid(2, 0), physics == 2 ? 0 : 0x25) << physics;
        // The Update that fires the key must leave it recorded, so the set cannot be emptied after
        // due keys have acted.
        EXPECT_EQ(world->keysThisTick.count(3), physics == 2 ? 1u : 0u);
        for (int t = 0; t < 100; ++t) world->Update();
        EXPECT_EQ(world->GetGrid(2, 0), physics == 2 ? 0 : 0x25) << physics;
    }
}

TEST_F(KeysTest, RemoveBossBlockTakesTheWholeUnkeyedRegionDepthFirst) {
    auto world = MakeWorld({
        "XXX.X",
        "X...X",
        ".....",
        "..XX.",
        "....X",
    });
    SetKeys(*world, {"", "", "", "...1", ""});
    for (int y = 0; y < 5; ++y)
        for (int x = 0; x < 5; ++x)
            if (world->GetGrid(x, y) == 0x25 && !(x == 3 && y == 3)) world->bossBlocks.Add(new IPoint(x, y));
    Paint(*world, 2, 0, 5);
    EXPECT_TRUE(world->RemoveBossBlock(IPoint(0, 0)));
    // Depth first in the order (-1,-1) (0,-1) (1,-1) (-1,0) (1,0) (-1,1) (0,1) (1,1).
    std::vector<KespPoint> order;
    for (int i = 0; i < world->effectsBehindObjects.mCount; ++i)
        order.push_back(static_cast<Anim_Evaporate*>(world->effectsBehindObjects[i])->position);
    // The order tells depth first from breadth first: (2, 0) is reached through (1, 0) before (0,
    // 1) is taken, where a breadth-first walk would take (0, 1) earlier.
    EXPECT_EQ(order, (std::vector<KespPoint>{{20, 20}, {60, 20}, {100, 20}, {20, 60}}));
    EXPECT_EQ(*world->GetGridPtr(2, 0), 0u);  // paint gone
    EXPECT_EQ(world->GetGrid(4, 0), 0x25);    // another region
    EXPECT_EQ(world->bossBlocks.mCount, 4);
    // Unlike Activate, RemoveBossBlock leaves the sound to its caller.
    EXPECT_TRUE(fake.sounds.empty());

    // Diagonal neighbours belong to the region; a keyed block does not.
    EXPECT_TRUE(world->RemoveBossBlock(IPoint(4, 0)));
    EXPECT_EQ(world->GetGrid(4, 1), 0);
    EXPECT_TRUE(world->RemoveBossBlock(IPoint(2, 3)));
    EXPECT_EQ(world->GetGrid(3, 3), 0x25);
    EXPECT_EQ(world->GetGrid(4, 4), 0x25);  // only reached through the keyed block
    EXPECT_EQ(world->bossBlocks.mCount, 1);

    // Three cells off the grid, an empty cell and the keyed block: each must return false and add
    // no effect.
    for (IPoint cell : {IPoint(-1, 0), IPoint(5, 0), IPoint(0, 5), IPoint(1, 1), IPoint(3, 3)}) {
        int effects = world->effectsBehindObjects.mCount;
        EXPECT_FALSE(world->RemoveBossBlock(cell)) << cell.x << "," << cell.y;
        EXPECT_EQ(world->effectsBehindObjects.mCount, effects);
    }
    // A World without a grid must be refused before any cell is read.
    World empty;
    EXPECT_FALSE(empty.RemoveBossBlock(IPoint(0, 0)));
}

TEST_F(KeysTest, ALargeRegionGoesWhole) {
    // All 14400 blocks form one region, so a depth-first path can run thousands of cells long. A
    // walk limited by stack depth or a fixed count would leave blocks behind.
    std::vector<std::string> rows(120, std::string(120, 'X'));
    auto world = MakeWorld(rows);
    EXPECT_TRUE(world->RemoveBossBlock(IPoint(60, 60)));
    EXPECT_EQ(world->effectsBehindObjects.mCount, 120 * 120);
    EXPECT_EQ(world->GetGrid(0, 0), 0);
    EXPECT_EQ(world->GetGrid(119, 119), 0);
}

TEST_F(KeysTest, TouchPlates) {
    auto world = MakeWorld({"R123..", "......"});
    SetKeys(*world, {"..4..."});
    // A keyed plate acts once per entry, and never chooses a song.
    world->Touch(IPoint(2, 0));
    EXPECT_EQ(world->keysThisTick.count(4), 1u);
    EXPECT_FALSE(world->songChangePending);
    // Emptied by hand so that the once-per-tick rule cannot hide the result: the next touch does
    // nothing purely because the cell is unchanged.
    world->keysThisTick.clear();
    world->Touch(IPoint(2, 0));  // standing still
    EXPECT_EQ(world->keysThisTick.count(4), 0u);
    world->Touch(IPoint(3, 0));
    world->Touch(IPoint(2, 0));
    EXPECT_EQ(world->keysThisTick.count(4), 1u);

    // Unkeyed plates pick their song when it is not playing.
    struct Case {
        int x;
        int song;
        bool pending;
        int next;
    };
    // The first two cases touch the same cell in a row, yet the second still makes a change
    // pending: an unkeyed plate, unlike a keyed one, works without a fresh entry.
    const Case cases[] = {{1, 1, false, 1}, {1, 2, true, 1}, {3, 1, true, 3}, {3, 3, false, 1}};
    for (const Case& c : cases) {
        world->song = c.song;
        world->songChangePending = false;
        world->nextSong = 1;
        world->Touch(IPoint(c.x, 0));
        EXPECT_EQ(world->songChangePending, c.pending) << c.x << " " << c.song;
        EXPECT_EQ(world->nextSong, c.next) << c.x << " " << c.song;
        EXPECT_EQ(world->lastTouchCell, IPoint(c.x, 0));
    }
}

TEST_F(KeysTest, TouchRevealsTheMapOnlyOnEntry) {
    auto world = MakeWorld({"#.....", "......"});
    world->Touch(IPoint(1, 0));
    EXPECT_EQ(*world->GetMapPtr(1, 0), 99);  // seen, nothing to draw
    EXPECT_NE(*world->GetMapPtr(0, 0), 0);
    *world->GetMapPtr(0, 0) = 0;
    world->Touch(IPoint(1, 0));  // same cell: no reveal
    EXPECT_EQ(*world->GetMapPtr(0, 0), 0);
    // Leaving the grid still updates lastTouchCell, so coming back to a cell counts as an entry.
    world->Touch(IPoint(-3, 9));  // off the grid: nothing but the last cell
    EXPECT_EQ(world->lastTouchCell, IPoint(-3, 9));
    EXPECT_EQ(*world->GetMapPtr(0, 0), 0);
    world->Touch(IPoint(2, 0));
    // The wall is two cells from (2, 0), so the reveal reaches beyond direct neighbours.
    EXPECT_NE(*world->GetMapPtr(0, 0), 0);
}

TEST_F(KeysTest, BeltsFor) {
    auto world = MakeWorld({"..."});
    EXPECT_EQ(world->BeltsFor(3, false), nullptr);
    EXPECT_EQ(world->BeltsFor(0, true), nullptr);
    EXPECT_EQ(world->BeltsFor(256, true), nullptr);
    // Keys outside 1 to 255 get no belt even when creation is asked for, and leave no entry
    // behind.
    EXPECT_EQ(world->BeltsFor(-1, true), nullptr);
    EXPECT_TRUE(world->keyedBelts.empty());
    World::KeyedBelts* made = world->BeltsFor(3, true);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->key, 3);
    EXPECT_EQ(made->speed, 0.5f);
    EXPECT_EQ(made->target, 0.5f);
    EXPECT_EQ(made->phase, 0.0f);
    world->BeltsFor(9, true);
    // Asking to create an existing key returns its entry instead of adding another. The comparison
    // uses the entry's current address, not the pointer taken before key 9 was added.
    EXPECT_EQ(world->BeltsFor(3, true), &world->keyedBelts[0]);
    EXPECT_EQ(world->BeltsFor(9, false), &world->keyedBelts[1]);
    EXPECT_EQ(world->keyedBelts.size(), 2u);
}

TEST_F(KeysTest, BeltTickAt) {
    auto world = MakeWorld({"><>"});
    world->beltPhase = 1.5f;
    EXPECT_EQ(world->BeltTickAt(0, 0), 1.5f);  // no key layer
    SetKeys(*world, {"27."});
    world->BeltsFor(2, true)->phase = 4.25f;
    struct Case {
        int x;
        int y;
        float phase;
    };
    // Only the first cell has a belt entry. Key 7 at x = 1 has none, x = 2 has no key, and the
    // last two lie off the grid; they all fall back to the world's shared phase.
    const Case cases[] = {{0, 0, 4.25f}, {1, 0, 1.5f}, {2, 0, 1.5f}, {-1, 0, 1.5f}, {0, 1, 1.5f}};
    for (const Case& c : cases) {
        EXPECT_EQ(world->BeltTickAt(c.x, c.y), c.phase) << c.x << "," << c.y;
    }
    // The phases move with the tick.
    world->Update();
    // Both phases advance by speed times five, here 2.5, giving 6.75 and 4.0. The keyed belt's
    // speed already equals its target, so no ramp alters the sum.
    EXPECT_EQ(world->BeltTickAt(0, 0), 4.25f + 0.5f * 5.0f);
    EXPECT_EQ(world->BeltTickAt(2, 0), 1.5f + 0.5f * 5.0f);
}

}  // namespace
