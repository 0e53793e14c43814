// Virtual paths, aliases and the file and folder operations.

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <functional>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/platform/os_core_files.h"
#include "tests/platform_services/platform_test_support.h"

using namespace platformtest;

namespace {

std::string Fix(const char* path) { return Common::FixPath(path); }

// Names come back in the order EnumDirectory gives them. The caller owns each one as new[] text,
// so it is copied and then freed here.
std::vector<std::string> Listing(const char* path, bool withFolders) {
    Array<char*> names;
    OS_Core::EnumDirectory(path, names, withFolders);
    std::vector<std::string> out;
    for (int i = 0; i < names.mSize; ++i) {
        out.emplace_back(names.mData[i]);
        delete[] names.mData[i];
    }
    return out;
}

// The system lists a folder in no fixed order, so listings of more than one name are sorted before
// they are compared.
std::vector<std::string> Sorted(std::vector<std::string> v) {
    std::sort(v.begin(), v.end());
    return v;
}

// An application whose storage-location hook maps a few schemes.
struct SchemeHost : HostServices {
    bool HasApp() override { return true; }
    // The levels answer ends in a backslash to show that the hook's own text is turned too, and
    // ping and pong name each other to make a loop that resolving has to break.
    std::string GetStorageLocation(const char* path) override {
        std::string p = path;
        ++calls;
        if (p == "levels://") return "sandbox://lv\\";
        if (p == "ping://") return "pong://";
        if (p == "pong://") return "ping://";
        return p;  // the default: unchanged
    }
    int calls = 0;
};

class PlatformVfs : public PlatformTest {};

}  // namespace

TEST_F(PlatformVfs, ResolvesEverySchemeByTheTable) {
    const std::string home = (root / "home").string() + "/";
    const std::string temp = (root / "tmp/TestApp").string() + "/";
    const std::string bundle = (root / "bundle").string() + "/";
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"sandbox://a\\b.txt", Sandbox() + "a/b.txt"},
        {"plain\\path.txt", "plain/path.txt"},
        {"C:\\dir:x\\file.txt", "C:/dir:x/file.txt"},
        {"content://media\\x.png", "content://media\\x.png"},
        {"intent://a\\b", "intent://a\\b"},
        {"desktop://d.txt", home + "Desktop/d.txt"},
        {"cache://c.bin", (root / "cache/TestApp/c.bin").string()},
        {"temp://t", temp + "t"},
        {"package://p", bundle + "p"},
        {"local://userdata/x", bundle + "userdata/x"},
        {"images://i.png", bundle + "images/i.png"},
        {"data://levels/1.txt", bundle + "data/levels/1.txt"},
        {"sounds://s.ogg", bundle + "sounds/s.ogg"},
        {"music://m.ogg", bundle + "music/m.ogg"},
        {"models://m", bundle + "models/m"},
        {"shaders://s", bundle + "shaders/s"},
        {"social://_scores.x.dat", Sandbox() + "_social/_scores.x.dat"},
        {"scratch://__sandbox/s.txt", (root / "cache/TestApp/_scratch/__sandbox/s.txt").string()},
        {"home://h", home + "h"},
        {"cloud://k", (root / "data/TestApp/_cloud/k").string()},
        // Scheme names compare exactly; without an application an unknown
        // scheme is dropped.
        {"Sandbox://x", "x"},
        {"unknown://a\\b", "a/b"},
        {"sandbox:/x", "sandbox:/x"},
        {"", ""},
    };
    for (const Case& c : cases) EXPECT_EQ(Fix(c.path), c.expected) << c.path;
}

TEST_F(PlatformVfs, JoinsTheExecutableFolderTextAsItStands) {
    // No such folder exists here: the executable folder is joined as text, without asking the
    // disk.
    SetIdentity("TestApp", "D:/Game/");
    EXPECT_EQ(Fix("data://levels/1.txt"), "D:/Game/data/levels/1.txt");
    char out[Common::kPathSize];
    EXPECT_TRUE(Common::FixPath("images://a\\b.png", out));
    EXPECT_STREQ(out, "D:/Game/images/a/b.png");
}

TEST_F(PlatformVfs, AliasesAreAddedReplacedAndRemoved) {
    OS_Core::LocationAlias("sandbox://", "scratch://__sandbox/");
    EXPECT_EQ(Fix("sandbox://settings.txt"), (root / "cache/TestApp/_scratch/__sandbox/settings.txt").string());
    // The same key again replaces its value.
    OS_Core::LocationAlias("sandbox://", "cloud://");
    EXPECT_EQ(Fix("sandbox://settings.txt"), (root / "data/TestApp/_cloud/settings.txt").string());
    // An empty value removes it.
    OS_Core::LocationAlias("sandbox://", "");
    EXPECT_EQ(Fix("sandbox://settings.txt"), Sandbox() + "settings.txt");
    // A new key with an empty value deletes the key's text from paths.
    OS_Core::LocationAlias("junk/", "");
    EXPECT_EQ(Fix("sandbox://junk/a.txt"), Sandbox() + "a.txt");
    // An empty key does nothing.
    OS_Core::LocationAlias("", "x");
    EXPECT_EQ(Fix("sandbox://a"), Sandbox() + "a");
    OS_Core::LocationAlias("junk/", "");  // removes it again
    EXPECT_EQ(Fix("sandbox://junk/a.txt"), Sandbox() + "junk/a.txt");
}

