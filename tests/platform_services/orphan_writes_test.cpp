// Writes killed before their rename leave "<target>.~<pid>.<serial>" beside
// the target; the next start-up removes those whose writer is gone.

#include <fcntl.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "engine/app/app_host.h"
#include "engine/foundation/host.h"
#include "engine/platform/cloud_store.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

constexpr int kSaveBytes = 1 << 21;

// A temporary file held open and locked as its writer holds it.
class HeldFile {
public:
    explicit HeldFile(const fs::path& path) : mFd(open(path.c_str(), O_RDWR | O_CLOEXEC)) {
        EXPECT_GE(mFd, 0) << path;
        EXPECT_EQ(HoldWriteTemporary(mFd, path.string()), TemporaryHold::kHeld) << path;
    }
    ~HeldFile() {
        if (mFd >= 0) close(mFd);
    }
    HeldFile(const HeldFile&) = delete;
    HeldFile& operator=(const HeldFile&) = delete;

private:
    int mFd;
};

class OrphanedWrites : public PlatformTest {
protected:
    // Every temporary file of a write under the folder.
    std::vector<fs::path> Orphans(const fs::path& folder) const {
        std::vector<fs::path> found;
        std::error_code ignored;
        for (auto it = fs::recursive_directory_iterator(folder, ignored); it != fs::recursive_directory_iterator();
             it.increment(ignored))
            if (it->is_regular_file() && OS_Core::IsWriteTemporaryName(it->path().filename().c_str(), nullptr))
                found.push_back(it->path());
        return found;
    }
    // A process id that no process has: a child's after it was reaped.
    static long GoneProcess() {
        pid_t child = fork();
        if (child == 0) _exit(0);
        waitpid(child, nullptr, 0);
        return child;
    }
};

TEST_F(OrphanedWrites, NamesOfTheWritersTemporaryFiles) {
    struct Case {
        const char* name;
        bool temporary;
        long pid;
    } cases[] = {
        {"settings.txt.~1234.0", true, 1234},
        {"RESUME_NOVICELEVEL.sav.~7.15", true, 7},
        {"a.~b.~42.3", true, 42},
        {"settings.txt", false, 0},
        {".~12.3", false, 0},
        {"x.~12.", false, 0},
        {"x.~.3", false, 0},
        {"x.~12.3a", false, 0},
        {"x.~1a.3", false, 0},
        {"x.~0.3", false, 0},
        {"x.~12.3.4", false, 0},
        {"x.tmp~AbC123", false, 0},
    };
    for (const Case& c : cases) {
        long pid = 0;
        EXPECT_EQ(OS_Core::IsWriteTemporaryName(c.name, &pid), c.temporary) << c.name;
        if (c.temporary) {
            EXPECT_EQ(pid, c.pid) << c.name;
        }
    }
}

// Writers killed during their saves, again and again, as a crash would; the
// targets stay whole, and the start-up after them leaves no orphan.
TEST_F(OrphanedWrites, KillsDuringSavesLeaveNoOrphanAfterARestart) {
    const char* const targets[] = {"sandbox://RESUME_NOVICELEVEL.sav", "sandbox://settings.txt",
                                   "sandbox://EXTRALEVELS64/mine.quorlet"};
    std::mt19937 random(7);
    size_t seen = 0;
    for (int kill = 0; kill < 60 && seen < 3; ++kill) {
        pid_t child = fork();
        if (child == 0) {
            std::string bytes(kSaveBytes, '\0');
            for (unsigned n = 0;; ++n) {
                std::fill(bytes.begin(), bytes.end(), static_cast<char>('a' + n % 26));
                OS_Core::WriteFile(targets[n % 3], bytes.data(), kSaveBytes);
            }
        }
        ASSERT_GT(child, 0);
        // Kill while one of the writer's temporary files is there, however
        // slowly a busy machine runs it; then a little later at random.
        for (int wait = 0; wait < 10000 && Orphans(root).size() <= seen; ++wait) usleep(200);
        usleep(random() % 3000);
        ::kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        seen = Orphans(root).size();
    }
    ASSERT_GT(seen, 0u) << "no kill fell inside a write";

    // A file its writer holds (this process's, as every write's is) and
    // other names stay.
    const fs::path running = Sandbox() + "settings.txt.~" + std::to_string(getpid()) + ".99";
    const fs::path other = Sandbox() + "notes.~draft";
    WriteReal(running, "in progress");
    const HeldFile held(running);
    WriteReal(other, "mine");
    // Orphans in the cloud store and the cache folder go as well.
    const long gone = GoneProcess();
    const fs::path cloud = OS_Core::CloudStoreFolder() + "settings.txt.~" + std::to_string(gone) + ".1";
    const fs::path cache = root / "cache/TestApp/thumbs" / ("t.png.~" + std::to_string(gone) + ".2");
    WriteReal(cloud, "half");
    WriteReal(cache, "half");

    const size_t before = Orphans(root).size();
    EXPECT_EQ(static_cast<size_t>(RemoveOrphanedWrites()), before - 1);
    EXPECT_EQ(Orphans(root), std::vector<fs::path>{running});
    EXPECT_TRUE(fs::exists(other));

    // Every target that was written is whole: one writer's bytes throughout.
    for (const char* target : targets) {
        const std::string real = Common::FixPath(target);
        if (!fs::exists(real)) continue;
        const std::string bytes = ReadReal(real);
        ASSERT_EQ(bytes.size(), static_cast<size_t>(kSaveBytes)) << target;
        EXPECT_EQ(std::count(bytes.begin(), bytes.end(), bytes[0]), kSaveBytes) << target;
    }
}

