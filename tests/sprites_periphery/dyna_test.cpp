// ".dyna" archives: the directory, lookups, blocks, the page name, counting,
// damaged directories, and make_dyna's files read by a Python struct reader.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>
#include <vector>

#include "engine/foundation/kesp_iobuffer.h"
#include "engine/sprites/kesp_sprite.h"
#include "image_support.h"
#include "tests/support/command_output.h"

namespace {

// Files under a temporary root, an application, and the console lines.
class DynaHost : public FolderHost {
public:
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    void ConsoleLine(const char* text) override { mLines.push_back(text); }
    std::vector<std::string> mLines;
};

// Records which files become textures.
class PageRecorder : public SpriteGraphics {
public:
    // The name is pushed before the handle is computed, so the first file gets 41 and the second
    // 42.
    int LoadTextureFile(const char* name) override {
        mFiles.push_back(name);
        return 40 + static_cast<int>(mFiles.size());
    }
    // Width and height are packed into one number, so a 3 by 2 image is recorded as 3002. The
    // fixed handle 7 lies outside the range LoadTextureFile gives out, which shows where a page
    // came from.
    int LoadTexture(Image& image, int format) override {
        mImages.push_back(image.mWidth * 1000 + image.mHeight);
        return 7;
    }
    void SaveImagePNG(const char* path, const unsigned char* pixels, int width, int height) override {
        Graphics_Core::SaveImage_PNG(path, pixels, width, height);
    }
    IPoint GetTextureDimensions(int texture) override { return texture > 40 ? IPoint(16, 16) : IPoint(0, 0); }
    std::vector<std::string> mFiles;
    std::vector<int> mImages;
};

struct Member {
    std::string name;
    std::string payload;
};

// Appends v low byte first, whatever the byte order of the machine. The unsigned cast gives
// negative values a defined bit pattern to shift; 9999 (0x270F) becomes 0F 27 00 00.
void PutInt(std::string& out, int32_t v) {
    for (int i = 0; i < 4; ++i) out += static_cast<char>(static_cast<uint32_t>(v) >> (8 * i));
}

// An archive of the members, one after another.
std::string Archive(const std::vector<Member>& members) {
    std::string out;
    for (const Member& m : members) {
        PutInt(out, static_cast<int32_t>(m.name.size() + 1));
        out += m.name;
        out += '\0';
        // The offset of the next member counts from the start of the archive. out.size() is read
        // before PutInt appends, so the 4 covers the offset field itself: for "a" with ten bytes,
        // 6 + 4 + 10 = 20.
        PutInt(out, static_cast<int32_t>(out.size() + 4 + m.payload.size()));
        out += m.payload;
    }
    return out;
}

std::string Block(const std::string& bytes) {
    std::string out;
    PutInt(out, static_cast<int32_t>(bytes.size()));
    return out + bytes;
}

// Writes "name@position " for each member in stored order, so one string comparison checks names,
// positions, order and count together. The trailing space belongs to the expected text.
std::string Directory(SpriteBundle& sheet) {
    std::string text;
    for (int i = 0; i < sheet.mDynaDirectory.mCount; ++i)
        text += std::string(sheet.mDynaDirectory[i]->mName.c()) + "@" +
                std::to_string(sheet.mDynaDirectory[i]->mPosition) + " ";
    return text;
}

// Members are destroyed in reverse order, so each scope object ends before the host or recorder it
// points to. Keep files above host and pages above graphics.
class DynaArchive : public ::testing::Test {
protected:
    DynaHost files;
    ScopedHost host{&files};
    PageRecorder pages;
    ScopedSpriteGraphics graphics{&pages};
};

TEST_F(DynaArchive, DirectoryLookupsAndBlocks) {
    const std::string archive =
        Archive({{"a", std::string(10, 'x')}, {"b", "\1\2\3\4"}, {"Blk", Block("xyz")}, {"Empty", ""}});
    // a: 4 + 2 + 4 = 10, next 20; b: 30, next 34.
    ASSERT_TRUE(files.Write("images://Panel.dyna", archive));
    SpriteBundle sheet;
    EXPECT_TRUE(sheet.LoadDyna(String("images://Panel"), true));
    // Going on from 34: Blk's data starts at 34 + 4 + 4 + 4 = 46 and holds 4 + 3 bytes, next 53;
    // Empty's starts at 53 + 4 + 6 + 4 = 67, which is also the archive's end.
    EXPECT_EQ(Directory(sheet), "a@10 b@30 Blk@46 Empty@67 ");
    EXPECT_EQ(pages.mFiles, std::vector<std::string>{"images://Panel"});
    EXPECT_EQ(sheet.mPages[0], 41);
    EXPECT_TRUE(sheet.mLoaded.load());

    IOBuffer* at = sheet.PointAtDyna("A");
    ASSERT_NE(at, nullptr);
    EXPECT_EQ(at->mCursor, 10);
    // An unknown name still returns the buffer while an archive is open, with the cursor at the
    // end. Empty's data also starts at 67, so the cursor cannot tell a miss from an empty last
    // member; DoesDynaExist can.
    EXPECT_EQ(sheet.PointAtDyna("nothing")->mCursor, static_cast<int>(archive.size()));
    EXPECT_TRUE(sheet.DoesDynaExist("blk"));
    EXPECT_FALSE(sheet.DoesDynaExist("c"));

    IOBuffer out;
    // The buffer is filled beforehand to show both outcomes: a miss leaves "keep" in place, a hit
    // replaces it instead of appending.
    out.WriteRaw("keep", 4);
    EXPECT_FALSE(sheet.GetDynaFile("c", out));
    EXPECT_EQ(std::string(out.mData, static_cast<size_t>(out.mSize)), "keep");
    ASSERT_TRUE(sheet.GetDynaFile("BLK", out));
    EXPECT_EQ(std::string(out.mData, static_cast<size_t>(out.mSize)), "xyz");

    sheet.DumpDyna();
    EXPECT_EQ(files.mLines, (std::vector<std::string>{"Dyna: [a]", "Dyna: [b]", "Dyna: [Blk]", "Dyna: [Empty]"}));

    // A second load only counts.
    EXPECT_FALSE(sheet.LoadDyna(String("images://Panel"), true));
    EXPECT_EQ(sheet.mLoadCount, 2);
    // While loaded, the data-only form refuses and changes nothing.
    EXPECT_FALSE(sheet.LoadDynaDataOnly(String("images://Panel")));
    EXPECT_EQ(Directory(sheet), "a@10 b@30 Blk@46 Empty@67 ");
    sheet.UnloadDynaDataOnly();
    EXPECT_NE(sheet.mData, nullptr);
    // One Unload(true) empties the sheet although the load count stands at 2.
    sheet.Unload(true);
    EXPECT_EQ(sheet.mData, nullptr);
    EXPECT_EQ(sheet.mDynaDirectory.mCount, 0);
    // No archive open: nothing found, nothing printed.
    files.mLines.clear();
    EXPECT_EQ(sheet.PointAtDyna("a"), nullptr);
    EXPECT_FALSE(sheet.GetDynaFile("a", out));
    EXPECT_FALSE(sheet.DoesDynaExist("a"));
    sheet.DumpDyna();
    EXPECT_TRUE(files.mLines.empty());
}

TEST_F(DynaArchive, NamesPagesAndMissingFiles) {
    ASSERT_TRUE(files.Write("images://Panel.DYNA", Archive({{"q", "1234"}})));
    SpriteBundle upper;
    // The extension is matched without regard to case: ".DYNA" is cut off for the page name, and
    // no second extension is added when the file is opened. The second argument ends up in
    // mLoaded, here false.
    EXPECT_TRUE(upper.LoadDyna(String("images://Panel.DYNA"), false));
    EXPECT_EQ(pages.mFiles.back(), "images://Panel");
    EXPECT_FALSE(upper.mLoaded.load());
    EXPECT_EQ(Directory(upper), "q@10 ");

    // Missing: false, the count stays raised, the flag is still set.
    SpriteBundle missing;
    EXPECT_FALSE(missing.LoadDyna(String("images://None"), true));
    EXPECT_EQ(missing.mLoadCount, 1);
    // The flag follows the argument even when the load fails, so callers must go by the return
    // value to learn whether an archive is open.
    EXPECT_TRUE(missing.mLoaded.load());

    // An empty archive: no members, the page all the same.
    ASSERT_TRUE(files.Write("images://Blank.dyna", ""));
    SpriteBundle blank;
    EXPECT_TRUE(blank.LoadDyna(String("images://Blank"), true));
    EXPECT_EQ(blank.mDynaDirectory.mCount, 0);
    EXPECT_EQ(pages.mFiles.back(), "images://Blank");

    // Data only: no page, no count.
    SpriteBundle data;
    const size_t before = pages.mFiles.size();
    EXPECT_TRUE(data.LoadDynaDataOnly(String("images://Panel.DYNA")));
    EXPECT_FALSE(data.LoadDynaDataOnly(String("images://absent")));
    EXPECT_EQ(pages.mFiles.size(), before);
    EXPECT_EQ(data.mLoadCount, 0);
    data.UnloadDynaDataOnly();
    EXPECT_EQ(data.mData, nullptr);

    // From memory: read from the source's cursor, the page uploaded.
    IOBuffer source;
    source.WriteRaw("junk", 4);
    // Offsets are absolute in the copy, which holds the junk too.
    std::string moved;
    PutInt(moved, 2);
    moved += "m";
    moved += '\0';
    // The copy holds 4 bytes of junk, 6 of length and name, 4 of offset and 2 of data, so the next
    // offset is 16 and m's data starts at 14.
    PutInt(moved, 4 + 6 + 4 + 2);
    moved += "zz";
    source.WriteRaw(moved.data(), static_cast<int>(moved.size()));
    // Parsing starts at the cursor; without this seek the junk would be read as a name length.
    source.Seek(4);
    Image page(3, 2);
    SpriteBundle memory;
    EXPECT_TRUE(memory.LoadDyna(source, page, true));
    EXPECT_EQ(Directory(memory), "m@14 ");
    EXPECT_EQ(pages.mImages, std::vector<int>{3002});
    EXPECT_EQ(memory.mPages[0], 7);
    IOBuffer none;
    SpriteBundle nothing;
    EXPECT_FALSE(nothing.LoadDyna(none, page, true));
    EXPECT_TRUE(nothing.mLoaded.load());
}

TEST_F(DynaArchive, DamagedDirectoriesEndWhereTheyBreak) {
    const std::string good = Archive({{"a", "12"}});  // 12 bytes
    struct Case {
        const char* what;
        std::string bytes;
        const char* directory;
    };
    // Following b's offset back to 12 would read the same member again without end, so an offset
    // has to point past the member's own header.
    std::string backwards = good;
    PutInt(backwards, 2);
    backwards += "b";
    backwards += '\0';
    PutInt(backwards, 12);  // at its own start
    backwards += "zz";
    // b's next points back inside its own header (at 12: length, name at 16,
    // next at 18, data at 22).
    auto intoHeader = [&](int32_t next) {
        std::string bytes = good;
        PutInt(bytes, 2);
        bytes += "b";
        bytes += '\0';
        PutInt(bytes, next);
        return bytes + "zz";
    };
    std::string beyond = good;
    PutInt(beyond, 2);
    beyond += "b";
    beyond += '\0';
    PutInt(beyond, 9999);
    std::string longName = good;
    PutInt(longName, 50);
    longName += "abc";
    // Seven bytes: a complete length and name, then one of the four offset bytes. The explicit
    // size keeps the zero bytes, at which a plain literal would end.
    std::string cut = good + std::string("\2\0\0\0b\0\x30", 7);
    // In the first seven cases the second record is dropped while a, read before the break, stays.
    // A bad length in the first record leaves nothing.
    const Case cases[] = {
        {"next at its own start", backwards, "a@10 "},
        {"next inside its length", intoHeader(13), "a@10 "},
        {"next inside its name", intoHeader(16), "a@10 "},
        {"next inside its next", intoHeader(19), "a@10 "},
        {"next beyond the file", beyond, "a@10 "},
        {"name longer than the bytes left", longName, "a@10 "},
        {"cut inside next", cut, "a@10 "},
        {"negative name length", std::string("\xff\xff\xff\xff", 4) + good, ""},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(files.Write("images://bad.dyna", c.bytes));
        SpriteBundle sheet;
        EXPECT_TRUE(sheet.LoadDyna(String("images://bad"), false)) << c.what;
        EXPECT_EQ(Directory(sheet), c.directory) << c.what;
    }
}

TEST_F(DynaArchive, MakeDynaFilesReadByStructAndByTheSheet) {
    Image red(5, 3);
    Fill(red, Px{255, 0, 0, 255});
    red.ExportPNG(String("scratch://red"));
    Image blue(4, 6);
    Fill(blue, Px{0, 0, 255, 255});
    blue.ExportPNG(String("scratch://blue"));
    const std::string out = files.FixPath("images://Pair.dyna");
    // Standard error is merged in and the exit status is printed last, so "0" alone means success
    // without a single message.
    ASSERT_EQ(CommandOutput(std::string(ZTP_MAKE_DYNA) + " " + out + " " + files.FixPath("scratch://red.png") + " " +
                            files.FixPath("scratch://blue.png") + " 2>&1; echo $?"),
              "0\n");
    // An independent reader of the layout: names, data positions and the
    // whole picture sizes of each record.
    const std::string script =
        "import struct,sys\n"
        "b=open(sys.argv[1],'rb').read();i=0\n"
        "while i<len(b):\n"
        " n,=struct.unpack_from('<i',b,i);name=b[i+4:i+3+n].decode();i+=4+n\n"
        " nxt,=struct.unpack_from('<i',b,i);i+=4\n"
        " w,h=struct.unpack_from('<ii',b,i+16)\n"
        " print('%s@%d:%dx%d'%(name,i,w,h),end=' ');i=nxt\n";
    ASSERT_TRUE(files.Write("scratch://reader.py", script));
    const std::string python =
        CommandOutput(std::string(ZTP_PYTHON) + " " + files.FixPath("scratch://reader.py") + " " + out);
    SpriteBundle sheet;
    ASSERT_TRUE(sheet.LoadDyna(String("images://Pair"), true));
    std::string ours;
    for (int i = 0; i < sheet.mDynaDirectory.mCount; ++i) {
        const SpriteBundle::DynaData& d = *sheet.mDynaDirectory[i];
        // PointAtDyna sets the cursor of the sheet's own buffer and ManualLoad reads on from
        // there, so a member must be loaded before the next lookup moves the cursor. The sizes
        // come from the record; the recorder reports 16 by 16 for texture 41.
        IOBuffer* at = sheet.PointAtDyna(d.mName.c());
        Sprite member;
        member.ManualLoad(41, *at);
        ours += std::string(d.mName.c()) + "@" + std::to_string(d.mPosition) + ":" + std::to_string(member.mWidth) +
                "x" + std::to_string(member.mHeight) + " ";
    }
    // red's data starts after 4 + 4 + 4 = 12 header bytes. blue's header takes 4 + 5 + 4 = 13, so
    // it starts at 57 and red's payload is 45 bytes long.
    EXPECT_EQ(ours, "red@12:5x3 blue@70:4x6 ");
    EXPECT_EQ(python, ours);
    EXPECT_EQ(pages.mFiles.back(), "images://Pair");
    EXPECT_TRUE(files.Exists("images://Pair.png"));
}

}  // namespace