TEST_F(PlatformVfs, AliasesApplyInTableOrderAtTheFirstOccurrence) {
    OS_Core::LocationAlias("first://", "second://");
    OS_Core::LocationAlias("drop/", "");
    OS_Core::LocationAlias("second://", "sandbox://two/");
    // Later aliases see what earlier ones left.
    EXPECT_EQ(Fix("first://x"), Sandbox() + "two/x");
    // Only the first occurrence, anywhere in the text.
    EXPECT_EQ(Fix("home://drop/drop/f"), (root / "home/drop/f").string());
    // Removing the middle one keeps the order of the others.
    OS_Core::LocationAlias("drop/", "");
    EXPECT_EQ(Fix("first://drop/x"), Sandbox() + "two/drop/x");
    OS_Core::LocationAlias("first://", "");
    OS_Core::LocationAlias("second://", "");
    EXPECT_EQ(Fix("first://x"), "x");
}

TEST_F(PlatformVfs, UnknownSchemesAskTheApplicationAndAlwaysEnd) {
    SchemeHost host;
    ScopedHost scoped(&host);
    EXPECT_EQ(Fix("levels://a\\b.txt"), Sandbox() + "lv/a/b.txt");
    // A scheme that comes back unchanged has no folder: resolved once.
    host.calls = 0;
    EXPECT_EQ(Fix("mystery://a"), "a");
    // A second call would mean that the unchanged answer was sent round again.
    EXPECT_EQ(host.calls, 1);
    // Two schemes that name each other still end.
    EXPECT_EQ(Fix("ping://z"), "z");
    // content:// keeps the caller's text, also when an alias produced it.
    OS_Core::LocationAlias("shared://", "content://");
    EXPECT_EQ(Fix("shared://a\\b"), "shared://a\\b");
    OS_Core::LocationAlias("shared://", "");
}

TEST_F(PlatformVfs, ResolvedPathsOfFullBufferSizeAreRefused) {
    char out[Common::kPathSize];
    const size_t prefix = Sandbox().size();
    // The room is counted from the resolved folder, not from the scheme's text: prefix plus
    // kPathSize - 1 - prefix letters fill the buffer exactly, with one place left for the ending
    // zero.
    std::string fits = "sandbox://" + std::string(Common::kPathSize - 1 - prefix, 'a');
    EXPECT_TRUE(Common::FixPath(fits.c_str(), out));
    EXPECT_EQ(std::strlen(out), static_cast<size_t>(Common::kPathSize - 1));
    std::string tooLong = fits + "a";
    EXPECT_FALSE(Common::FixPath(tooLong.c_str(), out));
    // A refused path leaves an empty text in the buffer, not a cut-off path that could name some
    // other file.
    EXPECT_STREQ(out, "");
    EXPECT_FALSE(Common::FixPath(std::string(5000, 'x').c_str(), out));

    StdoutCapture capture;
    EXPECT_FALSE(OS_Core::WriteFile(tooLong.c_str(), "x", 1));
    EXPECT_EQ(OS_Core::ReadFile(tooLong.c_str(), nullptr), nullptr);
    EXPECT_FALSE(OS_Core::DoesFileExist(tooLong.c_str()));
    // Only the write reports the refusal; the read and the existence check fail without a word.
    // The line shows the virtual path, as there is no resolved one to show.
    EXPECT_EQ(capture.Stop(), "unable to open file " + tooLong + "\n");
}

TEST_F(PlatformVfs, LegacySandboxPutsTheCacheInsideTheSandbox) {
    OS_Core::gLegacySandbox = true;
    EXPECT_EQ(Fix("cache://nothing.here"), Sandbox() + "cache/nothing.here");
    // Resolving a cache path is enough to make the folder; nothing has been written yet.
    EXPECT_TRUE(fs::is_directory(Sandbox() + "cache"));
    // The getter appends the sandbox to what the buffer holds.
    char out[Common::kPathSize] = "";
    OS_Core::GetCacheFolder(out);
    EXPECT_EQ(std::string(out), Sandbox() + "cache/");
}

