/*
 * Pushes hand-made SDL events, lets the pump turn them into the program's messages, and compares
 * the drained messages with what is expected. Small builders make the events, and the fixture
 * fixes page and window size so that coordinates can be worked out by hand. The message queue, the
 * press serial and the mode flags are globals shared by the tests, so tests measure the serial
 * from a base, drain what they caused and put flags back. The last part installs an event hook and
 * a pointer claim, and checks which side gets each event.
 */
#include <SDL.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "tests/platform_window/platform_test_support.h"

namespace {

// The scancode is derived from the keycode through SDL's current layout, and both are set because
// messages use either: a navigation key press carries its scancode, a release its keycode.
SDL_Event Key(Uint32 type, SDL_Keycode sym, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.key.repeat = repeat;
    e.key.keysym.sym = sym;
    e.key.keysym.scancode = SDL_GetScancodeFromKey(sym);
    e.key.keysym.mod = mod;
    return e;
}

SDL_Event Down(SDL_Keycode sym, Uint16 mod = KMOD_NONE) { return Key(SDL_KEYDOWN, sym, mod); }
SDL_Event Repeat(SDL_Keycode sym) { return Key(SDL_KEYDOWN, sym, KMOD_NONE, 1); }

// The text is copied into the event's fixed array; a string that is too long would be cut, with
// its terminator kept.
SDL_Event Text(const char* bytes) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_TEXTINPUT;
    SDL_strlcpy(e.text.text, bytes, sizeof e.text.text);
    return e;
}

// Passing SDL_TOUCH_MOUSEID as the mouse marks an event that SDL made from a touch.
SDL_Event Button(Uint32 type, Uint8 button, int x, int y, Uint32 which = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.button.which = which;
    e.button.button = button;
    e.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    e.button.clicks = 1;
    e.button.x = x;
    e.button.y = y;
    return e;
}

// The position and the relative movement are independent here, so a test can tell which of the two
// the pump used.
SDL_Event Motion(int x, int y, int xrel = 0, int yrel = 0, Uint32 which = 0) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEMOTION;
    e.motion.which = which;
    e.motion.x = x;
    e.motion.y = y;
    e.motion.xrel = xrel;
    e.motion.yrel = yrel;
    return e;
}

SDL_Event Wheel(int x, int y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_MOUSEWHEEL;
    e.wheel.x = x;
    e.wheel.y = y;
    return e;
}

// SDL gives finger positions as fractions of the window from 0 to 1, not as pixels.
SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

// Reads the ID of the program's window when called, so the window must exist before a test builds
// its table.
SDL_Event Window(Uint8 event) {
    SDL_Event e;
    SDL_zero(e);
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    e.window.windowID = SDL_GetWindowID(OS_Core::gWindow);
    return e;
}

// SDL2 leaves the release of the dropped text to whoever receives the event, so it has to come
// from SDL's allocator. Copies of the event share the one pointer, so an event built here should
// be pushed only once.
SDL_Event Drop(Uint32 type, const char* text) {
    SDL_Event e;
    SDL_zero(e);
    e.type = type;
    e.drop.file = SDL_strdup(text);
    return e;
}

// Each event is copied because SDL_PushEvent takes a pointer to a mutable one. A failure stops the
// pushing, but the calling test goes on.
void PushAll(const std::vector<SDL_Event>& events) {
    for (SDL_Event e : events) ASSERT_EQ(SDL_PushEvent(&e), 1) << "event type " << e.type;
}

// Expected message; with relative set, id counts from the press serial before the case.
struct Expect {
    int type, x, y, z, id;
    bool relative = false;
    std::string text = "";
};

Expect M(int type, int x = 0, int y = 0, int z = 0, int id = 0) { return {type, x, y, z, id}; }
// The press serial keeps counting from test to test, so mouse messages are expected by their
// distance from it: 1 is the first press of the case, 0 means no press yet.
Expect Pointer(int type, int x, int y, int z, int idOffset) { return {type, x, y, z, idOffset, true}; }

