// Per-user folders under homes the environment makes odd: a "://" in a
// folder's name, a path longer than the old 2,048-byte buffers, and no home
// at all (HOME unset and no passwd entry), where the folders fall back to
// the shared temporary folder and one another user made there is refused.

#include <pwd.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>
#include <vector>

#include "engine/platform/os_core_files.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

class OddHomes : public PlatformTest {};

// A "://" in a folder's name is no scheme, and a real path is taken as it
// is, aliases and all: nothing resolves to a relative path.
TEST_F(OddHomes, AFolderNameWithASchemeMarkStaysAFolder) {
    const std::string home = (root / "odd://home").string();
    env.Set("XDG_DATA_HOME", (home + "/data").c_str());
    OS_Core::ResetFolderCache();
    const std::string sandbox = home + "/data/TestApp/_sandbox/";
    const struct {
        const char* path;
        std::string real;
    } cases[] = {
        {"sandbox://a\\b.txt", sandbox + "a/b.txt"},
        {"social://s", sandbox + "_social/s"},
    };
    for (const auto& c : cases) EXPECT_EQ(Common::FixPath(c.path), c.real) << c.path;
    // A real path under it resolves to itself, backslashes included, also
    // while an alias would match inside it.
    const std::string real = sandbox + "x\\y.txt";
    EXPECT_EQ(Common::FixPath(real.c_str()), real);
    OS_Core::LocationAlias("home/", "elsewhere/");
    EXPECT_EQ(Common::FixPath(real.c_str()), real);
    OS_Core::LocationAlias("home/", "");
    // A relative text whose "://" follows a '/' has no scheme either.
    EXPECT_EQ(Common::FixPath("a/b://c"), "a/b://c");
    // Written where it belongs, nothing in the working folder.
    EXPECT_TRUE(OS_Core::WriteFile("sandbox://kept.txt", "k", 1));
    EXPECT_EQ(ReadReal(sandbox + "kept.txt"), "k");
}

// Homes up to what the system takes resolve; a per-user folder past it is
// told, not cut.
TEST_F(OddHomes, LongHomesResolveUpToTheSystemsLimit) {
    std::string home = root.string();
    while (home.size() < 2100) home += "/" + std::string(200, 'h');
    env.Set("XDG_DATA_HOME", (home + "/data").c_str());
    OS_Core::ResetFolderCache();
    EXPECT_EQ(Common::FixPath("sandbox://s.txt"), home + "/data/TestApp/_sandbox/s.txt");
    EXPECT_EQ(OS_Core::SandboxFolderProblem(), "");
    while (home.size() < 4100) home += "/" + std::string(200, 'h');
    env.Set("XDG_DATA_HOME", home.c_str());
    OS_Core::ResetFolderCache();
    EXPECT_EQ(Common::FixPath("sandbox://s.txt"), "");
    const std::string problem = OS_Core::SandboxFolderProblem();
    EXPECT_NE(problem.find("more than the 4095 the system takes"), std::string::npos) << problem;
}

// A per-user folder that fits but is long: the kinds of file whose paths in
// it (with the writer's temporary suffix) would pass the system's 4,095
// bytes are named, those of fixed names whole, the others by the longest
// name that still fits; none when all fit.
TEST(KeptFiles, TheKindsThatCannotBeKeptAreNamedExactly) {
    OS_Core::SetKeptFileKinds({
        {"the settings", 12},
        {"your levels", 22, 1, 200},
        {"recordings", 11, 27, 231},
    });
    const struct {
        size_t folder;
        const char* unkept;
    } cases[] = {
        {3000, ""},
        // 4,095 - 3,833 - 20 = 242 bytes below the folder: "recordings/" and
        // a recording's longest name.
        {3833, ""},
        {3834, "recordings whose names are longer than 230 bytes"},
        {3900,
         "your levels whose names are longer than 153 bytes and recordings whose names are longer than 164 bytes"},
        {4050, "your levels whose names are longer than 3 bytes and recordings"},
        {4063, "your levels and recordings"},
        {4064, "the settings, your levels and recordings"},
        {4095, "the settings, your levels and recordings"},
    };
    for (const auto& c : cases) EXPECT_EQ(OS_Core::UnkeptFileKinds(c.folder), c.unkept) << c.folder;
    OS_Core::SetKeptFileKinds({});
    EXPECT_EQ(OS_Core::UnkeptFileKinds(4000), "");
}

