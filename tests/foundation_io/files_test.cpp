// Files, folders and paths: single operations, listings, tree copies and
// deletes with the cloud copy, path text, cloud keys, and the default host's
// guarded recursive delete. Every test works below its own temporary root.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_files.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::AppHost;
using iotest::ReadReal;
using iotest::TempRoot;
using iotest::Text;
using iotest::WriteReal;
namespace fs = std::filesystem;

namespace {

// Listing order is not fixed, so results are sorted by byte value before comparing: "::s" comes
// before "a" because ':' is below the letters. Duplicates stay in, so an entry listed twice makes
// the comparison fail.
std::vector<std::string> Sorted(Array<String>& list) {
    std::vector<std::string> out;
    for (int i = 0; i < list.mSize; ++i) out.push_back(Text(list[i]));
    std::sort(out.begin(), out.end());
    return out;
}

using Names = std::vector<std::string>;

// Presence is judged by content: a key that holds zero bytes would count as absent. Tests that put
// something in the cloud therefore store at least one byte.
bool InCloud(AppHost& host, const char* key) { return !host.Cloud(key).empty(); }

}  // namespace

// ---------------------------------------------------------------------------
// Path text
// ---------------------------------------------------------------------------

TEST(PathText, SplittingTable) {
    struct Row {
        const char* path;
        const char* filename;
        const char* folder;
        const char* up;
        const char* last;
    };
    // In each row folder + filename gives back the path, and a separator at position 0 does not
    // split. For up, a final separator is dropped first and the rest is cut at the last separator:
    // "a/b/c/" becomes "a/b/c", then "a/b". The last column names the innermost part of the
    // folder, so "a/b/c" gives "b" but "a/b/c/" gives "c". Without a folder it is the first
    // character, as in "abc" giving "a".
    const Row rows[] = {
        {"/x", "/x", "", "", "/"},
        {"a\\b/c", "c", "a\\b/", "a\\b", "b"},
        {"", "", "", "", ""},
        {"sandbox://a/b.txt", "b.txt", "sandbox://a/", "sandbox://a", "a"},
        {"abc", "abc", "", "", "a"},
        {"a/b/", "", "a/b/", "a", "b"},
        {"a/b/c", "c", "a/b/", "a/b", "b"},
        {"a/b/c/", "", "a/b/c/", "a/b", "c"},
        {"a/b/c.txt", "c.txt", "a/b/", "a/b", "b"},
        {"a/b", "b", "a/", "a", "a"},
    };
    for (const Row& row : rows) {
        String path(row.path);
        EXPECT_EQ(Text(GetFilenameFromPath(path)), row.filename) << row.path;
        EXPECT_EQ(Text(GetPathFromPath(path)), row.folder) << row.path;
        EXPECT_EQ(Text(GetUpPathFromPath(path)), row.up) << row.path;
        EXPECT_EQ(Text(GetLastFolderFromPath(path)), row.last) << row.path;
    }
    EXPECT_EQ(Text(GetFilenameFromPath(String())), "");
    // Compared through String's own operator== instead of Text, so the empty result also has to
    // equal an empty literal.
    EXPECT_TRUE(GetPathFromPath(String("abc")) == "");
}

// The prefix lands right after the last separator of either kind, so folders and schemes stay
// untouched, and without a separator it goes to the front.
TEST(PathText, InsertFilePrefix) {
    EXPECT_EQ(Text(InsertFilePrefix(String("images://ui/button.png"), String("x_"))), "images://ui/x_button.png");
    EXPECT_EQ(Text(InsertFilePrefix(String("button.png"), String("x_"))), "x_button.png");
    EXPECT_EQ(Text(InsertFilePrefix(String("a\\b.png"), String("hd_"))), "a\\hd_b.png");
    EXPECT_EQ(Text(InsertFilePrefix(String("/b.png"), String("p"))), "p/b.png");  // position 0 is never a separator
    EXPECT_EQ(Text(InsertFilePrefix(String("x.png"), String())), "x.png");
}

