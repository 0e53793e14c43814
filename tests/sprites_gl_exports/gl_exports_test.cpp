// With the OpenGL renderer under a display: a render target's picture
// exported as PNG, JPEG and GIF, a ".dyna" member drawn on exactly its
// record's pixels, and a dynamic sprite loaded on a worker thread.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/graphics_sprites.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/sprites/kesp_dynamic_sprite.h"
#include "engine/sprites/kesp_image.h"
#include "engine/sprites/kesp_sprite.h"
#include "tests/support/command_output.h"

namespace {

// Serves as both the page size and the render target size, so a frame read back holds 64 * 48 * 4
// = 12288 bytes.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class TempHost : public HostServices {
public:
    TempHost() {
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/sprites_gl_XXXXXX";
        const char* made = mkdtemp(pattern);
        mRoot = made ? made : "/tmp";
        MakeDirectory("images://");
        MakeDirectory("scratch://");
    }
    ~TempHost() override {
        // The overload taking an error code reports a failed removal there instead of throwing a
        // filesystem error out of the destructor.
        std::error_code ignored;
        if (mRoot != "/tmp") std::filesystem::remove_all(mRoot, ignored);  // never the fallback
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
};

// A picture of one colour written as PNG.
void WritePNG(HostServices& host, const char* path, int w, int h, const unsigned char rgba[4]) {
    // Casting the width first makes the whole product size_t arithmetic rather than int.
    std::vector<unsigned char> pixels(static_cast<size_t>(w) * h * 4);
    for (size_t i = 0; i < pixels.size(); i += 4) std::memcpy(&pixels[i], rgba, 4);
    Graphics_Core::SaveImage_PNG(host.FixPath(path).c_str(), pixels.data(), w, h);
}

// The platform and graphics cores start once for the whole suite, while the host, the Graphics
// object and its sprite link are built anew for each test. Test bodies run between BeginRender and
// EndRender.
class GLExports : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        // Set before the two start-up calls so that the variable is already in the environment
        // when they run.
        setenv("ZTP_HIDDEN", "1", 1);
        OS_Core::Startup();
        Graphics_Core::Startup();
    }
    static void TearDownTestSuite() {
        Graphics_Core::Shutdown();
        OS_Core::Shutdown();
    }
    void SetUp() override {
        g.SetPageSize(kWidth, kHeight);
        g.BeginRender();
    }
    void TearDown() override { g.EndRender(); }

    // Draws into a fresh readable target; its pixels.
    template <class DrawFn>
    std::vector<unsigned char> Render(RenderToSprite& target, DrawFn draw) {
        target.Go(kWidth, kHeight, true, true);
        target.GoLive(true);
        g.SetTexture(-1);
        g.RenderTo(target);
        // The components are byte values over 255, so an untouched pixel reads back as 16, 32, 48,
        // the numbers the tests compare with.
        g.Clear(16 / 255.0f, 32 / 255.0f, 48 / 255.0f, 1.0f);
        g.Filter(false);
        draw();
        const unsigned char* pixels = static_cast<const unsigned char*>(g.GetRenderToPixels());
        std::vector<unsigned char> out;
        // The pixels are copied while the target is still current, before the RenderTo call below
        // switches away from it. A null pointer leaves the vector empty, which a size check in the
        // calling test turns into a failure.
        if (pixels) out.assign(pixels, pixels + kWidth * kHeight * 4);
        g.RenderTo();
        return out;
    }

    // The declaration order matters: the later members take the address of, or a reference to, the
    // earlier ones, and destruction in reverse order lets each wrapper go before the object it
    // points to.
    TempHost host;
    ScopedHost hostScope{&host};
    Graphics g;
    GraphicsSprites link{g};
    ScopedSpriteGraphics linkScope{&link};
};

TEST_F(GLExports, ARenderTargetWritesItsPictureThreeWays) {
    RenderToSprite target;
    const std::vector<unsigned char> frame = Render(target, [&] {
        g.SetColor(Color(1.0f, 0.0f, 0.0f, 1.0f));
        g.FillRect(8.0f, 8.0f, 24.0f, 16.0f);
        // White is put back so that the red does not stay behind as the current colour.
        g.SetColor(Color(1.0f, 1.0f, 1.0f, 1.0f));
    });
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    target.ExportPNG(String("scratch://t.png"), false);
    target.ExportJPG(String("scratch://t.jpg"), false);
    target.ExportGIF(String("scratch://t.gif"), false);
    target.Stop();
    // The files are read back by the ImageMagick command line tools, so an encoding mistake cannot
    // be hidden by a matching mistake in the engine's own decoders.
    for (const char* name : {"scratch://t.png", "scratch://t.jpg", "scratch://t.gif"}) {
        const std::string path = host.FixPath(name);
        EXPECT_EQ(CommandOutput("identify -format '%w %h' " + path), "64 48") << name;
        // Raw RGBA at 8 bits per channel has no header, so the output must be exactly as long as
        // the frame and can be compared byte by byte.
        const std::string rgba = CommandOutput("convert '" + path + "' -depth 8 rgba:- 2>/dev/null");
        ASSERT_EQ(rgba.size(), frame.size()) << name;
        // JPEG is lossy, so its channels may differ by up to 24; PNG and GIF must match exactly,
        // which GIF can do here because the picture has just two colours.
        const int tolerance = std::strstr(name, "jpg") ? 24 : 0;
        int wrong = 0;
        // Every fourth byte, the alpha, is skipped. The cast to unsigned char matters because
        // plain char may be signed, and a byte of 255 would then read as -1.
        for (size_t i = 0; i < frame.size(); ++i)
            if (i % 4 != 3 && std::abs(static_cast<unsigned char>(rgba[i]) - frame[i]) > tolerance) ++wrong;
        EXPECT_EQ(wrong, 0) << name;
    }
    // The picture is the drawn one: red inside, the background outside.
    EXPECT_EQ(frame[(12 * kWidth + 12) * 4], 255);
    // Pixel (2, 2) lies outside the fill, which starts at 8, 8, so its red byte is still the 16 of
    // the clear colour.
    EXPECT_EQ(frame[(2 * kWidth + 2) * 4], 16);
}

