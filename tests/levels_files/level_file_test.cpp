/*
 * Checks the level container and the content hash, with the chunk skipping that hashing old levels
 * depends on. A container is the magic QVXL, one encoding byte and a message of tagged fields,
 * stored plain or as a zlib stream. Container and Deflate put such files together by hand so that
 * broken ones can be made, and ReadError turns a read into a text to compare. OldLevel writes a
 * level in the older chunk format, and Model runs a separate Python reader whose answers must
 * equal those of the game's code.
 */
#include "game/levels/level_file.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdio>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "game/levels/savegame.h"
#include "levels_support.h"
#include "tests/support/command_output.h"

namespace {

std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    // The bytes are taken as unsigned, since a signed char of 0x80 or more would give a negative
    // index into the digits. Byte 0x5c becomes digits 5 and 12, "5c".
    for (unsigned char c : bytes) {
        out.push_back(digits[c >> 4]);
        out.push_back(digits[c & 15]);
    }
    return out;
}

std::string Container(int encoding, const std::string& message) {
    // The cast keeps the low byte, so an encoding of 255 is stored as 0xff. The encoding is not
    // checked here, which lets tests ask for unknown ones.
    return std::string("QVXL", 4) + static_cast<char>(encoding) + message;
}

std::string Deflate(const std::string& message) {
    // compressBound gives the worst-case size; compress2 then stores the true length in the same
    // variable. Without the resize the unused tail would stay behind as bytes after the stream,
    // which the reader refuses.
    uLongf length = compressBound(static_cast<uLong>(message.size()));
    std::string out(length, '\0');
    compress2(reinterpret_cast<Bytef*>(out.data()), &length, reinterpret_cast<const Bytef*>(message.data()),
              static_cast<uLong>(message.size()), 9);
    out.resize(length);
    return out;
}

// The text that ReadLevelFile answers ("" when it succeeds).
std::string ReadError(const std::string& file, LevelFileParts* parts = nullptr) {
    // Stands in when the caller wants just the error text. A caller that passes its own parts can
    // also look at what was read before an error.
    LevelFileParts local;
    std::string error;
    if (ReadLevelFile(file, parts ? *parts : local, &error)) return "";
    return error;
}

// What a command prints on standard output.
std::string Model(const char* what, const std::string& path) {
    // The first argument picks the model's task, such as hash, parts or tree. The path is quoted
    // so that the shell takes it as one word.
    return CommandOutput(std::string(ZTP_PYTHON) + " " + ZTP_SOURCE_DIR + "/tools/levels_model.py " + what + " '" +
                         path + "'");
}

}  // namespace

// The magic takes four bytes and the encoding 0 one. Then 0a is field 1 with wire type 2 (1 << 3 |
// 2) and 00 its length, so an empty world is still written while an empty name is not.
TEST(LevelFileWrite, DefaultPartsAreSevenBytes) { EXPECT_EQ(Hex(WriteLevelFile(LevelFileParts())), "5156584c000a00"); }

// An empty session and an absent one are different things: hasSession decides whether 12 00 is
// written, and reading those two bytes sets the flag again.
TEST(LevelFileWrite, PresentEmptySessionIsWrittenAndReadBack) {
    LevelFileParts parts;
    parts.hasSession = true;
    const std::string file = WriteLevelFile(parts);
    EXPECT_EQ(Hex(file), "5156584c000a001200");
    LevelFileParts read;
    ASSERT_EQ(ReadError(file, &read), "");
    EXPECT_TRUE(read.hasSession);
    EXPECT_FALSE(read.hasExtra);
    EXPECT_TRUE(read.session.empty());
}

TEST(LevelFileWrite, FieldsFollowTheTableOrder) {
    LevelFileParts parts;
    parts.world = "W";
    parts.session = "S";
    parts.hasSession = true;
    parts.hasExtra = true;
    parts.name = "N";
    parts.tags = {"a", ""};
    // Each tag byte is field << 3 | 2: 0a world, 12 session, 1a extra, 22 name, 2a a tag. The
    // extra part is present but empty, and the empty second tag keeps its own entry.
    EXPECT_EQ(Hex(WriteLevelFile(parts)),
              "5156584c00"
              "0a0157"
              "120153"
              "1a00"
              "22014e"
              "2a0161"
              "2a00");
}

