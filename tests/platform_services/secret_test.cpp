// The system's Secret Service backend on a session bus of the test's own.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <string>

#include "engine/platform/secret_core.h"
#include "tests/support/scoped_env.h"
#include "tests/support/temp_files.h"

namespace {

// A private session bus: dbus-daemon as a child of the test, on a
// configuration of its own that starts no services, ended and waited for
// when the bus goes (and ended by the kernel should the test process die).
class PrivateBus {
public:
    PrivateBus() {
        const std::string folder = MakeTempFolder("ztp-bus");
        const std::string config = folder + "/bus.conf";
        std::ofstream(config) << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
                                 " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
                                 "<busconfig><type>session</type><listen>unix:dir="
                              << folder
                              << "</listen><policy context=\"default\"><allow send_destination=\"*\" "
                                 "eavesdrop=\"true\"/><allow eavesdrop=\"true\"/><allow own=\"*\"/></policy>"
                                 "</busconfig>\n";
        int out[2];
        if (pipe(out) != 0) return;
        const std::string configArg = "--config-file=" + config;
        const pid_t parent = getpid();
        mPid = fork();
        if (mPid == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);
            if (getppid() != parent) _exit(127);
            dup2(out[1], 1);
            close(out[0]);
            close(out[1]);
            execlp("dbus-daemon", "dbus-daemon", "--nofork", "--print-address=1", configArg.c_str(),
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(out[1]);
        if (mPid < 0) {
            close(out[0]);
            return;
        }
        char c;
        while (read(out[0], &c, 1) == 1 && c != '\n') mAddress.push_back(c);
        close(out[0]);
    }
    ~PrivateBus() {
        if (mPid <= 0) return;
        kill(mPid, SIGTERM);
        while (waitpid(mPid, nullptr, 0) < 0 && errno == EINTR) {
        }
    }
    const std::string& Address() const { return mAddress; }
    pid_t Pid() const { return mPid; }

private:
    std::string mAddress;
    pid_t mPid = -1;
};

// First in the file: the next case loads the library into the process.
TEST(SecretCore, WithoutABusNoLibraryIsLoaded) {
    ScopedEnv env;
    env.Set("DBUS_SESSION_BUS_ADDRESS", nullptr);
    env.Set("XDG_RUNTIME_DIR", nullptr);
    std::unique_ptr<SecretBackend> secrets = Secret_Core::NewSystemBackend();
    EXPECT_FALSE(secrets->Available());
    EXPECT_EQ(dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
}

TEST(SecretCore, ABusWithoutAKeyringKeepsNothing) {
    PrivateBus bus;
    ASSERT_NE(bus.Address().find("unix:"), std::string::npos) << "dbus-daemon did not start";
    ScopedEnv env;
    env.Set("DBUS_SESSION_BUS_ADDRESS", bus.Address().c_str());
    std::unique_ptr<SecretBackend> secrets = Secret_Core::NewSystemBackend();
    testing::internal::CaptureStdout();
    const bool available = secrets->Available();
    std::string value = "unchanged";
    const bool found = secrets->Lookup("a", "b", value);
    const bool stored = secrets->Store("a", "b", "c");
    const std::string log = testing::internal::GetCapturedStdout();
    // libsecret loaded and asked the bus, which has no org.freedesktop.secrets.
    EXPECT_EQ(log, "");
    EXPECT_NE(dlopen("libsecret-1.so.0", RTLD_NOW | RTLD_NOLOAD), nullptr);
    EXPECT_FALSE(available);
    EXPECT_FALSE(found);
    EXPECT_EQ(value, "unchanged");
    EXPECT_FALSE(stored);
}

// The daemon the bus started is gone once the bus is.
TEST(SecretCore, ThePrivateBusEndsItsDaemon) {
    pid_t pid = -1;
    {
        PrivateBus bus;
        ASSERT_NE(bus.Address().find("unix:"), std::string::npos) << "dbus-daemon did not start";
        pid = bus.Pid();
        ASSERT_GT(pid, 0);
        EXPECT_EQ(kill(pid, 0), 0);
    }
    errno = 0;
    EXPECT_EQ(kill(pid, 0), -1);
    EXPECT_EQ(errno, ESRCH);
}

}  // namespace
