/*
 * Checks how the platform layer starts, stops and fails. Tests that need a window of a certain
 * kind set environment variables first and then call Startup themselves, because the variables
 * have to be in place when it runs; those on PlatformWindowTest receive a running layer. Cases
 * that end the process run in a child as death tests and are judged by exit status and standard
 * error. The remaining tests cover the thread locks, the resolution, the clock, the identity texts
 * and the output helpers.
 */
#include <SDL.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdint>
#include <cstring>
#include <fstream>
#include <new>
#include <stdexcept>
#include <string>
#include <thread>

#include "engine/platform/graphics_core.h"
#include "engine/platform/input_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/os_core_threads.h"
#include "engine/platform/render_gl.h"
#include "game/app/command_line.h"
#include "tests/platform_window/platform_test_support.h"

namespace {

// The address space limited to the megabytes (as ulimit -v does).
void LimitAddressSpace(uint64_t megabytes) {
    struct rlimit limit;
    getrlimit(RLIMIT_AS, &limit);
    // Only the soft limit is changed, the hard one is written back as read. The shift turns
    // megabytes into bytes: 300 becomes 314572800.
    limit.rlim_cur = static_cast<rlim_t>(megabytes << 20);
    setrlimit(RLIMIT_AS, &limit);
}

// The folder of the running program with its closing slash: "/a/b/test" gives "/a/b/". Empty when
// the link cannot be read.
std::string ExecutableFolder() {
    char path[4096];
    ssize_t n = readlink("/proc/self/exe", path, sizeof path - 1);
    if (n <= 0) return "";
    // readlink writes no terminator; the byte held back in the size above leaves room for this
    // one.
    path[n] = 0;
    std::string text(path);
    return text.substr(0, text.rfind('/') + 1);
}

TEST(PlatformStartup, HiddenWindowHintsMinimumSizeAndBundlePath) {
    // These are the values before any Startup, so the test needs a process in which nothing has
    // changed them yet.
    EXPECT_EQ(OS_Core::gResolutionWidth, 800);
    EXPECT_EQ(OS_Core::gResolutionHeight, 600);
    EXPECT_EQ(OS_Core::gWindow, nullptr);
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    ASSERT_NE(OS_Core::gWindow, nullptr);

    const Uint32 flags = SDL_GetWindowFlags(OS_Core::gWindow);
    EXPECT_TRUE(flags & SDL_WINDOW_HIDDEN);
    EXPECT_TRUE(flags & SDL_WINDOW_OPENGL);
    EXPECT_TRUE(flags & SDL_WINDOW_RESIZABLE);
    EXPECT_TRUE(flags & SDL_WINDOW_ALLOW_HIGHDPI);
    ASSERT_NE(SDL_GetHint("SDL_MAC_BACKGROUND_APP"), nullptr);
    EXPECT_STREQ(SDL_GetHint("SDL_MAC_BACKGROUND_APP"), "1");
    ASSERT_NE(SDL_GetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), nullptr);
    EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), "1");

    int w = 0, h = 0;
    SDL_GetWindowMinimumSize(OS_Core::gWindow, &w, &h);
    EXPECT_EQ(w, 569);
    EXPECT_EQ(h, 320);
    SDL_GetWindowSize(OS_Core::gWindow, &w, &h);
    EXPECT_EQ(w, 800);
    EXPECT_EQ(h, 600);
    // Below the minimum in both directions, so SDL raises it to 569 by 320.
    SDL_SetWindowSize(OS_Core::gWindow, 100, 100);
    SDL_GetWindowSize(OS_Core::gWindow, &w, &h);
    EXPECT_EQ(w, 569);
    EXPECT_EQ(h, 320);

    const std::string bundle = OS_Core::gBundlePath;
    ASSERT_FALSE(bundle.empty());
    EXPECT_EQ(bundle.back(), '/');
    EXPECT_EQ(bundle.find("//"), std::string::npos);
    EXPECT_EQ(bundle, ExecutableFolder());
    char folder[OS_Core::kTextSize];
    OS_Core::GetPackageFolder(folder);
    EXPECT_EQ(bundle, folder);
    EXPECT_TRUE(SDL_IsTextInputActive());
    DropPendingMessages();
    OS_Core::Shutdown();
    EXPECT_EQ(OS_Core::gWindow, nullptr);
}

