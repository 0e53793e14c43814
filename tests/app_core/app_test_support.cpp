/*
 * Gives each test a fresh temporary tree, points the per-user folder variables into it and resets
 * platform state that outlives a test. SetUp has to run before an application loads its settings,
 * because virtual paths resolve through those variables. TearDown drops queued messages and
 * aliases before it deletes the tree. The file helpers take real paths, which Real makes from
 * virtual ones.
 */
#include "tests/app_core/app_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "engine/platform/os_core_misc.h"
#include "engine/platform/os_core_threads.h"

void AppTest::SetUp() {
    char pattern[] = "/tmp/app_core_XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    mRoot = pattern;
    for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "TMPDIR"}) {
        std::string folder = mRoot + "/" + name;
        std::filesystem::create_directories(folder);
        setenv(name, folder.c_str(), 1);
    }
    for (const char* name : {"HOME", "XDG_CONFIG_HOME"}) {
        std::string folder = mRoot + "/" + name;
        std::filesystem::create_directories(folder);
        mEnv.Set(name, folder.c_str());
    }
    OS_Core::SetAppName("AppCoreTest");
    OS_Core::ResetFolderCache();
    OS_Core::ResetLogState();
    OS_Core::gWantShutdown = false;
    SetAppPlatform(&mPlatform);
    DrainMessages();
    gCurrentTouchIDs.Reset();
    gIgnoreNextTouchEnd = false;
}

void AppTest::TearDown() {
    DrainMessages();
    SetAppPlatform(nullptr);
    // An empty value removes an existing alias but adds a missing one.
    for (const char* scheme : {"sandbox://", "cloud://", "cache://", "temp://", "social://", "scratch://"}) {
        // Setting a value first makes sure that the alias exists, so the empty value on the next
        // line removes it and doesn't add one.
        OS_Core::LocationAlias(scheme, "x");
        OS_Core::LocationAlias(scheme, "");
    }
    OS_Core::ResetFolderCache();
    std::error_code ignored;
    // The overload with an error code doesn't throw, so a leftover that can't be deleted doesn't
    // fail the test.
    std::filesystem::remove_all(mRoot, ignored);
}

std::string AppTest::Real(const char* path) { return Common::FixPath(path); }

std::string AppTest::ReadText(const std::string& real) {
    std::ifstream in(real, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

void AppTest::WriteText(const std::string& real, const std::string& text) {
    std::filesystem::create_directories(std::filesystem::path(real).parent_path());
    std::ofstream(real, std::ios::binary) << text;
}

int AppTest::Mode(const std::string& real) {
    struct stat st;
    // No permission value equals -1, so a missing path fails any comparison with a mode.
    if (stat(real.c_str(), &st) != 0) return -1;
    return static_cast<int>(st.st_mode & 0777);
}

void AppTest::DrainMessages() {
    OS_Core::OS_MessageData m;
    for (bool more = OS_Core::GetFirstOSMessage(&m); more; more = OS_Core::GetNextOSMessage(&m)) {
        // These two types carry a char array that belongs to the receiver, so dropping the message
        // means freeing it.
        if (m.type == OS_Core::kMsgDroppedFile || m.type == OS_Core::kMsgSystemNotify)
            delete[] static_cast<char*>(m.data);
    }
}

namespace {

// The frame loop's lock lives for the whole run, as in the program, where
// the platform's shutdown releases every lock.
class ReleaseLocks : public ::testing::Environment {
public:
    void TearDown() override { OS_Core::ReleaseAllThreadLocks(); }
};

// Registered during static initialization, before the tests run; GoogleTest takes ownership of the
// object and deletes it.
const auto* const aReleaseLocks = ::testing::AddGlobalTestEnvironment(new ReleaseLocks);

}  // namespace
