// The menu view drawn over the game's frame, its size, and the input that
// reaches it while it is shown.

#include <GL/glew.h>
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench/support/counting_backend.h"
#include "engine/graphics/kesp_graphics.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/webmenu/webmenu.h"
#include "tests/support/screen_golden.h"
#include "tests/support/sdl_mouse_events.h"
#include "tests/support/webmenu_session.h"

namespace {

// The window, the 2D camera, the readback and the pixel offsets all use this size, and the probe
// points in the tests are fixed for it: a smaller window would put points such as 790,590 outside
// the buffer.
constexpr int kWidth = 800, kHeight = 600;

// Members are built in the order they are declared, so the session exists before the host and the
// graphics and outlives both. SetUp then joins graphics and host at the window size before a test
// draws anything.
class WebMenuComposite : public ::testing::Test {
protected:
    void SetUp() override { BeginGoldenRender(graphics, host, kWidth, kHeight); }

    // A frame cleared to blue with the view over it, read back from the
    // window's back buffer (RGBA, top row first).
    std::vector<unsigned char> Frame() {
        graphics.BeginRender();
        graphics.Clear(0.0f, 0.0f, 1.0f, 1.0f);
        graphics.EndRender();
        // Composited only after the game's frame has ended, so the view blends over finished blue
        // pixels.
        WebMenu_Composite(graphics);
        Graphics_Core::Set2DCamera(kWidth, kHeight);
        // The pixels are read before Show() below, because a back buffer's contents are undefined
        // once it has been swapped.
        glFinish();
        std::vector<unsigned char> rows(static_cast<size_t>(kWidth) * kHeight * 4);
        glReadBuffer(GL_BACK);
        glReadPixels(0, 0, kWidth, kHeight, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
        std::vector<unsigned char> frame(rows.size());
        // OpenGL returns the bottom row first, so the rows are turned over here: row 0 of the
        // result comes from row 599. Each row is 3200 bytes, a multiple of the default pack
        // alignment of 4, so there is no padding to skip.
        for (int y = 0; y < kHeight; ++y)
            std::memcpy(&frame[static_cast<size_t>(y) * kWidth * 4],
                        &rows[static_cast<size_t>(kHeight - 1 - y) * kWidth * 4], static_cast<size_t>(kWidth) * 4);
        graphics.Core().Show();
        return frame;
    }

    static void ExpectPixel(const std::vector<unsigned char>& frame, int x, int y, int r, int g, int b) {
        // Four bytes per pixel: 200,150 starts at (150 x 800 + 200) x 4 = 480800. Alpha is not
        // compared, and each colour may be off by 1 for rounding in the blend.
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
        EXPECT_NEAR(p[0], r, 1) << x << "," << y;
        EXPECT_NEAR(p[1], g, 1) << x << "," << y;
        EXPECT_NEAR(p[2], b, 1) << x << "," << y;
    }

    // Draws frames until one has the view over it.
    bool DrawUntilComposited() {
        return session.PumpUntil([&] {
            // Read afresh on each try, so only a composite made by this very Frame() ends the
            // wait, not an earlier one.
            const int before = WebMenu_CompositeCount();
            Frame();
            return WebMenu_CompositeCount() > before;
        });
    }

    WebMenuSession session{ZTP_WEBMENU_PAGES};
    GoldenHost host{"/tmp"};
    Graphics graphics;
};

TEST_F(WebMenuComposite, PremultipliedViewOverTheFrame) {
    ASSERT_TRUE(session.OpenAndLoad());
    ASSERT_TRUE(DrawUntilComposited());
    session.PumpFor(0.3);
    std::vector<unsigned char> frame = Frame();
    // 128 + 255 x (1 - 128 / 255) in blue, red 128 from the box.
    ExpectPixel(frame, 200, 150, 128, 0, 127);
    // These four points bracket two opposite corners of the box: 101,101 and 298,198 lie inside,
    // 98,98 and 302,202 outside. A view that is shifted or scaled by a few pixels, or upside down,
    // fails here.
    ExpectPixel(frame, 101, 101, 128, 0, 127);
    ExpectPixel(frame, 298, 198, 128, 0, 127);
    ExpectPixel(frame, 98, 98, 0, 0, 255);
    ExpectPixel(frame, 302, 202, 0, 0, 255);
    ExpectPixel(frame, 50, 50, 0, 0, 255);
    ExpectPixel(frame, 790, 590, 0, 0, 255);
    WebMenu_Show(false);
    // Nothing is pumped after the hide, so it has to take effect on the very next frame.
    frame = Frame();
    ExpectPixel(frame, 200, 150, 0, 0, 255);
    ExpectPixel(frame, 50, 50, 0, 0, 255);
}

TEST_F(WebMenuComposite, RepaintsReplaceWhatWasThere) {
    ASSERT_TRUE(session.OpenAndLoad());
    ASSERT_TRUE(DrawUntilComposited());
    WebMenu_Call("qvxFlash", "20", false);
    ASSERT_TRUE(session.PumpUntil([&] {
        // Frames are drawn during the wait too, so that repaints reach the texture while the page
        // is still changing.
        Frame();
        return session.Has("flashed");
    }));
    session.PumpFor(0.2);
    const std::vector<unsigned char> frame = Frame();
    // If repaints were blended onto the old pixels instead of replacing them, the half-transparent
    // red would build up, from 128 to about 192 with a second layer.
    ExpectPixel(frame, 200, 150, 128, 0, 127);
    ExpectPixel(frame, 50, 50, 0, 0, 255);
}

// Each frame over the game shows the page at one moment: of two boxes that
// take the colours of a cycle in turn, however quickly, the second never
// shows ahead of the first.
TEST_F(WebMenuComposite, EachFrameShowsThePageAtOneMoment) {
    ASSERT_TRUE(session.OpenAndLoad());
    ASSERT_TRUE(DrawUntilComposited());
    // Steps enough for many frames on a loaded machine; the frames are
    // looked at until there are plenty.
    WebMenu_Call("qvxPair", "20000", false);
    // The order matters, since the steps are compared by index. Any two colours differ by at least
    // 127 in some channel, so the tolerance of 2 below cannot confuse them.
    static const unsigned char kCycle[8][3] = {{255, 0, 0},   {0, 255, 0},   {255, 128, 0},   {255, 255, 0},
                                               {0, 255, 255}, {255, 0, 255}, {255, 255, 255}, {128, 128, 128}};
    const auto stepAt = [](const std::vector<unsigned char>& frame, int x, int y) {
        const unsigned char* p = &frame[(static_cast<size_t>(y) * kWidth + x) * 4];
        for (int i = 0; i < 8; ++i)
            if (std::abs(p[0] - kCycle[i][0]) <= 2 && std::abs(p[1] - kCycle[i][1]) <= 2 &&
                std::abs(p[2] - kCycle[i][2]) <= 2)
                return i;
        // A colour outside the cycle gives -1, and the frame is then left out of the count.
        return -1;
    };
    int frames = 0;
    std::vector<std::string> mixed;
    ASSERT_TRUE(session.PumpUntil(
        [&] {
            const std::vector<unsigned char> frame = Frame();
            const int a = stepAt(frame, 40, 440), b = stepAt(frame, 740, 560);
            if (a >= 0 && b >= 0) {
                ++frames;
                // The first box may be level with the second or one step ahead, wrapping at 8: a =
                // 0 with b = 7 passes, while a = 3 with b = 4 is recorded as "3/4".
                if (a != b && a != (b + 1) % 8) mixed.push_back(std::to_string(a) + "/" + std::to_string(b));
            }
            return frames >= 40 || session.Has("paired");
        },
        90.0));
    // Without enough judged frames an empty list of mixed ones would prove nothing.
    EXPECT_GT(frames, 10);
    EXPECT_TRUE(mixed.empty()) << mixed.size() << " of " << frames << " frames: " << testing::PrintToString(mixed);
}

TEST_F(WebMenuComposite, OneDrawWhenShownAndNoUploadWithoutDamage) {
    ASSERT_TRUE(session.OpenAndLoad());
    ASSERT_TRUE(DrawUntilComposited());
    CountingBackend counting;
    graphics.SetBackend(&counting);
    WebMenu_Show(false);
    // Called directly rather than through Frame(), so the counter sees only what the view itself
    // does.
    WebMenu_Composite(graphics);
    EXPECT_EQ(counting.draws, 0);
    EXPECT_EQ(counting.uploads, 0);
    // Even while hidden, the composite leaves one texture size on record with the new backend.
    EXPECT_EQ(counting.sizes.size(), 1u);
    WebMenu_Show(true);
    // Nothing is drawn until the view paints after the show.
    ASSERT_TRUE(session.PumpUntil([&] {
        WebMenu_Composite(graphics);
        return counting.draws > 0;
    }));
    // The wait ends at the first composite that draws, so the count is exactly one.
    EXPECT_EQ(counting.draws, 1);
    EXPECT_GE(counting.uploads, 1);
    const long uploads = counting.uploads;
    // With no pumping in between, the view is drawn again from the texture it already has: draws
    // go from 1 to 2 and uploads stay as they were.
    WebMenu_Composite(graphics);
    EXPECT_EQ(counting.draws, 2);
    EXPECT_EQ(counting.uploads, uploads);
    // The counter is local to the test while the graphics belong to the fixture, so it is detached
    // before it goes out of scope.
    graphics.SetBackend(nullptr);
}

TEST_F(WebMenuComposite, HiddenFromTheStartItIsNeverDrawnAndKeysGoToTheGame) {
    // Hidden before the page is opened, so the state has to carry over into the new view.
    WebMenu_Show(false);
    ASSERT_TRUE(session.OpenAndLoad());
    EXPECT_FALSE(WebMenu_IsShown());
    for (int i = 0; i < 5; ++i) Frame();
    EXPECT_EQ(WebMenu_CompositeCount(), 0);
    EXPECT_TRUE(SDL_IsTextInputActive());
    // Empties the queue, so that the first message read after the push is the one the key caused.
    OS_Core::GetNextOSMessage(nullptr);
    while (OS_Core::GetNextOSMessage(nullptr)) {
    }
    SDL_Event key = {};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_RETURN;
    key.key.keysym.scancode = SDL_SCANCODE_RETURN;
    SDL_PushEvent(&key);
    session.Pump();
    OS_Core::OS_MessageData message;
    ASSERT_TRUE(OS_Core::GetFirstOSMessage(&message));
    EXPECT_EQ(message.type, OS_Core::kMsgKeyDown);
    while (OS_Core::GetNextOSMessage(nullptr)) {
    }
    // The page gets time to report the key; checked at once, its absence would mean little.
    session.PumpFor(0.3);
    EXPECT_FALSE(session.Has("key:Enter"));
}

// Shared by the shown and the hidden case. The size is checked in three places: what the view
// reports, what the page itself measures, and the texture the composite uses.
void ResizeAndCheck(WebMenuSession& session, Graphics& graphics, bool shown) {
    if (!shown) WebMenu_Show(false);
    ASSERT_TRUE(session.OpenAndLoad());
    SDL_SetWindowSize(OS_Core::gWindow, 800, 500);
    // The new size reaches the view only through pumped events, so it is polled for rather than
    // read once.
    ASSERT_TRUE(session.PumpUntil([] {
        int w = 0, h = 0;
        WebMenu_ViewSize(&w, &h);
        return w == 800 && h == 500;
    }));
    session.PumpFor(0.5);
    WebMenu_Call("qvxWidth", "", false);
    EXPECT_TRUE(session.WaitFor("size:800x500", 10.0)) << testing::PrintToString(session.messages);
    CountingBackend counting;
    graphics.SetBackend(&counting);
    WebMenu_Composite(graphics);
    // Checked before the lookup below, since indexing a map would quietly add a missing entry.
    ASSERT_EQ(counting.sizes.count(WebMenu_Texture()), 1u);
    EXPECT_EQ(counting.sizes[WebMenu_Texture()], std::make_pair(800, 500));
    graphics.SetBackend(nullptr);
}

TEST_F(WebMenuComposite, TheViewFollowsTheWindowSizeShown) { ResizeAndCheck(session, graphics, true); }

TEST_F(WebMenuComposite, TheViewFollowsTheWindowSizeHidden) { ResizeAndCheck(session, graphics, false); }

// ---- input ----

void PushButton(int x, int y) {
    // Press and release at the same point make one click. SDL copies the event into its queue, so
    // the local may go out of scope.
    for (bool down : {true, false}) {
        SDL_Event event = sdl_mouse::LeftButton(0, down, x, y);
        SDL_PushEvent(&event);
    }
}

void PushKey(SDL_Keycode sym, Uint16 mod = KMOD_NONE) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event = {};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.sym = sym;
        event.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
        event.key.keysym.mod = mod;
        SDL_PushEvent(&event);
    }
}

