// The World reader: one fixture per refusal, the order of its checks, and
// what a level that reads is set up with.

#include <gtest/gtest.h>

#include "game/entities/acid.h"
#include "game/entities/acid_burner.h"
#include "game/entities/coin.h"
#include "game/entities/crate.h"
#include "game/entities/drip.h"
#include "game/entities/phage.h"
#include "game/entities/pickup.h"
#include "game/levels/level_file.h"
#include "tests/levels_format/format_test_support.h"

using namespace format_test;

namespace {

// An object message of the kind field with an optional kind message.
Msg ObjectMsg(uint32_t kindField, const Msg& kind = Msg()) { return Msg().I(2, 1).M(kindField, kind); }

struct RefusalCase {
    const char* name;
    Msg message;
    const char* text;
};

std::vector<RefusalCase> RefusalCases() {
    std::vector<RefusalCase> c;
    c.push_back({"truncated", BaseLevel().Raw("\x3a\x05"), "the level is damaged"});
    c.push_back({"wire type", Msg().X(1, 1).U(2, 2).M(6, Msg().U(1, 3).U(2, 2)).B(7, ""), "the level is damaged"});
    c.push_back({"key due key", BaseLevel().M(32, Msg().U(1, 256)), "a key outside 1-255"});
    c.push_back({"key due", BaseLevel().M(32, Msg().I(2, 5)), "a key due without a key"});
    c.push_back({"song", BaseLevel().M(11, Msg().U(1, 5).M(2, Msg().U(1, 4))), "a song that isn't 1, 2 or 3"});
    c.push_back({"belt key", BaseLevel().M(19, Msg().F(2, 0.5f)), "keyed belts without a key"});
    c.push_back({"belt speed", BaseLevel().M(19, Msg().U(1, 3).F(2, 1.2f)), "belts faster than 1.1"});
    c.push_back(
        {"format", Msg().U(2, 2).M(6, Msg().U(1, 3).U(2, 2)).B(7, ""), "a level format this game doesn't know"});
    c.push_back({"physics 0", Msg().U(1, 1).M(6, Msg().U(1, 3).U(2, 2)).B(7, ""), "a level without a physics version"});
    c.push_back({"physics 3", Msg().U(1, 1).U(2, 3).M(6, Msg().U(1, 3).U(2, 2)).B(7, ""),
                 "a newer physics version than this game knows: update the game"});
    c.push_back({"no grid", Msg().U(1, 1).U(2, 2).B(7, ""), "the level has no grid"});
    c.push_back({"no robot", Msg().U(1, 1).U(2, 2).M(6, Msg().U(1, 3).U(2, 2)), "the level has no robot"});
    auto grid = [](const Msg& extra, int physics = 2) {
        Msg g = Msg().U(1, 3).U(2, 2).Raw(extra.bytes);
        return Msg().U(1, 1).U(2, static_cast<uint64_t>(physics)).M(6, g).B(7, "");
    };
    c.push_back({"keyed cell key", grid(Msg().M(8, Msg().M(1, Msg().I(1, 1)))), "a keyed cell without a key"});
    c.push_back({"keyed cell 256", grid(Msg().M(8, Msg().U(2, 256))), "a key outside 1-255"});
    c.push_back({"size", Msg().U(1, 1).U(2, 2).M(6, Msg().U(1, 0).U(2, 2)).B(7, ""), "the grid's size is wrong"});
    c.push_back({"tiles", grid(Msg().B(3, std::string(5, '\1'))), "the grid's blocks don't fit its size"});
    c.push_back({"paint", grid(Msg().U(4, 1).U(4, 1)), "the grid's paint doesn't fit its size"});
    c.push_back({"map", grid(Msg().B(5, std::string(7, '\1'))), "the grid's map doesn't fit its size"});
    c.push_back({"marks", grid(Msg().B(9, std::string(5, '\1'))), "the grid's map of objects doesn't fit its size"});
    c.push_back({"tubes", grid(Msg().B(6, std::string(5, '\1'))), "the grid's tubes don't fit its size"});
    c.push_back({"crates", grid(Msg().B(10, std::string(5, '\1'))), "the grid's crates don't fit its size"});
    c.push_back(
        {"crates physics 1", grid(Msg().B(10, std::string(6, '\0')), 1), "crates in a level of the original physics"});
    {
        Msg paint;
        for (uint64_t v : {0u, 0u, 513u, 0u, 0u, 0u}) paint.U(4, v);
        c.push_back({"paint 513", grid(paint), "a paint tile this game doesn't have"});
    }
    c.push_back(
        {"keyed cell outside", grid(Msg().M(8, Msg().M(1, Msg().I(1, 3)).U(2, 5))), "a keyed cell outside the grid"});
    c.push_back(
        {"keyed cell negative", grid(Msg().M(8, Msg().M(1, Msg().I(2, -1)).U(2, 5))), "a keyed cell outside the grid"});
    c.push_back({"no kind", BaseLevel().M(9, Msg().I(2, 1)), "an object of a kind this game doesn't know"});
    c.push_back({"object key", BaseLevel().M(9, Msg().U(4, 0).M(38, Msg())), "a key outside 1-255"});
    c.push_back({"object fields", BaseLevel().M(9, ObjectMsg(20, Msg().U(1, 37))), "an object's fields are wrong"});
    c.push_back({"not in cell", BaseLevel().M(9, ObjectMsg(35)), "an object that owns a block isn't in its cell"});
    c.push_back(
        {"not on it", BaseLevel().M(9, Msg().M(35, Msg()).B(7, "")), "an object that owns a block isn't on it"});
    c.push_back({"drip", BaseLevel().M(9, ObjectMsg(25, Msg().U(2, 2))), "an acid drop's drip isn't there"});
    c.push_back({"crate physics 1", BaseLevel(1).M(9, ObjectMsg(46)), "crates in a level of the original physics"});
    c.push_back(
        {"button physics 1", BaseLevel(1).M(9, ObjectMsg(47)), "a crate button in a level of the original physics"});
    c.push_back({"app physics 1", BaseLevel(1).M(9, ObjectMsg(20, Msg().U(1, 22))),
                 "a Physics 2 app (tracks, a cancel) in a level of the original physics"});
    {
        Msg m = Msg().U(1, 1).U(2, 2).M(6, Msg().U(1, 3).U(2, 2)).M(7, Msg().U(33, 1)).M(9, ObjectMsg(38));
        c.push_back({"pushes", m, "the robot pushes something that isn't a crate"});
    }
    c.push_back({"phages", BaseLevel().M(9, ObjectMsg(38)).U(10, 0), "the phages' order is wrong"});
    c.push_back({"teleporters", BaseLevel().M(9, ObjectMsg(32)).M(9, ObjectMsg(32)), "two teleporters in one cell"});
    return c;
}

TEST_F(FormatTest, EveryRefusalGivesItsText) {
    for (const RefusalCase& c : RefusalCases()) {
        ReadResult r = Read(c.message.bytes);
        EXPECT_FALSE(r.ok) << c.name;
        EXPECT_EQ(r.reason, c.text) << c.name;
        EXPECT_EQ(r.world->robot, nullptr) << c.name;
        EXPECT_EQ(r.world->objects.mCount, 0) << c.name;
    }
}

TEST_F(FormatTest, BaseLevelReads) {
    ReadResult r = Read(BaseLevel().bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    World& w = *r.world;
    EXPECT_EQ(w.gridWidth, 3);
    EXPECT_EQ(w.physics, 2);
    ASSERT_NE(w.robot, nullptr);
    EXPECT_EQ(w.robot->health, 0);
    EXPECT_EQ(w.robot->maxHealth, 1);
    EXPECT_EQ(w.robot->gravityScale, 1.0f);
    EXPECT_EQ(w.robot->stunTicks, 0);
    EXPECT_EQ(w.song, 1);
    EXPECT_EQ(w.respawnSong, 1);
    EXPECT_FALSE(w.songChangePending);
    ASSERT_NE(w.nubbo, nullptr);
    EXPECT_TRUE(w.nubbo->gone);
    EXPECT_EQ(w.nubbo->position.x, -9999.0f);
    // Robot first, then the gone Nubbo at its place 0 after it.
    ASSERT_EQ(w.objects.mCount, 2);
    EXPECT_EQ(w.objects[0], static_cast<Object*>(w.robot));
    EXPECT_EQ(w.objects[1], static_cast<Object*>(w.nubbo));
    EXPECT_EQ(static_cast<uint32_t>(w.levelHash), LevelContentHash(BaseLevel().bytes) & 0x3FFFFFFFu);
}

TEST_F(FormatTest, EntriesAreTestedBeforeTheFormat) {
    Msg m = Msg().U(1, 2).U(2, 2).M(6, Msg().U(1, 3).U(2, 2)).B(7, "").M(19, Msg().F(2, 0.5f));
    EXPECT_EQ(Read(m.bytes).reason, "keyed belts without a key");
}

TEST_F(FormatTest, PhysicsOverride) {
    gPhysicsVersionOverride = 2;
    Msg three = Msg().U(1, 1).U(2, 3).M(6, Msg().U(1, 3).U(2, 2)).B(7, "");
    EXPECT_EQ(Read(three.bytes).reason, "a newer physics version than this game knows: update the game");
    Msg crates = Msg().U(1, 1).U(2, 1).M(6, Msg().U(1, 3).U(2, 2).B(10, std::string("\0\0\0\0\0\1", 6))).B(7, "");
    ReadResult r = Read(crates.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.world->physics, 2);
    ASSERT_EQ(r.world->crates.size(), 1u);
    EXPECT_EQ(r.world->crates[0]->position.x, 100.0f);
    EXPECT_EQ(r.world->crates[0]->position.y, 60.0f);
}

TEST_F(FormatTest, GridSizeLimits) {
    auto sized = [](uint64_t w, uint64_t h) { return Msg().U(1, 1).U(2, 2).M(6, Msg().U(1, w).U(2, h)).B(7, ""); };
    EXPECT_EQ(Read(sized(1048577, 1).bytes).reason, "the grid's size is wrong");
    EXPECT_EQ(Read(sized(8193, 8193).bytes).reason, "the grid's size is wrong");
    ReadResult big = Read(sized(1048576, 64).bytes);
    EXPECT_TRUE(big.ok) << big.reason;
    EXPECT_EQ(big.world->gridWidth, 1048576);
}

TEST_F(FormatTest, TheLastObjectCheckWins) {
    Msg m = Msg().U(1, 1).U(2, 2).M(6, Msg().U(1, 3).U(2, 2)).M(7, Msg().U(33, 2));
    m.M(9, ObjectMsg(35)).M(9, ObjectMsg(38));
    EXPECT_EQ(Read(m.bytes).reason, "the robot pushes something that isn't a crate");
}

TEST_F(FormatTest, SeedAndPlaces) {
    Msg m = BaseLevel().X(3, 0x40000005u).U(29, 100);
    m.M(9, ObjectMsg(38)).M(9, ObjectMsg(38)).M(9, ObjectMsg(38));
    ReadResult r = Read(m.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.world->levelHash, 5);
    KespRandom expected;
    expected.Seed(5);
    EXPECT_EQ(gPhysicsRand.mSeed, expected.mSeed);
    EXPECT_EQ(gPhysicsRand.Generate(), expected.Generate());
    ASSERT_EQ(r.world->objects.mCount, 5);
    // The Nubbo at its place 0, the robot after the third object.
    EXPECT_EQ(r.world->objects[0], static_cast<Object*>(r.world->nubbo));
    EXPECT_EQ(r.world->objects[4], static_cast<Object*>(r.world->robot));
    EXPECT_EQ(r.world->coinsTotal, 3);
}

TEST_F(FormatTest, GridValues) {
    Msg paint;
    for (uint64_t v : {512u, 0u, 0u, 0u, 0u, 0u}) paint.U(4, v);
    Msg g = Msg().U(1, 3).U(2, 2).Raw(paint.bytes).B(9, std::string("\x8e\x0d\0\0\0\0", 6));
    g.M(8, Msg().M(1, Msg().I(1, 2).I(2, 1)).U(2, 200));
    ReadResult r = Read(Msg().U(1, 1).U(2, 2).M(6, g).B(7, "").bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.world->cells[0] & 0x80FF80u, 0x800000u | (511u << 7));
    EXPECT_EQ(r.world->objectMarks[0], 0x80);
    EXPECT_EQ(r.world->objectMarks[1], 0x0D);
    EXPECT_EQ(r.world->keyLayer[5], 200);
}

TEST_F(FormatTest, KeyedBeltsAndScriptEntries) {
    Msg m = BaseLevel().M(19, Msg().U(1, 3).F(2, 1.0f)).M(19, Msg().U(1, 4).F(2, -1.1f));
    m.M(11, Msg().U(1, 5));
    ReadResult r = Read(m.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.world->keyedBelts.size(), 2u);
    EXPECT_EQ(r.world->keyedBelts[0].target, 1.0f);
    ASSERT_EQ(r.world->scripts.size(), 1u);
    EXPECT_EQ(r.world->scripts[0].key, 5);
    EXPECT_EQ(r.world->scripts[0].stored, std::string("\x08\x05", 2));
    std::string again = r.world->WriteWorld(0, nullptr);
    EXPECT_NE(again.find(std::string("\x5a\x02\x08\x05", 4)), std::string::npos);
    EXPECT_EQ(Read(BaseLevel().M(11, Msg().U(1, 5).B(2, "")).bytes).reason, "a song that isn't 1, 2 or 3");
}

TEST_F(FormatTest, WaitingBurnerAndPhysicsOnePhage) {
    Msg m = BaseLevel().M(9, Msg().I(2, 1).M(7, Msg().I(1, 2)).M(45, Msg().U(9, 3)));
    ReadResult r = Read(m.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    auto* burner = dynamic_cast<AcidBurner*>(r.world->objects[2]);
    ASSERT_NE(burner, nullptr);
    EXPECT_TRUE(burner->waiting);
    EXPECT_EQ(burner->meltCell.x, 2);
    EXPECT_EQ(burner->stage, 1);  // the message of field 45 is not read
}

}  // namespace

namespace {

// A keyed cell without a cell field, or with an empty one, is the cell
// (0, 0), however the file was written.
TEST_F(FormatTest, AKeyedCellWithoutItsCellIsTheFirstCell) {
    const Msg entries[] = {Msg().U(2, 5), Msg().M(1, Msg()).U(2, 5), Msg().U(2, 5).M(1, Msg().I(1, 0))};
    for (const Msg& entry : entries) {
        Msg g = Msg().U(1, 3).U(2, 2).M(8, entry).M(8, Msg().M(1, Msg().I(1, 2).I(2, 1)).U(2, 7));
        ReadResult r = Read(Msg().U(1, 1).U(2, 2).M(6, g).B(7, "").bytes);
        ASSERT_TRUE(r.ok) << r.reason;
        EXPECT_EQ(r.world->keyLayer, (std::vector<uint8_t>{5, 0, 0, 0, 0, 7}));
    }
}

TEST_F(FormatTest, AnAcidDropLinksOnlyToADrip) {
    Msg m = BaseLevel().M(9, ObjectMsg(38)).M(9, ObjectMsg(24)).M(9, ObjectMsg(25, Msg().U(2, 1)));
    m.M(9, ObjectMsg(25, Msg().U(2, 2)));
    ReadResult r = Read(m.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    // Robot, Nubbo, coin, drip, acid, acid.
    auto* coinOwned = dynamic_cast<Acid*>(r.world->objects[4]);
    auto* dripOwned = dynamic_cast<Acid*>(r.world->objects[5]);
    ASSERT_NE(coinOwned, nullptr);
    ASSERT_NE(dripOwned, nullptr);
    EXPECT_EQ(coinOwned->drip, nullptr);
    EXPECT_EQ(static_cast<Object*>(dripOwned->drip), r.world->objects[3]);
}

TEST_F(FormatTest, HugePlacesCountAsLast) {
    Msg m = BaseLevel().U(29, 0x80000000u).U(30, 0xFFFFFFFFu).M(8, Msg()).M(9, ObjectMsg(38)).M(9, ObjectMsg(38));
    ReadResult r = Read(m.bytes);
    ASSERT_TRUE(r.ok) << r.reason;
    ASSERT_EQ(r.world->objects.mCount, 4);
    EXPECT_EQ(r.world->objects[2], static_cast<Object*>(r.world->robot));
    EXPECT_EQ(r.world->objects[3], static_cast<Object*>(r.world->nubbo));
    EXPECT_FALSE(r.world->nubbo->gone);
}

}  // namespace