TEST_F(PlatformVfs, FolderGettersWriteOrAppend) {
    // The mark at the front tells the two kinds of getter apart: the sandbox getter appends to it,
    // the temp getter writes over it.
    char out[Common::kPathSize] = "pre:";
    OS_Core::GetSandboxFolder(out);
    EXPECT_EQ(std::string(out), "pre:" + Sandbox());
    std::strcpy(out, "pre:");
    OS_Core::GetTempFolder(out);
    EXPECT_EQ(std::string(out), (root / "tmp/TestApp").string() + "/");
    out[0] = 0;
    OS_Core::GetHomeFolder(out);
    EXPECT_EQ(std::string(out), (root / "home").string() + "/");
    // An append that would not fit leaves the buffer as it was.
    std::string full(Common::kPathSize - 3, 'x');
    std::strcpy(out, full.c_str());
    OS_Core::GetAppStorageFolder(out);
    EXPECT_EQ(std::string(out), full);
}

TEST_F(PlatformVfs, KeptFoldersKeepTheirFirstAppName) {
    // This first use fixes the folder under TestApp, so the change of identity below no longer
    // moves it.
    EXPECT_EQ(Fix("sandbox://x"), Sandbox() + "x");
    SetIdentity("Other", (root / "bundle").string() + "/");
    EXPECT_EQ(Fix("sandbox://x"), Sandbox() + "x");
    // Temp is computed on every use.
    EXPECT_EQ(Fix("temp://x"), (root / "tmp/Other/x").string());
}

// A backslash is an ordinary letter of a Linux file name: the folders the
// environment names keep theirs, and only the game's own relative text has
// its backslashes turned.
TEST_F(PlatformVfs, FoldersFromTheEnvironmentKeepTheirBackslashes) {
    // One folder whose name holds a backslash. Were that backslash turned, paths would lead to
    // back/slash, a folder inside another.
    const fs::path odd = root / "back\\slash";
    for (const char* sub : {"home", "data", "cache", "tmp", "config"}) fs::create_directories(odd / sub);
    env.Set("HOME", (odd / "home").c_str());
    env.Set("XDG_DATA_HOME", (odd / "data").c_str());
    env.Set("XDG_CACHE_HOME", (odd / "cache").c_str());
    env.Set("TMPDIR", (odd / "tmp").c_str());
    env.Set("XDG_CONFIG_HOME", (odd / "config").c_str());
    // Folders are kept after their first use, so they are dropped here to have the new variables
    // read.
    OS_Core::ResetFolderCache();
    const std::string d = odd.string();
    struct Case {
        const char* path;
        std::string expected;
    };
    const Case cases[] = {
        {"sandbox://a\\b.txt", d + "/data/TestApp/_sandbox/a/b.txt"},
        {"social://s\\t", d + "/data/TestApp/_sandbox/_social/s/t"},
        {"cloud://k\\l", d + "/data/TestApp/_cloud/k/l"},
        {"cache://c\\d", d + "/cache/TestApp/c/d"},
        {"scratch://__sandbox\\s", d + "/cache/TestApp/_scratch/__sandbox/s"},
        {"temp://t\\u", d + "/tmp/TestApp/t/u"},
        {"home://h\\i", d + "/home/h/i"},
        {"desktop://e\\f", d + "/home/Desktop/e/f"},
        // An absolute path is a real one already, and stays as it is.
        {"/x\\y/z", "/x\\y/z"},
        {"rel\\p", "rel/p"},
    };
    for (const Case& c : cases) EXPECT_EQ(Fix(c.path), c.expected) << c.path;
    // With an alias to a real folder, what follows the scheme is still turned.
    OS_Core::LocationAlias("data://", (d + "/levels/").c_str());
    EXPECT_EQ(Fix("data://x\\y.nubbo"), d + "/levels/x/y.nubbo");
    OS_Core::LocationAlias("data://", "");

    // The operations, which resolve the real path again, reach the same
    // files and make nothing outside the folders.
    ASSERT_TRUE(OS_Core::WriteFile("sandbox://sub\\f.txt", "v", 1));
    EXPECT_EQ(ReadReal(d + "/data/TestApp/_sandbox/sub/f.txt"), "v");
    EXPECT_TRUE(OS_Core::DoesFileExist("sandbox://sub/f.txt"));
    // The part after the last slash counts as a file name, so deep/er is made and x is not.
    EXPECT_EQ(OS_Core::MakeDirectory("cloud://deep/er/x"), 0);
    EXPECT_TRUE(fs::is_directory(d + "/data/TestApp/_cloud/deep/er"));
    EXPECT_EQ(OS_Core::DeleteDirectory("sandbox://sub"), 0);
    EXPECT_FALSE(fs::exists(d + "/data/TestApp/_sandbox/sub"));
    // This is the folder that a turned backslash in back\slash would have left behind.
    EXPECT_FALSE(fs::exists(root / "back"));
}

