// WAD packing and unpacking (byte layout, skip lists, stored names, hostile
// and damaged archives), versioned WAD downloads, the platform archive
// calls and the whole-file text helpers. Every test works below its own
// temporary root; expected bytes were checked with xxd on the written files.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "engine/foundation/host.h"
#include "engine/foundation/kesp_iobuffer.h"
#include "engine/foundation/kesp_wad.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::AppHost;
using iotest::Bytes;
using iotest::Hex;
using iotest::ReadReal;
using iotest::TempRoot;
using iotest::WriteReal;
namespace fs = std::filesystem;

namespace {

// The marker opens the file without a length or a terminating zero, so the first record begins
// right after its 21 characters.
const std::string kMarker = "::WadFile_Starts_Here";

// Copies the four bytes of the int as they lie in memory, which on a little-endian machine puts
// the low byte first: 7 becomes 07 00 00 00.
std::string Le32(int v) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &v, 4);
    return s;
}

// One record as the layout describes it.
std::string Record(const std::string& name, const std::string& data) {
    // The name length counts the terminating zero, while the data length counts the data alone.
    // "/a.txt" with "hi" thus gives 7, the name and a zero, then 2 and the two bytes.
    return Le32(static_cast<int>(name.size()) + 1) + name + std::string(1, '\0') + Le32(static_cast<int>(data.size())) +
           data;
}

// The records of a WAD, read independently of the unpacker.
std::map<std::string, std::string> Records(const std::string& wad) {
    // The map sorts by name, so comparisons do not depend on the order in which the folder was
    // listed. If a name occurs twice, the later record replaces the earlier one.
    std::map<std::string, std::string> out;
    size_t at = kMarker.size();
    while (at + 4 <= wad.size()) {
        int n;
        std::memcpy(&n, wad.data() + at, 4);
        at += 4;
        // n includes the terminating zero, so the name is one shorter, while the position below
        // moves on by the full n. The lengths are taken as they stand, which expects a well-formed
        // archive.
        std::string name(wad.data() + at, static_cast<size_t>(n - 1));
        at += static_cast<size_t>(n);
        int d;
        std::memcpy(&d, wad.data() + at, 4);
        at += 4;
        out[name] = wad.substr(at, static_cast<size_t>(d));
        at += static_cast<size_t>(d);
    }
    return out;
}

struct WadBuf : IOBuffer {
    // The length comes from the string, so the zero bytes inside the records do not cut the data
    // short.
    explicit WadBuf(const std::string& bytes) { SetMemorySource(bytes.data(), static_cast<int>(bytes.size())); }
};

// Every regular file below dir, relative, with its content.
std::map<std::string, std::string> Tree(const fs::path& dir) {
    std::map<std::string, std::string> out;
    // A folder that was never made counts as empty. Without this check the iterator would throw,
    // and tests could not state that nothing was written.
    if (!fs::exists(dir)) return out;
    // Folders themselves are not listed, so an empty folder left behind does not show in a
    // comparison.
    for (const auto& e : fs::recursive_directory_iterator(dir))
        if (e.is_regular_file()) out[fs::relative(e.path(), dir).string()] = ReadReal(e.path());
    return out;
}

class WadTest : public ::testing::Test {
protected:
    WadTest() : host(root), scoped(&host) {}
    fs::path Sandbox(const std::string& rest) const { return root.Real("sandbox", rest); }
    void MakePack() {
        WriteReal(Sandbox("pack/a.txt"), "hi");
        WriteReal(Sandbox("pack/sub/b.png"), "PNG");
    }

    // The order of these three matters: host is built from root, and scoped takes the address of
    // host. Members are destroyed in reverse, so the host is unregistered before it goes and the
    // folder goes last.
    TempRoot root;
    AppHost host;
    ScopedHost scoped;
};

}  // namespace

// ---------------------------------------------------------------------------
// Packing
// ---------------------------------------------------------------------------