TEST(PathText, UrlsBecomeFileNames) {
    struct Row {
        const char* url;
        const char* ext;
        const char* name;
        const char* cache;
    };
    const Row rows[] = {
        {"https://example.org/a b?x=1.png", "", "example_org_a_b_x_1_png", "cache://example_org_a_b_x_1_png"},
        {"HTTP://Host/x", "img", "Host_x", "cache://Host_x.img"},
        {"pz://level/7", "", "plazaro_level_7", "cache://plazaro_level_7"},
        {"a+b%c&d\"e\\f", "", "a_b_c_d_e_f", "cache://a_b_c_d_e_f"},
        {"site/http://x", "", "site_x", "cache://site_x"},
        {"", "", "", "cache://"},
    };
    for (const Row& row : rows) {
        EXPECT_EQ(Text(URLToFN(String(row.url))), row.name) << row.url;
        EXPECT_EQ(Text(URLtoWebCache(String(row.url), String(row.ext))), row.cache) << row.url;
    }
}

// ---------------------------------------------------------------------------
// Cloud keys
// ---------------------------------------------------------------------------

TEST(CloudKeys, DefaultAndSetConversions) {
    // The conversions outlive a single call, so the test starts by putting the defaults back and
    // does not depend on what ran before it.
    SetCloudConversions(String());
    struct Row {
        const char* path;
        const char* key;
    };
    const Row defaults[] = {
        {"sandbox://saves/level.sav", "/saves/level.sav"},
        {"SANDBOX://a\\b.sav", "/a/b.sav"},
        {"sandbox://EXTRALEVELS64\\x.quorlet", "/EXTRALEVELS64/x.quorlet"},
        {"sandbox://d/\\f", "/d/f"},
        {"cloud://x", "cloud://x"},
        {"  sandbox:///a//b ", "sandbox://a/b"},
    };
    for (const Row& row : defaults) EXPECT_EQ(Text(FilenameToCloudKey(String(row.path))), row.key) << row.path;

    SetCloudConversions(String("sandbox://->/sb/;cloud://->/cl/;temp://"));
    EXPECT_EQ(Text(FilenameToCloudKey(String("sandbox://x"))), "/sb/x");
    EXPECT_EQ(Text(FilenameToCloudKey(String("Cloud://y"))), "/cl/y");
    EXPECT_EQ(Text(FilenameToCloudKey(String("temp://z"))), "temp://z");
    // An empty entry ends the list.
    SetCloudConversions(String("a://->/a/;;cloud://->/c/"));
    EXPECT_EQ(Text(FilenameToCloudKey(String("a://q"))), "/a/q");
    EXPECT_EQ(Text(FilenameToCloudKey(String("cloud://q"))), "cloud://q");
    SetCloudConversions(String());
    EXPECT_EQ(Text(FilenameToCloudKey(String("sandbox://k"))), "/k");
}

// ---------------------------------------------------------------------------
// Single operations
// ---------------------------------------------------------------------------

