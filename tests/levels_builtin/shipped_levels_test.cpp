/*
 * Holds the built-in levels, as the build left them, against the sources they were made from.
 * SourceOf parses a level's source and serves as the reference; the built file is either read raw
 * through DataPath or loaded into a world through builtin::Load. From there the tests compare
 * bytes, grid size, positions, songs and the chunk tree, while the painting test works on the
 * source's cells alone. Template levels take part too, with looser rules for songs and no painting
 * check.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <map>
#include <set>
#include <string>

#include "game/entities/nubbo.h"
#include "game/entities/robot.h"
#include "game/levels/level_file.h"
#include "game/music/beepbox_song.h"
#include "game/world/script_paint.h"
#include "tests/levels_builtin/builtin_support.h"
#include "tests/support/temp_files.h"
#include "tools/make_level/level_source.h"
#include "tools/song_source/song_source.h"

namespace {

using builtin::DataPath;
using builtin::IsTemplate;
using builtin::Shipped;
using builtin::SourcePath;
using levels_test::ReadBytes;

class ShippedLevels : public ::testing::Test {
protected:
    // Declared before the guard that takes its address, so it is built first and destroyed last.
    levels_test::LevelServices fake;
    ScopedGameServices scoped{&fake};
};

using levels_test::DumpChunk;
using levels_test::Hex;

level_source::Level SourceOf(const std::string& name) {
    level_source::Level level;
    std::string error;
    // An EXPECT, since gtest's ASSERT macros cannot be used in a function that returns a value.
    // After a failed parse the caller goes on with whatever the level holds by then.
    EXPECT_TRUE(level_source::Parse(ReadBytes(SourcePath(name)), name, level, error)) << error;
    return level;
}

TEST_F(ShippedLevels, BuildingTwiceGivesTheSameBytes) {
    for (const std::string& name : Shipped()) {
        const std::string stem = ProcessTempFolder() + "/";
        std::string first = stem + "first_" + name + ".nubbo";
        std::string second = stem + "second_" + name + ".nubbo";
        ASSERT_EQ(builtin::MakeLevel(SourcePath(name), first).status, 0) << name;
        ASSERT_EQ(builtin::MakeLevel(SourcePath(name), second).status, 0) << name;
        std::string bytes = ReadBytes(first);
        // Without this size check two empty results would compare equal and pass.
        ASSERT_GT(bytes.size(), 12u) << name;
        // Comparing inside EXPECT_TRUE keeps a failure to one line; EXPECT_EQ would print both
        // binary files.
        EXPECT_TRUE(bytes == ReadBytes(second)) << name;
        EXPECT_TRUE(bytes == ReadBytes(DataPath(name))) << name << ": the build's copy is stale";
        EXPECT_EQ(HashLevelContent(String(first.c_str())), HashLevelContent(String(DataPath(name).c_str()))) << name;
    }
}

TEST_F(ShippedLevels, EveryLevelLoadsWithARobotAndAGoal) {
    for (const std::string& name : Shipped()) {
        const level_source::Level source = SourceOf(name);
        // The expectations below are the same for both physics settings, so a level must start
        // alike under each.
        for (int physics : {1, 2}) {
            SCOPED_TRACE(name + " physics " + std::to_string(physics));
            auto world = builtin::Load(name, physics);
            EXPECT_FALSE(world->levelRefused);
            EXPECT_EQ(world->gridWidth, source.width);
            EXPECT_EQ(world->gridHeight, source.height);
            // The lines below follow both pointers, so a null one has to end the test here.
            ASSERT_NE(world->robot, nullptr);
            ASSERT_NE(world->nubbo, nullptr);
            EXPECT_GE(world->objects.Find(world->robot), 0);
            EXPECT_GE(world->objects.Find(world->nubbo), 0);
            EXPECT_FALSE(world->nubboLost);
            EXPECT_FALSE(world->nubbo->gone);
            EXPECT_EQ(builtin::CellOf(*world, world->nubbo), IPoint(source.goal.x, source.goal.y));
            // Settled onto the floor of its cell, never through it.
            IPoint robot = builtin::CellOf(*world, world->robot);
            EXPECT_EQ(robot.x, source.robot.x);
            // Rows count downwards: a robot placed in row 5 may report row 5 or 6 once settled,
            // but not 4 or 7.
            EXPECT_GE(robot.y, source.robot.y);
            EXPECT_LE(robot.y, source.robot.y + 1);
            EXPECT_TRUE(world->IsBlocked(source.robot.x, source.robot.y + 1, true)) << "the robot starts on ground";
            // Every marker became its object: no object code is left but
            // those that keep their cell.
            for (int y = 0; y < world->gridHeight; ++y)
                for (int x = 0; x < world->gridWidth; ++x) {
                    int code = world->GetGrid(x, y);
                    // Codes 1, 2, 66 and 67, which the painting test below wants painted, lie
                    // outside these ranges and may stay in the grid.
                    bool marker = (code >= 4 && code <= 13) || (code >= 20 && code <= 28) || code == 31 || code == 36 ||
                                  code == 40 || code == 41 || code == 42 || (code >= 44 && code <= 46) || code == 50 ||
                                  code == 53 || code == 56 || code == 57 || code == 62 || code == 65 ||
                                  (code >= 70 && code <= 72);
                    EXPECT_FALSE(marker) << "code " << code << " left at " << x << ", " << y;
                }
        }
    }
}

// The songs a built level carries, as the game loads them: every playable
// level has its first song, each is the song text of the source it names,
// and the music reader accepts it.
TEST_F(ShippedLevels, StoredSongsAreTheirSourcesTexts) {
    for (const std::string& name : Shipped()) {
        SCOPED_TRACE(name);
        const level_source::Level source = SourceOf(name);
        auto world = builtin::Load(name, 1);
        if (!IsTemplate(name)) {
            // Templates are let off: they may leave the first slot without a song file.
            EXPECT_FALSE(source.songFiles[0].empty());
        }
        for (int n = 0; n < 3; ++n) {
            const String& stored = world->songTexts[n];
            // A slot that names no song file must hold exactly the text the source carries itself,
            // which may be empty. The messages number the slots from 1.
            if (source.songFiles[n].empty()) {
                EXPECT_STREQ(stored.c(), source.songs[n].c_str()) << "song " << n + 1;
                continue;
            }
            std::string songSource, text, error;
            ASSERT_TRUE(ReadWholeFile(std::string(ZTP_SOURCE_DIR) + "/data/songs/" + source.songFiles[n] + ".song",
                                      songSource));
            // The song is converted afresh from its source file, so a level built before the song
            // was last changed fails the comparison.
            ASSERT_TRUE(SongSourceToText(songSource, text, &error)) << error;
            EXPECT_EQ(std::string(stored.c()), text) << "song " << n + 1;
            BeepBoxSong song;
            EXPECT_TRUE(song.Load(stored)) << "song " << n + 1;
        }
    }
}

TEST_F(ShippedLevels, ChunkTreeIsHeaderThenTheWorld) {
    for (const std::string& name : Shipped()) {
        SCOPED_TRACE(name);
        const level_source::Level source = SourceOf(name);
        std::string path = DataPath(name);
        std::string bytes = ReadBytes(path);
        IOBuffer buffer;
        buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
        SaveGame save;
        // SaveGame::Load takes a body that begins after the version, so the version has to be read
        // from the buffer first.
        save.mVersion = buffer.ReadInt();
        EXPECT_EQ(save.mVersion, IsTemplate(name) ? 16 : 1);
        save.Load(buffer);
        // The header chunk, then the World's ten chunks; the continuation
        // flag is the root's one value; no nested save game.
        ASSERT_EQ(save.mRoot->mChildren.mCount, 11);
        EXPECT_EQ(Hex(save.mRoot->mData), "01");
        EXPECT_EQ(save.mNested.mCount, 0);
        const SaveGame::Chunk& header = *save.mRoot->mChildren[0];
        EXPECT_EQ(header.mChildren.mCount, 0);
        // The header's values are read by hand in their stored order: an int, the name, then eight
        // bytes of tags. Any other order would take the bytes of one value for another.
        IOBuffer values;
        values.SetMemorySource(header.mData.mData, header.mData.mSize);
        EXPECT_EQ(values.ReadInt(), -1);
        String stored = values.ReadString();
        EXPECT_EQ(std::string(stored.c()), source.name);
        long long tags = 0;
        values.ReadRaw(&tags, 8);
        EXPECT_EQ(tags, source.tags);
        // The objects chunk counts nothing: objects are cells.
        const SaveGame::Chunk& objects = *save.mRoot->mChildren[8];
        ASSERT_GE(objects.mData.mSize, 4);
        // Starts at 1 so that the zero expected below has to come from the file. The size check
        // above keeps the copy inside the chunk's data.
        int count = 1;
        std::memcpy(&count, objects.mData.mData, 4);
        EXPECT_EQ(count, 0);

        // The game's own reading of the tree is dumped as text and must equal the text the
        // separate model prints for the same file; the content hash is compared the same way.
        std::string ours;
        DumpChunk(*save.mRoot, 0, ours);
        EXPECT_EQ(levels_test::RunLevelsModel("tree " + path), ours);
        EXPECT_EQ(levels_test::RunLevelsModel("hash " + path),
                  std::to_string(HashLevelContent(String(path.c_str()))) + "\n");
    }
}

// Every wall, goo, velcro and background cell of a built-in level is
// painted, each in the shape its same-style neighbours give it, and the
// styles seen around the robot's start differ from level to level.
TEST_F(ShippedLevels, EveryLevelIsPaintedAndStartsOnItsOwnLook) {
    // Keyed by the set of styles seen at the start, so two levels with the same look collide on
    // one key.
    std::map<std::set<int>, std::string> looks;
    for (const std::string& name : Shipped()) {
        if (IsTemplate(name)) continue;
        SCOPED_TRACE(name);
        const level_source::Level level = SourceOf(name);
        // Cells lie row by row: in a level 10 cells wide, the cell at 3, 2 is word 23.
        auto word = [&](int x, int y) { return level.cells[static_cast<size_t>(y * level.width + x)]; };
        // Bit 23 says that a cell is painted, and the nine bits from bit 7 hold style *
        // kPaintShapeCount + shape. A value of 2 * kPaintShapeCount + 1 is thus style 2, shape 1.
        // Unpainted cells and places outside the level give -1, so they never count as a neighbour
        // of the same style.
        auto styleAt = [&](int x, int y) {
            if (x < 0 || y < 0 || x >= level.width || y >= level.height) return -1;
            const uint32_t w = word(x, y);
            return (w & 0x800000u) ? static_cast<int>((w >> 7) & 0x1FFu) / kPaintShapeCount : -1;
        };
        int unpainted = 0;
        for (int y = 0; y < level.height; ++y)
            for (int x = 0; x < level.width; ++x) {
                const uint32_t code = word(x, y) & 0x7Fu;
                const int style = styleAt(x, y);
                if ((code == 1 || code == 2 || code == 66 || code == 67) && style < 0) ++unpainted;
                if (style < 0) continue;
                // Bit j stands for the neighbour at AROUND[j]. A cell with no neighbour of its
                // style has mask 0, one surrounded by its style has 255, and ShapeOfMask turns the
                // mask into the expected shape.
                int mask = 0;
                for (int j = 0; j < 8; ++j)
                    if (styleAt(x + AROUND[j][0], y + AROUND[j][1]) == style) mask |= 1 << j;
                EXPECT_EQ(static_cast<int>((word(x, y) >> 7) & 0x1FFu) % kPaintShapeCount, ShapeOfMask(mask))
                    << "cell " << x << ", " << y;
            }
        EXPECT_EQ(unpainted, 0);
        // The first screen: 13 x 9 cells round the robot; styles of 3 cells or more.
        std::map<int, int> seen;
        // Four rows and six columns to each side make 9 by 13 cells. The window may run over the
        // level's edge, where styleAt answers -1.
        for (int y = level.robot.y - 4; y <= level.robot.y + 4; ++y)
            for (int x = level.robot.x - 6; x <= level.robot.x + 6; ++x)
                if (styleAt(x, y) >= 0) ++seen[styleAt(x, y)];
        std::set<int> look;
        for (const auto& [style, count] : seen)
            if (count >= 3) look.insert(style);
        EXPECT_FALSE(look.empty());
        // When the look is already in the map, emplace inserts nothing and returns the earlier
        // entry, whose value names the other level for the message.
        const auto [at, fresh] = looks.emplace(look, name);
        EXPECT_TRUE(fresh) << "starts on the same look as " << at->second;
    }
}

// The version number itself is checked by the chunk tree test above.
TEST_F(ShippedLevels, TheTemplateIsOneRoomOfVersionSixteen) {
    auto world = builtin::Load("new_level", 1);
    ASSERT_NE(world->robot, nullptr);
    EXPECT_GT(world->gridWidth, 0);
    EXPECT_GT(world->gridHeight, 0);
    EXPECT_EQ(builtin::OfKind(*world, kKindRobot).size(), 1u);
    EXPECT_EQ(world->objects.mCount, 2) << "nothing but the robot and the goal";
}

}  // namespace