TEST_F(PlatformVfs, FoldersFallBackToAbsolutePaths) {
    // Three ways for a variable to be of no use: a relative path, an empty text and no value at
    // all. Each falls back to a folder under home or to /tmp.
    env.Set("XDG_DATA_HOME", "relative/data");
    env.Set("XDG_CACHE_HOME", "");
    env.Set("TMPDIR", nullptr);
    EXPECT_EQ(OS_Core::EnvironmentFolder("APPDATA"), (root / "home/.local/share").string());
    EXPECT_EQ(OS_Core::EnvironmentFolder("LOCALAPPDATA"), (root / "home/.cache").string());
    EXPECT_EQ(OS_Core::EnvironmentFolder("TEMP"), "/tmp");
    env.Set("TMPDIR", "tmp");
    EXPECT_EQ(OS_Core::EnvironmentFolder("TEMP"), "/tmp");
    env.Set("HOME", nullptr);
    // Without HOME the answer depends on the account that runs the test, so only its being an
    // absolute path is checked.
    std::string home = OS_Core::EnvironmentFolder("USERPROFILE");
    ASSERT_FALSE(home.empty());
    EXPECT_EQ(home[0], '/');
    EXPECT_EQ(OS_Core::EnvironmentFolder("APPDATA"), home + "/.local/share");
}

// The desktop as xdg-user-dir finds it: the line of user-dirs.dirs, else
// the environment's XDG_DESKTOP_DIR (when absolute), else ~/Desktop.
TEST_F(PlatformVfs, DesktopComesFromUserDirsThenTheEnvironment) {
    struct Case {
        const char* file;         // fixture, or null for no user-dirs.dirs
        const char* environment;  // XDG_DESKTOP_DIR, or null when unset
        std::string folder;
    };
    const std::string home = (root / "home").string();
    // The file's line wins over the environment, a slash at the end is dropped, and an unquoted
    // line counts as no line, so the next source is asked.
    const Case cases[] = {
        {"user-dirs-home.dirs", nullptr, home + "/Schreibtisch"},
        {"user-dirs-home.dirs", "/srv/elsewhere", home + "/Schreibtisch"},
        {"user-dirs-none.dirs", "/srv/elsewhere/", "/srv/elsewhere"},
        {nullptr, "/srv/elsewhere", "/srv/elsewhere"},
        {"user-dirs-unquoted.dirs", "/srv/elsewhere", "/srv/elsewhere"},
        {"user-dirs-unquoted.dirs", nullptr, home + "/Desktop"},
        {nullptr, "relative/desk", home + "/Desktop"},
        {nullptr, "", home + "/Desktop"},
        {nullptr, nullptr, home + "/Desktop"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file ? c.file : "no file") + ", " + (c.environment ? c.environment : "unset"));
        // The file from the row before has to go first, or a row without a file would still find
        // it.
        fs::remove(root / "config/user-dirs.dirs");
        if (c.file) WriteReal(root / "config/user-dirs.dirs", ReadReal(Fixture(c.file)));
        env.Set("XDG_DESKTOP_DIR", c.environment);
        // The folder cache is not reset between rows, so the desktop has to be worked out afresh
        // on each use.
        EXPECT_EQ(Fix("desktop://a.png"), c.folder + "/a.png");
    }
}

TEST(PlatformUserDirs, ReadsTheDesktopLineOrGivesAClearError) {
    struct Case {
        const char* file;
        bool ok;
        const char* folder;
        const char* error;
    };
    // Failure comes in two kinds: a file without a desktop line returns false with an empty error,
    // as nothing is wrong with it, while a malformed line also says what is wrong.
    const Case cases[] = {
        {"user-dirs-home.dirs", true, "/h/Schreibtisch", ""},
        {"user-dirs-absolute.dirs", true, "/srv/shared desk", ""},
        {"user-dirs-escaped.dirs", true, "/h/My \"Desk\"", ""},
        {"user-dirs-none.dirs", false, "", ""},
        {"user-dirs-unquoted.dirs", false, "", "XDG_DESKTOP_DIR is not a quoted text"},
        {"user-dirs-relative.dirs", false, "", "XDG_DESKTOP_DIR is neither $HOME/... nor an absolute path"},
        {"user-dirs-unterminated.dirs", false, "", "XDG_DESKTOP_DIR has no closing quote"},
        {"user-dirs-trailing.dirs", false, "", "XDG_DESKTOP_DIR has text after its closing quote"},
    };
    for (const Case& c : cases) {
        std::string text = ReadReal(Fixture(c.file));
        ASSERT_FALSE(text.empty()) << c.file;
        std::string folder, error;
        EXPECT_EQ(OS_Core::ParseUserDirsDesktop(text.data(), static_cast<int>(text.size()), "/h", folder, error), c.ok)
            << c.file;
        EXPECT_EQ(folder, c.folder) << c.file;
        EXPECT_EQ(error, c.error) << c.file;
    }
    // The length is passed because a plain C string would end at the zero byte, after $HOME/a, and
    // the byte under test would be lost.
    std::string zero("XDG_DESKTOP_DIR=\"$HOME/a\0b\"\n", 29);
    std::string folder, error;
    EXPECT_FALSE(OS_Core::ParseUserDirsDesktop(zero.data(), static_cast<int>(zero.size()), "/h", folder, error));
    EXPECT_EQ(error, "user-dirs.dirs holds a zero byte");
}

