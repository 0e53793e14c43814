// The chain of a recording and the resume saves that name it, through the
// Game: leaving a level writes the recording before the save, and a save
// whose recording never got it (a failed write) is resumed into a new
// recording, the old one left as it was.

#include <gtest/gtest.h>

#include <protozero/pbf_reader.hpp>

#include <algorithm>
#include <cerrno>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "engine/app/kesp_console.h"
#include "engine/foundation/host.h"
#include "engine/platform/file_lock.h"
#include "engine/platform/os_core_files.h"
#include "game/levels/game.h"
#include "game/levels/game_services.h"
#include "game/replay/recording_wire.h"
#include "game/replay/replay.h"
#include "game/world/world.h"
#include "tests/support/blank_replay.h"
#include "tests/support/counting_recorder.h"
#include "tests/support/scoped_env.h"

namespace {

const char kSave[] = "RESUME_NOVICELEVEL.sav";
const uint32_t kCap = gRecordingUpdateCap;

// Files under a temporary root; every write is listed, and writes to a
// path holding `failing` fail.
class ChainHost : public HostServices {
public:
    ChainHost() {
        char pattern[] = "/tmp/ztp-chain-XXXXXX";
        const char* made = mkdtemp(pattern);
        EXPECT_NE(made, nullptr);
        mRoot = made ? made : "/tmp/ztp-chain-failed";
        std::filesystem::create_directories(mRoot + "/sandbox");
        std::filesystem::create_directories(mRoot + "/data");
    }
    ~ChainHost() override {
        std::error_code ignored;
        std::filesystem::remove_all(mRoot, ignored);
    }
    bool WriteFile(const char* path, const char* bytes, int count) override {
        std::string name = std::filesystem::path(path).filename().string();
        // A save goes through a temporary file beside it: listed as the save.
        if (OS_Core::IsWriteTemporaryName(name.c_str(), nullptr)) name.erase(name.rfind(".~"));
        if (!failing.empty() && std::string(path).find(failing) != std::string::npos) {
            writes.push_back("failed " + name);
            SetLastWriteError(failingError);
            return false;
        }
        writes.push_back(name);
        return HostServices::WriteFile(path, bytes, count);
    }
    std::string Root() const { return mRoot; }
    std::vector<std::string> writes;
    std::string failing;
    int failingError = ENOSPC;
};

std::vector<std::string>* gChainLines = nullptr;
void KeepChainLine(const char* text) {
    if (gChainLines) gChainLines->push_back(text);
}

std::string Bytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SaveChain : public ::testing::Test {
protected:
    void SetUp() override {
        std::error_code ignored;
        std::filesystem::copy_file(ZTP_BUILTIN_DATA "/NOVICELEVEL.nubbo", host.FixPath("data://NOVICELEVEL.nubbo"),
                                   ignored);
        env.Set("QVX_RECORDINGS", nullptr);
        ReplayReset();
        Rec3Reset();
        gChainLines = &lines;
        savedSink = gConsoleSink;
        gConsoleSink = KeepChainLine;
    }
    void TearDown() override {
        gConsoleSink = savedSink;
        gChainLines = nullptr;
        gTempSaveName = String("");
        gRecordingUpdateCap = kCap;
        RecorderSetBot(nullptr, nullptr);
        TakeSaveFailure();
        ReplayReset();
        Rec3Reset();
    }
    bool LevelBuilt() { return std::filesystem::exists(host.FixPath("data://NOVICELEVEL.nubbo")); }
    std::string Recordings() { return host.FixPath("sandbox://recordings"); }
    std::vector<std::string> RecordingNames() {
        std::vector<std::string> names;
        for (const auto& entry : std::filesystem::directory_iterator(Recordings()))
            if (entry.path().extension() == ".qvxrec") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
        return names;
    }
    // One start of the game: NOVICELEVEL played fresh (physics as given) or
    // resumed from its save, 30 ticks, and left as the menus leave it; then
    // the game ends (the recorder forgets what it held). The writes made.
    std::vector<std::string> Play(bool resume, int physics, const char* level = "data://NOVICELEVEL.nubbo",
                                  bool gameEnds = true) {
        host.writes.clear();
        gTempSaveName = String(resume ? kSave : "");
        Game* game = new Game();
        game->mSaveName = String(kSave);
        if (resume) {
            EXPECT_TRUE(game->Load());
        } else {
            game->StartLevel(String(level));
            if (gWorld) gWorld->physics = physics;
        }
        EXPECT_NE(gWorld, nullptr);
        for (int i = 0; i < 30 && gWorld; ++i) {
            ++services.counter;
            gWorld->Update();
        }
        game->Kill();
        delete game;
        if (gameEnds) Rec3Reset();
        return host.writes;
    }
    // The recording's records other than updates, as letters ('R' with the
    // restored save's number); the check's refusal of a file that begins
    // with a restore does not matter here.
    std::string Outline(const std::string& name) {
        ReplayReset();
        const std::string bytes = Bytes(Recordings() + "/" + name);
        ::testing::internal::CaptureStdout();
        ReplayFromBytes(bytes, name);
        ::testing::internal::GetCapturedStdout();
        std::string outline;
        for (const ReplayRecord& r : ReplayNow()->Records().Expanded()) {
            if (r.kind == 'T') continue;
            outline += r.kind;
            if (r.kind == 'R') outline += std::to_string(r.number);
        }
        ReplayReset();
        return outline;
    }
    // The saves made and restored in a recording's records, in order ("s1 r1
    // s2"), and the save it carries, read as the check reads it.
    std::string Saves(const std::string& path, std::string* carried = nullptr) {
        ReplayReset();
        const std::string bytes = Bytes(path);
        ::testing::internal::CaptureStdout();
        const bool read = ReplayFromBytes(bytes, path);
        const std::string said = ::testing::internal::GetCapturedStdout();
        EXPECT_TRUE(read) << said;
        std::string saves;
        for (const ReplayRecord& r : ReplayNow()->Records().Expanded()) {
            if (r.kind == 'R') saves += " r" + std::to_string(r.number);
            if (r.kind == 'E' && r.name == "save") saves += " s" + std::to_string(r.number);
        }
        if (carried) *carried = ReplayNow()->chain.play.carriedSave;
        ReplayReset();
        return saves.empty() ? saves : saves.substr(1);
    }
    std::string SavePath() { return host.FixPath((std::string("sandbox://") + kSave).c_str()); }
    bool Logged(const std::string& text) {
        return std::any_of(lines.begin(), lines.end(),
                           [&](const std::string& line) { return line.find(text) != std::string::npos; });
    }

    ChainHost host;
    ScopedHost scopedHost{&host};
    CountingRecorder services{100};
    ScopedGameServices scopedServices{&services};
    ScopedEnv env;
    std::vector<std::string> lines;
    void (*savedSink)(const char*) = nullptr;
};

TEST_F(SaveChain, AFailedRecordingWriteLeavesTheRecordingWholeAndTheNextPlayApart) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        std::filesystem::remove_all(Recordings());
        std::filesystem::remove(host.FixPath((std::string("sandbox://") + kSave).c_str()));
        lines.clear();

