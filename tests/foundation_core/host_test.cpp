#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "engine/foundation/host.h"
#include "tests/support/temp_files.h"

namespace {

// Owns one uniquely named folder and deletes it with its contents on destruction, which also
// happens when a failed ASSERT returns early from a test.
struct TempRoot {
    std::filesystem::path dir;
    TempRoot() {
        // mkdtemp overwrites the X characters in place, so this must be a writable array and not a
        // pointer to a literal.
        char tmpl[] = "/tmp/ztp-host-XXXXXX";
        dir = mkdtemp(tmpl);
    }
    ~TempRoot() { std::filesystem::remove_all(dir); }
};

}  // namespace

TEST(HostDefaults, NoApplicationByDefault) {
    EXPECT_FALSE(Host().HasApp());
    EXPECT_EQ(Host().AppUpdateCount(), 0);
    EXPECT_TRUE(Host().AppIsQuit());
    EXPECT_EQ(Host().AppName(), "Unnamed App");
    EXPECT_STREQ(_TT("Monday"), "Monday");
}

TEST(HostDefaults, FilesRoundTripThroughVirtualPaths) {
    TempRoot root;
    HostServices host;
    host.mRoot = root.dir.string();
    ScopedHost scoped(&host);

    EXPECT_FALSE(Host().DoesFileExist("sandbox://a/b/c.txt"));
    // Neither a nor a/b exists yet, so the write has to create both folders.
    EXPECT_TRUE(Host().WriteFile("sandbox://a/b/c.txt", "hello", 5));
    EXPECT_TRUE(Host().DoesFileExist("sandbox://a/b/c.txt"));
    EXPECT_TRUE(Host().IsDirectory("sandbox://a/b"));
    EXPECT_FALSE(Host().IsDirectory("sandbox://a/b/c.txt"));

    // Starts at -1 so that the 5 checked below can only have come from ReadFile.
    int count = -1;
    char* bytes = Host().ReadFile("sandbox://a/b/c.txt", &count);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(bytes, count), "hello");
    // The buffer belongs to the caller and is released with delete[].
    delete[] bytes;

    // A new file gets the permissions that creating it directly would give.
    mode_t mask = umask(022);
    // The mask can only be read by setting it, so the old value is put back at once. With a mask
    // of 022 the expected mode is 0666 & ~022 = 0644.
    umask(mask);
    struct stat st {};
    ASSERT_EQ(stat(Host().FixPath("sandbox://a/b/c.txt").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask);

    // Replacing leaves no temporary file behind.
    EXPECT_TRUE(Host().WriteFile("sandbox://a/b/c.txt", "xy", 2));
    std::vector<std::string> names;
    Host().EnumDirectory("sandbox://a/b", names, true);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "c.txt");

    // count still holds 5 from the earlier read, so the 0 below shows that a failed read resets
    // it.
    EXPECT_EQ(Host().ReadFile("sandbox://missing", &count), nullptr);
    EXPECT_EQ(count, 0);

    // The folder still holds b/c.txt, so deletion must be recursive.
    Host().DeleteDirectory("sandbox://a");
    EXPECT_FALSE(Host().IsDirectory("sandbox://a"));
}

TEST(HostDefaults, WriteFileReportsFailuresAndLeavesNoTemporaryFile) {
    TempRoot root;
    HostServices host;
    host.mRoot = root.dir.string();
    ScopedHost scoped(&host);
    const std::filesystem::path folder = root.dir / "sandbox";
    std::filesystem::create_directories(folder / "taken");
    ASSERT_TRUE(Host().WriteFile("sandbox://plain", "x", 1));

    struct Case {
        const char* path;
        const char* message;  // the start of the printed line
    };
    const Case cases[] = {
        // A folder stands at the name: the temporary file is written but cannot replace it.
        {"sandbox://taken", "unable to create file "},
        // A file stands where a folder must be: no temporary file can be made.
        {"sandbox://plain/child.txt", "unable to open file "},
    };
    for (const Case& c : cases) {
        testing::internal::CaptureStdout();
        EXPECT_FALSE(Host().WriteFile(c.path, "data", 4)) << c.path;
        std::fflush(stdout);
        std::string printed = testing::internal::GetCapturedStdout();
        // The message must name the resolved path from FixPath, not the virtual one.
        EXPECT_NE(printed.find(c.message + Host().FixPath(c.path)), std::string::npos) << printed;
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder / "taken"));
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    // directory_iterator gives no fixed order, so the names are sorted before comparing.
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"plain", "taken"}));
}