void PushText(const char* text) {
    SDL_Event event = {};
    event.type = SDL_TEXTINPUT;
    // Copies at most one byte less than the array holds; the zeroed event supplies the terminator,
    // and longer text is cut.
    std::strncpy(event.text.text, text, sizeof event.text.text - 1);
    SDL_PushEvent(&event);
}

class WebMenuInput : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(session.OpenAndLoad()); }

    // The field's text as the page reports it.
    std::string Field() {
        // Only messages after this index count, so an answer to an earlier call is not taken for
        // this one.
        const size_t before = session.messages.size();
        WebMenu_Call("qvxField", "", false);
        // Kept if the page never replies, which tells a missing answer from an empty field.
        std::string value = "(no answer)";
        session.PumpUntil([&] {
            for (size_t i = before; i < session.messages.size(); ++i)
                if (session.messages[i].rfind("field:", 0) == 0) {
                    // Drops the six characters of the prefix: "field:aB" gives "aB". The "field
                    // focused" message has no colon there and does not match.
                    value = session.messages[i].substr(6);
                    return true;
                }
            return false;
        });
        return value;
    }

    // The field's text once it is `expected`, or the last text seen after a
    // while (input takes its time on a busy machine).
    std::string FieldSettlesOn(const std::string& expected) {
        std::string value;
        // Up to 40 tries with a quarter of a second between them, about ten seconds besides the
        // time the answers take.
        for (int i = 0; i < 40; ++i) {
            value = Field();
            if (value == expected) break;
            session.PumpFor(0.25);
        }
        return value;
    }

    // Clicks the field and waits until it has the focus: the web engine
    // queues pointer and key events apart, so keys pressed while the click
    // is still on its way may reach the page first.
    void FocusField() {
        PushButton(500, 215);
        ASSERT_TRUE(session.WaitFor("field focused"));
    }

    WebMenuSession session{ZTP_WEBMENU_PAGES};
};

