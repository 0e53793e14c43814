#pragma once
// Shared helpers of the platform window tests.

#include <SDL.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/platform/os_core.h"

// The per-process scratch folder (HOME, XDG_DATA_HOME, XDG_CACHE_HOME and
// TMPDIR point into it) and the gamepad log file inside it.
const std::string& TestFolder();
std::string PadLogPath();
std::string ReadWholeFile(const std::string& path);

// The window's size as the X server has it (not as SDL last heard it); false
// when the window is not an X11 one.
bool RealWindowSize(SDL_Window* window, int* width, int* height);

// A drained message; the heap text of codes 4 and 16 is copied and freed.
struct Drained {
    int type, x, y, z, id;
    std::string text;
};
std::vector<Drained> DrainMessages();
// Pumps and drains, dropping whatever is pending.
void DropPendingMessages();

// A window made by OS_Core::Startup (hidden unless the test asks otherwise),
// with the gamepad service started; both are shut down afterwards.
class PlatformWindowTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;
    virtual bool Hidden() const { return true; }
};
