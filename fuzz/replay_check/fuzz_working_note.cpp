// The note of a replay's working files read by the sweep of a start: any
// bytes as the note of an ended process, in a per-user folder that also
// holds the player's files. The sweep removes no file but a save under a
// replay's name or a level that holds what a note says, and never one
// outside the folder; the note goes. First, what the writer notes (a save
// and a level, the process then ending without removing them) is read back
// and swept.

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "engine/platform/platform_host.h"
#include "fuzz/replay/fuzz_time_limit.h"
#include "game/replay/replay.h"
#include "tests/support/temp_files.h"

namespace {

std::string gHome;
std::string gSandbox;  // real, ending in '/'

void Write(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
}

std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The player's files, and one beside the per-user folder.
void PlantPlayersFiles() {
    Write(gSandbox + "settings.txt", "Autofix=true\n");
    Write(gSandbox + "RESUME_NOVICELEVEL.sav", "SAVE");
    std::filesystem::create_directories(gSandbox + "EXTRALEVELS64");
    Write(gSandbox + "EXTRALEVELS64/MINE.nubbo", "MINE");
    Write(gHome + "/outside.sav", "OUTSIDE");
}

void CheckPlayersFiles() {
    if (Read(gSandbox + "settings.txt") != "Autofix=true\n" || Read(gSandbox + "RESUME_NOVICELEVEL.sav") != "SAVE" ||
        Read(gSandbox + "EXTRALEVELS64/MINE.nubbo") != "MINE" || Read(gHome + "/outside.sav") != "OUTSIDE")
        __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    AddRecordingTimeLimit(argc, argv);
    gHome = MakeTempFolder("ztp-fuzznote-", "/dev/shm");
    if (gHome.empty()) gHome = MakeTempFolder("ztp-fuzznote-");
    if (gHome.empty()) std::abort();
    setenv("HOME", gHome.c_str(), 1);
    setenv("XDG_DATA_HOME", (gHome + "/data").c_str(), 1);
    InstallPlatformHost();
    gSandbox = Host().FixPath("sandbox://");
    if (gSandbox.empty()) std::abort();
    if (gSandbox.back() != '/') gSandbox += '/';
    std::filesystem::create_directories(gSandbox);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(gSandbox, error))
        std::filesystem::remove_all(entry.path(), error);
    PlantPlayersFiles();

    // What the writer notes, left by a process that ended: swept.
    ReplayReset();
    const std::string save = "replay_" + ReplayWorkingTag() + "_1.sav";
    const std::string level = "replay_level_" + ReplayWorkingTag() + ".nubbo";
    ReplayNoteWorkingSave("sandbox://" + save);
    ReplayNoteWorkingFile("sandbox://" + level, "LEVEL");
    Write(gSandbox + save, "WORKING");
    Write(gSandbox + level, "LEVEL");
    ReplayForgetWorkingFiles();
    if (ReplaySweepWorkingFiles() != 2 || std::filesystem::exists(gSandbox + save) ||
        std::filesystem::exists(gSandbox + level))
        __builtin_trap();
    CheckPlayersFiles();

    // Any bytes as a note.
    Write(gSandbox + "replay_working_99.txt", std::string(reinterpret_cast<const char*>(data), size));
    ReplaySweepWorkingFiles();
    if (std::filesystem::exists(gSandbox + "replay_working_99.txt")) __builtin_trap();
    CheckPlayersFiles();
    ReplayReset();
    return 0;
}