struct PumpCase {
    const char* name;
    std::vector<SDL_Event> events;
    std::vector<Expect> expect;
};

// Gives each test the same starting point. The modes are globals that a previous test may have
// left on, and equal page and window sizes make one page unit one pixel, so positions pass through
// unchanged.
class PlatformPump : public PlatformWindowTest {
protected:
    void SetUp() override {
        PlatformWindowTest::SetUp();
        // A window of 800 x 600 pixels and a page of the same size.
        OS_Core::gResolutionWidth = 800;
        OS_Core::gResolutionHeight = 600;
        OS_Core::gBackButtonOverride = false;
        OS_Core::gFPSMouse = false;
        Graphics_Core::Query(0LL, 800, 600, 800, 600);
    }
};

// Each row is pushed as a whole, pumped once and compared in order, so a missing, an extra or a
// swapped message fails. Fingers are traced with the 800 x 600 window: (0.5, 0.25) becomes (400,
// 150), and 0.999 becomes 799.2, cut to 799. Their id 0x100000007 keeps its low 32 bits, 7, and is
// not counted from the press serial.
TEST_F(PlatformPump, EventsBecomeTheirMessages) {
    // Some rows are less regular than they look. Tab gives its scancode 43, but Return gives 13
    // and Backspace arrives as message 8, like text. Text "bc" gives only 98, the two bytes of an
    // accented letter give nothing, and 127 passes while tab and escape do not. A horizontal wheel
    // step gives no message. In z, left is -1, middle 0 and right 1.
    const PumpCase cases[] = {
        {"holding Right repeats message 6",
         {Down(SDLK_RIGHT), Repeat(SDLK_RIGHT), Repeat(SDLK_RIGHT)},
         {M(6, 79), M(6, 79), M(6, 79)}},
        {"navigation keys give their scancodes",
         {Down(SDLK_HOME), Down(SDLK_PAGEUP), Down(SDLK_DELETE), Down(SDLK_END), Down(SDLK_PAGEDOWN), Down(SDLK_LEFT),
          Down(SDLK_DOWN), Down(SDLK_UP), Repeat(SDLK_UP)},
         {M(6, 74), M(6, 75), M(6, 76), M(6, 77), M(6, 78), M(6, 80), M(6, 81), M(6, 82), M(6, 82)}},
        {"Tab, Return and Backspace",
         {Down(SDLK_TAB), Down(SDLK_RETURN), Down(SDLK_BACKSPACE)},
         {M(6, 43), M(6, 13), M(8, 8)}},
        {"copy and paste with Ctrl or either GUI key",
         {Down(SDLK_c, KMOD_LCTRL), Down(SDLK_v, KMOD_RCTRL), Down(SDLK_c, KMOD_LGUI), Down(SDLK_v, KMOD_RGUI)},
         {M(6, 65538), M(6, 65537), M(6, 65538), M(6, 65537)}},
        {"other keys give no key-down message",
         {Down(SDLK_c), Down(SDLK_v, KMOD_SHIFT), Down(SDLK_x, KMOD_CTRL), Down(SDLK_a), Down(SDLK_ESCAPE),
          Down(SDLK_KP_ENTER), Down(SDLK_F5), Down(SDLK_SPACE)},
         {}},
        {"key up carries the keycode of every key",
         {Key(SDL_KEYUP, SDLK_F5), Key(SDL_KEYUP, SDLK_RIGHT), Key(SDL_KEYUP, SDLK_a)},
         {M(7, SDLK_F5), M(7, SDLK_RIGHT), M(7, SDLK_a)}},
        {"text gives its first byte when printable",
         {Text("a"), Text("\xC3\xA9"), Text("bc"), Text(" "), Text("\x7F"), Text("\t"), Text("\x1B")},
         {M(8, 97), M(8, 98), M(8, 32), M(8, 127)}},
        {"left press, move and release share one id",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 50), Motion(110, 60),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 120, 70), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 5, 6),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 5, 6)},
         {Pointer(2, 100, 50, -1, 1), Pointer(1, 110, 60, 0, 1), Pointer(3, 120, 70, -1, 1), Pointer(2, 5, 6, -1, 2),
          Pointer(3, 5, 6, -1, 2)}},
        {"a move before any press carries the current serial", {Motion(7, 8)}, {Pointer(1, 7, 8, 0, 0)}},
        {"right and middle buttons",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_RIGHT, 1, 2), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_RIGHT, 1, 2),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_MIDDLE, 3, 4), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_MIDDLE, 3, 4)},
         {Pointer(2, 1, 2, 1, 1), Pointer(3, 1, 2, 1, 1), Pointer(2, 3, 4, 0, 2), Pointer(3, 3, 4, 0, 2)}},
        {"extra buttons give no message",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X1, 1, 1), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X1, 1, 1),
          Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_X2, 1, 1), Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_X2, 1, 1)},
         {}},
        {"wheel steps of any size give plus or minus 20",
         {Wheel(0, 1), Wheel(0, -3), Wheel(2, 0), Wheel(0, 5)},
         {M(12, 20), M(12, -20), M(12, 20)}},
        {"mouse events made from touches are dropped",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 10, 10, SDL_TOUCH_MOUSEID),
          Motion(20, 20, 0, 0, SDL_TOUCH_MOUSEID),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 20, 20, SDL_TOUCH_MOUSEID)},
         {}},
        {"fingers use the low 32 bits of their id and the window size",
         {Finger(SDL_FINGERDOWN, 0x100000007LL, 0.5f, 0.25f), Finger(SDL_FINGERMOTION, 0x100000007LL, 0.25f, 0.5f),
          Finger(SDL_FINGERUP, 0x100000007LL, 0.999f, 1.0f)},
         {M(2, 400, 150, -1, 7), M(1, 200, 300, 0, 7), M(3, 799, 600, -1, 7)}},
        {"window moved and focus",
         {Window(SDL_WINDOWEVENT_MOVED), Window(SDL_WINDOWEVENT_FOCUS_GAINED), Window(SDL_WINDOWEVENT_FOCUS_LOST),
          Window(SDL_WINDOWEVENT_SHOWN), Window(SDL_WINDOWEVENT_RESIZED)},
         {M(19), M(10, 1), M(10, 0)}},
        {"a dropped file hands over a copy of its path",
         {Drop(SDL_DROPFILE, "/tmp/my level.quorlet"), Drop(SDL_DROPTEXT, "some text")},
         {{4, 0, 0, 0, 0, false, "/tmp/my level.quorlet"}}},
    };
    for (const PumpCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Read before the pump, because each press in the row raises the serial.
        const int base = OS_Core::gTouchHash;
        PushAll(c.events);
        OS_Core::Pump();
        const std::vector<Drained> got = DrainMessages();
        // The lengths must match before the loop indexes both lists. A mismatch ends the whole
        // test, so the rows after it do not run.
        ASSERT_EQ(got.size(), c.expect.size());
        for (size_t i = 0; i < got.size(); ++i) {
            SCOPED_TRACE(i);
            const Expect& e = c.expect[i];
            EXPECT_EQ(got[i].type, e.type);
            EXPECT_EQ(got[i].x, e.x);
            EXPECT_EQ(got[i].y, e.y);
            EXPECT_EQ(got[i].z, e.z);
            EXPECT_EQ(got[i].id, e.relative ? base + e.id : e.id);
            EXPECT_EQ(got[i].text, e.text);
        }
    }
}