        // Leaving writes the recording, then the save that names it.
        std::vector<std::string> writes = Play(false, physics);
        const std::vector<std::string> first = RecordingNames();
        ASSERT_EQ(first.size(), 1u);
        const std::string name = first[0];
        EXPECT_EQ(writes, (std::vector<std::string>{name, kSave}));
        const std::string whole = Bytes(Recordings() + "/" + name);

        // Resumed; the recording can't be written when it is left: the
        // save is written all the same, and the file stays as it was.
        host.failing = ".qvxrec";
        writes = Play(true, physics);
        host.failing.clear();
        EXPECT_EQ(writes, (std::vector<std::string>{"failed " + name, kSave}));
        EXPECT_TRUE(Logged("Level: couldn't write "));
        EXPECT_EQ(Bytes(Recordings() + "/" + name), whole);

        // Resumed from that save, which the file lacks: the play goes into
        // a new recording of the same level, with one line saying why.
        writes = Play(true, physics);
        const std::vector<std::string> both = RecordingNames();
        ASSERT_EQ(both.size(), 2u);
        const std::string apart = both[0] == name ? both[1] : both[0];
        EXPECT_EQ(writes, (std::vector<std::string>{apart, kSave}));
        EXPECT_TRUE(Logged("Level: recording " + name +
                           " doesn't hold save 2 (a write of it failed or was cut "
                           "short); this play is recorded in " +
                           apart));
        EXPECT_EQ(apart.substr(19), "_NOVICELEVEL.qvxrec");
        EXPECT_EQ(Bytes(Recordings() + "/" + name), whole);
        EXPECT_EQ(Outline(name), "SEX");
        EXPECT_EQ(Outline(apart), "R2SEX");
        // The same header as the old file's.
        const std::string apartBytes = Bytes(Recordings() + "/" + apart);
        // Format (2 bytes), then the header's tag, length and bytes.
        size_t header = 3;
        size_t length = 0;
        for (int shift = 0; header < whole.size(); shift += 7) {
            const unsigned char byte = static_cast<unsigned char>(whole[header++]);
            length |= static_cast<size_t>(byte & 0x7F) << shift;
            if (byte < 0x80) break;
        }
        header += length;
        ASSERT_EQ(whole.substr(0, 3), std::string("\x08\x04\x12", 3));
        ASSERT_GT(whole.size(), header);
        EXPECT_EQ(apartBytes.substr(0, header), whole.substr(0, header));