TEST_F(WebMenuInput, AClickRunsTheButtonsHandler) {
    PushButton(460, 120);
    EXPECT_TRUE(session.WaitFor("clicked"));
    // The press and release pair must run the handler once, not once for each event.
    EXPECT_EQ(session.Count("clicked"), 1);
    // Taken by the view: the game sees no press.
    OS_Core::OS_MessageData message;
    bool touched = false;
    for (bool more = OS_Core::GetFirstOSMessage(&message); more; more = OS_Core::GetNextOSMessage(&message))
        touched = touched || message.type == OS_Core::kMsgTouchStart;
    EXPECT_FALSE(touched);
}

TEST_F(WebMenuInput, TheWheelReachesThePage) {
    SDL_Event event = {};
    event.type = SDL_MOUSEWHEEL;
    event.wheel.y = -1;
    SDL_PushEvent(&event);
    EXPECT_TRUE(session.WaitFor("wheel:down"));
    // The same event can be changed and pushed again because the queue holds its own copy.
    event.wheel.y = 1;
    SDL_PushEvent(&event);
    EXPECT_TRUE(session.WaitFor("wheel:up"));
}

TEST_F(WebMenuInput, TypedTextAndBackspace) {
    FocusField();
    PushText("aB1");
    PushKey(SDLK_BACKSPACE);
    session.PumpFor(0.3);
    EXPECT_EQ(FieldSettlesOn("aB"), "aB");
}

