// A FileLock is seen by every other holder and goes with its holder, also
// when the holder is killed.

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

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

}  // namespace
