// The game executable in its preview mode, run as a child on the test's
// display (Xvfb under the test scripts): hidden window, no audio, per-user
// folders in a fresh temp folder. Each run's last line of standard output,
// its exit status and the PNG it wrote are checked.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/sprites/kesp_image.h"
#include "game/app/preview.h"
#include "game/levels/my_levels.h"
#include "tests/support/game_child.h"

namespace {

const std::string kBinary = ZTP_BINARY;
const std::string kBuiltin = std::string(ZTP_BIN_ROOT) + "/data/NOVICELEVEL.nubbo";
const std::string kFixtures = ZTP_PREVIEW_FIXTURES;

using game_child::ChildRun;
using game_child::ReadFile;

struct Picture {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> rgba;
    const uint8_t* At(int x, int y) const { return &rgba[(static_cast<size_t>(y) * width + x) * 4]; }
};

bool Exists(const std::string& path) {
    struct stat st {};
    return stat(path.c_str(), &st) == 0;
}

class PreviewRun : public ::testing::Test {
protected:
    void SetUp() override {
        if (!std::getenv("DISPLAY")) GTEST_SKIP() << "no display: run under Xvfb (scripts/test starts one)";
        char folder[] = "/tmp/ztp-preview-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        home = folder;
        for (const char* sub : {"/data", "/config", "/cache", "/tmp"}) ASSERT_EQ(mkdir((home + sub).c_str(), 0700), 0);
    }

    void TearDown() override {
        if (!home.empty()) std::system(("rm -rf '" + home + "'").c_str());
    }

    std::string Sandbox() const { return home + "/data/QuorletVantorium/_sandbox"; }

    // Runs the game with the variables (an empty value is set empty, a null
    // one unset) and waits for it, at most 60 s.
    ChildRun Start(const std::map<std::string, const char*>& vars) {
        ChildRun run = game_child::Run(kBinary, home, vars, 60);
        if (run.timedOut) ADD_FAILURE() << "the preview did not end within 60 s";
        return run;
    }

    // A level-mode run of that level into home/NAME.png.
    ChildRun Preview(const std::string& level, const std::string& name, std::map<std::string, const char*> more = {}) {
        levelText = level;
        outText = home + "/" + name + ".png";
        more.emplace("QVX_PREVIEW_LEVEL", levelText.c_str());
        more.emplace("QVX_PREVIEW_OUT", outText.c_str());
        return Start(more);
    }

    static Picture Load(const std::string& path) {
        Picture picture;
        unsigned char* pixels = nullptr;
        if (!Graphics_Core::LoadImage_PNG(path.c_str(), &pixels, &picture.width, &picture.height)) return picture;
        picture.rgba.assign(pixels, pixels + static_cast<size_t>(picture.width) * picture.height * 4);
        delete[] pixels;
        return picture;
    }

    // The number of different colours, at most limit.
    static int Colours(const Picture& p, int limit) {
        std::map<uint32_t, int> seen;
        for (size_t i = 0; i + 3 < p.rgba.size() && static_cast<int>(seen.size()) < limit; i += 4)
            seen[p.rgba[i] | p.rgba[i + 1] << 8 | p.rgba[i + 2] << 16 | static_cast<uint32_t>(p.rgba[i + 3]) << 24]++;
        return static_cast<int>(seen.size());
    }

    std::string home;
    std::string levelText;
    std::string outText;
};

TEST_F(PreviewRun, BuiltinLevelWritesTheFramePictureAndSavesNothing) {
    // Settings of an earlier run.
    ASSERT_EQ(std::system(("mkdir -p '" + Sandbox() + "'").c_str()), 0);
    const std::string settings = "Audio.MusicVolume=0.25\n";
    std::ofstream(Sandbox() + "/settings.txt") << settings;

    const ChildRun run = Preview(kBuiltin, "p", {{"QVX_PREVIEW_FORMAT", "old"}});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.LastLine(), "PREVIEW WROTE " + home + "/p.png");
    const Picture p = Load(home + "/p.png");
    EXPECT_EQ(p.width, 480);
    EXPECT_EQ(p.height, 320);
    EXPECT_GE(Colours(p, 64), 64) << "the picture shows the level, not a blank";
    // The start-up writes the settings; nothing writes them after the
    // picture (a clean exit would save them again).
    struct stat settingsInfo {};
    struct stat pictureInfo {};
    ASSERT_EQ(stat((Sandbox() + "/settings.txt").c_str(), &settingsInfo), 0);
    ASSERT_EQ(stat((home + "/p.png").c_str(), &pictureInfo), 0);
    const auto nanoseconds = [](const timespec& t) { return static_cast<int64_t>(t.tv_sec) * 1000000000 + t.tv_nsec; };
    EXPECT_LT(nanoseconds(settingsInfo.st_mtim), nanoseconds(pictureInfo.st_mtim));
    EXPECT_NE(ReadFile(Sandbox() + "/settings.txt").find("Audio.MusicVolume=0.25"), std::string::npos);
    // The level's working copy went with the preview: no file in the
    // per-user folder holds the level's bytes; nor does anything stay in the
    // recordings (a recording's lock).
    const std::string level = ReadFile(kBuiltin);
    for (const auto& entry : std::filesystem::recursive_directory_iterator(Sandbox())) {
        if (entry.is_regular_file()) {
            EXPECT_NE(ReadFile(entry.path().string()), level) << entry.path();
        }
        EXPECT_NE(entry.path().parent_path().filename().string(), "recordings") << entry.path();
    }
}

