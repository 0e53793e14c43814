// A play followed through the files it goes on from: where an earlier file
// is cut, what the play's records are, and the bounds of a play in several
// files (their number, bytes and what they ask of a check together); the
// record list's appending and cutting beneath it.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "game/replay/replay.h"
#include "tests/support/blank_replay.h"
#include "tests/support/temp_files.h"

namespace {

const std::string kFixtures = std::string(ZTP_SOURCE_DIR) + "/tests/fixtures/recordings/";
const char kCarried[] = "NOVICELEVEL_CARRIED.qvxrec";

std::string ChainReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The records of a recording as their kinds, updates counted: "S300TE" ...
std::string ChainOutline(const ReplayRecordList& records) {
    std::string out;
    int updates = 0;
    for (size_t i = 0; i < records.size(); ++i) {
        const ReplayRecord& r = records[i];
        if (r.kind == 'T') {
            ++updates;
            continue;
        }
        if (updates) out += std::to_string(updates);
        updates = 0;
        out += r.kind;
        if (r.kind == 'E') out += r.name == "save" ? "s" + std::to_string(r.number) : r.name;
        if (r.kind == 'X') out += "(" + r.name + ")";
    }
    if (updates) out += std::to_string(updates);
    return out;
}

TEST(PlayInSeveralFiles, AnEarlierFileEndsAtTheSaveTheNextRestores) {
    ReplayRecordList records;
    records = {MakeRecord('S'),           MakeRecord('T', 1),         MakeRecord('E', 1, "save", 1, "between"),
               MakeRecord('T', 2),        MakeRecord('E', 3, "hurt"), MakeRecord('E', 3, "save", 2, "inside"),
               MakeRecord('T', 3),        MakeRecord('T', 4),         MakeRecord('E', 4, "save", 1, "between"),
               MakeRecord('X', 0, "left")};
    EXPECT_EQ(RecordsAfterSave(records, 2), 7u);  // after the update it was made in
    EXPECT_EQ(RecordsAfterSave(records, 1), 9u);  // the last save of a number
    EXPECT_EQ(RecordsAfterSave(records, 3), 0u);
}

class ChainFolder : public ::testing::Test {
protected:
    void SetUp() override {
        folder = MakeTempFolder("ztp-chain-");
        ASSERT_FALSE(folder.empty());
        Recording carried;
        ASSERT_TRUE(ReadRecordingFile(kFixtures + kCarried, carried, nullptr));
        before = carried.Header("carried_from");
        ASSERT_FALSE(before.empty());
    }
    void TearDown() override {
        gRecordingSegmentCap = segmentCap;
        std::filesystem::remove_all(folder);
    }
    Chain Follow() {
        std::filesystem::copy_file(kFixtures + kCarried, folder + "/" + kCarried,
                                   std::filesystem::copy_options::overwrite_existing);
        Recording checked;
        EXPECT_TRUE(ReadRecordingFile(folder + "/" + kCarried, checked, nullptr));
        return FollowChain(std::move(checked), ChainFilesIn(folder));
    }
    std::string folder;
    std::string before;
    const uint32_t segmentCap = gRecordingSegmentCap;
};

// The file before the carried one (resumed from save 1 and left later) is
// played up to save 1 only: the play's records are its 300 updates to that
// save, an end, and the carried file's restore and play.
TEST_F(ChainFolder, ThePlayIsThePathThroughTheCheckedFile) {
    std::filesystem::copy_file(kFixtures + "NOVICELEVEL_RESUMED_LEFT.qvxrec", folder + "/" + before);
    const Chain chain = Follow();
    ASSERT_EQ(chain.brokenBecause, "");
    EXPECT_FALSE(chain.FromSave());
    ASSERT_EQ(chain.links.size(), 2u);
    EXPECT_EQ(chain.links[0].name, before);
    EXPECT_EQ(chain.links[1].name, kCarried);
    EXPECT_EQ(chain.links[1].restores, 1);
    Recording carried;
    ASSERT_TRUE(ReadRecordingFile(kFixtures + kCarried, carried, nullptr));
    EXPECT_EQ(chain.links[1].carriedSave, carried.carriedSave);
    EXPECT_EQ(ChainOutline(chain.play.records), "S300Es1X(restart)RS335Ewin1X(won)");
    EXPECT_EQ(chain.play.records[static_cast<size_t>(chain.links[1].first)].kind, 'R');
    EXPECT_EQ(chain.LinkAt(chain.links[1].first - 1), before);
    EXPECT_EQ(chain.LinkAt(chain.links[1].first), kCarried);
    EXPECT_EQ(chain.LinkStartingAt(chain.links[1].first), &chain.links[1]);
    EXPECT_EQ(chain.play.name, kCarried);
}

// Forges NAME in the folder: the recording FILE of the fixtures carrying
// save 1, as the carried fixture does, and named as coming from FROM.
void Carrying(const std::string& folder, const std::string& file, const std::string& name, const std::string& from) {
    const std::string command = "python3 '" + std::string(ZTP_SOURCE_DIR) + "/tests/replay_core/forge_recording.py' " +
                                "carrying '" + kFixtures + file + "' '" + folder + "/" + name + "' '" + kFixtures +
                                kCarried + "' '" + from + "'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
}

// The files of one play together ask no more of a check than twice one
// file's segments, events and saves between updates, and hold no more bytes
// than one may: else the checked file is played from its save alone.
TEST_F(ChainFolder, TheFilesOfAPlayTogetherHaveBounds) {
    // Three files: the carried one (1 segment), one between that resumed
    // and saved again (2) and the first (2).
    std::filesystem::copy_file(kFixtures + "NOVICELEVEL_RESUMED_LEFT.qvxrec", folder + "/first.qvxrec");
    Carrying(folder, "NOVICELEVEL_RESUMED.qvxrec", before, "first.qvxrec");
    gRecordingSegmentCap = 2;
    Chain chain = Follow();
    EXPECT_TRUE(chain.FromSave());
    EXPECT_EQ(chain.brokenBecause, "the recordings that hold it ask more of a check together than 2 recordings may");
    gRecordingSegmentCap = 3;
    chain = Follow();
    EXPECT_EQ(chain.brokenBecause, "");
    EXPECT_FALSE(chain.FromSave());
    EXPECT_EQ(chain.links.size(), 3u);
    // The first file at the bytes of one recording: together more, refused
    // without being read.
    std::filesystem::resize_file(folder + "/first.qvxrec", static_cast<uintmax_t>(kMaxChainBytes));
    chain = Follow();
    EXPECT_TRUE(chain.FromSave());
    EXPECT_EQ(chain.brokenBecause, "the recordings that hold it are more than 67108864 bytes together");
}

// At most 16 files: a seventeenth, or a loop of names, breaks the chain.
TEST_F(ChainFolder, AtMostSixteenFilesAndNoLoop) {
    // f00 ... f14 each resumed from save 1 of the next and saved 1 again; f15
    // played from the level's start. One forged file, its name of the next
    // rewritten (names of one length).
    Carrying(folder, "NOVICELEVEL_RESUMED.qvxrec", "model", "fXX.qvxrec");
    const std::string model = ChainReadFile(folder + "/model");
    const auto name = [](int i) { return std::string(i < 10 ? "f0" : "f") + std::to_string(i) + ".qvxrec"; };
    const auto link = [&](int i, int next) {
        std::string bytes = model;
        const size_t at = bytes.find("fXX.qvxrec");
        ASSERT_NE(at, std::string::npos);
        bytes.replace(at, 10, name(next));
        std::ofstream(folder + "/" + name(i), std::ios::binary) << bytes;
    };
    for (int i = 0; i < 15; ++i) link(i, i + 1);
    std::filesystem::copy_file(kFixtures + "NOVICELEVEL_RESUMED.qvxrec", folder + "/" + name(15));
    const auto follow = [&] {
        Recording checked;
        EXPECT_TRUE(ReadRecordingFile(folder + "/" + name(0), checked, nullptr));
        return FollowChain(std::move(checked), ChainFilesIn(folder));
    };
    Chain chain = follow();
    EXPECT_EQ(chain.brokenBecause, "");
    ASSERT_EQ(chain.links.size(), 16u);
    EXPECT_EQ(chain.links[0].name, name(15));
    EXPECT_EQ(chain.links[15].name, name(0));
    // Each earlier file to its save 1 (300 updates), the checked one whole.
    EXPECT_EQ(chain.play.records.Updates(), 15u * 300u + 636u);
    link(15, 16);
    std::filesystem::copy_file(kFixtures + "NOVICELEVEL_RESUMED.qvxrec", folder + "/" + name(16));
    EXPECT_EQ(follow().brokenBecause, "it is in more than 15 recordings");
    link(3, 1);
    EXPECT_EQ(follow().brokenBecause, "the recordings named as holding it come back to f01.qvxrec");
}

TEST(ReplayRecordListParts, AppendAndCut) {
    Recording resumed;
    ASSERT_TRUE(ReadRecording(ChainReadFile(kFixtures + "NOVICELEVEL_RESUMED.qvxrec").data(),
                              ChainReadFile(kFixtures + "NOVICELEVEL_RESUMED.qvxrec").size(), "r.qvxrec", resumed,
                              nullptr));
    const std::string whole = ChainOutline(resumed.records);
    ASSERT_EQ(whole, "S300Es1X(saved)RS335Ewin1X(won)");
    ReplayRecordList list;
    list = {MakeRecord('S'), MakeRecord('T', 1)};
    list.Append(std::move(resumed.records));
    EXPECT_TRUE(resumed.records.empty());
    EXPECT_EQ(ChainOutline(list), "S1" + whole);
    EXPECT_EQ(list.Updates(), 637u);
    // Cut inside the first protobuf segment, after 100 of its updates.
    list.Truncate(2 + 1 + 100);
    EXPECT_EQ(ChainOutline(list), "S1S100");
    EXPECT_EQ(list.Updates(), 101u);
    EXPECT_EQ(list.SkipUpdates(3), list.size());
    list.push_back(MakeRecord('X', 0, "restart"));
    EXPECT_EQ(ChainOutline(list), "S1S100X(restart)");
    list.Truncate(0);
    EXPECT_TRUE(list.empty());
}

}  // namespace
