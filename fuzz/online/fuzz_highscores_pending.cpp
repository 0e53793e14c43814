// highscores.pending over hostile bytes: the start reads it into the wins
// table, the table is written back (under the rule for the player's files),
// and the written file reads back to the same records.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "game/online/highscores.h"
#include "tests/support/temp_files.h"

namespace {

struct FuzzHost : HostServices {
    FuzzHost() {
        mRoot = MakeTempFolder("fuzz_pending_");
        if (mRoot.empty()) mRoot = "/tmp";
        std::error_code ignored;
        std::filesystem::create_directories(mRoot + "/sandbox/recordings", ignored);
    }
    bool AddToUpdateList(Object*) override { return true; }
    // Plain writes: the files are thrown away, so nothing needs to reach the disk.
    bool WriteFile(const char* path, const char* bytes, int count) override {
        FILE* f = std::fopen(FixPath(path).c_str(), "wb");
        if (!f) return false;
        const bool ok =
            count <= 0 || std::fwrite(bytes, 1, static_cast<size_t>(count), f) == static_cast<size_t>(count);
        return std::fclose(f) == 0 && ok;
    }
};

void Check(bool ok) {
    if (!ok) __builtin_trap();
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    static bool once = [] {
        SetHost(&host);
        gConsole.mEnabled = 0;
        setenv("QVX_API_URL", "http://127.0.0.1:9/api/v1", 1);
        StartBackendPlazaro();
        OnlineHooks hooks;
        hooks.rec3Folder = [] { return host.mRoot + "/sandbox/recordings"; };
        SetOnlineHooks(hooks);
        return true;
    }();
    (void)once;
    const std::string file = host.mRoot + "/sandbox/highscores.pending";
    {
        std::ofstream out(file, std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    ResetHighscoresForTests();
    HighscoresStart();
    const std::map<int, Win> first = WinsForTests();
    // Waiting, or set aside (a line naming no content).
    for (const auto& [level, win] : first)
        Check(level > 0 && (win.state == 0 || win.state == 5) && win.recording.size() <= 255);
    SavePending();
    const std::string written = Read(file);
    Check(first.empty()
              ? !std::filesystem::exists(file) || written == std::string(reinterpret_cast<const char*>(data), size)
              : ParsePending(written).size() == first.size());
    ResetHighscoresForTests();
    HighscoresStart();
    const std::map<int, Win>& second = WinsForTests();
    Check(second.size() == first.size());
    for (const auto& [level, win] : first) {
        auto it = second.find(level);
        Check(it != second.end() && it->second.ticks == win.ticks && it->second.recording == win.recording &&
              it->second.levelSha256 == win.levelSha256 && it->second.state == win.state);
    }
    return 0;
}