        // Its own save resumes into it.
        lines.clear();
        writes = Play(true, physics);
        EXPECT_EQ(RecordingNames().size(), 2u);
        EXPECT_EQ(writes, (std::vector<std::string>{apart, kSave}));
        EXPECT_FALSE(Logged("doesn't hold"));
        EXPECT_EQ(Outline(apart), "R2SEXR3SEX");
        EXPECT_EQ(Bytes(Recordings() + "/" + name), whole);
    }
}

// A game that resumes the play it recorded last goes on in the recording it
// holds, also when that recording's last write failed: the next write puts
// the whole play in the file, and no new file is made.
TEST_F(SaveChain, AGameGoesOnInTheRecordingItHoldsAfterItsWriteFailed) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    host.failing = ".qvxrec";
    std::vector<std::string> writes = Play(false, 2, "data://NOVICELEVEL.nubbo", false);
    host.failing.clear();
    ASSERT_EQ(writes.size(), 2u);
    ASSERT_EQ(writes[0].rfind("failed ", 0), 0u);
    const std::string name = writes[0].substr(7);
    EXPECT_EQ(writes[1], kSave);
    EXPECT_TRUE(RecordingNames().empty());
    lines.clear();
    writes = Play(true, 2);
    EXPECT_EQ(RecordingNames(), std::vector<std::string>{name});
    EXPECT_EQ(writes, (std::vector<std::string>{name, kSave}));
    EXPECT_FALSE(Logged("this play is recorded in"));
    EXPECT_EQ(Saves(Recordings() + "/" + name), "s1 r1 s2");
}

// A resume save that can't be written is never called saved: the game log
// says the level's progress couldn't be saved and why, and the reason waits
// for the screen that tells the player.
TEST_F(SaveChain, ASaveThatFailsIsToldAndNeverCalledSaved) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    const std::string saved = std::string("Level: saved to sandbox://") + kSave;
    const std::string unsaved =
        std::string("Level: the level's progress couldn't be saved to sandbox://") + kSave + ": ";
    struct Case {
        const char* what;
        int error;           // the write fails with this errno (-1: written)
        bool folderInPlace;  // a folder has the save's name
        const char* reason;
    } const cases[] = {
        {"written", -1, false, ""},
        {"the disk full", ENOSPC, false, "the disk is full"},
        {"a folder in its place", -1, true, "a folder stands in its place"},
        {"the folder read-only", EROFS, false, "its folder is read-only"},
        {"not allowed", EPERM, false, "writing it is not allowed"},
        {"another error", EIO, false, "input/output error"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(SavePath());
        if (c.folderInPlace) std::filesystem::create_directories(SavePath());
        host.failing = c.error >= 0 ? ".sav" : "";
        host.failingError = c.error;
        lines.clear();
        Play(false, 2);
        host.failing.clear();
        EXPECT_EQ(Logged(saved), c.reason[0] == 0);
        EXPECT_EQ(Logged(unsaved + c.reason), c.reason[0] != 0);
        EXPECT_EQ(TakeSaveFailure(), c.reason);
        EXPECT_EQ(TakeSaveFailure(), "");
        EXPECT_EQ(std::filesystem::is_regular_file(SavePath()), c.reason[0] == 0);
    }
    std::filesystem::remove_all(SavePath());
}