// The variable is set to an empty text: its presence counts, not its value. ZTP_HIDDEN is removed
// first so that the hidden window can only come from ZTP_PADTEST.
TEST(PlatformStartup, PadTestAlsoHidesTheWindow) {
    unsetenv("ZTP_HIDDEN");
    setenv("ZTP_PADTEST", "", 1);
    OS_Core::Startup();
    EXPECT_TRUE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_HIDDEN);
    EXPECT_STREQ(SDL_GetHint("SDL_JOYSTICK_ALLOW_BACKGROUND_EVENTS"), "1");
    OS_Core::Shutdown();
    unsetenv("ZTP_PADTEST");
}

TEST(PlatformStartup, WithoutTheSwitchesTheWindowIsShownAndHintsStayUnset) {
    unsetenv("ZTP_HIDDEN");
    unsetenv("ZTP_PADTEST");
    OS_Core::Startup();
    EXPECT_TRUE(SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_SHOWN);
    EXPECT_EQ(SDL_GetHint("SDL_MAC_BACKGROUND_APP"), nullptr);
    DropPendingMessages();
    OS_Core::Shutdown();
}

// Startup clears these texts, so a program has to set its command line, version and name after it,
// not before.
TEST(PlatformStartup, StartupEmptiesTheIdentityTexts) {
    OS_Core::SetCommandLine("left over");
    OS_Core::SetAppVersion("1.0");
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    EXPECT_STREQ(OS_Core::GetCommandLine(), "");
    EXPECT_STREQ(OS_Core::gAppVersion, "");
    EXPECT_STREQ(OS_Core::gAppName, "");
    OS_Core::Shutdown();
}

// A start that draws nothing talks to no display server, unless the user
// names a video driver; one that draws uses the display.
TEST(PlatformStartup, NothingDrawnStartsOnTheDummyVideoDriver) {
    // The driver variable and the drawing switch as they were, however the case ends.
    struct Restore {
        // An empty text stands for a variable that was not set, and the destructor then unsets it
        // again.
        std::string named = getenv("SDL_VIDEODRIVER") ? getenv("SDL_VIDEODRIVER") : "";
        ~Restore() {
            Render::gDrawless = false;
            // A failed ASSERT leaves the loop with the window still open, so it is closed here
            // before the driver variable is put back.
            if (OS_Core::gWindow) OS_Core::Shutdown();
            if (named.empty())
                unsetenv("SDL_VIDEODRIVER");
            else
                setenv("SDL_VIDEODRIVER", named.c_str(), 1);
        }
    } restore;
    setenv("ZTP_HIDDEN", "1", 1);
    struct Row {
        bool drawless;
        const char* variable;
        const char* driver;
    };
    // With nothing drawn and no driver named the dummy driver is chosen; a named driver wins
    // whether or not the game draws.
    const Row rows[] = {{true, nullptr, "dummy"}, {true, "x11", "x11"}, {false, "x11", "x11"}};
    for (const Row& row : rows) {
        if (row.variable)
            setenv("SDL_VIDEODRIVER", row.variable, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        Render::gDrawless = row.drawless;
        OS_Core::Startup();
        ASSERT_NE(OS_Core::gWindow, nullptr);
        ASSERT_NE(SDL_GetCurrentVideoDriver(), nullptr);
        EXPECT_STREQ(SDL_GetCurrentVideoDriver(), row.driver) << row.drawless;
        // A window that is never drawn to is created without OpenGL, which the dummy driver could
        // not give it.
        EXPECT_EQ((SDL_GetWindowFlags(OS_Core::gWindow) & SDL_WINDOW_OPENGL) != 0, !row.drawless);
        OS_Core::Shutdown();
    }
}

// Start-up failures print their message and end the process with status 1.
TEST(PlatformStartupDeathTest, NoVideoGivesFailedToStartSDL) {
    // In this style gtest runs the test binary again for the child instead of only forking, so
    // threads already running in the parent cannot disturb it.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // Death tests match standard error alone, so the child first points standard output at it.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            setenv("SDL_VIDEODRIVER", "no-such-driver", 1);
            OS_Core::Startup();
        },
        ::testing::ExitedWithCode(1), "Failed to start SDL");
}

