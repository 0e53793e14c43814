// Worker threads and the lock table.

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <fstream>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "engine/platform/os_core_threads.h"

namespace {

// Checks the lock table and the thread helpers of OS_Core. The table belongs to the whole process,
// so the PlatformLocks fixture empties it before and after each case, which lets the cases expect
// exact handle numbers. Whether a lock is held is seen from outside, through a Contender thread
// that tries to take it once and reports whether it got in. The PlatformThreads cases use no
// locks: they check priority arithmetic, a detached start and how a failed start is explained.
class PlatformLocks : public ::testing::Test {
protected:
    void SetUp() override { OS_Core::ReleaseAllThreadLocks(); }
    void TearDown() override { OS_Core::ReleaseAllThreadLocks(); }
};

// Another thread that takes the lock once; joined on destruction.
class Contender {
public:
    explicit Contender(int handle)
        : mThread([this, handle] {
              OS_Core::ThreadLock(handle);
              mEntered = true;
              OS_Core::ThreadUnlock(handle);
          }) {}
    // The join waits until the thread has had the lock, so a case has to give up its own hold
    // before its Contender leaves scope, or it hangs here.
    ~Contender() { mThread.join(); }
    bool EnteredWithin(int ms) {
        // Polls in steps of 5 ms, so a limit of 50 means at most ten sleeps, and a limit of 5000
        // costs that long only when the lock stays taken.
        for (int waited = 0; waited < ms && !mEntered; waited += 5)
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        return mEntered;
    }

private:
    // Declared before mThread because members are initialised in declaration order: the flag must
    // exist before the thread that sets it starts.
    std::atomic<bool> mEntered{false};
    std::thread mThread;
};

}  // namespace

TEST_F(PlatformLocks, HandlesTakeTheFirstFreeSlot) {
    EXPECT_EQ(OS_Core::CreateThreadLock(), 0);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 1);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 2);
    OS_Core::ReleaseThreadLock(1);
    // Releasing slot 1 leaves a hole and the size stays 3; the next handle fills the hole, and
    // only the one after it extends the table to slot 3.
    EXPECT_EQ(OS_Core::gThreadLockList.mSize, 3);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 1);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 3);
    // Releasing twice, or a handle never made, changes nothing.
    OS_Core::ReleaseThreadLock(3);
    OS_Core::ReleaseThreadLock(3);
    OS_Core::ReleaseThreadLock(99);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 3);
}

TEST_F(PlatformLocks, InvalidHandlesAreIgnored) {
    int handle = OS_Core::CreateThreadLock();
    const int count = OS_Core::gThreadLockList.mSize;
    // With one lock made, count is 1, so the handles tried are -1, 1 and 6: below the table, just
    // past its end and well past it.
    for (int bad : {-1, count, count + 5}) {
        OS_Core::ThreadLock(bad);
        OS_Core::ThreadUnlock(bad);
        OS_Core::ReleaseThreadLock(bad);
    }
    EXPECT_EQ(OS_Core::gThreadLockList.mSize, count);
    Contender other(handle);
    EXPECT_TRUE(other.EnteredWithin(5000));
}

TEST_F(PlatformLocks, TheHolderLocksAgainAndOthersWaitForBothUnlocks) {
    int handle = OS_Core::CreateThreadLock();
    OS_Core::ThreadLock(handle);
    OS_Core::ThreadLock(handle);  // does not block
    Contender other(handle);
    // One of the two holds is still there after the first unlock, so the contender must stay out
    // both here and at the next check.
    EXPECT_FALSE(other.EnteredWithin(50));
    OS_Core::ThreadUnlock(handle);
    EXPECT_FALSE(other.EnteredWithin(50));
    OS_Core::ThreadUnlock(handle);
    EXPECT_TRUE(other.EnteredWithin(5000));
}

TEST_F(PlatformLocks, AnUnlockByAnotherThreadDoesNothing) {
    int handle = OS_Core::CreateThreadLock();
    OS_Core::ThreadLock(handle);
    // Joined at once, so the foreign unlock is over before the contender tries the lock.
    std::thread([handle] { OS_Core::ThreadUnlock(handle); }).join();
    Contender other(handle);
    EXPECT_FALSE(other.EnteredWithin(100));
    OS_Core::ThreadUnlock(handle);
    EXPECT_TRUE(other.EnteredWithin(5000));
}