// A save whose write failed keeps its number: the play resumed from the
// save before it numbers its own after every save the recording holds, so
// the check, which numbers the saves it redoes in order, passes the play.
TEST_F(SaveChain, SaveNumbersNeverRepeatInARecording) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    for (int physics : {1, 2}) {
        SCOPED_TRACE(physics);
        std::filesystem::remove_all(Recordings());
        std::filesystem::remove(SavePath());
        Play(false, physics);
        const std::vector<std::string> names = RecordingNames();
        ASSERT_EQ(names.size(), 1u);
        // Resumed and left; the save can't be written, the recording is.
        host.failing = ".sav";
        Play(true, physics);
        host.failing.clear();
        // Resumed from save 1 again, in a later start of the game: one
        // recording from the level's start still.
        Play(true, physics, "data://NOVICELEVEL.nubbo", false);
        EXPECT_EQ(Rec3PlayNotWhole(), "");
        Rec3Reset();
        EXPECT_EQ(RecordingNames(), names);
        EXPECT_EQ(Saves(Recordings() + "/" + names[0]), "s1 r1 s2 r1 s3");
    }
}

// A play that can't go on in the recording its save names goes into a new
// recording of the level that carries the save: the check starts from it.
// The game log says why; the next play of the chain is recorded too.
TEST_F(SaveChain, APlayThatCantGoOnInItsRecordingCarriesItsSave) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    const std::string other = host.Root() + "/other";
    const auto removeRecording = [&](const std::string& name) { std::filesystem::remove(Recordings() + "/" + name); };
    struct Case {
        const char* what;
        const char* failFirst;                                // writes that fail in the first play
        bool botFirst;                                        // a bot plays first: nothing records it
        std::function<void(const std::string& name)> before;  // before the resumed play
        std::function<void()> after;                          // after it
        std::string why;                                      // the log's reason; NAME the first recording
        bool elsewhere;                                       // the resumed play is recorded in `other`
    } const cases[] = {
        {"the recording deleted", "", false, removeRecording, nullptr, "recording NAME isn't in sandbox://recordings",
         false},
        {"a folder in the recording's place", "", false,
         [&](const std::string& name) {
             removeRecording(name);
             std::filesystem::create_directories(Recordings() + "/" + name);
         },
         nullptr, "recording NAME can't be read", false},
        {"a recording the check refuses: a keyframe's hash of the wrong wire type", "", false,
         [&](const std::string& name) {
             std::string keyframe;
             recwire::U64(keyframe, 3, 7);
             std::string segment;
             recwire::Bytes(segment, 10, keyframe);
             std::string field;
             recwire::Bytes(field, 3, segment);
             std::ofstream(Recordings() + "/" + name, std::ios::binary | std::ios::app) << field;
         },
         nullptr, "recording NAME can't be read", false},
        {"the recording's first write failed", ".qvxrec", false, nullptr, nullptr,
         "recording NAME isn't in sandbox://recordings", false},
        {"another recordings folder for one play", "", false,
         [&](const std::string&) { env.Set("QVX_RECORDINGS", other.c_str()); },
         [&] { env.Set("QVX_RECORDINGS", nullptr); }, "recording NAME isn't in " + other, true},
        {"a save that names no recording", "", true, nullptr, nullptr, "the save names no recording", false},
        {"the recording full", "", false, [&](const std::string&) { gRecordingUpdateCap = 30; },
         [&] { gRecordingUpdateCap = kCap; }, "recording NAME holds all one recording may", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::filesystem::remove_all(Recordings());
        std::filesystem::remove_all(other);
        std::filesystem::remove(SavePath());
        lines.clear();
        if (c.botFirst) RecorderSetBot([](World*) { return 0u; }, [](World*) {});
        host.failing = c.failFirst;
        Play(false, 2);
        host.failing.clear();
        RecorderSetBot(nullptr, nullptr);
        // The first play's recording, as its start named it.
        std::string name;
        for (const std::string& line : lines)
            if (line.find("Level: started ") == 0 && line.find(", recording ") != std::string::npos)
                name = line.substr(line.find(", recording ") + 12);
        EXPECT_EQ(name.empty(), c.botFirst);
        if (c.before) c.before(name);
        const std::string save = Bytes(SavePath());
        ASSERT_FALSE(save.empty());
        lines.clear();
        Play(true, 2, "data://NOVICELEVEL.nubbo", false);
        // Its time is no best time, for that reason.
        const std::string notWhole = Rec3PlayNotWhole();
        Rec3Reset();
        if (c.after) c.after();
        const std::string folder = c.elsewhere ? other : Recordings();
        std::vector<std::string> apart;
        for (const auto& entry : std::filesystem::directory_iterator(folder))
            if (entry.path().extension() == ".qvxrec" && entry.path().filename() != name)
                apart.push_back(entry.path().filename().string());
        ASSERT_EQ(apart.size(), 1u);
        std::string why = c.why;
        if (why.find("NAME") != std::string::npos) why.replace(why.find("NAME"), 4, name);
        EXPECT_TRUE(Logged("Level: " + why + "; this play is recorded in " + apart[0] + ", which carries save 1"));
        EXPECT_EQ(notWhole, why);
        EXPECT_EQ(apart[0].substr(19), "_NOVICELEVEL.qvxrec");
        std::string carried;
        EXPECT_EQ(Saves(folder + "/" + apart[0], &carried), "r1 s2");
        EXPECT_EQ(carried, save);
        // The next play, in the first folder, is recorded too: in the file
        // its save names, or in one more that carries it.
        lines.clear();
        Play(true, 2, "data://NOVICELEVEL.nubbo", false);
        // Nor of the play that goes on from it in a later start.
        EXPECT_FALSE(Rec3PlayNotWhole().empty());
        Rec3Reset();
        if (c.elsewhere)
            EXPECT_TRUE(Logged("Level: recording " + apart[0] + " isn't in sandbox://recordings"));
        else
            EXPECT_EQ(Saves(folder + "/" + apart[0]), "r1 s2 r2 s3");
    }
}