// The states are ordered left, middle, right and then the two extra buttons, unlike the z values
// of the messages. The extra buttons are tracked here even though they give no message. The query
// returns the live array itself, so the pointer taken once shows each later change.
TEST_F(PlatformPump, MouseStatesFollowEveryButtonAndAreReachableByQuery) {
    unsigned char* states = static_cast<unsigned char*>(OS_Core::Query(OS_Core::kQueryMouseButtons, nullptr));
    ASSERT_EQ(states, OS_Core::gXMouseButton);
    EXPECT_EQ(OS_Core::Query(0x5455424553554F4ELL, nullptr), nullptr);
    const Uint8 buttons[5] = {SDL_BUTTON_LEFT, SDL_BUTTON_MIDDLE, SDL_BUTTON_RIGHT, SDL_BUTTON_X1, SDL_BUTTON_X2};
    for (int i = 0; i < 5; ++i) {
        PushAll({Button(SDL_MOUSEBUTTONDOWN, buttons[i], 1, 1)});
        OS_Core::Pump();
        EXPECT_EQ(states[i], 1) << i;
        PushAll({Button(SDL_MOUSEBUTTONUP, buttons[i], 1, 1)});
        OS_Core::Pump();
        EXPECT_EQ(states[i], 0) << i;
    }
    // Drops the messages of the three main buttons so that the next test finds an empty queue.
    DrainMessages();
}

