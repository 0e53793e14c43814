#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/input_core.h"
#include "tests/platform_window/platform_test_support.h"
#include "tests/support/temp_files.h"

namespace {

std::string gFolder;

// Every test runs in its own process under CTest, so this gives each test a
// folder of its own: no real user folder is touched.
class PlatformEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-platform-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        gFolder = made;
        // Also at exit: a case may end the process before this tear-down.
        RemoveAtExit(gFolder);
        for (const char* sub : {"home", "data", "cache", "tmp"}) std::filesystem::create_directory(gFolder + "/" + sub);
        setenv("HOME", (gFolder + "/home").c_str(), 1);
        setenv("XDG_DATA_HOME", (gFolder + "/data").c_str(), 1);
        setenv("XDG_CACHE_HOME", (gFolder + "/cache").c_str(), 1);
        setenv("TMPDIR", (gFolder + "/tmp").c_str(), 1);
        setenv("ZTP_PADLOG", PadLogPath().c_str(), 1);
        setenv("SDL_VIDEODRIVER", "x11", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    }
    void TearDown() override {
        std::error_code ignored;
        if (!gFolder.empty()) std::filesystem::remove_all(gFolder, ignored);
    }
};

const auto* const kEnvironment = ::testing::AddGlobalTestEnvironment(new PlatformEnvironment);

}  // namespace

const std::string& TestFolder() { return gFolder; }

std::string PadLogPath() { return gFolder + "/padlog.txt"; }

std::string ReadWholeFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

std::vector<Drained> DrainMessages() {
    std::vector<Drained> out;
    OS_Core::OS_MessageData message;
    for (bool more = OS_Core::GetFirstOSMessage(&message); more; more = OS_Core::GetNextOSMessage(&message)) {
        Drained d{message.type, message.x, message.y, message.z, message.id, ""};
        if (message.data && (message.type == OS_Core::kMsgDroppedFile || message.type == OS_Core::kMsgSystemNotify)) {
            d.text = static_cast<char*>(message.data);
            delete[] static_cast<char*>(message.data);
        }
        out.push_back(d);
    }
    return out;
}

void DropPendingMessages() {
    OS_Core::Pump();
    DrainMessages();
}

void PlatformWindowTest::SetUp() {
    if (Hidden())
        setenv("ZTP_HIDDEN", "1", 1);
    else
        unsetenv("ZTP_HIDDEN");
    unsetenv("ZTP_PADTEST");
    OS_Core::Startup();
    Input_Core::Startup();
    DropPendingMessages();
}

void PlatformWindowTest::TearDown() {
    DropPendingMessages();
    Input_Core::Shutdown();
    OS_Core::Shutdown();
}

// Under LeakSanitizer: the session bus library that SDL's video start-up loads
// keeps a buffer to the end of the process.
extern "C" const char* __lsan_default_suppressions() { return "leak:libdbus-1.so\n"; }
