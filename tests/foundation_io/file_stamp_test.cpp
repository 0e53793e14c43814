// The write rule of the player's files: a file is replaced only while it is
// what the game last read or wrote; a changed one is merged or kept beside
// the game's own; only regular files (or links to them) are written; a
// 0-byte placeholder is never written over unless asked.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <unistd.h>
#include <cerrno>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <thread>

#include "engine/foundation/file_stamp.h"
#include "engine/foundation/host.h"
#include "tests/foundation_io/io_test_support.h"

using iotest::ReadReal;
using iotest::TempRoot;
using iotest::WriteReal;
namespace fs = std::filesystem;

namespace {

class FileRule : public ::testing::Test {
public:
    FileRule() : scoped(&host) {
        host.mRoot = root.dir.string();
        fs::create_directories(Real(""));
    }

    fs::path Real(const std::string& name) const { return root.Real("sandbox", name); }
    std::string Virtual(const std::string& name) const { return "sandbox://" + name; }
    // Another program puts new bytes at the name: a new file renamed over it.
    void RenameOver(const std::string& name, const std::string& bytes) {
        WriteReal(Real(name + ".other"), bytes);
        fs::rename(Real(name + ".other"), Real(name));
    }
    FileStamp ReadNoted(const std::string& name) {
        std::string bytes;
        FileStamp stamp;
        EXPECT_EQ(ReadFileWhole(Virtual(name).c_str(), bytes, stamp), WholeRead::kRead);
        return stamp;
    }

    TempRoot root;
    HostServices host;
    ScopedHost scoped;
};

// Appends the lines of theirs that ours lacks (a merge whose meaning is "both").
bool MergeLines(const std::string& theirs, std::string& ours) {
    size_t start = 0;
    while (start < theirs.size()) {
        size_t end = theirs.find('\n', start);
        if (end == std::string::npos) end = theirs.size();
        const std::string line = theirs.substr(start, end - start) + "\n";
        if (ours.find(line) == std::string::npos) ours += line;
        start = end + 1;
    }
    return true;
}

}  // namespace

TEST_F(FileRule, ReadsWholeAndTellsWhatElseStandsThere) {
    WriteReal(Real("a.txt"), "alpha");
    std::string bytes, why;
    FileStamp stamp;
    EXPECT_EQ(ReadFileWhole("sandbox://a.txt", bytes, stamp, &why), WholeRead::kRead);
    EXPECT_EQ(bytes, "alpha");
    EXPECT_TRUE(stamp.IsFile());
    EXPECT_EQ(stamp.size, 5);
    EXPECT_TRUE(stamp.hasDigest);

    EXPECT_EQ(ReadFileWhole("sandbox://none.txt", bytes, stamp, &why), WholeRead::kMissing);
    EXPECT_TRUE(stamp.IsMissing());

    // A FIFO opens without a writer and is refused by its kind; so is a folder.
    ASSERT_EQ(mkfifo(Real("pipe").c_str(), 0600), 0);
    EXPECT_EQ(ReadFileWhole("sandbox://pipe", bytes, stamp, &why), WholeRead::kNotAFile);
    EXPECT_EQ(why, "it is not a plain file");
    fs::create_directories(Real("folder"));
    EXPECT_EQ(ReadFileWhole("sandbox://folder", bytes, stamp, &why), WholeRead::kNotAFile);
    EXPECT_EQ(why, "a folder stands in its place");

    WriteReal(Real("big.txt"), std::string(100, 'x'));
    EXPECT_EQ(ReadFileWhole("sandbox://big.txt", bytes, stamp, &why, 99), WholeRead::kTooLarge);
    EXPECT_TRUE(bytes.empty());

    WriteReal(Real("empty.txt"), "");
    EXPECT_EQ(ReadFileWhole("sandbox://empty.txt", bytes, stamp, &why), WholeRead::kRead);
    EXPECT_TRUE(stamp.IsPlaceholder());
}