TEST_F(GLExports, ADynaMemberCoversExactlyItsRecord) {
    const unsigned char red[4] = {250, 10, 10, 255};
    const unsigned char blue[4] = {10, 20, 240, 255};
    WritePNG(host, "scratch://red.png", 5, 3, red);
    WritePNG(host, "scratch://blue.png", 4, 6, blue);
    // The shell's echo adds the exit status to the captured text, so this one comparison demands
    // both status 0 and no other output from the tool.
    ASSERT_EQ(CommandOutput(std::string(ZTP_MAKE_DYNA) + " " + host.FixPath("images://Pair.dyna") + " " +
                            host.FixPath("scratch://red.png") + " " + host.FixPath("scratch://blue.png") + "; echo $?"),
              "0\n");
    SpriteBundle sheet;
    ASSERT_TRUE(sheet.LoadDyna(String("images://Pair"), true));
    ASSERT_GE(sheet.mPages[0], 0);
    Sprite member;
    // The record is looked up as BLUE although the source file is blue.png.
    member.ManualLoad(sheet.mPages[0], *sheet.PointAtDyna("BLUE"));
    ASSERT_TRUE(member.IsLoaded());
    RenderToSprite target;
    const std::vector<unsigned char> frame = Render(target, [&] { member.Draw(20.0f, 10.0f); });
    target.Stop();
    ASSERT_EQ(frame.size(), static_cast<size_t>(kWidth * kHeight * 4));
    int wrong = 0;
    for (int y = 0; y < kHeight; ++y)
        for (int x = 0; x < kWidth; ++x) {
            // The 4 x 6 member drawn at (20, 10) must fill columns 20 to 23 and rows 10 to 15.
            // Checking the other pixels against the background catches a picture that is shifted,
            // stretched or bleeding by one pixel.
            const bool inside = x >= 20 && x < 24 && y >= 10 && y < 16;
            const unsigned char* want = inside ? blue : nullptr;
            const unsigned char* got = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
            const bool ok = inside ? std::memcmp(got, want, 3) == 0 : (got[0] == 16 && got[1] == 32 && got[2] == 48);
            wrong += !ok;
        }
    EXPECT_EQ(wrong, 0);
    sheet.Unload(true);
}

TEST_F(GLExports, ADynamicSpriteLoadsOnAWorkerAndDraws) {
    const unsigned char green[4] = {10, 230, 40, 255};
    WritePNG(host, "images://tree.png", 6, 4, green);
    DynamicSprite tree;
    tree.mFlags.fetch_or(DynamicSprite::kUnwatched);
    tree.SetFileName(String("images://tree"));
    // The fetch a first draw makes; the frame is read once the worker is done
    // (the texture table is not read under the graphics lock). Every load
    // slot taken, the worker waits for one: the fetch itself loads nothing.
    const int slots = DynamicSprite::mStubbingMax;
    // The counter is static and so shared by dynamic sprites in general; whatever is added here
    // has to be taken off again below.
    DynamicSprite::mStubbingCount.fetch_add(slots);
    EXPECT_EQ(tree.FetchImage(true), 100);
    // Gives the worker time to go wrong: had it ignored the taken slots, the small file would
    // probably be loaded by now and the next checks would fail.
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(tree.IsLoading());
    EXPECT_FALSE(tree.IsLoaded());
    EXPECT_FALSE(tree.GoLive(true));
    // Taking off the same amount frees the slots and lets the waiting worker go on.
    DynamicSprite::mStubbingCount.fetch_sub(slots);
    // The deadline turns a stuck worker into a failed assertion after ten seconds instead of an
    // endless loop.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (tree.IsLoading() && std::chrono::steady_clock::now() < end) std::this_thread::yield();
    ASSERT_TRUE(tree.IsLoaded());
    RenderToSprite again;
    std::vector<unsigned char> second = Render(again, [&] { tree.Draw(10.0f, 10.0f); });
    again.Stop();
    // The added 1 picks the green byte. Pixel (11, 11) lies inside the 6 x 4 picture drawn at (10,
    // 10) and shows its 230; (9, 9) lies just outside and keeps the background's 32.
    EXPECT_EQ(second[(11 * kWidth + 11) * 4 + 1], 230);
    EXPECT_EQ(second[(9 * kWidth + 9) * 4 + 1], 32);
}

}  // namespace
