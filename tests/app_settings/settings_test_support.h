#pragma once
// A host with an application for the Settings tests: virtual paths under a
// temporary folder, an update list that the test pumps by hand, a count of
// file writes and a switch that makes every write fail.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cerrno>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/kesp_settings.h"
#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/object.h"
#include "tests/support/text_support.h"

namespace settingstest {

struct SettingsHost : HostServices {
    SettingsHost() {
        char pattern[] = "/tmp/ztp-settings-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made ? made : "/tmp/ztp-settings-failed";
    }
    ~SettingsHost() override {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }

    bool HasApp() override { return app; }
    bool AppIsQuit() override { return !app; }
    bool AddToUpdateList(Object* object) override {
        if (!app) return false;
        updates.Add(object);
        return true;
    }
    // The list outlives the application here, so an object can leave it
    // whatever the application's state (as from the application's own list
    // while the application object is being destroyed).
    bool RemoveFromUpdateList(Object* object) override { return updates.Remove(object); }
    bool WriteFile(const char* path, const char* bytes, int count) override {
        ++writes;
        if (failWrites) {
            SetLastWriteError(failError);
            return false;
        }
        return HostServices::WriteFile(path, bytes, count);
    }

    // n application updates.
    void Pump(int n = 1) {
        for (int i = 0; i < n; ++i) updates.Update();
    }
    bool Listed(Object* object) const { return updates.Find(object) != -1; }

    std::filesystem::path Real(const std::string& rest) const {
        return std::filesystem::path(mRoot) / "sandbox" / rest;
    }
    void Put(const std::string& rest, const std::string& bytes) {
        std::filesystem::path p = Real(rest);
        std::filesystem::create_directories(p.parent_path());
        std::ofstream(p, std::ios::binary) << bytes;
    }
    std::string Get(const std::string& rest) const {
        std::ifstream in(Real(rest), std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    bool app = true;
    bool failWrites = false;
    int failError = EIO;
    int writes = 0;
    ObjectManager updates;
};

// A buffer holding the bytes.
inline void Fill(IOBuffer& buffer, const std::string& bytes) {
    buffer.SetMemorySource(bytes.data(), static_cast<int>(bytes.size()));
}

// What Save writes, as text.
inline std::string Saved(Settings& settings) {
    IOBuffer out;
    EXPECT_TRUE(settings.Save(out));
    return out.mData ? std::string(out.mData, static_cast<size_t>(out.mSize)) : std::string();
}

// Names and values in list order, as "name=value" pieces joined by "|".
inline std::string Entries(Settings& settings) {
    std::string out;
    for (int i = 0; i < settings.mList.mCount; ++i) {
        if (i) out += '|';
        out += Text(settings.mList[i]->mName) + "=" + Text(settings.mList[i]->mValue);
    }
    return out;
}

}  // namespace settingstest