TEST_F(PlatformVfs, MakeDirectoryCreatesFoldersButNotTheFileName) {
    EXPECT_EQ(OS_Core::MakeDirectory("sandbox://logs/game.log"), 0);
    EXPECT_TRUE(fs::is_directory(Sandbox() + "logs"));
    EXPECT_FALSE(fs::exists(Sandbox() + "logs/game.log"));
    EXPECT_EQ(OS_Core::MakeDirectory("sandbox://a/b/c/"), 0);
    EXPECT_TRUE(fs::is_directory(Sandbox() + "a/b/c"));

    // A path without '/' is one folder, with mkdir's result.
    fs::path saved = fs::current_path();
    fs::current_path(root);
    EXPECT_EQ(OS_Core::MakeDirectory("single"), 0);
    // The folder exists by now, so mkdir fails. The form with slashes differs: it returned 0
    // above, and does so even when nothing could be made, as shown below.
    EXPECT_EQ(OS_Core::MakeDirectory("single"), -1);
    EXPECT_TRUE(fs::is_directory(root / "single"));
    fs::current_path(saved);

    WriteReal(root / "home/blocker", "file");
    StdoutCapture capture;
    EXPECT_EQ(OS_Core::MakeDirectory("home://blocker/x/y.txt"), 0);
    std::string blocker = (root / "home/blocker").string();
    // One line for each level tried: blocker is a file, and blocker/x can't be made below it. The
    // name y.txt is left out, being the file's.
    EXPECT_EQ(capture.Stop(), "failed to make dir " + blocker + "\nfailed to make dir " + blocker + "/x\n");
}

TEST_F(PlatformVfs, FilesAndFoldersAreToldApart) {
    WriteReal(Sandbox() + "f.txt", "x");
    fs::create_directories(Sandbox() + "dir");
    EXPECT_TRUE(OS_Core::DoesFileExist("sandbox://f.txt"));
    EXPECT_FALSE(OS_Core::IsDirectory("sandbox://f.txt"));
    EXPECT_FALSE(OS_Core::DoesFileExist("sandbox://dir"));
    EXPECT_TRUE(OS_Core::IsDirectory("sandbox://dir"));
    EXPECT_FALSE(OS_Core::DoesFileExist("sandbox://missing"));
    EXPECT_FALSE(OS_Core::IsDirectory("sandbox://missing"));
    // Takes a real path, not a virtual one, and accepts a folder, which DoesFileExist refuses.
    EXPECT_TRUE(_doespathexist(Sandbox().c_str()));
}

TEST_F(PlatformVfs, WriteAndReadFilesByVirtualPath) {
    // The explicit length keeps the zero byte and what follows it; with the line ending it shows
    // that bytes pass through unchanged.
    const std::string bytes("a\0b\r\nc", 6);
    ASSERT_TRUE(OS_Core::WriteFile("sandbox://deep/er/x.bin", bytes.data(), static_cast<int>(bytes.size())));
    EXPECT_EQ(ReadReal(Sandbox() + "deep/er/x.bin"), bytes);
    // Nothing but the file is left in its folder.
    EXPECT_EQ(Listing("sandbox://deep/er", true), std::vector<std::string>{"x.bin"});
    int size = -1;
    char* data = OS_Core::ReadFile("sandbox://deep\\er\\x.bin", &size);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, size), bytes);
    delete[] data;

    // Replacing keeps no trace of the longer old content.
    ASSERT_TRUE(OS_Core::WriteFile("sandbox://deep/er/x.bin", "yz", 2));
    EXPECT_EQ(ReadReal(Sandbox() + "deep/er/x.bin"), "yz");
    ASSERT_TRUE(OS_Core::WriteFile("sandbox://empty.txt", nullptr, 0));
    data = OS_Core::ReadFile("sandbox://empty.txt", &size);
    // An empty file gives a pointer and size 0, so a null pointer can stand for failure alone. The
    // pointer still has to be freed.
    EXPECT_NE(data, nullptr);
    EXPECT_EQ(size, 0);
    delete[] data;

    StdoutCapture quiet;
    // Set to a value no read gives, so that the 0 below is known to come from the failed call.
    size = -1;
    EXPECT_EQ(OS_Core::ReadFile("sandbox://missing.bin", &size), nullptr);
    EXPECT_EQ(size, 0);
    EXPECT_EQ(OS_Core::ReadFile("sandbox://deep", &size), nullptr);
    EXPECT_EQ(quiet.Stop(), "");
}

// Relative names write files, making only the folders above them.
TEST_F(PlatformVfs, RelativeNamesWriteFilesNotFolders) {
    fs::path saved = fs::current_path();
    fs::current_path(root / "home");
    const char* const paths[] = {"bare.txt", "sub/inner.txt", "./dot.txt"};
    for (const char* path : paths) EXPECT_TRUE(OS_Core::WriteFile(path, "abc", 3)) << path;
    fs::current_path(saved);
    for (const char* path : paths) {
        EXPECT_TRUE(fs::is_regular_file(root / "home" / path)) << path;
        EXPECT_EQ(ReadReal(root / "home" / path), "abc") << path;
    }
    // Only sub is marked as a folder; a bare name taken for a folder would show up here as
    // ::bare.txt.
    EXPECT_EQ(Sorted(Listing("home://", true)), (std::vector<std::string>{"::sub", "bare.txt", "dot.txt"}));
}

