// HighScoreList::Load over hostile score files: the input is written as the
// list's file under a temporary sandbox, loaded into 100 places, saved and
// loaded again. Places past the first empty one stay empty, indexes outside
// the list answer nothing, and a save and a load give the same places back.

#include <stdlib.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "engine/foundation/host.h"
#include "game/online/highscore_list.h"
#include "tests/support/temp_files.h"

namespace {

// An application exists (settings are saved only then); files live under a
// folder of this process.
struct FuzzHost : HostServices {
    FuzzHost() {
        mRoot = MakeTempFolder("fuzz_highscores_");
        if (mRoot.empty()) mRoot = "/tmp";
        std::error_code ignored;
        std::filesystem::create_directories(mRoot + "/sandbox", ignored);
    }
    bool HasApp() override { return true; }
    bool AppIsQuit() override { return false; }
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

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static FuzzHost host;
    SetHost(&host);
    const char* file = "sandbox://HS64_0.HS";
    Check(host.WriteFile(file, reinterpret_cast<const char*>(data), static_cast<int>(size)));
    HighScoreList list;
    list.mLowerIsBetter = true;
    list.SetScoreCount(100);
    list.Load(file);
    bool empty = false;
    for (int i = 0; i < 100; ++i) {
        if (empty) Check(list.GetScore(i) == 0 && list.GetName(i).c()[0] == 0);
        if (list.GetScore(i) == 0) empty = true;
    }
    Check(list.GetScore(-1) == 0 && list.GetScore(100) == 0 && list.GetName(100).c()[0] == 0);
    list.IsHighScore(500);

    list.Save();
    HighScoreList again;
    again.SetScoreCount(100);
    again.Load(file);
    for (int i = 0; i < 100 && list.GetScore(i) != 0; ++i) {
        Check(again.GetScore(i) == list.GetScore(i));
        Check(std::strcmp(again.GetName(i).c(), list.GetName(i).c()) == 0);
    }
    list.AddScore("FUZZ", 400);
    // The input as another computer's list merged into this one: the places
    // stay in rank order, none after an empty one, and this list's own stay.
    HighScoreList merged;
    merged.mLowerIsBetter = true;
    merged.SetScoreCount(100);
    merged.AddScore("MINE", 300);
    merged.MergeText(std::string(reinterpret_cast<const char*>(data), size));
    bool found = false;
    for (int i = 0; i < 100; ++i) {
        if (i > 0 && merged.GetScore(i) != 0) Check(merged.GetScore(i - 1) != 0);
        if (i > 0 && merged.GetScore(i) != 0) Check(merged.GetScore(i - 1) <= merged.GetScore(i));
        found = found || (merged.GetScore(i) == 300 && std::strcmp(merged.GetName(i).c(), "MINE") == 0);
    }
    Check(found || merged.GetScore(99) != 0);
    SetHost(nullptr);
    return 0;
}