TEST(FileOps, ExistenceFoldersAndTruePaths) {
    TempRoot root;
    AppHost host(root);
    // The free functions under test work through the installed host, so it must be in place before
    // the first call. Locals are destroyed in reverse order: the host is uninstalled first, then
    // destroyed, and the temporary root goes last.
    ScopedHost scoped(&host);
    WriteReal(root.Real("sandbox", "lvl.quorlet"), "x");
    WriteReal(root.Real("sandbox", "only.quorlet.v2"), "2");

    EXPECT_TRUE(DoesFileExist(String("sandbox://lvl.quorlet")));
    EXPECT_FALSE(DoesFileExist(String("sandbox://")));  // a folder
    EXPECT_FALSE(DoesFileExist(String()));
    // With an extension given, both name and name.ext must exist. Here the plain file is present
    // but its .v2 companion is only written further down.
    EXPECT_FALSE(DoesFileExist(String("sandbox://lvl.quorlet"), String("v2")));
    EXPECT_FALSE(DoesFileExist(String("sandbox://only.quorlet"), String("v2")));  // only name.ext exists
    WriteReal(root.Real("sandbox", "lvl.quorlet.v2"), "2");
    EXPECT_TRUE(DoesFileExist(String("sandbox://lvl.quorlet"), String("v2")));

    // Only the part up to the last separator is created; what follows it is taken as a file name
    // and left alone.
    EXPECT_EQ(MakeDirectory(String("sandbox://x/y/file.txt")), 1);
    EXPECT_TRUE(IsDirectory(String("sandbox://x/y")));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "x/y/file.txt")));
    testing::internal::CaptureStdout();
    // lvl.quorlet is a file, so no folder can be made at that level or below it. The walk does not
    // stop at the first failure, hence one message for each of the two levels.
    EXPECT_EQ(MakeDirectory(String("sandbox://lvl.quorlet/sub/")), 0);
    std::fflush(stdout);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "failed to make dir " + root.Real("sandbox", "lvl.quorlet").string() + "\n" + "failed to make dir " +
                  root.Real("sandbox", "lvl.quorlet/sub").string() + "\n");

    // Backslashes are turned into slashes on the way to a real path.
    EXPECT_EQ(Text(GetTruePath(String("sandbox://a\\b"))), root.Real("sandbox", "a/b").string());
    // An overlong path is cut to 2047 characters rather than refused, so two long paths that
    // differ only near the end can come out equal.
    EXPECT_EQ(GetTruePath(String(("sandbox://" + std::string(5000, 'n')).c_str())).TerminatedLength(), 2047);
}

TEST(FileOps, ExecuteAndOpenUrlPassThePlatformResult) {
    struct Recorder : HostServices {
        // Records the text exactly as it arrives. The result 42 is arbitrary, which shows that
        // callers hand it back instead of turning it into their own success code.
        int Execute(const char* text) override {
            seen.push_back(text);
            return 42;
        }
        std::vector<std::string> seen;
    } host;
    ScopedHost scoped(&host);
    EXPECT_EQ(OpenURL(String("https://example.org/")), 42);
    EXPECT_EQ(Execute(String("file://x")), 42);
    // Both functions end in the same host call, and neither rewrites the text or its scheme.
    EXPECT_EQ(host.seen, (Names{"https://example.org/", "file://x"}));
}

TEST(FileOps, RemoveCopyAndRenameKeepTheCloudCopyInStep) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("sandbox", "old.sav"), "save");
    host.PutCloud("/old.sav", "save", 4);

    // Rename on an auto-cloud path: copy + remove.
    EXPECT_TRUE(RenameFile(String("sandbox://old.sav"), String("sandbox://new.sav")));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "old.sav")));
    EXPECT_EQ(ReadReal(root.Real("sandbox", "new.sav")), "save");
    // The old cloud copy must go along with the old file, while the new name is only seen as
    // queued content under its own cloud key.
    EXPECT_FALSE(InCloud(host, "/old.sav"));
    EXPECT_EQ(host.queued.count("/new.sav"), 1u);
    // A missing source must fail without leaving an empty target behind.
    EXPECT_FALSE(RenameFile(String("sandbox://missing.sav"), String("sandbox://other.sav")));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "other.sav")));

    // Elsewhere the platform renames.
    WriteReal(root.Real("temp", "t1"), "t");
    EXPECT_TRUE(RenameFile(String("temp://t1"), String("temp://t2")));
    EXPECT_EQ(ReadReal(root.Real("temp", "t2")), "t");
    // t1 was renamed away just above, so this second rename has no source.
    EXPECT_FALSE(RenameFile(String("temp://t1"), String("temp://t3")));

    // Copies.
    EXPECT_FALSE(CopyFile(String("temp://none"), String("sandbox://none")));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "none")));
    // The folder "dir" does not exist yet; the copy has to create it. The source is outside the
    // auto-cloud area, so it is the target's path that decides whether the content is queued.
    EXPECT_TRUE(CopyFile(String("temp://t2"), String("sandbox://dir/t2")));
    EXPECT_EQ(ReadReal(root.Real("sandbox", "dir/t2")), "t");
    EXPECT_EQ(host.queued["/dir/t2"], "t");

    // Removing: the cloud copy follows only on auto-cloud paths.
    host.PutCloud("/new.sav", "save", 4);
    RemoveFile(String("sandbox://new.sav"));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "new.sav")));
    EXPECT_FALSE(InCloud(host, "/new.sav"));
    host.PutCloud("temp://t2", "t", 1);
    RemoveFile(String("temp://t2"));
    EXPECT_FALSE(fs::exists(root.Real("temp", "t2")));
    EXPECT_TRUE(InCloud(host, "temp://t2"));
    // The explicit call removes the cloud copy even on a path where RemoveFile leaves it alone.
    RemoveFileFromCloud(String("temp://t2"));
    EXPECT_FALSE(InCloud(host, "temp://t2"));

    // AutoCloud off: nothing reaches the cloud.
    host.autoCloud = false;
    host.PutCloud("/keep.sav", "k", 1);
    WriteReal(root.Real("sandbox", "keep.sav"), "k");
    RemoveFile(String("sandbox://keep.sav"));
    EXPECT_TRUE(InCloud(host, "/keep.sav"));
}