TEST(LevelFileWrite, CompressesOnlyWhenStrictlyShorter) {
    LevelFileParts big;
    big.world = std::string(20000, 'x');
    big.name = "Long";
    // The long run of one letter shrinks far below its plain size, so the encoding byte becomes 1.
    const std::string packed = WriteLevelFile(big);
    ASSERT_GT(packed.size(), 5u);
    EXPECT_EQ(packed[4], 1);
    EXPECT_LT(packed.size(), 200u);
    LevelFileParts read;
    ASSERT_EQ(ReadError(packed, &read), "");
    EXPECT_EQ(read.world, big.world);
    EXPECT_EQ(read.name, "Long");

    // Bytes from a generator that deflate cannot shrink: stored plain.
    LevelFileParts noise;
    // A fixed start value gives the same 300 bytes on each run. The unsigned product wraps around
    // by definition, and the top byte is taken because the low bits of such a generator repeat
    // quickly.
    uint32_t x = 12345;
    for (int i = 0; i < 300; ++i) {
        x = x * 1103515245u + 12345u;
        noise.world.push_back(static_cast<char>(x >> 24));
    }
    const std::string plain = WriteLevelFile(noise);
    EXPECT_EQ(plain[4], 0);
    // A length of 300 does not fit the 7 bits of one varint byte: 300 = 2 * 128 + 44, stored as ac
    // 02.
    EXPECT_EQ(plain.size(), 5u + 3u + 300u);  // tag, two-byte length, the bytes
}

TEST(LevelFileRead, MagicAndZeroReadAsDefaultParts) {
    // Filled beforehand, so the test also shows that a read clears what its target held.
    LevelFileParts read;
    read.world = "old";
    read.tags = {"t"};
    ASSERT_EQ(ReadError(Container(0, ""), &read), "");
    EXPECT_TRUE(read.world.empty());
    EXPECT_TRUE(read.tags.empty());
    EXPECT_FALSE(read.hasSession);
}

// The pieces carry explicit lengths because a zero byte would otherwise end them. The literals are
// split after the escapes because "\x01a" would be read as the single escape 0x1a.
TEST(LevelFileRead, UnknownFieldsAreSkippedAndTagsKeepTheirOrder) {
    // Field 1 "a", field 9 length-delimited and as a varint, field 4 "n",
    // field 1 again (the last one wins), fixed32 and fixed64 fields, then
    // two tags, the second empty.
    std::string message = std::string(
                              "\x0a\x01"
                              "a"
                              "\x4a\x02"
                              "zz"
                              "\x48\x05"
                              "\x22\x01"
                              "n",
                              12) +
                          std::string(
                              "\x0a\x01"
                              "b"
                              "\x35\x01\x02\x03\x04"
                              "\x39"
                              "12345678",
                              17) +
                          std::string(
                              "\x2a\x01"
                              "t"
                              "\x2a\x00",
                              5);
    LevelFileParts read;
    ASSERT_EQ(ReadError(Container(0, message), &read), "");
    EXPECT_EQ(read.world, "b");
    EXPECT_EQ(read.name, "n");
    ASSERT_EQ(read.tags.size(), 2u);
    EXPECT_EQ(read.tags[0], "t");
    EXPECT_EQ(read.tags[1], "");
}

