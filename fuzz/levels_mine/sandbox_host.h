#pragma once
// A host whose "sandbox://" is a fresh temporary folder (emptied between
// inputs) and whose every other scheme points at a folder of its own.

#include <stdlib.h>

#include <filesystem>
#include <string>

#include "engine/foundation/host.h"
#include "tests/support/temp_files.h"

namespace levels_mine_fuzz {

struct SandboxHost : HostServices {
    explicit SandboxHost(const char* tag) {
        mRoot = MakeTempFolder(std::string(tag) + "_");
        if (mRoot.empty()) mRoot = "/tmp";
        Clear();
    }
    std::string FixPath(const char* path) override {
        std::string p = path ? path : "";
        for (char& c : p)
            if (c == '\\') c = '/';
        const std::string scheme = "sandbox://";
        if (p.compare(0, scheme.size(), scheme) == 0) return mRoot + "/sandbox/" + p.substr(scheme.size());
        // A real path inside the sandbox (a write's temporary file beside
        // its target) is itself.
        const std::string inside = mRoot + "/sandbox/";
        if (p.compare(0, inside.size(), inside) == 0 && p.find("/../") == std::string::npos) return p;
        return mRoot + "/other";
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
    void Clear() {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot + "/sandbox", ignored);
        std::filesystem::create_directories(mRoot + "/sandbox", ignored);
    }
    // Nothing reached a path outside the sandbox.
    bool OutsideUntouched() const {
        std::error_code ignored;
        return !std::filesystem::exists(mRoot + "/other", ignored);
    }
    std::string mRoot;
};

inline void Check(bool ok) {
    if (!ok) __builtin_trap();
}

}  // namespace levels_mine_fuzz