// With no display server to answer (none named, or one gone before SDL
// reached it) SDL falls back to its offscreen driver, where nobody sees the
// game: that start fails as one without video does. Named, the driver is
// used.
TEST(PlatformStartupDeathTest, NoDisplayServerGivesFailedToStartSDL) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const auto startWithoutDisplay = [](const char* driver) {
        dup2(2, 1);
        unsetenv("DISPLAY");
        unsetenv("WAYLAND_DISPLAY");
        if (driver)
            setenv("SDL_VIDEODRIVER", driver, 1);
        else
            unsetenv("SDL_VIDEODRIVER");
        OS_Core::Startup();
        // Reached only when Startup returns. The driver's name and status 0 tell a successful
        // start from the failure, which exits with 1.
        std::fprintf(stderr, "started on %s\n", SDL_GetCurrentVideoDriver());
        _exit(0);
    };
    EXPECT_EXIT(startWithoutDisplay(nullptr), ::testing::ExitedWithCode(1), "Failed to start SDL");
    EXPECT_EXIT(startWithoutDisplay("offscreen"), ::testing::ExitedWithCode(0), "started on offscreen");
}

// Drawing is on here, so Startup asks for an OpenGL window, and the dummy driver has none to
// offer. The named driver itself starts, so the failure comes from creating the window and not
// from starting SDL.
TEST(PlatformStartupDeathTest, WindowWithoutOpenGLGivesCreateWindowError) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            setenv("SDL_VIDEODRIVER", "dummy", 1);
            OS_Core::Startup();
        },
        ::testing::ExitedWithCode(1), "Error:SDL_CreateWindow -> .*OpenGL");
}

TEST(PlatformStartupDeathTest, ErrorExitsWithStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            OS_Core::Error("broken %d", 7);
        },
        ::testing::ExitedWithCode(1), "broken 7");
}

// Lack of memory ends the process in one line that says so, with the
// address-space limit when one is set.
TEST(PlatformStartupDeathTest, LackOfMemoryIsOneLineAndStatusOne) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The anchors at both ends make this the entire output: a second line before or after would
    // fail the match.
    EXPECT_EXIT(OS_Core::EndForLackOfMemory("what ran out"), ::testing::ExitedWithCode(1),
                "^Not enough memory: what ran out\n$");
    // The number in the message is the limit in megabytes, here the 300 just set.
    EXPECT_EXIT(
        {
            LimitAddressSpace(300);
            OS_Core::EndForLackOfMemory("what ran out");
        },
        ::testing::ExitedWithCode(1),
        "^Not enough memory: what ran out \\(the address space is limited to 300 MB\\)\n$");
}