TEST(LevelFileRead, BadInputGivesOneOfTheTexts) {
    // A well-formed message, so the two cases that use it can fail on their encoding byte alone.
    const std::string good = std::string(
        "\x0a\x01"
        "a",
        3);
    // A whole stream, used once with a byte added and once with its last three bytes cut off. Both
    // must be refused as a stream, before the inflated bytes are read as a message.
    std::string stream = Deflate(std::string(1000, 'q'));
    struct Case {
        const char* name;
        std::string file;
        const char* error;
    };
    // Unknown field 9 may be skipped, but just with a wire type whose length is known: 4b, 4c, 4e
    // and 4f are field 9 with types 3, 4, 6 and 7 and are refused. A known field with the wrong
    // type is refused too, as 08 (world as a varint) and 25 (name as fixed32). A fixed64 needs
    // eight bytes and gets two.
    const Case cases[] = {
        {"four bytes", std::string("QVXL", 4), "not a .quorlet file"},
        {"empty", std::string(), "not a .quorlet file"},
        {"wrong magic", std::string("QVXM\0\x0a\x00", 7), "not a .quorlet file"},
        {"encoding 2", Container(2, good), "the file's encoding is unknown"},
        {"encoding 255", Container(255, good), "the file's encoding is unknown"},
        {"byte after the stream", Container(1, stream + "x"), "the file's compressed data is damaged"},
        {"truncated stream", Container(1, stream.substr(0, stream.size() - 3)),
         "the file's compressed data is damaged"},
        {"not zlib", Container(1, "hello"), "the file's compressed data is damaged"},
        {"empty stream", Container(1, ""), "the file's compressed data is damaged"},
        {"length past the end",
         Container(0, std::string("\x0a\x05"
                                  "ab",
                                  4)),
         "the file is damaged"},
        {"varint over 10 bytes", Container(0, std::string(11, '\x80') + "\x01"), "the file is damaged"},
        {"tag 0", Container(0, std::string("\x02\x00", 2)), "the file is damaged"},
        {"tag 19000", Container(0, std::string("\xc2\xd1\x09\x00", 4)), "the file is damaged"},
        {"wire type 3", Container(0, std::string("\x4b", 1)), "the file is damaged"},
        {"wire type 4", Container(0, std::string("\x4c", 1)), "the file is damaged"},
        {"wire type 6", Container(0, std::string("\x4e", 1)), "the file is damaged"},
        {"wire type 7", Container(0, std::string("\x4f", 1)), "the file is damaged"},
        {"world as a varint", Container(0, std::string("\x08\x05", 2)), "the file is damaged"},
        {"name as fixed32", Container(0, std::string("\x25\x01\x02\x03\x04", 5)), "the file is damaged"},
        {"truncated fixed64", Container(0, std::string("\x49\x01\x02", 3)), "the file is damaged"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ReadError(c.file), c.error);
    }
    // A null error pointer is allowed.
    LevelFileParts parts;
    EXPECT_FALSE(ReadLevelFile(std::string("QV"), parts, nullptr));
}

// The third field, 2a 05, claims five bytes where one is left. The world and the name before it
// have been stored by then, so a false answer does not mean that the parts are empty.
TEST(LevelFileRead, FieldsBeforeAnErrorAreKept) {
    std::string message = std::string(
        "\x0a\x01"
        "w"
        "\x22\x01"
        "n"
        "\x2a\x05"
        "x",
        9);
    LevelFileParts read;
    EXPECT_EQ(ReadError(Container(0, message), &read), "the file is damaged");
    EXPECT_EQ(read.world, "w");
    EXPECT_EQ(read.name, "n");
    EXPECT_TRUE(read.tags.empty());
}

TEST(LevelFileRead, InflationStopsAtTheCap) {
    // 512 MiB and one more byte of zeros, deflated in pieces.
    z_stream zs{};
    ASSERT_EQ(deflateInit(&zs, 1), Z_OK);
    std::string packed;
    std::string zeros(1 << 20, '\0');
    std::string out(1 << 16, '\0');
    // A full output buffer means that deflate may hold more, so the loop runs until some room is
    // left over. With 1 MiB of input and 64 KiB of output at a time, the plain data is never held
    // whole.
    auto feed = [&](const char* data, size_t n, int flush) {
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data));
        zs.avail_in = static_cast<uInt>(n);
        do {
            zs.next_out = reinterpret_cast<Bytef*>(out.data());
            zs.avail_out = static_cast<uInt>(out.size());
            deflate(&zs, flush);
            packed.append(out.data(), out.size() - zs.avail_out);
        } while (zs.avail_out == 0);
    };
    for (int i = 0; i < 512; ++i) feed(zeros.data(), zeros.size(), Z_NO_FLUSH);
    // The 512 pieces make 536870912 bytes; this one extra byte crosses the cap, and Z_FINISH
    // closes the stream properly so that its size is the one thing wrong with it.
    feed(zeros.data(), 1, Z_FINISH);
    deflateEnd(&zs);
    // The text is the one for the stream and not "the file is damaged", the one for a bad message,
    // so the refusal comes while inflating.
    EXPECT_EQ(ReadError(Container(1, packed)), "the file's compressed data is damaged");
}