// Halving cuts off the fraction: pixel (101, 51) becomes (50, 25) and (203, 99) becomes (101, 49).
// A finger is scaled to pixels first, so 0.5 of 800 is 400, and 400 is page position 200.
TEST_F(PlatformPump, MousePositionsAreConvertedToPageUnits) {
    // A page of 400 x 300 on 800 x 600 pixels: two pixels per unit.
    Graphics_Core::Query(0LL, 400, 300, 800, 600);
    const int base = OS_Core::gTouchHash;
    PushAll({Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 101, 51), Motion(203, 99),
             Finger(SDL_FINGERDOWN, 3, 0.5f, 0.5f)});
    OS_Core::Pump();
    const std::vector<Drained> got = DrainMessages();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].x, 50);
    EXPECT_EQ(got[0].y, 25);
    EXPECT_EQ(got[0].id, base + 1);
    EXPECT_EQ(got[1].x, 101);
    EXPECT_EQ(got[1].y, 49);
    EXPECT_EQ(got[2].x, 200);
    EXPECT_EQ(got[2].y, 150);
}

// In relative mode the message carries the movement (5, -3) as it is, even with two pixels per
// page unit. With the mode off, the same event gives its position again, (300, 200) halved to
// (150, 100). The two spellings show that the query ignores case.
TEST_F(PlatformPump, RelativeMouseModeCarriesTheMotionUnconverted) {
    Graphics_Core::Query(0LL, 400, 300, 800, 600);
    OS_Core::Query("fpsmouse:ON");
    EXPECT_TRUE(OS_Core::gFPSMouse);
    PushAll({Motion(300, 200, 5, -3)});
    OS_Core::Pump();
    std::vector<Drained> got = DrainMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].type, 1);
    EXPECT_EQ(got[0].x, 5);
    EXPECT_EQ(got[0].y, -3);
    OS_Core::Query("FPSMouse:off");
    EXPECT_FALSE(OS_Core::gFPSMouse);
    PushAll({Motion(300, 200, 5, -3)});
    OS_Core::Pump();
    got = DrainMessages();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].x, 150);
    EXPECT_EQ(got[0].y, 100);
}

// With the override on, each sign of Escape gives its own message 17: the press, the repeat and
// the escape character in text, three in all. Ordinary text still arrives as message 8, and in
// normal mode Escape gives nothing.
TEST_F(PlatformPump, BackButtonOverrideTurnsEscapeIntoMessage17) {
    OS_Core::Query("BackButton_Override");
    PushAll({Down(SDLK_ESCAPE), Repeat(SDLK_ESCAPE), Text("\x1B"), Text("q")});
    OS_Core::Pump();
    std::vector<Drained> got = DrainMessages();
    ASSERT_EQ(got.size(), 4u);
    EXPECT_EQ(got[0].type, 17);
    EXPECT_EQ(got[1].type, 17);
    EXPECT_EQ(got[2].type, 17);
    EXPECT_EQ(got[3].type, 8);
    EXPECT_EQ(got[3].x, 'q');
    OS_Core::Query("backbutton_normal");
    PushAll({Down(SDLK_ESCAPE), Text("\x1B")});
    OS_Core::Pump();
    EXPECT_TRUE(DrainMessages().empty());
}