TEST_F(WadTest, PackingOneFileGivesTheseBytes) {
    WriteReal(Sandbox("pack/a.txt"), "hi");
    MakeWAD("sandbox://pack", "sandbox://pack.wad", "", "");
    // The explicit length 7 keeps the zero after the name, which the literal would otherwise lose
    // when turned into a std::string. The whole file is 21 + 4 + 7 + 4 + 2 = 38 bytes.
    std::string expected = kMarker + Le32(7) + std::string("/a.txt\0", 7) + Le32(2) + "hi";
    EXPECT_EQ(Hex(ReadReal(Sandbox("pack.wad"))), Hex(expected));
}

TEST_F(WadTest, SubFoldersKeepADoubledSlashAndSkipListsMatchAnywhere) {
    MakePack();
    struct Row {
        const char* folder;
        const char* skipExtensions;
        const char* skipNames;
        std::vector<std::string> names;
    };
    // An entry is skipped when its extension or name plus ";" occurs somewhere in the list plus
    // ";". The match is one-sided: a longer list entry such as "nosub" also hides "sub", but the
    // shorter "ng" does not hide "png". Skipping a folder name leaves out what is below it. A
    // slash at the end of the folder argument removes the leading slash of names in subfolders,
    // but not of "/a.txt".
    const Row rows[] = {
        {"sandbox://pack", "", "", {"/a.txt", "/sub//b.png"}},
        {"sandbox://pack/", "", "", {"/a.txt", "sub//b.png"}},
        {"sandbox://pack", "png", "", {"/a.txt"}},
        {"sandbox://pack", "jpg;PNG", "", {"/a.txt"}},  // case ignored, anywhere in the list
        {"sandbox://pack", "", "sub", {"/a.txt"}},
        {"sandbox://pack", "", "nosub", {"/a.txt"}},  // "sub;" is found inside "nosub;"
        {"sandbox://pack", "", "a.txt", {"/sub//b.png"}},
        {"sandbox://pack", "ng", "", {"/a.txt", "/sub//b.png"}},  // "png;" is not in "ng;"
    };
    for (const Row& row : rows) {
        IOBuffer out;
        MakeWAD(row.folder, out, row.skipExtensions, row.skipNames, false);
        std::vector<std::string> names;
        // Records returns a sorted map, so the expected names in the table are in sorted order as
        // well.
        for (const auto& [name, data] : Records(Bytes(out))) names.push_back(name);
        EXPECT_EQ(names, row.names) << row.folder << " ext=" << row.skipExtensions << " names=" << row.skipNames;
    }
}

TEST_F(WadTest, AnEmptyFolderPacksToTheMarkerAloneWhichIsNoWad) {
    fs::create_directories(Sandbox("empty"));
    IOBuffer out;
    MakeWAD("sandbox://empty", out, "", "", false);
    EXPECT_EQ(Bytes(out), kMarker);
    // At least one byte must follow the marker, so packing an empty folder gives a file that the
    // unpacker turns down. It then returns false, lists nothing and does not even create the
    // target folder.
    EXPECT_FALSE(IsWAD(out));
    EXPECT_FALSE(out.IsWAD());
    Array<String> written;
    EXPECT_FALSE(ExtractWAD(out, "sandbox://out", &written));
    EXPECT_EQ(written.mSize, 0);
    EXPECT_FALSE(fs::exists(Sandbox("out")));

    // A single byte after the marker is enough, though it is no complete record: the check looks
    // at the start of the data and leaves the records to ExtractWAD.
    WadBuf one(kMarker + "x");
    EXPECT_TRUE(IsWAD(one));
    // Only the last character of the marker differs, so the whole marker has to be compared, not
    // just its beginning.
    WadBuf other("::WadFile_Starts_HerX" + Record("/a", "b"));
    EXPECT_FALSE(IsWAD(other));
}

// ---------------------------------------------------------------------------
// Unpacking
// ---------------------------------------------------------------------------