// Two games at once in one home: a play resumed while another game writes
// the recording its save names goes into a new one, and one resumed after
// another game wrote that recording goes on in what that game wrote. Each
// keeps its play; no lock file stays.
TEST_F(SaveChain, TwoGamesAtOnceEachKeepTheirPlay) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    const auto locks = [&] {
        int n = 0;
        for (const auto& entry : std::filesystem::directory_iterator(Recordings()))
            n += entry.path().extension() == ".lock" ? 1 : 0;
        return n;
    };
    Play(false, 2);
    const std::string name = RecordingNames().at(0);
    const std::string first = Bytes(Recordings() + "/" + name);
    // Another game writes it now (and removes its lock file when done, as
    // the game does).
    {
        const std::string lock = host.FixPath(("sandbox://recordings/" + name + ".lock").c_str());
        OS_Core::FileLock other;
        ASSERT_EQ(other.Take(lock), OS_Core::FileLock::Result::Taken);
        lines.clear();
        Play(true, 2);
        std::filesystem::remove(lock);
    }
    std::vector<std::string> names = RecordingNames();
    ASSERT_EQ(names.size(), 2u);
    const std::string apart = names[0] == name ? names[1] : names[0];
    EXPECT_TRUE(Logged("Level: recording " + name + " is being written by another game; this play is recorded in " +
                       apart + ", which carries save 1"));
    EXPECT_EQ(Bytes(Recordings() + "/" + name), first);
    EXPECT_EQ(locks(), 0);

    // This game plays on in its own recording while another one resumes
    // that recording's save and writes the file in between.
    std::filesystem::remove_all(Recordings());
    std::filesystem::remove(SavePath());
    Play(false, 2, "data://NOVICELEVEL.nubbo", false);
    names = RecordingNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string mine = Bytes(Recordings() + "/" + names[0]);
    // What the other game wrote: the same file with a segment of its own.
    std::string theirs = mine;
    {
        std::string segment;
        protozero::pbf_reader file(mine);
        while (file.next(3)) {
            const protozero::data_view view = file.get_view();
            segment.assign(view.data(), view.size());
        }
        recwire::Bytes(theirs, 3, segment);
    }
    std::ofstream(Recordings() + "/" + names[0], std::ios::binary | std::ios::trunc) << theirs;
    Play(true, 2);
    EXPECT_EQ(Outline(names[0]), "SEXSEXR1SEX");
    EXPECT_EQ(locks(), 0);
}