TEST(LevelFileParts, MoveTakesEverythingAndEmptiesTheSource) {
    LevelFileParts a;
    a.world = std::string(100, 'w');
    a.session = "s";
    a.extra = "e";
    a.hasSession = a.hasExtra = true;
    a.name = "n";
    a.tags = {"t"};
    LevelFileParts b;
    b = std::move(a);
    EXPECT_EQ(b.world.size(), 100u);
    EXPECT_EQ(b.session, "s");
    EXPECT_EQ(b.extra, "e");
    EXPECT_TRUE(b.hasSession && b.hasExtra);
    EXPECT_EQ(b.name, "n");
    EXPECT_EQ(b.tags.size(), 1u);
    // The standard leaves a moved-from string in an unspecified state, so an empty source is a
    // promise of LevelFileParts itself.
    EXPECT_TRUE(a.world.empty() && a.session.empty() && a.extra.empty() && a.name.empty() && a.tags.empty());
}

TEST(LevelFileRead, ExtraIsCarriedThroughAReadAndAWrite) {
    LevelFileParts parts;
    parts.world = "world";
    parts.hasExtra = true;
    const std::string file = WriteLevelFile(parts);
    LevelFileParts read;
    ASSERT_EQ(ReadError(file, &read), "");
    EXPECT_TRUE(read.hasExtra);
    // A present but empty extra part must come back out, or a level would change by being opened
    // and saved.
    EXPECT_EQ(WriteLevelFile(read), file);
}

// An empty file answers like a missing one here, while ReadLevelFile calls an empty string "not a
// .quorlet file".
TEST(LevelFileLoad, MissingOrEmptyFilesCannotBeRead) {
    TempFolder folder;
    WriteAll(folder.Path("empty.quorlet"), "");
    for (const char* name : {"missing.quorlet", "empty.quorlet"}) {
        LevelFileParts parts;
        std::string error;
        EXPECT_FALSE(LoadLevelFile(folder.Path(name).c_str(), parts, &error));
        EXPECT_EQ(error, "the file can't be read");
    }
    LevelFileParts parts;
    parts.world = "cells";
    parts.name = "Maze";
    WriteAll(folder.Path("maze.quorlet"), WriteLevelFile(parts));
    LevelFileParts read;
    std::string error;
    ASSERT_TRUE(LoadLevelFile(folder.Path("maze.quorlet").c_str(), read, &error));
    EXPECT_EQ(read.name, "Maze");
}

TEST(LevelFileHash, FnvOfKnownBytes) {
    // The hash of no bytes is the 32-bit FNV offset basis; the value for "abc" below is that of
    // the FNV-1a order, xor before multiply.
    EXPECT_EQ(LevelContentHash(std::string()), 0x811C9DC5u);
    EXPECT_EQ(LevelContentHash(std::string("abc")), 0x1A47E90Bu);
}

// The fifth byte, the encoding, has to be there for a file to count as a level file. A null
// pointer answers false whatever length comes with it.
TEST(LevelFileHash, IsLevelFileNeedsMoreThanTheMagic) {
    EXPECT_FALSE(IsLevelFile(nullptr, 10));
    EXPECT_FALSE(IsLevelFile("QVXL", 4));
    EXPECT_TRUE(IsLevelFile("QVXL\0", 5));
    EXPECT_FALSE(IsLevelFile("QVXM\0", 5));
}

namespace {

// An old level as the chunk format holds it: a continuation flag in the
// root, a header chunk with name and tags, then the level's own chunks and
// a nested save game.
std::string OldLevel(const TempFolder& folder, const char* file, const char* name, int cell) {
    const std::string path = folder.Path(file);
    SaveGame save;
    save.mVersion = 16;
    save.Saving(path.c_str());
    bool more = true;
    // Synced before a chunk is started, so the flag lands in the root's own values.
    save.Sync(&more);
    String levelName = name;
    int tags = 3;
    save.StartChunk();
    save.Sync(&levelName);
    save.Sync(&tags);
    // The header gets a child of its own, so skipping the header has to skip its descendants as
    // well.
    save.StartChunk();
    save.Sync(&tags);
    save.EndChunk();
    save.EndChunk();
    // Three chunks hold cell, cell + 1 and cell + 2: a different cell changes the hashed content
    // and leaves the header alone.
    for (int i = 0; i < 3; ++i) {
        save.StartChunk();
        int v = cell + i;
        save.Sync(&v);
        save.EndChunk();
    }
    SaveGame* nested = save.GetNestedSaveGame("Extra");
    nested->StartChunk();
    float f = 0.5f;
    nested->Sync(&f);
    nested->EndChunk();
    save.Commit();
    return path;
}

}  // namespace