TEST_F(PlatformVfs, PartialReadsFillTheTailWithZeros) {
    WriteReal(Sandbox() + "abc.txt", "abc");
    // Asks for 5 bytes of a 3-byte file, so the last two must be zeros; asking for 2 below gives
    // just the first two.
    char* data = OS_Core::ReadPartialFile("sandbox://abc.txt", 5);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(std::string(data, 5), std::string("abc\0\0", 5));
    delete[] data;
    data = OS_Core::ReadPartialFile("sandbox://abc.txt", 2);
    EXPECT_EQ(std::string(data, 2), "ab");
    delete[] data;
    StdoutCapture capture;
    EXPECT_EQ(OS_Core::ReadPartialFile("sandbox://none.txt", 4), nullptr);
    // The message shows the resolved path, and a missing file is reported here, whereas ReadFile
    // stays silent about one.
    EXPECT_EQ(capture.Stop(), "unable to read file " + Sandbox() + "none.txt\n");
}

TEST_F(PlatformVfs, FailedWritesAreReportedAndKeepTheOldFile) {
    WriteReal(root / "home/blocker", "keep");
    StdoutCapture capture;
    EXPECT_FALSE(OS_Core::WriteFile("home://blocker/f.txt", "x", 1));
    std::string target = (root / "home/blocker/f.txt").string();
    // Three steps fail in turn and each prints its line: making the folder, creating the file and
    // opening it. Error 20 is ENOTDIR on Linux, as blocker is a file.
    EXPECT_EQ(capture.Stop(), "failed to make dir " + (root / "home/blocker").string() + "\nunable to create file " +
                                  target + " with error 20\n" + "unable to open file " + target + "\n");
    // A folder in the way of the file.
    fs::create_directories(root / "home/folder.txt");
    StdoutCapture second;
    EXPECT_FALSE(OS_Core::WriteFile("home://folder.txt", "x", 1));
    // Error 21 is EISDIR on Linux. The folder above exists, so no line about making one comes
    // first.
    EXPECT_EQ(second.Stop(), "unable to create file " + (root / "home/folder.txt").string() + " with error 21\n");
    EXPECT_TRUE(fs::is_directory(root / "home/folder.txt"));
    // A failed write must leave no partly written file beside the target, so blocker is the only
    // file listed.
    EXPECT_EQ(Listing("home://", false), std::vector<std::string>{"blocker"});
    EXPECT_EQ(ReadReal(root / "home/blocker"), "keep");
}

TEST_F(PlatformVfs, DeleteAndRenameFiles) {
    WriteReal(Sandbox() + "a.txt", "a");
    EXPECT_TRUE(OS_Core::RenameFile("sandbox://a.txt", "sandbox://b.txt"));
    // The first rename took a.txt away, so this one has no source.
    EXPECT_FALSE(OS_Core::RenameFile("sandbox://a.txt", "sandbox://c.txt"));
    EXPECT_EQ(ReadReal(Sandbox() + "b.txt"), "a");
    EXPECT_EQ(OS_Core::DeleteFile("sandbox://b.txt"), 0);
    EXPECT_NE(OS_Core::DeleteFile("sandbox://b.txt"), 0);
    fs::create_directories(Sandbox() + "dir");
    EXPECT_NE(OS_Core::DeleteFile("sandbox://dir"), 0);
    EXPECT_TRUE(fs::is_directory(Sandbox() + "dir"));
}

TEST_F(PlatformVfs, DeleteDirectoryRefusesRootsHomeAndRelativePaths) {
    // Real folders for several of the names below. Deleting a folder that isn't there returns 0,
    // so -1 shows a refusal and not just a missing folder.
    fs::create_directories(root / "HOME");
    fs::create_directories(root / "C:");
    fs::create_directories(root / ".hidden");
    WriteReal(root / "home/keep.txt", "k");
    fs::path saved = fs::current_path();
    // Makes the short relative names point into the test's own folder, so that a wrong deletion
    // would hit only that.
    fs::current_path(root);
    for (const char* path : {"", "a", ".", "./HOME", ".hidden", "C:", "C:/", "HOME", "HOME/", "home", "Home/"})
        EXPECT_EQ(OS_Core::DeleteDirectory(path), -1) << path;
    fs::current_path(saved);
    EXPECT_TRUE(fs::is_directory(root / "HOME"));
    EXPECT_TRUE(fs::is_directory(root / "C:"));
    EXPECT_TRUE(fs::is_directory(root / ".hidden"));

    // Home must be recognised in other spellings as well, such as with a dot or with .. in the
    // path, and root is refused too because home lies inside it.
    for (std::string path : {std::string("/"), std::string("//"), std::string("home://"), std::string("home://."),
                             (root / "home").string(), root.string(), (root / "home/../home/").string()})
        EXPECT_EQ(OS_Core::DeleteDirectory(path.c_str()), -1) << path;
    EXPECT_EQ(ReadReal(root / "home/keep.txt"), "k");
}

