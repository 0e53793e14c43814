// The window icon: read only from the program's data folder, only as PNG.

#include <SDL.h>
#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "engine/foundation/host.h"
#include "engine/platform/graphics_core.h"
#include "engine/platform/os_core.h"
#include "engine/platform/platform_host.h"

namespace fs = std::filesystem;

namespace {

// Overwrites what is there, so each fixture can take the place of the last one under the same icon
// name.
void Copy(const std::string& fixture, const fs::path& to) {
    fs::create_directories(to.parent_path());
    fs::copy_file(std::string(ZTP_FIXTURES_DIR) + "/graphics/" + fixture, to, fs::copy_options::overwrite_existing);
}

// The steps share one temporary folder and depend on their order: the first check needs
// data/icon.png not to exist yet, and the last one needs it gone again.
TEST(WindowIcon, OnlyAPngFromTheDataFolder) {
    // Has to come before the video start, which reads it; the dummy driver lets the test run
    // without a display.
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    ASSERT_EQ(SDL_InitSubSystem(SDL_INIT_VIDEO), 0) << SDL_GetError();
    SDL_Window* window = SDL_CreateWindow("", 0, 0, 16, 16, SDL_WINDOW_HIDDEN);
    ASSERT_NE(window, nullptr) << SDL_GetError();
    char pattern[] = "/tmp/ztp-icon-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path bundle = pattern;
    std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s/", bundle.c_str());
    PlatformHost platform;
    ScopedHost scoped(&platform);

    // Beside the executable or in the working folder: not taken.
    Copy("rgb3x2.png", bundle / "icon.png");
    // With the working folder moved to the bundle, one icon.png stands both beside the program and
    // in the working folder. The old folder is put back before the bundle is deleted.
    const fs::path before = fs::current_path();
    fs::current_path(bundle);
    EXPECT_FALSE(Graphics_Core::SetWindowIcon(window));
    fs::current_path(before);

    struct Row {
        const char* fixture;
        bool taken;
    };
    // Every fixture is copied to the name icon.png, so only its content can decide the answer, not
    // its extension.
    const Row rows[] = {
        {"rgb3x2.png", true},     {"rgba4x2.png", true}, {"palette3x2.gif", false},  // a GIF named icon.png
        {"flat16.jpg", false},                                                       // a JPEG named icon.png
        {"pixels3x2.ppm", false},
    };
    for (const Row& row : rows) {
        Copy(row.fixture, bundle / "data/icon.png");
        EXPECT_EQ(Graphics_Core::SetWindowIcon(window), row.taken) << row.fixture;
    }
    // A PNG whose header claims more than the size cap is refused.
    Copy("rgb3x2.png", bundle / "data/icon.png");
    {
        // Opening for both reading and writing keeps the rest of the file; writing alone would
        // empty it. The block closes the stream, so the change is on disk before the icon is read.
        std::fstream file(bundle / "data/icon.png", std::ios::in | std::ios::out | std::ios::binary);
        // The width follows 8 signature bytes, 4 length bytes and 4 type bytes, so it starts at
        // offset 16. It is stored high byte first: 0x7f00 is 127 * 256 = 32512.
        file.seekp(16);
        const char wide[4] = {0, 0, 0x7f, 0};  // 32512 pixels wide
        file.write(wide, 4);
    }
    EXPECT_FALSE(Graphics_Core::SetWindowIcon(window));
    // The icon.png beside the program is still there, so the refusal also shows that it isn't used
    // as a fallback.
    fs::remove(bundle / "data/icon.png");
    EXPECT_FALSE(Graphics_Core::SetWindowIcon(window));

    SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    fs::remove_all(bundle);
}

}  // namespace