// Relative names write files, making only the folders above them.
TEST(HostDefaults, WriteFileMakesOnlyTheFoldersAboveTheFile) {
    const std::filesystem::path folder = MakeTempFolder("ztp-host-relative");
    // The working directory is shared by the whole process, so it is restored below. The loop uses
    // EXPECT because a failing ASSERT would return before the restore.
    const std::filesystem::path saved = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    HostServices host;
    ScopedHost scoped(&host);
    const char* const paths[] = {"bare.txt", "sub/inner.txt", "./dot.txt"};
    for (const char* path : paths) {
        EXPECT_TRUE(Host().WriteFile(path, "abc", 3)) << path;
        EXPECT_TRUE(std::filesystem::is_regular_file(folder / path)) << path;
    }
    std::filesystem::current_path(saved);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"bare.txt", "dot.txt", "sub"}));
}

TEST(HostDefaults, ConcurrentWritersOfOneFileNeverMixTheirBytes) {
    TempRoot root;
    HostServices host;
    host.mRoot = root.dir.string();
    ScopedHost scoped(&host);
    // Different letters and lengths expose mixing: b written over a without truncation would leave
    // 100000 b's followed by 100000 a's, matching neither string.
    const std::string a(200000, 'a');
    const std::string b(100000, 'b');
    std::atomic<int> failures{0};
    // Both threads may count failures at once, hence the atomic; the total is checked only after
    // both joins.
    auto writer = [&](const std::string& bytes) {
        for (int i = 0; i < 20; ++i)
            if (!Host().WriteFile("sandbox://shared.bin", bytes.data(), static_cast<int>(bytes.size()))) ++failures;
    };
    std::thread first(writer, std::cref(a));
    std::thread second(writer, std::cref(b));
    first.join();
    second.join();
    EXPECT_EQ(failures.load(), 0);

    int count = 0;
    char* bytes = Host().ReadFile("sandbox://shared.bin", &count);
    ASSERT_NE(bytes, nullptr);
    std::string got(bytes, static_cast<size_t>(count));
    delete[] bytes;
    // Either thread may finish last, so both complete contents are accepted.
    EXPECT_TRUE(got == a || got == b);
    std::vector<std::string> names;
    Host().EnumDirectory("sandbox://", names, true);
    EXPECT_EQ(names, (std::vector<std::string>{"shared.bin"}));
}

TEST(HostDefaults, InstalledServicesReplaceDefaults) {
    struct FakeApp : HostServices {
        bool HasApp() override { return true; }
        int AppUpdateCount() override { return 41; }
    } fake;
    {
        ScopedHost scoped(&fake);
        EXPECT_TRUE(Host().HasApp());
        EXPECT_EQ(Host().AppUpdateCount(), 41);
    }
    // Leaving the inner block ended the ScopedHost, so the default answer is back.
    EXPECT_FALSE(Host().HasApp());
}

TEST(HostDefaults, CloudStoreKeepsNonEmptyValues) {
    HostServices host;
    ScopedHost scoped(&host);
    std::vector<char> got;
    EXPECT_FALSE(Host().GetCloud("k", got));
    Host().PutCloud("k", "abc", 3);
    EXPECT_TRUE(Host().GetCloud("k", got));
    EXPECT_EQ(std::string(got.begin(), got.end()), "abc");
    // Storing zero bytes leaves the key reading as absent, just like "k" before its first write.
    Host().PutCloud("e", "", 0);
    EXPECT_FALSE(Host().GetCloud("e", got));
    // This pattern also removes "k", although that key contains no dot.
    Host().DeleteCloud("*.*");
    std::vector<std::string> keys;
    Host().EnumCloud(keys);
    EXPECT_TRUE(keys.empty());
}