TEST_F(PlatformVfs, DeleteDirectoryRemovesTheTreeButNeverFollowsLinks) {
    WriteReal(root / "outside/precious.txt", "p");
    WriteReal(root / "outside.txt", "o");
    WriteReal(Sandbox() + "tree/a.txt", "a");
    WriteReal(Sandbox() + "tree/.hidden/h.txt", "h");
    WriteReal(Sandbox() + "tree/sub/deeper/d.txt", "d");
    // Both links lead out of the tree; deleting through one of them would take the files in root
    // that are checked below.
    fs::create_directory_symlink(root / "outside", Sandbox() + "tree/sub/dirlink");
    fs::create_symlink(root / "outside.txt", Sandbox() + "tree/filelink");
    fs::create_directory_symlink(root / "home", Sandbox() + "homelink");

    EXPECT_EQ(OS_Core::DeleteDirectory("sandbox://tree"), 0);
    // symlink_status looks at the name itself. A plain exists follows links, and would call a link
    // gone when only its target is.
    EXPECT_FALSE(fs::exists(fs::symlink_status(Sandbox() + "tree")));
    EXPECT_EQ(ReadReal(root / "outside/precious.txt"), "p");
    EXPECT_EQ(ReadReal(root / "outside.txt"), "o");

    // A link named as the folder goes itself; home stays.
    WriteReal(root / "home/keep.txt", "k");
    // The slash at the end would make the system look through the link to home, so this checks
    // that only the link is removed.
    EXPECT_EQ(OS_Core::DeleteDirectory("sandbox://homelink/"), 0);
    EXPECT_FALSE(fs::exists(fs::symlink_status(Sandbox() + "homelink")));
    EXPECT_EQ(ReadReal(root / "home/keep.txt"), "k");
    // Nothing there is nothing to do.
    EXPECT_EQ(OS_Core::DeleteDirectory("sandbox://never"), 0);
}

TEST_F(PlatformVfs, EnumDirectoryListsFilesAndMarkedFolders) {
    WriteReal(Sandbox() + "list/a.txt", "a");
    fs::create_directories(Sandbox() + "list/.git");
    fs::create_directories(Sandbox() + "list/sub");
    fs::create_directory_symlink(root / "home", Sandbox() + "list/link");
    // The ::sub mark tells a real folder from a file. The hidden .git folder is left out, and the
    // link is listed without a mark although it leads to a folder.
    EXPECT_EQ(Sorted(Listing("sandbox://list", true)), (std::vector<std::string>{"::sub", "a.txt", "link"}));
    EXPECT_EQ(Sorted(Listing("sandbox://list\\", false)), (std::vector<std::string>{"a.txt", "link"}));

    // New names are appended to what the array holds.
    Array<char*> names;
    // Made with QuickString because the array's names are freed with delete[], which matches how
    // it allocates.
    names.Add(QuickString("old"));
    OS_Core::EnumDirectory("sandbox://list/sub", names, true);
    OS_Core::EnumDirectory("sandbox://missing", names, true);
    // An empty folder and a missing one both add nothing, and neither disturbs the name already
    // there.
    ASSERT_EQ(names.mSize, 1);
    EXPECT_STREQ(names.mData[0], "old");
    delete[] names.mData[0];

    fs::path saved = fs::current_path();
    fs::current_path(Sandbox());
    // The current folder does hold list, so the empty results for . and ./list come from the form
    // of the name and not from an empty disk.
    EXPECT_TRUE(Listing(".", true).empty());
    EXPECT_TRUE(Listing("./list", true).empty());
    EXPECT_TRUE(Listing("C:", true).empty());
    EXPECT_TRUE(Listing("l", true).empty());
    fs::current_path(saved);
}

TEST(PlatformNames, PlainNamesOnlyNameOneComponent) {
    struct Case {
        const char* name;
        bool ok;
        const char* error;
    };
    const Case cases[] = {
        {"level 12", true, ""},
        {"RUN-4f2a_b.qvxrec", true, ""},
        {"", false, "the name is empty"},
        {"..", false, "the name holds \"..\""},
        {"a..b", false, "the name holds \"..\""},
        {"/etc/passwd", false, "the name holds a folder separator"},
        {"sub/file", false, "the name holds a folder separator"},
        {"sub\\file", false, "the name holds a folder separator"},
        {"sandbox://x", false, "the name holds a scheme"},
        {"C:evil", false, "the name begins with a drive letter"},
    };
    for (const Case& c : cases) {
        String error;
        EXPECT_EQ(OS_Core::IsPlainName(c.name, &error), c.ok) << c.name;
        EXPECT_STREQ(error.c(), c.error) << c.name;
    }
    // A null name is refused too, and the error argument may be left out.
    EXPECT_FALSE(OS_Core::IsPlainName(nullptr));
}