TEST_F(FileRule, ReplacesOnlyWhatWasRead) {
    struct Case {
        const char* name;
        // What happens to the file between the read and the write.
        void (*meanwhile)(FileRule& t, const std::string& name);
        GuardedWrite expected;
        const char* after;  // the file's bytes after the write ("" : gone)
    };
    const Case cases[] = {
        {"untouched", [](FileRule&, const std::string&) {}, GuardedWrite::kWritten, "game"},
        {"renamed over", [](FileRule& t, const std::string& n) { t.RenameOver(n, "other"); }, GuardedWrite::kChanged,
         "other"},
        // The same bytes written again by a sync client (a new file): no change.
        {"same bytes again", [](FileRule& t, const std::string& n) { t.RenameOver(n, "first"); },
         GuardedWrite::kWritten, "game"},
        {"deleted", [](FileRule& t, const std::string& n) { fs::remove(t.Real(n)); }, GuardedWrite::kChanged, ""},
        {"grown in place", [](FileRule& t, const std::string& n) { WriteReal(t.Real(n), "first and more"); },
         GuardedWrite::kChanged, "first and more"},
    };
    for (const Case& c : cases) {
        const std::string name = std::string(c.name) + ".txt";
        WriteReal(Real(name), "first");
        FileStamp noted = ReadNoted(name);
        c.meanwhile(*this, name);
        FileStamp written;
        EXPECT_EQ(ReplaceFile(Virtual(name).c_str(), "game", 4, noted, &written), c.expected) << c.name;
        EXPECT_EQ(fs::exists(Real(name)) ? ReadReal(Real(name)) : "", c.after) << c.name;
        if (c.expected == GuardedWrite::kWritten) {
            EXPECT_TRUE(StillAsStamped(Virtual(name).c_str(), written)) << c.name;
        }
    }
    // Nothing noted there, and a file came: not written over.
    WriteReal(Real("came.txt"), "theirs");
    EXPECT_EQ(ReplaceFile(Virtual("came.txt").c_str(), "game", 4, FileStamp()), GuardedWrite::kChanged);
    EXPECT_EQ(ReadReal(Real("came.txt")), "theirs");
    // Nothing there and nothing noted: made.
    EXPECT_EQ(ReplaceFile(Virtual("sub/new.txt").c_str(), "game", 4, FileStamp()), GuardedWrite::kWritten);
    EXPECT_EQ(ReadReal(Real("sub/new.txt")), "game");
}

TEST_F(FileRule, AChangeWithinOneClockTickIsSeenByItsBytes) {
    WriteReal(Real("coarse.txt"), "aaaa");
    FileStamp noted = ReadNoted("coarse.txt");
    // The same inode, size and time: a file system whose clock did not move.
    WriteReal(Real("coarse.txt"), "bbbb");
    struct timespec times[2] = {{noted.modifiedSeconds, noted.modifiedNanoseconds},
                                {noted.modifiedSeconds, noted.modifiedNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Real("coarse.txt").c_str(), times, 0), 0);
    ASSERT_EQ(StampFile("sandbox://coarse.txt").inode, noted.inode);
    EXPECT_FALSE(StillAsStamped("sandbox://coarse.txt", noted));
    EXPECT_EQ(ReplaceFile("sandbox://coarse.txt", "game", 4, noted), GuardedWrite::kChanged);
    EXPECT_EQ(ReadReal(Real("coarse.txt")), "bbbb");
}