// The foundation's own writer (used before a platform is installed) names
// its temporary files as the platform's does, so a killed one is swept too.
TEST_F(OrphanedWrites, AKilledFoundationWriterLeavesAnOrphanTheSweepKnows) {
    const fs::path folder = Sandbox() + "plain";
    fs::create_directories(folder);
    const std::string target = (folder / "save.bin").string();
    pid_t child = fork();
    if (child == 0) {
        // A file size limit ends the writer mid-write, as a kill would.
        rlimit none{0, 0};
        setrlimit(RLIMIT_CORE, &none);
        rlimit small{4096, 4096};
        setrlimit(RLIMIT_FSIZE, &small);
        HostServices host;
        const std::string bytes(65536, 'x');
        host.WriteFile(target.c_str(), bytes.data(), static_cast<int>(bytes.size()));
        _exit(0);
    }
    ASSERT_GT(child, 0);
    int status = 0;
    waitpid(child, &status, 0);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    std::vector<std::string> left;
    for (const auto& entry : fs::directory_iterator(folder)) left.push_back(entry.path().filename());
    ASSERT_EQ(left.size(), 1u);
    long pid = 0;
    EXPECT_TRUE(OS_Core::IsWriteTemporaryName(left[0].c_str(), &pid)) << left[0];
    EXPECT_EQ(pid, static_cast<long>(child));
    EXPECT_EQ(OS_Core::RemoveOrphanedWrites(folder.c_str()), 1);
    EXPECT_TRUE(fs::is_empty(folder));
}

// A write in progress in another process, whose id means nothing here (a
// process of another PID namespace sharing the folder): its lock keeps its
// file, and once the writer has ended the file goes.
TEST_F(OrphanedWrites, AWriterOfAnotherPidNamespaceIsKnownByItsLock) {
    const long gone = GoneProcess();
    const fs::path writing = Sandbox() + "RESUME_NOVICELEVEL.sav.~" + std::to_string(gone) + ".0";
    WriteReal(writing, "half a save");
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t writer = fork();
    if (writer == 0) {
        const int fd = open(writing.c_str(), O_RDWR | O_CLOEXEC);
        const char answer = fd >= 0 && HoldWriteTemporary(fd, writing.string()) == TemporaryHold::kHeld ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        for (;;) pause();
    }
    ASSERT_GT(writer, 0);
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    close(ready[0]);
    close(ready[1]);
    EXPECT_EQ(answer, 'y');
    EXPECT_EQ(OS_Core::RemoveOrphanedWrites(Sandbox().c_str()), 0);
    EXPECT_EQ(ReadReal(writing), "half a save");
    ::kill(writer, SIGKILL);
    waitpid(writer, nullptr, 0);
    EXPECT_EQ(OS_Core::RemoveOrphanedWrites(Sandbox().c_str()), 1);
    EXPECT_FALSE(fs::exists(writing));
}

// A writer that made its file an instant before a sweep removed it makes
// another: writes and sweeps side by side never lose a write.
TEST_F(OrphanedWrites, WritesBesideSweepsAllLand) {
    const pid_t sweeper = fork();
    if (sweeper == 0) {
        for (;;) OS_Core::RemoveOrphanedWrites(Sandbox().c_str());
    }
    ASSERT_GT(sweeper, 0);
    const std::string bytes(1 << 16, 's');
    int failed = 0;
    for (int n = 0; n < 300; ++n)
        if (!OS_Core::WriteFile("sandbox://busy.bin", bytes.data(), static_cast<int>(bytes.size()))) ++failed;
    ::kill(sweeper, SIGKILL);
    waitpid(sweeper, nullptr, 0);
    EXPECT_EQ(failed, 0);
    EXPECT_EQ(ReadReal(Sandbox() + "busy.bin"), bytes);
}

TEST_F(OrphanedWrites, LinksAreNotFollowed) {
    const long gone = GoneProcess();
    const fs::path outside = root / "outside";
    const fs::path orphan = outside / ("a.sav.~" + std::to_string(gone) + ".0");
    WriteReal(orphan, "not ours");
    fs::create_directories(Sandbox());
    fs::create_directory_symlink(outside, Sandbox() + "link");
    EXPECT_EQ(OS_Core::RemoveOrphanedWrites(Sandbox().c_str()), 0);
    EXPECT_TRUE(fs::exists(orphan));
}

}  // namespace