TEST_F(PlatformVfs, FileHelpers) {
    WriteReal(root / "len.bin", std::string(1234, 'x'));
    FILE* f = std::fopen((root / "len.bin").c_str(), "rb");
    ASSERT_NE(f, nullptr);
    // Moves the position to 1, so that the 0 from ftell below shows that _filelength goes back to
    // the start.
    std::fgetc(f);
    EXPECT_EQ(_filelength(f), 1234u);
    EXPECT_EQ(std::ftell(f), 0);
    std::fclose(f);
    char* copy = QuickString("text");
    EXPECT_STREQ(copy, "text");
    delete[] copy;
    EXPECT_EQ(QuickString(nullptr), nullptr);
    EXPECT_FALSE(DoesProcessExist("init"));
}

TEST_F(PlatformVfs, TheTemporaryFolderUnderTmpdirIsOwnerOnly) {
    // Made with mode 0700 on first use.
    const fs::path temp = root / "tmp/TestApp";
    // Resolving the path is what makes the folder; no file is written before its mode is checked.
    EXPECT_EQ(Fix("temp://a.txt"), (temp / "a.txt").string());
    struct stat st;
    // Looks at the name itself and not through it, so a link could not pass for the folder.
    ASSERT_EQ(lstat(temp.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    // A folder of that name that others could have made or can reach is
    // never used: its paths resolve to nothing and nothing is written there.
    const fs::path planted = root / "planted";
    struct Row {
        const char* name;
        std::function<void()> make;
    };
    const Row rows[] = {
        {"a link", [&] { fs::create_directory_symlink(planted, temp); }},
        {"open to others",
         [&] {
             fs::create_directories(temp);
             // Set outright, because the mode that create_directories leaves depends on the
             // process's umask.
             chmod(temp.c_str(), 0755);
         }},
        {"another user's",
         [&] {
             fs::create_directories(temp);
             // The mode is the accepted one, so that the owner is the only thing wrong in this
             // row.
             chmod(temp.c_str(), 0700);
             EXPECT_EQ(chown(temp.c_str(), 65534, 65534), 0);
         }},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        if (std::string(row.name) == "another user's" && geteuid() != 0) continue;  // only root can make one
        // Clears what the row before left. When that is a link, remove_all takes the link and not
        // its target, and each row then starts with an empty planted folder.
        fs::remove_all(temp);
        fs::remove_all(planted);
        fs::create_directories(planted);
        row.make();
        StdoutCapture quiet;
        EXPECT_EQ(Fix("temp://a.txt"), "");
        EXPECT_FALSE(OS_Core::WriteFile("temp://a.txt", "x", 1));
        EXPECT_EQ(OS_Core::ReadFile("temp://a.txt", nullptr), nullptr);
        // Ends the capture so that later output is seen again; the messages themselves are not
        // checked here.
        quiet.Stop();
        // In the link row, a write that followed the link would have landed in this folder.
        EXPECT_TRUE(fs::is_empty(planted));
    }
}

TEST_F(PlatformVfs, AStagingFolderIsUsedOnlyWhenPrivate) {
    std::string why;
    EXPECT_TRUE(OS_Core::PrepareStagingFolder(&why)) << why;
    const fs::path scratch = root / "cache/TestApp/_scratch";
    struct stat st;
    ASSERT_EQ(lstat(scratch.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    fs::remove_all(scratch);
    fs::create_directory_symlink(root / "home", scratch);
    EXPECT_FALSE(OS_Core::PrepareStagingFolder(&why));
    EXPECT_EQ(why, "it is a link");
    // Removes only the link, so home is untouched and the name is free for a real folder.
    fs::remove(scratch);
    fs::create_directories(scratch);
    // The owner is right and it is no link, but the group can read and enter it, which is enough
    // for a refusal.
    chmod(scratch.c_str(), 0750);
    EXPECT_FALSE(OS_Core::PrepareStagingFolder(&why));
    EXPECT_EQ(why, "others can reach it");
}

TEST_F(PlatformVfs, AShortReadIsNoRead) {
    // A sysfs attribute claims 4096 bytes and holds a few.
    const char* file = "/sys/devices/system/cpu/online";
    struct stat st;
    // The case needs a file that claims more bytes than it gives, so it is skipped where the
    // attribute is missing or its size is honest.
    if (stat(file, &st) != 0 || st.st_size <= static_cast<off_t>(ReadReal(file).size()))
        GTEST_SKIP() << "no file here whose size is larger than its contents";
    int size = -1;
    // The bytes that did arrive are thrown away: a read shorter than the stated size gives null
    // and size 0, like a missing file.
    EXPECT_EQ(OS_Core::ReadFile(file, &size), nullptr);
    EXPECT_EQ(size, 0);
}
