// Player's old-format fields through the chunk container.

#include <gtest/gtest.h>

#include <cstring>

#include "game/entities/player.h"

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/savegame.h"
#include "game/world/world.h"

namespace {

// Saves a player with a distinct value in nearly every field, compares the committed bytes with a
// hand-written image, then loads them into a second player. The byte comparison pins the layout
// itself, which a round trip alone would miss if saving and loading changed together.
TEST(PlayerSync, OneChunkOfTheBaseFieldsInOrder) {
    World world;
    Player* p = new Player();
    world.objects.Add(p);
    p->kind = 26;
    p->position = KespPoint(1.5f, -2.0f);
    p->health = 7;
    p->live = true;
    p->cell = IPoint(3, -4);
    p->box = KespRect(-5.0f, -6.0f, 10.0f, 12.0f);
    p->outsideCount = 9;
    p->energyLevel = -2;
    p->key = 4;  // not part of the chunk

    SaveGame out;
    out.mVersion = 5;
    out.Saving(String("player.sav"));
    p->Sync(out);
    IOBuffer bytes;
    out.Commit(bytes);

    // Root: no bytes, one child; the child: 46 bytes, no children; no nested.
    IOBuffer expected;
    expected.WriteInt(0);
    expected.WriteInt(1);
    // Five single ints and two floats make 28 bytes, the box 16, and the bool and the energy level
    // one each: 46.
    expected.WriteInt(46);
    expected.WriteInt(26);
    expected.WriteFloat(1.5f);
    expected.WriteFloat(-2.0f);
    expected.WriteInt(7);
    expected.WriteBool(true);
    expected.WriteInt(3);
    expected.WriteInt(-4);
    expected.WriteFloat(-5.0f);
    expected.WriteFloat(-6.0f);
    expected.WriteFloat(10.0f);
    expected.WriteFloat(12.0f);
    expected.WriteInt(9);
    expected.WriteChar(static_cast<char>(-2));
    expected.WriteInt(0);
    expected.WriteInt(0);
    // Equal sizes must hold first, or the memcmp could read past the shorter buffer.
    ASSERT_EQ(bytes.mSize, expected.mSize);
    EXPECT_EQ(std::memcmp(bytes.mData, expected.mData, static_cast<size_t>(bytes.mSize)), 0);

    bytes.SeekBeginning();
    SaveGame in;
    in.Load(bytes);
    Player* q = new Player();
    world.objects.Add(q);
    // The same Sync now reads, because this SaveGame was loaded rather than set to saving.
    q->Sync(in);
    EXPECT_EQ(q->kind, 26);
    EXPECT_EQ(q->position, p->position);
    EXPECT_EQ(q->health, 7);
    EXPECT_TRUE(q->live);
    EXPECT_EQ(q->cell, p->cell);
    EXPECT_EQ(q->box.h, 12.0f);
    EXPECT_EQ(q->outsideCount, 9);
    EXPECT_EQ(q->energyLevel, -2);
    // Still the constructor's value; a 4 here would mean key had entered the chunk.
    EXPECT_EQ(q->key, 0);
}

}  // namespace
