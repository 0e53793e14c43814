// The signals a running game gets: quit signals become a quit at the next
// pump, the others are ignored, and a library's own handler of SIGUSR1 or
// SIGUSR2 keeps only the signals the process sends itself.
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

#include "tests/platform_window/platform_test_support.h"

namespace {

// Sends the signal to this thread as if the process pid had sent it; it is
// handled before the call returns.
void SignalFrom(int signal, pid_t pid) {
    siginfo_t info = {};
    info.si_signo = signal;
    info.si_code = SI_QUEUE;
    info.si_pid = pid;
    info.si_uid = getuid();
    ASSERT_EQ(syscall(SYS_rt_tgsigqueueinfo, getpid(), gettid(), signal, &info), 0) << errno;
}

volatile sig_atomic_t gLibraryCalls = 0;
volatile sig_atomic_t gLibrarySender = 0;

void LibraryHandler(int, siginfo_t* info, void*) {
    gLibraryCalls = gLibraryCalls + 1;
    gLibrarySender = info ? info->si_pid : -1;
}

class QuitSignals : public PlatformWindowTest {
protected:
    void SetUp() override {
        PlatformWindowTest::SetUp();
        DropPendingMessages();
        OS_Core::gWantShutdown = false;
    }
    void TearDown() override {
        OS_Core::gWantShutdown = false;
        PlatformWindowTest::TearDown();
    }
};

TEST_F(QuitSignals, EachAsksForOneQuitThatThePumpSees) {
    for (int signal : {SIGHUP, SIGTERM, SIGINT}) {
        OS_Core::gWantShutdown = false;
        ASSERT_EQ(raise(signal), 0);
        EXPECT_TRUE(OS_Core::QuitWaiting()) << signal;
        EXPECT_FALSE(OS_Core::WantShutdown()) << signal;
        OS_Core::Pump();
        EXPECT_TRUE(OS_Core::WantShutdown()) << signal;
        // Seen once: a quit that a test takes back stays taken back.
        OS_Core::gWantShutdown = false;
        OS_Core::Pump();
        EXPECT_FALSE(OS_Core::WantShutdown()) << signal;
    }
}

TEST_F(QuitSignals, OthersAskNothingAndAClosedPipeOnlyFailsItsWrites) {
    for (int signal : {SIGPIPE, SIGUSR1, SIGUSR2}) {
        ASSERT_EQ(raise(signal), 0);
        EXPECT_FALSE(OS_Core::QuitWaiting()) << signal;
        OS_Core::Pump();
        EXPECT_FALSE(OS_Core::WantShutdown()) << signal;
    }
    int ends[2];
    ASSERT_EQ(pipe(ends), 0);
    close(ends[0]);
    EXPECT_EQ(write(ends[1], "x", 1), -1);
    EXPECT_EQ(errno, EPIPE);
    close(ends[1]);
    OS_Core::Pump();
    EXPECT_FALSE(OS_Core::WantShutdown());
}

TEST_F(QuitSignals, ALibrarysUserSignalHandlerKeepsOnlyTheProcesssOwnSignals) {
    OS_Core::HandOverUserSignals();
    struct sigaction now = {};
    ASSERT_EQ(sigaction(SIGUSR1, nullptr, &now), 0);
    EXPECT_EQ(now.sa_handler, SIG_DFL);
    // The library puts its handler in place, as the web engine does.
    struct sigaction library = {};
    library.sa_sigaction = LibraryHandler;
    library.sa_flags = SA_SIGINFO | SA_RESTART;
    sigfillset(&library.sa_mask);
    ASSERT_EQ(sigaction(SIGUSR1, &library, nullptr), 0);
    OS_Core::TakeBackUserSignals();

    gLibraryCalls = 0;
    SignalFrom(SIGUSR1, getpid());
    EXPECT_EQ(gLibraryCalls, 1);
    EXPECT_EQ(gLibrarySender, getpid());
    // From another process: ignored, as without the library.
    SignalFrom(SIGUSR1, getpid() + 1);
    SignalFrom(SIGUSR1, 1);
    EXPECT_EQ(gLibraryCalls, 1);
    // SIGUSR2, which the library left alone, stays ignored.
    SignalFrom(SIGUSR2, getpid());
    EXPECT_EQ(gLibraryCalls, 1);
    OS_Core::Pump();
    EXPECT_FALSE(OS_Core::WantShutdown());

    // Back to the game's own handlers for the tests that follow.
    OS_Core::HandOverUserSignals();
    OS_Core::TakeBackUserSignals();
    SignalFrom(SIGUSR1, getpid());
    EXPECT_EQ(gLibraryCalls, 1);
}

}  // namespace