TEST_F(FileRule, OnlyRegularFilesAndLinksToThemAreWritten) {
    // A FIFO, at the name or behind a link, stays a FIFO.
    ASSERT_EQ(mkfifo(Real("fifo").c_str(), 0600), 0);
    fs::create_symlink(Real("fifo"), Real("linked-fifo"));
    for (const char* name : {"fifo", "linked-fifo"}) {
        std::string why;
        EXPECT_EQ(ReplaceFile(Virtual(name).c_str(), "game", 4, StampFile(Virtual(name).c_str()), nullptr, &why),
                  GuardedWrite::kNotAFile)
            << name;
        EXPECT_EQ(why, "it is not a plain file");
    }
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Real("fifo"))));
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Real("linked-fifo"))));

    // A link to a regular file stays a link; the file behind it takes the
    // bytes and keeps its mode.
    WriteReal(Real("dotfiles/settings.txt"), "old");
    fs::permissions(Real("dotfiles/settings.txt"),
                    fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    fs::create_symlink(Real("dotfiles/settings.txt"), Real("settings.txt"));
    FileStamp noted = ReadNoted("settings.txt");
    EXPECT_EQ(ReplaceFile("sandbox://settings.txt", "new", 3, noted), GuardedWrite::kWritten);
    EXPECT_TRUE(fs::is_symlink(fs::symlink_status(Real("settings.txt"))));
    EXPECT_EQ(ReadReal(Real("dotfiles/settings.txt")), "new");
    EXPECT_EQ(fs::status(Real("dotfiles/settings.txt")).permissions() & fs::perms::all,
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
}

TEST_F(FileRule, KeepBothNames) {
    struct Row {
        const char* path;
        int n;
        const char* kept;
    };
    const Row rows[] = {
        {"sandbox://EXTRALEVELS64/Alpha.quorlet", 1, "sandbox://EXTRALEVELS64/Alpha (this computer).quorlet"},
        {"sandbox://settings.txt", 2, "sandbox://settings (this computer 2).txt"},
        {"sandbox://RESUME_NOVICELEVEL.sav", 1, "sandbox://RESUME_NOVICELEVEL (this computer).sav"},
        {"sandbox://notes", 1, "sandbox://notes (this computer)"},
        {"sandbox://.hidden", 1, "sandbox://.hidden (this computer)"},
        {"sandbox://a.b/c", 1, "sandbox://a.b/c (this computer)"},
        // A kept copy's own copies are its file's: never a copy of a copy.
        {"sandbox://RESUME_NOVICELEVEL (this computer).sav", 2, "sandbox://RESUME_NOVICELEVEL (this computer 2).sav"},
        {"sandbox://settings (this computer 3).txt", 1, "sandbox://settings (this computer).txt"},
        {"sandbox://notes (this computer)", 4, "sandbox://notes (this computer 4)"},
        {"sandbox://notes (that computer).txt", 1, "sandbox://notes (that computer) (this computer).txt"},
    };
    for (const Row& row : rows) EXPECT_EQ(KeepBothPath(row.path, row.n), row.kept) << row.path;
    // Kept beside a kept copy: the next of its file's copies.
    WriteReal(Real("RESUME_X (this computer).sav"), "kept before");
    std::string keptAs;
    EXPECT_EQ(WriteKeepingBoth("sandbox://RESUME_X (this computer).sav", "this play", 9, &keptAs),
              GuardedWrite::kWritten);
    EXPECT_EQ(keptAs, "sandbox://RESUME_X (this computer 2).sav");
    EXPECT_EQ(ReadReal(Real("RESUME_X (this computer).sav")), "kept before");
}

TEST_F(FileRule, AChangedFileIsMergedOrKeptBeside) {
    // Merged: what stood there and the game's own, at the name.
    WriteReal(Real("list.txt"), "a\n");
    PlayersFile list(Virtual("list.txt"));
    std::string bytes;
    ASSERT_EQ(list.Read(bytes), WholeRead::kRead);
    RenameOver("list.txt", "a\nb\n");
    RuleWrite merge;
    merge.merge = MergeLines;
    RuleOutcome outcome = list.Write("a\nc\n", merge);
    EXPECT_EQ(outcome.kind, RuleOutcome::Kind::kMerged);
    EXPECT_EQ(ReadReal(Real("list.txt")), "a\nc\nb\n");
    EXPECT_TRUE(list.Unchanged());
    EXPECT_EQ(list.Write("a\nc\nb\nd\n", merge).kind, RuleOutcome::Kind::kWritten);

    // Not mergeable: both kept, the game's under a name that says so, and a
    // second keep-both goes into that same copy.
    WriteReal(Real("save.sav"), "mine");
    PlayersFile save(Virtual("save.sav"));
    ASSERT_EQ(save.Read(bytes), WholeRead::kRead);
    RenameOver("save.sav", "theirs");
    outcome = save.Write("progress 1");
    EXPECT_EQ(outcome.kind, RuleOutcome::Kind::kKeptBoth);
    EXPECT_EQ(outcome.keptAs, "sandbox://save (this computer).sav");
    EXPECT_EQ(outcome.why, "it changed since the game read or wrote it");
    EXPECT_EQ(save.Write("progress 2").keptAs, "sandbox://save (this computer).sav");
    EXPECT_EQ(ReadReal(Real("save.sav")), "theirs");
    EXPECT_EQ(ReadReal(Real("save (this computer).sav")), "progress 2");
    EXPECT_FALSE(fs::exists(Real("save (this computer 2).sav")));

    // A file that went: made again, and said so.
    fs::remove(Real("list.txt"));
    EXPECT_EQ(list.Write("a\n", merge).kind, RuleOutcome::Kind::kRecreated);
    EXPECT_EQ(ReadReal(Real("list.txt")), "a\n");

    // A FIFO at the name: not written, and nothing beside it.
    ASSERT_EQ(mkfifo(Real("wins.json").c_str(), 0600), 0);
    PlayersFile wins(Virtual("wins.json"));
    wins.Look();
    outcome = wins.Write("{}", merge);
    EXPECT_EQ(outcome.kind, RuleOutcome::Kind::kFailed);
    EXPECT_EQ(outcome.why, "it is not a plain file");
    EXPECT_EQ(LastWriteError(), EINVAL);
    EXPECT_FALSE(fs::exists(Real("wins (this computer).json")));
    EXPECT_TRUE(fs::is_fifo(fs::symlink_status(Real("wins.json"))));
}

TEST_F(FileRule, APlaceholderIsWrittenOverOnlyWhenAsked) {
    WriteReal(Real("RESUME_X.sav"), "");
    PlayersFile save(Virtual("RESUME_X.sav"));
    std::string bytes;
    ASSERT_EQ(save.Read(bytes), WholeRead::kRead);
    ASSERT_TRUE(save.Noted().IsPlaceholder());
    RuleOutcome outcome = save.Write("progress");
    EXPECT_EQ(outcome.kind, RuleOutcome::Kind::kKeptBoth);
    EXPECT_EQ(outcome.why, "it is empty: it may still be arriving");
    EXPECT_EQ(fs::file_size(Real("RESUME_X.sav")), 0u);

    // One that appears where nothing was: the same.
    PlayersFile other(Virtual("other.sav"));
    other.Look();
    WriteReal(Real("other.sav"), "");
    EXPECT_EQ(other.Write("progress").kind, RuleOutcome::Kind::kKeptBoth);
    EXPECT_EQ(fs::file_size(Real("other.sav")), 0u);

    // Filled meanwhile: merged where that can be done.
    RenameOver("RESUME_X.sav", "x\n");
    RuleWrite merge;
    merge.merge = MergeLines;
    EXPECT_EQ(save.Write("y\n", merge).kind, RuleOutcome::Kind::kMerged);
    EXPECT_EQ(ReadReal(Real("RESUME_X.sav")), "y\nx\n");

    // The player starts anew: written over.
    WriteReal(Real("anew.sav"), "");
    PlayersFile anew(Virtual("anew.sav"));
    ASSERT_EQ(anew.Read(bytes), WholeRead::kRead);
    RuleWrite over;
    over.overPlaceholder = true;
    EXPECT_EQ(anew.Write("fresh", over).kind, RuleOutcome::Kind::kWritten);
    EXPECT_EQ(ReadReal(Real("anew.sav")), "fresh");
}

TEST_F(FileRule, RemovesOnlyWhatWasRead) {
    WriteReal(Real("won.sav"), "save");
    PlayersFile save(Virtual("won.sav"));
    std::string bytes, why;
    ASSERT_EQ(save.Read(bytes), WholeRead::kRead);
    RenameOver("won.sav", "newer save");
    EXPECT_FALSE(save.Remove(&why));
    EXPECT_EQ(why, "it changed since the game read or wrote it");
    EXPECT_EQ(ReadReal(Real("won.sav")), "newer save");
    ASSERT_EQ(save.Read(bytes), WholeRead::kRead);
    EXPECT_TRUE(save.Remove(&why));
    EXPECT_FALSE(fs::exists(Real("won.sav")));
    EXPECT_TRUE(save.Remove(&why));
}

TEST_F(FileRule, AFileReplacedDuringTheWriteIsNeverWrittenOver) {
    // Another program renames its file over the name at some moment of the
    // game's write: whenever that is, its file is the one left standing.
    for (int round = 0; round < 60; ++round) {
        const std::string name = "race" + std::to_string(round) + ".txt";
        WriteReal(Real(name), "first");
        const FileStamp noted = ReadNoted(name);
        WriteReal(Real(name + ".other"), "other");
        std::thread other([&] {
            for (int spin = 0; spin < round * 37 % 2000; ++spin) std::this_thread::yield();
            fs::rename(Real(name + ".other"), Real(name));
        });
        const GuardedWrite result = ReplaceFile(Virtual(name).c_str(), "game", 4, noted);
        other.join();
        EXPECT_EQ(ReadReal(Real(name)), "other") << round;
        EXPECT_NE(result, GuardedWrite::kFailed) << round;
        for (const auto& entry : fs::directory_iterator(Real("")))
            EXPECT_EQ(entry.path().filename().string().find(".~"), std::string::npos) << entry.path();
    }
}

TEST_F(FileRule, AFileIsSetAsideOnlyAsItWasRead) {
    WriteReal(Real("junk.txt"), "junk");
    WriteReal(Real("junk.txt.unreadable"), "older");
    const FileStamp noted = ReadNoted("junk.txt");
    RenameOver("junk.txt", "fixed by now");
    std::string why;
    EXPECT_EQ(SetAsideUnreadable("sandbox://junk.txt", noted, &why), "");
    EXPECT_EQ(why, "it changed since the game read it");
    EXPECT_EQ(ReadReal(Real("junk.txt")), "fixed by now");
    EXPECT_EQ(SetAsideUnreadable("sandbox://junk.txt", ReadNoted("junk.txt"), &why),
              Real("junk.txt.unreadable-2").string());
    EXPECT_EQ(ReadReal(Real("junk.txt.unreadable-2")), "fixed by now");
    EXPECT_EQ(ReadReal(Real("junk.txt.unreadable")), "older");
}

// A name that can't be looked at is told with the system's reason, never
// as "no plain file".
TEST_F(FileRule, ANameThatCantBeLookedAtIsToldWhy) {
    const std::string name = "sandbox://" + std::string(300, 'n');
    EXPECT_EQ(ReplaceFile(name.c_str(), "game", 4, StampFile(name.c_str())), GuardedWrite::kNotAFile);
    EXPECT_EQ(LastWriteError(), ENAMETOOLONG);
}

// A file too large to be read whole (or one that failed to read) was not
// read: it is never written over.
TEST_F(FileRule, AFileNotReadWholeIsNeverWrittenOver) {
    WriteReal(Real("large.txt"), std::string(100, 'x'));
    PlayersFile large(Virtual("large.txt"));
    std::string bytes;
    ASSERT_EQ(large.Read(bytes, nullptr, 10), WholeRead::kTooLarge);
    const RuleOutcome outcome = large.Write("small");
    EXPECT_EQ(outcome.kind, RuleOutcome::Kind::kKeptBoth);
    EXPECT_EQ(ReadReal(Real("large.txt")), std::string(100, 'x'));
}

namespace {

// What another program does at a step of the rule, once (the hook takes
// plain functions).
std::function<void(const char*, const std::string&)>& PendingAct() {
    static std::function<void(const char*, const std::string&)> act;
    return act;
}
void RunPendingAct(const char* step, const std::string& real) {
    std::function<void(const char*, const std::string&)> act = PendingAct();
    if (act) act(step, real);
}
struct ActAt {
    ActAt(std::function<void(const char*, const std::string&)> act) {
        PendingAct() = std::move(act);
        SetFileActHook(RunPendingAct);
    }
    ~ActAt() {
        SetFileActHook(nullptr);
        PendingAct() = nullptr;
    }
};

// Every file's bytes in the folder, by name.
std::map<std::string, std::string> FolderBytes(const fs::path& folder) {
    std::map<std::string, std::string> all;
    for (const auto& entry : fs::directory_iterator(folder))
        if (entry.is_regular_file()) all[entry.path().filename().string()] = ReadReal(entry.path());
    return all;
}
bool HoldsBytes(const std::map<std::string, std::string>& all, const std::string& bytes) {
    for (const auto& [name, held] : all)
        if (held == bytes) return true;
    return false;
}

}  // namespace

// A file larger than the digest limit changed in place with its times put
// back: the change time moved, so it is a change.
TEST_F(FileRule, AChangeInPlaceWithItsTimesPutBackIsSeen) {
    const std::string first(100 * 1024, 'a');
    WriteReal(Real("large.sav"), first);
    FileStamp noted = ReadNoted("large.sav");
    std::string second = first;
    second[5000] = 'b';
    {
        std::fstream out(Real("large.sav"), std::ios::in | std::ios::out | std::ios::binary);
        out.seekp(0);
        out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    struct timespec times[2] = {{noted.modifiedSeconds, noted.modifiedNanoseconds},
                                {noted.modifiedSeconds, noted.modifiedNanoseconds}};
    ASSERT_EQ(utimensat(AT_FDCWD, Real("large.sav").c_str(), times, 0), 0);
    ASSERT_EQ(StampFile("sandbox://large.sav").inode, noted.inode);
    EXPECT_FALSE(StillAsStamped("sandbox://large.sav", noted));
    EXPECT_EQ(ReplaceFile("sandbox://large.sav", "game", 4, noted), GuardedWrite::kChanged);
    EXPECT_TRUE(ReadReal(Real("large.sav")) == second);
}

// A large file read within a tick of its last change carries the digest of
// its bytes: a change in that same tick, which no time shows (a file system
// with whole seconds), is seen by the bytes.
TEST_F(FileRule, ALargeFileReadWithinATickOfItsChangeIsKnownByItsBytes) {
    const std::string first(100 * 1024, 'a');
    WriteReal(Real("fresh.sav"), first);
    const FileStamp noted = ReadNoted("fresh.sav");
    EXPECT_TRUE(noted.hasDigest);
    std::string second = first;
    second[70000] = 'b';
    {
        std::fstream out(Real("fresh.sav"), std::ios::in | std::ios::out | std::ios::binary);
        out.write(second.data(), static_cast<std::streamsize>(second.size()));
    }
    // As that file system shows it: the same times.
    FileStamp now = StampFile("sandbox://fresh.sav");
    FileStamp seenAlike = noted;
    seenAlike.modifiedSeconds = now.modifiedSeconds;
    seenAlike.modifiedNanoseconds = now.modifiedNanoseconds;
    seenAlike.changedSeconds = now.changedSeconds;
    seenAlike.changedNanoseconds = now.changedNanoseconds;
    EXPECT_FALSE(StillAsStamped("sandbox://fresh.sav", seenAlike));
}

// Between the exchange that finds the name changed and the exchange that
// puts that file back, a third file comes: it is not deleted, and neither
// is the one put back.
TEST_F(FileRule, AFileThatComesBetweenTheTwoExchangesIsKept) {
    // However many files were kept so before.
    const struct {
        int before;
        const char* keptAs;
    } cases[] = {{0, "race (kept).txt"}, {99, "race (kept 100).txt"}};
    for (const auto& c : cases) {
        fs::remove_all(Real(""));
        for (int n = 1; n <= c.before; ++n)
            WriteReal(Real(KeepBothPath("race.txt", n, "kept")), "kept before " + std::to_string(n));
        WriteReal(Real("race.txt"), "read");
        const FileStamp noted = ReadNoted("race.txt");
        int step = 0;
        ActAt act([&](const char* at, const std::string& real) {
            if (std::string(at) == "looked" && step == 0) {
                ++step;
                RenameOver("race.txt", "second");
            } else if (std::string(at) == "exchanged" && step == 1) {
                ++step;
                RenameOver("race.txt", "third");
            }
            (void)real;
        });
        TakeFileNotes();
        EXPECT_EQ(ReplaceFile("sandbox://race.txt", "game", 4, noted), GuardedWrite::kChanged);
        const auto all = FolderBytes(Real(""));
        EXPECT_TRUE(HoldsBytes(all, "second"));
        EXPECT_TRUE(HoldsBytes(all, "third"));
        for (const auto& [name, bytes] : all) EXPECT_EQ(name.find(".~"), std::string::npos) << name;
        // The one that could not stand at the name is named to the player.
        const std::vector<std::string> notes = TakeFileNotes();
        ASSERT_EQ(notes.size(), 1u);
        EXPECT_NE(notes[0].find(std::string(" is kept as ") + c.keptAs + "."), std::string::npos) << notes[0];
    }
}

// A whole file put in place between the look and the act is neither set
// aside nor removed: it stands at its name.
TEST_F(FileRule, AFileThatComesBetweenTheLookAndTheActStays) {
    struct Case {
        const char* name;
        std::function<bool(const FileStamp&)> act;  // whether the act says it happened
    };
    const Case cases[] = {
        {"aside.sav", [](const FileStamp& noted) { return !SetAsideUnreadable("sandbox://aside.sav", noted).empty(); }},
        {"removed.sav", [](const FileStamp& noted) { return RemoveIfUnchanged("sandbox://removed.sav", noted); }},
    };
    for (const Case& c : cases) {
        WriteReal(Real(c.name), "cut sh");
        const FileStamp noted = ReadNoted(c.name);
        ActAt act([&](const char* at, const std::string&) {
            if (std::string(at) == "looked") RenameOver(c.name, "a whole save");
        });
        EXPECT_FALSE(c.act(noted)) << c.name;
        EXPECT_EQ(ReadReal(Real(c.name)), "a whole save") << c.name;
        EXPECT_FALSE(fs::exists(Real(std::string(c.name) + ".unreadable"))) << c.name;
    }
}

// The same bytes brought back and set aside again join the copy set aside
// before: one copy of them, however often they come.
TEST_F(FileRule, TheSameBytesSetAsideAgainAreOneCopy) {
    WriteReal(Real("cut.sav"), "cut sh");
    ASSERT_EQ(SetAsideUnreadable("sandbox://cut.sav", ReadNoted("cut.sav")), Real("cut.sav.unreadable").string());
    for (int again = 0; again < 3; ++again) {
        WriteReal(Real("cut.sav"), "cut sh");
        EXPECT_EQ(SetAsideUnreadable("sandbox://cut.sav", ReadNoted("cut.sav")), Real("cut.sav.unreadable").string());
        EXPECT_FALSE(fs::exists(Real("cut.sav")));
    }
    EXPECT_EQ(FolderBytes(Real("")), (std::map<std::string, std::string>{{"cut.sav.unreadable", "cut sh"}}));
    // Other bytes are a copy of their own.
    WriteReal(Real("cut.sav"), "cut sho");
    EXPECT_EQ(SetAsideUnreadable("sandbox://cut.sav", ReadNoted("cut.sav")), Real("cut.sav.unreadable-2").string());
}
