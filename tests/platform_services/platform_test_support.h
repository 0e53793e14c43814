#pragma once
// Shared pieces of the platform tests: a per-test temporary folder that
// stands in for every per-user folder (HOME and the XDG variables point
// into it), the application identity, and stdout capture.

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <string>

#include "engine/platform/os_core.h"
#include "engine/platform/os_core_files.h"
#include "tests/support/scoped_env.h"

namespace platformtest {

namespace fs = std::filesystem;

inline std::string ReadReal(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline void WriteReal(const fs::path& p, const std::string& bytes) {
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string Fixture(const std::string& name) { return std::string(ZTP_FIXTURES_DIR) + "/platform/" + name; }

// A temporary folder holding home, data, cache, temp and config folders,
// with the application "TestApp" whose executable folder is bundle/.
class PlatformTest : public ::testing::Test {
protected:
    void SetUp() override {
        char pattern[] = "/tmp/ztp-platform-XXXXXX";
        const char* made = mkdtemp(pattern);
        ASSERT_NE(made, nullptr);
        root = made;
        for (const char* sub : {"home", "data", "cache", "tmp", "config", "bundle"}) fs::create_directories(root / sub);
        env.Set("HOME", (root / "home").c_str());
        env.Set("XDG_DATA_HOME", (root / "data").c_str());
        env.Set("XDG_CACHE_HOME", (root / "cache").c_str());
        env.Set("TMPDIR", (root / "tmp").c_str());
        env.Set("XDG_CONFIG_HOME", (root / "config").c_str());
        SetIdentity("TestApp", (root / "bundle").string() + "/");
        OS_Core::gLegacySandbox = false;
        OS_Core::ResetFolderCache();
    }
    void TearDown() override {
        OS_Core::gLegacySandbox = false;
        OS_Core::ResetFolderCache();
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    static void SetIdentity(const std::string& name, const std::string& bundle) {
        std::snprintf(OS_Core::gAppName, sizeof OS_Core::gAppName, "%s", name.c_str());
        std::snprintf(OS_Core::gBundlePath, sizeof OS_Core::gBundlePath, "%s", bundle.c_str());
    }
    std::string Sandbox() const { return (root / "data/TestApp/_sandbox").string() + "/"; }

    fs::path root;
    ScopedEnv env;
};

// Collects what is written to standard output while it lives.
class StdoutCapture {
public:
    StdoutCapture() {
        std::fflush(stdout);
        mFile = std::tmpfile();
        mSaved = dup(fileno(stdout));
        dup2(fileno(mFile), fileno(stdout));
    }
    ~StdoutCapture() { Stop(); }
    std::string Stop() {
        if (mSaved >= 0) {
            std::fflush(stdout);
            dup2(mSaved, fileno(stdout));
            close(mSaved);
            mSaved = -1;
            std::rewind(mFile);
            char chunk[4096];
            size_t n;
            while ((n = std::fread(chunk, 1, sizeof chunk, mFile)) > 0) mText.append(chunk, n);
            std::fclose(mFile);
        }
        return mText;
    }

private:
    FILE* mFile = nullptr;
    int mSaved = -1;
    std::string mText;
};

}  // namespace platformtest