// The longer name moves the place where the content starts, so equal hashes show that the header
// is skipped by its structure and not by a fixed size.
TEST(LevelFileHash, OldLevelsHashEverythingAfterTheirHeader) {
    TempFolder folder;
    const std::string a = OldLevel(folder, "a.nubbo", "Maze", 10);
    const std::string renamed = OldLevel(folder, "b.nubbo", "A much longer name", 10);
    const std::string changed = OldLevel(folder, "c.nubbo", "Maze", 11);
    const int hash = HashLevelContent(a.c_str());
    EXPECT_EQ(hash, HashLevelContent(renamed.c_str()));
    EXPECT_NE(hash, HashLevelContent(changed.c_str()));
    // Hashes keep their low 30 bits, so they are never negative as an int.
    EXPECT_EQ(hash & ~0x3FFFFFFF, 0);
    // The independent model agrees.
    EXPECT_EQ(Model("hash", a), std::to_string(hash) + "\n");
    EXPECT_EQ(Model("hash", changed), std::to_string(HashLevelContent(changed.c_str())) + "\n");
}

TEST(LevelFileHash, ShortMissingAndHeaderOnlyFiles) {
    TempFolder folder;
    WriteAll(folder.Path("twelve"), std::string(12, '\x07'));
    // An empty content hashes to the basis 0x811C9DC5, which cut to 30 bits is 0x011C9DC5. Files
    // too short to hold any content and missing files give that value too.
    EXPECT_EQ(HashLevelContent(folder.Path("twelve").c_str()), 0x011C9DC5);
    EXPECT_EQ(HashLevelContent(folder.Path("missing").c_str()), 0x011C9DC5);
    // A header chunk reaching the end of the file leaves nothing to hash.
    std::string headerOnly;
    for (int v : {16, 0, 1, 4, 99, 0}) PutInt(headerOnly, v);
    // The ints are version 16, a root with no bytes and one child, then that child with 4 bytes
    // (99) and no children.
    WriteAll(folder.Path("header"), headerOnly);
    EXPECT_EQ(HashLevelContent(folder.Path("header").c_str()), 0x011C9DC5);
    // A root byte count past the end skips to the end.
    std::string damaged;
    for (int v : {16, 1000, 1, 4}) PutInt(damaged, v);
    WriteAll(folder.Path("damaged"), damaged);
    EXPECT_EQ(HashLevelContent(folder.Path("damaged").c_str()), 0x011C9DC5);
    // Bytes after the header are all that count: "abc" after an empty header.
    std::string tail;
    for (int v : {16, 0, 1, 0, 0}) PutInt(tail, v);
    tail += "abc";
    // Version 16, an empty root with one child and an empty child come to 20 bytes; the hash
    // starts at byte 20.
    WriteAll(folder.Path("tail"), tail);
    EXPECT_EQ(HashLevelContent(folder.Path("tail").c_str()), 0x1A47E90B);
}

// The name and the tags do not enter the hash: the world "abc" gives the value of the bare bytes
// "abc".
TEST(LevelFileHash, CurrentFilesHashTheirWorld) {
    TempFolder folder;
    LevelFileParts parts;
    parts.world = "abc";
    parts.name = "Name";
    parts.tags = {"hard"};
    WriteAll(folder.Path("a.quorlet"), WriteLevelFile(parts));
    EXPECT_EQ(HashLevelContent(folder.Path("a.quorlet").c_str()), 0x1A47E90B);
    // Long and repetitive enough to be stored compressed, so the hash must be taken over the
    // inflated world.
    parts.world = std::string(5000, 'k');
    WriteAll(folder.Path("big.quorlet"), WriteLevelFile(parts));
    const int hash = HashLevelContent(folder.Path("big.quorlet").c_str());
    EXPECT_EQ(static_cast<uint32_t>(hash), LevelContentHash(parts.world) & 0x3FFFFFFF);
    EXPECT_EQ(Model("hash", folder.Path("big.quorlet")), std::to_string(hash) + "\n");
    WriteAll(folder.Path("bad.quorlet"), Container(3, "x"));
    // A container that cannot be read hashes to 0, unlike a missing file, which hashes as empty
    // content.
    EXPECT_EQ(HashLevelContent(folder.Path("bad.quorlet").c_str()), 0);
}

