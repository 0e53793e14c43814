// The X input focus kept across a message box that takes it and, going,
// leaves it to nobody (a box without a window manager): the window that had
// it gets it back.
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>

#include "engine/platform/os_core_x11.h"

namespace {

// Xlib, through the library SDL links; the protocol's constants by value.
struct XCalls {
    using Display = void;
    using Window = unsigned long;
    Display* (*open)(const char*);
    int (*close)(Display*);
    Window (*root)(Display*);
    Window (*create)(Display*, Window, int, int, unsigned, unsigned, unsigned, unsigned long, unsigned long);
    int (*map)(Display*, Window);
    int (*destroy)(Display*, Window);
    int (*setFocus)(Display*, Window, int, unsigned long);
    int (*getFocus)(Display*, Window*, int*);
    int (*sync)(Display*, int);
    void* (*setErrorHandler)(void*);
    bool ok = false;
};

constexpr unsigned long kNone = 0;
constexpr int kRevertToNone = 0;
constexpr int kRevertToParent = 2;

int IgnoreError(void*, void*) { return 0; }

XCalls Load() {
    XCalls x{};
    void* library = dlopen("libX11.so.6", RTLD_LAZY);
    if (!library) return x;
    const auto bind = [library](auto& to, const char* name) {
        to = reinterpret_cast<decltype(+to)>(dlsym(library, name));
    };
    bind(x.open, "XOpenDisplay");
    bind(x.close, "XCloseDisplay");
    bind(x.root, "XDefaultRootWindow");
    bind(x.create, "XCreateSimpleWindow");
    bind(x.map, "XMapWindow");
    bind(x.destroy, "XDestroyWindow");
    bind(x.setFocus, "XSetInputFocus");
    bind(x.getFocus, "XGetInputFocus");
    bind(x.sync, "XSync");
    bind(x.setErrorHandler, "XSetErrorHandler");
    x.ok = x.open && x.close && x.root && x.create && x.map && x.destroy && x.setFocus && x.getFocus && x.sync &&
           x.setErrorHandler;
    return x;
}

unsigned long Focus(const XCalls& x, void* display) {
    unsigned long window = kNone;
    int revert = 0;
    x.getFocus(display, &window, &revert);
    return window;
}

// Maps the window and gives it the focus (a window takes it only once it
// shows).
bool Focused(const XCalls& x, void* display, unsigned long window, int revert) {
    x.map(display, window);
    for (int tries = 0; tries < 200; ++tries) {
        x.setFocus(display, window, revert, 0);
        x.sync(display, 0);
        if (Focus(x, display) == window) return true;
        usleep(10000);
    }
    return false;
}

TEST(KeptInputFocus, ABoxThatDropsTheFocusGivesItBack) {
    const char* name = std::getenv("DISPLAY");
    if (!name || !*name) GTEST_SKIP() << "no X display";
    const XCalls x = Load();
    ASSERT_TRUE(x.ok);
    void* before = x.setErrorHandler(reinterpret_cast<void*>(IgnoreError));
    void* game = x.open(nullptr);
    ASSERT_NE(game, nullptr);
    const unsigned long window = x.create(game, x.root(game), 10, 10, 200, 100, 0, 0, 0);
    ASSERT_TRUE(Focused(x, game, window, kRevertToParent));
    {
        const OS_Core::KeptInputFocus kept;
        // The box: another connection, a window that takes the focus with
        // nothing to give it back to, then goes.
        void* box = x.open(nullptr);
        ASSERT_NE(box, nullptr);
        const unsigned long boxWindow = x.create(box, x.root(box), 40, 40, 100, 50, 0, 0, 0);
        EXPECT_TRUE(Focused(x, box, boxWindow, kRevertToNone));
        x.destroy(box, boxWindow);
        x.sync(box, 0);
        x.close(box);
        // Nobody has it now, unless a window manager has given it back
        // already (on a desktop).
        const unsigned long between = Focus(x, game);
        EXPECT_TRUE(between == kNone || between == window) << between;
    }
    EXPECT_EQ(Focus(x, game), window);
    // Where the focus went on to a window of its own, it stays there.
    const unsigned long other = x.create(game, x.root(game), 300, 10, 100, 100, 0, 0, 0);
    {
        const OS_Core::KeptInputFocus kept;
        EXPECT_TRUE(Focused(x, game, other, kRevertToParent));
    }
    EXPECT_EQ(Focus(x, game), other);
    x.destroy(game, other);
    x.destroy(game, window);
    x.sync(game, 0);
    x.close(game);
    x.setErrorHandler(before);
}

}  // namespace