// The GL driver faults, and its shader compiler aborts, where their memory
// runs out: under an address-space limit a fault of the kernel's or an
// abort of the process's own that comes with almost nothing of the limit
// left ends the game as lack of memory. Either with room left, a fault
// raised or sent by a program (kill -SEGV), an abort sent by another
// process (kill -ABRT) and anything without a limit are crashes: they go to
// the handling from before.
TEST(PlatformStartupDeathTest, FaultsAndAbortsAreLackOfMemoryOnlyWhenTheLimitIsReached) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    enum Limit { kNone, kNear, kFar };
    enum Way { kFault, kRaisedFault, kAbort, kAbortSent };
    // Runs in the child: installs stand-by handlers, sets the limit, then ends the process in the
    // given way. Status 1 means it was told as lack of memory, 3 that it reached the earlier
    // handlers, 0 that nothing ended it.
    const auto end = [](Limit limit, Way way) {
        struct sigaction before = {};
        before.sa_handler = [](int) {
            const char text[] = "the handling from before\n";
            const ssize_t written = write(2, text, sizeof text - 1);
            (void)written;
            // _exit and write may be called inside a signal handler; exit and printf may not.
            _exit(3);
        };
        sigaction(SIGSEGV, &before, nullptr);
        sigaction(SIGABRT, &before, nullptr);
        if (limit == kNear) {
            // 16 MB above what the process maps now.
            std::ifstream statm("/proc/self/statm");
            // The first number in statm is the mapped size in pages. With 4096-byte pages, 50000
            // of them are 204800000 bytes, which the shift cuts to 195 MB, and the limit becomes
            // 211 MB.
            uint64_t pages = 0;
            statm >> pages;
            LimitAddressSpace(((pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE))) >> 20) + 16);
        } else if (limit == kFar) {
            // Far above what any process here maps, sanitized ones included.
            LimitAddressSpace(uint64_t{1} << 26);
        }
        // Comes after the two sigaction calls, because the handlers found at this point are the
        // ones that crashes are passed on to.
        OS_Core::InstallLackOfMemoryEnds();
        switch (way) {
            case kFault: {
                // Both the pointer and its target are volatile, so the compiler can neither
                // foresee the null address nor drop the store.
                volatile int* volatile nowhere = nullptr;
                *nowhere = 1;
                break;
            }
            case kRaisedFault:
                raise(SIGSEGV);
                break;
            case kAbort:
                // abort does not return, so this case needs no break.
                std::abort();
            case kAbortSent:
                // The forked process sends the signal, so its sender differs from the process that
                // receives it, unlike with abort.
                if (fork() == 0) {
                    kill(getppid(), SIGABRT);
                    _exit(0);
                }
                // Waits for the signal; without the loop the process could reach the _exit below
                // before it arrives.
                for (;;) pause();
        }
        _exit(0);
    };
    // The near limit depends on what the process maps at that moment, so the pattern accepts any
    // number of megabytes.
    const std::string lack =
        "^Not enough memory: the game could not get the memory it needs \\(the address space is limited to "
        "[0-9]+ MB\\)\n$";
    const std::string crash = "^the handling from before\n$";
    // Just two of the rows are lack of memory: a real fault and the process's own abort, both
    // close to the limit. The same two with room left or without a limit, and the raised or sent
    // signals close to it, must end as crashes.
    const struct {
        Limit limit;
        Way way;
        bool lacking;
    } cases[] = {
        {kNear, kFault, true},         {kFar, kFault, false},  {kNone, kFault, false},
        {kNear, kRaisedFault, false},  {kNear, kAbort, true},  {kFar, kAbort, false},
        {kNone, kAbort, false},        {kNear, kAbortSent, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << "limit " << c.limit << ", way " << c.way);
        EXPECT_EXIT(end(c.limit, c.way), ::testing::ExitedWithCode(c.lacking ? 1 : 3), c.lacking ? lack : crash);
    }
}

// A failed allocation that nothing catches, on any thread, is told as lack
// of memory; any other uncaught exception ends as before.
TEST(PlatformStartupDeathTest, AnUncaughtFailedAllocationIsLackOfMemory) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // An exception that leaves a thread's function calls std::terminate on that thread, so the
    // process ends there and join does not return.
    EXPECT_EXIT(
        {
            OS_Core::InstallLackOfMemoryEnds();
            std::thread([] { throw std::bad_alloc(); }).join();
        },
        ::testing::ExitedWithCode(1), "^Not enough memory: the game could not get the memory it needs\n$");
    // The usual ending is kept for other exceptions: the process dies by SIGABRT instead of
    // exiting with a status, and the exception's text is still printed.
    EXPECT_EXIT(
        {
            OS_Core::InstallLackOfMemoryEnds();
            std::thread([] { throw std::runtime_error("other"); }).join();
        },
        ::testing::KilledBySignal(SIGABRT), "other");
}

