#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "engine/foundation/host.h"

namespace {

struct TempRoot {
    std::filesystem::path dir;
    TempRoot() {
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
    EXPECT_TRUE(Host().WriteFile("sandbox://a/b/c.txt", "hello", 5));
    EXPECT_TRUE(Host().DoesFileExist("sandbox://a/b/c.txt"));
    EXPECT_TRUE(Host().IsDirectory("sandbox://a/b"));
    EXPECT_FALSE(Host().IsDirectory("sandbox://a/b/c.txt"));

    int count = -1;
    char* bytes = Host().ReadFile("sandbox://a/b/c.txt", &count);
    ASSERT_NE(bytes, nullptr);
    EXPECT_EQ(count, 5);
    EXPECT_EQ(std::string(bytes, count), "hello");
    delete[] bytes;

    // Replacing leaves no temporary file behind.
    EXPECT_TRUE(Host().WriteFile("sandbox://a/b/c.txt", "xy", 2));
    std::vector<std::string> names;
    Host().EnumDirectory("sandbox://a/b", names, true);
    ASSERT_EQ(names.size(), 1u);
    EXPECT_EQ(names[0], "c.txt");

    EXPECT_EQ(Host().ReadFile("sandbox://missing", &count), nullptr);
    EXPECT_EQ(count, 0);

    Host().DeleteDirectory("sandbox://a");
    EXPECT_FALSE(Host().IsDirectory("sandbox://a"));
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
    Host().PutCloud("e", "", 0);
    EXPECT_FALSE(Host().GetCloud("e", got));
    Host().DeleteCloud("*.*");
    std::vector<std::string> keys;
    Host().EnumCloud(keys);
    EXPECT_TRUE(keys.empty());
}
