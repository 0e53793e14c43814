/*
 * Pins down the chunked save format byte for byte and how SaveGame behaves on wrong or damaged
 * input. One sequence of StartChunk, Sync and EndChunk calls serves both directions: after Saving
 * it records values, after Loading it fills the variables, so reader and writer must make the same
 * calls in the same order. A body is a root chunk, its children and a counted list of named nested
 * save games, each with a body of its own; a file puts the version in front. The later tests feed
 * hand-made bodies to Load to reach sizes and depths that a writer would not produce.
 */
#include "game/levels/savegame.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "levels_support.h"

namespace {

std::string Bytes(std::initializer_list<int> values) {
    std::string out;
    // Each value keeps its low byte, so letters and numbers such as 0xc0 can stand in one list.
    for (int v : values) out.push_back(static_cast<char>(v));
    return out;
}

// The example tree: one chunk holding 7 and "x", and a nested save game
// "World" with one chunk holding 1.5.
void SyncExample(SaveGame& save, int& number, String& text, float& value) {
    // Serves to write and to read: the direction lies in the save game, and the order of these
    // calls is the layout of the data.
    save.StartChunk();
    save.Sync(&number);
    save.Sync(&text);
    save.EndChunk();
    SaveGame* world = save.GetNestedSaveGame("World");
    world->StartChunk();
    world->Sync(&value);
    world->EndChunk();
}

}  // namespace