// Unpaced (ZTP_FAST, which draws no frame) a preview still draws the one it
// writes, and ends with the same picture as a paced run.
TEST_F(PreviewRun, AnUnpacedPreviewEndsWithThePacedPicture) {
    const ChildRun paced = Preview(kBuiltin, "paced");
    ASSERT_EQ(paced.status, 0) << paced.out;
    const ChildRun fast = Preview(kBuiltin, "fast", {{"ZTP_FAST", "1"}});
    ASSERT_FALSE(fast.timedOut);
    EXPECT_EQ(fast.status, 0) << fast.out;
    EXPECT_EQ(fast.LastLine(), "PREVIEW WROTE " + home + "/fast.png");
    const Picture a = Load(home + "/paced.png");
    const Picture b = Load(home + "/fast.png");
    EXPECT_EQ(a.width, b.width);
    EXPECT_EQ(a.height, b.height);
    EXPECT_TRUE(a.rgba == b.rgba) << "the unpaced picture differs";
}

// A per-user folder that can't hold the level's copy (a file stands in its
// place) fails the preview with why; no picture is written.
TEST_F(PreviewRun, ALevelCopyThatCantBeWrittenFailsThePreview) {
    ASSERT_EQ(std::system(("mkdir -p '" + home + "/data/QuorletVantorium'").c_str()), 0);
    std::ofstream(Sandbox()) << "not a folder";
    const ChildRun run = Preview(kBuiltin, "p");
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.LastLine().rfind("PREVIEW FAILED can't note its copy of the level: ", 0), 0u) << run.out;
    EXPECT_FALSE(Exists(home + "/p.png"));
}

// The picture is of the level, not of the message it opens with: the same
// as that of a copy that stores no time for its message.
TEST_F(PreviewRun, TheLevelsOpeningMessageIsLeftOut) {
    std::string bytes = ReadFile(kBuiltin);
    const std::string title("NOVICE LEVEL");
    const size_t at = bytes.find(title + '\0');
    ASSERT_NE(at, std::string::npos);
    const size_t time = at + title.size() + 1;
    ASSERT_LE(time + 4, bytes.size());
    float stored = 0.0f;
    std::memcpy(&stored, bytes.data() + time, 4);
    ASSERT_GT(stored, 0.0f) << "the level opens with its message";
    std::memset(&bytes[time], 0, 4);
    const std::string silent = home + "/silent.nubbo";
    std::ofstream(silent, std::ios::binary) << bytes;

    ASSERT_EQ(Preview(kBuiltin, "opening", {{"QVX_PREVIEW_FORMAT", "old"}}).status, 0);
    ASSERT_EQ(Preview(silent, "silent", {{"QVX_PREVIEW_FORMAT", "old"}}).status, 0);
    const Picture opening = Load(home + "/opening.png");
    const Picture without = Load(home + "/silent.png");
    ASSERT_EQ(opening.rgba.size(), static_cast<size_t>(480 * 320 * 4));
    EXPECT_TRUE(opening.rgba == without.rgba);
}