TEST_F(PlatformLocks, ReleaseAllEmptiesTheTable) {
    for (int i = 0; i < 4; ++i) OS_Core::CreateThreadLock();
    OS_Core::ReleaseAllThreadLocks();
    EXPECT_EQ(OS_Core::gThreadLockList.mSize, 0);
    EXPECT_EQ(OS_Core::CreateThreadLock(), 0);
}

TEST_F(PlatformLocks, ThreadsCreateAndUseLocksAtTheSameTime) {
    constexpr int kThreads = 8, kEach = 200;
    int shared = OS_Core::CreateThreadLock();
    // A plain long on purpose: only the shared lock keeps the increments apart, and a lost one
    // would show as a total below 8 * 200 = 1600.
    long counter = 0;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&] {
            for (int i = 0; i < kEach; ++i) {
                int mine = OS_Core::CreateThreadLock();
                OS_Core::ThreadLock(shared);
                ++counter;
                OS_Core::ThreadUnlock(shared);
                OS_Core::ReleaseThreadLock(mine);
            }
        });
    }
    for (std::thread& t : threads) t.join();
    EXPECT_EQ(counter, kThreads * kEach);
    // Each thread holds at most one lock of its own at a time, so with freed slots reused the
    // table needs no more than 8 + 1 = 9.
    EXPECT_LE(OS_Core::gThreadLockList.mSize, kThreads + 1);
}

TEST(PlatformThreads, PriorityArithmeticAroundTheMidpoint) {
    struct Case {
        float value;
        int expected;
    };
    // The offset from the midpoint 10 is the value times 10, with halves rounded away from zero:
    // 0.25 gives 2.5, so 3 and 13, while -0.25 gives -3 and 7.
    const Case cases[] = {{0.0f, 0}, {1.0f, 20}, {-1.0f, 0}, {0.5f, 15}, {-0.5f, 5}, {0.25f, 13}, {-0.25f, 7}};
    for (const Case& c : cases) EXPECT_EQ(OS_Core::ThreadPriorityFor(c.value, 10), c.expected) << c.value;
    // The time-sharing policy has one priority, 0, which is always allowed.
    EXPECT_EQ(OS_Core::SetThreadPriority(0.0f), 0);
}

TEST(PlatformThreads, ThreadRunsTheFunctionDetached) {
    std::promise<int> ran;
    auto body = [](void* p) { static_cast<std::promise<int>*>(p)->set_value(42); };
    ASSERT_EQ(OS_Core::Thread(body, &ran), 0);
    auto result = ran.get_future();
    ASSERT_EQ(result.wait_for(std::chrono::seconds(5)), std::future_status::ready);
    EXPECT_EQ(result.get(), 42);
    EXPECT_NE(OS_Core::Thread(nullptr, nullptr), 0);
}

// A thread that could not start is a lack of memory only when no stack fits
// in what is left of the address space; otherwise the system refused it.
TEST(PlatformThreads, AFailedThreadIsLackOfMemoryOnlyWhenNoStackFits) {
    std::string why;
    EXPECT_FALSE(OS_Core::ThreadFailedForLackOfMemory(EAGAIN, &why));
    EXPECT_NE(why.find("the system allows no more threads"), std::string::npos) << why;
    EXPECT_TRUE(OS_Core::ThreadFailedForLackOfMemory(ENOMEM, &why));
    EXPECT_FALSE(OS_Core::ThreadFailedForLackOfMemory(EINVAL, &why));
    EXPECT_EQ(why, std::strerror(EINVAL));
    // With the address space limited to what the process maps now.
    const pid_t child = fork();
    if (child == 0) {
        std::ifstream statm("/proc/self/statm");
        uint64_t pages = 0;
        statm >> pages;
        struct rlimit limit;
        getrlimit(RLIMIT_AS, &limit);
        // The first number in statm is the mapped size in pages; the limit leaves 1 MiB above it,
        // which is too little for a thread's stack.
        limit.rlim_cur = static_cast<rlim_t>(pages * static_cast<uint64_t>(sysconf(_SC_PAGESIZE)) + (1u << 20));
        if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(3);
        std::string said;
        const bool memory = OS_Core::ThreadFailedForLackOfMemory(EAGAIN, &said);
        // Leaves by _exit so that the child runs none of the parent's exit handlers; 0 is a pass,
        // 1 a wrong answer and 3 a limit that could not be set.
        _exit(memory && said.find("memory") != std::string::npos ? 0 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}
