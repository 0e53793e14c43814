// Key presses and releases that arrive between two polls of the keyboard.
#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/input_core.h"
#include "engine/platform/os_core.h"
#include "tests/platform_window/platform_test_support.h"

namespace {

using PlatformKeyTap = PlatformWindowTest;

constexpr int kKey = SDL_SCANCODE_TAB;

// SDL_PushEvent queues the event but does not change SDL's keyboard array, so the test sets the
// key's state separately. A failed assertion leaves only this function, not the calling test.
void Push(bool down) {
    SDL_Event e;
    SDL_zero(e);
    e.type = down ? SDL_KEYDOWN : SDL_KEYUP;
    e.key.state = down ? SDL_PRESSED : SDL_RELEASED;
    e.key.keysym.scancode = static_cast<SDL_Scancode>(kKey);
    e.key.keysym.sym = SDLK_TAB;
    ASSERT_EQ(SDL_PushEvent(&e), 1);
}

// One update: the events pushed before the pump ("d" press, "u" release),
// SDL's state of the key while polling, and the byte the poll should give.
struct Step {
    const char* events;
    int held;
    int expected;
};

struct Case {
    const char* name;
    std::vector<Step> steps;
};

// Each poll shows at most one change, so none is lost. In "second tap while held" the key is down
// when "udu" arrives: that poll gives 0 for the release, the next gives 1 for the second press
// although SDL already reports the key up, and the last gives 0.
TEST_F(PlatformKeyTap, PressesAndReleasesBetweenPollsAreEachSeen) {
    const Case cases[] = {
        {"tap inside one update", {{"du", 0, 1}, {"", 0, 0}, {"", 0, 0}}},
        {"two taps in two updates", {{"du", 0, 1}, {"", 0, 0}, {"du", 0, 1}, {"", 0, 0}}},
        {"hold and release", {{"d", 1, 1}, {"", 1, 1}, {"", 1, 1}, {"u", 0, 0}, {"", 0, 0}}},
        {"release and press again while held", {{"d", 1, 1}, {"ud", 1, 0}, {"", 1, 1}, {"u", 0, 0}}},
        {"second tap while held", {{"d", 1, 1}, {"udu", 0, 0}, {"", 0, 1}, {"", 0, 0}}},
        {"press without an event", {{"", 1, 1}, {"", 0, 0}}},
    };
    // This is SDL's live array, written directly to stand for the key's physical state.
    auto* state = const_cast<Uint8*>(SDL_GetKeyboardState(nullptr));
    unsigned char keys[Input_Core::kKeyCount];
    for (const Case& c : cases) {
        // Edges left from the previous case would shift this one's results, so each case starts
        // from a key seen as up.
        Input_Core::ResetKeyEvents();
        state[kKey] = 0;
        Input_Core::PollKeyboard(keys);
        ASSERT_EQ(keys[kKey], 0) << c.name;
        for (size_t i = 0; i < c.steps.size(); ++i) {
            const Step& step = c.steps[i];
            for (const char* e = step.events; *e; ++e) Push(*e == 'd');
            DropPendingMessages();
            state[kKey] = static_cast<Uint8>(step.held);
            Input_Core::PollKeyboard(keys);
            EXPECT_EQ(keys[kKey], step.expected) << c.name << ", update " << i;
            // Other keys are untouched.
            EXPECT_EQ(keys[SDL_SCANCODE_A], 0) << c.name;
        }
    }
    state[kKey] = 0;
    Input_Core::ResetKeyEvents();
}

}  // namespace