TEST_F(PreviewRun, SizesCropAndScaleTheFrame) {
    const ChildRun full = Preview(kBuiltin, "full", {{"QVX_PREVIEW_FORMAT", "old"}});
    ASSERT_EQ(full.status, 0) << full.out;
    const Picture whole = Load(home + "/full.png");
    ASSERT_EQ(whole.width, 480);

    struct Case {
        const char* size;
        int width, height;
    };
    for (const Case& c : {Case{"240x160", 240, 160}, Case{"100x100", 100, 100}, Case{"480x100", 480, 100}}) {
        const ChildRun run = Preview(kBuiltin, c.size, {{"QVX_PREVIEW_FORMAT", "old"}, {"QVX_PREVIEW_SIZE", c.size}});
        EXPECT_EQ(run.status, 0) << c.size << run.out;
        const Picture p = Load(home + "/" + c.size + ".png");
        ASSERT_EQ(p.width, c.width) << c.size;
        ASSERT_EQ(p.height, c.height) << c.size;

        // The same crop and downscale of the full frame gives the same picture.
        Image expected(whole.width, whole.height);
        std::memcpy(expected.mPixels, whole.rgba.data(), whole.rgba.size());
        int x = 0, y = 0, w = 0, h = 0;
        PreviewCropRect(c.width, c.height, &x, &y, &w, &h);
        expected.Crop(x, y, w, h);
        ScaleDown(expected, c.width, c.height);
        int worst = 0;
        for (int yy = 0; yy < p.height; ++yy)
            for (int xx = 0; xx < p.width; ++xx)
                for (int k = 0; k < 4; ++k)
                    worst = std::max(
                        worst, std::abs(p.At(xx, yy)[k] - reinterpret_cast<uint8_t*>(expected.GetPixelPtr(xx, yy))[k]));
        EXPECT_LE(worst, 2) << c.size;
    }
}

TEST_F(PreviewRun, MarkerOfTheTopLeftCellShowsTopLeft) {
    const ChildRun marked = Preview(kFixtures + "/marker.nubbo", "marker");
    ASSERT_EQ(marked.status, 0) << marked.out;
    const ChildRun plain = Preview(kFixtures + "/plain.nubbo", "plain");
    ASSERT_EQ(plain.status, 0) << plain.out;
    const Picture a = Load(home + "/marker.png");
    const Picture b = Load(home + "/plain.png");
    ASSERT_EQ(a.width, 480);
    ASSERT_EQ(b.width, 480);
    // The two levels differ only in their top-left cell: every differing
    // pixel lies in the picture's top-left quarter, and the marker is there.
    int differing = 0;
    int outside = 0;
    for (int y = 0; y < 320; ++y)
        for (int x = 0; x < 480; ++x)
            if (std::memcmp(a.At(x, y), b.At(x, y), 4) != 0) {
                ++differing;
                if (x >= 240 || y >= 160) ++outside;
            }
    EXPECT_GT(differing, 400) << "the marker cell is drawn";
    EXPECT_EQ(outside, 0);
}

TEST_F(PreviewRun, SmallFixtureMatchesItsGoldenWithinTolerance) {
    // ZTP_UPDATE_GOLDEN=1 stores the new picture as the golden.
    const std::string golden = std::string(ZTP_PREVIEW_GOLDEN) + "/marker_240x160.png";
    const ChildRun run = Preview(kFixtures + "/marker.nubbo", "g", {{"QVX_PREVIEW_SIZE", "240x160"}});
    ASSERT_EQ(run.status, 0) << run.out;
    if (const char* update = std::getenv("ZTP_UPDATE_GOLDEN"); update && *update == '1')
        std::ofstream(golden, std::ios::binary) << ReadFile(home + "/g.png");
    const Picture p = Load(home + "/g.png");
    const Picture expected = Load(golden);
    ASSERT_EQ(expected.width, 240) << golden;
    ASSERT_EQ(expected.height, 160) << golden;
    ASSERT_EQ(p.width, 240);
    ASSERT_EQ(p.height, 160);
    // As "compare -metric AE -fuzz 3%": pixels with a channel off by more
    // than 3% of 255.
    int off = 0;
    for (int y = 0; y < 160; ++y)
        for (int x = 0; x < 240; ++x)
            for (int k = 0; k < 4; ++k)
                if (std::abs(p.At(x, y)[k] - expected.At(x, y)[k]) > 7) {
                    ++off;
                    break;
                }
    EXPECT_EQ(off, 0);
}