TEST(SaveGameFile, ExampleTreeMatchesTheLayoutByteForByte) {
    TempFolder folder;
    const std::string path = folder.Path("example.nubbo");
    {
        SaveGame save;
        save.mVersion = 1;
        save.Saving(path.c_str());
        int number = 7;
        String text("x");
        float value = 1.5f;
        SyncExample(save, number, text, value);
        save.Commit();
    }
    std::string expected;
    expected += Bytes({1, 0, 0, 0});              // version
    expected += Bytes({0, 0, 0, 0, 1, 0, 0, 0});  // root: no values, one child
    // The size 0x0a is 4 bytes for the number, 4 for the text's length and 2 for the text. The
    // stored length counts the closing zero, so "x" has length 2.
    expected += Bytes({0x0a, 0, 0, 0, 7, 0, 0, 0, 2, 0, 0, 0, 'x', 0});
    expected += Bytes({0, 0, 0, 0});                                // child's children
    expected += Bytes({1, 0, 0, 0});                                // nested count
    expected += Bytes({6, 0, 0, 0, 'W', 'o', 'r', 'l', 'd', 0});    // name
    expected += Bytes({0, 0, 0, 0, 1, 0, 0, 0});                    // nested root
    expected += Bytes({4, 0, 0, 0, 0, 0, 0xc0, 0x3f, 0, 0, 0, 0});  // 1.5f, no children
    expected += Bytes({0, 0, 0, 0});                                // nested's nested count
    const std::string written = ReadAll(path);
    // The pieces add up as 4 + 8 + 14 + 4 + 4 + 10 + 8 + 12 + 4 = 68.
    ASSERT_EQ(written.size(), 68u);
    EXPECT_EQ(written, expected);

    SaveGame load;
    // Loading compares this with the version in the file, so it has to be set first.
    load.mVersion = 1;
    ASSERT_TRUE(load.Loading(path.c_str()));
    int number = 0;
    String text;
    float value = 0.0f;
    SyncExample(load, number, text, value);
    EXPECT_EQ(number, 7);
    EXPECT_STREQ(text.c(), "x");
    EXPECT_EQ(value, 1.5f);
    // Loading commits nothing.
    load.Commit();
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(SaveGameFile, EmptyCommittedTreeIsSixteenBytes) {
    TempFolder folder;
    const std::string path = folder.Path("empty.sav");
    SaveGame save;
    save.mVersion = 5;
    save.Saving(path.c_str());
    save.Commit();
    std::string expected;
    // The version, the root's byte count, its child count and the count of nested save games, each
    // four bytes.
    for (int v : {5, 0, 0, 0}) PutInt(expected, v);
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(SaveGameFile, EveryValueFormRoundTripsAtItsWidth) {
    TempFolder folder;
    const std::string path = folder.Path("values.sav");
    struct Values {
        char c = 'q';
        bool b = true;
        int i = -123456;
        unsigned int u = 0xFEDCBA98u;
        long long ll = -0x123456789ALL;
        float f = -2.25f;
        double d = 1.0 / 3.0;
        KespPoint p{1.5f, -2.5f};
        IPoint ip{-7, 9};
        KespRect r{1.0f, 2.0f, 3.0f, 4.0f};
        Color color{0.25f, 0.5f, 0.75f, 1.0f};
        String s = "hello";
        String none;
        char raw[3] = {9, 8, 7};
    };
    // One lambda does the writing and the reading, so both sides keep the same order of values.
    auto sync = [](SaveGame& save, Values& v, IOBuffer& block, int& fromInt, bool& fromBool, bool& notNull,
                   bool& check) {
        save.StartChunk();
        save.Sync(&v.c);
        save.Sync(&v.b);
        save.Sync(&v.i);
        save.Sync(&v.u);
        save.Sync(&v.ll);
        save.Sync(&v.f);
        save.Sync(&v.d);
        save.Sync(&v.p);
        save.Sync(&v.ip);
        save.Sync(&v.r);
        save.Sync(&v.color);
        save.Sync(&v.s);
        save.Sync(&v.none);
        save.Sync(&block);
        save.Sync(v.raw, 3);
        // The forms that take a plain value return it while saving and return the stored one while
        // loading, which is why the result is assigned back.
        fromInt = save.Sync(fromInt);
        fromBool = save.Sync(fromBool);
        notNull = save.SyncNotNull(&v);
        check = save.Checksum(0x5EED);
        save.EndChunk();
    };
    Values written;
    {
        SaveGame save;
        save.Saving(path.c_str());
        IOBuffer block;
        block.WriteInt(77);
        int fromInt = 31;
        bool fromBool = true, notNull = false, check = false;
        sync(save, written, block, fromInt, fromBool, notNull, check);
        EXPECT_TRUE(notNull);
        EXPECT_TRUE(check);
        save.Commit();
    }
    // Chunk size: 1+1+4+4+8+4+8+8+8+16+16 + (4+6)+(4+1)+(4+4)+3 + 4+1+1+4.
    const std::string bytes = ReadAll(path);
    int size = 0;
    // The first chunk's size stands at byte 12, after the version, the root's byte count and its
    // child count.
    std::memcpy(&size, bytes.data() + 12, 4);
    EXPECT_EQ(size, 114);

    Values read;
    // The fields are overwritten with other values, so what is checked below must have come from
    // the file.
    read.c = 0;
    read.b = false;
    read.i = 0;
    read.u = 0;
    read.ll = 0;
    read.f = 0;
    read.d = 0;
    read.p = KespPoint(0.0f, 0.0f);
    read.ip = IPoint(0, 0);
    read.r = KespRect(0.0f, 0.0f, 0.0f, 0.0f);
    read.color = Color(0.0f, 0.0f, 0.0f, 0.0f);
    read.s = "";
    // An empty string has to replace old text and not leave it standing.
    read.none = "junk";
    std::memset(read.raw, 0, 3);
    SaveGame load;
    ASSERT_TRUE(load.Loading(path.c_str()));
    IOBuffer block;
    int fromInt = 0;
    bool fromBool = false, notNull = false, check = false;
    sync(load, read, block, fromInt, fromBool, notNull, check);
    EXPECT_EQ(read.c, 'q');
    EXPECT_TRUE(read.b);
    EXPECT_EQ(read.i, -123456);
    EXPECT_EQ(read.u, 0xFEDCBA98u);
    EXPECT_EQ(read.ll, -0x123456789ALL);
    EXPECT_EQ(read.f, -2.25f);
    EXPECT_EQ(read.d, 1.0 / 3.0);
    EXPECT_EQ(read.p.x, 1.5f);
    EXPECT_EQ(read.p.y, -2.5f);
    EXPECT_EQ(read.ip.x, -7);
    EXPECT_EQ(read.ip.y, 9);
    EXPECT_EQ(read.r.h, 4.0f);
    EXPECT_EQ(read.color.g, 0.5f);
    EXPECT_STREQ(read.s.c(), "hello");
    EXPECT_STREQ(read.none.c(), "");
    EXPECT_EQ(block.mSize, 4);
    EXPECT_EQ(block.ReadInt(), 77);
    EXPECT_EQ(read.raw[2], 7);
    EXPECT_EQ(fromInt, 31);
    EXPECT_TRUE(fromBool);
    EXPECT_TRUE(notNull);
    EXPECT_TRUE(check);
}

// A chunk may be asked for more values than it holds, as when newer code reads an older file. The
// extra reads give zero or an empty string, and the next StartChunk goes to the next chunk of the
// tree, so b is not shifted.
TEST(SaveGameFile, ExtraReadGivesZeroAndTheNextObjectStaysAligned) {
    TempFolder folder;
    const std::string path = folder.Path("align.sav");
    {
        SaveGame save;
        save.Saving(path.c_str());
        int a = 11, b = 22;
        save.StartChunk();
        save.Sync(&a);
        save.EndChunk();
        save.StartChunk();
        save.Sync(&b);
        save.EndChunk();
        save.Commit();
    }
    SaveGame load;
    ASSERT_TRUE(load.Loading(path.c_str()));
    // Starting at -1 tells a zero that was stored into the variable from one left untouched.
    int a = -1, extra = -1, b = -1;
    float more = -1.0f;
    String text = "keep";
    load.StartChunk();
    load.Sync(&a);
    load.Sync(&extra);
    load.Sync(&more);
    load.Sync(&text);
    load.EndChunk();
    load.StartChunk();
    load.Sync(&b);
    load.EndChunk();
    EXPECT_EQ(a, 11);
    EXPECT_EQ(extra, 0);
    EXPECT_EQ(more, 0.0f);
    EXPECT_STREQ(text.c(), "");
    EXPECT_EQ(b, 22);
}

TEST(SaveGameFile, MissingThirdChildReadsZerosAndNestsFurther) {
    TempFolder folder;
    const std::string path = folder.Path("two.sav");
    {
        SaveGame save;
        save.Saving(path.c_str());
        for (int v : {1, 2}) {
            save.StartChunk();
            save.Sync(&v);
            save.EndChunk();
        }
        save.Commit();
    }
    SaveGame load;
    ASSERT_TRUE(load.Loading(path.c_str()));
    int values[3] = {-1, -1, -1};
    // The third StartChunk finds no child in the file. It still enters a chunk, so the EndChunk
    // that follows has something to close.
    for (int& v : values) {
        load.StartChunk();
        load.Sync(&v);
        load.EndChunk();
    }
    EXPECT_EQ(values[0], 1);
    EXPECT_EQ(values[1], 2);
    EXPECT_EQ(values[2], 0);
    EXPECT_EQ(load.mSpareChunks.mCount, 1);
    // A chunk inside the missing one is missing too; the walk returns to the root.
    load.StartChunk();
    load.StartChunk();
    // Eight bytes wide, so the whole value has to be cleared and not just an int of it.
    long long deep = 5;
    load.Sync(&deep);
    load.EndChunk();
    load.EndChunk();
    EXPECT_EQ(deep, 0);
    EXPECT_EQ(load.mCurrent, load.mRoot);
    // Rewind enters the first child again.
    load.Rewind();
    load.StartChunk();
    EXPECT_EQ(load.mCurrent, load.mRoot->mChildren[0]);
}

// Both a version 16 file read as version 1 and a file that is not there make Loading answer false.
TEST(SaveGameFile, WrongVersionOrMissingFileRefusesAndStaysHarmless) {
    TempFolder folder;
    const std::string path = folder.Path("v16.nubbo");
    {
        SaveGame save;
        save.mVersion = 16;
        save.Saving(path.c_str());
        int v = 3;
        save.StartChunk();
        save.Sync(&v);
        save.EndChunk();
        save.Commit();
    }
    // The answer may be ignored by a caller, so the refused save game must still have a root to
    // read from.
    for (std::string file : {path, folder.Path("missing.nubbo")}) {
        SaveGame load;
        load.mVersion = 1;
        EXPECT_FALSE(load.Loading(file.c_str()));
        // Callers that go on anyway read zeros from an empty tree.
        ASSERT_NE(load.mRoot, nullptr);
        EXPECT_EQ(load.mCurrent, load.mRoot);
        int v = 9;
        load.StartChunk();
        load.Sync(&v);
        load.EndChunk();
        EXPECT_EQ(v, 0);
    }
    WriteAll(folder.Path("empty.nubbo"), "");
    SaveGame zero;
    // An empty file has no version to compare, and it is refused as well.
    EXPECT_FALSE(zero.Loading(folder.Path("empty.nubbo").c_str()));
}

// The requested name decides how names are compared: by default "wORLD" finds "World", but with
// mCaseSensitive set it does not.
TEST(SaveGameFile, NestedLookupFollowsTheCaseRule) {
    TempFolder folder;
    const std::string path = folder.Path("nested.sav");
    {
        SaveGame save;
        save.Saving(path.c_str());
        SaveGame* world = save.GetNestedSaveGame("World");
        int v = 42;
        world->StartChunk();
        world->Sync(&v);
        world->EndChunk();
        save.Commit();
    }
    SaveGame load;
    ASSERT_TRUE(load.Loading(path.c_str()));
    ASSERT_EQ(load.mNested.mCount, 1);
    SaveGame* found = load.GetNestedSaveGame("wORLD");
    EXPECT_EQ(found, load.mNested[0]->mNested);

    String exact("wORLD");
    exact.mCaseSensitive = true;
    // A name that is not found while loading gives a new, empty save game in loading mode and not
    // null, so the caller can read zeros from it.
    SaveGame* other = load.GetNestedSaveGame(exact);
    EXPECT_NE(other, found);
    EXPECT_FALSE(other->mSaving);
    int v = 9;
    other->StartChunk();
    other->Sync(&v);
    other->EndChunk();
    EXPECT_EQ(v, 0);

    String same("World");
    same.mCaseSensitive = true;
    EXPECT_EQ(load.GetNestedSaveGame(same), found);
}

// While saving there is no lookup, so each request adds an entry. A caller that wants to go on
// writing into one nested save game has to keep the pointer.
TEST(SaveGameFile, TwoRequestsForOneNameWriteTwoEntries) {
    SaveGame save;
    save.Saving("");
    SaveGame* a = save.GetNestedSaveGame("World");
    SaveGame* b = save.GetNestedSaveGame("World");
    EXPECT_NE(a, b);
    EXPECT_TRUE(a->mSaving);
    EXPECT_EQ(save.mNested.mCount, 2);
}

TEST(SaveGameFile, EndChunkAtTheRootComplainsAndKeepsWritingThere) {
    ConsoleCapture capture;
    SaveGame save;
    save.Saving("");
    save.EndChunk();
    ASSERT_EQ(ConsoleCapture::Lines().size(), 1u);
    EXPECT_EQ(ConsoleCapture::Lines()[0], "ERROR: SaveGame::EndChunk called on Main Chunk!");
    // Four different bytes, so a wrong byte order would show in the output.
    int v = 0x01020304;
    save.Sync(&v);
    IOBuffer out;
    // Committing into a buffer writes the body alone: byte count 4, the value, no children and no
    // nested save games. There is no version in front.
    save.Commit(out);
    std::string expected;
    PutInt(expected, 4);
    PutInt(expected, v);
    PutInt(expected, 0);
    PutInt(expected, 0);
    EXPECT_EQ(std::string(out.mData, out.mSize), expected);
}

// An open chunk means the tree is not finished. The commit then stops after the version, which
// leaves a file of four bytes.
TEST(SaveGameFile, CommitWithAnOpenChunkWritesOnlyTheVersion) {
    ConsoleCapture capture;
    TempFolder folder;
    const std::string path = folder.Path("open.sav");
    SaveGame save;
    save.mVersion = 16;
    save.Saving(path.c_str());
    save.StartChunk();
    save.Commit();
    ASSERT_EQ(ConsoleCapture::Lines().size(), 1u);
    EXPECT_EQ(ConsoleCapture::Lines()[0], "SaveGame::Commit() - Trying to commit with an open Chunk!");
    std::string expected;
    PutInt(expected, 16);
    EXPECT_EQ(ReadAll(path), expected);
}

TEST(SaveGameFile, OutsideAChunkNothingChangesAndTheAnswersFollowTheDirection) {
    ConsoleCapture capture;
    SaveGame save;
    save.Clear();  // no tree at all
    int v = 5;
    save.Sync(&v);
    EXPECT_EQ(v, 5);
    EXPECT_EQ(save.Sync(12), 12);
    EXPECT_TRUE(save.Sync(true));
    EXPECT_FALSE(save.SyncNotNull(nullptr));
    EXPECT_TRUE(save.SyncNotNull(&v));
    EXPECT_TRUE(save.Checksum(-1));  // loading: whether the argument is -1
    EXPECT_FALSE(save.Checksum(3));
    // Set by hand to show the other direction: while saving, Checksum answers true for any
    // argument tried here, even without a tree.
    save.mSaving = true;
    EXPECT_TRUE(save.Checksum(3));
    save.Rewind();
    EXPECT_EQ(ConsoleCapture::Lines().back(), "Called SaveGame::Rewind outside of a chunk!");
    EXPECT_EQ(ConsoleCapture::Lines().front(), "SaveGame::Sync() - Trying to sync from outside a chunk!");
    // Nine calls were made without a tree, eight that sync and one Rewind, and the console got
    // nine lines.
    EXPECT_EQ(ConsoleCapture::Lines().size(), 9u);
}

TEST(SaveGameFile, ChecksumReadsAndCompares) {
    SaveGame save;
    save.Saving("");
    save.StartChunk();
    EXPECT_TRUE(save.Checksum(1234));
    EXPECT_TRUE(save.Checksum(1234));
    save.EndChunk();
    IOBuffer bytes;
    save.Commit(bytes);
    // The commit leaves the buffer at its end, so it has to go back before the load.
    bytes.SeekBeginning();
    SaveGame load;
    load.Load(bytes);
    load.StartChunk();
    // A failed comparison still uses up its stored value: the first 1234 is spent on 1235, and the
    // next call compares with the second 1234.
    EXPECT_FALSE(load.Checksum(1235));
    EXPECT_TRUE(load.Checksum(1234));
    EXPECT_FALSE(load.Checksum(5));  // past the end: 0
    EXPECT_TRUE(load.Checksum(0));
}

// A body may stop where the nested count would stand; the missing count is taken as zero.
TEST(SaveGameBody, EndingRightAfterTheRootHasNoNestedSaveGames) {
    std::string body;
    PutInt(body, 4);
    PutInt(body, 99);
    PutInt(body, 0);
    IOBuffer buffer;
    buffer.SetMemorySource(body.data(), static_cast<int>(body.size()));
    SaveGame load;
    load.Load(buffer);
    EXPECT_EQ(load.mNested.mCount, 0);
    int v = 0;
    // No chunk is started, so the value comes from the root itself.
    load.Sync(&v);
    EXPECT_EQ(v, 99);
}

// Damaged trees: the chunks before the damage keep their values, nothing is
// allocated for the declared sizes, and every later read is zero.
TEST(SaveGameBody, DamagedCountsAreCutShort) {
    struct Case {
        const char* name;
        int secondBlock;
        int secondChildren;
        int nestedCount;
    };
    const Case cases[] = {
        {"negative byte count", -5, 0, 0},       {"byte count past the end", 1 << 30, 0, 0},
        {"huge child count", 0, 0x7FFFFFFF, 0},  {"negative child count", 0, -3, 0},
        {"huge nested count", 0, 0, 0x7FFFFFFF}, {"negative nested count", 0, 0, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string body;
        PutInt(body, 0);
        PutInt(body, 2);  // root: two children
        PutInt(body, 4);
        PutInt(body, 42);
        PutInt(body, 0);  // first child: 42
        // These three ints are the damage. For the huge child count, the single int left after it
        // is too little for even one whole chunk, so the reader has to stop there and not trust
        // the count.
        PutInt(body, c.secondBlock);
        PutInt(body, c.secondChildren);
        PutInt(body, c.nestedCount);
        IOBuffer buffer;
        buffer.SetMemorySource(body.data(), static_cast<int>(body.size()));
        SaveGame load;
        load.Load(buffer);
        // Starts at 7, so a 0 at the end shows that the read of the damaged chunk did store a
        // zero.
        int first = 0, second = 7;
        load.StartChunk();
        load.Sync(&first);
        load.EndChunk();
        load.StartChunk();
        load.Sync(&second);
        load.EndChunk();
        EXPECT_EQ(first, 42);
        EXPECT_EQ(second, 0);
        EXPECT_LE(load.mNested.mCount, 1);
        ASSERT_GE(load.mRoot->mChildren.mCount, 2);
        // One child at most may have been begun before the data ran out, whatever count was
        // declared.
        EXPECT_LE(load.mRoot->mChildren[1]->mChildren.mCount, 1);
    }
}

TEST(SaveGameBody, NestingStopsAtSixtyFourLevels) {
    const int levels = 200;
    std::string body;
    for (int i = 0; i < levels; ++i) {
        // Each chunk has 4 bytes of data, its own number counted from 1, and one child, so a
        // chunk's value tells its depth.
        PutInt(body, 4);
        PutInt(body, i + 1);
        PutInt(body, 1);
    }
    PutInt(body, 0);
    PutInt(body, 0);
    IOBuffer buffer;
    buffer.SetMemorySource(body.data(), static_cast<int>(body.size()));
    SaveGame load;
    load.Load(buffer);
    int depth = 0;
    for (SaveGame::Chunk* c = load.mRoot; c->mChildren.mCount > 0; c = c->mChildren[0]) ++depth;
    EXPECT_EQ(depth, 64);
    // The chunks read before the cut keep their values.
    for (int i = 0; i < 64; ++i) load.StartChunk();
    int v = 0;
    load.Sync(&v);
    // The root holds 1, so the chunk 64 steps further down holds 65, the last one before the cut.
    EXPECT_EQ(v, 65);
}

TEST(SaveGameBody, NestedChainsStopAtSixtyFourLevels) {
    std::string body;
    for (int i = 0; i < 100; ++i) {
        // One body of the chain: a root without values or children, one nested save game, and a
        // name of length 2, "N" with its closing zero. The nested body follows directly.
        PutInt(body, 0);
        PutInt(body, 0);
        PutInt(body, 1);
        PutInt(body, 2);
        body += std::string("N", 1) + '\0';
    }
    PutInt(body, 0);
    PutInt(body, 0);
    PutInt(body, 0);
    IOBuffer buffer;
    buffer.SetMemorySource(body.data(), static_cast<int>(body.size()));
    SaveGame load;
    load.Load(buffer);
    int depth = 0;
    // Nested save games have their own depth limit, counted here by following the first entry down
    // from the outermost one.
    for (SaveGame* s = &load; s->mNested.mCount > 0; s = s->mNested[0]->mNested) ++depth;
    EXPECT_EQ(depth, 64);
}

TEST(SaveGameFile, NestedSaveGamesStillLoadingAreCommittedAsRead) {
    TempFolder folder;
    const std::string original = folder.Path("level.nubbo");
    {
        SaveGame save;
        save.mVersion = 16;
        save.Saving(original.c_str());
        String name = "Maze";
        int cell = 5;
        float f = 2.5f;
        save.StartChunk();
        save.Sync(&name);
        save.EndChunk();
        SaveGame* world = save.GetNestedSaveGame("World");
        world->StartChunk();
        world->Sync(&cell);
        // A chunk within a chunk and, below, a save game within a save game make sure that the
        // copy goes deeper than one level.
        world->StartChunk();
        world->Sync(&f);
        world->EndChunk();
        world->EndChunk();
        SaveGame* inner = world->GetNestedSaveGame("Inner");
        inner->StartChunk();
        inner->Sync(&cell);
        inner->EndChunk();
        save.Commit();
    }
    // Load, switch the direction by hand and write the tree elsewhere: the
    // nested bodies go out as they were read.
    SaveGame load;
    load.mVersion = 16;
    ASSERT_TRUE(load.Loading(original.c_str()));
    const std::string copy = folder.Path("copy.nubbo");
    // This changes the outermost save game alone. The nested ones are still in loading mode when
    // Commit reaches them, and their trees must be written all the same.
    load.mSaving = true;
    load.Commit(copy.c_str());
    EXPECT_EQ(ReadAll(copy), ReadAll(original));
}

namespace {

// The example tree's file bytes.
std::string ExampleFile() {
    SaveGame save;
    save.mVersion = 5;
    save.Saving("");
    int number = 7;
    String text = "x";
    float value = 1.5f;
    SyncExample(save, number, text, value);
    IOBuffer buffer;
    // Committing into a buffer leaves the version out, so it is written first to get the same
    // bytes as a file.
    buffer.WriteInt(save.mVersion);
    save.Commit(buffer);
    return std::string(buffer.mData, static_cast<size_t>(buffer.mSize));
}

}  // namespace

// Only a file that reads whole loads: a cut, a count past the end or bytes
// after the end make Loading answer false and say why, whatever tree the
// callers that go on anyway read from.
TEST(SaveGameFile, AFileThatDoesNotReadWholeIsRefused) {
    const std::string whole = ExampleFile();
    std::string pastTheEnd = whole;
    // Bytes 4 to 7 are the root's byte count. It becomes 0xffff, or 65535, in a file of 68 bytes.
    pastTheEnd.replace(4, 4, std::string("\xff\xff\x00\x00", 4));
    struct Case {
        const char* name;
        std::string bytes;
        const char* damage;
    };
    // Byte 20 lies inside the first chunk's ten data bytes, which begin at 16. Byte 40 lies two
    // letters into the name "World", whose six bytes begin at 38. Dropping the last four bytes
    // takes away just the nested count of the World's body.
    const Case cases[] = {
        {"whole", whole, ""},
        // The World's body may end after its root chunk: the same tree.
        {"without the last nested count", whole.substr(0, whole.size() - 4), ""},
        {"cut in the first chunk", whole.substr(0, 20), "it is cut short"},
        {"cut in a name", whole.substr(0, 40), "a count in it goes past its end"},
        {"a byte count past the end", pastTheEnd, "it is cut short"},
        {"a byte after the end", whole + "x", "it goes on past its end"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveGame load;
        load.mVersion = 5;
        // The answer and the text must agree: Loading succeeds exactly when mDamage stays empty.
        EXPECT_EQ(load.LoadingBytes("", c.bytes.data(), static_cast<int>(c.bytes.size())), c.damage[0] == '\0');
        EXPECT_EQ(load.mDamage, c.damage);
    }
    // Every cut of the file is seen, but the two that end a body right
    // after its root chunk (the outermost one lacks the World then, which
    // the resume save's reader asks for).
    int same = 0;
    for (size_t n = 1; n < whole.size(); ++n) {
        SaveGame load;
        load.mVersion = 5;
        if (load.LoadingBytes("", whole.data(), static_cast<int>(n))) ++same;
    }
    // The two lengths are 30, after the outer root and its chunk (4 + 8 + 14 + 4), and 64, after
    // the World's root chunk.
    EXPECT_EQ(same, 2);
}