// ---------------------------------------------------------------------------
// Listings
// ---------------------------------------------------------------------------

TEST(Listings, EveryFormOfOneFolder) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("sandbox", "d/a"), "1");
    WriteReal(root.Real("sandbox", "d/b"), "2");
    WriteReal(root.Real("sandbox", "d/s/c"), "3");
    // A folder whose name starts with a dot must not show up in the folder listings below.
    fs::create_directories(root.Real("sandbox", "d/.hidden"));

    const String d("sandbox://d/");
    Array<String> out;
    EnumDirectory(d, out, false);
    EXPECT_EQ(Sorted(out), (Names{"sandbox://d/a", "sandbox://d/b"}));
    // The listing functions append, so the array has to be emptied between calls or the earlier
    // names would be compared again.
    out.Reset();
    EnumDirectory(d, out, true);
    EXPECT_EQ(Sorted(out), (Names{"sandbox://d/a", "sandbox://d/b", "sandbox://d/s/c"}));
    out.Reset();
    // Names come without the folder path here, and a trailing slash tells folders from files;
    // EnumDirectoryFolders below returns the same folder without the slash.
    EnumDirectoryFilesAndFolders(d, out);
    EXPECT_EQ(Sorted(out), (Names{"a", "b", "s/"}));
    out.Reset();
    EnumDirectoryFiles(d, out);
    EXPECT_EQ(Sorted(out), (Names{"a", "b"}));
    out.Reset();
    EnumDirectoryFolders(d, out);
    EXPECT_EQ(Sorted(out), (Names{"s"}));
    out.Reset();
    // In this form the flag does not mean recursion: true adds the direct subfolders, marked with
    // "::", and "s/c" stays out of the list.
    EnumDirectory_Legacy(d, out, true);
    EXPECT_EQ(Sorted(out), (Names{"::s", "a", "b"}));
    out.Reset();
    EnumDirectory_Legacy(d, out, false);
    EXPECT_EQ(Sorted(out), (Names{"a", "b"}));
    out.Reset();
    // Walks subfolders without being asked to and joins with backslashes, even after a folder
    // given without a trailing separator.
    EnumFiles(String("sandbox://d"), out);
    EXPECT_EQ(Sorted(out), (Names{"sandbox://d\\a", "sandbox://d\\b", "sandbox://d\\s\\c"}));

    // Appends without clearing; a missing folder adds nothing.
    Array<String> kept;
    kept.Add(String("first"));
    EnumDirectory(String("sandbox://missing/"), kept, true);
    EnumDirectoryFiles(String("sandbox://missing/"), kept);
    // Stops the test on a wrong count, so that kept[0] is read only when the entry exists.
    ASSERT_EQ(kept.mSize, 1);
    EXPECT_EQ(Text(kept[0]), "first");
}

