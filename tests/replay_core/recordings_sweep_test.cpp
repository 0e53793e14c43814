// The recordings folder named by QVX_RECORDINGS, wherever it is, loses the
// files a killed recorder left there (its temporary files and the lock files
// no game holds) when a play is next recorded in it: started afresh or
// resumed.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "engine/foundation/host.h"
#include "engine/platform/file_lock.h"
#include "engine/platform/platform_host.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"
#include "tests/support/world_text.h"

namespace {

namespace sweepfs = std::filesystem;

class SweepRecorder : public RecorderServices {};

// A process id that no process has: a child's after it was reaped.
long SweepGoneProcess() {
    const pid_t child = fork();
    if (child == 0) _exit(0);
    waitpid(child, nullptr, 0);
    return child;
}

void SweepWrite(const sweepfs::path& path) {
    sweepfs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << "half";
}

TEST(RecordingsFolderSweep, AKilledRecordersFilesGoWhenTheFolderIsNextUsed) {
    InstallPlatformHost();
    ScopedEnv env;
    SweepRecorder services;
    ScopedGameServices scoped{&services};
    // The folder is first used by a level start, or by a resume.
    for (const bool resume : {false, true}) {
        SCOPED_TRACE(resume ? "resume" : "start");
        const sweepfs::path folder = MakeTempFolder("ztp-recsweep");
        ASSERT_FALSE(folder.empty());
        env.Set("QVX_RECORDINGS", folder.c_str());
        ReplayReset();
        Rec3Reset();

        const std::string gone = std::to_string(SweepGoneProcess());
        const std::string running = std::to_string(getpid());
        // A recording's lock file goes when no game holds it.
        const sweepfs::path orphans[] = {folder / ("20250101-000000-000_A.qvxrec.~" + gone + ".0"),
                                         folder / "levels" / ("0badf00d.quorlet.~" + gone + ".3"),
                                         folder / "20250101-000000-000_D.qvxrec.lock"};
        const sweepfs::path kept[] = {folder / ("20250101-000000-000_B.qvxrec.~" + running + ".7"),
                                      folder / "20250101-000000-000_C.qvxrec", folder / "notes.~draft",
                                      folder / "20250101-000000-000_E.qvxrec.lock"};
        for (const sweepfs::path& p : orphans) SweepWrite(p);
        for (const sweepfs::path& p : kept) SweepWrite(p);
        OS_Core::FileLock held;
        ASSERT_EQ(held.Take(folder / "20250101-000000-000_E.qvxrec.lock"), OS_Core::FileLock::Result::Taken);
        // A write in progress: its writer holds its temporary file.
        const sweepfs::path writing = kept[0];
        const int writer = open(writing.c_str(), O_RDWR | O_CLOEXEC);
        ASSERT_GE(writer, 0);
        ASSERT_EQ(HoldWriteTemporary(writer, writing.string()), TemporaryHold::kHeld);

        std::unique_ptr<World> world = test_world::MakeWorld({"#....#", "#.R..#", "######"}, 2);
        if (resume) {
            Services().RecorderLoadedIdentity(String("20250101-000000-000_C.qvxrec"), 1);
            Services().RecorderLevelResumed(world.get());
        } else {
            Services().RecorderLevelStarted(world.get(), String("data://TEST.nubbo"), false);
        }
        for (const sweepfs::path& p : orphans) EXPECT_FALSE(sweepfs::exists(p)) << p;
        for (const sweepfs::path& p : kept) EXPECT_TRUE(sweepfs::exists(p)) << p;
        close(writer);
        Services().RecorderLevelEnded(world.get());
        Rec3Reset();
        ReplayReset();
    }
}

}  // namespace

namespace {

// A lock taken on a file that its name no longer leads to (removed, and made
// again, between its opening and its locking) excludes nobody: the writer
// and the sweeps take such a lock again, under the name.
TEST(RecordingLocks, ALockOnAFileNoNameLeadsToIsNoLock) {
    const std::string folder = MakeTempFolder("ztp-recording-locks");
    const std::string path = folder + "/run.qvxrec.lock";
    std::ofstream(path) << "";
    // Opened by one game as another lets go: the file goes, then its lock.
    OS_Core::FileLock late;
    ASSERT_EQ(late.Take(path), OS_Core::FileLock::Result::Taken);
    EXPECT_TRUE(ReplayLockStillNamed(late));
    ASSERT_EQ(unlink(path.c_str()), 0);
    EXPECT_FALSE(ReplayLockStillNamed(late));
    // A third game makes the file again and holds its lock.
    OS_Core::FileLock third;
    ASSERT_EQ(third.Take(path), OS_Core::FileLock::Result::Taken);
    EXPECT_TRUE(ReplayLockStillNamed(third));
    EXPECT_FALSE(ReplayLockStillNamed(late));
    third.Release();
    EXPECT_FALSE(ReplayLockStillNamed(third));
}

}  // namespace
