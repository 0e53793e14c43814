// The writers of the World, object and robot messages: exact bytes.

#include <gtest/gtest.h>

#include "game/entities/pickup.h"
#include "game/entities/telematic.h"
#include "game/entities/telepad.h"
#include "game/world/script.h"
#include "tests/levels_format/format_test_support.h"

using namespace format_test;

namespace {

// Pins the exact protobuf wire bytes that WriteWorld produces, and checks what ReadRobot makes of
// robot bytes. The tests that write a world start from SmallWorld, change a few members,
// serialize, then take the result apart by field number with Tags and Fields. Entries are picked
// by position, so a new or reordered field shifts the indices used here. Passing a vector to
// WriteWorld collects each object's message separately. The constant is -1 as a varint:
// sign-extended to 64 bits, it takes ten bytes.
const std::string kTenFF = std::string("\xff\xff\xff\xff\xff\xff\xff\xff\xff\x01", 10);

TEST_F(FormatTest, MinimalWorldWritesOnlyTheRequiredFields) {
    auto world = SmallWorld(2, 3, 2);
    std::string bytes = world->WriteWorld(0, nullptr);
    EXPECT_EQ(Tags(bytes), (std::vector<uint32_t>{1, 2, 6, 7, 13, 14, 18, 31}));
    auto f = Fields(bytes);
    EXPECT_EQ(f[0].second, std::string("\x01", 1));
    EXPECT_EQ(f[1].second, std::string("\x02", 1));
    EXPECT_EQ(Hex(f[2].second), "08 03 10 02");
    EXPECT_EQ(f[4].second, std::string("\x01", 1));
    EXPECT_EQ(f[5].second, std::string("\x01", 1));
    // Two little-endian fixed32 floats, fields 2 and 3, each 0x3f000000, which is 0.5.
    EXPECT_EQ(Hex(f[6].second), "15 00 00 00 3f 1d 00 00 00 3f");
    EXPECT_EQ(f[7].second, std::string("\x08", 1) + kTenFF + std::string("\x10", 1) + kTenFF);

    std::string hashed = world->WriteWorld(0x1234567, nullptr);
    // Field 3 appears only for a nonzero hash, and as fixed32: 0x1234567 becomes 67 45 23 01.
    EXPECT_EQ(Tags(hashed), (std::vector<uint32_t>{1, 2, 3, 6, 7, 13, 14, 18, 31}));
    EXPECT_EQ(Hex(Fields(hashed)[2].second), "67 45 23 01");
}

TEST_F(FormatTest, ScriptEntryWithProgramIsItsSourceText) {
    auto world = SmallWorld(2, 3, 2);
    World::Entity e;
    e.key = 7;
    e.source = "x";
    e.program = std::make_shared<Script::Program>(Script::Compile("x"));
    world->scripts.push_back(e);
    std::string bytes = world->WriteWorld(0, nullptr);
    // 5a is field 11, length-delimited, with 7 bytes to follow: 08 07 is the key, and 1a 03 wraps
    // a nested message whose field 1 is the one-byte text "x".
    EXPECT_NE(bytes.find(std::string("\x5a\x07\x08\x07\x1a\x03\x0a\x01\x78", 9)), std::string::npos);
    // Scripts come last although the minimal world already ends with field 31, so fields are not
    // in ascending order.
    EXPECT_EQ(Tags(bytes).back(), 11u);
}

TEST_F(FormatTest, KeyedCellsAndPaint) {
    auto world = SmallWorld(2, 3, 2);
    world->keyLayer.assign(6, 0);
    world->keyLayer[0] = 9;    // (0, 0)
    world->keyLayer[4] = 200;  // (1, 1)
    // The low 7 bits (5) go to field 3 and the 9 bits above them (511) to field 4, stored plus one
    // as 512, so that 0 can mean no paint.
    world->cells[1] = 0x800000u | (511u << 7) | 5u;
    // Bit 23 is clear here, so the paint is written as 0 even though every lower bit is set; only
    // 7f survives.
    world->cells[2] = 0x7FFFFFu;
    std::string bytes = world->WriteWorld(0, nullptr);
    std::string grid = Fields(bytes)[2].second;
    auto g = Fields(grid);
    ASSERT_EQ(Tags(grid), (std::vector<uint32_t>{1, 2, 3, 4, 8, 8}));
    EXPECT_EQ(Hex(g[2].second), "00 05 7f 00 00 00");
    // Packed: 0, 512, 0, 0, 0, 0.
    EXPECT_EQ(Hex(g[3].second), "00 80 04 00 00 00 00");
    // (0, 0) as an empty point: a reader that starts the cell elsewhere
    // still finds it.
    EXPECT_EQ(Hex(g[4].second), "0a 00 10 09");
    // The point (1, 1) takes four bytes, then key 200 needs a two-byte varint, c8 01.
    EXPECT_EQ(Hex(g[5].second), "0a 04 08 01 10 01 10 c8 01");
}

TEST_F(FormatTest, OnlySongTwoStillWritesThreeEntries) {
    auto world = SmallWorld(2, 3, 2);
    world->songTexts[1] = String("abc");
    auto f = Fields(world->WriteWorld(0, nullptr));
    std::vector<std::string> songs;
    for (auto& [tag, value] : f)
        if (tag == 12) songs.push_back(value);
    // Repeated entries are known only by position, so the empty first entry keeps "abc" in second
    // place.
    EXPECT_EQ(songs, (std::vector<std::string>{"", "abc", ""}));
}

TEST_F(FormatTest, OmissionRules) {
    auto world = SmallWorld(2, 3, 2);
    // -0.0f compares equal to zero but has its sign bit set, so a plain comparison with zero would
    // lose field 17.
    world->respawnPoint = KespPoint(-0.0f, 0.0f);
    world->songChangePending = true;
    world->nextSong = 0;
    auto tags = Tags(world->WriteWorld(0, nullptr));
    EXPECT_NE(std::find(tags.begin(), tags.end(), 17u), tags.end());
    EXPECT_EQ(std::find(tags.begin(), tags.end(), 15u), tags.end());
}

TEST_F(FormatTest, RobotMessageValues) {
    auto world = SmallWorld(2, 3, 2);
    world->robot->velcroSide = -1;
    world->robot->tickStart = world->robot->position;
    // Index 3 is field 7, the robot, in the minimal tag order.
    std::string robotBytes = Fields(world->WriteWorld(0, nullptr))[3].second;
    auto f = Fields(robotBytes);
    bool found = false;
    for (auto& [tag, value] : f) {
        if (tag == 17) {
            // A negative value is sign-extended rather than zigzag-encoded; the read below must
            // narrow it back to -1.
            EXPECT_EQ(value, kTenFF);
            found = true;
        }
        EXPECT_NE(tag, 34u);
        EXPECT_NE(tag, 33u);
    }
    EXPECT_TRUE(found);

    Robot robot;
    ClearRobot(&robot);
    int32_t coins = 5;
    uint32_t pushed = 5;
    coins = 0;
    pushed = 0;
    ReadRobot(protozero::data_view(robotBytes.data(), robotBytes.size()), &robot, &coins, &pushed);
    EXPECT_EQ(robot.velcroSide, -1);
}

TEST_F(FormatTest, AppOrderAfterReading) {
    Robot robot;
    robot.apps[kAppJumpAddon] = true;
    robot.apps[kAppHelmet] = true;
    RebuildPowerupOrder(&robot);
    // The flags carry no pickup order, so the rebuilt list is in ascending number order.
    EXPECT_EQ(robot.appOrder, (std::vector<int32_t>{5, 10}));
    // Holds the values 12, 0, 99, 3 and 3. Only 3 sets a flag, and its repeat changes nothing. The
    // explicit length keeps the zero byte from ending the string.
    std::string inv = Msg().M(3, Msg().B(1, std::string("\x0c\x00\x63\x03\x03", 5))).bytes;
    Robot read;
    ReadRobot(protozero::data_view(inv.data(), inv.size()), &read, nullptr, nullptr);
    int held = 0;
    for (bool a : read.apps) held += a ? 1 : 0;
    EXPECT_EQ(held, 1);
    EXPECT_TRUE(read.apps[kAppDefense]);
}

TEST_F(FormatTest, PickupTypeIsWrittenPlusOne) {
    struct Case {
        int type;
        std::string kind;
    };
    // Type -1 becomes 0 and is omitted, yet field 20 is still present as an empty message; 35
    // becomes 36, hex 24.
    for (const Case& c : {Case{-1, ""}, Case{0, "\x08\x01"}, Case{35, "\x08\x24"}}) {
        auto world = SmallWorld(2, 3, 2);
        auto* p = static_cast<Pickup*>(world->CreatePlayerByID(kKindPickup));
        p->type = c.type;
        world->objects.Add(p);
        std::vector<std::string> objects;
        world->WriteWorld(0, &objects);
        ASSERT_EQ(objects.size(), 1u);
        auto f = Fields(objects[0]);
        EXPECT_EQ(f.back().first, 20u);
        EXPECT_EQ(f.back().second, c.kind) << c.type;
    }
}

TEST_F(FormatTest, TelepadTakesTheCellOfTheLastHub) {
    auto world = SmallWorld(2, 6, 2);
    // The first hub stands in cell (0, 0).
    auto* a = static_cast<Telematic*>(world->CreatePlayerByID(kKindTelematic));
    auto* b = static_cast<Telematic*>(world->CreatePlayerByID(kKindTelematic));
    auto* pad = static_cast<Telepad*>(world->CreatePlayerByID(kKindTelepad));
    a->position = KespPoint(20.0f, 20.0f);
    b->position = KespPoint(180.0f, 20.0f);
    pad->position = KespPoint(100.0f, 60.0f);
    a->pads.Add(pad);
    // The pad hangs on both hubs. Field 3 of its kind message must give the cell of b, the later
    // one: x 180 is column 4, and row 0 is omitted, leaving 08 04.
    b->pads.Add(pad);
    world->objects.Add(a);
    world->objects.Add(b);
    world->objects.Add(pad);
    std::vector<std::string> objects;
    world->WriteWorld(0, &objects);
    ASSERT_EQ(objects.size(), 3u);
    // Hub (0, 0) still writes its cell, as an empty message.
    auto hubFields = Fields(objects[0]);
    ASSERT_EQ(Tags(objects[0]), (std::vector<uint32_t>{1, 2, 7, 30}));
    EXPECT_EQ(hubFields[2].second, "");
    auto padKind = Fields(Fields(objects[2]).back().second);
    ASSERT_EQ(padKind.size(), 2u);
    EXPECT_EQ(padKind[0].first, 3u);
    EXPECT_EQ(Hex(padKind[0].second), "08 04");
    EXPECT_EQ(padKind[1].first, 6u);  // the pad's own hub cell (0, 0) differs
}

}  // namespace