TEST_F(WadTest, UnpackingWritesEveryRecordBelowTheFolder) {
    MakePack();
    MakeWAD("sandbox://pack", "sandbox://pack.wad", "", "");
    EXPECT_TRUE(IsWAD(String("sandbox://pack.wad")));
    Array<String> written;
    written.Add(String("kept"));
    EXPECT_TRUE(ExtractWAD(String("sandbox://pack.wad"), String("sandbox://out"), &written));
    EXPECT_EQ(Tree(Sandbox("out")), (std::map<std::string, std::string>{{"a.txt", "hi"}, {"sub/b.png", "PNG"}}));
    ASSERT_EQ(written.mSize, 3);  // appended, not emptied first
    // The order of the records follows the folder listing, which is not fixed, so the two new
    // paths are sorted before the comparison.
    std::vector<std::string> paths = {written[1].c(), written[2].c()};
    std::sort(paths.begin(), paths.end());
    // The reported path is the folder, a backslash and the stored name without its leading slash.
    // The doubled slash stays in the text, while on disk it names the same file as a single one.
    EXPECT_EQ(paths, (std::vector<std::string>{"sandbox://out\\a.txt", "sandbox://out\\sub//b.png"}));
}

TEST_F(WadTest, HostileNamesAreRefusedAndTheOtherRecordsStillExtract) {
    // The names fall into groups: parent steps with either kind of slash, a second leading slash
    // that would make the rest absolute, a scheme or drive prefix, and names with no file part,
    // such as "/", "" and "/sub/".
    const char* hostile[] = {
        "/../escape.txt",
        "../escape.txt",
        "/sub/../../escape.txt",
        "\\..\\escape.txt",
        "/..",
        "//escape.txt",
        "sandbox://esc.txt",
        "C:/escape.txt",
        "/",
        "",
        "/sub/",
    };
    for (const char* name : hostile) {
        // The good record comes second, so it is reached only if the refused record's data is
        // stepped over correctly.
        std::string wad = kMarker + Record(name, "bad") + Record("/good.txt", "ok");
        WadBuf b(wad);
        Array<String> written;
        // The target lies two folders deep, so a file that climbed out by a step or two would
        // still land below the root, where the Tree check sees it.
        EXPECT_FALSE(ExtractWAD(b, "sandbox://x/out", &written)) << name;
        // A refused name makes the result false but is not a read error: the record itself was
        // intact, so mError stays clear and unpacking goes on.
        EXPECT_FALSE(b.mError) << name;
        ASSERT_EQ(written.mSize, 1) << name;
        EXPECT_STREQ(written[0].c(), "sandbox://x/out\\good.txt") << name;
        // Nothing but the good file anywhere under the root.
        EXPECT_EQ(Tree(root.dir), (std::map<std::string, std::string>{{"sandbox/x/out/good.txt", "ok"}})) << name;
        // Clears the output so that the next name starts from an empty root and cannot pass on
        // files of the one before.
        fs::remove_all(root.dir / "sandbox");
    }
}

TEST_F(WadTest, NamesWithDotsThatAreNotParentStepsAreFine) {
    // Just a path part that is exactly ".." is a parent step, so "a..b.txt", ".hidden" and "..."
    // are ordinary names. Backslashes in a stored name separate folders just as slashes do.
    std::string wad = kMarker + Record("/a..b.txt", "1") + Record("\\sub\\.hidden", "2") + Record("/x/.../y", "3");
    WadBuf b(wad);
    EXPECT_TRUE(ExtractWAD(b, "sandbox://out"));
    EXPECT_EQ(Tree(Sandbox("out")),
              (std::map<std::string, std::string>{{"a..b.txt", "1"}, {"sub/.hidden", "2"}, {"x/.../y", "3"}}));
}