// A level whose file name is long: the recording's name keeps its time
// stamp and ".qvxrec", with the level part cut so that the name and its
// temporary name fit a file name; the file still names the whole level.
TEST_F(SaveChain, ALongLevelNameIsCutToFitTheRecordingName) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    for (size_t length : {size_t(150), size_t(204), size_t(205), size_t(240), size_t(247)}) {
        SCOPED_TRACE(length);
        std::filesystem::remove_all(Recordings());
        std::filesystem::remove(host.FixPath((std::string("sandbox://") + kSave).c_str()));
        std::string stem;
        while (stem.size() < length) stem += "Level-" + std::to_string(stem.size()) + "_";
        stem.resize(length);
        const std::string level = "sandbox://" + stem + ".nubbo";
        std::filesystem::copy_file(ZTP_BUILTIN_DATA "/NOVICELEVEL.nubbo", host.FixPath(level.c_str()));

        std::vector<std::string> writes = Play(false, 2, level.c_str());
        std::vector<std::string> names = RecordingNames();
        ASSERT_EQ(names.size(), 1u);
        const std::string name = names[0];
        EXPECT_EQ(writes, (std::vector<std::string>{name, kSave}));
        // The stamp, "_", as much of the level as fits, ".qvxrec"; with room
        // for ".~<pid>.<serial>" of the temporary file.
        EXPECT_LE(name.size(), 231u);
        EXPECT_EQ(name.substr(19, 1), "_");
        const std::string part = name.substr(20, name.size() - 27);
        EXPECT_EQ(part, stem.substr(0, std::min<size_t>(length, 204)));
        EXPECT_EQ(name.substr(name.size() - 7), ".qvxrec");

        ReplayReset();
        const std::string bytes = Bytes(Recordings() + "/" + name);
        ::testing::internal::CaptureStdout();
        EXPECT_TRUE(ReplayFromBytes(bytes, name));
        ::testing::internal::GetCapturedStdout();
        EXPECT_EQ(ReplayHeader("level_file", ""), level);
        EXPECT_EQ(ReplayHeader("title", ""), stem);
        ReplayReset();

        // Its save resumes into it.
        writes = Play(true, 2);
        EXPECT_EQ(RecordingNames(), names);
        EXPECT_EQ(writes, (std::vector<std::string>{name, kSave}));
        EXPECT_EQ(Outline(name), "SEXR1SEX");
        std::filesystem::remove(host.FixPath(level.c_str()));
    }
}

}  // namespace

// Two machines play on from save 1 of one recording, each saving 2 in its
// own way; the player copies the first machine's recordings over the
// second's, which resumes its own save 2: that play goes on in a file that
// carries it, and followed back, that file's play isn't the one the file
// before made its save 2 in: the chain breaks there, and the file is
// verified from its save alone.
TEST_F(SaveChain, MergedPlaysGoOnFromTheirOwnSave) {
    if (!LevelBuilt()) GTEST_SKIP() << "the built-in levels are not built";
    std::filesystem::remove_all(Recordings());
    std::filesystem::remove(SavePath());
    Play(false, 2);
    const std::vector<std::string> names = RecordingNames();
    ASSERT_EQ(names.size(), 1u);
    const std::string x = Recordings() + "/" + names[0];
    const std::string onlySave1 = Bytes(x), save1 = Bytes(SavePath());
    Play(true, 2);
    const std::string first = Bytes(x);
    // The second machine, from the same save 1, walking right.
    std::ofstream(x, std::ios::binary | std::ios::trunc) << onlySave1;
    std::ofstream(SavePath(), std::ios::binary | std::ios::trunc) << save1;
    gGlitchActions = 0x2;
    Play(true, 2);
    gGlitchActions = 0;
    ASSERT_NE(Bytes(x), first);
    // The first machine's recording copied over the second's.
    std::ofstream(x, std::ios::binary | std::ios::trunc) << first;
    lines.clear();
    Play(true, 2);
    std::vector<std::string> apart = RecordingNames();
    apart.erase(std::find(apart.begin(), apart.end(), names[0]));
    ASSERT_EQ(apart.size(), 1u);
    EXPECT_TRUE(Logged("Level: save 2 isn't byte for byte the one recording " + names[0] + " made"));
    Recording checked;
    std::string refusal;
    ASSERT_TRUE(ReadRecordingFile(Recordings() + "/" + apart[0], checked, &refusal)) << refusal;
    const Chain chain = FollowChain(std::move(checked), ChainFilesIn(Recordings()));
    EXPECT_TRUE(chain.FromSave());
    EXPECT_EQ(chain.brokenBecause, "save 2 isn't byte for byte the one " + names[0] + " made");
    EXPECT_EQ(chain.links.size(), 1u);
}