TEST_F(PreviewRun, QuorletFramingMakesThePictureOpaque) {
    const ChildRun run = Preview(kFixtures + "/marker.nubbo", "q", {{"QVX_PREVIEW_QUORLET", "1.0"}});
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture p = Load(home + "/q.png");
    ASSERT_EQ(p.width, 480);
    for (size_t i = 3; i < p.rgba.size(); i += 4) ASSERT_EQ(p.rgba[i], 255) << "pixel " << i / 4;
    // The yellow Quorlet stands in the middle of the picture, 8 units below
    // the centre of the view.
    const auto yellowNear = [](const Picture& picture, int cx, int cy) {
        int count = 0;
        for (int y = cy - 20; y < cy + 20; ++y)
            for (int x = cx - 20; x < cx + 20; ++x) {
                const uint8_t* c = picture.At(x, y);
                if (c[0] > 200 && c[1] > 160 && c[2] < 120) ++count;
            }
        return count;
    };
    EXPECT_GT(yellowNear(p, 240, 152), 100);
    // Without the framing the view is on the camera, the robot.
    const ChildRun plain = Preview(kFixtures + "/marker.nubbo", "m");
    ASSERT_EQ(plain.status, 0);
    EXPECT_LT(yellowNear(Load(home + "/m.png"), 240, 152), 20);
}

// A level made from the template by "mine.create" (current format) shows its
// robot at its start, the middle of the picture, as the template does.
TEST_F(PreviewRun, ANewLevelShowsItsRobot) {
    const std::string kTemplate = std::string(ZTP_BIN_ROOT) + "/data/new_level.nubbo";
    const std::string root = home + "/made";
    ASSERT_EQ(std::system(("mkdir -p '" + root + "/data' && cp '" + kTemplate + "' '" + root + "/data/'").c_str()), 0);
    HostServices files;
    files.mRoot = root;
    {
        const ScopedHost scoped(&files);
        ASSERT_TRUE(CreateMyLevel(String("Fresh")));
    }
    const std::string made = root + "/sandbox/EXTRALEVELS64/Fresh.quorlet";
    ASSERT_TRUE(Exists(made));

    const ChildRun shown = Preview(kTemplate, "template");
    ASSERT_EQ(shown.status, 0) << shown.out;
    const ChildRun run = Preview(made, "fresh");
    ASSERT_EQ(run.status, 0) << run.out;
    const Picture a = Load(home + "/template.png");
    const Picture b = Load(home + "/fresh.png");
    ASSERT_EQ(a.width, 480);
    ASSERT_EQ(b.width, 480);
    // Around the middle: the template's robot, and the same in the new level.
    int differing = 0;
    for (int y = 160 - 40; y < 160 + 40; ++y)
        for (int x = 240 - 30; x < 240 + 30; ++x)
            for (int k = 0; k < 4; ++k)
                if (std::abs(a.At(x, y)[k] - b.At(x, y)[k]) > 7) {
                    ++differing;
                    break;
                }
    EXPECT_EQ(differing, 0);
}

// Without "QVX_PREVIEW_FORMAT" a built-in level is known by its header: the
// same picture as with "old", not the one of a refused level.
TEST_F(PreviewRun, AnOldFormatLevelIsKnownByItsHeader) {
    const ChildRun named = Preview(kBuiltin, "named", {{"QVX_PREVIEW_FORMAT", "old"}});
    ASSERT_EQ(named.status, 0) << named.out;
    const ChildRun known = Preview(kBuiltin, "known");
    ASSERT_EQ(known.status, 0) << known.out;
    EXPECT_EQ(known.LastLine(), "PREVIEW WROTE " + home + "/known.png");
    EXPECT_EQ(ReadFile(home + "/known.png"), ReadFile(home + "/named.png"));
    // Named as anything else, the file is read as the newer chunk layout and
    // refused.
    const ChildRun other = Preview(kBuiltin, "other", {{"QVX_PREVIEW_FORMAT", "new"}});
    EXPECT_EQ(other.status, 1) << other.out;
    EXPECT_EQ(other.LastLine(), "PREVIEW FAILED the file can't be read");
}

TEST_F(PreviewRun, EmptyTickWithALevelRunsLevelMode) {
    const ChildRun run = Preview(kBuiltin, "t", {{"QVX_PREVIEW_FORMAT", "old"}, {"QVX_PREVIEW_TICK", ""}});
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(run.LastLine(), "PREVIEW WROTE " + home + "/t.png");
}