TEST_F(WadTest, DamagedRecordsStopTheUnpackingWithFalse) {
    const std::string good = Record("/first.txt", "one");
    struct Row {
        const char* what;
        std::string tail;
    };
    // Each tail follows an intact record. 0x7FFFFFF0 lies just below INT_MAX, so adding it to a
    // read position could overflow an int and slip past a simple end check. The cut-off rows end
    // before the four bytes of a length are there.
    const Row rows[] = {
        {"negative data length", Le32(7) + std::string("/b.txt\0", 7) + Le32(-5) + "xyz"},
        {"data length past the end", Le32(7) + std::string("/b.txt\0", 7) + Le32(0x7FFFFFF0) + "xyz"},
        {"data length cut off", Le32(7) + std::string("/b.txt\0", 7) + "\x01\x00"},
        {"name length cut off", std::string("\x05\x00", 2)},
    };
    for (const Row& row : rows) {
        WadBuf b(kMarker + good + row.tail);
        Array<String> written;
        // Unlike a refused name, damage sets mError and ends the unpacking, because the start of
        // the next record can no longer be known. The file written before it stays and remains in
        // the list.
        EXPECT_FALSE(ExtractWAD(b, "sandbox://out", &written)) << row.what;
        EXPECT_TRUE(b.mError) << row.what;
        EXPECT_EQ(written.mSize, 1) << row.what;
        EXPECT_EQ(Tree(Sandbox("out")), (std::map<std::string, std::string>{{"first.txt", "one"}})) << row.what;
        fs::remove_all(Sandbox("out"));
    }
}

TEST_F(WadTest, ARecordEndingRightAfterItsNameIsAnEmptyFile) {
    // The data ends where the data length would begin. No length at all means an empty file and
    // success, while a length that is started but not finished is damage, as in the test before.
    WadBuf b(kMarker + Le32(7) + std::string("/e.txt\0", 7));
    EXPECT_TRUE(ExtractWAD(b, "sandbox://out"));
    EXPECT_EQ(Tree(Sandbox("out")), (std::map<std::string, std::string>{{"e.txt", ""}}));
}

// ---------------------------------------------------------------------------
// Versioned downloads
// ---------------------------------------------------------------------------

namespace {

struct DownloadHost : AppHost {
    using AppHost::AppHost;
    bool Download(const char* url, char** bytes, int* count, float* progress) override {
        // The address is noted before the failure check, so the size of urls counts attempts and
        // not successes.
        urls.push_back(url);
        if (fail) {
            *bytes = nullptr;
            *count = 0;
            return false;
        }
        *bytes = new char[body.size() + 1];
        // The buffer is one byte larger than the body and ends in a zero that count does not
        // include. It comes from new[], and this host keeps no pointer to it after handing it
        // over.
        std::memcpy(*bytes, body.data(), body.size());
        (*bytes)[body.size()] = 0;
        *count = static_cast<int>(body.size());
        // The caller may pass null when it does not want progress.
        if (progress) *progress = 1.0f;
        return true;
    }
    std::vector<std::string> urls;
    std::string body;
    bool fail = false;
};

}  // namespace

