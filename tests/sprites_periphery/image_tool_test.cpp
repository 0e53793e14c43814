// tools/image_tool: each command writes what ImageMagick reads back; bad
// input exits 1 with one line.

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "engine/foundation/kesp_iobuffer.h"
#include "image_support.h"
#include "tests/support/command_output.h"

namespace {

class ImageToolCommands : public ::testing::Test {
protected:
    std::string Path(const char* name) { return files.FixPath((std::string("scratch://") + name).c_str()); }
    std::string Tool(const std::string& args) {
        // The tool keeps its cache under $TMPDIR: here, in the test's folder.
        return CommandOutput("TMPDIR='" + files.FixPath("scratch://") + "' " + ZTP_IMAGE_TOOL + " " + args +
                             " 2>&1; echo $?");
    }
    FolderHost files;
    ScopedHost host{&files};
    PlatformImages images;
    ScopedSpriteGraphics graphics{&images};
};

TEST_F(ImageToolCommands, WritesEveryFormat) {
    Image picture(12, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 12; ++x) SetBytes(picture, x, y, Px{x * 20, y * 30, 90, 255});
    picture.ExportPNG(String("scratch://in"));
    const std::string in = Path("in.png");
    struct Case {
        std::string args;
        std::string out;
        std::string identify;
    };
    const Case cases[] = {
        {"jpg " + in + " " + Path("o.jpg") + " 70", Path("o.jpg"), "JPEG 12 8 70 "},
        {"gif " + Path("o.gif") + " 25 " + in + " " + in, Path("o.gif"), "GIF 12 8 25 GIF 12 8 25 "},
        {"resize " + in + " " + Path("r.png") + " 5 3", Path("r.png"), "PNG 5 3 "},
        {"lancoz " + in + " " + Path("l.png") + " 24 16", Path("l.png"), "PNG 24 16 "},
        {"blur " + in + " " + Path("b.png") + " 2", Path("b.png"), "PNG 12 8 "},
        {"bleed " + in + " " + Path("d.png") + " 1 0", Path("d.png"), "PNG 12 8 "},
        {"edgemask " + in + " " + Path("e.png") + " 4 0.5", Path("e.png"), "PNG 12 8 "},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(Tool(c.args), "0\n") << c.args;
        const bool jpeg = c.args.rfind("jpg", 0) == 0;
        const bool gif = c.args.rfind("gif", 0) == 0;
        const std::string format = jpeg ? "%m %w %h %Q " : (gif ? "%m %w %h %T " : "%m %w %h ");
        EXPECT_EQ(CommandOutput("identify -format '" + format + "' " + c.out), c.identify) << c.args;
    }
    EXPECT_EQ(Tool("thumb " + in + " " + Path("t.thumb") + " ff0000,00ff00,0000ff"), "0\n");
    EXPECT_EQ(files.Read("scratch://t.thumb").size(), 16u + 12u * 8u * 4u);
    EXPECT_EQ(Tool("pthumb " + in + " " + Path("p.thumb") + " ff0000,00ff00"), "0\n");
    EXPECT_EQ(files.Read("scratch://p.thumb").size(), 12u + 12u * 8u);

    EXPECT_EQ(Tool("blur " + Path("missing.png") + " " + Path("x.png") + " 2"),
              "image_tool: cannot read " + Path("missing.png") + "\n1\n");
    EXPECT_EQ(Tool("thumb " + in + " " + Path("x.thumb") + " red"),
              "image_tool: palette must be RRGGBB,RRGGBB,...\n1\n");
    EXPECT_EQ(Tool("resize " + in + " " + Path("x.png") + " -1 4"),
              "image_tool: width and height must be positive and below 2^31 bytes\n1\n");
    EXPECT_EQ(Tool("spin"), "image_tool: unknown command or missing arguments: spin\n1\n");
}

// An output that cannot be written exits 1 with one line, nothing more, and
// leaves neither the file nor a folder of its name.
TEST_F(ImageToolCommands, OutputsThatCannotBeWrittenFail) {
    Image picture(6, 4);
    picture.ExportPNG(String("scratch://small"));
    const std::string in = Path("small.png");
    const std::string nowhere = "/proc/nope/out";
    // The engine's line about the first failure, when it has one, says why.
    const std::string why = " (failed to make dir /proc/nope)";
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"jpg " + in + " " + nowhere + ".jpg", nowhere + ".jpg" + why},
        {"gif " + nowhere + ".gif 10 " + in, nowhere + ".gif" + why},
        {"thumb " + in + " " + nowhere + ".thumb ff0000", nowhere + ".thumb" + why},
        {"pthumb " + in + " " + nowhere + ".thumb ff0000", nowhere + ".thumb" + why},
        {"blur " + in + " " + nowhere + ".png 1", nowhere + ".png"},
        // The PNG writer refuses the width.
        {"resize " + in + " " + Path("wide.png") + " 20000 1", Path("wide.png")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(CommandOutput("TMPDIR='" + files.FixPath("scratch://") + "' " + ZTP_IMAGE_TOOL + " " + c.args +
                                " 2>&1; echo $?"),
                  "image_tool: cannot write " + c.line + "\n1\n")
            << c.args;
    }
    EXPECT_FALSE(std::filesystem::exists(Path("wide.png")));
}

// A write that fails is told with its own failure, not with an earlier one
// of the same run: here the unpacking of a ".miximage" pack beside the input,
// whose first file can't be written where a folder stands.
TEST_F(ImageToolCommands, AFailedWriteIsToldWithItsOwnFailure) {
    Image picture(6, 4);
    picture.ExportPNG(String("scratch://small"));
    // A pack: the alpha file's extension and bytes, then the colour file's.
    IOBuffer pack;
    pack.WriteString(String("png"));
    pack.WriteBytes("abc", 3);
    pack.WriteString(String("png"));
    pack.WriteBytes("abc", 3);
    ASSERT_TRUE(files.Write("scratch://small.miximage", std::string(pack.mData, static_cast<size_t>(pack.mSize))));
    ASSERT_TRUE(files.Write("scratch://small_alpha.png/keep", "x"));
    const std::string in = Path("small");
    const struct {
        std::string args;
        std::string line;
    } cases[] = {
        {"jpg " + in + " /proc/nope/out.jpg", "/proc/nope/out.jpg (failed to make dir /proc/nope)"},
        // The PNG writer says no why of its own.
        {"blur " + in + " /proc/nope/out.png 1", "/proc/nope/out.png"},
    };
    for (const auto& c : cases) EXPECT_EQ(Tool(c.args), "image_tool: cannot write " + c.line + "\n1\n") << c.args;
    // The pack was tried and kept.
    EXPECT_TRUE(files.Exists("scratch://small.miximage"));
}

// A bare output name, relative to the working folder, is written as a file.
TEST_F(ImageToolCommands, BareOutputNamesAreFiles) {
    Image picture(6, 4);
    picture.ExportPNG(String("scratch://small"));
    const std::string in = Path("small.png");
    const std::string folder = files.FixPath("scratch://");
    struct Case {
        const char* name;
        std::string args;
    };
    const Case cases[] = {{"bare.jpg", "jpg " + in + " bare.jpg"}, {"bare.png", "blur " + in + " bare.png 1"}};
    for (const Case& c : cases) {
        EXPECT_EQ(CommandOutput("cd '" + folder + "' && TMPDIR='" + folder + "' " + ZTP_IMAGE_TOOL + " " + c.args +
                                " 2>&1; echo $?"),
                  "0\n")
            << c.args;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder + c.name)) << c.args;
    }
}

}  // namespace