// A press toggles according to gFullscreen, so the test sets that flag together with the window's
// real state. Repeats alone come first, to show that a held key does nothing by itself.
TEST_F(PlatformPump, F11AndAltReturnToggleOnceAndIgnoreRepeats) {
    for (SDL_Event press : {Down(SDLK_F11), Down(SDLK_RETURN, KMOD_LALT)}) {
        SDL_SetWindowFullscreen(OS_Core::gWindow, 0);
        OS_Core::gFullscreen = false;
        SDL_Event repeat = press;
        repeat.key.repeat = 1;
        PushAll({repeat, repeat});
        OS_Core::Pump();
        EXPECT_FALSE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN);
        PushAll({press, repeat, repeat});
        OS_Core::Pump();
        // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN as well, so the
        // whole mask is compared to tell desktop fullscreen from a changed video mode.
        EXPECT_EQ(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN_DESKTOP, SDL_WINDOW_FULLSCREEN_DESKTOP);
        // With the window fullscreen, the next press leaves it.
        OS_Core::gFullscreen = true;
        PushAll({press, repeat});
        OS_Core::Pump();
        EXPECT_FALSE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_FULLSCREEN);
        // The switch may cause resolution or window-move messages, but nothing else may appear. In
        // particular, Return with Alt must not also arrive as the key message 6.
        for (const Drained& m : DrainMessages()) EXPECT_TRUE(m.type == 16 || m.type == 19) << m.type;
    }
}

TEST_F(PlatformPump, ResizeNotifiesAfterTheResolutionHoldsTheNewSize) {
    SDL_SetWindowSize(OS_Core::gWindow, 1000, 700);
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(OS_Core::gWindow, &pw, &ph);
    // The expected sizes are in pixels, so the test can go on only where one window unit is one
    // pixel.
    ASSERT_EQ(pw, 1000);
    OS_Core::Pump();
    EXPECT_EQ(OS_Core::gResolutionWidth, 1000);
    EXPECT_EQ(OS_Core::gResolutionHeight, 700);
    EXPECT_EQ(Graphics_Core::gResolutionWidth, 1000);
    EXPECT_EQ(Graphics_Core::gResolutionHeight, 700);
    EXPECT_FALSE(OS_Core::gFullscreen);
    int notices = 0;
    for (const Drained& m : DrainMessages()) {
        // Resizing can also bring other messages, such as a window move, so only the notifications
        // are counted. There must be exactly one, however many window events SDL raised for the
        // change.
        if (m.type != 16) continue;
        ++notices;
        EXPECT_EQ(m.text, "SYSTEMNOTIFY_RESOLUTION");
    }
    EXPECT_EQ(notices, 1);
}

// The request only queues an event, so the flag is still false until the pump has read it. After
// that it stays set through further pumps, and the test has to clear it for those that follow.
TEST_F(PlatformPump, QuitIsRememberedWithoutAMessage) {
    OS_Core::gWantShutdown = false;
    OS_Core::RequestShutdown();
    EXPECT_FALSE(OS_Core::WantShutdown());
    OS_Core::Pump();
    EXPECT_TRUE(OS_Core::WantShutdown());
    EXPECT_TRUE(DrainMessages().empty());
    OS_Core::Pump();
    EXPECT_TRUE(OS_Core::WantShutdown());
    OS_Core::gWantShutdown = false;
}