TEST(LevelFileModel, ContainerFieldsMatchTheIndependentReader) {
    TempFolder folder;
    LevelFileParts parts;
    parts.world = std::string(3000, 'w') + "end";
    parts.session = "sess";
    parts.hasSession = true;
    parts.hasExtra = true;
    parts.name = "Maze";
    parts.tags = {"hard", ""};
    const std::string path = folder.Path("model.quorlet");
    WriteAll(path, WriteLevelFile(parts));
    // Makes sure the file is compressed, so the model has to inflate it before it lists the
    // fields.
    ASSERT_EQ(ReadAll(path)[4], 1);
    std::string expected = "field 1 " + Hex(parts.world) + "\nfield 2 " + Hex("sess") + "\nfield 3 \nfield 4 " +
                           Hex("Maze") + "\nfield 5 " + Hex("hard") + "\nfield 5 \n";
    EXPECT_EQ(Model("parts", path), expected);
}

TEST(SaveGameModel, TreeMatchesTheIndependentReader) {
    TempFolder folder;
    const std::string path = OldLevel(folder, "tree.nubbo", "Maze", 4);
    SaveGame load;
    // Has to be set before Loading, which refuses a file whose version differs.
    load.mVersion = 16;
    ASSERT_TRUE(load.Loading(path.c_str()));
    std::string dump;
    // A lambda cannot name itself, so it gets itself as its first argument. Each chunk is written
    // before its children, with its depth, which is enough to rebuild the tree from the lines.
    auto chunks = [&dump](auto& self, SaveGame::Chunk* c, int depth) -> void {
        dump += "C " + std::to_string(depth) + " " +
                Hex(std::string(c->mData.mData ? c->mData.mData : "", c->mData.mSize)) + "\n";
        for (int i = 0; i < c->mChildren.mCount; ++i) self(self, c->mChildren[i], depth + 1);
    };
    // A nested save game stands between an N line with its name and an E line, after the chunks of
    // the body that holds it.
    auto body = [&](auto& self, SaveGame& s) -> void {
        chunks(chunks, s.mRoot, 0);
        for (int i = 0; i < s.mNested.mCount; ++i) {
            dump += std::string("N ") + s.mNested[i]->mName.c() + "\n";
            self(self, *s.mNested[i]->mNested);
            dump += "E\n";
        }
    };
    body(body, load);
    EXPECT_EQ(Model("tree", path), dump);
}

TEST(SkipSaveGameChunk, SkipsOneChunkWithItsDescendants) {
    std::string bytes;
    // A chunk with two children, the first with a child of its own.
    for (int v : {4, 1, 2, 0, 1, 4, 2, 0, 0, 0}) PutInt(bytes, v);
    // The ints above read as a chunk of 4 bytes (1) with two children; the first is empty with one
    // child of 4 bytes (2), the second is empty. This marker is what must be read next.
    PutInt(bytes, 0x7E57);
    IOBuffer buffer;
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    SkipSaveGameChunk(buffer);
    EXPECT_EQ(buffer.ReadInt(), 0x7E57);

    // A child count far beyond the data stops at the end.
    std::string damaged;
    for (int v : {0, 0x7FFFFFFF, 0, 0}) PutInt(damaged, v);
    // The same buffer is pointed at new bytes. One empty child follows the huge count, and the
    // walk ends where the data does.
    buffer.SetMemorySource(damaged.data(), static_cast<int>(damaged.size()));
    SkipSaveGameChunk(buffer);
    EXPECT_EQ(buffer.mCursor, buffer.mSize);

    // Deep nesting does not recurse on the stack.
    std::string deep;
    for (int i = 0; i < 200000; ++i) {
        PutInt(deep, 0);
        PutInt(deep, 1);
    }
    // The 200000 pairs of ints make 1600000 bytes, and the innermost chunk announces a child that
    // is not there.
    buffer.SetMemorySource(deep.data(), static_cast<int>(deep.size()));
    SkipSaveGameChunk(buffer);
    EXPECT_EQ(buffer.mCursor, buffer.mSize);
}