TEST(Listings, LinksAreNeverWalkedInto) {
    TempRoot root;
    TempRoot outside;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(outside.dir / "secret", "s");
    WriteReal(root.Real("sandbox", "d/a"), "1");
    fs::create_directory_symlink(outside.dir, root.Real("sandbox", "d/link"));
    // This link points back to its own parent, so a listing that followed it would meet
    // d/loop/loop/... again and again.
    fs::create_directory_symlink(root.Real("sandbox", "d"), root.Real("sandbox", "d/loop"));

    Array<String> out;
    EnumDirectory(String("sandbox://d/"), out, true);
    // Links appear as plain entries under their own names, even in a recursive listing, and
    // nothing from behind them is listed.
    EXPECT_EQ(Sorted(out), (Names{"sandbox://d/a", "sandbox://d/link", "sandbox://d/loop"}));
}

// ---------------------------------------------------------------------------
// Trees
// ---------------------------------------------------------------------------

TEST(Trees, DeleteDirectoryContentsEmptiesTheCloudCopyFileByFile) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("sandbox", "d/a"), "1");
    WriteReal(root.Real("sandbox", "d/s/c"), "3");
    host.PutCloud("/d/a", "1", 1);
    host.PutCloud("/d/s/c", "3", 1);
    // A key outside the folder, to catch a delete that clears more of the cloud than the files it
    // removes.
    host.PutCloud("/other", "o", 1);

    DeleteDirectoryContents(String("sandbox://d"));
    EXPECT_TRUE(fs::is_directory(root.Real("sandbox", "d")));
    EXPECT_TRUE(fs::is_empty(root.Real("sandbox", "d")));
    EXPECT_FALSE(InCloud(host, "/d/a"));
    EXPECT_FALSE(InCloud(host, "/d/s/c"));
    EXPECT_TRUE(InCloud(host, "/other"));

    WriteReal(root.Real("sandbox", "e/s/f"), "4");
    host.PutCloud("/e/s/f", "4", 1);
    // Unlike DeleteDirectoryContents, this removes the folder itself as well; 0 means success.
    EXPECT_EQ(DeleteDirectory(String("sandbox://e")), 0);
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "e")));
    EXPECT_FALSE(InCloud(host, "/e/s/f"));
    EXPECT_TRUE(InCloud(host, "/other"));
}

TEST(Trees, DeleteCacheFilesAndClearTemp) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("cache", "x._cache"), "1");
    WriteReal(root.Real("cache", "y.txt"), "2");
    // The suffix is compared with its letter case, so this file must survive.
    WriteReal(root.Real("cache", "z._CACHE"), "3");
    WriteReal(root.Real("cache", "sub/w._cache"), "4");
    DeleteCacheFiles(String("cache://"));
    EXPECT_FALSE(fs::exists(root.Real("cache", "x._cache")));
    EXPECT_TRUE(fs::exists(root.Real("cache", "y.txt")));
    EXPECT_TRUE(fs::exists(root.Real("cache", "z._CACHE")));
    EXPECT_TRUE(fs::exists(root.Real("cache", "sub/w._cache")));  // no recursion

    WriteReal(root.Real("temp", "job/part/1"), "1");
    WriteReal(root.Real("temp", "keep"), "k");
    ClearTemp(String("job"));
    EXPECT_FALSE(fs::exists(root.Real("temp", "job")));
    EXPECT_TRUE(fs::exists(root.Real("temp", "keep")));
}