// Needs an empty queue at the start. A drain is one GetFirstOSMessage followed by GetNextOSMessage
// until it returns false. Message 4 is pushed while message 2 is being handled and is still
// delivered in the same drain, after 3.
TEST(PlatformMessages, DrainReadsInOrderIncludingPushesMadeDuringIt) {
    OS_Core::OS_MessageData m;
    // The filler bytes show that a failed read clears the message and does not just leave it
    // alone.
    std::memset(&m, 0x5A, sizeof m);
    EXPECT_FALSE(OS_Core::GetFirstOSMessage(&m));
    EXPECT_EQ(m.type, 0);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(m.id, 0);

    OS_Core::PushOSMessage(1, 11, 1, 2, 3, nullptr);
    OS_Core::PushOSMessage(2, 12, 4, 5, 6, nullptr);
    OS_Core::PushOSMessageNoThread(3, 13, 7, 8, 9, nullptr);
    std::vector<int> types;
    for (bool more = OS_Core::GetFirstOSMessage(&m); more; more = OS_Core::GetNextOSMessage(&m)) {
        types.push_back(m.type);
        if (m.type == 2) {
            EXPECT_EQ(m.id, 12);
            EXPECT_EQ(m.x, 4);
            EXPECT_EQ(m.y, 5);
            EXPECT_EQ(m.z, 6);
            OS_Core::PushOSMessage(4, 0, 0, 0, 0, nullptr);
        }
    }
    EXPECT_EQ(types, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(m.type, 0);
    // Reading past the last message is what empties the queue; the count returns to 0 only then.
    EXPECT_EQ(OS_Core::gOSMessageMax, 0);
    EXPECT_FALSE(OS_Core::GetFirstOSMessage(&m));
}

// Both messages have type 5 and are told apart by x. Reading does not remove a message, so
// starting again before the end gives x = 1 once more. The final failed read ends the drain.
TEST(PlatformMessages, AnAbandonedDrainStartsAgainAtTheFirstMessage) {
    OS_Core::PushOSMessage(5, 0, 1, 0, 0, nullptr);
    OS_Core::PushOSMessage(5, 0, 2, 0, 0, nullptr);
    OS_Core::OS_MessageData m;
    ASSERT_TRUE(OS_Core::GetFirstOSMessage(&m));
    ASSERT_TRUE(OS_Core::GetNextOSMessage(&m));
    EXPECT_EQ(m.x, 2);
    ASSERT_TRUE(OS_Core::GetFirstOSMessage(&m));
    EXPECT_EQ(m.x, 1);
    ASSERT_TRUE(OS_Core::GetNextOSMessage(&m));
    EXPECT_FALSE(OS_Core::GetNextOSMessage(&m));
    // The storage stays for the next drain.
    EXPECT_GE(OS_Core::gOSMessageQueue.mSize, 2);
}

// Without a touch device the popup request is dropped. On the fake phone, showing the keyboard
// gives message 15 with half the page height, 414 / 2 = 207, and hiding it gives 0. The fake
// device is switched off again because the setting is global.
TEST(PlatformMessages, KeyboardPopupOnlyOnAFakePhone) {
    EXPECT_FALSE(OS_Core::IsTouchDevice());
    OS_Core::PopupKeyboard(true);
    EXPECT_TRUE(DrainMessages().empty());
    Graphics_Core::gFakeDevice = 1;
    Graphics_Core::Query(0LL, 736, 414, 736, 414);
    EXPECT_TRUE(OS_Core::IsTouchDevice());
    OS_Core::PopupKeyboard(true);
    OS_Core::PopupKeyboard(false);
    Graphics_Core::gFakeDevice = 0;
    const std::vector<Drained> got = DrainMessages();
    ASSERT_EQ(got.size(), 2u);
    EXPECT_EQ(got[0].type, 15);
    EXPECT_EQ(got[0].x, 207);
    EXPECT_EQ(got[1].type, 15);
    EXPECT_EQ(got[1].x, 0);
}

}  // namespace