TEST_F(WebMenuInput, KeysArriveWithTheirNames) {
    // The click's answer is awaited first for the reason given at FocusField: keys sent earlier
    // might overtake it.
    PushButton(460, 120);
    ASSERT_TRUE(session.WaitFor("clicked"));
    const std::pair<SDL_Keycode, const char*> keys[] = {
        {SDLK_RETURN, "key:Enter"},   {SDLK_ESCAPE, "key:Escape"},  {SDLK_UP, "key:ArrowUp"},
        {SDLK_DOWN, "key:ArrowDown"}, {SDLK_LEFT, "key:ArrowLeft"}, {SDLK_RIGHT, "key:ArrowRight"},
        {SDLK_TAB, "key:Tab"},
    };
    for (const auto& [sym, name] : keys) {
        PushKey(sym);
        EXPECT_TRUE(session.WaitFor(name, 10.0)) << name;
    }
}

TEST_F(WebMenuInput, CtrlAThenTypingReplacesTheField) {
    FocusField();
    PushText("old text");
    session.PumpFor(0.3);
    // Makes sure there is old text to replace; in an empty field "new" would come out right even
    // if Ctrl+A did nothing.
    ASSERT_EQ(FieldSettlesOn("old text"), "old text");
    // Sent as a key without any text event. If it selected nothing, the typing would be added to
    // the old text instead of replacing it.
    PushKey(SDLK_a, KMOD_LCTRL);
    session.PumpFor(0.2);
    PushText("new");
    session.PumpFor(0.3);
    EXPECT_EQ(FieldSettlesOn("new"), "new");
}

}  // namespace
