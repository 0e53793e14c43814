#pragma once
// Shared pieces of the IOBuffer, file and transfer tests: a per-test
// temporary root for the host's virtual paths and a host with an
// application (AutoCloud, cloud queue, update list, console capture).

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/object.h"

namespace iotest {

struct TempRoot {
    std::filesystem::path dir;
    TempRoot() {
        char pattern[] = "/tmp/ztp-io-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        dir = made ? made : "/tmp/ztp-io-failed";
    }
    ~TempRoot() {
        std::error_code ignored;
        std::filesystem::remove_all(dir, ignored);
    }
    // The real file behind "scheme://rest" under the default mapping.
    std::filesystem::path Real(const std::string& scheme, const std::string& rest) const { return dir / scheme / rest; }
};

inline void WriteReal(const std::filesystem::path& p, const std::string& bytes) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
}

inline std::string ReadReal(const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::string Bytes(const IOBuffer& b) {
    return b.mData && b.mSize > 0 ? std::string(b.mData, static_cast<size_t>(b.mSize)) : std::string();
}

inline std::string Hex(const std::string& bytes) {
    static const char* digits = "0123456789abcdef";
    std::string out;
    for (unsigned char c : bytes) {
        if (!out.empty()) out += ' ';
        out += digits[c >> 4];
        out += digits[c & 15];
    }
    return out;
}

inline std::string Text(const String& s) { return std::string(s.c()); }

// A host with a running application over a temporary root. The platform's
// cloud store of the default host is shared by the process: it is emptied
// on construction.
struct AppHost : HostServices {
    explicit AppHost(const TempRoot& root) {
        mRoot = root.dir.string();
        HostServices::DeleteCloud("*.*");
    }
    ~AppHost() override { HostServices::DeleteCloud("*.*"); }

    bool HasApp() override { return app; }
    bool AppIsQuit() override { return !app || quitting; }
    bool AppAutoCloud() override { return autoCloud; }
    bool AppStopped() override { return stopped; }
    bool CloudQueuePut(const char* key, const char* bytes, int count) override {
        std::lock_guard<std::mutex> guard(lock);
        queued[key] = std::string(bytes ? bytes : "", bytes ? static_cast<size_t>(count) : 0);
        return app;
    }
    bool AddToUpdateList(Object* object) override {
        if (!app) return false;
        updates.Add(object);
        return true;
    }
    int AppUpdateCount() override { return updateCount; }
    void ConsoleLine(const char* text) override {
        std::lock_guard<std::mutex> guard(lock);
        console.push_back(text ? text : "");
    }
    // One application update: every listed object once, in order; killed
    // ones leave the list (and are destroyed two updates later).
    void PumpUpdate() {
        ++updateCount;
        updates.Update();
        updates.Cleanup();
    }
    std::vector<char> Cloud(const char* key) {
        std::vector<char> bytes;
        HostServices::GetCloud(key, bytes);
        return bytes;
    }

    bool app = true;
    bool quitting = false;
    bool autoCloud = true;
    bool stopped = false;
    std::mutex lock;
    std::map<std::string, std::string> queued;
    ObjectManager updates;
    int updateCount = 0;
    std::vector<std::string> console;
};

}  // namespace iotest