TEST(PlatformShutdown, ShutdownWaitsForOpenCriticalSections) {
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    // Two sections opened and one closed leave a single one, which the worker closes while
    // Shutdown is waiting.
    OS_Core::Query("CRITICAL++");
    OS_Core::Query("critical++");
    OS_Core::Query("CRITICAL--");
    EXPECT_EQ(OS_Core::gCriticalThreadCount.load(), 1);
    std::atomic<bool> released{false};
    std::thread worker([&] {
        SDL_Delay(250);
        // Set before the count drops. Shutdown may return as soon as the count is 0, and the flag
        // must be true by then.
        released = true;
        OS_Core::Query("CRITICAL--");
    });
    OS_Core::Shutdown();
    EXPECT_TRUE(released.load());
    EXPECT_EQ(OS_Core::gCriticalThreadCount.load(), 0);
    worker.join();
}

TEST(PlatformShutdown, ShutdownReleasesEveryThreadLock) {
    setenv("ZTP_HIDDEN", "1", 1);
    OS_Core::Startup();
    const int first = OS_Core::CreateThreadLock();
    const int second = OS_Core::CreateThreadLock();
    EXPECT_EQ(second, first + 1);
    OS_Core::Shutdown();
    // Numbering starts at 0 again, which shows that Shutdown emptied the table. This new lock was
    // made after it and so needs its own release.
    EXPECT_EQ(OS_Core::CreateThreadLock(), 0);
    OS_Core::ReleaseAllThreadLocks();
}

TEST_F(PlatformWindowTest, SetResolutionIsCutToTheUsableAreaAndNotifies) {
    SDL_Rect usable;
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(OS_Core::gWindow), &usable), 0);
    // 2000 more than fits in each direction, so the request has to be cut whatever the display's
    // size.
    OS_Core::SetResolution(usable.w + 2000, usable.h + 2000, false);
    int w = 0, h = 0;
    SDL_GetWindowSize(OS_Core::gWindow, &w, &h);
    EXPECT_LE(w, usable.w);
    EXPECT_LE(h, usable.h);
    int pw = 0, ph = 0;
    SDL_GetWindowSizeInPixels(OS_Core::gWindow, &pw, &ph);
    // The globals hold pixels, which can differ from the window's size in screen units on a
    // high-density display.
    EXPECT_EQ(OS_Core::gResolutionWidth, pw);
    EXPECT_EQ(OS_Core::gResolutionHeight, ph);
    EXPECT_FALSE(OS_Core::gFullscreen);
    bool notified = false;
    // Other messages may be queued as well, so the whole queue is searched. DrainMessages has
    // already copied the text and freed the original.
    for (const Drained& m : DrainMessages())
        if (m.type == 16 && m.text == "SYSTEMNOTIFY_RESOLUTION") notified = true;
    EXPECT_TRUE(notified);
}

// With no window there is nothing to resize and no notification is queued; only the size and the
// full-screen flag are kept. The last call puts 800 by 600 back for whatever runs next in this
// process.
TEST(PlatformStartup, SetResolutionWithoutAWindowOnlyStoresTheSize) {
    OS_Core::SetResolution(1024, 700, true);
    int w = 0, h = 0;
    OS_Core::GetResolution(&w, &h);
    EXPECT_EQ(w, 1024);
    EXPECT_EQ(h, 700);
    EXPECT_TRUE(OS_Core::gFullscreen);
    EXPECT_TRUE(DrainMessages().empty());
    OS_Core::SetResolution(800, 600, false);
}

