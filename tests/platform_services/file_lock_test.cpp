// A FileLock is seen by every other holder and goes with its holder, also
// when the holder is killed.

#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/file_stamp.h"
#include "engine/platform/file_lock.h"
#include "tests/support/temp_files.h"

namespace {

using OS_Core::FileLock;
using OS_Core::FileLockHeld;

TEST(FileLockTest, OneHolderAtATimeInOneProcess) {
    const std::string path = MakeTempFolder("ztp_lock_") + "/game.lock";
    FileLock first;
    FileLock second;
    EXPECT_FALSE(FileLockHeld(path));  // missing file
    ASSERT_EQ(first.Take(path), FileLock::Result::Taken);
    EXPECT_TRUE(first.Holds());
    EXPECT_TRUE(FileLockHeld(path));
    EXPECT_EQ(second.Take(path), FileLock::Result::Held);
    EXPECT_FALSE(second.Holds());
    FileLock moved = std::move(first);
    EXPECT_TRUE(FileLockHeld(path));
    moved.Release();
    EXPECT_FALSE(FileLockHeld(path));
    EXPECT_EQ(second.Take(path), FileLock::Result::Taken);
}

// Holders that remove the lock file as they let go (the recordings' names)
// beside takers that make it: a taker whose file went between its making
// and its opening makes it again, and never takes a file it can't open for
// no lock at all.
TEST(FileLockTest, AFileRemovedAsATakerOpensItIsMadeAgain) {
    const std::string path = MakeTempFolder("ztp_lock_") + "/name.qvxrec.lock";
    std::atomic<int> failed{0};
    std::vector<std::thread> takers;
    for (int t = 0; t < 4; ++t) {
        takers.emplace_back([&] {
            for (int i = 0; i < 3000; ++i) {
                FileLock lock;
                const FileLock::Result taken = lock.Take(path);
                if (taken == FileLock::Result::Failed) ++failed;
                if (taken != FileLock::Result::Taken) continue;
                RemoveHeldLockFile(lock.Path(), lock.Fd());
                lock.Release();
            }
        });
    }
    for (std::thread& taker : takers) taker.join();
    EXPECT_EQ(failed.load(), 0);
}

TEST(FileLockTest, AKilledHolderLeavesItFree) {
    const std::string path = MakeTempFolder("ztp_lock_") + "/note.txt";
    int ready[2];
    ASSERT_EQ(pipe(ready), 0);
    const pid_t child = fork();
    if (child == 0) {
        FileLock lock;
        const char answer = lock.Take(path) == FileLock::Result::Taken ? 'y' : 'n';
        (void)!write(ready[1], &answer, 1);
        for (;;) pause();
    }
    char answer = 0;
    ASSERT_EQ(read(ready[0], &answer, 1), 1);
    EXPECT_EQ(answer, 'y');
    EXPECT_TRUE(FileLockHeld(path));
    FileLock mine;
    EXPECT_EQ(mine.Take(path), FileLock::Result::Held);
    kill(child, SIGKILL);
    waitpid(child, nullptr, 0);
    close(ready[0]);
    close(ready[1]);
    EXPECT_FALSE(FileLockHeld(path));
    EXPECT_EQ(mine.Take(path), FileLock::Result::Taken);
}

TEST(FileLockTest, MissingFilesAndLinks) {
    const std::string folder = MakeTempFolder("ztp_lock_");
    FileLock lock;
    std::string why;
    EXPECT_EQ(lock.Take(folder + "/absent", false, &why), FileLock::Result::Failed);
    EXPECT_FALSE(why.empty());
    EXPECT_EQ(lock.Take(folder + "/no/such/folder/x", true, &why), FileLock::Result::Failed);
    ASSERT_EQ(symlink((folder + "/target").c_str(), (folder + "/link").c_str()), 0);
    EXPECT_EQ(lock.Take(folder + "/link", true, &why), FileLock::Result::Failed);
    EXPECT_FALSE(FileLockHeld(folder + "/link"));
}

// Nothing at the name makes a lock or a look wait: a FIFO's open would
// until a writer came.
TEST(FileLockTest, OnlyRegularFilesAndNothingWaits) {
    const std::string folder = MakeTempFolder("ztp_lock_");
    ASSERT_EQ(mkfifo((folder + "/fifo").c_str(), 0600), 0);
    ASSERT_EQ(mkdir((folder + "/dir").c_str(), 0700), 0);
    for (const char* name : {"/fifo", "/dir"}) {
        FileLock lock;
        std::string why;
        EXPECT_EQ(lock.Take(folder + name, true, &why), FileLock::Result::Failed) << name;
        EXPECT_FALSE(why.empty()) << name;
        EXPECT_FALSE(lock.LockRefused()) << name;
        EXPECT_FALSE(FileLockHeld(folder + name)) << name;
    }
}

// A folder's own lock: one holder at a time, the folder's files untouched.
TEST(FileLockTest, FolderLocks) {
    const std::string folder = MakeTempFolder("ztp_lock_");
    FileLock first;
    FileLock second;
    ASSERT_EQ(first.TakeFolder(folder), FileLock::Result::Taken);
    EXPECT_EQ(second.TakeFolder(folder), FileLock::Result::Held);
    std::string why;
    EXPECT_EQ(second.TakeFolder(folder + "/missing", &why), FileLock::Result::Failed);
    EXPECT_FALSE(why.empty());
    first.Release();
    EXPECT_EQ(second.TakeFolder(folder), FileLock::Result::Taken);
}

// A lock file another user can't open (mode 0600, another owner) is still
// seen held, through the system's list of locks.
TEST(FileLockTest, AHeldFileThatCannotBeOpenedIsSeenHeld) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to look as another user";
    const std::string folder = MakeTempFolder("ztp_lock_");
    ASSERT_EQ(chmod(folder.c_str(), 0755), 0);
    const std::string path = folder + "/game.lock";
    FileLock lock;
    ASSERT_EQ(lock.Take(path), FileLock::Result::Taken);
    const auto seenByAnother = [&] {
        const pid_t child = fork();
        if (child == 0) {
            if (setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
            if (access(path.c_str(), R_OK) == 0) _exit(4);
            _exit(FileLockHeld(path) ? 1 : 0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };
    EXPECT_EQ(seenByAnother(), 1);
    lock.Release();
    EXPECT_EQ(seenByAnother(), 0);
}

}  // namespace