namespace {

// The event hook and the program's claim on the pointer: the hook takes
// every event it is shown (as a view over the window would) and keeps its
// kinds; the program claims the page's left half.
std::vector<Uint32> gHooked;
// Returning true claims the event, so the pump makes no message from it.
bool TakeAll(const SDL_Event& event) {
    gHooked.push_back(event.type);
    return true;
}
// The border belongs to the other side: 399 is claimed, 400 is not.
bool LeftHalf(int x, int) { return x < 400; }

// A motion with the left button marked as down. Plain Motion leaves this mask at 0, which tells
// the pump that no button is held any more.
SDL_Event HeldMotion(int x, int y) {
    SDL_Event e = Motion(x, y);
    e.motion.state = SDL_BUTTON_LMASK;
    return e;
}

// The hook and the claim are installed only after the events of the base setup have been dropped,
// and removed before the base teardown, so neither sees events that a test did not push.
class PointerClaim : public PlatformPump {
protected:
    void SetUp() override {
        PlatformPump::SetUp();
        DropPendingMessages();
        gHooked.clear();
        OS_Core::gEventHook = TakeAll;
        OS_Core::gPointerClaim = LeftHalf;
    }
    void TearDown() override {
        OS_Core::gEventHook = nullptr;
        OS_Core::gPointerClaim = nullptr;
        PlatformPump::TearDown();
    }
    // Pumps the events one by one: 'p' for each that became the program's
    // message, 'h' for each the hook took, and whether the program held the
    // pointer after it.
    std::string Route(const std::vector<SDL_Event>& events, std::string* held = nullptr) {
        std::string route;
        for (const SDL_Event& event : events) {
            gHooked.clear();
            // One event for each pump, so that every letter of the route belongs to exactly one
            // event.
            PushAll({event});
            OS_Core::Pump();
            const size_t messages = DrainMessages().size();
            // The hook is looked at first, so 'h' wins if an event reached both sides; '-' means
            // that it reached neither.
            route += gHooked.empty() ? (messages > 0 ? "p" : "-") : "h";
            if (held) *held += OS_Core::PointerHeldByProgram() ? "1" : "0";
        }
        return route;
    }
};

}  // namespace

// A press on what the program claims keeps the pointer with the program until
// the release, wherever it moves; a press elsewhere keeps it with the hook.
TEST_F(PointerClaim, APressKeepsThePointerWithTheSideThatTookIt) {
    // The held digits describe the state after each event. In the claimed drag the release at x =
    // 700 still goes to the program but already leaves "0", so the next move there goes to the
    // hook. In the stray release row, a move at 600 without a button held ends the claim and goes
    // to the hook at once.
    const struct {
        const char* name;
        std::vector<SDL_Event> events;
        const char* route;
        const char* held;
    } cases[] = {
        {"moving over the claimed half and the other",
         {Motion(100, 100), Motion(600, 100), Motion(399, 5)},
         "php",
         "000"},
        {"a drag that starts on the claimed half",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), HeldMotion(700, 300),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 700, 300), Motion(700, 300)},
         "ppph",
         "1100"},
        {"a drag that starts on the other half",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 600, 100), HeldMotion(100, 300),
          Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 300), Motion(100, 300)},
         "hhhp",
         "0000"},
        {"a release that went astray frees the pointer",
         {Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100), Motion(600, 100)},
         "ph",
         "10"},
        {"keys and text are the hook's", {Down(SDLK_RETURN), Text("a")}, "hh", "00"},
    };
    for (const auto& c : cases) {
        std::string held;
        EXPECT_EQ(Route(c.events, &held), c.route) << c.name;
        EXPECT_EQ(held, c.held) << c.name;
    }
    // Without a claim the hook sees every pointer event.
    OS_Core::gPointerClaim = nullptr;
    EXPECT_EQ(Route({Motion(100, 100), Button(SDL_MOUSEBUTTONDOWN, SDL_BUTTON_LEFT, 100, 100),
                     Button(SDL_MOUSEBUTTONUP, SDL_BUTTON_LEFT, 100, 100)}),
              "hhh");
}