TEST(WadDownload, RecordsTheVersionOnlyAfterASuccessfulUnpack) {
    TempRoot root;
    DownloadHost host(root);
    ScopedHost scoped(&host);
    const String url("https://example.org/packs/level.wad");
    // The version file is named after the address without scheme and extension, with dots and
    // slashes turned into underscores, and lies in the cache folder beside the unpacked files.
    const fs::path versionFile = root.Real("cache", "example_org_packs_level.version");

    host.fail = true;
    // DownloadWad returns true even though the transfer failed, so its result does not tell
    // whether the files are there. The missing version file does, and it makes the next call try
    // again.
    EXPECT_TRUE(DownloadWad(url, "v1", false));
    EXPECT_FALSE(fs::exists(versionFile));

    host.fail = false;
    // The transfer succeeds this time, but a data length of -1 makes the unpacking fail. No
    // version may be recorded, or the same version would be skipped later without its files.
    host.body = kMarker + Le32(3) + std::string("/x\0", 3) + Le32(-1);  // damaged
    EXPECT_TRUE(DownloadWad(url, "v1", false));
    EXPECT_FALSE(fs::exists(versionFile));

    host.body = kMarker + Record("/x.txt", "data");
    EXPECT_TRUE(DownloadWad(url, "v1", false));
    EXPECT_EQ(ReadReal(root.Real("cache", "x.txt")), "data");
    // The version is stored like a name in a record: a length that counts the terminating zero,
    // here 3, and then the text with that zero.
    EXPECT_EQ(ReadReal(versionFile), Le32(3) + std::string("v1\0", 3));
    // The two failed rounds and the successful one each fetched once. From here on the count shows
    // which calls go to the network.
    EXPECT_EQ(host.urls.size(), 3u);

    EXPECT_TRUE(DownloadWad(url, "V1", false));  // recorded: case ignored, nothing fetched
    EXPECT_EQ(host.urls.size(), 3u);
    EXPECT_TRUE(DownloadWad(url, "v1", true));  // forced
    EXPECT_EQ(host.urls.size(), 4u);
    EXPECT_TRUE(DownloadWad(url, "v2", false));
    EXPECT_EQ(host.urls.size(), 5u);
    // A different version is fetched and then replaces the recorded one; nothing is appended to
    // the file.
    EXPECT_EQ(ReadReal(versionFile), Le32(3) + std::string("v2\0", 3));
    EXPECT_EQ(host.urls.back(), "https://example.org/packs/level.wad");
}

// ---------------------------------------------------------------------------
// Archives
// ---------------------------------------------------------------------------

namespace {

struct ArchiveHost : AppHost {
    using AppHost::AppHost;
    void Archive(const char* folder, const std::vector<std::string>& files, const char* archive,
                 float* progress) override {
        // Only the file list is recorded and no archive is written. The copy is sorted because the
        // order of the listing is not fixed.
        archived.push_back(files);
        std::sort(archived.back().begin(), archived.back().end());
        // The marker is in place while the files are handed over.
        markerSeen = ReadFile((std::string(folder) + "\\__Archive_Archive_Archive_Archive__").c_str(), &markerSize);
        // The tests need just the size of the marker, so the buffer is released at once.
        delete[] markerSeen;
    }
    void UnArchive(const char* folder, const char* archive, float* progress) override {
        unarchived.emplace_back(folder, archive);
    }
    std::vector<std::vector<std::string>> archived;
    std::vector<std::pair<std::string, std::string>> unarchived;
    char* markerSeen = nullptr;
    int markerSize = 0;
};

}  // namespace

TEST(WadArchive, MakeArchiveLeavesOutSkippedExtensionsAndFoldersAndAddsTheMarker) {
    TempRoot root;
    ArchiveHost host(root);
    ScopedHost scoped(&host);
    // The files cover an extension in capitals, a folder whose case differs from the list, a
    // subfolder that stays, and a file whose name begins with the skipped folder name.
    for (const char* file : {"src/a.txt", "src/b.PNG", "src/Skipdir/c.txt", "src/keep/d.txt", "src/skipdir.txt"})
        WriteReal(root.Real("sandbox", file), "x");
    const std::string marker = "sandbox://src/__Archive_Archive_Archive_Archive__";

    MakeArchive("sandbox://out.arc", "sandbox://src/", nullptr, "jpg;png", "skipdir");
    // Of the five files just two remain, plus the marker. "skipdir" also drops "skipdir.txt", so
    // the match is not limited to folders, and case is ignored for both lists.
    ASSERT_EQ(host.archived.size(), 1u);
    EXPECT_EQ(host.archived[0], (std::vector<std::string>{"sandbox://src/__Archive_Archive_Archive_Archive__",
                                                          "sandbox://src/a.txt", "sandbox://src/keep/d.txt"}));
    EXPECT_EQ(host.markerSize, 11);  // "Unnamed App", no terminator
    // The marker exists only while the host packs; it must be gone afterwards so that the source
    // folder is left as it was.
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "src/__Archive_Archive_Archive_Archive__")));
    // Three files were left out but a single line was printed: the extension skip is reported, the
    // skips by name are not.
    ASSERT_EQ(host.console.size(), 1u);
    EXPECT_EQ(host.console[0], "      Ignore because of extension = PNG;");

    MakeArchive("sandbox://out.arc", "sandbox://src/", nullptr, "", "");  // empty lists skip nothing
    ASSERT_EQ(host.archived.size(), 2u);
    // The five files and the marker, which is made anew for this second call.
    EXPECT_EQ(host.archived[1].size(), 6u);
}