// The per-user folder under a long home: the files that can't be kept are
// told, the folder itself is usable; the whole folder's problem only when
// it can't be.
TEST_F(OddHomes, ALongFolderTellsWhichFilesCannotBeKept) {
    OS_Core::SetKeptFileKinds({{"the settings", 12}, {"recordings", 11, 27, 231}});
    std::string home = root.string();
    while (home.size() < 3600) home += "/" + std::string(200, 'h');
    const std::string sandboxTail = "/TestApp/_sandbox/";
    home += "/" + std::string(3900 - home.size() - 1 - sandboxTail.size(), 'h');
    env.Set("XDG_DATA_HOME", home.c_str());
    OS_Core::ResetFolderCache();
    ASSERT_EQ(Common::FixPath("sandbox://").size(), 3900u);
    EXPECT_EQ(OS_Core::SandboxFolderProblem(), "");
    EXPECT_EQ(OS_Core::SandboxFilesProblem(),
              "the per-user folder's path is 3,900 bytes long, so recordings whose names are longer than 164 bytes "
              "would have paths longer than the 4,095 bytes the system takes");
    // The settings are written there.
    EXPECT_TRUE(OS_Core::WriteFile("sandbox://settings.txt", "s", 1));
    OS_Core::SetKeptFileKinds({});
}

// Run in a child of its own: a mount namespace with an empty /tmp of its own,
// and a user with no passwd entry and no HOME. Answers what the checks saw,
// one line each.
std::string InSharedFallback(const std::function<void(std::string&)>& checks) {
    int out[2];
    if (pipe(out) != 0) return "no pipe";
    const pid_t child = fork();
    if (child == 0) {
        close(out[0]);
        std::string said;
        const uid_t user = 54321;
        if (unshare(CLONE_NEWNS) != 0 || mount("none", "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0 ||
            mount("tmpfs", "/tmp", "tmpfs", 0, "size=4m,mode=1777") != 0) {
            said = "skip: no mount namespace";
        } else if (getpwuid(user) != nullptr) {
            said = "skip: the user has a passwd entry";
        } else {
            unsetenv("HOME");
            for (const char* name : {"XDG_DATA_HOME", "XDG_CACHE_HOME", "XDG_CONFIG_HOME", "TMPDIR"}) unsetenv(name);
            checks(said);
        }
        (void)!write(out[1], said.data(), said.size());
        _exit(0);
    }
    close(out[1]);
    std::string said;
    char buffer[4096];
    ssize_t n;
    while ((n = read(out[0], buffer, sizeof buffer)) > 0) said.append(buffer, static_cast<size_t>(n));
    close(out[0]);
    waitpid(child, nullptr, 0);
    return said;
}

void Become(uid_t user) {
    if (setresgid(user, user, user) != 0 || setresuid(user, user, user) != 0) _exit(5);
}

TEST_F(OddHomes, TheSharedFallbackHomeRefusesFoldersOthersCanWrite) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root for a user without a passwd entry and a /tmp of its own";
    struct Case {
        const char* name;
        std::function<void()> prepare;  // as root, before the user takes over
        bool used;
        const char* why;
    };
    const Case cases[] = {
        {"nothing there", [] {}, true, ""},
        {"another user's",
         [] {
             mkdir("/tmp/.local", 0755);
             (void)!chown("/tmp/.local", 12345, 12345);
         },
         false, "/tmp/.local: it belongs to another user"},
        {"writable by all",
         [] {
             mkdir("/tmp/.local", 0777);
             chmod("/tmp/.local", 0777);
             (void)!chown("/tmp/.local", 54321, 54321);
         },
         false, "/tmp/.local: others can write to it"},
        {"a link",
         [] {
             mkdir("/tmp/elsewhere", 0777);
             (void)!symlink("/tmp/elsewhere", "/tmp/.local");
         },
         false, "/tmp/.local: it is a link"},
    };
    for (const Case& c : cases) {
        const std::string said = InSharedFallback([&](std::string& out) {
            c.prepare();
            Become(54321);
            OS_Core::ResetFolderCache();
            const std::string sandbox = Common::FixPath("sandbox://s.txt");
            out += "sandbox " + sandbox + "\n";
            out += "problem " + OS_Core::SandboxFolderProblem() + "\n";
            out += "home " + Common::FixPath("home://h") + "\n";
            struct stat st {};
            if (lstat("/tmp/.local", &st) == 0)
                out += "made " + std::to_string(st.st_mode & 0777) + " " + std::to_string(st.st_uid) + "\n";
        });
        if (said.rfind("skip:", 0) == 0) GTEST_SKIP() << said;
        SCOPED_TRACE(c.name);
        if (c.used) {
            EXPECT_NE(said.find("sandbox /tmp/.local/share/TestApp/_sandbox/s.txt\n"), std::string::npos) << said;
            EXPECT_NE(said.find("problem \n"), std::string::npos) << said;
            EXPECT_NE(said.find("made 448 54321\n"), std::string::npos) << said;  // 0700, the user's
        } else {
            EXPECT_NE(said.find("sandbox \n"), std::string::npos) << said;
            EXPECT_NE(said.find(c.why), std::string::npos) << said;
        }
        // The shared folder itself is nobody's home.
        EXPECT_NE(said.find("home \n"), std::string::npos) << said;
    }
}

}  // namespace
