/*
 * Checks how a World is read from and written to the old chunk layout, which damaged files are
 * refused, and what the content hash covers. Bytes come from a fixture or from WriteWorld, are
 * often patched at a child path and offset, and then take one of two ways in. ReadInto runs the
 * bare World::Sync, while LoadLevel reads a file and adds the loader's own work: respawn place,
 * hash, seeding, message time and refusal. The tests also touch process-wide state such as
 * gNewBubbler, gPhageList and gPhysicsRand, so the lifetime of each World matters.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "game/entities/acid.h"
#include "game/entities/drip.h"
#include "game/entities/phage.h"
#include "game/levels/level_file.h"
#include "game/world/processor.h"
#include "tests/world_levels/levels_test_support.h"

using levels_test::EditTree;
using levels_test::FixturePath;
using levels_test::Kinds;
using levels_test::LevelServices;
using levels_test::NewWorld;
using levels_test::PatchFloat;
using levels_test::PatchInt;
using levels_test::ReadBytes;
using levels_test::ReadInto;
using levels_test::ReleaseLoose;
using levels_test::TempFile;
using levels_test::WriteWorld;

namespace {

// Children of the root chunk of a written World.
enum RootChild {
    // The values serve as child indexes in the patch paths, so they must keep the order in which
    // the chunks are written. The version 1 fixture ends at kSettings (5 children), the physics 1
    // file of version 16 at kTubes (11), and the physics 2 file has kPhysics2 as well (12).
    kHeader = 0,
    kGrid,
    kRobotAt,
    kGoalAt,
    kSettings,
    kState,
    kRobot,
    kGoal,
    kObjects,
    kExploders,
    kTubes,
    kPhysics2
};
// Offsets in the state chunk's values.
constexpr int kStateRespawn = 1;
// The respawn point before it takes two 4-byte floats: 1 + 8 = 9.
constexpr int kStateRespawnSong = 9;
constexpr int kStateCoinBlockDelay = 67;
// The count of boss deaths, with 8 bytes per cell after it. In the full fixture, which stores two,
// the door rectangles' count therefore stands at 71 + 4 + 16 = 91.
constexpr int kStateBossDeaths = 71;

// Gives each test a recording services fake and puts the bubbler factory back afterwards. The fake
// is declared before the scope that points to it, so it is built first and destroyed last.
class LoadTest : public ::testing::Test {
protected:
    // gNewBubbler is global: without this, a factory set by one test would also make the bubblers
    // of the tests that run after it.
    void TearDown() override { gNewBubbler = savedBubbler; }
    LevelServices fake;
    ScopedGameServices scoped{&fake};
    // Taken while the fixture object is built, so it holds the factory from before the test body
    // could replace it.
    Processor* (*savedBubbler)(KespPoint, int, int, const KespRect&) = gNewBubbler;
};

using levels_test::DumpChunk;
using levels_test::Hex;

TEST_F(LoadTest, FixturesAreWhatTheirWriterMakes) {
    // The comparison is made inside EXPECT_TRUE, so a mismatch prints the fixture's name and the
    // hint, not two long binary strings.
    for (const level_fixtures::Fixture& fixture : level_fixtures::All())
        EXPECT_TRUE(ReadBytes(FixturePath(fixture.name)) == fixture.make())
            << fixture.name << ": run tests/fixtures/levels/make_fixtures.sh";
}

// The independent chunk-tree reader sees the tree the loader sees, and the
// layout's chunk counts.
TEST_F(LoadTest, ChunkTreesMatchTheReferenceReader) {
    // rootValues is the root chunk's own data in hex: nothing in the version 1 file, one byte of 1
    // in the version 16 files.
    struct Case {
        const char* name;
        int rootChildren;
        const char* rootValues;
    } cases[] = {
        {"minimal_v1.nubbo", 5, ""},
        {"full_v16.nubbo", 11, "01"},
        {"physics2_v16.nubbo", 12, "01"},
    };
    for (const Case& c : cases) {
        std::string path = FixturePath(c.name);
        std::string bytes = ReadBytes(path);
        IOBuffer buffer;
        buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
        SaveGame save;
        // The version stands ahead of the tree and has to be taken off the buffer first, because
        // Load goes on from where the buffer stands.
        save.mVersion = buffer.ReadInt();
        save.Load(buffer);
        std::string ours;
        DumpChunk(*save.mRoot, 0, ours);
        // The model's output is empty when python3 can't run. Our dump has at least the root's "C
        // 0" line, so the test then fails instead of passing unnoticed.
        EXPECT_EQ(levels_test::RunLevelsModel("tree " + path), ours) << c.name;
        EXPECT_EQ(save.mRoot->mChildren.mCount, c.rootChildren) << c.name;
        EXPECT_EQ(Hex(save.mRoot->mData), c.rootValues) << c.name;
        EXPECT_EQ(levels_test::RunLevelsModel("hash " + path),
                  std::to_string(HashLevelContent(String(path.c_str()))) + "\n")
            << c.name;
    }
}

TEST_F(LoadTest, MinimalVersionOneLevel) {
    std::string path = FixturePath("minimal_v1.nubbo");
    auto world = NewWorld(1);
    // Starts off, so that a loader that switched the music on would show in the check below.
    world->musicOn = false;
    world->LoadLevel(String(path.c_str()), true);

    EXPECT_EQ(world->gridWidth, 8);
    EXPECT_EQ(world->gridHeight, 5);
    // The front group's pickup first, then the coin, then robot and goal.
    EXPECT_EQ(Kinds(*world), (std::vector<std::string>{"o 4", "o 22", "o 1", "o 3"}));
    EXPECT_EQ(world->GetGrid(5, 2), 0);
    EXPECT_EQ(world->GetGrid(3, 3), 0);
    EXPECT_EQ(world->coinsTotal, 1);
    EXPECT_EQ(world->beltSpeed, 0.5f);
    EXPECT_EQ(world->beltTarget, 1.1f);
    EXPECT_STREQ(world->messageText.c(), "Find the way out.");
    // Without a continuation flag the music flag is left alone.
    EXPECT_FALSE(world->musicOn);
    // The loader's own values.
    EXPECT_EQ(world->respawnPoint.x, 100.0f);
    EXPECT_EQ(world->respawnPoint.y, 140.0f);
    EXPECT_EQ(world->respawnSong, world->song);
    EXPECT_TRUE(world->zoomPlaying);
    EXPECT_EQ(world->zoom, 1.0f);
    EXPECT_EQ(world->zoomStep, 0.005f);
    // The file's message time: its message shows as the level opens.
    EXPECT_EQ(world->messageTime, 2.0f);
    EXPECT_STREQ(world->messageTitle.c(), "MINIMAL");
    EXPECT_FALSE(world->levelRefused);
    EXPECT_EQ(world->levelHash, HashLevelContent(String(path.c_str())));
    KespRandom expected;
    // Loading must leave the physics generator where a fresh one seeded with the level hash
    // stands, so the same file always starts from the same state. Both indexes and the whole table
    // are compared.
    expected.Seed(world->levelHash);
    EXPECT_EQ(gPhysicsRand.mJ, expected.mJ);
    EXPECT_EQ(gPhysicsRand.mK, expected.mK);
    for (int i = 0; i < KespRandom::kTableSize; ++i) ASSERT_EQ(gPhysicsRand.mTable[i], expected.mTable[i]) << i;
    EXPECT_EQ(fake.Count("unload 0") + fake.Count("unload 1") + fake.Count("unload 2"), 3);
    // The trailing 1 is the version-one flag as the fake logs it, the same value that LoadLevel
    // was given.
    EXPECT_EQ(fake.Count("level started " + path + " 1"), 1);
}

TEST_F(LoadTest, FullLevelOfVersionSixteen) {
    // What one call of the bubbler factory was given. The countdown is left out, as only its
    // range, 0 to 99, is checked.
    struct Made {
        KespPoint at;
        int direction;
        KespRect area;
    };
    // gNewBubbler is a plain function pointer, so the lambda below can't capture, and the list it
    // fills has to be static.
    static std::vector<Made> made;
    // A static list outlives the test body, so a repeated run in the same process would otherwise
    // still count the earlier calls.
    made.clear();
    gNewBubbler = [](KespPoint at, int countdown, int direction, const KespRect& area) -> Processor* {
        EXPECT_GE(countdown, 0);
        EXPECT_LT(countdown, 100);
        made.push_back({at, direction, area});
        // A plain Processor takes the bubbler's place; the test looks only at the arguments
        // recorded above.
        Processor* p = new Processor();
        p->point = at;
        return p;
    };
    std::string path = FixturePath("full_v16.nubbo");
    auto world = NewWorld(1);
    world->LoadLevel(String(path.c_str()), false);

    EXPECT_EQ(Kinds(*world), (std::vector<std::string>{"o 19", "o 4", "o 20", "o 5", "o 4", "o 21", "o 23", "o 20",
                                                       "o 14", "o 15", "o 6", "o 22", "o 24", "o 1", "o 3", "o 16"}));
    ASSERT_EQ(world->radioTexts.mCount, 1);
    EXPECT_STREQ(world->radioTexts[0]->text.c(), "Hello from the radio.");
    EXPECT_EQ(world->radioTexts[0]->cell.x, 13);
    EXPECT_EQ(world->robot->maxHealth, 4);
    EXPECT_TRUE(world->musicOn);  // written off; a World not left ends with it on
    EXPECT_EQ(world->song, 2);
    EXPECT_EQ(world->respawnSong, 2);
    EXPECT_EQ(world->coinBlockDelay, 7);
    EXPECT_EQ(world->coinsTotal, 6);
    ASSERT_EQ(world->bossDeaths.mSize, 2);
    EXPECT_EQ(world->bossDeaths[1].x, 0);
    ASSERT_EQ(world->exploders.mCount, 1);
    EXPECT_EQ(world->exploders[0]->cell.x, 8);
    EXPECT_EQ(world->exploders[0]->ticksLeft, 12);
    ASSERT_EQ(world->computerDoors.GetCount(), 1);
    EXPECT_EQ(world->computerDoors.GetRect(0).x, 15.0f);
    EXPECT_TRUE(world->virusDoors.ContainsPoint(17.5f, 4.5f));
    // Both passes add the boss and coin blocks they find.
    EXPECT_EQ(world->bossBlocks.mCount, 2);
    EXPECT_EQ(world->coinBlocks.mCount, 2);
    // Hub, slot and gun target keep their cells; the pickup's cell and its
    // map memory are cleared; the belt is marked.
    EXPECT_EQ(world->GetGrid(3, 4), 38);
    EXPECT_EQ(world->GetGrid(16, 5), 48);
    EXPECT_EQ(world->GetGrid(2, 2), 0);
    EXPECT_EQ(*world->GetMapPtr(2, 2), 0);
    EXPECT_EQ(*world->GetMapPtr(1, 1), 3);
    EXPECT_NE(*world->GetGridPtr(3, 7) & kCellActive, 0u);
    // Each pass makes the two bubblers of the goo columns.
    ASSERT_EQ(made.size(), 4u);
    EXPECT_EQ(made[0].at.x, 60.0f);
    // The bubbler stands at the foot of its area: the top at 240 plus the height of 100 gives 340.
    EXPECT_EQ(made[0].at.y, 340.0f);
    EXPECT_EQ(made[0].direction, 0);
    EXPECT_EQ(made[0].area.x, 40.0f);
    EXPECT_EQ(made[0].area.y, 240.0f);
    EXPECT_EQ(made[0].area.h, 100.0f);
    EXPECT_EQ(made[1].direction, 1);
    EXPECT_EQ(made[1].area.x, 80.0f);
    EXPECT_EQ(world->GetSuperGrid(0, 0)->mCount, 4);
    EXPECT_EQ(fake.Count("level started " + path + " 0"), 1);
}

// Reads a physics 2 World and compares its live and parked lists with the order the fixture's
// writer noted down. It then follows the links between objects and writes the World again, which
// must give the same bytes.
TEST_F(LoadTest, PhysicsTwoReadsBackItsOrderAndWritesTheSameBytes) {
    std::vector<std::string> order;
    std::string bytes = level_fixtures::Physics2V16(&order);
    auto world = NewWorld(2);
    ReadInto(*world, bytes);
    // An empty fault text means that Sync found nothing to refuse.
    ASSERT_EQ(world->syncFault.c()[0], '\0');
    std::vector<std::string> read;
    for (int i = 0; i < world->objects.mCount; ++i) {
        // Builds the same text the writer noted, "o" for a live object and "p" for a parked one,
        // then kind and place, so a single comparison covers order, kind and position.
        Player* p = static_cast<Player*>(world->objects[i]);
        read.push_back("o " + std::to_string(p->kind) + " " + std::to_string(p->position.x) + " " +
                       std::to_string(p->position.y));
    }
    for (int i = 0; i < world->parked.mCount; ++i) {
        Player* p = world->parked[i];
        read.push_back("p " + std::to_string(p->kind) + " " + std::to_string(p->position.x) + " " +
                       std::to_string(p->position.y));
    }
    EXPECT_EQ(read, order);
    // Compares pointers, not values: the World's robot has to be the very object in the list, not
    // a second one like it.
    EXPECT_EQ(world->objects[1], world->robot);
    EXPECT_EQ(world->objects[4], world->nubbo);
    // The phage list, the acid's drip, the doors as stored (no door cells).
    ASSERT_EQ(gPhageList.mCount, 1);
    EXPECT_EQ(gPhageList[0], world->objects[5]);
    EXPECT_TRUE(gPhageList[0]->inPhageList);
    Acid* acid = dynamic_cast<Acid*>(world->objects[3]);
    ASSERT_NE(acid, nullptr);
    // The link between the two objects must be restored as well: the acid points to the drip that
    // stands one place before it in the live list.
    EXPECT_EQ(acid->drip, world->objects[2]);
    ASSERT_EQ(world->computerDoors.GetCount(), 1);
    EXPECT_EQ(world->computerDoors.GetRect(0).w, 2.0f);
    ASSERT_EQ(world->virusDoors.GetCount(), 2);
    EXPECT_EQ(world->virusDoors.GetRect(1).x, 5.0f);
    ASSERT_EQ(world->cracks.mCount, 1);
    EXPECT_EQ(world->cracks[0]->hits, 2);
    EXPECT_EQ(world->ticksRun, 4321);
    EXPECT_EQ(world->camera.x, 210.0f);
    EXPECT_EQ(world->bossDeaths[0].x, 6);
    // The name goes into the header chunk, so it has to be the fixture's own for the bytes to
    // match.
    EXPECT_EQ(WriteWorld(*world, "Physics two"), bytes);
}

// Reads, writes, reads and writes again. The second writing is compared with the first and not
// with the fixture, so what counts is that another round changes nothing more.
TEST_F(LoadTest, PhysicsOneResumeWritesTheSameBytesAfterReading) {
    auto first = NewWorld(1);
    ReadInto(*first, ReadBytes(FixturePath("full_v16.nubbo")));
    EXPECT_EQ(first->parked.mCount, 0);
    ASSERT_NE(first->tubeMarks, nullptr);
    // The marks are one array with 20 cells to a row, so 4 * 20 + 4 = 84 is column 4 of row 4.
    EXPECT_EQ(first->tubeMarks[4 * 20 + 4], 1);
    std::string a = WriteWorld(*first);
    auto second = NewWorld(1);
    ReadInto(*second, a);
    EXPECT_EQ(WriteWorld(*second), a);
}

TEST_F(LoadTest, BeltValuesAreMended) {
    // The cases show the rules. A speed of 0 becomes 0.5, a target of 0 takes the speed after that
    // (0 and 0 give 0.5 and 0.5, while 0.3 and 0 give 0.3 and 0.3), and a target is held between
    // -1.1 and 1.1. Negative values within the limits stay as they are.
    struct Case {
        float speed, target, wantSpeed, wantTarget;
    } cases[] = {
        {0.0f, 0.0f, 0.5f, 0.5f},   {0.3f, 0.0f, 0.3f, 0.3f},       {0.5f, 3.0f, 0.5f, 1.1f},
        {0.5f, -2.0f, 0.5f, -1.1f}, {-0.25f, 0.75f, -0.25f, 0.75f},
    };
    for (const Case& c : cases) {
        auto world = NewWorld(1);
        level_fixtures::FillGrid(*world, {".."});
        std::string bytes = WriteWorld(*world);
        // The settings chunk: the belt values follow the fixed part.
        auto edit = [&](SaveGame::Chunk& root) {
            SaveGame::Chunk* settings = root.mChildren[kSettings];
            IOBuffer& data = settings->mData;
            // message text, title: empty strings of 4 + 1 bytes each.
            int at = 5 + 5 + 4 + 8 + 4 + 4 + 4 + 8 + 4 + 1 + 4 + 4 + 4 + 1;
            // The sum comes to 60, so the speed fills bytes 60 to 63 and the target 64 to 67. That
            // holds only while both strings are empty: a title or text in this World would move
            // the two values.
            std::memcpy(data.mData + at, &c.speed, 4);
            std::memcpy(data.mData + at + 4, &c.target, 4);
        };
        auto read = NewWorld(1);
        ReadInto(*read, EditTree(bytes, edit));
        EXPECT_EQ(read->beltSpeed, c.wantSpeed) << c.speed << " " << c.target;
        EXPECT_EQ(read->beltTarget, c.wantTarget) << c.speed << " " << c.target;
        // WriteWorld makes a goal object for a World that has none, and no list owns it, so the
        // test has to delete it before the World goes.
        ReleaseLoose(*world);
    }
    // A writer mends its own values too.
    auto world = NewWorld(1);
    world->beltSpeed = 0.0f;
    world->beltTarget = 3.0f;
    // Called for its effect on the World and not for the bytes: Sync mends the fields in place
    // while it writes.
    WriteWorld(*world);
    EXPECT_EQ(world->beltSpeed, 0.5f);
    EXPECT_EQ(world->beltTarget, 1.1f);
    ReleaseLoose(*world);
}

TEST_F(LoadTest, AWorldWithoutGoalIsWrittenWithAnInactiveOne) {
    auto world = NewWorld(1);
    level_fixtures::FillGrid(*world, {"..", ".."});
    world->robot = new Robot();
    world->objects.Add(world->robot);
    std::string bytes = WriteWorld(*world);
    // The writer made this goal and left it in the World: marked gone, far outside the grid and in
    // no list. That is why ReleaseLoose is needed at the end.
    ASSERT_NE(world->nubbo, nullptr);
    EXPECT_TRUE(world->nubbo->gone);
    EXPECT_EQ(world->nubbo->position.x, -9999.0f);
    EXPECT_EQ(world->objects.Find(world->nubbo), -1);
    auto read = NewWorld(1);
    ReadInto(*read, bytes);
    EXPECT_TRUE(read->nubbo->gone);
    EXPECT_EQ(read->nubbo->position.y, -9999.0f);
    ReleaseLoose(*world);
}

// Physics 1 keeps the number of deaths but clears their cells, so (3, 4) and (5, 6) become two
// cells of 0. Physics 2 keeps the cells. Writing changes the World's own list too, so both the
// written World and the one read back are checked.
TEST_F(LoadTest, BossDeathsOfPhysicsOneAreWrittenAsEmptyCells) {
    for (int physics : {1, 2}) {
        auto world = NewWorld(physics);
        level_fixtures::FillGrid(*world, {".."});
        world->bossDeaths.Add(IPoint(3, 4));
        world->bossDeaths.Add(IPoint(5, 6));
        std::string bytes = WriteWorld(*world);
        ASSERT_EQ(world->bossDeaths.mSize, 2);
        EXPECT_EQ(world->bossDeaths[1].x, physics == 1 ? 0 : 5);
        auto read = NewWorld(physics);
        ReadInto(*read, bytes);
        ASSERT_EQ(read->bossDeaths.mSize, 2);
        EXPECT_EQ(read->bossDeaths[0].y, physics == 1 ? 0 : 4);
        ReleaseLoose(*world);
    }
}

// Both writing and reading set musicOn to the opposite of left, whatever it was before.
TEST_F(LoadTest, MusicFlagFollowsTheLeftFlag) {
    for (bool left : {false, true}) {
        auto world = NewWorld(1);
        level_fixtures::FillGrid(*world, {".."});
        world->musicOn = false;
        world->left = left;
        std::string bytes = WriteWorld(*world);
        EXPECT_EQ(world->musicOn, !left);
        auto read = NewWorld(1);
        // Set before the read, because the music flag is settled during Sync.
        read->left = left;
        ReadInto(*read, bytes);
        EXPECT_EQ(read->musicOn, !left);
        ReleaseLoose(*world);
    }
}

// Respawn values and the coin-block delay stand twice; the state chunk's
// copies win, and the loader then takes the robot's place and the song.
TEST_F(LoadTest, LaterCopiesWin) {
    std::string bytes = ReadBytes(FixturePath("full_v16.nubbo"));
    // Each patch changes only the state chunk's copy, so a reader that kept the earlier copy would
    // still give the fixture's values below.
    bytes = PatchFloat(bytes, {kState}, kStateRespawn, 777.0f);
    bytes = PatchInt(bytes, {kState}, kStateRespawnSong, 3);
    bytes = PatchInt(bytes, {kState}, kStateCoinBlockDelay, 99);
    auto world = NewWorld(1);
    ReadInto(*world, bytes);
    EXPECT_EQ(world->respawnPoint.x, 777.0f);
    EXPECT_EQ(world->respawnSong, 3);
    EXPECT_EQ(world->coinBlockDelay, 99);

    // The same bytes through the whole loader: the patched 777 gives way to the robot's x, and the
    // patched song 3 to 2, the song of the level itself.
    std::string path = TempFile("later_copies.nubbo", bytes);
    auto loaded = NewWorld(1);
    loaded->LoadLevel(String(path.c_str()), false);
    EXPECT_EQ(loaded->respawnPoint.x, loaded->robot->position.x);
    EXPECT_EQ(loaded->respawnSong, 2);
}

// The message time a file stores opens the level with its message, at most
// for 20 seconds; a time of 0 or less, or not a number, shows nothing.
TEST_F(LoadTest, TheStoredMessageTimeOpensTheLevel) {
    // The settings chunk's values: the body and the title, then the time.
    constexpr int kSettingsMessageTime = (4 + 18) + (4 + 8);
    struct Case {
        float stored;
        float shown;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Up to 250 the time is shown as stored. Larger values and infinity give 250, while 0,
    // negative values and NaN give 0.
    const Case cases[] = {
        {2.0f, 2.0f},  {62.0f, 62.0f},  {250.0f, 250.0f}, {0.0f, 0.0f},
        {-5.0f, 0.0f}, {1e30f, 250.0f}, {inf, 250.0f},    {std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    const std::string fixture = ReadBytes(FixturePath("minimal_v1.nubbo"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        // The offset comes to 34: 4 + 18 bytes for "Find the way out." with its terminator, then 4
        // + 8 for "MINIMAL" with its own.
        const std::string bytes = PatchFloat(fixture, {kSettings}, kSettingsMessageTime, c.stored);
        auto read = NewWorld(1);
        ReadInto(*read, bytes);
        ASSERT_STREQ(read->messageTitle.c(), "MINIMAL");
        // The bare read keeps the stored value, even -5 or 1e30, so the limits tested below belong
        // to LoadLevel and not to Sync. NaN equals nothing, itself included, and so needs the
        // second condition.
        EXPECT_TRUE(read->messageTime == c.stored || std::isnan(c.stored)) << "the patch missed the time";
        ReleaseLoose(*read);

        auto world = NewWorld(1);
        world->musicOn = false;
        world->LoadLevel(String(TempFile("opening_time.nubbo", bytes).c_str()), true);
        ASSERT_FALSE(world->levelRefused);
        EXPECT_EQ(world->messageTime, c.shown);
        EXPECT_STREQ(world->messageTitle.c(), "MINIMAL");
        EXPECT_STREQ(world->messageText.c(), "Find the way out.");
        EXPECT_EQ(gMessageYMod, 0.0f);
    }
}

// Checks the small level that takes the place of a refused one: a grid of one cell, a robot, a
// goal that is gone, and the reason as the message. A failed ASSERT leaves only this helper, and
// the calling test goes on.
void ExpectRefused(World& world, const char* reason) {
    EXPECT_TRUE(world.levelRefused);
    EXPECT_EQ(world.gridWidth, 1);
    EXPECT_EQ(world.gridHeight, 1);
    ASSERT_NE(world.robot, nullptr);
    ASSERT_NE(world.nubbo, nullptr);
    EXPECT_EQ(world.robot->position.x, 20.0f);
    EXPECT_EQ(world.respawnPoint.y, 20.0f);
    EXPECT_TRUE(world.nubbo->gone);
    EXPECT_EQ(world.nubbo->position.x, -9999.0f);
    EXPECT_TRUE(world.nubboLost);
    EXPECT_EQ(world.objects.mCount, 2);
    // Nothing of a partly read level stays.
    EXPECT_EQ(world.exploders.mCount, 0);
    EXPECT_EQ(world.radioTexts.mCount, 0);
    EXPECT_EQ(world.bossDeaths.mSize, 0);
    EXPECT_EQ(world.computerDoors.GetCount(), 0);
    // The phage list is global, so phages made before the fault was found have to leave it along
    // with their level.
    EXPECT_EQ(gPhageList.mCount, 0);
    EXPECT_STREQ(world.messageText.c(), reason);
    EXPECT_STREQ(world.messageTitle.c(), "THIS LEVEL CAN'T BE PLAYED");
    EXPECT_GT(world.messageTime, 0.0f);
}

TEST_F(LoadTest, DamagedFilesGiveTheRefusalLevel) {
    std::string full = ReadBytes(FixturePath("full_v16.nubbo"));
    // Each case overwrites one int32: a grid size, which stands first in the grid chunk (width at
    // 0, height at 4), or a count larger than the bytes behind it could hold.
    struct Case {
        const char* what;
        std::vector<int> path;
        int offset;
        int value;
    } cases[] = {
        {"width 0", {kGrid}, 0, 0},
        {"negative height", {kGrid}, 4, -3},
        {"cells beyond the bytes", {kGrid}, 0, 400},
        {"a size that wraps in 32 bits", {kGrid}, 0, 0x10000},
        {"radio texts", {kGrid, 0}, 0, 0x7FFFFFFF},
        {"boss deaths", {kState}, kStateBossDeaths, 0x20000000},
        {"door rectangles", {kState}, kStateBossDeaths + 4 + 16, 1000},
        {"objects", {kObjects}, 0, 5000},
        {"exploders", {kExploders}, 0, 0x40000000},
    };
    for (const Case& c : cases) {
        std::string bytes = PatchInt(full, c.path, c.offset, c.value);
        // This case needs the height changed too: 0x10000 * 0x10000 is 2 to the 32nd, which
        // becomes 0 in 32 bits, so a size worked out in an int would look small enough.
        if (std::string(c.what) == "a size that wraps in 32 bits") bytes = PatchInt(bytes, {kGrid}, 4, 0x10000);
        std::string path = TempFile("damaged.nubbo", bytes);
        auto world = NewWorld(1);
        world->LoadLevel(String(path.c_str()), false);
        SCOPED_TRACE(c.what);
        ExpectRefused(*world, "the file is damaged");
        // The recorder is told of the level's start even when the level was refused.
        EXPECT_EQ(fake.Count("level started " + path + " 0"), 1);
        // The fake serves all the cases, and the path is the same each time, so an old entry would
        // spoil the next count of 1.
        fake.log.clear();
    }
}

// An older level cut short loads what could be read, as older games loaded
// it: recordings made on it play on it as they were.
TEST_F(LoadTest, AnOlderLevelCutShortLoadsAsBefore) {
    const std::string full = ReadBytes(FixturePath("full_v16.nubbo"));
    for (const size_t cut : {size_t{1}, size_t{4}, size_t{16}}) {
        SCOPED_TRACE(cut);
        const std::string path = TempFile("cut.nubbo", full.substr(0, full.size() - cut));
        auto world = NewWorld(1);
        world->LoadLevel(String(path.c_str()), false);
        EXPECT_FALSE(world->levelRefused) << world->refusalReason.c();
        // The refusal level is one cell wide, so a greater width shows that the file's own grid
        // was loaded.
        EXPECT_GT(world->gridWidth, 1);
    }
}

TEST_F(LoadTest, UnreadableFilesGiveTheRefusalLevel) {
    auto missing = NewWorld(1);
    missing->LoadLevel(String((::testing::TempDir() + "/no_such_level.nubbo").c_str()), false);
    ExpectRefused(*missing, "the file can't be read");

    // A version-1 file asked for as version 16.
    auto other = NewWorld(1);
    other->LoadLevel(String(FixturePath("minimal_v1.nubbo").c_str()), false);
    ExpectRefused(*other, "the file can't be read");
}

TEST_F(LoadTest, DamagedCurrentFormatFilesAreRefused) {
    LevelFileParts parts;
    // The file around this text is well formed, but the text is no World. The first case thus
    // fails only when the World is read, while the damaged one fails in ReadLevelFile.
    parts.world = "not read yet";
    std::string good = WriteLevelFile(parts);
    std::string damaged = good;
    // The encoding is the byte right after the four letters that open the file.
    damaged[4] = 9;  // an encoding that does not exist
    std::string damagedReason;
    // The expected reason is taken from the reader itself, so the test doesn't repeat its wording.
    ASSERT_FALSE(ReadLevelFile(damaged, parts, &damagedReason));
    struct Case {
        std::string bytes;
        std::string reason;
    } cases[] = {{good, "the level is damaged"}, {damaged, damagedReason}};
    for (const Case& c : cases) {
        std::string path = TempFile("current.quorlet", c.bytes);
        auto world = NewWorld(1);
        // True means that the file was of this format and has been dealt with, not that its level
        // could be played.
        EXPECT_TRUE(world->LoadQuorletLevel(String(path.c_str())));
        ExpectRefused(*world, c.reason.c_str());
        // LoadLevel has to find the format out for itself and end in the same refusal.
        auto loaded = NewWorld(1);
        loaded->LoadLevel(String(path.c_str()), false);
        ExpectRefused(*loaded, c.reason.c_str());
    }
    // Not a current-format file: nothing touched.
    auto world = NewWorld(1);
    // False leaves the World as it was built, with no grid and no objects.
    EXPECT_FALSE(world->LoadQuorletLevel(String(FixturePath("full_v16.nubbo").c_str())));
    EXPECT_EQ(world->gridWidth, 0);
    EXPECT_EQ(world->objects.mCount, 0);
}

// A kind id outside the table stops the objects; the chunks after them
// still read.
TEST_F(LoadTest, AnUnknownKindStopsTheObjects) {
    // The objects chunk starts with its count, so offset 4 is the kind of the first object.
    std::string bytes = PatchInt(ReadBytes(FixturePath("full_v16.nubbo")), {kObjects}, 4, 99);
    auto world = NewWorld(1);
    ReadInto(*world, bytes);
    // An unknown kind is no fault, unlike a count that is too large, which refuses the whole
    // level.
    EXPECT_EQ(world->syncFault.c()[0], '\0');
    EXPECT_EQ(world->exploders.mCount, 1);
    // Other objects may still be in the list, so it is searched for the two kinds and not just
    // counted.
    for (int i = 0; i < world->objects.mCount; ++i) {
        int kind = static_cast<Player*>(world->objects[i])->kind;
        EXPECT_NE(kind, kKindBuzzoid);
        EXPECT_NE(kind, kKindLever);
    }
}

// Offset of the object order's first entry in the physics-2 chunk of the
// fixture (one crack).
constexpr int kObjectOrderFirst = 8 + 4 + 1 + 4 + 48 + 4 + 4 + 4 + 4 + 4 + 12 + 4;

// kObjectOrderFirst comes to 101. An entry of 1000 names no object, so it is dropped and the
// others keep their order. The pickup, "o 4", moves from the first live place to the last, still
// ahead of the parked objects.
TEST_F(LoadTest, PhysicsTwoOrderEntriesOutOfRangeAreSkipped) {
    std::vector<std::string> order;
    std::string bytes = level_fixtures::Physics2V16(&order);
    // The first entry named the pickup: it is left out of the order and
    // stays owned at the end of the live list.
    bytes = PatchInt(bytes, {kPhysics2}, kObjectOrderFirst, 1000);
    auto world = NewWorld(2);
    ReadInto(*world, bytes);
    EXPECT_EQ(Kinds(*world),
              (std::vector<std::string>{"o 1", "o 8", "o 9", "o 3", "o 25", "o 26", "o 4", "p 20", "p 21"}));
}

TEST_F(LoadTest, PhysicsTwoWithoutItsChunkKeepsTheOrderOfThePass) {
    std::string bytes = EditTree(level_fixtures::Physics2V16(), [](SaveGame::Chunk& root) {
        ASSERT_EQ(root.mChildren.mCount, kPhysics2 + 1);
        // Deleted while the list still gives the pointer; Remove then takes the entry out by its
        // index.
        delete root.mChildren[kPhysics2];
        root.mChildren.Remove(kPhysics2);
    });
    auto world = NewWorld(2);
    ReadInto(*world, bytes);
    // Which objects are parked is known only from the missing chunk, so kinds 20 and 21 come back
    // as live ones, and the robot and goal stand last.
    EXPECT_EQ(world->parked.mCount, 0);
    EXPECT_EQ(Kinds(*world),
              (std::vector<std::string>{"o 4", "o 8", "o 9", "o 25", "o 26", "o 20", "o 21", "o 1", "o 3"}));
}

}  // namespace

namespace {

// A phage read back is in the phage list exactly when its flag says so; the
// old format does not store the flag.
TEST_F(LoadTest, ReadPhagesFollowTheirFlag) {
    for (bool inList : {false, true}) {
        {
            auto world = NewWorld(1);
            level_fixtures::FillGrid(*world, {".."});
            world->robot = new Robot();
            world->objects.Add(world->robot);
            // With a goal of its own the World needs none from the writer, so nothing is left over
            // to release.
            world->nubbo = new Nubbo();
            world->objects.Add(world->nubbo);
            Phage* phage = new Phage();
            world->objects.Add(phage);
            if (!inList) {
                // The constructor has put the phage in the list, so the entry and the flag are
                // both taken back to keep them in agreement.
                gPhageList.Remove(phage);
                phage->inPhageList = false;
            }
            std::string bytes = WriteWorld(*world);
            // The first World has to go before the next is read: its phage could still be in the
            // global list and would be counted with the one read back.
            world.reset();
            ASSERT_EQ(gPhageList.mCount, 0);

            auto read = NewWorld(1);
            ReadInto(*read, bytes);
            // The flag is not stored: a phage read back joins the list as
            // its constructor puts it there, whatever it was when written.
            ASSERT_EQ(gPhageList.mCount, 1);
            Phage* back = nullptr;
            for (int i = 0; i < read->objects.mCount; ++i)
                if (Phage* p = dynamic_cast<Phage*>(read->objects[i])) back = p;
            ASSERT_NE(back, nullptr);
            EXPECT_TRUE(back->inPhageList);
        }
        // The block above has ended, so the World read back is gone and must have taken its phage
        // out of the list.
        EXPECT_EQ(gPhageList.mCount, 0) << inList;
    }
}

}  // namespace

namespace {

TEST_F(LoadTest, ContentHashCoversTheWorldNotTheHeader) {
    std::string full = ReadBytes(FixturePath("full_v16.nubbo"));
    auto hashOf = [](const std::string& bytes) {
        return HashLevelContent(String(TempFile("hashed.nubbo", bytes).c_str()));
    };
    int base = hashOf(full);
    std::string renamed = EditTree(full, [](SaveGame::Chunk& root) {
        // A second save game, used only to build a header chunk with another name; its bytes then
        // replace those in the tree being edited.
        SaveGame save;
        save.mSaving = true;
        level_fixtures::WriteHeader(save, "Another name", 0x1234);
        IOBuffer& header = save.mRoot->mChildren[0]->mData;
        root.mChildren[kHeader]->mData.Reset(true);
        root.mChildren[kHeader]->mData.WriteRaw(header.mData, header.mSize);
    });
    // Makes sure that the edit changed the file, since equal hashes would otherwise prove nothing.
    ASSERT_NE(renamed, full);
    EXPECT_EQ(hashOf(renamed), base);
    // Past the width and height (8 bytes), cell 21 is column 1 of row 1 in a grid of 20 columns: 8
    // + 4 * 21 = 92. One changed cell has to change the hash.
    EXPECT_NE(hashOf(PatchInt(full, {kGrid}, 8 + 4 * 21, 1)), base);
    // A file cut to 12 bytes still gets a fixed hash other than 0, while the current-format file
    // below, with an encoding that does not exist, gets 0.
    EXPECT_EQ(hashOf(full.substr(0, 12)), 0x011C9DC5);
    std::string rejected = "QVXL";
    rejected += '\x09';
    rejected += "xyz";
    EXPECT_EQ(hashOf(rejected), 0);
}

}  // namespace
