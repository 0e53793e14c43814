/*
 * Lets a test play the user. Touches go into the dispatch at once, while keys wait in one shared
 * set until Step has Input read them and then runs an update. SetUp installs the hook that copies
 * the set, and TearDown takes it out again before the application's children are killed.
 */
#pragma once
// A headless application for the widget tests: touches posted through its
// dispatch, keys held through Input's inject hook, the pixel font loaded.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "engine/app/kesp_app.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/graphics/kesp_font.h"
#include "engine/platform/os_core.h"
#include "tests/support/headless_app.h"

namespace widgets {

// The hook is a plain function with no context argument, so the keys live in a static that
// outlasts each test; SetUp empties it.
inline std::set<int>& HeldKeys() {
    static std::set<int> held;
    return held;
}

inline void HoldKeys(unsigned char* keys) {
    for (int key : HeldKeys()) keys[key] = 1;
}

inline void LoadPixelFont(Font& font) {
    std::ifstream in(std::string(ZTP_WIDGETS_PIXELFONT_DIR) + "/pixelfont.font", std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    // Fatal in SetUp, so without the font file the test body doesn't run.
    ASSERT_FALSE(bytes.empty());
    IOBuffer stream;
    stream.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
    font.ManualLoad(3, stream);
}

// Records what reaches it.
class Listener : public CPU {
public:
    // The pointer comes as void*, so senders must pass a CPU*. The code is read now because a
    // button changes it between notifications.
    void Notify(void* source) override {
        codes.push_back(static_cast<CPU*>(source)->mNotifyCode);
        sources.push_back(source);
    }
    std::vector<int> codes;
    std::vector<void*> sources;
};

class WidgetApp : public ::testing::Test {
protected:
    void SetUp() override {
        app.mGraphics.mPageSize = {800, 600};
        app.mUpdateRate = 50.0f;
        HeldKeys().clear();
        app.mInput.injectHook = HoldKeys;
        LoadPixelFont(font);
    }
    void TearDown() override {
        app.mInput.injectHook = nullptr;
        app.FocusKeyboard(nullptr);
        app.KillChildren();
        gIgnoreNextTouchEnd = false;
    }
    void Post(int type, int x, int y) { app.System_ProcessMessage(type, -1, x, y, -1, nullptr); }
    void Down(int x, int y) { Post(OS_Core::kMsgTouchStart, x, y); }
    void Move(int x, int y) { Post(OS_Core::kMsgTouchMove, x, y); }
    void Up(int x, int y) { Post(OS_Core::kMsgTouchEnd, x, y); }
    void Click(int x, int y) {
        Down(x, y);
        Up(x, y);
    }
    // One application update with these keys held.
    void Step(std::set<int> keys = {}) {
        // Replaces the whole set: a key not named here is released.
        HeldKeys() = keys;
        app.mInput.Update();
        app.ThrottleUpdate();
    }
    void Steps(int n) {
        for (int i = 0; i < n; ++i) Step();
    }

    HeadlessApp app;
    Font font;
};

}  // namespace widgets
