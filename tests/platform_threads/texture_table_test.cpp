// The texture table read by one thread while a loader thread fills it: the
// table grows (and moves) under the graphics lock, so readers take it too.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "engine/platform/graphics_core.h"

namespace {

// A texture made as the engine's loaders make one: under the graphics lock.
int LoadLocked(int width, int height) {
    const std::vector<unsigned char> pixels(static_cast<size_t>(width) * height * 4, 0x7f);
    Graphics_Core::ThreadLock();
    const int handle = Graphics_Core::LoadTexture(width, height, pixels.data(), 0);
    Graphics_Core::ThreadUnlock();
    return handle;
}

TEST(PlatformTextureTable, SizesReadWhileALoaderThreadAddsTextures) {
    const int first = LoadLocked(3, 2);
    ASSERT_GE(first, 0);
    std::atomic<bool> done{false};
    std::vector<int> made;
    std::thread loader([&] {
        // Enough to make the table move several times.
        for (int i = 0; i < 1000; ++i) made.push_back(LoadLocked(1 + i % 5, 1));
        done = true;
    });
    int reads = 0, wrong = 0;
    while (!done.load() || reads == 0) {
        int width = 0, height = 0;
        Graphics_Core::GetTextureDimensions(first, &width, &height);
        if (width != 3 || height != 2) ++wrong;
        ++reads;
    }
    loader.join();
    EXPECT_EQ(wrong, 0) << "of " << reads << " reads";
    for (size_t i = 0; i < made.size(); ++i) {
        int width = 0, height = 0;
        Graphics_Core::GetTextureDimensions(made[i], &width, &height);
        EXPECT_EQ(width, 1 + static_cast<int>(i) % 5) << i;
    }
    for (int handle : made) Graphics_Core::UnloadTexture(handle);
    Graphics_Core::UnloadTexture(first);
}

}  // namespace