TEST(WadArchive, ExtractArchiveUnpacksAnExistingArchiveAndRemovesTheMarker) {
    TempRoot root;
    ArchiveHost host(root);
    ScopedHost scoped(&host);
    // The marker is put there by hand, since this host's UnArchive writes nothing.
    WriteReal(root.Real("sandbox", "dest/__Archive_Archive_Archive_Archive__"), "Unnamed App");
    // With no archive file the host is not called, yet the marker in the target folder is still
    // removed.
    ExtractArchive("sandbox://missing.arc", "sandbox://dest", nullptr);
    EXPECT_TRUE(host.unarchived.empty());
    EXPECT_FALSE(fs::exists(root.Real("sandbox", "dest/__Archive_Archive_Archive_Archive__")));

    // The content does not matter, because the host merely records the call; the file just has to
    // exist.
    WriteReal(root.Real("sandbox", "game.arc"), "x");
    ExtractArchive("sandbox://game.arc", "sandbox://dest", nullptr);
    ASSERT_EQ(host.unarchived.size(), 1u);
    EXPECT_EQ(host.unarchived[0].first, "sandbox://dest");
    EXPECT_EQ(host.unarchived[0].second, "sandbox://game.arc");
}

// ---------------------------------------------------------------------------
// Text files
// ---------------------------------------------------------------------------

TEST_F(WadTest, FileToStringStopsAtTheFirstZeroByte) {
    // The length of 3 is given explicitly so that the zero and the "b" after it really reach the
    // file. Reading then yields only "a".
    WriteReal(Sandbox("t.bin"), std::string("a\0b", 3));
    WriteReal(Sandbox("empty.txt"), "");
    EXPECT_STREQ(FileToString("sandbox://t.bin").c(), "a");
    // An empty file and a missing one give the same result, so a caller that has to tell them
    // apart must check for the file itself.
    for (const char* file : {"sandbox://empty.txt", "sandbox://missing.txt"}) {
        String s = FileToString(file);
        EXPECT_FALSE(s.IsNull()) << file;  // an empty text with its one-byte buffer
        EXPECT_STREQ(s.c(), "") << file;
    }
}

TEST_F(WadTest, ArrayToFileWritesCrLfLinesAndFileToArrayAppendsThem) {
    Array<String> lines;
    lines.Add(String("x"));
    lines.Add(String("y"));
    ArrayToFile("sandbox://lines.txt", lines);
    // Each line ends in 0d 0a, the last one included.
    EXPECT_EQ(Hex(ReadReal(Sandbox("lines.txt"))), "78 0d 0a 79 0d 0a");

    Array<String> back;
    back.Add(String("before"));
    FileToArray("sandbox://lines.txt", back);
    // One earlier item plus two lines: the line end after "y" does not produce an empty third
    // line.
    ASSERT_EQ(back.mSize, 3);
    EXPECT_STREQ(back[1].c(), "x");
    EXPECT_STREQ(back[2].c(), "y");
    // A missing file adds nothing and leaves the earlier items in place.
    FileToArray("sandbox://missing.txt", back);
    EXPECT_EQ(back.mSize, 3);
}