TEST(Trees, CopyDirectoryReportsProgressPerFile) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("scratch", "save/a"), "A");
    WriteReal(root.Real("scratch", "save/b"), "B");
    WriteReal(root.Real("scratch", "save/s/c"), "C");
    WriteReal(root.Real("scratch", "save/s/t/d"), "D");
    fs::create_directories(root.Real("scratch", "save/empty"));

    // Starts at a value no progress report uses, so the final 1 must have been written by the
    // call.
    float progress = -1;
    std::vector<float> seen;
    CopyDirectory(String("scratch://save/"), String("sandbox://save"), &progress,
                  [&](float value) { seen.push_back(value); });
    // Four files give 0/4, 1/4, 2/4 and 3/4, framed by an opening 0 and a closing 1, hence the two
    // zeros. Quarters are exact in binary, so the floats can be compared with ==.
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 0.0f, 0.25f, 0.5f, 0.75f, 1.0f}));
    EXPECT_EQ(progress, 1.0f);
    EXPECT_EQ(ReadReal(root.Real("sandbox", "save/a")), "A");
    EXPECT_EQ(ReadReal(root.Real("sandbox", "save/b")), "B");
    EXPECT_EQ(ReadReal(root.Real("sandbox", "save/s/c")), "C");
    EXPECT_EQ(ReadReal(root.Real("sandbox", "save/s/t/d")), "D");
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "save/empty")));  // empty folders are not recreated
    EXPECT_EQ(host.queued["/save/s/t/d"], "D");
    EXPECT_EQ(host.queued.size(), 4u);

    // An empty tree goes straight from 0 to 1.
    seen.clear();
    // The progress pointer may be null, and a source without files must not lead to a division by
    // the file count of zero.
    CopyDirectory(String("scratch://nothing/"), String("sandbox://n/"), nullptr, [&](float v) { seen.push_back(v); });
    EXPECT_EQ(seen, (std::vector<float>{0.0f, 1.0f}));
}

// ---------------------------------------------------------------------------
// The default host's recursive delete
// ---------------------------------------------------------------------------

TEST(GuardedDelete, RefusesEverythingOutsideTheRootAndNeverFollowsLinks) {
    TempRoot root;
    TempRoot victim;
    // The plain HostServices is used on purpose: its own DeleteDirectory, with its guards, is what
    // this test exercises.
    HostServices host;
    host.mRoot = root.dir.string();
    ScopedHost scoped(&host);
    WriteReal(victim.dir / "precious", "p");
    WriteReal(root.Real("sandbox", "plain"), "file");
    WriteReal(root.Real("sandbox", "d/x"), "x");
    fs::create_directory_symlink(victim.dir, root.Real("sandbox", "d/link"));
    fs::create_directory_symlink(victim.dir, root.Real("sandbox", "toplink"));
    // The first ".." leads from the sandbox folder to the root, the second to the root's parent,
    // and from there the path goes down by the name of the other temporary folder.
    std::string escape = "sandbox://../../" + victim.dir.filename().string();

    struct Row {
        std::string path;
        int result;
    };
    const Row rows[] = {
        {escape, -1},              // outside the root through ".."
        {"sandbox://..", -1},      // the root itself
        {"sandbox://plain", -1},   // not a folder
        {"sandbox://missing", 0},  // nothing to remove
        {"sandbox://toplink", 0},  // the link goes, its target stays
        {"sandbox://d", 0},        // the tree goes, the linked folder's files stay
    };
    // -1 means refused; 0 means the path is gone afterwards, whether or not there was anything to
    // remove.
    for (const Row& row : rows) EXPECT_EQ(DeleteDirectory(String(row.path.c_str())), row.result) << row.path;
    EXPECT_EQ(ReadReal(victim.dir / "precious"), "p");
    EXPECT_TRUE(fs::exists(root.Real("sandbox", "plain")));
    // symlink_status looks at the entry itself and not at its target, so even a link left dangling
    // would be noticed.
    EXPECT_FALSE(fs::exists(fs::symlink_status(root.Real("sandbox", "toplink"))));
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "d")));

    // The home folder and the folders above it are refused.
    const char* oldHome = std::getenv("HOME");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    std::string savedHome = oldHome ? oldHome : "";
    fs::create_directories(root.Real("sandbox", "users/me"));
    setenv("HOME", root.Real("sandbox", "users/me").c_str(), 1);
    EXPECT_EQ(DeleteDirectory(String("sandbox://users/me")), -1);
    EXPECT_EQ(DeleteDirectory(String("sandbox://users")), -1);
    // The sandbox folder holds users/me at a deeper level, so it counts as a folder above the home
    // folder too.
    EXPECT_EQ(DeleteDirectory(String("sandbox://")), -1);
    // Restores the environment for the rest of the process, including the case where HOME was not
    // set at all.
    if (oldHome)
        setenv("HOME", savedHome.c_str(), 1);
    else
        unsetenv("HOME");
    EXPECT_TRUE(fs::is_directory(root.Real("sandbox", "users/me")));
    // The same path is accepted once HOME points elsewhere, which shows that the earlier refusals
    // came from the home folder check.
    EXPECT_EQ(DeleteDirectory(String("sandbox://users")), 0);

    // "/" and short or relative paths, whatever the mapping.
    struct Identity : HostServices {
        std::string FixPath(const char* path) override { return path ? path : ""; }
    } identity;
    // With "/" as the root, each absolute path lies inside it, so the root check alone cannot be
    // what refuses the paths below.
    identity.mRoot = "/";
    ScopedHost raw(&identity);
    // FixPath maps nothing here, so these strings would reach the real file system; the refusal
    // inside DeleteDirectory is what keeps it untouched.
    for (const char* path : {"/", "//", "", ".", "./x", "HOME", "HOME/", "C:", "C:/"})
        EXPECT_EQ(Host().DeleteDirectory(path), -1) << path;
}