TEST_F(PreviewRun, FailuresEndWithTheirLineAndStatusOne) {
    const std::string empty = home + "/empty.nubbo";
    std::ofstream(empty).close();
    // Past the level bound, without writing its bytes.
    const std::string huge = home + "/huge.nubbo";
    ASSERT_EQ(truncate((std::ofstream(huge).close(), huge.c_str()), kPreviewMaxLevelBytes + 1), 0);
    const std::string missing = home + "/missing.nubbo";
    // Levels the game refuses: bytes of no level, and a current-format file
    // whose world is damaged.
    const std::string noLevel = home + "/no_level.nubbo";
    std::ofstream(noLevel) << "not a level at all";
    const std::string damaged = home + "/damaged.quorlet";
    std::ofstream(damaged, std::ios::binary) << std::string("QVXL\0\x0a\x03\x08\x01\x02", 10);
    const std::string out = home + "/f.png";
    const std::string unwritable = home + "/no/such/folder/f.png";

    struct Case {
        std::map<std::string, const char*> vars;
        const char* reason;
    };
    const Case cases[] = {
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}}, "QVX_PREVIEW_OUT is not set"},
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", ""}}, "QVX_PREVIEW_OUT is not set"},
        {{{"QVX_PREVIEW_LEVEL", missing.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}}, "can't open the level"},
        {{{"QVX_PREVIEW_LEVEL", huge.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}}, "can't open the level"},
        {{{"QVX_PREVIEW_LEVEL", empty.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}}, "the level is empty"},
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}, {"QVX_PREVIEW_SIZE", "0x100"}},
         "QVX_PREVIEW_SIZE must be <width>x<height>"},
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}, {"QVX_PREVIEW_SIZE", "abc"}},
         "QVX_PREVIEW_SIZE must be <width>x<height>"},
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}, {"QVX_PREVIEW_SIZE", "16385x100"}},
         "QVX_PREVIEW_SIZE must be <width>x<height>"},
        {{{"QVX_PREVIEW_TICK", "50"}, {"QVX_PREVIEW_OUT", out.c_str()}},
         "QVX_PREVIEW_TICK needs a recording in ZTP_REPLAY"},
        {{{"QVX_PREVIEW_TICK", "50"}, {"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}},
         "QVX_PREVIEW_TICK needs a recording in ZTP_REPLAY"},
        {{{"QVX_PREVIEW_LEVEL", kBuiltin.c_str()}, {"QVX_PREVIEW_OUT", unwritable.c_str()}}, "can't write the picture"},
        {{{"QVX_PREVIEW_LEVEL", noLevel.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}}, "the file can't be read"},
        {{{"QVX_PREVIEW_LEVEL", damaged.c_str()}, {"QVX_PREVIEW_OUT", out.c_str()}}, "the level is damaged"},
    };
    for (const Case& c : cases) {
        const ChildRun run = Start(c.vars);
        EXPECT_EQ(run.status, 1) << c.reason << "\n" << run.out;
        EXPECT_EQ(run.LastLine(), std::string("PREVIEW FAILED ") + c.reason) << run.out;
        EXPECT_EQ(run.out.find("PREVIEW WROTE"), std::string::npos) << c.reason;
    }
    EXPECT_FALSE(Exists(out));
    EXPECT_FALSE(Exists(unwritable));
}

TEST_F(PreviewRun, CullCheckOnSixByFourCellsDrawsSixteenViewsAndFailsWithNothingCulled) {
    const ChildRun run = Preview(kFixtures + "/cull_small.nubbo", "c", {{"QVX_CULL_CHECK", ""}});
    // Every object of so small a level stays within the view margin.
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.LastLine(),
              "CULLCHECK 16 views, 1 enemies, 0 times skipped, 0 differ (worst 0, drawing twice 0); "
              "particles 1000 of 5000, 0 after freeing");
    EXPECT_FALSE(Exists(home + "/c.png"));
}

TEST_F(PreviewRun, CullCheckPassesWhenAFarObjectIsCulledAlike) {
    const ChildRun run = Preview(kFixtures + "/cull_wide.nubbo", "c", {{"QVX_CULL_CHECK", "1"}});
    EXPECT_EQ(run.status, 0) << run.out;
    // 30 x 4 cells: views at x 0 .. 1200 and y 0, 160 for each of 4 zooms.
    const std::string line = run.LastLine();
    EXPECT_EQ(line.rfind("CULLCHECK 48 views, 1 enemies, ", 0), 0u) << line;
    EXPECT_NE(line.find(" 0 differ (worst "), std::string::npos) << line;
    EXPECT_NE(line.find("; particles 1000 of 5000, 0 after freeing"), std::string::npos) << line;
    EXPECT_EQ(line.find(" 0 times skipped"), std::string::npos) << line;
    EXPECT_FALSE(Exists(home + "/c.png"));
}

}  // namespace