TEST(PlatformStartup, TickIsTheTimeOfDayInMillisecondsModulo32Bits) {
    timeval before, after;
    gettimeofday(&before, nullptr);
    const uint32_t tick = OS_Core::Tick();
    gettimeofday(&after, nullptr);
    const uint32_t low = OS_Core::TickFromTime(before.tv_sec, before.tv_usec);
    const uint32_t high = OS_Core::TickFromTime(after.tv_sec, after.tv_usec);
    // Compares distances from the first reading, not the ticks themselves, so a wrap between the
    // readings does no harm: with low 0xFFFFFFFE, tick 1 and high 3 the distances are 3 and 5.
    EXPECT_LE(static_cast<uint32_t>(tick - low), static_cast<uint32_t>(high - low));

    // 12 s are 12000 ms and 345999 microseconds are 345 whole ms; the rest is dropped.
    EXPECT_EQ(OS_Core::TickFromTime(12, 345999), 12345u);
    // 4294967.295 s is the last tick before the counter wraps.
    const uint32_t last = OS_Core::TickFromTime(4294967, 295000);
    EXPECT_EQ(last, 0xFFFFFFFFu);
    // One millisecond later the count is 4294967296, which is 2 to the power of 32 and so becomes
    // 0.
    EXPECT_EQ(OS_Core::TickFromTime(4294967, 296000), 0u);
    const uint32_t later = OS_Core::TickFromTime(4294968, 795000);
    // The later tick has wrapped to 1499, yet unsigned subtraction still yields the true 1500 ms.
    EXPECT_EQ(static_cast<uint32_t>(later - last), 1500u);
}

TEST(PlatformStartup, IdentityTextsAreCopiedAndCutToTheirBuffers) {
    OS_Core::SetAppVersion("2.5");
    OS_Core::SetPublisher("Kesp");
    OS_Core::SetAppName("Game");
    EXPECT_STREQ(OS_Core::gAppVersion, "2.5");
    EXPECT_STREQ(OS_Core::gAppPublisher, "Kesp");
    EXPECT_STREQ(OS_Core::gAppName, "Game");
    const std::string longText(5000, 'x');
    OS_Core::SetCommandLine(longText.c_str());
    // The text is longer than the buffer, so it is cut to leave the last byte for the terminator.
    EXPECT_EQ(std::strlen(OS_Core::GetCommandLine()), static_cast<size_t>(OS_Core::kTextSize - 1));
    OS_Core::SetCommandLine(nullptr);
    EXPECT_STREQ(OS_Core::GetCommandLine(), "");
}

TEST_F(PlatformWindowTest, AppNameAndWindowNameSetTheTitle) {
    OS_Core::SetAppName("Quorlet Run");
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Core::gWindow), "Quorlet Run");
    // This changes the title alone; the application name set before stays as it was.
    OS_Core::SetWindowName("Level 3");
    EXPECT_STREQ(SDL_GetWindowTitle(OS_Core::gWindow), "Level 3");
    EXPECT_STREQ(OS_Core::gAppName, "Quorlet Run");
}

TEST(PlatformStartup, OutputWritesNoNewlineAndPrintfEndsItsLine) {
    ::testing::internal::CaptureStdout();
    // Output takes its text literally, so "%d" comes out unchanged. Printf and Echo format theirs
    // and add a newline only if it is missing, and an empty result prints nothing, not even a line
    // end.
    EXPECT_TRUE(OS_Core::Output("100%d"));
    OS_Core::Printf("[%s:%d]", "a", 5);
    OS_Core::Printf("ends\n");
    OS_Core::Printf("%s", "");
    Echo("e%d", 1);
    std::fflush(stdout);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), "100%d[a:5]\nends\ne1\n");
}

TEST(PlatformStartup, CommandLineJoinsArgumentsAndMarksInnerBlanks) {
    struct Case {
        std::vector<const char*> args;
        const char* line;
    };
    // Single blanks join the arguments, so blanks inside one are replaced by a marker to keep the
    // two apart: " two  " gets one marker before the word and two after. An empty argument adds
    // nothing but its joining blank.
    const Case cases[] = {
        {{"/bin/ztp"}, "/bin/ztp"},
        {{"/bin/ztp", "run=42", "x"}, "/bin/ztp run=42 x"},
        {{"/bin/ztp", "my level", " two  "}, "/bin/ztp my{::SPACE::}level {::SPACE::}two{::SPACE::}{::SPACE::}"},
        {{"/bin/ztp", ""}, "/bin/ztp "},
    };
    for (const Case& c : cases) {
        std::vector<char*> argv;
        for (const char* a : c.args) argv.push_back(const_cast<char*>(a));
        EXPECT_EQ(JoinCommandLine(static_cast<int>(argv.size()), argv.data()), c.line);
    }
}

}  // namespace