// ---------------------------------------------------------------------------
// Failed copies: nothing lost, nothing reported as done
// ---------------------------------------------------------------------------

namespace {

// A host whose reads or writes of chosen files fail, and which can make a
// listed file vanish before it is read.
struct FaultyHost : AppHost {
    using AppHost::AppHost;
    // Paths are compared as the caller wrote them, scheme included, before FixPath maps them. The
    // vanishing file is removed only at this point, so an earlier existence check by the copy
    // still succeeds. A failed read answers nullptr with a count of 0, and count itself may be
    // null.
    char* ReadFile(const char* path, int* count) override {
        if (vanish == path) std::filesystem::remove(FixPath(path));
        if (unreadable == path) {
            if (count) *count = 0;
            return nullptr;
        }
        return AppHost::ReadFile(path, count);
    }
    // Fails before anything touches the target, like a write that could not even begin.
    bool WriteFile(const char* path, const char* bytes, int count) override {
        if (unwritable == path) return false;
        return AppHost::WriteFile(path, bytes, count);
    }
    std::string unreadable, unwritable, vanish;
};

}  // namespace

TEST(FailedCopies, LeaveSourceAndOldTargetByteForByte) {
    struct Row {
        const char* name;
        const char* unreadable;
        const char* unwritable;
        const char* vanish;
    };
    const Row rows[] = {
        {"write fails", "", "sandbox://b.sav", ""},
        {"read fails", "sandbox://a.sav", "", ""},
        {"source vanishes", "", "", "sandbox://a.sav"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        // Rename on an auto-cloud path is a copy followed by a remove, so each fault is tried on
        // both: a failed copy step must also stop the remove.
        for (bool rename : {false, true}) {
            TempRoot root;
            FaultyHost host(root);
            ScopedHost scoped(&host);
            host.unreadable = row.unreadable;
            host.unwritable = row.unwritable;
            host.vanish = row.vanish;
            // The length is given because of the zero byte in the middle: 3 + 1 + 4 = 8 bytes.
            // Built from the literal alone, the string would end after "new".
            WriteReal(root.Real("sandbox", "a.sav"), std::string("new\0save", 8));
            WriteReal(root.Real("sandbox", "b.sav"), "old save");
            const bool done = rename ? RenameFile(String("sandbox://a.sav"), String("sandbox://b.sav"))
                                     : CopyFile(String("sandbox://a.sav"), String("sandbox://b.sav"));
            EXPECT_FALSE(done) << rename;
            EXPECT_EQ(ReadReal(root.Real("sandbox", "b.sav")), "old save") << rename;
            EXPECT_EQ(host.queued.count("/b.sav"), 0u) << "nothing half-done goes to the cloud copy";
            // In the vanishing case the host itself deleted the source, so there is nothing left
            // to compare.
            if (!*row.vanish) {
                EXPECT_EQ(ReadReal(root.Real("sandbox", "a.sav")), std::string("new\0save", 8)) << rename;
            }
        }
    }
}

TEST(FailedCopies, CopyDirectoryAnswersFalseAndCopiesTheRest) {
    struct Row {
        const char* name;
        const char* unreadable;
        const char* unwritable;
        const char* vanish;
    };
    const Row rows[] = {
        {"write fails", "", "sandbox://save/b", ""},
        {"read fails", "scratch://save/b", "", ""},
        {"source vanishes", "", "", "scratch://save/b"},
        {"everything works", "", "", ""},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        TempRoot root;
        FaultyHost host(root);
        ScopedHost scoped(&host);
        host.unreadable = row.unreadable;
        host.unwritable = row.unwritable;
        host.vanish = row.vanish;
        WriteReal(root.Real("scratch", "save/a"), "A");
        WriteReal(root.Real("scratch", "save/b"), "B");
        WriteReal(root.Real("scratch", "save/s/c"), "C");
        // An older target makes the outcomes distinguishable: "old b" proves that the failed copy
        // left it alone, "B" that it was replaced.
        WriteReal(root.Real("sandbox", "save/b"), "old b");
        const bool fails = *row.unreadable || *row.unwritable || *row.vanish;
        // One failed file turns the overall answer to false but must not end the loop, so a and
        // s/c are expected in every row.
        EXPECT_EQ(CopyDirectory(String("scratch://save/"), String("sandbox://save/"), nullptr), !fails);
        EXPECT_EQ(ReadReal(root.Real("sandbox", "save/a")), "A");
        EXPECT_EQ(ReadReal(root.Real("sandbox", "save/s/c")), "C");
        EXPECT_EQ(ReadReal(root.Real("sandbox", "save/b")), fails ? "old b" : "B");
    }
}

TEST(FailedCopies, AnEmptySourceIsCopiedAsAnEmptyFile) {
    TempRoot root;
    AppHost host(root);
    ScopedHost scoped(&host);
    WriteReal(root.Real("sandbox", "empty"), "");
    // The target has content beforehand, so the test can see that it is really emptied. An empty
    // read reports a count of 0 just like a failed one, so the count alone must not decide
    // success.
    WriteReal(root.Real("sandbox", "target"), "old");
    EXPECT_TRUE(CopyFile(String("sandbox://empty"), String("sandbox://target")));
    EXPECT_EQ(ReadReal(root.Real("sandbox", "target")), "");
}

TEST(HostRead, AFileLargerThanAnIntCountIsRefused) {
    TempRoot root;
    HostServices host;
    host.mRoot = root.dir.string();
    // The size set below is 2147483649, two more than the largest 32-bit int; forced into an int
    // count it would turn negative.
    const fs::path big = root.Real("sandbox", "big.bin");
    WriteReal(big, "");
    // Sparse: no disk space is used and nothing is read.
    fs::resize_file(big, 0x80000001ull);
    // Starts at -1 so that the 0 checked below must have been written by the call.
    int count = -1;
    char* bytes = host.ReadFile("sandbox://big.bin", &count);
    EXPECT_EQ(bytes, nullptr);
    EXPECT_EQ(count, 0);
    // The caller owns the returned array. It is null when the test passes, which delete[] accepts,
    // and it is freed here if the read unexpectedly succeeds.
    delete[] bytes;
    IOBuffer buffer;
    buffer.SetFileSource("sandbox://big.bin");
    EXPECT_TRUE(buffer.mError);
    EXPECT_EQ(buffer.mSize, 0);
}
