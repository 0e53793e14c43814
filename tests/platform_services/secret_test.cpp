// The system's Secret Service backend on a session bus of the test's own.

#include <dlfcn.h>
#include <gtest/gtest.h>
#include <signal.h>

#include <sstream>
#include <string>

#include "engine/platform/secret_core.h"
#include "tests/support/command_output.h"
#include "tests/support/scoped_env.h"

namespace {

// A private session bus: dbus-daemon forks and prints its address and pid.
class PrivateBus {
public:
    PrivateBus() {
        std::istringstream lines(CommandOutput("dbus-daemon --session --fork --print-address=1 --print-pid=1"));
        std::getline(lines, mAddress);
        lines >> mPid;
    }
    ~PrivateBus() {
        if (mPid > 0) kill(mPid, SIGTERM);
    }
    const std::string& Address() const { return mAddress; }

private:
    std::string mAddress;
    pid_t mPid = 0;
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

}  // namespace
